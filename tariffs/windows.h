#pragma once
// The tariff windows in the main window. New tariff windows register here:
// a kept-window accessor below and their registerAction line in
// registerWindows() (tariffs/windows.cpp).
//
// "Тарифы" (miTariffs) opens TFtariffs and "Инверсные дни" (miInverseDays)
// opens TFInversionDay. Each window is created on first use, kept for the
// rest of the run and shown modally.

class QWidget;

namespace tariffs {

class TFInversionDay;
class TFtariffs;

// The kept windows, created with the given parent on first use.
TFtariffs *tariffsWindow(QWidget *parent);
TFInversionDay *inversionDayWindow(QWidget *parent);

// Registers the openers of miTariffs and miInverseDays with the main window.
void registerWindows();

} // namespace tariffs
