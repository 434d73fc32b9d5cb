#pragma once
// The two-language text table: ids 1..156 hold the Italian texts, the English text of id n
// is stored under n + 200. Callers normally go through LangText (base/messages.h), which
// adds the run's LangOffset.
#include <QString>

namespace v40 {

constexpr int EnglishTextOffset = 200;

// The text stored under `id` (Italian 1..156, English 201..356); an id that the table does
// not hold gives the empty text.
QString ResText(int id);
bool ResTextExists(int id);

} // namespace v40
