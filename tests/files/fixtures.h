#pragma once
// Small file images and a temporary folder for the file-layer tests. Every image is made
// here, byte by byte, from the layouts the readers check.
#include "files/fileerrors.h"
#include "files/filemagic.h"
#include "files/styblock.h"
#include "platform/bytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace v40::test {

// Removes the file-fault hook when a test ends, whatever happens.
struct FaultGuard {
    ~FaultGuard() { FileFaultHook = nullptr; }
};

// A folder in the temporary folder, named short: a path may have at most 238 bytes without
// its extension (files/pathcheck.h), and the tests' longest file names (25 characters, past
// the 24 of a loaded name) must still fit under a long TMPDIR.
class TempFolder {
public:
    TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/v40-XXXXXX")) { EXPECT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    QString folder() const { return dir_.path(); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path(name);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFileInfo::exists(path(name)) || QFileInfo(path(name)).isSymLink(); }

private:
    QTemporaryDir dir_;
};

// Files under names that are not UTF-8 ("caf\xe9"), which Qt's file classes cannot reach:
// written, read and listed by their bytes.
inline void WriteNative(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}
inline QByteArray ReadNative(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}
inline std::vector<QByteArray> NativeNames(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(dir))
            if (QByteArray(e->d_name) != "." && QByteArray(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file image of `size` bytes starting with `magic`, the rest a simple pattern so that
// copies can be told apart.
inline QByteArray imageWith(const QByteArray& magic, int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    b.replace(0, magic.size(), magic);
    return b;
}

inline QByteArray arrImage() { return imageWith(ArrMagic, ArrFileSize); }
inline QByteArray prgImage(bool pgg = false) { return imageWith(pgg ? PggMagic : PrgMagic, PrgFileSize); }
inline QByteArray gblImage() { return imageWith(GblMagic, GblFileSize); }
inline QByteArray bsqImage(int size = BsqMinSize + 32) { return imageWith(BsqMagic, size); }
inline QByteArray dbImage()
{
    QByteArray b(DBArrFileSize, ' ');
    b.replace(0, DBArrMagic.size(), DBArrMagic);
    return b;
}

// One style: its name (blank padded to 16) then `len - 16` data bytes of `fill`.
inline QByteArray style(const QByteArray& name, int len, char fill = 'x')
{
    return bytes::padRight(name, 16, ' ') + QByteArray(len - 16, fill);
}

// A bare style block holding the given styles from entry 0 on (entries after them absent).
inline QByteArray styBlock(const std::vector<QByteArray>& styles, const QByteArray& magic = StyMagic)
{
    QByteArray b(StyBlockHeaderSize, '\0');
    b.replace(0, magic.size(), magic);
    for (int i = 8; i < StyBlockHeaderSize; ++i)
        if (i < 22 || i >= 86)
            b[i] = static_cast<char>(0x40 + i % 32); // carried bytes
    for (int k = 0; k < 16; ++k) {
        b[22 + 4 * k] = static_cast<char>(0xA0 + k); // carried bytes of the table row
        b[23 + 4 * k] = static_cast<char>(0xB0 + k);
        const int len = k < static_cast<int>(styles.size()) ? static_cast<int>(styles[k].size()) : 0;
        b[24 + 4 * k] = static_cast<char>(len & 0xFF);
        b[25 + 4 * k] = static_cast<char>(len >> 8);
    }
    for (const QByteArray& s : styles)
        b += s;
    return b;
}

// The template "d40Sty": four empty styles of 1176 bytes.
inline QByteArray templateImage()
{
    std::vector<QByteArray> styles;
    for (int i = 0; i < 4; ++i)
        styles.push_back(style("Template", 1176, static_cast<char>('a' + i)));
    return styBlock(styles);
}

// The template as StyFileRead leaves it: the four names are "- empty -".
inline QByteArray emptyTemplate()
{
    std::vector<QByteArray> styles;
    for (int i = 0; i < 4; ++i)
        styles.push_back(style("- empty -", 1176, static_cast<char>('a' + i)));
    QByteArray b = styBlock(styles);
    return b;
}

// A document holding `block` at its kind's block start: kind 23 (style window) or 19
// (arrangement window, StyLinked 2).
inline QByteArray docWithBlock(int kind, const QByteArray& block, const QByteArray& path = "/tmp/none")
{
    const int start = kind == WinKindStyFile || kind == WinKindStyNew ? StyWinBlockStart : ArrWinStyBlockStart;
    QByteArray doc(start - 1, '\0');
    doc[0] = static_cast<char>(kind);
    doc[8] = 2; // StyLinked
    doc.replace(20, 250, bytes::padRight(path, 250, ' '));
    return doc + block;
}

} // namespace v40::test
