#pragma once
// The toolkit's own texts in the program's language: the file dialogs and their questions,
// the standard buttons, the text fields' menus. The toolkit speaks English by itself; for
// another language its translations are loaded from the system's Qt translations folder
// (Debian package qt6-translations-l10n).
#include <QString>

namespace v40 {

// Installs the toolkit's translations for `language` ("it"), or removes them for "en" (or
// an empty name). Returns false when no translation of that language is installed: the
// toolkit then stays in English.
bool ToolkitLanguageSet(const QString& language);

} // namespace v40
