/*
 * Shows a metering point's raw hourly parameter values. LoadParameters lists the point's
 * parameters that are marked for raw writing as checkable rows. ShowValues queries the ticked
 * parameters over the chosen days, and Fill turns the result into one table row per timestamp and
 * one chart series per numeric parameter. showTable and showChart then display them. Printing,
 * export and journal opening go through process-wide callbacks, and their buttons are disabled
 * when the callback is empty. The re-read panel moves the parameters' dates back and notifies the
 * polling server in one write unit.
 */
#include "structure/pointdataframe.h"

#include <algorithm>

#include "app/journal.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/erroraform.h"
#include "app/sessionuser.h"
#include "app/writeunit.h"
#include "platform/graph/mygraph.h"
#include "platform/ui/prompt.h"
#include "platform/ui/statusline.h"
#include "structure/eventnames.h"
#include "structure/fdmzolv.h"

#include <QtCore/QRandomGenerator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace structure {

namespace PointDataLogic {

std::vector<PointParameter> LoadParameters(qint32 pointId, QString *statement)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT C_TMA_POINT.* FROM  C_TMA_POINT, C_POINTS_PARAMETERS"));
    q.addLine(QStringLiteral(" WHERE C_TMA_POINT.TMA=C_POINTS_PARAMETERS.TMA"));
    q.addLine(QStringLiteral("  AND C_TMA_POINT.ID_POINT = :MY_ID_POINT"));
    q.addLine(QStringLiteral("  AND C_POINTS_PARAMETERS.F_WRITE_RAW='T'"));
    // The ID order fixes the order of the list, and through Ticked the order of the table columns
    // and chart series.
    q.addLine(QStringLiteral("ORDER BY ID"));
    q.declareVariable(QStringLiteral("MY_ID_POINT"), db::VarType::Integer);
    q.setVariable(QStringLiteral("MY_ID_POINT"), pointId);
    // The statement text is handed out before OpenMain, so a caller that catches the error can
    // show it.
    if (statement)
        *statement = q.text();
    std::vector<PointParameter> result;
    q.OpenMain();
    while (!q.eof()) {
        result.push_back({q.fieldAsString(QStringLiteral("TMA")), q.fieldAsString(QStringLiteral("LITTLE_NAME")),
                          q.fieldAsString(QStringLiteral("NAME"))});
        q.next();
    }
    q.close();
    return result;
}

// For three ticked parameters this gives ":T1,:T2,:T3".
QString TmaList(const std::vector<PointParameter> &ticked)
{
    QStringList parts;
    for (size_t i = 0; i < ticked.size(); ++i)
        parts << QStringLiteral(":T%1").arg(i + 1);
    return parts.join(QLatin1Char(','));
}

void PrepareValues(TNoteDataSet &q, const std::vector<PointParameter> &ticked, bool processed,
                   const QDateTime &from, const QDateTime &to)
{
    // The data set is cleared first, so the same object can be prepared again.
    q.clear();
    if (processed)
        q.addLine(QStringLiteral("SELECT TMA, PAR_VALUE * FACTOR PAR_VALUE, PAR_DATE_TIME"));
    else
        q.addLine(QStringLiteral("SELECT TMA, PAR_VALUE, PAR_DATE_TIME"));
    q.addLine(QStringLiteral("FROM C_HOUR_RAW WHERE TMA IN (:MY_TMA_LIST)"));
    // "+ 1" pushes the upper bound past the end of the last day. For from = to = 13.12 the rows
    // are those with 13.12 00:00 <= time < 14.12 00:00.
    q.addLine(QStringLiteral("AND PAR_DATE_TIME >= :BEG_DATE_ AND PAR_DATE_TIME < :END_DATE_ + 1"));
    q.addLine(QStringLiteral("ORDER BY PAR_DATE_TIME, TMA"));
    // The substitution inserts the placeholder list into the text. The loop then binds exactly one
    // string variable per placeholder, T1 to the first ticked TMA and so on.
    q.setSubstitution(QStringLiteral("MY_TMA_LIST"), TmaList(ticked));   // :T1,:T2,... bound below
    for (size_t i = 0; i < ticked.size(); ++i) {
        const QString name = QStringLiteral("T%1").arg(i + 1);
        q.declareVariable(name, db::VarType::String);
        q.setVariable(name, ticked[i].tma);
    }
    q.declareVariable(QStringLiteral("BEG_DATE_"), db::VarType::Date);
    q.declareVariable(QStringLiteral("END_DATE_"), db::VarType::Date);
    // Only the dates of the period are used; any time of day in from or to is dropped.
    q.setVariable(QStringLiteral("BEG_DATE_"), QDateTime(from.date(), QTime(0, 0)));
    q.setVariable(QStringLiteral("END_DATE_"), QDateTime(to.date(), QTime(0, 0)));
}

QString TimeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Gives days since 30.12.1899 as a fraction, so 31.12.1899 12:00 gives 1.5.
static double dayNumber(const QDateTime &t)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return double(epoch.msecsTo(t)) / 86400000.0;
}

PointValueTable Fill(TNoteDataSet &q, const std::vector<PointParameter> &ticked)
{
    PointValueTable table;
    table.columns << QStringLiteral("Дата и время");
    for (const PointParameter &p : ticked)
        table.columns << p.littleName;
    // series has one slot per ticked parameter. Slots of text-valued parameters stay empty.
    table.series.resize(ticked.size());
    bool first = true;
    QDateTime prev;
    while (!q.eof()) {
        const QDateTime t = q.fieldAsDate(QStringLiteral("PAR_DATE_TIME"));
        // This relies on the query's ORDER BY PAR_DATE_TIME. Rows (10:00, A), (10:00, B), (11:00,
        // A) produce two table rows, and both 10:00 values land in the first one.
        if (first || t != prev) {
            PointValueTable::Row row;
            row.time = t;
            row.caption = TimeText(t);
            // Every cell starts empty, so a parameter with no value at that time shows a blank.
            for (size_t i = 0; i < ticked.size(); ++i)
                row.cells << QString();
            table.rows.push_back(row);
            first = false;
            prev = t;
        }
        const QString tma = q.fieldAsString(QStringLiteral("TMA"));
        int col = -1;
        // Linear search from TMA to column. A TMA not among the ticked parameters leaves col at
        // -1, and its value is skipped.
        for (size_t i = 0; i < ticked.size(); ++i) {
            if (ticked[i].tma == tma) {
                col = int(i);
                break;
            }
        }
        // A NULL value leaves the cell blank and adds no chart point.
        if (col >= 0 && !q.fieldIsNull(QStringLiteral("PAR_VALUE"))) {
            const double value = q.fieldAsFloat(QStringLiteral("PAR_VALUE"));
            const QString &shortName = ticked[size_t(col)].littleName;
            QString &cell = table.rows.back().cells[col];
            // ACTION values are event codes shown by name. When EventName finds no name, code 5
            // shows as "5 <ACTION>".
            if (shortName == QLatin1String("ACTION")) {
                const qint32 code = qint32(std::llround(value));
                QString event, detail;
                EventName(code, event, detail);
                if (event.isEmpty())
                    cell = QString::number(code) + QStringLiteral(" <") + shortName + QStringLiteral(">");
                else
                    cell = event + QStringLiteral(" <") + detail + QStringLiteral(">");
            } else if (shortName == QLatin1String("BLLP") || shortName == QLatin1String("ELLP")
                       || shortName == QLatin1String("BSLP") || shortName == QLatin1String("ESLP")) {
                cell = LoadProfileStatusName(qint32(std::llround(value)));
            } else {
                // Only values in this branch reach the chart, with 15 significant digits in the
                // cell.
                cell = QString::number(value, 'g', 15);
                table.series[size_t(col)].push_back(QPointF(dayNumber(t), value));
            }
        }
        q.next();
    }
    q.close();
    return table;
}

bool ReRead(qint32 pointId, int days)
{
    // The day count is written into the statement text. With days = 3 every parameter of the
    // point's counters gets TRUNC(SYSDATE)-3 as its date.
    const db::Statement update{
        QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME=TRUNC(SYSDATE)-") + QString::number(days)
            + QStringLiteral("\n WHERE ID_PC IN (SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=:MY_ID_POINT)"),
        {{QStringLiteral("MY_ID_POINT"), db::VarType::Integer, pointId}}};
    // The moved dates and the polling server's notice go together.
    try {
        TWriteUnit unit;
        unit.execute(update);
        // The notice goes out before the commit. If it throws, the commit is skipped and the catch
        // below reports the error.
        NotifyOnLine(QStringLiteral("REFR"));   // a failure ends the unit
        unit.commit();
        return true;
    } catch (const db::DbError &e) {
        // false keeps bUpdateClick from posting its status line.
        ShowOraError(e.message, e.statement);
        return false;
    }
}

} // namespace PointDataLogic

// Function-local statics: one callback per process, shared by every frame and empty until set from
// outside.
TParamsFrame::JournalOpener &TParamsFrame::journalOpener()
{
    static JournalOpener opener;
    return opener;
}

TParamsFrame::Printer &TParamsFrame::printer()
{
    static Printer p;
    return p;
}

TParamsFrame::Exporter &TParamsFrame::exporter()
{
    static Exporter e;
    return e;
}

static QToolButton *toolButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

TParamsFrame::TParamsFrame(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ParamsFrame"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbRefresh = toolButton(bar, QStringLiteral("tbRefresh"), QStringLiteral("Просмотр"),
                           QStringLiteral("Просмотреть данные о параметрах"));
    tbDate = toolButton(bar, QStringLiteral("tbDate"), QStringLiteral("Период"), QStringLiteral("Календарь"));
    tbAction = toolButton(bar, QStringLiteral("tbAction"), QStringLiteral("Журнал"),
                          QStringLiteral("Просмотр журнала событий для счетчика за указанный период"));
    LbDate = new QLabel(QStringLiteral("На сегодня"), bar);
    LbDate->setObjectName(QStringLiteral("LbDate"));
    bar->addWidget(LbDate);
    TBPrint = toolButton(bar, QStringLiteral("TBPrint"), QStringLiteral("Печать"), QStringLiteral("Печать"));
    auto *pmPrint = new QMenu(TBPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    QAction *printAll = pmPrint->addAction(QStringLiteral("Печать всей таблицы"));
    QAction *printSelected = pmPrint->addAction(QStringLiteral("Выделенные строки"));
    TBPrint->setMenu(pmPrint);
    TBPrint->setPopupMode(QToolButton::MenuButtonPopup);
    // Enabled is sampled here only, so a printer set after construction leaves this button
    // disabled.
    TBPrint->setEnabled(bool(printer()));
    // A plain click prints the whole table at once, while the menu entries pass printNow as false.
    connect(TBPrint, &QToolButton::clicked, this, [this] { TBPrintClick(false, true); });
    connect(printAll, &QAction::triggered, this, [this] { TBPrintClick(false, false); });
    connect(printSelected, &QAction::triggered, this, [this] { TBPrintClick(true, false); });
    TBXl = toolButton(bar, QStringLiteral("TBXl"), QStringLiteral("В Excel"), QStringLiteral("Экспорт таблицы в книгу Excel"));
    auto *pmXl = new QMenu(TBXl);
    pmXl->setObjectName(QStringLiteral("pmXl"));
    QAction *xlSelected = pmXl->addAction(QStringLiteral("Выделенные строки"));
    xlSelected->setObjectName(QStringLiteral("miXlSelected"));
    QAction *xlAll = pmXl->addAction(QStringLiteral("Всю таблицу"));
    xlAll->setObjectName(QStringLiteral("miXlAll"));
    TBXl->setMenu(pmXl);
    TBXl->setPopupMode(QToolButton::MenuButtonPopup);
    TBXl->setEnabled(bool(exporter()));
    // A plain click exports the whole table, the same as "Всю таблицу".
    connect(TBXl, &QToolButton::clicked, this, [this] { TBXlClick(false); });
    connect(xlSelected, &QAction::triggered, this, [this] { TBXlClick(true); });
    connect(xlAll, &QAction::triggered, this, [this] { TBXlClick(false); });
    chbWokData = new QCheckBox(QStringLiteral("Обработанные данные"), bar);
    chbWokData->setObjectName(QStringLiteral("chbWokData"));
    bar->addWidget(chbWokData);
    main->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    ParListView = new QTreeWidget(split);
    ParListView->setObjectName(QStringLiteral("ParListView"));
    ParListView->setHeaderLabels({QStringLiteral("Тип"), QStringLiteral("Параметр")});
    ParListView->setRootIsDecorated(false);
    ParListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("Установить все параметры"), ParListView);
    auto *none = new QAction(QStringLiteral("Снять все параметры"), ParListView);
    ParListView->addAction(all);
    ParListView->addAction(none);
    connect(all, &QAction::triggered, this, [this] { SetAllChecked(true); });
    connect(none, &QAction::triggered, this, [this] { SetAllChecked(false); });

    auto *right = new QSplitter(Qt::Vertical, split);
    ValListView = new QTreeWidget(right);
    ValListView->setObjectName(QStringLiteral("ValListView"));
    ValListView->setRootIsDecorated(false);
    ValListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ValListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Zero columns means nothing is shown yet, which the print and export handlers check.
    ValListView->setColumnCount(0);

    auto *chartBox = new QWidget(right);
    auto *chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto *chartBar = new QToolBar(chartBox);
    ToolButton14 = toolButton(chartBar, QStringLiteral("ToolButton14"), QStringLiteral("Подписи"),
                              QStringLiteral("Подпись значений для временных точек"));
    ToolButton14->setCheckable(true);
    ToolButton16 = toolButton(chartBar, QStringLiteral("ToolButton16"), QStringLiteral("Точки"),
                              QStringLiteral("Показывать временные точки на грфике"));
    connect(ToolButton14, &QToolButton::clicked, this, &TParamsFrame::ToolButton14Click);
    connect(ToolButton16, &QToolButton::clicked, this, &TParamsFrame::ToolButton16Click);
    ToolButton15 = toolButton(chartBar, QStringLiteral("ToolButton15"), QStringLiteral("Цвета"),
                              QStringLiteral("Изменение цветов линий графика"));
    ToolButton18 = toolButton(chartBar, QStringLiteral("ToolButton18"), QStringLiteral("Вид"),
                              QStringLiteral("Изменить вид графика"));
    tbPrintGraph = toolButton(chartBar, QStringLiteral("tbPrintGraph"), QStringLiteral("Печать"),
                              QStringLiteral("Печать графиков."));
    tbPrintGraph->setEnabled(bool(printer()));
    connect(tbPrintGraph, &QToolButton::clicked, this, &TParamsFrame::tbPrintGraphClick);
    chartLayout->addWidget(chartBar);
    ValChart = new TMyGraph(chartBox);
    ValChart->setObjectName(QStringLiteral("ValChart"));
    ValChart->setPointType(ptEllipse);
    ValChart->setPenWidth(2);
    ValChart->setPointSize(2);
    ValChart->setCaptionTop(QString());
    ValChart->setMinimumHeight(220);
    chartLayout->addWidget(ValChart, 1);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(1, 3);
    // The table and the chart start with equal room; the parameter list
    // keeps a narrow column and the values take the rest of the width.
    right->setSizes({500, 500});
    split->setSizes({180, 720});
    main->addWidget(split, 1);

    auto *reread = new QWidget(this);
    reread->setObjectName(QStringLiteral("pUpdate"));
    auto *rl = new QHBoxLayout(reread);
    rl->addWidget(new QLabel(QStringLiteral("Дочитать данные для счетчика"), reread));
    rl->addWidget(new QLabel(QStringLiteral("за последние"), reread));
    seCountDay = new QSpinBox(reread);
    seCountDay->setObjectName(QStringLiteral("seCountDay"));
    seCountDay->setRange(0, 40);
    seCountDay->setValue(1);
    rl->addWidget(seCountDay);
    rl->addWidget(new QLabel(QStringLiteral("дней."), reread));
    bUpdate = new QPushButton(QStringLiteral("Применить"), reread);
    bUpdate->setObjectName(QStringLiteral("bUpdate"));
    rl->addWidget(bUpdate);
    rl->addStretch(1);
    main->addWidget(reread);

    connect(tbRefresh, &QToolButton::clicked, this, &TParamsFrame::ShowValues);
    connect(tbDate, &QToolButton::clicked, this, &TParamsFrame::tbDateClick);
    connect(tbAction, &QToolButton::clicked, this, &TParamsFrame::tbActionClick);
    connect(bUpdate, &QPushButton::clicked, this, &TParamsFrame::bUpdateClick);
    // Each of the kSeriesCount series gets a random RGB colour, whether or not it has points.
    connect(ToolButton15, &QToolButton::clicked, this, [this] {
        for (int i = 0; i < graph::kSeriesCount; ++i)
            ValChart->Series(i).Color = QColor::fromRgb(QRandomGenerator::global()->generate() & 0xFFFFFF);
        ValChart->Refresh();
    });
    connect(ToolButton18, &QToolButton::clicked, this, [this] {
        // m_steps is also read by showChart, so a later fill keeps the chosen line mode.
        m_steps = !m_steps;
        for (int i = 0; i < graph::kSeriesCount; ++i)
            ValChart->Series(i).LineMode = m_steps ? 1 : 2;
        ValChart->Refresh();
    });

    // FrameCreate
    now = [] { return QDateTime::currentDateTime(); };
    // The default period is today to today.
    BegDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    EndDate = BegDate;
    // The re-read button follows the editability known at construction. bUpdateClick checks again.
    bUpdate->setEnabled(ConfigurationEditable());
}

TParamsFrame::PrintRequest TParamsFrame::printRequest() const
{
    PrintRequest r;
    r.title = QStringLiteral("Точка учета ") + PointName + QStringLiteral("  ") + LbDate->text() + QLatin1Char(' ');
    r.secondHeader = now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QStringLiteral("       Исполнитель: ")
        + SessionUser().AllName + QLatin1Char('\r');
    return r;
}

void TParamsFrame::TBPrintClick(bool selectedOnly, bool printNow)
{
    // Nothing happens when there is no printer or the table has no columns or rows.
    if (!printer() || ValListView->columnCount() == 0 || ValListView->topLevelItemCount() == 0)
        return;
    PrintRequest r = printRequest();
    r.selectedOnly = selectedOnly;
    r.printNow = printNow;
    printer()(*this, r);
}

void TParamsFrame::TBXlClick(bool selectedOnly)
{
    if (!exporter() || ValListView->columnCount() == 0 || ValListView->topLevelItemCount() == 0)
        return;
    // The size is counted in rows times columns. For example, 30 selected rows in 8 columns give
    // 240 cells, which is over 200, so the export shows progress.
    int rows = ValListView->topLevelItemCount();
    if (selectedOnly)
        rows = int(ValListView->selectedItems().size());
    ExportRequest r;
    r.selectedOnly = selectedOnly;
    r.showProgress = qint64(rows) * ValListView->columnCount() > 200;
    r.title = PointName + QStringLiteral("  ") + LbDate->text() + QLatin1Char(' ');
    exporter()(*this, r);
}

void TParamsFrame::ToolButton14Click()
{
    // The button's checked state is set from the chart, so the two cannot drift apart.
    ValChart->setValueLabels(!ValChart->ValueLabels());
    ToolButton14->setChecked(ValChart->ValueLabels());
}

void TParamsFrame::ToolButton16Click()
{
    // Switches the markers between sizes 2 and 1. showChart resets them to 2 on every fill.
    ValChart->setPointSize(ValChart->PointSize() == 2 ? 1 : 2);
}

void TParamsFrame::tbPrintGraphClick()
{
    // Printing the chart needs at least one row of values.
    if (!printer() || Values.rows.empty())
        return;
    PrintRequest r = printRequest();
    r.graph = true;
    r.printNow = true;
    printer()(*this, r);
}

void TParamsFrame::FrameRefresh(qint32 pointId, const QString &pointName)
{
    PointId = pointId;
    PointName = pointName;
    ValChart->setCaptionTop(pointName);
    // Reloading the list also empties the table and the chart, so values of the previous point
    // never stay on screen.
    LoadParameters();
}

void TParamsFrame::LoadParameters()
{
    ParListView->clear();
    ValListView->clear();
    ValListView->setColumnCount(0);
    Values = PointValueTable();
    // Everything is emptied before the query, so a failed load leaves an empty frame.
    showChart();
    QString statement;
    try {
        for (const PointParameter &p : PointDataLogic::LoadParameters(PointId, &statement)) {
            auto *item = new QTreeWidgetItem(ParListView, {p.littleName, p.name});
            // The TMA is kept in column 0's UserRole. Ticked and tbActionClick read it back from
            // there.
            item->setData(0, Qt::UserRole, p.tma);
            item->setCheckState(0, Qt::Unchecked);
        }
    } catch (const db::DbError &e) {
        // On failure the transaction is rolled back when the base exists, and the statement
        // captured before OpenMain is shown.
        if (FOracleBase)
            FOracleBase->Rollback();
        ShowOraError(e.message, statement);
    }
}

std::vector<PointParameter> TParamsFrame::Ticked() const
{
    std::vector<PointParameter> result;
    for (int i = 0; i < ParListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ParListView->topLevelItem(i);
        // Items are taken in list order, which becomes the order of the columns and series.
        if (item->checkState(0) == Qt::Checked)
            result.push_back({item->data(0, Qt::UserRole).toString(), item->text(0), item->text(1)});
    }
    return result;
}

void TParamsFrame::SetAllChecked(bool checked)
{
    for (int i = 0; i < ParListView->topLevelItemCount(); ++i)
        ParListView->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TParamsFrame::ShowValues()
{
    const std::vector<PointParameter> ticked = Ticked();
    // With nothing ticked the frame is left unchanged.
    if (ticked.empty()) {
        ui::message(this, QStringLiteral("Информация"), QStringLiteral("Не выбраны параметры для просмотра!"));
        return;
    }
    TNoteDataSet q;
    PointDataLogic::PrepareValues(q, ticked, chbWokData->isChecked(), BegDate, EndDate);
    Values = PointValueTable();
    try {
        q.OpenMain();
        Values = PointDataLogic::Fill(q, ticked);
    } catch (const db::DbError &e) {
        // After a failure both the table and the chart are emptied, and the message includes the
        // statement text.
        Values = PointValueTable();
        showTable();
        showChart();
        ui::message(this, QStringLiteral("Ошибка"), e.message + QLatin1Char('\n') + q.text(), ui::Icon::Error);
        return;
    }
    showTable();
    showChart();
}

void TParamsFrame::showTable()
{
    // The view is hidden while it is rebuilt and shown again after the items are added.
    ValListView->setVisible(false);
    ValListView->clear();
    ValListView->setColumnCount(int(Values.columns.size()));
    ValListView->setHeaderLabels(Values.columns);
    // The date and time column shows the whole time ("13.12.2026 00:30:00").
    const int timeWidth = ValListView->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16;
    // A value column is as wide as its widest text, so that no value is
    // cut short; a text wider than 200 pixels is elided.
    const QFontMetrics metrics = ValListView->fontMetrics();
    for (int c = 0; c < Values.columns.size(); ++c) {
        if (c == 0) {
            // The time column gets at least 110 pixels.
            ValListView->setColumnWidth(c, std::max(110, timeWidth));
            continue;
        }
        // Cells of column c sit at index c - 1, because column 0 is the time. A widest text of 250
        // pixels gives 266, which is clamped to 200.
        int width = metrics.horizontalAdvance(Values.columns[c]);
        for (const PointValueTable::Row &row : Values.rows)
            if (c - 1 < row.cells.size())
                width = std::max(width, metrics.horizontalAdvance(row.cells[c - 1]));
        ValListView->setColumnWidth(c, std::clamp(width + 16, 60, 200));
    }
    QList<QTreeWidgetItem *> items;
    for (const PointValueTable::Row &row : Values.rows) {
        QStringList cells;
        cells << row.caption << row.cells;
        items << new QTreeWidgetItem(cells);
    }
    // All rows are added in one call.
    ValListView->addTopLevelItems(items);
    ValListView->setVisible(true);
}

void TParamsFrame::showChart()
{
    // Every fill starts with markers of size 2 and no value labels.
    ValChart->setPointSize(2);
    ValChart->setValueLabels(false);
    ToolButton14->setChecked(false);
    auto &pts = ValChart->Points();
    pts.clear();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    // Series beyond kSeriesCount are not drawn.
    const size_t n = std::min(Values.series.size(), size_t(graph::kSeriesCount));
    for (int i = 0; i < graph::kSeriesCount; ++i) {
        TGraphSeries &s = ValChart->Series(i);
        if (size_t(i) < n) {
            const auto &sp = Values.series[size_t(i)];
            for (const QPointF &p : sp) {
                // Points are appended series by series into one list, and each series' Count gives
                // its share in that order.
                pts.push_back(p);
                // The first point seeds all four bounds.
                if (!any) {
                    minX = maxX = p.x();
                    minY = maxY = p.y();
                    any = true;
                }
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
            s.Count = int(sp.size());
            // Series i takes the name of column i + 1, because column 0 is the time.
            s.Name = Values.columns.value(i + 1);
            // Each fill picks a fresh random hue per series.
            s.Color = QColor::fromHsv(QRandomGenerator::global()->bounded(360), 220, 200);
            s.LineMode = m_steps ? 1 : 2;
        } else {
            s.Count = 0;
            s.Name.clear();
        }
    }
    // x stays a date-time (days since 30.12.1899) on a time axis, so the
    // labels are dates and times for any period; an empty chart shows the
    // chosen period.
    const QDateTime day0(QDate(1899, 12, 30), QTime(0, 0));
    const auto dayNumber = [&day0](const QDateTime &t) { return day0.msecsTo(t) / 86400000.0; };
    if (!any) {
        // An empty chart spans the chosen period, BegDate to the end of EndDate, with y running
        // from 0 to 1.
        minX = dayNumber(BegDate);
        maxX = dayNumber(EndDate.addDays(1));
        minY = 0;
        maxY = 1;
    } else {
        // A single timestamp widens x by one hour (1/24 day). Equal values widen y by 1.
        if (maxX <= minX)
            maxX = minX + 1.0 / 24;
        if (maxY <= minY)
            maxY = minY + 1;
    }
    ValChart->setTimeOk(true);
    const QString from = day0.addMSecs(qint64(std::floor(minX) * 86400000.0)).toString(QStringLiteral("dd.MM.yyyy"));
    // The end is the last day the range touches. maxX = 45001.0 gives day 45000, the same as the
    // start 45000.25, so the caption shows one date, while maxX = 45001.5 gives day 45001 and two
    // dates.
    const QString to = day0.addMSecs(qint64(std::ceil(maxX - 1e-9) * 86400000.0) - 1).toString(QStringLiteral("dd.MM.yyyy"));
    ValChart->setCaptionBottom(from == to ? from : from + QStringLiteral(" – ") + to);
    ValChart->setMinX(minX);
    ValChart->setMaxX(maxX);
    ValChart->setMinY(minY);
    ValChart->setMaxY(maxY);
    ValChart->Refresh();
}

void TParamsFrame::bUpdateClick()
{
    // Editability and the write right are checked at click time.
    if (!ConfigurationEditable() || !CheckRightAtWrite(this))
        return;
    // The status line appears only after a successful commit.
    if (PointDataLogic::ReRead(PointId, seCountDay->value()))
        ui::showStatus(this, QStringLiteral("Запрос на дочитывание данных за %1 сут. отправлен серверу опроса (%2).")
                                 .arg(seCountDay->value())
                                 .arg(PointName));
}

void TParamsFrame::tbActionClick()
{
    QString tma;
    for (int i = 0; i < ParListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ParListView->topLevelItem(i);
        // Only the first parameter with the short name ACTION is used.
        if (item->text(0) == QLatin1String("ACTION")) {
            tma = item->data(0, Qt::UserRole).toString();
            break;
        }
    }
    // Without an ACTION parameter the point has no journal to open.
    if (tma.isEmpty()) {
        ui::message(this, QStringLiteral("Информация"), QStringLiteral("Извините! Журнал со счетчика не считывается."));
        return;
    }
    // Without an opener set, the click does nothing.
    if (journalOpener())
        journalOpener()(this, PointName, tma);
}

void TParamsFrame::tbDateClick()
{
    // The period is picked only when the data module exists.
    if (Fdmzolv)
        Fdmzolv->PickPeriod(LbDate, BegDate, EndDate);
}

} // namespace structure
