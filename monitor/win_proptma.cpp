/*
 * Shows and changes the hand input of one telemechanics parameter (its tma) in a three-page
 * dialog: the change page with the current value and the hand input choice, and a history table
 * and a graph over a chosen period. Construction builds the widgets and sets the period. Each
 * program-driven show runs FormActivate, which reads the display, the hand input source and the
 * graph and replacement lists, selects the mode in force and starts a refresh timer; hiding stops
 * the timer. Applying plans the change with sig::planHandApply, writes it and the journal, and on
 * request carries it into the hour statement from a chosen time. History rows are read only when
 * marked dirty and a history page is shown, and the graph is drawn from those same rows.
 */
#include "monitor/win_proptma.h"

#include "app/erroraform.h"
#include "app/format.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "app/windowbounds.h"
#include "monitor/win_report.h"
#include "platform/graph/mygraph.h"
#include "platform/ui/prompt.h"
#include "signals/handinput.h"
#include "structure/folv.h"

#include <QtCore/QTimer>
#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace monitor;

namespace {

// Report numbers passed to the report window: the first when the history table is printed, the
// second when the graph is printed.
constexpr int HistoryReportNumber = 2;
constexpr int GraphReportNumber = 301;

// Null when there is no FOracleBase; the readers below receive the pointer as it is.
db::Session *mainSession()
{
    return FOracleBase ? &FOracleBase->ADatabase : nullptr;
}

// Sets a Latin-1 object name and returns the same pointer, so a widget can be created and named in
// one expression.
template<typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The read-only fields of the change page; the operator cannot type into them, and only the code
// fills them.
QLineEdit *displayField(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

// An invalid time gives an empty text instead of a formatted one, so missing times show as blank
// fields.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

// Null gives an empty text; a value that converts to double is shown with up to 12 significant
// digits (a string "12.30" becomes "12.3"), and anything else is shown as its own string.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'g', 12) : v.toString();
}

// Without details the message goes with its statement to ShowOraError; with details the statement,
// if any, is appended after a newline and shown in an error dialog.
void reportFailure(const HandFailure &f)
{
    if (f.details.isEmpty())
        ShowOraError(f.message, f.statement);
    else
        ShowOraDialog(f.message,
                      f.details + (f.statement.isEmpty() ? QString() : QStringLiteral("\n") + f.statement),
                      OraError);
}

} // namespace

// The pages must be built before the period is set, because the date and time fields only exist
// once buildChangePage and buildPeriod have run.
TFPropTMA::TFPropTMA(QWidget *parent, const THandRecord &record)
    : QDialog(parent)
    , m_record(record)
{
    setObjectName(QStringLiteral("FPropTMA"));
    setWindowTitle(QStringLiteral("Свойства параметра"));
    // m_calls is created first because HourRecalc is constructed from a reference to it.
    m_calls = std::make_unique<NoteRecalcCalls>();
    m_recalc = std::make_unique<HourRecalc>(*m_calls, SessionUser().TabNum);

    auto *top = new QVBoxLayout(this);
    pcMain = named(new QTabWidget(this), "pcMain");
    tsChange = buildChangePage();
    tsTable = buildTablePage();
    tsGraph = buildGraphPage();
    pcMain->addTab(tsChange, QStringLiteral("Изменить "));
    pcMain->addTab(tsTable, QStringLiteral("Таблица"));
    pcMain->addTab(tsGraph, QStringLiteral("График"));
    top->addWidget(pcMain, 1);
    top->addWidget(buildPeriod());
    top->addWidget(buildButtons());
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { pageChange(); });

    // Creation: "с " today and now; the history from yesterday at this time.
    const QDateTime now = QDateTime::currentDateTime();
    // Opened at 14:30, the history period runs from 14:30 yesterday to 14:30 today, and the "с "
    // time starts at 14:30 today.
    dtpFromDate->setDate(now.date());
    dtpFromTime->setTime(now.time());
    dtpBeginDate->setDate(now.date().addDays(-1));
    dtpBeginTime->setTime(now.time());
    dtpEndDate->setDate(now.date());
    dtpEndTime->setTime(now.time());

    tmRefresh = new QTimer(this);
    tmRefresh->setObjectName(QStringLiteral("tmRefresh"));
    // The refresh interval comes from the database object, or 3000 ms when there is none.
    tmRefresh->setInterval(FOracleBase ? FOracleBase->RefreshInterval : 3000);
    connect(tmRefresh, &QTimer::timeout, this, [this] { tmRefreshTimer(); });
    {
        // Scoped so that the settings object goes away right after the read; smoothing is on when
        // nothing has been stored.
        TTempTmp settings(this);
        sbAprox->setChecked(settings.ReadBool(QStringLiteral("AproxOk"), true));
    }
    Graph->setAproxOk(sbAprox->isChecked());
    // m_activated is still false here, so pageChange only sets the visibility of the apply button
    // and the period panel, and nothing is read.
    pageChange();
    resize(640, 520);
    KeepWindowBounds(this);
}

TFPropTMA::~TFPropTMA() = default;

QWidget *TFPropTMA::buildChangePage()
{
    auto *page = named(new QWidget(this), "tsChange");
    auto *v = new QVBoxLayout(page);

    // Row 3 holds only the source field, spanning three columns with no label of its own.
    auto *info = new QGridLayout;
    edName = displayField(page, "edName");
    edLastChange = displayField(page, "edLastChange");
    edValue = displayField(page, "edValue");
    edQuality = displayField(page, "edQuality");
    edHand = displayField(page, "edHand");
    edSource = displayField(page, "edSource");
    edActionTime = displayField(page, "edActionTime");
    edExecutor = displayField(page, "edExecutor");
    info->addWidget(new QLabel(QStringLiteral("Выбран параметр:"), page), 0, 0);
    info->addWidget(edName, 0, 1, 1, 3);
    info->addWidget(new QLabel(QStringLiteral("Последнее изменение"), page), 1, 0);
    info->addWidget(edLastChange, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("Значение"), page), 1, 2);
    info->addWidget(edValue, 1, 3);
    info->addWidget(new QLabel(QStringLiteral("Достоверность"), page), 2, 0);
    info->addWidget(edQuality, 2, 1);
    info->addWidget(new QLabel(QStringLiteral("Ручной ввод"), page), 2, 2);
    info->addWidget(edHand, 2, 3);
    info->addWidget(edSource, 3, 1, 1, 3);
    info->addWidget(new QLabel(QStringLiteral("Поставлено/снято"), page), 4, 0);
    info->addWidget(edActionTime, 4, 1);
    info->addWidget(new QLabel(QStringLiteral("Исполнитель"), page), 4, 2);
    info->addWidget(edExecutor, 4, 3);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    v->addLayout(info);

    gbOrder = named(new QGroupBox(QStringLiteral("Слушаюсь и повинуюсь"), page), "gbOrder");
    auto *order = new QHBoxLayout(gbOrder);
    rgHand = named(new QGroupBox(QStringLiteral("Поставить на ручной ввод "), gbOrder), "rgHand");
    auto *hand = new QGridLayout(rgHand);
    // The ids 0..3 are what chosenMode converts through sig::handModeForChoice, so they must stay
    // in this order.
    handChoice = new QButtonGroup(rgHand);
    rbOff = named(new QRadioButton(QStringLiteral("Cнять с ручного ввода"), rgHand), "rbOff");
    rbConst = named(new QRadioButton(QStringLiteral("По константе"), rgHand), "rbConst");
    rbGraph = named(new QRadioButton(QStringLiteral("По графику"), rgHand), "rbGraph");
    rbAlter = named(new QRadioButton(QStringLiteral("Альтерн. замена"), rgHand), "rbAlter");
    handChoice->addButton(rbOff, 0);
    handChoice->addButton(rbConst, 1);
    handChoice->addButton(rbGraph, 2);
    handChoice->addButton(rbAlter, 3);
    edConst = named(new QLineEdit(rgHand), "edConst");
    cbGraph = named(new QComboBox(rgHand), "cbGraph");
    cbGraph->setToolTip(QStringLiteral("Набор графиков"));
    cbAlter = named(new QComboBox(rgHand), "cbAlter");
    cbAlter->setToolTip(QStringLiteral("Альтернативная замена"));
    // A minimum contents length keeps both lists usable when they are empty or their entries are
    // long.
    for (QComboBox *box : {cbGraph, cbAlter}) {
        box->setMinimumContentsLength(24);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    hand->addWidget(rbOff, 0, 0, 1, 2);
    hand->addWidget(rbConst, 1, 0);
    hand->addWidget(edConst, 1, 1);
    hand->addWidget(rbGraph, 2, 0);
    hand->addWidget(cbGraph, 2, 1);
    hand->addWidget(rbAlter, 3, 0);
    hand->addWidget(cbAlter, 3, 1);
    hand->setColumnStretch(1, 1);
    order->addWidget(rgHand, 3);

    rgFrom = named(new QGroupBox(QStringLiteral("Применить начиная "), gbOrder), "rgFrom");
    auto *from = new QGridLayout(rgFrom);
    rbNow = named(new QRadioButton(QStringLiteral("с текущего времени"), rgFrom), "rbNow");
    rbFrom = named(new QRadioButton(QStringLiteral("с "), rgFrom), "rbFrom");
    rbNow->setChecked(true);
    dtpFromDate = named(new QDateEdit(rgFrom), "dtpFromDate");
    dtpFromDate->setCalendarPopup(true);
    dtpFromDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpFromTime = named(new QTimeEdit(rgFrom), "dtpFromTime");
    dtpFromTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    from->addWidget(rbNow, 0, 0, 1, 2);
    from->addWidget(rbFrom, 1, 0, 1, 2);
    from->addWidget(dtpFromDate, 2, 0);
    from->addWidget(dtpFromTime, 2, 1);
    from->setRowStretch(3, 1);
    order->addWidget(rgFrom, 2);
    v->addWidget(gbOrder);
    v->addStretch(1);

    // Any change of the hand choice or the start choice recomputes which fields are enabled.
    connect(handChoice, &QButtonGroup::idClicked, this, [this] { choiceClick(); });
    connect(rbNow, &QRadioButton::clicked, this, [this] { choiceClick(); });
    connect(rbFrom, &QRadioButton::clicked, this, [this] { choiceClick(); });
    return page;
}

QWidget *TFPropTMA::buildTablePage()
{
    auto *page = named(new QWidget(this), "tsTable");
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    tbPrintTable = named(new QToolButton(page), "tbPrintTable");
    tbPrintTable->setText(QStringLiteral("Печать"));
    tbPrintTable->setToolTip(QStringLiteral("Печать таблицы"));
    auto *menu = new QMenu(tbPrintTable);
    miPrintSelected = menu->addAction(QStringLiteral("Изменить настройки. Печать выделенных строк."));
    miPrintSelected->setObjectName(QStringLiteral("miPrintSelected"));
    miPrintSettings = menu->addAction(QStringLiteral("Изменить настройки. Печать."));
    miPrintSettings->setObjectName(QStringLiteral("miPrintSettings"));
    tbPrintTable->setMenu(menu);
    tbPrintTable->setPopupMode(QToolButton::MenuButtonPopup);
    // A plain click previews the whole table; the menu items open the report settings, for the
    // selected rows or for all rows.
    connect(tbPrintTable, &QToolButton::clicked, this, [this] { printTable(false, false); });
    connect(miPrintSelected, &QAction::triggered, this, [this] { printTable(true, true); });
    connect(miPrintSettings, &QAction::triggered, this, [this] { printTable(true, false); });
    bar->addWidget(tbPrintTable);
    bar->addStretch(1);
    v->addLayout(bar);

    sgHistory = named(new QTableWidget(page), "sgHistory");
    sgHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgHistory->verticalHeader()->hide();
    sgHistory->verticalHeader()->setDefaultSectionSize(20);
    v->addWidget(sgHistory, 1);
    // The legend of the quality letters, under the table.
    auto *legend = new QGridLayout;
    // Six legend lines laid out three per row: i / 3 gives the row and i % 3 the column, so the
    // heading sits at (0, 0) and "К" starts the second row.
    const char *lines[] = {"Расшифровка недостоверности:",
                           "Н - Необновление",
                           "Ф - Выход за физ. пределы",
                           "К - Связь с КП",
                           "С - Связь с аппаратурой",
                           "П - Программа обмена"};
    for (int i = 0; i < 6; ++i)
        legend->addWidget(new QLabel(QString::fromUtf8(lines[i]), page), i / 3, i % 3);
    v->addLayout(legend);
    return page;
}

QWidget *TFPropTMA::buildGraphPage()
{
    auto *page = named(new QWidget(this), "tsGraph");
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    sbAprox = named(new QToolButton(page), "sbAprox");
    sbAprox->setText(QStringLiteral("Сглаживание"));
    sbAprox->setCheckable(true);
    tbPrintGraph = named(new QToolButton(page), "tbPrintGraph");
    tbPrintGraph->setText(QStringLiteral("Печать"));
    tbPrintGraph->setToolTip(QStringLiteral("Печать графика"));
    bar->addWidget(sbAprox);
    bar->addWidget(tbPrintGraph);
    bar->addStretch(1);
    v->addLayout(bar);
    // Only series 0 is used; its name is cleared so no series caption is drawn.
    Graph = named(new TMyGraph(page), "Graph");
    Graph->setTimeOk(true);
    Graph->Series(0).Name.clear();
    v->addWidget(Graph, 1);
    pmGraph = new QMenu(Graph);
    miGraphSettings = pmGraph->addAction(QStringLiteral("Изменить настройки. Печать."));
    miGraphSettings->setObjectName(QStringLiteral("miGraphSettings"));
    Graph->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pops up at the click point mapped from graph to screen coordinates.
    connect(Graph, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        pmGraph->popup(Graph->mapToGlobal(p));
    });
    connect(miGraphSettings, &QAction::triggered, this, [this] { printGraph(true); });
    connect(tbPrintGraph, &QToolButton::clicked, this, [this] { printGraph(false); });
    connect(sbAprox, &QToolButton::clicked, this, [this] { sbAproxClick(); });
    return page;
}

QWidget *TFPropTMA::buildPeriod()
{
    pnPeriod = named(new QWidget(this), "pnPeriod");
    auto *g = new QGridLayout(pnPeriod);
    g->setContentsMargins(0, 0, 0, 0);
    auto dateEdit = [this](const char *name) {
        auto *e = named(new QDateEdit(pnPeriod), name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return e;
    };
    auto timeEdit = [this](const char *name) {
        auto *e = named(new QTimeEdit(pnPeriod), name);
        e->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        return e;
    };
    dtpBeginDate = dateEdit("dtpBeginDate");
    dtpBeginTime = timeEdit("dtpBeginTime");
    dtpEndDate = dateEdit("dtpEndDate");
    dtpEndTime = timeEdit("dtpEndTime");
    rbHourRep = named(new QRadioButton(QStringLiteral("Из часовой ведомости"), pnPeriod), "rbHourRep");
    rbRetro = named(new QRadioButton(QStringLiteral("Из ретроспективы с дискретностью"), pnPeriod), "rbRetro");
    rbHourRep->setChecked(true);
    cbStep = named(new QComboBox(pnPeriod), "cbStep");
    // The index of this list goes to PeriodStepMinutes in LoadHistory, so the order of the items
    // has to match that conversion.
    cbStep->addItems({QStringLiteral("  Все. "),
                      QStringLiteral("  1 мин."),
                      QStringLiteral("  2 мин. "),
                      QStringLiteral("  3 мин."),
                      QStringLiteral("  5 мин."),
                      QStringLiteral("10 мин."),
                      QStringLiteral("15 мин."),
                      QStringLiteral("20 мин."),
                      QStringLiteral("30 мин."),
                      QStringLiteral("  1 час")});
    Animate = named(new QProgressBar(pnPeriod), "Animate");
    Animate->setTextVisible(false);
    Animate->setMaximumWidth(60);
    // The busy indicator stays hidden until LoadHistory runs.
    ShowAnimation(Animate, false);
    g->addWidget(new QLabel(QStringLiteral("Посмотреть статистику  с"), pnPeriod), 0, 0);
    g->addWidget(dtpBeginDate, 0, 1);
    g->addWidget(dtpBeginTime, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("по"), pnPeriod), 0, 3);
    g->addWidget(dtpEndDate, 0, 4);
    g->addWidget(dtpEndTime, 0, 5);
    g->addWidget(Animate, 0, 6);
    g->addWidget(rbHourRep, 1, 0);
    g->addWidget(rbRetro, 1, 1, 1, 3);
    g->addWidget(cbStep, 1, 4, 1, 2);
    g->setColumnStretch(7, 1);

    // Any change marks the history for reading again; on a history page it
    // is read as soon as the change is complete.
    auto changed = [this] {
        markHistory();
        if (pcMain->currentWidget() != tsChange)
            pageChange();
    };
    // dateTimeChanged fires on every step or keystroke and only marks the history dirty;
    // editingFinished also reloads, so intermediate values are never read from the database.
    for (QDateTimeEdit *e : {static_cast<QDateTimeEdit *>(dtpBeginDate),
                             static_cast<QDateTimeEdit *>(dtpBeginTime),
                             static_cast<QDateTimeEdit *>(dtpEndDate),
                             static_cast<QDateTimeEdit *>(dtpEndTime)}) {
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { markHistory(); });
        connect(e, &QDateTimeEdit::editingFinished, this, changed);
    }
    connect(rbHourRep, &QRadioButton::clicked, this, changed);
    connect(rbRetro, &QRadioButton::clicked, this, changed);
    // activated is emitted only for choices the user makes, so FormActivate resetting the index to
    // 0 does not trigger a read by itself.
    connect(cbStep, &QComboBox::activated, this, changed);
    return pnPeriod;
}

QWidget *TFPropTMA::buildButtons()
{
    auto *w = new QWidget(this);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    bApply = named(new QPushButton(QStringLiteral("Применить"), w), "bApply");
    bApply->setToolTip(QStringLiteral("Сохранить текущие настройки"));
    bExit = named(new QPushButton(QStringLiteral("Выход"), w), "bExit");
    h->addWidget(bApply);
    h->addWidget(bExit);
    connect(bApply, &QPushButton::clicked, this, [this] { bApplyClick(); });
    // Exit accepts the dialog; an applied change has already been written by then.
    connect(bExit, &QPushButton::clicked, this, &QDialog::accept);
    return w;
}

// Only non-spontaneous shows, those caused by show or exec, run FormActivate; shows sent by the
// window system, such as restoring from minimized, do not reread anything.
void TFPropTMA::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormActivate();
}

// With the timer stopped, a hidden dialog makes no refresh reads; FormActivate starts it again.
void TFPropTMA::hideEvent(QHideEvent *e)
{
    // Closing: the timer stops.
    tmRefresh->stop();
    QDialog::hideEvent(e);
}

// ------------------------------------------------------------ activation

bool TFPropTMA::mayApply() const
{
    // Whether the user may apply depends on the parameter itself together with the user's analog
    // and discrete hand value rights, as handRightHeld weighs them.
    const TSessionUser &u = SessionUser();
    return handRightHeld(m_record.tma, u.HasRight(RightHandValueAnalog), u.HasRight(RightHandValueDiscrete));
}

void TFPropTMA::applyRights()
{
    // Both WriteEnabled and the right are required; this is called again on every refresh tick.
    bApply->setEnabled(WriteEnabled && mayApply());
}

// The order matters: reopenDisplays fills m_display, which readHandSource uses next, and the mode
// selection below depends on what both have read.
void TFPropTMA::FormActivate()
{
    m_activated = true;
    markHistory();
    applyRights();
    cbStep->setCurrentIndex(0);
    const QDateTime now = QDateTime::currentDateTime();
    dtpEndDate->setDate(now.date());
    dtpEndTime->setTime(now.time());
    // GetHourDelta is called before any statement work, which uses m_recalc's interval and server
    // time.
    m_recalc->GetHourDelta();

    reopenDisplays();
    tmRefresh->start();

    db::Session *s = mainSession();
    try {
        // A database error in this block is only reported; the mode is still selected below from
        // whatever was read.
        const HandSource source = readHandSource(s, m_record.tma, m_display.fHand, m_display.softVal);
        showSource(source.text);
        if (m_display.fHand == sig::HandGraph && source.graphId)
            m_record.graphId = *source.graphId;
        if (m_display.fHand == sig::HandAlternative)
            m_record.alternative = source.alternative;
        cbGraph->clear();
        for (const QString &e : readGraphList(s)) {
            // Graph entries carry their code as data, which bApplyClick reads as the graph id;
            // replacement entries carry the whole entry text.
            cbGraph->addItem(entryText(e), entryCode(e));
        }
        cbAlter->clear();
        for (const QString &e : readReplacementList(s, m_record.tma))
            cbAlter->addItem(entryText(e), e);
        // No entry is selected by default; selectEntry may pick one below for the mode in force.
        cbGraph->setCurrentIndex(-1);
        cbAlter->setCurrentIndex(-1);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }

    // The choice takes the mode in force.
    if (m_display.found)
        m_record.mode = m_display.fHand;
    // When the display was found, the mode in force replaces the one the opener passed. For
    // example, an opener mode of graph with a constant in force checks rbConst.
    switch (m_record.mode) {
    case sig::HandConstant:
        rbConst->setChecked(true);
        break;
    case sig::HandGraph:
        rbGraph->setChecked(true);
        // The entry whose text equals the shown source is selected; when none matches, the list
        // stays at -1.
        selectEntry(cbGraph, edSource->text());
        break;
    case sig::HandAlternative:
        rbAlter->setChecked(true);
        selectEntry(cbAlter, edSource->text());
        break;
    default:
        rbOff->setChecked(true);
        break;
    }
    edConst->setText(valueText(m_display.softVal));
    // choiceClick comes last so that the enabling follows the button just checked.
    choiceClick();
}

// m_display is replaced only when readSignalDisplay succeeds; an error in the later last-action
// read leaves the updated display fields as they are.
void TFPropTMA::reopenDisplays()
{
    db::Session *s = mainSession();
    try {
        m_display = readSignalDisplay(s, m_record.tma);
        edName->setText(m_display.name);
        edName->setToolTip(m_record.tma);
        edLastChange->setText(timeText(m_display.hardDateTime));
        edValue->setText(valueText(m_display.softVal));
        edQuality->setText(m_display.qualityText);
        edHand->setText(m_display.handText);
        const LastHandAction a = readLastHandAction(s, m_record.tma);
        // With no recorded hand action, both fields are cleared rather than left with old text.
        edActionTime->setText(a.found ? timeText(a.time) : QString());
        edExecutor->setText(a.found ? a.allName : QString());
    } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement);
    }
}

void TFPropTMA::showSource(const QString &text)
{
    edSource->setText(text);
}

// Only an exact text match counts, the first one wins, and no match leaves the selection
// unchanged.
void TFPropTMA::selectEntry(QComboBox *box, const QString &text)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text) {
            box->setCurrentIndex(i);
            return;
        }
}

int TFPropTMA::chosenMode() const
{
    // With no button checked the choice counts as 0, the same as the "снять" button.
    return sig::handModeForChoice(handChoice->checkedId() < 0 ? 0 : handChoice->checkedId());
}

void TFPropTMA::choiceClick()
{
    // When forceFromNow is set, rbNow is checked first, so the checks of rbFrom below already see
    // it unchecked and disable the date and time fields.
    const sig::HandEnabling e = sig::handEnabling(chosenMode(), rbFrom->isChecked());
    if (e.forceFromNow)
        rbNow->setChecked(true);
    rbFrom->setEnabled(e.fromEnabled);
    dtpFromDate->setEnabled(e.fromEnabled && rbFrom->isChecked());
    dtpFromTime->setEnabled(e.fromEnabled && rbFrom->isChecked());
    edConst->setEnabled(e.constantEnabled);
    cbGraph->setEnabled(e.graphEnabled);
    cbAlter->setEnabled(e.replacementEnabled);
}

// Skipped while there is no connected database, so timer ticks during a lost connection only
// return.
void TFPropTMA::tmRefreshTimer()
{
    if (!FOracleBase || !FOracleBase->Connected)
        return;
    // The value as the polling server keeps it.
    reopenDisplays();
    applyRights();
}

// ------------------------------------------------------------ applying

void TFPropTMA::bApplyClick()
{
    // The rights are checked again at the moment of the click; if they are lost, the button is
    // disabled and nothing is written.
    if (!(WriteEnabled && mayApply())) {
        applyRights();
        return;
    }
    const int oldMode = m_record.mode;
    sig::HandApplyInput in;
    in.tma = m_record.tma;
    in.oldMode = oldMode;
    in.newMode = chosenMode();
    in.constantText = edConst->text();
    // An unselected list leaves the optional empty, and planHandApply decides whether that is
    // acceptable for the chosen mode.
    if (cbGraph->currentIndex() >= 0)
        in.graphId = cbGraph->currentData().toInt();
    if (cbAlter->currentIndex() >= 0)
        in.replacementEntry = cbAlter->currentData().toString();
    const sig::HandApplyPlan plan = sig::planHandApply(in);
    // On refusal the plan's message is shown and focus moves to the field it names; nothing is
    // written.
    if (!plan.ok) {
        ui::message(this, windowTitle(), plan.message, ui::Icon::Warning);
        switch (plan.focus) {
        case sig::HandApplyPlan::ConstantField:
            edConst->setFocus();
            break;
        case sig::HandApplyPlan::GraphList:
            cbGraph->setFocus();
            break;
        case sig::HandApplyPlan::ReplacementList:
            cbAlter->setFocus();
            break;
        default:
            break;
        }
        return;
    }
    // The "с " start counts only if its button is both checked and enabled, since choiceClick may
    // have disabled it.
    const bool fromChosen = rbFrom->isChecked() && rbFrom->isEnabled();
    const QDateTime start = sig::handStartTime(dtpFromDate->date(), dtpFromTime->time(), m_recalc->statementInterval());

    // A failure here stops before the journal is written and before the record changes.
    if (const std::optional<HandFailure> failure = applyHandPlan(plan, m_record.tma)) {
        reportFailure(*failure);
        return;
    }
    const qint64 tab = SessionUser().TabNum;
    // The journal gets the server time from m_recalc, not the local clock.
    writeHandJournal(plan.journal, m_record.tma, tab, m_recalc->GetServerTime());

    // The record takes the new mode only after a successful apply, and the shown source is the
    // text the user chose.
    m_record.mode = in.newMode;
    QString source;
    switch (in.newMode) {
    case sig::HandConstant:
        m_record.constant = plan.constant;
        source = edConst->text().trimmed();
        break;
    case sig::HandGraph:
        m_record.graphId = *in.graphId;
        source = cbGraph->currentText();
        break;
    case sig::HandAlternative:
        m_record.alternative = plan.source;
        source = cbAlter->currentText();
        break;
    default:
        break;
    }
    reopenDisplays();
    showSource(source);
    // The apply changes the parameter's history, so the next history page reads it again.
    markHistory();

    // The wait cursor is restored before any message is shown; a positive result is reported to
    // the user as an error value.
    if (fromChosen) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qint64 result = 0;
        const std::optional<HandFailure> failure
            = carryIntoStatement(m_record.tma, tab, in.newMode, start, *m_recalc, &result);
        QApplication::restoreOverrideCursor();
        if (failure) {
            reportFailure(*failure);
            return;
        }
        if (result > 0)
            ui::message(this,
                        OraDialogCaption(OraInformation),
                        QStringLiteral("Значение ошибки = ") + QString::number(result),
                        ui::Icon::Information);
    }
}

// ------------------------------------------------------------ history

void TFPropTMA::pageChange()
{
    // The apply button belongs to the change page and the period panel to the history pages;
    // before the first activation nothing is loaded.
    QWidget *page = pcMain->currentWidget();
    bApply->setVisible(page == tsChange);
    pnPeriod->setVisible(page != tsChange);
    if (page == tsChange || !m_activated)
        return;
    // Rows are read only when dirty, and the graph is redrawn from them on each visit to the graph
    // page.
    if (m_historyDirty)
        LoadHistory();
    if (page == tsGraph)
        ShowGraph();
}

// The dirty flag is cleared first; the readers take the end before the start, and the hour
// statement adds the hand input and executor columns.
void TFPropTMA::LoadHistory()
{
    m_historyDirty = false;
    ShowAnimation(Animate, true);
    const QDateTime start = sig::historyStart(QDateTime(dtpBeginDate->date(), dtpBeginTime->time()));
    const QDateTime end(dtpEndDate->date(), dtpEndTime->time());
    const bool statement = rbHourRep->isChecked();
    m_rows = statement
                 ? readHourStatement(mainSession(), m_record.tma, end, start)
                 : readRetrospective(mainSession(), PeriodStepMinutes(cbStep->currentIndex()), m_record.tma, end, start);
    sgHistory->clear();
    QStringList headers{QStringLiteral("Дата Время"), QStringLiteral("Значение"), QStringLiteral("Достоверность")};
    if (statement)
        headers << QStringLiteral("Ручной ввод") << QStringLiteral("Исполнитель");
    sgHistory->setColumnCount(int(headers.size()));
    sgHistory->setHorizontalHeaderLabels(headers);
    sgHistory->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const HistoryRow &row = m_rows.at(r);
        QStringList cells{timeText(row.time), valueText(row.value), row.quality};
        if (statement)
            cells << row.handKind << row.operatorName;
        for (int c = 0; c < cells.size(); ++c)
            sgHistory->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // The design's widths at least, wider where the texts need it.
    const int widths[] = {98, 58, 88, 96, 100};
    // Each column gets at least its design width, or its content width plus 8 when wider: content
    // of 70 in the value column gives max(58, 78) = 78.
    sgHistory->resizeColumnsToContents();
    for (int c = 0; c < sgHistory->columnCount(); ++c)
        sgHistory->setColumnWidth(c, qMax(widths[c], sgHistory->columnWidth(c) + 8));
    ShowAnimation(Animate, false);
}

// Series 0 gets all points and the other series are emptied, so no earlier curves remain.
void TFPropTMA::ShowGraph()
{
    const HistoryGraph g = historyGraph(m_rows);
    auto &points = Graph->Points();
    points.clear();
    for (const auto &p : g.points)
        points.emplace_back(p.first, p.second);
    Graph->Series(0).Count = int(points.size());
    for (int i = 1; i < graph::kSeriesCount; ++i)
        Graph->Series(i).Count = 0;
    Graph->Series(0).Name.clear();
    Graph->setCaptionTop(m_display.name);
    Graph->setCaptionBottom(QStringLiteral(" "));
    Graph->setAproxOk(sbAprox->isChecked());
    Graph->setNumX(g.numX);
    Graph->setNumGridX(g.numGridX);
    Graph->setNumY(g.numY);
    // Widen first, so that no intermediate range is refused.
    Graph->setMinX(qMin(g.minX, Graph->MinX()));
    Graph->setMaxX(g.maxX);
    Graph->setMinX(g.minX);
    Graph->setMinY(qMin(g.minY, Graph->MinY()));
    Graph->setMaxY(g.maxY);
    Graph->setMinY(g.minY);
    Graph->Refresh();
}

// Stored under the same "AproxOk" key the constructor reads, so the next dialog starts with this
// choice.
void TFPropTMA::sbAproxClick()
{
    Graph->setAproxOk(sbAprox->isChecked());
    TTempTmp settings(this);
    settings.WriteBool(QStringLiteral("AproxOk"), sbAprox->isChecked());
}

// ------------------------------------------------------------ printing

void TFPropTMA::printTable(bool withSettings, bool selectedOnly)
{
    // The title is the parameter name and the user's full name is passed too; with settings the
    // report window opens modally, otherwise a preview opens directly.
    TReportForm *w = reportWindow(this);
    if (selectedOnly)
        w->PrepareList(sgHistory, true, HistoryReportNumber, SessionUser().AllName, m_display.name);
    else
        w->PrepareGrid(sgHistory, m_display.name, HistoryReportNumber, SessionUser().AllName);
    if (withSettings)
        w->showModal();
    else
        w->PrintPreview();
}

void TFPropTMA::printGraph(bool withSettings)
{
    // The graph is handed over as drawn, including the smoothing and period currently shown.
    TReportForm *w = reportWindow(this);
    w->PrepareGraph(Graph, m_display.name, GraphReportNumber, SessionUser().AllName);
    if (withSettings)
        w->showModal();
    else
        w->PrintPreview();
}

// ------------------------------------------------------------ opener

namespace monitor {

// The host's runModal, when set, runs the dialog instead of exec. The returned mode is the one
// last applied, or the mode read at activation when nothing was applied.
int openHandInput(QWidget *parent, const QString &tma, const QString &integralSource, int mode)
{
    THandRecord record;
    record.tma = tma;
    record.integralSource = integralSource;
    record.mode = mode;
    TFPropTMA w(parent, record);
    if (structure::Folv && structure::Folv->runModal)
        structure::Folv->runModal(w);
    else
        w.exec();
    return w.record().mode;
}

} // namespace monitor
