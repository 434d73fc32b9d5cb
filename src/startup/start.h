#pragma once

namespace v40 {

// The program's entry once the QApplication exists: prepares the run and shows the main
// window. Returns false when the program should end at once.
bool Main();

} // namespace v40
