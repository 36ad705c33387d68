#pragma once
// The analog input window and the input monitor window share the card's pair state records and
// serve each other: the monitor window copies a record that it wrote into the input window's
// pair-state block, and the input window asks the monitor window to read the card again after
// every source change. Each finds the other through its program-wide reference, which lies above
// them in the shell; the program start links the references here.
#include <functional>

namespace mixer {

class TfrmAnalogInp;
class TfrmMon;

// The analog input window while it exists, else null; unset answers null.
extern std::function<TfrmAnalogInp*()> AnalogInputWindow;
// The input monitor window while it exists, else null; unset answers null.
extern std::function<TfrmMon*()> MonitorWindow;

TfrmAnalogInp* ExistingAnalogInputWindow();
TfrmMon* ExistingMonitorWindow();

}  // namespace mixer
