#pragma once
// The companion files of an arrangement file: the program file and the style file of the
// same folder and name (.prg or .pgg, and .sty), which an arrangement window keeps in its
// document beside the arrangement image.
#include "files/fileio.h"

#include <QByteArray>
#include <QString>

namespace v40 {

// What an arrangement window's document holds besides the arrangement image.
struct ArrCompanions {
    QByteArray prgImage;        // the 30480-byte program file, empty when none was read
    bool prgIsPgg = false;      // it was read from the .pgg
    QByteArray styBlock;        // the style file image, the template d40Sty, or empty
    int styLinked = 0;          // 2 the companion style file, 1 the template, 0 no block
    bool styUnreadable = false; // the .sty exists but could not be read: it is never
                                // written over or deleted by this window
    FileContent styContent;     // what the style file held (or none), taken just before
                                // the read: a change during it counts as one
};

// Reads the companions of the arrangement file pathNoExt (its path without extension), the
// extensions looked up in any case. Style file: read into the block (StyLinked 2); missing,
// the template stands in (1); existing but unreadable, the reader's message, then
// ErrMsg code 4 titled `caption` with the style file's name, and the template (1). The
// template is used only when StyBuiltinBuf holds one ("KORG"), else no block (0). Program
// file: the .prg, and when it cannot be read the .pgg; neither gives no program image (the
// reader's own messages only). Sets FilePath to the style file's path.
ArrCompanions ArrCompanionsRead(const QString& pathNoExt, const QString& caption);

} // namespace v40
