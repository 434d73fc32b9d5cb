#pragma once
// The start-up measurement of scripts/startbench.sh. With VARUDOR40_BENCH_T0 set to the time
// the program was launched (nanoseconds of the real-time clock, as `date +%s%N` gives), the
// first main window (not a dialog) that becomes visible prints "shown <milliseconds since the launch>" and the
// program ends at once, writing nothing; with VARUDOR40_BENCH_CLOSE=1 as well, the window is
// then closed as by the user and the program ends as usual (the start loop of the abort
// search runs it so). Without the variables nothing happens. The bare Qt
// window the script compares with (tools/startbench) installs the same probe.

namespace v40 {

// Installs the probe on the application (call right after QApplication is made).
void StartProbeInstall();

} // namespace v40
