/*
 * Builds and runs the dialog for the inverse days and the two further kinds of day: a calendar,
 * and for each of the three lists a name edit, a list of dates and three tool buttons. All edits
 * go into the InverseDays held in m_days. showLists redraws the list widgets from it, and typed
 * names are written back to it. Each program-driven showing reloads everything from the database.
 * applyRights then enables editing and saving from the configuration right and from whether the
 * last load succeeded. Saving takes the statement plan from m_days and hands it to ExecutePlan.
 */
#include "tariffs/win_inversionday.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "app/writeunit.h"
#include "platform/ui/prompt.h"
#include "tariffs/tariffstore.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tariffs {

namespace {

constexpr int kNameLength = 60;   // VARCHAR2(60) of C_NAME_DAY.NAME

const char *const kListNames[kDayLists] = {"lb", "lb2", "lb3"};
const char *const kEditNames[kDayLists] = {"eDay", "eDay2", "eDay3"};

// List 0 gets no suffix and list i > 0 gets i + 1, so the buttons are named sbAdd, sbAdd2, sbAdd3,
// like kListNames and kEditNames.
QString suffix(int list) { return list == 0 ? QString() : QString::number(list + 1); }

} // namespace

QString dayListText(const QDate &date)
{
    // A fixed pattern, not the locale: 5 March 2024 shows as "05.03.2024".
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

TFInversionDay::TFInversionDay(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FInversionDay"));
    setWindowTitle(QStringLiteral("Инверсные и другие дни."));

    lExplain = new QLabel(
        QStringLiteral("Выходными днями считаем субботу и воскресенье. Если суббота или воскресенье объявлено "
                       "рабочим днем,  то его заносим в список инверсных дней. Если один из дней с понедельника "
                       "по пятницу есть выходным днем (например: 1 января), то его тоже заносим в список "),
        this);
    lExplain->setObjectName(QStringLiteral("lExplain"));
    lExplain->setWordWrap(true);
    lExplain->setFrameShape(QFrame::StyledPanel);
    lExplain->setMargin(4);

    mc = new QCalendarWidget(this);
    mc->setObjectName(QStringLiteral("mc"));
    mc->setFirstDayOfWeek(Qt::Monday);
    mc->setGridVisible(true);
    mc->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The Russian locale gives the calendar Russian month and weekday names regardless of the
    // system locale.
    mc->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    mc->setSelectedDate(QDate::currentDate());

    auto *columns = new QHBoxLayout;
    auto *calendarColumn = new QVBoxLayout;
    calendarColumn->addWidget(mc);
    calendarColumn->addStretch();
    columns->addLayout(calendarColumn);

    // Each pass builds one block: the arrow buttons on the left, the name edit above the list. The
    // handlers capture i by value, so each button acts on its own list.
    for (int i = 0; i < kDayLists; ++i) {
        auto *name = new QLineEdit(defaultDayListName(i), this);
        name->setObjectName(QString::fromLatin1(kEditNames[i]));
        name->setMaxLength(kNameLength);
        // m_names and m_lists are what the handlers index. The public eDay..eDay3 and lb..lb3 are
        // set to the same widgets after the loop.
        m_names[size_t(i)] = name;
        auto *lst = new QListWidget(this);
        lst->setObjectName(QString::fromLatin1(kListNames[i]));
        lst->setSelectionMode(QAbstractItemView::SingleSelection);
        lst->setMinimumWidth(120);
        m_lists[size_t(i)] = lst;

        const auto tool = [this](const QString &name, const QString &text, const QString &hint) {
            auto *b = new QToolButton(this);
            b->setObjectName(name);
            b->setText(text);
            b->setToolTip(hint);
            b->setMinimumWidth(32);
            return b;
        };
        sbAdd[size_t(i)] = tool(QStringLiteral("sbAdd") + suffix(i), QStringLiteral(">"),
                                QStringLiteral("Взять выбраный элемент"));
        sbDelete[size_t(i)] = tool(QStringLiteral("sbDelete") + suffix(i), QStringLiteral("<"),
                                   QStringLiteral("Удалить выбраный элемент"));
        sbDeleteAll[size_t(i)] = tool(QStringLiteral("sbDeleteAll") + suffix(i), QStringLiteral("<<"),
                                      QStringLiteral("Удалить все"));

        auto *arrows = new QVBoxLayout;
        arrows->addStretch();
        arrows->addWidget(sbAdd[size_t(i)]);
        arrows->addWidget(sbDelete[size_t(i)]);
        arrows->addWidget(sbDeleteAll[size_t(i)]);
        arrows->addStretch();
        auto *listColumn = new QVBoxLayout;
        listColumn->addWidget(name);
        listColumn->addWidget(lst, 1);
        auto *block = new QHBoxLayout;
        block->addLayout(arrows);
        block->addLayout(listColumn, 1);
        columns->addLayout(block, 1);

        connect(sbAdd[size_t(i)], &QToolButton::clicked, this, [this, i] { AddDate(i); });
        connect(sbDelete[size_t(i)], &QToolButton::clicked, this, [this, i] { DeleteDate(i); });
        connect(sbDeleteAll[size_t(i)], &QToolButton::clicked, this, [this, i] { DeleteAll(i); });
        // textEdited fires only for user typing, not for setText in LoadDays, so loaded names are
        // not written back into m_days.
        connect(name, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            if (m_editable)
                m_days.setName(i, text);
        });
    }
    lb = m_lists[0];
    lb2 = m_lists[1];
    lb3 = m_lists[2];
    eDay = m_names[0];
    eDay2 = m_names[1];
    eDay3 = m_names[2];

    btnSort = new QPushButton(QStringLiteral("Сортировать все дни по возрастанию"), this);
    btnSort->setObjectName(QStringLiteral("btnSort"));
    btnRefresh = new QPushButton(QStringLiteral("Обновить"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnSave = new QPushButton(QStringLiteral("Применить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSaveExit = new QPushButton(QStringLiteral("OK"), this);
    btnSaveExit->setObjectName(QStringLiteral("btnSaveExit"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSort);
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnSaveExit);
    buttons->addWidget(btnCancel);

    auto *root = new QVBoxLayout(this);
    root->addWidget(lExplain);
    root->addLayout(columns, 1);
    root->addLayout(buttons);

    connect(btnSort, &QPushButton::clicked, this, &TFInversionDay::SortAll);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { LoadDays(); });
    connect(btnSave, &QPushButton::clicked, this, &TFInversionDay::btnSaveClick);
    connect(btnSaveExit, &QPushButton::clicked, this, &TFInversionDay::btnSaveExitClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(920, 420);
    KeepWindowBounds(this);
    // m_loaded is still false here, so both save buttons start disabled until a load succeeds.
    applyRights();
}

TFInversionDay::~TFInversionDay() = default;

void TFInversionDay::showEvent(QShowEvent *event)
{
    // Only a program-driven show, such as exec(), reloads. A spontaneous show from the window
    // system keeps the unsaved edits.
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TFInversionDay::applyRights()
{
    // The right is read again on every call, so each reload picks up the session's current right.
    m_editable = ConfigurationEditable();
    for (int i = 0; i < kDayLists; ++i) {
        m_names[size_t(i)]->setReadOnly(!m_editable);
        sbAdd[size_t(i)]->setEnabled(m_editable);
        sbDelete[size_t(i)]->setEnabled(m_editable);
        sbDeleteAll[size_t(i)]->setEnabled(m_editable);
    }
    // Saving needs both the right and a complete last load.
    btnSave->setEnabled(m_editable && m_loaded);
    btnSaveExit->setEnabled(m_editable && m_loaded);
}

void TFInversionDay::FormActivate()
{
    LoadDays();
}

bool TFInversionDay::LoadDays()
{
    // A fresh query for each load. On failure, q.text() passes the statement text that was running
    // to ShowOraError along with the message.
    TNoteQuery q;
    try {
        LoadInverseDays(q, m_days);
        m_loaded = true;
    } catch (const db::DbError &e) {
        // Saving what was read would overwrite the rest: wait for a reload.
        m_loaded = false;
        ShowOraError(e.message, q.text());
    }
    // Lists and names are redrawn even after a failure, showing whatever was read before the
    // error.
    showLists();
    for (int i = 0; i < kDayLists; ++i)
        m_names[size_t(i)]->setText(m_days.name(i));
    applyRights();
    return m_loaded;
}

void TFInversionDay::showLists()
{
    for (int i = 0; i < kDayLists; ++i) {
        QListWidget *lst = m_lists[size_t(i)];
        // The selection keeps its position, clamped to the new size. For example, row 4 in a list
        // that shrinks to 3 dates becomes row 2, and an empty list gets no selection.
        const int row = lst->currentRow();
        lst->clear();
        for (const QDate &d : m_days.dates(i))
            lst->addItem(dayListText(d));
        if (row >= 0 && lst->count() > 0)
            lst->setCurrentRow(std::min(row, lst->count() - 1));
    }
}

void TFInversionDay::AddDate(int list)
{
    if (!m_editable)
        return;
    const QDate date = mc->selectedDate();
    switch (m_days.addDate(list, date)) {
    case InverseDays::AddResult::Exists:
        // A duplicate date changes nothing and only shows the error box.
        ui::message(this, OraDialogCaption(OraError), kMsgDateExists, ui::Icon::Error, ui::Ok, ui::Ok);
        return;
    case InverseDays::AddResult::Added: {
        QListWidget *lst = m_lists[size_t(list)];
        // Only this list widget changes: the date is appended at its end and selected, with no
        // full redraw.
        lst->addItem(dayListText(date));
        lst->setCurrentRow(lst->count() - 1);
        return;
    }
    case InverseDays::AddResult::Invalid:
        // The date is not added, and nothing is shown.
        return;
    }
}

void TFInversionDay::DeleteDate(int list)
{
    // Out-of-range list indexes return before m_lists is indexed.
    if (!m_editable || list < 0 || list >= kDayLists)
        return;
    // currentRow() is -1 when nothing is selected. The lists are redrawn only when removeAt
    // reports a removal.
    if (m_days.removeAt(list, m_lists[size_t(list)]->currentRow()))
        showLists();
}

void TFInversionDay::DeleteAll(int list)
{
    if (!m_editable || list < 0 || list >= kDayLists)
        return;
    // The list is emptied without a confirmation prompt.
    m_days.clearList(list);
    showLists();
}

void TFInversionDay::SortAll()
{
    // Not gated by m_editable: sorting only reorders the dates in memory and writes nothing.
    m_days.sortAll();
    showLists();
}

bool TFInversionDay::Save()
{
    if (!m_editable || !m_loaded)
        return false;
    const QList<Statement> plan = m_days.saveStatements();   // sorts the lists
    // Redrawn right after the plan is built, so the widgets show the order that is about to be
    // written.
    showLists();
    try {
        ExecutePlan(plan);   // all of it on both servers, or nothing
        return true;
    } catch (const db::DbError &e) {
        // Reports the statement carried by the exception, so the user sees which step of the plan
        // failed.
        ShowOraError(e.message, e.statement);
        return false;
    }
}

void TFInversionDay::btnSaveClick()
{
    // Checking the button's state makes a direct call follow the same rule as a click.
    if (btnSave->isEnabled())
        Save();
}

void TFInversionDay::btnSaveExitClick()
{
    // The dialog closes only after a successful save. A failed save keeps it open with the edits.
    if (btnSaveExit->isEnabled() && Save())
        accept();
}

} // namespace tariffs
