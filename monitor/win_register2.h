#pragma once
// Hourly data editing and the device event journal in the main window:
// "Редактирование данных" (miHourEdit) opens TFEdit_HourRaw modally. The
// event journal TActionForm is opened by the point data frame through
// showDeviceJournal. Both windows are created once and kept for the run.

class QString;
class QWidget;
class TActionForm;
class TFEdit_HourRaw;

namespace monitor {

// The kept windows, created on the first call.
TFEdit_HourRaw *hourRawWindow(QWidget *parent);
TActionForm *actionWindow(QWidget *parent);

// Hands the point's name and the TMA of its "ACTION" parameter to the
// journal window and shows it modally.
void showDeviceJournal(QWidget *parent, const QString &pointName, const QString &tma);

} // namespace monitor

void registerMonitorWindows2();
