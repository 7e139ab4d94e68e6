#pragma once
// The tariff windows open from the main window's menu items "Тарифы"
// (miTariffs) and "Инверсные дни" (miInverseDays). Each window is created on
// first use, kept for the rest of the run and shown modally.

class QWidget;

namespace tariffs {

class TFInversionDay;
class TFtariffs;

// The kept windows, created with the given parent on first use.
TFtariffs *tariffsWindow(QWidget *parent);
TFInversionDay *inversionDayWindow(QWidget *parent);

} // namespace tariffs

// Registers the openers of miTariffs and miInverseDays with the main window.
void registerTariffWindows();
