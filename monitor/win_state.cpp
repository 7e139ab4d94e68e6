/*
 * Shows the state of devices and channels: a history of exchange results over a date range,
 * filtered by point, and a current-state panel listing each device's last exchange time with a
 * liveness line above it. TStateHistoryModel holds the whole history result, and UPDateSQL reloads
 * it whenever the range (arrow buttons, calendar) or the point filter changes. TLastExchangeModel
 * keeps its query open and reads 200 rows, then 500 more each time the view asks. FormCreate
 * creates the models before the layout, restores the column widths and loads the history. Each
 * non-spontaneous show reopens the last-exchange list and rereads the liveness line, and the
 * destructor saves the history widths.
 */
#include "monitor/win_state.h"

#include "app/appframe.h"
#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/temptmp.h"
#include "app/windowbounds.h"
#include "monitor/resultcodes.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"
#include "platform/ui/searchcombo.h"
#include "structure/calendar.h"
#include "structure/pointsearch.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <optional>

#include <algorithm>

using namespace monitor;


namespace monitor {

namespace {
// Header texts of the four history columns, indexed by section in TStateHistoryModel::headerData.
const char16_t *const kHistoryCaptions[4] = {u"Дата Время", u"Точка учета", u"Ошибка исполнения", u"Команда обмена"};
}

TLastExchangeModel::TLastExchangeModel(QObject *parent) : QAbstractTableModel(parent) {}

TLastExchangeModel::~TLastExchangeModel() = default;

// Replaces all rows with the first 200 of a fresh query inside one model reset. If the query fails
// to open, the reset is closed before rethrowing, so views see an empty model with nothing more to
// fetch.
void TLastExchangeModel::open()
{
    beginResetModel();
    m_rows.clear();
    m_query.reset();
    auto q = std::make_unique<TNoteDataSet>();
    q->setSql(stateLastExchangeSql());
    try {
        q->OpenMain();
    } catch (...) {
        endResetModel();
        throw;
    }
    m_query = std::move(q);
    readRows(200);
    endResetModel();
}

// Reads up to count rows from the open query. Each row becomes (field 1 as text, field 0 as date
// text, or empty when null). Once the cursor reaches the end, the query is dropped, which is what
// makes canFetchMore return false.
void TLastExchangeModel::readRows(int count)
{
    for (int n = 0; n < count && m_query && !m_query->eof(); ++n) {
        m_rows.emplace_back(m_query->fieldAsString(1),
                            m_query->fieldIsNull(0) ? QString() : dateTimeText(m_query->fieldAsDate(0)));
        m_query->next();
    }
    if (m_query && m_query->eof())
        m_query.reset();
}

// Reads the rest of the query in 500-row batches. It stops at the end of the data, or after a read
// error has dropped the query.
void TLastExchangeModel::fetchAll()
{
    while (canFetchMore({}))
        fetchMore({});
}

int TLastExchangeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TLastExchangeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Only display text is served. Column 0 is the device location (query field 1) and column 1 is the
// last exchange time (query field 0).
QVariant TLastExchangeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const auto &r = m_rows[size_t(index.row())];
    return index.column() == 0 ? r.first : r.second;
}

QVariant TLastExchangeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Место расположение устройства")
                        : QStringLiteral("Время последнего обмена с устройством");
}

// More rows exist exactly while the query is still held; readRows and a failed fetchMore release
// it.
bool TLastExchangeModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query != nullptr;
}

// Reads the next 500 rows into an empty vector while the shown rows are set aside, so rowCount
// does not grow before beginInsertRows announces the new range. For example, with 200 rows shown
// and 37 read, rows 200..236 are inserted. On a database error the shown rows are put back and the
// query is dropped, so later fetches stop.
void TLastExchangeModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query)
        return;
    // Swapping with m_rows makes readRows append into an empty vector.
    std::vector<std::pair<QString, QString>> mine;
    mine.swap(m_rows);
    try {
        readRows(500);
    } catch (const db::DbError &e) {
        m_query.reset();
        m_rows.swap(mine);
        ShowOraError(e.message, e.statement);
        return;
    }
    std::vector<std::pair<QString, QString>> fresh;
    fresh.swap(m_rows);
    m_rows.swap(mine);
    // An empty batch inserts nothing, because beginInsertRows needs last >= first.
    if (fresh.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size()) - 1);
    for (auto &r : fresh)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

// The history model is filled wholesale by setRows; unlike TLastExchangeModel it keeps no query
// open.
TStateHistoryModel::TStateHistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TStateHistoryModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TStateHistoryModel::clear()
{
    setRows({});
}

int TStateHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TStateHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

// Serves the same text for display and tooltip, so long device names and commands can be read on
// hover. A null quality shows an empty cell, not the text for some default value.
QVariant TStateHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Row &r = m_rows.at(size_t(index.row()));
    switch (index.column()) {
    case 0:
        return r.time.isValid() ? dateTimeText(r.time) : QString();
    case 1:
        return r.device;
    case 2:
        return r.qualityNull ? QString() : stateQualityText(r.quality);
    case 3:
        return r.command;
    }
    return {};
}

// Other roles and vertical headers fall back to the base class.
QVariant TStateHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromUtf16(kHistoryCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace monitor

// The range, the calendar's selected date and the label all start at the given day. runModal
// defaults to exec and can be replaced so the calendar dialog runs without a real modal loop.
TF_State::TF_State(QWidget *parent, const QDate &today)
    : QDialog(parent), m_today(today), m_calendarDate(today), m_range(today)
{
    setObjectName(QStringLiteral("F_State"));
    setWindowTitle(QStringLiteral("Состояние устройств и каналов связи"));
    runModal = [](QDialog &d) { return d.exec(); };
    FormCreate();
}

// Runs while the widgets still exist, so the header's current widths can be stored for the next
// RestoreColumnWidths in FormCreate.
TF_State::~TF_State()
{
    // FormDestroy: bounds and the widths of the history columns.
    TTempTmp store(this);
    store.SaveColumnWidths(DBGridState->horizontalHeader());
}

// Expects m_history and m_last to exist already, because both grids are bound to them here.
void TF_State::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(4);

    // Top panel: date label, toolbar, point filter.
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *topLay = new QHBoxLayout(top);
    topLay->setContentsMargins(0, 2, 0, 2);
    topLay->setSpacing(2);

    LabelDate = new QLabel(top);
    LabelDate->setObjectName(QStringLiteral("LabelDate"));
    QFont f = LabelDate->font();
    f.setBold(true);
    LabelDate->setFont(f);
    LabelDate->setMinimumWidth(260);

    // Adds an auto-raised icon button to the top panel in call order; an empty hint leaves it
    // without a tooltip.
    auto tool = [&](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(top);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(ui::standardIcon(style(), icon));
        b->setAutoRaise(true);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        topLay->addWidget(b);
        return b;
    };
    auto separator = [&] {
        auto *line = new QFrame(top);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        topLay->addWidget(line);
    };
    // Start of the range, the calendar, end of the range.
    SBBUp = tool("SBBUp", QStyle::SP_MediaSeekBackward, {});
    SBBDown = tool("SBBDown", QStyle::SP_MediaSeekForward, QStringLiteral("Следующий день"));
    separator();
    SBDate = tool("SBDate", QStyle::SP_FileDialogDetailedView, QStringLiteral("Сменить дату"));
    separator();
    SBEUp = tool("SBEUp", QStyle::SP_MediaSeekBackward, {});
    SBEDown = tool("SBEDown", QStyle::SP_MediaSeekForward, {});
    topLay->addSpacing(10);
    topLay->addWidget(LabelDate);
    topLay->addStretch(1);

    CBObject = new ui::TSearchComboBox(top);
    CBObject->setObjectName(QStringLiteral("CBObject"));
    CBObject->setToolTip(QStringLiteral("Выберите к какому объекту относится ТМА"));
    CBObject->lineEdit()->setPlaceholderText(QStringLiteral("часть названия точки (часть названия подстанции"));
    CBObject->moreText = structure::PointSearchMoreText;
    CBObject->setMinimumWidth(320);
    CBObject->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    topLay->addWidget(CBObject);
    outer->addWidget(top);

    // Children cannot collapse; the history takes three parts of spare height to the current
    // panel's two.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);

    DBGridState = new QTableView(split);
    DBGridState->setObjectName(QStringLiteral("DBGridState"));
    DBGridState->setModel(m_history);
    DBGridState->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridState->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridState->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridState->setAlternatingRowColors(true);
    DBGridState->verticalHeader()->setDefaultSectionSize(20);
    DBGridState->verticalHeader()->setVisible(false);
    DBGridState->horizontalHeader()->setStretchLastSection(true);
    DBGridState->setColumnWidth(0, 150);
    DBGridState->setColumnWidth(1, 180);
    DBGridState->setColumnWidth(2, 290);
    // Fitting a column measures the rows on screen, not a day's history.
    DBGridState->horizontalHeader()->setResizeContentsPrecision(0);

    gbCurrent = new QGroupBox(QStringLiteral("Текущее состояние"), split);
    gbCurrent->setObjectName(QStringLiteral("gbCurrent"));
    auto *gbLay = new QVBoxLayout(gbCurrent);
    gbLay->setContentsMargins(6, 4, 6, 6);
    LabelStatus = new QLabel(initialLivenessLabel(), gbCurrent);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    QFont sf = LabelStatus->font();
    sf.setBold(true);
    LabelStatus->setFont(sf);
    gbLay->addWidget(LabelStatus);
    DBGridLast = new QTableView(gbCurrent);
    DBGridLast->setObjectName(QStringLiteral("DBGridLast"));
    DBGridLast->setModel(m_last);
    DBGridLast->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridLast->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridLast->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridLast->verticalHeader()->setVisible(false);
    DBGridLast->verticalHeader()->setDefaultSectionSize(20);
    DBGridLast->horizontalHeader()->setStretchLastSection(true);
    DBGridLast->setColumnWidth(0, 300);
    DBGridLast->horizontalHeader()->setResizeContentsPrecision(0);
    gbLay->addWidget(DBGridLast);

    split->addWidget(DBGridState);
    split->addWidget(gbCurrent);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    outer->addWidget(split, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    outer->addWidget(StatusBar1);

    connect(SBBUp, &QToolButton::clicked, this, &TF_State::SBBUpClick);
    connect(SBBDown, &QToolButton::clicked, this, &TF_State::SBBDownClick);
    connect(SBDate, &QToolButton::clicked, this, &TF_State::SBDateClick);
    connect(SBEUp, &QToolButton::clicked, this, &TF_State::SBEUpClick);
    connect(SBEDown, &QToolButton::clicked, this, &TF_State::SBEDownClick);
}

// The models are created before buildLayout, which binds the grids to them. The history query runs
// last, once the filter is set up.
void TF_State::FormCreate()
{
    m_history = new TStateHistoryModel(this);
    m_last = new TLastExchangeModel(this);
    buildLayout();
    resize(760, 560);

    // 2. The date label.
    LabelDate->setText(stateDateLabel(m_today));

    // 4. Bounds and the stored widths of the history columns.
    {
        KeepWindowBounds(this);
        TTempTmp store(this);
        // Whether widths were found decides whether UPDateSQL sizes the columns to their contents.
        m_widthsStored = store.RestoreColumnWidths(DBGridState->horizontalHeader());
    }

    // 5. The point filter: "<Все>" and the points matching what the
    // operator types (a large installation has a million points, which
    // the list never reads whole), then 6. the history.
    CBObject->setLeadingItems({{QStringLiteral("<Все>"), qint64(-1), QStringLiteral("-1=<Все>")}});
    // The search runs each time the text changes, instead of the list loading every point.
    CBObject->search = [this](const QString &typed) { return findFilterPoints(typed); };
    connect(CBObject, &QComboBox::currentIndexChanged, this, [this] { CBObjectChange(); });
    UPDateSQL();
}

// Builds the drop-down items for the typed text, at most PointFilterLimit of them. "more" is
// passed on as found.more. A database error is shown and an empty or partial result is returned,
// so the combo keeps working.
ui::SearchResult TF_State::findFilterPoints(const QString &typed)
{
    // Items are "id=name"; only the name is drawn, with the substation
    // that tells points of the same name apart.
    ui::SearchResult result;
    TNoteDataSet q;
    try {
        const structure::FoundPoints found = structure::findPoints(q, typed, PointFilterLimit);
        for (const structure::FoundPoint &p : found.points)
            result.items.append({p.shown, p.id, QString(QString::number(p.id) + QLatin1Char('=') + p.name)});
        result.more = found.more;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
    }
    return result;
}

// Rebuilds the history query for the current range and point, then loads every row. The filter is
// applied only when an item after "<Все>" is chosen and its id is not -1; otherwise the query
// covers all points.
void TF_State::UPDateSQL()
{
    std::optional<qint64> point;
    const qint64 id = CBObject->currentData().toLongLong();
    if (CBObject->currentIndex() > 0 && id != -1)
        point = id;

    // Clearing first means that if the query fails, the view shows only the rows read before the
    // error, never the previous range.
    m_history->clear();
    m_historySql = stateHistorySql(point);
    TNoteDataSet q;
    q.setSql(m_historySql);
    q.declareVariable(QStringLiteral("DATEBEGIN"), db::VarType::Date);
    q.declareVariable(QStringLiteral("DATEEND"), db::VarType::Date);
    q.setVariable(QStringLiteral("DATEBEGIN"), m_range.dateBegin());
    q.setVariable(QStringLiteral("DATEEND"), m_range.dateEnd());
    std::vector<TStateHistoryModel::Row> rows;
    try {
        q.OpenMain();
        const int iTime = q.fieldIndex(QStringLiteral("PAR_DATE_TIME"));
        const int iName = q.fieldIndex(QStringLiteral("C_NAME"));
        const int iQuality = q.fieldIndex(QStringLiteral("QUALITY"));
        const int iCommand = q.fieldIndex(QStringLiteral("NAME_COMMAND"));
        // Columns are looked up by name. A missing column leaves that field at its default: an
        // invalid time, an empty text, or a null quality.
        for (; !q.eof(); q.next()) {
            TStateHistoryModel::Row r;
            if (iTime >= 0 && !q.fieldIsNull(iTime))
                r.time = q.fieldAsDate(iTime);
            if (iName >= 0)
                r.device = q.fieldAsString(iName);
            if (iQuality >= 0 && !q.fieldIsNull(iQuality)) {
                r.qualityNull = false;
                r.quality = q.fieldAsInteger(iQuality);
            }
            if (iCommand >= 0)
                r.command = q.fieldAsString(iCommand);
            rows.push_back(std::move(r));
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
    m_history->setRows(std::move(rows));
    // Without stored widths the columns show their contents whole.
    if (!m_widthsStored)
        for (int c = 0; c + 1 < m_history->columnCount(); ++c) {
            DBGridState->resizeColumnToContents(c);
            DBGridState->setColumnWidth(c, std::clamp(DBGridState->columnWidth(c) + 8, 60, 420));
        }
}

// Formats the label from the range in period mode, as the calendar would.
void TF_State::rewriteDateLabel()
{
    // The calendar writes the range into the label without being shown.
    structure::TCalendarState s;
    s.periodMode = true;
    s.start = m_range.start();
    s.end = m_range.end();
    LabelDate->setText(s.labelText());
}

// Each range button moves one end of the range, rewrites the label and reloads the history; the
// four handlers differ only in the range call.
void TF_State::SBBUpClick()
{
    m_range.startEarlier();
    rewriteDateLabel();
    UPDateSQL();
}

void TF_State::SBBDownClick()
{
    m_range.startLater();
    rewriteDateLabel();
    UPDateSQL();
}

void TF_State::SBEUpClick()
{
    m_range.endEarlier();
    rewriteDateLabel();
    UPDateSQL();
}

void TF_State::SBEDownClick()
{
    m_range.endLater();
    rewriteDateLabel();
    UPDateSQL();
}

// Creates the calendar dialog on first use and keeps it. Cancelling changes nothing. On accept,
// the range is taken only if both ends are valid, the selected date is remembered for the next
// opening, and the history is reloaded.
void TF_State::SBDateClick()
{
    if (!m_calendar)
        m_calendar = new structure::TF_Calendar(this);
    m_calendar->Open(LabelDate, true, false, m_range.start(), m_range.end(), m_calendarDate);
    if (runModal(*m_calendar) != QDialog::Accepted)
        return;
    const structure::TCalendarState &s = m_calendar->state();
    if (s.start.isValid() && s.end.isValid())
        m_range.setRange(s.start, s.end);
    if (s.selected.isValid())
        m_calendarDate = s.selected;
    UPDateSQL();
}

void TF_State::CBObjectChange()
{
    UPDateSQL();
}

// Spontaneous shows, such as a restore from the window system, do not reload. Shows made by the
// program reopen the current panel each time.
void TF_State::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TF_State::FormActivate()
{
    openLastExchange();
    readOnLine();
}

// A failed open leaves the list empty and shows the error with its statement, or the list's SQL.
// Column 0 is then fitted to its content plus 8, kept within 300..520: content 250 gives 300.
void TF_State::openLastExchange()
{
    try {
        m_last->open();
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement.isEmpty() ? stateLastExchangeSql() : e.statement);
    }
    DBGridLast->resizeColumnToContents(0);
    DBGridLast->setColumnWidth(0, std::clamp(DBGridLast->columnWidth(0) + 8, 300, 520));
}

// Reads the single liveness row. No row clears the label. A null field is passed on as no delta or
// an invalid time. A database error brings up a message box and leaves the label as it was.
void TF_State::readOnLine()
{
    TNoteDataSet q;
    q.setSql(stateOnLineSql());
    try {
        q.OpenMain();
        if (q.eof()) {
            LabelStatus->clear();
            return;
        }
        std::optional<double> delta;
        QDateTime last;
        if (!q.fieldIsNull(0))
            delta = q.fieldAsFloat(0);
        if (!q.fieldIsNull(1))
            last = q.fieldAsDate(1);
        LabelStatus->setText(livenessLabel(delta, last));
    } catch (const db::DbError &) {
        ui::message(this, AppTitle, onLineReadError(), ui::Icon::Error, ui::Ok, ui::Ok);
    }
}
