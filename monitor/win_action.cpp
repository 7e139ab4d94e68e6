/*
 * Builds the window that lists a meter's event journal for a date range and hands the list to the
 * print and export routines the program registered. The caller sets the point name and TMA and
 * shows the window, which clears the list and retitles itself; the refresh button then runs the
 * journal query with the TMA and both dates and turns each record into a row through
 * decodeJournalRow. Print and export collect all rows or only the selected ones into an
 * ActionListOutput and pass it to static handlers that every form shares; a button stays disabled
 * while its handler is unset.
 */
#include "monitor/win_action.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"

#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <set>

namespace {

// Function-local statics hold both handlers for the whole process, so a handler set once serves
// every TActionForm created afterwards. An empty function means no handler.
TActionForm::OutputHandler &printHandler()
{
    static TActionForm::OutputHandler h;
    return h;
}

TActionForm::OutputHandler &exportHandler()
{
    static TActionForm::OutputHandler h;
    return h;
}

// Creates an auto-raised button with the given object name; an empty hint leaves it without a
// tooltip.
QToolButton *toolButton(const char *name, const QIcon &icon, const QString &hint)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

void TActionForm::setPrintHandler(OutputHandler handler)
{
    // A form that already exists only sees the change when updateOutputButtons next runs, which
    // happens at creation, on each show and after each load.
    printHandler() = std::move(handler);
}

void TActionForm::setExportHandler(OutputHandler handler)
{
    exportHandler() = std::move(handler);
}

TActionForm::TActionForm(QWidget *parent, structure::TFdmzolv *dataModule)
    : QDialog(parent, Qt::Window), m_dm(dataModule)
{
    setObjectName(QStringLiteral("TActionForm"));
    setWindowTitle(QStringLiteral("Просмотр журнала событий устройства"));
    // Without a data module from the caller the global one is used. If there is none either, the
    // window creates its own, parented to this window and deleted with it.
    if (!m_dm)
        m_dm = structure::Fdmzolv;
    if (!m_dm)
        m_dm = new structure::TFdmzolv(this);
    // The clock is a replaceable function, so dates and print headers can be fixed in tests.
    // FormCreate below depends on it being set first.
    now = [] { return QDateTime::currentDateTime(); };

    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbRefresh = toolButton("tbRefresh", ui::standardIcon(style(), QStyle::SP_BrowserReload), {});
    tbDate = toolButton("tbDate", ui::standardIcon(style(), QStyle::SP_FileDialogDetailedView), {});
    TBXl = toolButton("TBXl", ui::standardIcon(style(), QStyle::SP_DialogSaveButton), {});
    TBPrint = toolButton("TBPrint", ui::standardIcon(style(), QStyle::SP_FileIcon), {});

    pmXl = new QMenu(this);
    pmXl->setObjectName(QStringLiteral("pmXl"));
    QAction *xlSel = pmXl->addAction(QStringLiteral("Выделенные строки"));
    xlSel->setObjectName(QStringLiteral("miXlSelected"));
    QAction *xlAll = pmXl->addAction(QStringLiteral("Всю таблицу"));
    xlAll->setObjectName(QStringLiteral("miXlAll"));
    TBXl->setMenu(pmXl);
    // MenuButtonPopup splits the button: clicking its face exports the whole table, and the arrow
    // opens the menu with both choices.
    TBXl->setPopupMode(QToolButton::MenuButtonPopup);

    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    QAction *prAll = pmPrint->addAction(QStringLiteral("Печать всей таблицы"));
    prAll->setObjectName(QStringLiteral("miPrintAll"));
    QAction *prSel = pmPrint->addAction(QStringLiteral("Выделенные строки"));
    prSel->setObjectName(QStringLiteral("miPrintSelected"));
    TBPrint->setMenu(pmPrint);
    // Clicking the print button's face prints the whole table at once (printNow true); both menu
    // entries pass printNow false.
    TBPrint->setPopupMode(QToolButton::MenuButtonPopup);

    cbExclude = new QCheckBox(QStringLiteral("Исключить обмен и сохранение данных"));
    cbExclude->setObjectName(QStringLiteral("cbExclude"));
    lbDate = new QLabel(QStringLiteral("На сегодня"));
    lbDate->setObjectName(QStringLiteral("lbDate"));

    bar->addWidget(tbRefresh);
    bar->addWidget(tbDate);
    bar->addWidget(TBXl);
    bar->addWidget(TBPrint);
    bar->addSeparator();
    bar->addWidget(cbExclude);
    bar->addSeparator();
    // The period is beside the tool bar, not on it: a long period would
    // otherwise go behind the tool bar's overflow arrow.
    // The tool bar keeps all its buttons; the label asks for the width of
    // its text, so the window is never narrower than both together.
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The minimum width is taken from the size hint after every widget has been added, so the
    // fixed-width bar never becomes narrower than its contents.
    bar->setMinimumWidth(bar->sizeHint().width());

    ActionListView = new QTableWidget(0, 3);
    ActionListView->setObjectName(QStringLiteral("ActionListView"));
    ActionListView->setHorizontalHeaderLabels(
        {QStringLiteral("Дата/Время"), QStringLiteral("Событие"), QStringLiteral("Описание")});
    ActionListView->setShowGrid(true);
    ActionListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ActionListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ActionListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ActionListView->verticalHeader()->hide();
    ActionListView->setColumnWidth(0, 140);
    ActionListView->setColumnWidth(1, 220);
    ActionListView->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 6, 0);
    top->addWidget(bar);
    // Stretch factor 1 gives the period label all the width the fixed tool bar leaves in the row.
    top->addWidget(lbDate, 1);
    layout->addLayout(top);
    layout->addWidget(ActionListView);
    resize(700, 450);

    connect(tbRefresh, &QToolButton::clicked, this, [this] { tbRefreshClick(); });
    connect(tbDate, &QToolButton::clicked, this, [this] { tbDateClick(); });
    connect(TBXl, &QToolButton::clicked, this, [this] { TBXlClick(false); });
    connect(xlSel, &QAction::triggered, this, [this] { TBXlClick(true); });
    connect(xlAll, &QAction::triggered, this, [this] { TBXlClick(false); });
    connect(TBPrint, &QToolButton::clicked, this, [this] { TBPrintClick(false, true); });
    connect(prAll, &QAction::triggered, this, [this] { TBPrintClick(false, false); });
    connect(prSel, &QAction::triggered, this, [this] { TBPrintClick(true, false); });

    // FormCreate uses the table and both output buttons, so it runs only after every widget
    // exists.
    FormCreate();
}

TActionForm::~TActionForm() = default;

void TActionForm::setJournal(const QString &pointName, const QString &tma)
{
    PointName = pointName;
    Tma = tma;
}

void TActionForm::FormCreate()
{
    const QDate today = now().date();
    // Both ends of the range start at today's midnight. With now() at 15:20, for example, BegDate
    // and EndDate are both that day at 00:00. How the end bound is applied is up to journalSql.
    BegDate = QDateTime(today, QTime(0, 0));
    EndDate = QDateTime(today, QTime(0, 0));
    KeepWindowBounds(this);
    updateOutputButtons();
}

void TActionForm::FormActivate()
{
    // Each show starts with an empty list, so an earlier point's events never sit under the new
    // caption. The journal itself is read only on refresh.
    ActionListView->setRowCount(0);
    setWindowTitle(monitor::journalCaption(PointName));
    updateOutputButtons();
}

void TActionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show requested by the program clears and retitles the list.
    if (!event->spontaneous())
        FormActivate();
}

void TActionForm::tbRefreshClick()
{
    LoadJournal();
}

void TActionForm::tbDateClick()
{
    // Passes the period label and both dates to the data module's period picker. A new range takes
    // effect on the next refresh.
    m_dm->PickPeriod(lbDate, BegDate, EndDate);
}

bool TActionForm::LoadJournal()
{
    // Clearing first means a failed read never leaves the previous period's rows on screen.
    ActionListView->setRowCount(0);
    const monitor::EventLookup lookup = monitor::deviceEventLookup();
    bool ok = true;
    try {
        TNoteQuery q;
        q.setSql(monitor::journalSql());
        q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
        q.declareVariable(QStringLiteral("BEG_DATE_"), db::VarType::Date);
        q.declareVariable(QStringLiteral("END_DATE_"), db::VarType::Date);
        q.setVariable(QStringLiteral("TMA"), Tma);
        q.setVariable(QStringLiteral("BEG_DATE_"), BegDate);
        q.setVariable(QStringLiteral("END_DATE_"), EndDate);
        q.Execute();
        // The checkbox is read once, so toggling it during a read does not affect this pass.
        const bool exclude = cbExclude->isChecked();
        while (!q.eof()) {
            const auto row = monitor::decodeJournalRow(q.fieldAsDate(QStringLiteral("PAR_DATE_TIME")),
                                                       q.fieldAsFloat(QStringLiteral("PAR_VALUE")), exclude, lookup);
            // An empty result means the record is not shown; it adds no row and the loop moves on.
            if (row) {
                const int r = ActionListView->rowCount();
                ActionListView->insertRow(r);
                ActionListView->setItem(r, 0, new QTableWidgetItem(row->time));
                ActionListView->setItem(r, 1, new QTableWidgetItem(row->event));
                ActionListView->setItem(r, 2, new QTableWidgetItem(row->description));
            }
            q.next();
        }
    } catch (const std::exception &) {
        // Any std::exception ends the read. Rows added before the failure stay, the error text is
        // shown and the method returns false.
        ui::message(this, OraDialogCaption(OraError), monitor::journalReadErrorText(), ui::Icon::Error);
        ok = false;
    }
    // Runs on both paths, so after every load the buttons match the handlers currently set.
    updateOutputButtons();
    return ok;
}

ActionListOutput TActionForm::output(bool selectedOnly) const
{
    ActionListOutput out;
    out.title = monitor::journalTitle(PointName, lbDate->text());
    out.selectedOnly = selectedOnly;
    for (int c = 0; c < ActionListView->columnCount(); ++c)
        out.captions << ActionListView->horizontalHeaderItem(c)->text();
    // The selected rows go into an ordered set, so rows come out in table order whatever order the
    // user selected them in.
    std::set<int> selected;
    for (const QModelIndex &i : ActionListView->selectionModel()->selectedRows())
        selected.insert(i.row());
    for (int r = 0; r < ActionListView->rowCount(); ++r) {
        if (selectedOnly && !selected.count(r))
            continue;
        QStringList cells;
        for (int c = 0; c < ActionListView->columnCount(); ++c) {
            const QTableWidgetItem *it = ActionListView->item(r, c);
            // A cell without an item becomes an empty string, so every row stays as wide as the
            // captions.
            cells << (it ? it->text() : QString());
        }
        out.rows << cells;
    }
    return out;
}

void TActionForm::TBXlClick(bool selectedOnly)
{
    // Does nothing when the table is empty or no export handler is set; this also guards direct
    // calls.
    if (ActionListView->rowCount() == 0 || !exportHandler())
        return;
    ActionListOutput out = output(selectedOnly);
    out.sheetName = QStringLiteral("АСУЭ");
    // Asks the handler to show progress above 200 cells. For example, 70 rows × 3 columns = 210
    // gives true, while 66 × 3 = 198 gives false. Only the rows actually handed over count, so a
    // small selection never shows progress.
    out.showProgress = out.rows.size() * out.captions.size() > 200;
    exportHandler()(this, out);
}

void TActionForm::TBPrintClick(bool selectedOnly, bool printNow)
{
    if (ActionListView->rowCount() == 0 || !printHandler())
        return;
    ActionListOutput out = output(selectedOnly);
    // The second header is built from the current time and the session user's full name.
    out.secondHeader = monitor::journalPrintSubtitle(now(), SessionUser().AllName);
    out.printNow = printNow;
    printHandler()(this, out);
}

// Each button is enabled exactly when its static handler is set.
void TActionForm::updateOutputButtons()
{
    TBXl->setEnabled(bool(exportHandler()));
    TBPrint->setEnabled(bool(printHandler()));
}
