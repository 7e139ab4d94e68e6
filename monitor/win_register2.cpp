/*
 * Keeps one hourly-data editor and one event-journal window for the run, each created on first
 * request and rebuilt only if its QPointer has gone null. registerMonitorWindows2 binds
 * "miHourEdit" to the editor, and showDeviceJournal fills the journal with a point before showing
 * it.
 */
#include "monitor/win_register2.h"

#include "monitor/win_action.h"
#include "monitor/win_hourraw.h"
#include "structure/folv.h"

#include <QtCore/QPointer>

namespace monitor {

namespace {
QPointer<TFEdit_HourRaw> g_hourRaw;
QPointer<TActionForm> g_action;
} // namespace

TFEdit_HourRaw *hourRawWindow(QWidget *parent)
{
    if (!g_hourRaw)
        g_hourRaw = new TFEdit_HourRaw(parent);
    return g_hourRaw;
}

TActionForm *actionWindow(QWidget *parent)
{
    if (!g_action)
        g_action = new TActionForm(parent);
    return g_action;
}

void showDeviceJournal(QWidget *parent, const QString &pointName, const QString &tma)
{
    TActionForm *w = actionWindow(parent);
    // The point and TMA are set before the window runs, so it opens already showing that point's
    // journal.
    w->setJournal(pointName, tma);
    // With no main window, or one without a runModal, the journal runs as a plain modal dialog
    // through exec.
    if (structure::Folv && structure::Folv->runModal)
        structure::Folv->runModal(*w);
    else
        w->exec();
}

} // namespace monitor

void registerMonitorWindows2()
{
    using structure::TFolv;
    TFolv::registerAction(QStringLiteral("miHourEdit"), [](TFolv &w) { w.runModal(*monitor::hourRawWindow(&w)); });
}
