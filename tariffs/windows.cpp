// Every window of the tariff subsystem reaches the main window here: new
// tariff windows add their accessor and their registerAction line below.

#include "tariffs/windows.h"

#include "structure/folv.h"
#include "tariffs/win_inversionday.h"
#include "tariffs/win_tariffs.h"

#include "platform/ui/keptwindow.h"

#include <QtCore/QPointer>

namespace tariffs {

namespace {

using ui::kept;

QPointer<TFtariffs> g_tariffs;
QPointer<TFInversionDay> g_inversionDay;

} // namespace

TFtariffs *tariffsWindow(QWidget *parent)
{
    return kept(g_tariffs, parent);
}
TFInversionDay *inversionDayWindow(QWidget *parent)
{
    return kept(g_inversionDay, parent);
}

void registerWindows()
{
    using structure::TFolv;
    TFolv::registerAction(QStringLiteral("miTariffs"), [](TFolv &w) { w.runModal(*tariffsWindow(&w)); });
    TFolv::registerAction(QStringLiteral("miInverseDays"), [](TFolv &w) { w.runModal(*inversionDayWindow(&w)); });
}

} // namespace tariffs
