// Every window of the communication subsystem reaches the main window here:
// new communication windows add their opener and their registerAction line
// below.

#include "comm/windows.h"

#include "app/sessionuser.h"
#include "comm/win_chanelcontrol.h"
#include "comm/win_countform.h"
#include "comm/win_gridwindows.h"
#include "comm/win_hardcounts.h"
#include "comm/win_qpport.h"
#include "structure/folv.h"

#include "platform/ui/keptwindow.h"

#include <QtCore/QPointer>

namespace comm {

namespace {

using ui::kept;

// QPointer turns null when its window is destroyed, so kept() then sees an empty pointer for a
// window that no longer exists.
QPointer<TFQP_Port> g_qpPort;
QPointer<TFTimeoutQP> g_timeouts;
QPointer<TEdit_Temp_Params> g_tempParams;
QPointer<TFStandby> g_standby;
QPointer<TFRetrASDU> g_retr;
QPointer<TFDirectTarvel> g_directions;

} // namespace

// Returns the dialog's exec() result; the call blocks until the window is closed.
int openTFQP_Port(QWidget *parent)
{
    return kept(g_qpPort, parent)->exec();
}
int openTFTimeoutQP(QWidget *parent)
{
    return kept(g_timeouts, parent)->exec();
}
int openTEdit_Temp_Params(QWidget *parent)
{
    return kept(g_tempParams, parent)->exec();
}
int openTFStandby(QWidget *parent)
{
    return kept(g_standby, parent)->exec();
}
int openTFDirectTarvel(QWidget *parent)
{
    return kept(g_directions, parent)->exec();
}

// Shown without exec(), so the call returns at once; raise() and activateWindow() bring a window
// that is already open to the front.
void openTFRetrASDU(QWidget *parent)
{
    TFRetrASDU *w = kept(g_retr, parent);
    w->show();
    w->raise();
    w->activateWindow();
}

void registerWindows()
{
    using structure::TFolv;
    // Each action name maps to a lambda that passes the main window as the parent.
    TFolv::registerAction(QStringLiteral("miCommunications"), [](TFolv &w) { openTFQP_Port(&w); });
    TFolv::registerAction(QStringLiteral("miTimeouts"), [](TFolv &w) { openTFTimeoutQP(&w); });
    TFolv::registerAction(QStringLiteral("miTimeParams"), [](TFolv &w) { openTEdit_Temp_Params(&w); });
    TFolv::registerAction(QStringLiteral("miStandby"), [](TFolv &w) { openTFStandby(&w); });
    TFolv::registerAction(QStringLiteral("miRetrAsdu"), [](TFolv &w) { openTFRetrASDU(&w); });
    TFolv::registerAction(QStringLiteral("miDirections"), [](TFolv &w) { openTFDirectTarvel(&w); });
    // The toolbar shows the button only with the configuration right; the
    // opener checks it again.
    TFolv::registerAction(QStringLiteral("tbControlChanel"), [](TFolv &w) {
        // The right is read from the session user each time the action fires.
        if (SessionUser().HasRight(RightConfiguration))
            w.runModal(*chanelControlWindow(&w));
    });
    // Profiles and channel control run through the main window's runModal rather than exec().
    TFolv::registerAction(QStringLiteral("miProfiles"), [](TFolv &w) { w.runModal(*countTFormWindow(&w)); });
    // The hard counts window takes over the main window's modal runner, so its own dialogs run
    // through the same function, such as one a test installs.
    TFolv::registerAction(QStringLiteral("miHardCounts"), [](TFolv &w) {
        TfHardCountsCommander *window = hardCountsWindow(&w);
        window->runModal = w.runModal;
        w.runModal(*window);
    });
}

} // namespace comm
