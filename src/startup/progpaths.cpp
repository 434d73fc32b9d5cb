/*
 * Fills the shared path variables from one folder, so every module that reads one of these files
 * looks in the same place.
 */
#include "startup/progpaths.h"

namespace v40 {

void BuildProgPaths(const QString& folder)
{
    ProgFolder = folder;
    // Each path is the folder, one slash and a fixed name, e.g. "/opt/v40" gives
    // "/opt/v40/d40Prg".
    const QString base = folder + QLatin1Char('/');
    SettingsPath = base + QStringLiteral("Varudor40.ini");
    ArrAFile = base + QStringLiteral("d40ArrA");
    ArrBFile = base + QStringLiteral("d40ArrB");
    PrgBuiltinFile = base + QStringLiteral("d40Prg");
    StyBuiltinFile = base + QStringLiteral("d40Sty");
    GuideFileIt = base + QStringLiteral("Varudor40-GuidaUtente.txt");
    GuideFileEn = base + QStringLiteral("Varudor40-UserGuide.txt");
    NotebookFile = base + QStringLiteral("Varudor40-Notebook.txt");
    MultisampleFile = base + QStringLiteral("d40Multisample");
    DBArrPath = base + QStringLiteral("d40DBArr");
}

} // namespace v40
