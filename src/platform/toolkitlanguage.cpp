/*
 * Keeps at most one Qt base translator installed, stored with its language in function-local
 * statics that outlive each call. A request for the same language changes nothing. Any other
 * request first removes the current translator and then loads the new one.
 */
#include "platform/toolkitlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace v40 {

namespace {

// The translations installed now, with the language they were loaded for.
std::unique_ptr<QTranslator>& Installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
QString& InstalledLanguage()
{
    static QString language;
    return language;
}

} // namespace

bool ToolkitLanguageSet(const QString& language)
{
    if (!QCoreApplication::instance())
        return false;
    const bool english = language.isEmpty() || language == QLatin1String("en");
    if (Installed() && InstalledLanguage() == language)
        return true;
    if (Installed()) {
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
        InstalledLanguage().clear();
    }
    if (english)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // On failure the old translator is already gone, so the toolkit falls back to English.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // The application does not own the translator; this pointer keeps it alive while it is
    // installed.
    Installed() = std::move(translator);
    InstalledLanguage() = language;
    return true;
}

} // namespace v40
