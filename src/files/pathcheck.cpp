/*
 * Measures the native form of a path without its extension against PathStemMax, reports a path
 * that is too long, and strips or checks a three-character extension.
 */
#include "files/pathcheck.h"

#include "base/messages.h"
#include "base/pathnames.h"

namespace v40 {

namespace {

constexpr int PathNotFoundMsg = 30;

} // namespace

bool PathFits(const QString& pathNoExt)
{
    return PathToNative(pathNoExt).size() <= PathStemMax;
}

bool PathCheck(const QString& pathNoExt, const QString& title)
{
    if (PathFits(pathNoExt))
        return true;
    ErrMsg(PathNotFoundMsg, title);
    return false;
}

QString WithoutExt(const QString& path)
{
    // A path of four characters or fewer gives an empty string.
    return path.left(std::max<qsizetype>(0, path.size() - 4));
}

bool HasThreeLetterExt(const QString& path)
{
    const QString name = FileNameOnly(path);
    return name.size() > 4 && name[name.size() - 4] == QLatin1Char('.');
}

} // namespace v40
