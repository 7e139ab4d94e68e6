/*
 * Keeps one tariffs window and one inverse-days window for the run, each built on its first
 * request, and registers menu actions that show them modally over the main window.
 */
#include "tariffs/win_register.h"

#include "structure/folv.h"
#include "tariffs/win_inversionday.h"
#include "tariffs/win_tariffs.h"

#include <QtCore/QPointer>

namespace tariffs {

namespace {

// A QPointer becomes null when its window is destroyed, for example with its parent, so the next
// request builds a new window instead of using a dangling pointer.
QPointer<TFtariffs> g_tariffs;
QPointer<TFInversionDay> g_inversionDay;

} // namespace

TFtariffs *tariffsWindow(QWidget *parent)
{
    // The parent matters only on the first call; later calls return the kept window whatever
    // parent they pass.
    if (!g_tariffs)
        g_tariffs = new TFtariffs(parent);
    return g_tariffs;
}

TFInversionDay *inversionDayWindow(QWidget *parent)
{
    if (!g_inversionDay)
        g_inversionDay = new TFInversionDay(parent);
    return g_inversionDay;
}

} // namespace tariffs

void registerTariffWindows()
{
    using structure::TFolv;
    TFolv::registerAction(QStringLiteral("miTariffs"),
                          [](TFolv &w) { w.runModal(*tariffs::tariffsWindow(&w)); });
    TFolv::registerAction(QStringLiteral("miInverseDays"),
                          [](TFolv &w) { w.runModal(*tariffs::inversionDayWindow(&w)); });
}
