/*
 * Keeps one state window and one live-data window for the run, each created on the first request
 * and held by a QPointer, so a window that has been deleted is built again on the next call.
 * registerMonitorWindows binds the main window's "miState" and "tbLiveWork" actions to show them
 * modally.
 */
#include "monitor/win_register.h"

#include "monitor/win_liveraw.h"
#include "monitor/win_state.h"
#include "structure/folv.h"

#include <QtCore/QPointer>

namespace monitor {

namespace {
QPointer<TF_State> g_state;
QPointer<TLiveRawForm> g_liveRaw;
} // namespace

TF_State *stateWindow(QWidget *parent)
{
    // The parent counts only when the window is created; later calls return the kept window and
    // ignore it.
    if (!g_state)
        g_state = new TF_State(parent);
    return g_state;
}

TLiveRawForm *liveRawWindow(QWidget *parent)
{
    if (!g_liveRaw)
        g_liveRaw = new TLiveRawForm(parent);
    return g_liveRaw;
}

} // namespace monitor

void registerMonitorWindows()
{
    using structure::TFolv;
    // tbStateCounter runs the opener of miState.
    TFolv::registerAction(QStringLiteral("miState"), [](TFolv &w) { w.runModal(*monitor::stateWindow(&w)); });
    TFolv::registerAction(QStringLiteral("tbLiveWork"), [](TFolv &w) { w.runModal(*monitor::liveRawWindow(&w)); });
}
