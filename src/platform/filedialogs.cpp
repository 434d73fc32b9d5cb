#include "platform/filedialogs.h"

#include "base/pathnames.h"
#include "platform/messageboxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <dirent.h>
#include <sys/stat.h>

namespace v40 {

std::vector<FileFilter> ParseFileFilters(const QString& filterList)
{
    std::vector<FileFilter> filters;
    const QStringList fields = filterList.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        FileFilter filter;
        filter.text = fields[i].trimmed();
        for (const QString& pattern : fields[i + 1].split(QLatin1Char(';'))) {
            if (!pattern.trimmed().isEmpty())
                filter.patterns << pattern.trimmed();
        }
        filters.push_back(filter);
    }
    return filters;
}

bool IsAllFilesFilter(const FileFilter& filter)
{
    return filter.patterns.contains(QStringLiteral("*.*")) || filter.patterns.contains(QStringLiteral("*"));
}

QString QtNameFilter(const FileFilter& filter)
{
    QStringList patterns;
    for (const QString& pattern : filter.patterns)
        patterns << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    return filter.text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

bool nativeStat(const QString& path, struct stat& st)
{
    return ::stat(PathToNative(path).constData(), &st) == 0;
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return nativeStat(path, st) && S_ISDIR(st.st_mode);
}

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(PathToNative(path).constData(), &st) == 0;
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The extension of a "*.ext" pattern, or "" for a pattern that is not one.
QString PatternExtension(const QString& pattern)
{
    if (!pattern.startsWith(QStringLiteral("*.")))
        return {};
    const QString ext = pattern.mid(2);
    const bool plain = !ext.isEmpty() && !ext.contains(QLatin1Char('*')) && !ext.contains(QLatin1Char('?'))
                       && !ext.contains(QLatin1Char('['));
    return plain ? ext : QString();
}

} // namespace

QString WithDefaultExtension(const QString& path, const QString& defaultExtension, const FileFilter* chosen)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, a trailing one ends an extension-less name.
    if (name.isEmpty() || (dot > 0 && dot < name.size() - 1))
        return path;
    if (chosen && IsAllFilesFilter(*chosen))
        return path;
    QString ext = defaultExtension;
    if (chosen) {
        for (const QString& pattern : chosen->patterns) {
            if (!PatternExtension(pattern).isEmpty()) {
                ext = PatternExtension(pattern);
                break;
            }
        }
    }
    if (ext.isEmpty())
        return path;
    return path.endsWith(QLatin1Char('.')) ? path + ext : path + QLatin1Char('.') + ext;
}

bool ConfirmReplace(const QString& title, const QString& path)
{
    // No is the default: two Enters (the dialog's, then the box's) never replace a file.
    return messageBoxes().show(MsgYesNoExclamation | MsgDefaultButton2, title,
                               QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                   .arg(PathForDisplay(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1))))
           == AnswerYes;
}

QString PathFromDialog(const QString& shown)
{
    if (!shown.startsWith(QLatin1Char('/')) || !shown.contains(QChar(QChar::ReplacementCharacter)) || exists(shown))
        return shown;
    // Qt shows every byte of a name that is not UTF-8 as U+FFFD: find each such part of the
    // path again among the names of its folder, by the text Qt makes of them.
    const QStringList parts = shown.split(QLatin1Char('/'));
    QString path;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString found = part;
        if (part.contains(QChar(QChar::ReplacementCharacter))) {
            int matches = 0;
            if (DIR* dir = ::opendir(PathToNative(path.isEmpty() ? QStringLiteral("/") : path).constData())) {
                while (const dirent* e = ::readdir(dir)) {
                    const QByteArray name(e->d_name);
                    if (QFile::decodeName(name) == part && matches++ == 0)
                        found = PathFromNative(name);
                }
                ::closedir(dir);
            }
            if (matches != 1)
                found = part; // none, or several that Qt shows alike: left as shown
        }
        path += QLatin1Char('/') + found;
    }
    return path;
}

namespace {

// The size the dialogs open in: the one the user left the last dialog of the run in, else one
// wide enough for the list's columns (name, size, type and date).
QSize& KeptDialogSize()
{
    static QSize size;
    return size;
}
// The first size, in average characters and lines of the dialog's font.
constexpr int FirstWidthChars = 125;
constexpr int FirstHeightLines = 28;
// The list's size column, the size it fits ("1023.99 KiB") and the room beside a text.
constexpr int SizeColumn = 1;
constexpr qint64 LargeSize = 1048565;
constexpr int ColumnPadding = 16;

// Qt's widget-based file dialog set up from a request, with the read-only box added to its
// layout and the Save checks made before it closes.
class LayerFileDialog : public QFileDialog {
public:
    LayerFileDialog(const FileDialogRequest& request, AcceptMode mode)
        : QFileDialog(QApplication::activeWindow())
        , filters_(ParseFileFilters(request.filters))
    {
        setOption(DontUseNativeDialog);
        // The texts are shown as the caller wrote them; the patterns Qt needs stay hidden.
        setOption(HideNameFilterDetails);
        // Save asks its own overwrite question through the message-box layer.
        setOption(DontConfirmOverwrite);
        setAcceptMode(mode);
        // Any name is taken: a missing file is the caller's to report, as its readers do.
        setFileMode(AnyFile);
        if (!request.title.isEmpty())
            setWindowTitle(request.title);
        for (const FileFilter& filter : filters_)
            qtFilters_ << QtNameFilter(filter);
        if (!qtFilters_.isEmpty()) {
            setNameFilters(qtFilters_);
            const int index = request.filterIndex >= 1 && request.filterIndex <= qtFilters_.size()
                                  ? request.filterIndex
                                  : 1;
            selectNameFilter(qtFilters_[index - 1]);
        }
        // Qt reaches only folders whose names are UTF-8.
        if (!request.initialFolder.isEmpty() && PathForDisplay(request.initialFolder) == request.initialFolder
            && isFolder(request.initialFolder))
            setDirectory(request.initialFolder);
        // After the filter: in Save mode a filter change rewrites the typed extension.
        if (!request.fileName.isEmpty())
            selectFile(request.fileName);
        // The size column fits a size of four digits before the point; the date column takes
        // the width the name, size and type leave, so a date shows whole.
        if (auto* view = findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* header = view->header();
            const int sizeText = view->fontMetrics().horizontalAdvance(QLocale::system().formattedDataSize(LargeSize));
            header->resizeSection(SizeColumn, std::max(header->sectionSize(SizeColumn), sizeText + ColumnPadding));
            header->setStretchLastSection(true);
        }
        if (KeptDialogSize().isValid()) {
            resize(KeptDialogSize());
        } else {
            const QFontMetrics fm(font());
            resize(std::max(sizeHint().width(), FirstWidthChars * fm.averageCharWidth()),
                   std::max(sizeHint().height(), FirstHeightLines * fm.height()));
        }
    }

    void addReadOnlyBox(const QString& caption, bool ticked)
    {
        readOnlyBox_ = new QCheckBox(caption, this);
        readOnlyBox_->setObjectName(QtFileDialogs::ReadOnlyBoxName);
        readOnlyBox_->setChecked(ticked);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(readOnlyBox_, grid->rowCount(), 1);
        else if (layout())
            layout()->addWidget(readOnlyBox_);
    }

    void setSaveChecks(const SaveRequest& request)
    {
        saving_ = true;
        defaultExtension_ = request.defaultExtension;
        overwritePrompt_ = request.overwritePrompt;
        pathMustExist_ = request.pathMustExist;
    }

    FileDialogResult run()
    {
        FileDialogResult result;
        StopInputRepeats();
        result.accepted = exec() == QDialog::Accepted && !chosenPath_.isEmpty();
        KeptDialogSize() = size();
        if (result.accepted)
            result.path = chosenPath_;
        result.filterIndex = selectedFilterIndex();
        result.readOnly = readOnlyBox_ && readOnlyBox_->isChecked();
        return result;
    }

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty())
            return;
        QString path = PathFromDialog(files.first());
        // A folder typed or selected is opened by the dialog itself.
        if (isFolder(path)) {
            QFileDialog::accept();
            return;
        }
        if (saving_) {
            const int index = selectedFilterIndex();
            path = WithDefaultExtension(path, defaultExtension_, index > 0 ? &filters_[index - 1] : nullptr);
            if (pathMustExist_ && !isFolder(folderOf(path))) {
                messageBoxes().show(MsgOkExclamation, windowTitle(),
                                    QCoreApplication::translate(
                                        "QFileDialog",
                                        "%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                                        .arg(PathForDisplay(folderOf(path))));
                return;
            }
            if (overwritePrompt_ && exists(path) && !ConfirmReplace(windowTitle(), path))
                return;
        }
        chosenPath_ = QDir::cleanPath(path);
        QFileDialog::accept();
    }

private:
    // 1-based index of the filter selected now, 0 when the dialog has none. With the details
    // hidden, Qt names the filter by the text it shows: the entry's text, blanks simplified.
    int selectedFilterIndex() const
    {
        const QString selected = selectedNameFilter();
        for (size_t i = 0; i < filters_.size(); ++i) {
            if (selected == qtFilters_[static_cast<qsizetype>(i)] || selected == filters_[i].text.simplified())
                return static_cast<int>(i) + 1;
        }
        return 0;
    }

    std::vector<FileFilter> filters_;
    QStringList qtFilters_;
    QCheckBox* readOnlyBox_ = nullptr;
    bool saving_ = false;
    QString defaultExtension_;
    bool overwritePrompt_ = false;
    bool pathMustExist_ = false;
    QString chosenPath_;
};

} // namespace

FileDialogResult QtFileDialogs::open(const OpenRequest& request)
{
    LayerFileDialog dialog(request, QFileDialog::AcceptOpen);
    dialog.addReadOnlyBox(readOnlyBoxTexts().open, request.readOnly);
    return dialog.run();
}

FileDialogResult QtFileDialogs::save(const SaveRequest& request)
{
    LayerFileDialog dialog(request, QFileDialog::AcceptSave);
    if (!request.hideReadOnly)
        dialog.addReadOnlyBox(readOnlyBoxTexts().save, false);
    dialog.setSaveChecks(request);
    return dialog.run();
}

namespace {
FileDialogs* installedDialogs = nullptr;

ReadOnlyBoxTexts& boxTexts()
{
    static ReadOnlyBoxTexts texts;
    return texts;
}
} // namespace

void setReadOnlyBoxTexts(const ReadOnlyBoxTexts& texts)
{
    boxTexts() = texts;
}

const ReadOnlyBoxTexts& readOnlyBoxTexts()
{
    return boxTexts();
}

FileDialogs& fileDialogs()
{
    static QtFileDialogs qtDialogs;
    return installedDialogs ? *installedDialogs : qtDialogs;
}

void setFileDialogs(FileDialogs* dialogs)
{
    installedDialogs = dialogs;
}

} // namespace v40
