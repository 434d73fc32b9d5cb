// Writes the placeholder built-in files (startup/builtinfiles.h) into the folder named by
// its argument. The build runs it; scripts/run.sh copies the files into the working folder.
#include "startup/builtinfiles.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto& f : v40::BuiltinFiles()) {
        QFile out(folder + QLatin1Char('/') + f.name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f.image) != f.image.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
