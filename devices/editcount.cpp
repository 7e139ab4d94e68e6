/*
 * Builds the grid that edits existing devices in C_COUNTS. Every static statement starts from the
 * same column list and differs only in its tail: the sort order, or a filter on device ids. The
 * constructor ties the grid model to the form's own executor, its default statement and the
 * C_COUNTS table keyed by ID_COUNT, with inserts and deletes turned off. It then attaches lookup
 * lists that turn ids into names for five columns, and sets the column layout, the note, the print
 * title and the size.
 */
#include "devices/editcount.h"

#include "app/windowbounds.h"

#include <QtGui/QHideEvent>

#include <memory>

using grid::Column;
using grid::LookupList;

// The columns the grid shows (PASSWORD_ masked); the write password
// PASSWORD_W and the other columns are never read into the client.
const QString TFEditCount::SelectList = QStringLiteral(
    "select c_counts.NAME, c_counts.ID_COUNT, c_counts.ID_COUNT_TYPE, c_counts.ID_COUNT_REAL_TYPE, "
    "c_counts.FACTORY_NUMBER, c_counts.ID_COUNT_2, c_counts.ID_PARENT, c_counts.CONDITION, c_counts.LOG_TYPE, "
    "c_counts.PASSWORD_, c_counts.NUMBERACCESSION, c_counts.UPPERNUMBERACCESSION, c_counts.CLIENTNUMBERACCESSION, "
    "c_counts.ID_PO, c_counts.N_TARIF, c_counts.PR_SETUP, c_counts.SIZE_LINK, c_counts.SIZE_COT, c_counts.SIZE_ASDU, "
    "c_counts.SIZE_IOA, c_counts.INSTALL_PLEACE, c_counts.LAST_ON_OF, c_counts.DATE_INSTALL, c_counts.DATE_CONTROL, "
    "c_counts.U_NOMINAL, c_counts.I_NOMINAL, c_counts.T0, c_counts.T1, c_counts.T2, c_counts.T3, "
    "c_counts.MAXTIMEACTION, c_counts.MAXTIMECHECK, c_counts.INTERVALCOMMAND, c_counts.INTERVALDEVICE, "
    "c_counts.REPEATCOUNT, c_counts.RESTIMESTOP, c_counts.RESTIMESTART, c_counts.LAST_GRAPH, c_counts.rowid   "
    "from c_counts");
// Both statements sort by NAME and differ only in the whitespace before "order by", so they return
// the same rows.
const QString TFEditCount::DefaultStatement = SelectList + QStringLiteral("\norder by NAME");
const QString TFEditCount::MainWindowStatement = SelectList + QStringLiteral(" order by NAME");
const QString TFEditCount::SetupNote = QStringLiteral(
    "Локальные настройки. Инициализация: 1-й бит - синхронизация по времени, 2-й - общий опрос станции, 3-й - общий опрос счетчиков");

// Joins the ids into an IN list. For example, {5, 12} gives "where c_counts.ID_COUNT in(5,12)".
// The rows are ordered by ID_COUNT, not by NAME as in the other two statements.
QString TFEditCount::PointStatement(const QList<qint64> &countIds)
{
    QStringList ids;
    for (qint64 id : countIds)
        ids << QString::number(id);
    if (ids.isEmpty())
        ids << QStringLiteral("NULL");   // no device: no row
    return SelectList + QStringLiteral("\r\nwhere c_counts.ID_COUNT in(") + ids.join(u',') + QStringLiteral(")\r\n")
           + QStringLiteral("order by ID_COUNT");
}

TFEditCount::TFEditCount(QWidget *parent) : grid::TGridForm(parent)
{
    setObjectName(QStringLiteral("FEditCount"));
    setWindowTitle(QStringLiteral("Изменить параметры устройства"));
    // The model runs its statements through this form's TNoteGridExecutor member.
    model->setExecutor(&m_exec);
    // This stays the statement until setStatement replaces it.
    model->setSql(DefaultStatement);
    // Names C_COUNTS as the model's table, with ID_COUNT as its key column.
    model->setTable(QStringLiteral("C_COUNTS"), {QStringLiteral("ID_COUNT")});
    // Rows can only be edited, so the navigator below shows no insert or delete button.
    model->setAllowInsert(false);
    model->setAllowDelete(false);
    navigator->setVisibleButtons(grid::TDBNavigator::nbFirst | grid::TDBNavigator::nbPrior | grid::TDBNavigator::nbNext
                                 | grid::TDBNavigator::nbLast | grid::TDBNavigator::nbEdit | grid::TDBNavigator::nbPost
                                 | grid::TDBNavigator::nbCancel | grid::TDBNavigator::nbRefresh);

    // Maps each device id to the name of its point through C_POINTS_COUNTS. A device that is in no
    // point has no entry, so its cell shows no point name.
    auto points = std::make_shared<LookupList>(
        QStringLiteral("SELECT C_POINTS.NAME, C_POINTS_COUNTS.ID_COUNT \nFROM C_POINTS_COUNTS,C_POINTS\n"
                       "WHERE C_POINTS_COUNTS.ID_POINT=C_POINTS.ID_POINT"),
        QStringLiteral("ID_COUNT"), QStringLiteral("NAME"));
    points->byKey = true;   // a name per device: read for the rows shown
    auto versions = std::make_shared<LookupList>(QStringLiteral("select * from c_count_type"),
                                                 QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("NAME"));
    auto types = std::make_shared<LookupList>(QStringLiteral("select * from C_COUNT_REAL_TYPE"),
                                              QStringLiteral("ID_COUNT_REAL_TYPE"), QStringLiteral("NAME"));
    auto states = std::make_shared<LookupList>(QStringLiteral("select * from C_COUNT_CONDITIONS"),
                                               QStringLiteral("ID"), QStringLiteral("CONDITION"));
    auto roles = std::make_shared<LookupList>(QStringLiteral("select * from C_STATE_COUNT"),
                                              QStringLiteral("LOG_TYPE"), QStringLiteral("NAME"));

    // Two fields appear twice here. ID_COUNT is shown once as its point's name through the lookup
    // and once as the raw number, and both copies are read-only. LOG_TYPE is shown once as a
    // lookup name under "Тип" and once as a plain integer under "Собранное". Column::blank adds a
    // header with no field. The "|" in a title separates the levels of a multi-row header.
    model->setColumns({
        Column::text("NAME", QStringLiteral("Название|Устройства"), 80).setRequired(),
        Column::lookupOf("ID_COUNT", QStringLiteral("Название|Точки учета"), points).setReadOnly(),
        Column::lookupOf("ID_COUNT_TYPE", QStringLiteral("Версия п/о"), versions),
        Column::lookupOf("ID_COUNT_REAL_TYPE", QStringLiteral("Протокол обмена"), types),
        Column::integer("FACTORY_NUMBER", QStringLiteral("Заводской номер")).setNonNegative(),
        Column::integer("ID_COUNT", QStringLiteral("Номер устройства|Уникальный|Основной")).setReadOnly(),
        Column::number("ID_COUNT_2", QStringLiteral("Номер устройства|Уникальный|Резервного=0")).setNonNegative(),
        Column::number("ID_PARENT", QStringLiteral("Номер устройства|Уникальный|Родителя=0")).setNonNegative(),
        Column::lookupOf("CONDITION", QStringLiteral("Состояние и тип устройства|Состояние"), states),
        Column::lookupOf("LOG_TYPE", QStringLiteral("Состояние и тип устройства|Тип"), roles),
        Column::password("PASSWORD_", QStringLiteral("Пароль|на чтение"), 40),
        Column::integer("NUMBERACCESSION", QStringLiteral("Адреса|Link|Сетевой")).setNonNegative(),
        Column::number("UPPERNUMBERACCESSION", QStringLiteral("Адреса|ASDU")).setNonNegative(),
        Column::blank(QStringLiteral("Адреса|ЩИТ|Блоки")),
        Column::number("CLIENTNUMBERACCESSION", QStringLiteral("Адреса|COT|Мой в сети")).setNonNegative(),
        Column::number("ID_PO", QStringLiteral("Характеристики|Версия ПО Баланс = 1")).setNonNegative(),
        Column::number("N_TARIF", QStringLiteral("Характеристики|Первичная = 0 (Master=0)")).setNonNegative(),
        Column::number("PR_SETUP", QStringLiteral("Локальные настройки")).setNonNegative(),
        Column::number("SIZE_LINK", QStringLiteral("Длина в байтах|Link")).setNonNegative(),
        Column::number("SIZE_COT", QStringLiteral("Длина в байтах|COT")).setNonNegative(),
        Column::number("SIZE_ASDU", QStringLiteral("Длина в байтах|ASDU")).setNonNegative(),
        Column::number("SIZE_IOA", QStringLiteral("Длина в байтах|IOA")).setNonNegative(),
        Column::text("INSTALL_PLEACE", QStringLiteral("Место установки"), 80),
        Column::number("LAST_ON_OF", QStringLiteral("Мах время опроса одного устройства в млс. (Магистраль)")).setNonNegative(),
        Column::date("DATE_INSTALL", QStringLiteral("Дата установки")),
        Column::date("DATE_CONTROL", QStringLiteral("Дата поверки")),
        Column::number("U_NOMINAL", QStringLiteral("Кадры Коэффициенты| K12 / U")),
        Column::number("I_NOMINAL", QStringLiteral("Кадры Коэффициенты|W8 / I")),
        Column::number("T0", QStringLiteral("Тайм-ауты в сек-IEC104|T0")).setNonNegative(),
        Column::number("T1", QStringLiteral("Тайм-ауты в сек-IEC104|T1")).setNonNegative(),
        Column::number("T2", QStringLiteral("Тайм-ауты в сек-IEC104|T2")).setNonNegative(),
        Column::number("T3", QStringLiteral("Тайм-ауты в сек-IEC104|T3")).setNonNegative(),
        Column::number("MAXTIMEACTION", QStringLiteral("Максимальное время|Для ГН")).setNonNegative(),
        Column::number("MAXTIMECHECK", QStringLiteral("Максимальное время|Ожидания ответа устройства")).setNonNegative(),
        Column::number("INTERVALCOMMAND", QStringLiteral("Интервал|Между коммандами")).setNonNegative(),
        Column::number("INTERVALDEVICE", QStringLiteral("Интервал|Между устройствами")).setNonNegative(),
        Column::number("REPEATCOUNT", QStringLiteral("Количество повторов")).setNonNegative(),
        Column::number("RESTIMESTOP", QStringLiteral("Резервирование|После потери связи")).setNonNegative(),
        Column::number("RESTIMESTART", QStringLiteral("Резервирование|После установления связи")).setNonNegative(),
        Column::number("LAST_GRAPH", QStringLiteral("ГН Телекарт")).setNonNegative(),
        Column::integer("LOG_TYPE", QStringLiteral("Собранное")),
    });
    // SetupNote explains the bits of the PR_SETUP column ("Локальные настройки").
    setNote(SetupNote);
    // Printed copies of the grid take the window title as their heading.
    grid->printTitle = windowTitle();
    resize(1000, 520);
    KeepWindowBounds(this);
}

TFEditCount::~TFEditCount() = default;

