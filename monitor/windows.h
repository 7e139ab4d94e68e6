#pragma once
// The monitoring windows in the main window. New monitoring windows
// register here: a kept-window accessor below (when other code needs the
// window) and their registerAction line in registerWindows()
// (monitor/windows.cpp).
//
// "Состояние устройств" (miState, also the toolbar button tbStateCounter)
// opens TF_State, tbLiveWork opens TLiveRawForm, "Редактирование данных"
// (miHourEdit) opens TFEdit_HourRaw. The event journal TActionForm is
// opened by the point data frame through showDeviceJournal. Each window is
// created once, kept for the rest of the run and shown modally.

class QString;
class QWidget;
class TActionForm;
class TFEdit_HourRaw;
class TF_State;
class TLiveRawForm;

namespace monitor {

// The kept windows, created on the first call.
TF_State *stateWindow(QWidget *parent);
TLiveRawForm *liveRawWindow(QWidget *parent);
TFEdit_HourRaw *hourRawWindow(QWidget *parent);
TActionForm *actionWindow(QWidget *parent);

// Hands the point's name and the TMA of its "ACTION" parameter to the
// journal window and shows it modally.
void showDeviceJournal(QWidget *parent, const QString &pointName, const QString &tma);

// Registers the openers with the main window's menu items (miState,
// tbLiveWork, miHourEdit), the journal with the point data frame, the
// spreadsheet export of the direct data window and the journal, and the
// printing of those and of the point data frame through the report window
// (monitor/win_report.h).
void registerWindows();

} // namespace monitor
