/*
 * Holds the two lookup functions that the program start sets, and answers null for either while it
 * is unset.
 */
#include "mixer/input_windows.h"

namespace mixer {

std::function<TfrmAnalogInp*()> AnalogInputWindow;
std::function<TfrmMon*()> MonitorWindow;

TfrmAnalogInp* ExistingAnalogInputWindow() { return AnalogInputWindow ? AnalogInputWindow() : nullptr; }
TfrmMon* ExistingMonitorWindow() { return MonitorWindow ? MonitorWindow() : nullptr; }

}  // namespace mixer
