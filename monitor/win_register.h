#pragma once
// The monitoring windows in the main window: "Состояние устройств"
// (miState, also the toolbar button tbStateCounter) opens TF_State and
// tbLiveWork opens TLiveRawForm. Each window is created once, kept for the
// rest of the run and shown modally.

class QWidget;
class TF_State;
class TLiveRawForm;

namespace monitor {

// The kept windows, created on the first call.
TF_State *stateWindow(QWidget *parent);
TLiveRawForm *liveRawWindow(QWidget *parent);

} // namespace monitor

void registerMonitorWindows();
