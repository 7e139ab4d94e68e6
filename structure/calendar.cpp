/*
 * Calendar dialog that picks one day or a period, optionally with a shift, and writes the choice
 * into the label given to Open. Each month is laid out Monday first in a six-by-seven grid, and
 * each day cell stores its QDate in a private data role. A click selects a day. The start and end
 * buttons move one end of the period to the selected day, keeping start no later than end. Apply
 * falls back to a single-day period when no date button was pressed since the last activation.
 * TCalendarState holds these rules without widgets, and the dialog only forwards button presses to
 * it and refreshes the label.
 */
#include "structure/calendar.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>

#include <utility>

namespace structure {

namespace {
// Indexed by month minus one; the nominative form names the shown month, the genitive form is used
// inside full dates.
const char16_t *const kNominative[12] = {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь",
                                         u"Июль", u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t *const kGenitive[12] = {u"Января", u"Февраля", u"Марта", u"Апреля", u"Мая", u"Июня",
                                       u"Июля", u"Августа", u"Сентября", u"Октября", u"Ноября", u"Декабря"};
const char16_t *const kDays[7] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
// Cells with no day have no item at all, so the click handlers check for an item and a valid value
// before reading this role.
constexpr int DateRole = Qt::UserRole + 1;
} // namespace

QString monthNominative(int month)
{
    // Months outside 1..12 give an empty string rather than indexing past the table; for example,
    // 13 gives "".
    return month >= 1 && month <= 12 ? QString::fromUtf16(kNominative[month - 1]) : QString();
}

QString monthGenitive(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(kGenitive[month - 1]) : QString();
}

QString calendarDateText(const QDate &date)
{
    // Day is padded to two digits and year to four; for example, 5 January 2004 gives "05 Января
    // 2004г.".
    return QStringLiteral("%1 %2 %3г.")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(monthGenitive(date.month()))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

void TCalendarState::pressStart()
{
    // Swapping keeps start no later than end. For example, with end on 10 March and the 15th
    // selected, start becomes the 10th and end the 15th.
    start = selected;
    if (start > end)
        std::swap(start, end);
    used = true;
}

void TCalendarState::pressEnd()
{
    end = selected;
    if (start > end)
        std::swap(start, end);
    used = true;
}

// Only when neither date button was pressed since activation does apply make the period the single
// selected day; otherwise the pressed buttons' period stands.
void TCalendarState::apply()
{
    if (!used) {
        start = selected;
        end = selected;
    }
}

QString TCalendarState::labelText() const
{
    // Shift::All, or any shift outside shift mode, falls through to the ordinary period or
    // single-date text.
    if (shiftMode && (shift == Shift::First || shift == Shift::Second))
        return (shift == Shift::First ? QStringLiteral("Первая Смена ") : QStringLiteral("Вторая Смена ")) +
               calendarDateText(start);
    if (start != end)
        return QStringLiteral("С ") + calendarDateText(start) + QStringLiteral(" по ") + calendarDateText(end);
    return calendarDateText(start);
}

TF_Calendar::TF_Calendar(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("F_Calendar"));
    setWindowTitle(QStringLiteral("Календарь"));
    setProperty("helpContext", 48);

    auto *root = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    // Auto-default is off so that no button becomes the dialog's default when it takes focus.
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    bPrevMonth = button("bPrevMonth", QStringLiteral("<"));
    bPrevMonth->setToolTip(QStringLiteral("Предыдущий месяц"));
    LabelMonth = new QLabel(this);
    LabelMonth->setObjectName(QStringLiteral("LabelMonth"));
    LabelMonth->setMinimumWidth(80);
    LabelMonth->setAlignment(Qt::AlignCenter);
    bNextMonth = button("bNextMonth", QStringLiteral(">"));
    bNextMonth->setToolTip(QStringLiteral("Следующий месяц"));
    bPrevYear = button("bPrevYear", QStringLiteral("<<"));
    bPrevYear->setToolTip(QStringLiteral("Предыдущий год"));
    LabelYear = new QLabel(this);
    LabelYear->setObjectName(QStringLiteral("LabelYear"));
    LabelYear->setAlignment(Qt::AlignCenter);
    bNextYear = button("bNextYear", QStringLiteral(">>"));
    bNextYear->setToolTip(QStringLiteral("Следующий год"));
    for (QWidget *w : {static_cast<QWidget *>(bPrevMonth), static_cast<QWidget *>(LabelMonth),
                       static_cast<QWidget *>(bNextMonth), static_cast<QWidget *>(bPrevYear),
                       static_cast<QWidget *>(LabelYear), static_cast<QWidget *>(bNextYear)})
        head->addWidget(w);
    root->addLayout(head);

    auto *actions = new QHBoxLayout;
    bStart = button("bStart", QStringLiteral("Начальная дата"));
    bEnd = button("bEnd", QStringLiteral("Конечная дата"));
    bApply = button("bApply", QStringLiteral("Применить"));
    bCancel = button("bCancel", QStringLiteral("Отменить"));
    for (QPushButton *b : {bStart, bEnd, bApply, bCancel})
        actions->addWidget(b);
    root->addLayout(actions);

    // Six rows cover the worst case. A 31-day month starting on Sunday has lead 6, and its last
    // day lands in cell 36, which is row 5.
    Grid = new QTableWidget(6, 7, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    QStringList days;
    for (const char16_t *d : kDays)
        days << QString::fromUtf16(d);
    Grid->setHorizontalHeaderLabels(days);
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid->setMinimumSize(280, 170);
    root->addWidget(Grid);

    auto *shifts = new QHBoxLayout;
    rbShift1 = new QRadioButton(QStringLiteral("I Смена"), this);
    rbShift1->setObjectName(QStringLiteral("rbShift1"));
    rbShift2 = new QRadioButton(QStringLiteral("II Смена"), this);
    rbShift2->setObjectName(QStringLiteral("rbShift2"));
    rbShiftAll = new QRadioButton(QStringLiteral("Все"), this);
    rbShiftAll->setObjectName(QStringLiteral("rbShiftAll"));
    rbShiftAll->setChecked(true);
    for (QRadioButton *r : {rbShift1, rbShift2, rbShiftAll}) {
        shifts->addWidget(r);
        // Every toggle recomputes the shift from all three buttons, so both the unchecking and the
        // checking signal of one switch give the same result.
        connect(r, &QRadioButton::toggled, this, [this] {
            m_state.shift = rbShift1->isChecked() ? Shift::First
                            : rbShift2->isChecked() ? Shift::Second
                                                    : Shift::All;
        });
    }
    root->addLayout(shifts);

    connect(bPrevMonth, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(bNextMonth, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    connect(bPrevYear, &QPushButton::clicked, this, [this] { showMonth(m_month.addYears(-1)); });
    connect(bNextYear, &QPushButton::clicked, this, [this] { showMonth(m_month.addYears(1)); });
    connect(bStart, &QPushButton::clicked, this, &TF_Calendar::bStartClick);
    connect(bEnd, &QPushButton::clicked, this, &TF_Calendar::bEndClick);
    connect(bApply, &QPushButton::clicked, this, &TF_Calendar::bApplyClick);
    connect(bCancel, &QPushButton::clicked, this, &TF_Calendar::bCancelClick);
    connect(Grid, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (QTableWidgetItem *it = Grid->item(r, c))
            if (it->data(DateRole).isValid())
                m_state.selected = it->data(DateRole).toDate();
    });
    // A double click both selects the day and applies, which closes the dialog.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        if (QTableWidgetItem *it = Grid->item(r, c))
            if (it->data(DateRole).isValid()) {
                m_state.selected = it->data(DateRole).toDate();
                bApplyClick();
            }
    });
    // The selected date is still null here, so no cell is highlighted on first display.
    showMonth(QDate::currentDate());
}

void TF_Calendar::Open(QLabel *label, bool periodMode, bool shiftMode, const QDate &start, const QDate &end,
                       const QDate &shown)
{
    m_label = label;
    m_state.periodMode = periodMode;
    m_state.shiftMode = shiftMode;
    m_state.start = start;
    m_state.end = end;
    // Resetting used means each opening starts as if no date button had been pressed.
    m_state.activate();
    setDateButtonsVisible(periodMode);
    rbShift1->setVisible(shiftMode);
    rbShift2->setVisible(shiftMode);
    rbShiftAll->setVisible(shiftMode);
    // An invalid date to show falls back to today, which also becomes the selected day.
    selectDate(shown.isValid() ? shown : QDate::currentDate());
}

void TF_Calendar::setDateButtonsVisible(bool visible)
{
    bStart->setVisible(visible);
    bEnd->setVisible(visible);
}

void TF_Calendar::selectDate(const QDate &date)
{
    m_state.selected = date;
    showMonth(date);
}

void TF_Calendar::showMonth(const QDate &anyDayOfMonth)
{
    m_month = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    LabelMonth->setText(monthNominative(m_month.month()));
    LabelYear->setText(QStringLiteral("%1г.").arg(m_month.year(), 4));
    // clearContents removes the previous month's items, so cells outside the new month stay empty
    // and clicks on them are ignored.
    Grid->clearContents();
    Grid->clearSelection();
    // dayOfWeek is 1 for Monday through 7 for Sunday. A month starting on Wednesday gets lead 2,
    // so day 1 goes to column 2 and day 31 to cell 32, which is row 4, column 4.
    const int lead = m_month.dayOfWeek() - 1;   // Monday first
    for (int d = 1; d <= m_month.daysInMonth(); ++d) {
        const int cell = lead + d - 1;
        auto *it = new QTableWidgetItem(QString::number(d));
        it->setTextAlignment(Qt::AlignCenter);
        const QDate date(m_month.year(), m_month.month(), d);
        it->setData(DateRole, date);
        Grid->setItem(cell / 7, cell % 7, it);
        // Highlighting happens only when the selected day falls in the shown month.
        if (date == m_state.selected)
            Grid->setCurrentItem(it);
    }
}

void TF_Calendar::updateLabel()
{
    if (m_label)
        m_label->setText(m_state.labelText());
}

void TF_Calendar::bStartClick()
{
    m_state.pressStart();
    updateLabel();
}

void TF_Calendar::bEndClick()
{
    m_state.pressEnd();
    updateLabel();
}

void TF_Calendar::bApplyClick()
{
    // used is read before apply, because the label needs refreshing only when apply itself set the
    // period; after a date button the label already shows it.
    const bool wasUsed = m_state.used;
    m_state.apply();
    if (!wasUsed)
        updateLabel();
    accept();
}

void TF_Calendar::bCancelClick()
{
    reject();
}

void TF_Calendar::changeEvent(QEvent *event)
{
    // Regaining activation resets used. Losing it hides the date buttons and shift choices, which
    // become visible again only through Open.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            m_state.activate();
        } else {
            setDateButtonsVisible(false);
            rbShift1->setVisible(false);
            rbShift2->setVisible(false);
            rbShiftAll->setVisible(false);
        }
    }
    QDialog::changeEvent(event);
}

} // namespace structure
