// Every window of the monitoring subsystem reaches the main window here:
// new monitoring windows add their accessor and their registerAction line
// below, and the services the monitoring windows lend to others (the
// device journal for the point data frame, the spreadsheet export) are
// connected here too.

#include "monitor/windows.h"

#include "monitor/win_action.h"
#include "monitor/win_export.h"
#include "monitor/win_hourraw.h"
#include "monitor/win_liveraw.h"
#include "monitor/win_proptma.h"
#include "monitor/win_report.h"
#include "monitor/win_state.h"
#include "structure/folv.h"
#include "structure/pointdataframe.h"
#include "signals/win_tmaprop.h"

#include "platform/ui/keptwindow.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

namespace monitor {

namespace {

using ui::kept;

QPointer<TF_State> g_state;
QPointer<TLiveRawForm> g_liveRaw;
QPointer<TFEdit_HourRaw> g_hourRaw;
QPointer<TActionForm> g_action;

// The direct data window and the journal copy their lists into a workbook.
void registerExportHandlers()
{
    TLiveRawForm::setExportHandler([](QWidget *parent, const LiveListOutput &out) {
        ExportList list{out.captions, out.rows, out.selected, nullptr};
        if (auto *form = qobject_cast<TLiveRawForm *>(parent))
            list.widget = form->valList;
        ExportListView(parent, list, true, out.selectedOnly, out.showProgress, out.title, out.sheetName);
    });
    TActionForm::setExportHandler([](QWidget *parent, const ActionListOutput &out) {
        // the journal hands over only the rows to copy
        ExportList list{out.captions, out.rows, QList<bool>(out.rows.size(), true), nullptr};
        if (auto *form = qobject_cast<TActionForm *>(parent))
            list.widget = form->ActionListView;
        ExportListView(parent, list, true, false, out.showProgress, out.title, out.sheetName);
    });
    // The point data frame's value table.
    structure::TParamsFrame::exporter() = [](structure::TParamsFrame &frame,
                                             const structure::TParamsFrame::ExportRequest &r) {
        ExportListView(&frame, exportListOf(frame.ValListView), true, r.selectedOnly, r.showProgress, r.title,
                       r.sheetName);
    };
}

} // namespace

TF_State *stateWindow(QWidget *parent)
{
    return kept(g_state, parent);
}
TLiveRawForm *liveRawWindow(QWidget *parent)
{
    return kept(g_liveRaw, parent);
}
TFEdit_HourRaw *hourRawWindow(QWidget *parent)
{
    return kept(g_hourRaw, parent);
}
TActionForm *actionWindow(QWidget *parent)
{
    return kept(g_action, parent);
}

void showDeviceJournal(QWidget *parent, const QString &pointName, const QString &tma)
{
    TActionForm *w = actionWindow(parent);
    w->setJournal(pointName, tma);
    if (structure::Folv && structure::Folv->runModal)
        structure::Folv->runModal(*w);
    else
        w->exec();
}

void registerWindows()
{
    using structure::TFolv;
    // tbStateCounter runs the opener of miState.
    TFolv::registerAction(QStringLiteral("miState"), [](TFolv &w) { w.runModal(*stateWindow(&w)); });
    TFolv::registerAction(QStringLiteral("tbLiveWork"), [](TFolv &w) { w.runModal(*liveRawWindow(&w)); });
    TFolv::registerAction(QStringLiteral("miHourEdit"), [](TFolv &w) { w.runModal(*hourRawWindow(&w)); });

    // The point data frame opens the device journal of its point.
    structure::TParamsFrame::journalOpener() = [](QWidget *parent, const QString &pointName, const QString &tma) {
        showDeviceJournal(parent, pointName, tma);
    };
    registerExportHandlers();

    // "Дополнительно >>" of every signal properties panel opens the hand
    // input window, which prints through the report window.
    sig::TTMAProp::setDefaultHandInputOpener(&openHandInput);

    // Printing goes through the report window: the direct data window, the
    // journal, and the point data frame's table and chart.
    registerPrintHandlers();
    structure::TParamsFrame::printer() = [](structure::TParamsFrame &frame,
                                            const structure::TParamsFrame::PrintRequest &r) {
        TReportForm *w = reportWindow(&frame);
        if (r.graph)
            w->PrepareGraph(frame.ValChart, r.title, PointDataReportNumber, r.secondHeader);
        else
            w->PrepareList(frame.ValListView, r.selectedOnly, PointDataReportNumber, r.secondHeader, r.title);
        if (r.printNow)
            w->PrintPreview();
        else
            w->showModal();
    };
}

} // namespace monitor
