/*
 * Keeps the recent-file table RecentFiles (rows 1..RecentFileCount) for the File menu. It builds
 * each item's caption from a row's stored path and kind, adds newly opened files, and records a
 * closing window's geometry in its row. A row is matched by its kind together with its path bytes
 * without the extension, and a free row (Kind 0 or a blank) ends the list. Adding a file calls the
 * hook given to SetRecentFilesMenuHook, so the main window redraws the menu. Saving geometry does
 * not call it.
 */
#include "mainwin/recentfiles.h"

#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/pathcheck.h"
#include "files/windoc.h"
#include "platform/bytes.h"
#include "platform/twips.h"


namespace v40 {

namespace {

constexpr int CaptionWhole = 35; // longest path shown whole
constexpr int CaptionTail = 28;  // longest tail kept after a folder separator

// Empty until the main window registers it, so ShowInMenu does nothing before then.
std::function<void()> menuHook;

void ShowInMenu()
{
    if (menuHook)
        menuHook();
}

} // namespace

QString RecentFileExt(int kind)
{
    switch (kind) {
    case FileKindArr:
        return QStringLiteral("arr");
    case FileKindSty:
        return QStringLiteral("sty");
    case FileKindPrg:
        return QStringLiteral("prg");
    case FileKindPgg:
        return QStringLiteral("pgg");
    case FileKindGbl:
        return QStringLiteral("gbl");
    case FileKindBsq:
        return QStringLiteral("bsq");
    default:
        return {};
    }
}

bool RecentFileRowFree(int n)
{
    // Rows outside 1..RecentFileCount count as free, so loops that stop at a free row also stop
    // there.
    if (n < 1 || n > RecentFileCount)
        return true;
    const uint8_t kind = RecentFiles[n].Kind;
    return kind == 0 || kind == ' ';
}

QString RecentFileCaption(int n)
{
    if (n < 1 || n > RecentFileCount)
        return {};
    const RecentFileRec& row = RecentFiles[n];
    QString s = DocRowPathText(row.Path) + QLatin1Char('.') + RecentFileExt(row.Kind);
    const qsizetype len = s.size();
    // Example: "/home/user/music/styles/longname.arr" has 36 characters and 4 separators after the
    // root. At i=1, 35 characters remain, which is over 28, so the loop goes on. At i=6, 30
    // remain, so it goes on again. At i=11, 25 remain, so the tail is kept whole and the caption
    // becomes "/.../music/styles/longname.arr".
    if (len > CaptionWhole) {
        // The root "/" at position 1 is kept and not counted; the walk below visits it.
        const QChar sep = QLatin1Char('/');
        const qsizetype separators = s.mid(1).count(sep);
        if (separators == 0) {
            s = s.left(CaptionWhole) + QStringLiteral("...");
        } else {
            const QString head = s.left(1) + QStringLiteral(".../");
            qsizetype k = 0;
            qsizetype i = 1; // 1-based position
            bool tailWhole = false;
            for (; i <= len; ++i) {
                if (s[i - 1] != sep)
                    continue;
                if (len - i <= CaptionTail) {
                    tailWhole = true;
                    break;
                }
                // k has already counted the root, so it reaches the separator count at the last
                // separator. The walk stops there and keeps 28 characters plus "...".
                if (k == separators)
                    break;
                ++k;
            }
            s = tailWhole ? head + s.mid(i) : head + s.mid(i, CaptionTail) + QStringLiteral("...");
        }
    }
    // "&" in the path is doubled so the menu shows it as itself.
    return QLatin1Char('&') + QString::number(n) + QStringLiteral("  ") + s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void RecentFileAdd(const QString& path, int readOnly)
{
    const int kind = FileKindOfName(path);
    // A refused path returns without calling the hook, so the menu is not redrawn.
    if (kind == FileKindNone || !PathFits(WithoutExt(path)))
        return;
    const QByteArray stem = PathToNative(WithoutExt(path));

    for (int n = 1; n <= RecentFileCount; ++n) {
        // The kind is part of the match, so the same stem saved as .arr and as .sty takes two
        // rows.
        if (RecentFiles[n].Kind == kind && DocRowPathBytes(RecentFiles[n].Path) == stem) {
            ShowInMenu(); // listed already: the entry keeps its row and its data
            return;
        }
    }

    int target = 0;
    for (int n = 1; n <= RecentFileCount && target == 0; ++n)
        if (RecentFileRowFree(n))
            target = n;
    // When the list is full, the rows move down one place from the end, row 8 taking row 7 and so
    // on, so the former last row is lost and row 1 takes the new file.
    if (target == 0) {
        for (int n = RecentFileCount; n > 1; --n)
            RecentFiles[n] = RecentFiles[n - 1];
        target = 1;
    }
    // A new entry starts without geometry: a row's old geometry belongs to another file.
    RecentFileRec row;
    row.Path = PaddedPath(stem, DocPathLen);
    row.Kind = static_cast<uint8_t>(kind);
    row.ReadOnly = static_cast<uint8_t>(readOnly);
    RecentFiles[target] = row;
    ShowInMenu();
}

int RecentFileKindOfDoc(const QByteArray& doc)
{
    switch (DocKind(doc)) {
    case WinArrFile:
        return FileKindArr;
    case WinStyFile:
        return FileKindSty;
    case WinPrgFile:
        return DocByte(doc, HdrPrgIsPgg) == 0 ? FileKindPrg : FileKindPgg;
    case WinBsqFile:
        return FileKindBsq;
    default:
        return FileKindNone;
    }
}

void RecentFileGeomSave(const QByteArray& doc, int top, int left, int height, int width)
{
    const int kind = RecentFileKindOfDoc(doc);
    if (kind == FileKindNone)
        return;
    const QByteArray path = DocPathBytes(doc);
    for (int n = 1; n <= RecentFileCount; ++n) {
        RecentFileRec& row = RecentFiles[n];
        if (row.Kind == kind && DocRowPathBytes(row.Path) == path) {
            // The stored geometry fields are 16-bit, so each value is clamped to fit. Only the
            // first matching row is updated.
            row.Top = ClampToInt16(top);
            row.Left = ClampToInt16(left);
            row.Height = ClampToInt16(height);
            row.Width = ClampToInt16(width);
            return;
        }
    }
}

void SetRecentFilesMenuHook(std::function<void()> hook)
{
    menuHook = std::move(hook);
}

} // namespace v40
