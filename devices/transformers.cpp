/*
 * Builds the grid windows for voltage and current transformers, their two type tables and the
 * phase table, each editing one table through the shared TTransGridForm set-up. Every constructor
 * sets its object name and title, then calls setupTable, then sets the columns and, for the type
 * and phase windows, the delete refusals. The transformer windows share a column layout that
 * differs only in the type key column. Their point lookup is wired to read names row by row and
 * search as the user types, instead of loading every point.
 */
#include "devices/transformers.h"

#include "app/erroraform.h"
#include "structure/fdmzolv.h"
#include "structure/pointsearch.h"
#include "structure/routines.h"

#include <memory>

using grid::Column;
using grid::LookupList;

TTransGridForm::TTransGridForm(QWidget *parent) : structure::TTableGridForm(parent)
{
}

void TTransGridForm::setupTable(const QString &table, const QString &sql, const QString &idField)
{
    // Stored for refuseDeleteWhileUsed, so setupTable must run before it; otherwise the key column
    // passed on is empty.
    m_idField = idField;
    model->setSql(sql);
    // The id column is given as the table's key list, so rows are located by it when posted or
    // deleted.
    model->setTable(table, {idField});
    newRowsNumbered(table, idField);
    // Takes the title current at this moment; every constructor calls setWindowTitle first, so
    // printouts carry the window's own title. Swapping the two calls would print the base form's
    // title.
    grid->printTitle = windowTitle();
}

void TTransGridForm::refuseDeleteWhileUsed(const QList<UsageRef> &refs)
{
    // Passes the key column saved by setupTable, so a row's own id is what gets looked up in each
    // referencing table.
    structure::TTableGridForm::refuseDeleteWhileUsed(m_idField, refs);
}

namespace {

// Point names repeat across substations: the list shows the substation too.
void showPointSubstations(LookupList &points)
{
    // Read once per load and then looked up per point, instead of one query per row.
    const QHash<qint32, QString> substations = structure::TFdmzolv::PointSubstationNames();
    QVariantList keys;
    QStringList names;
    // Rebuilds keys and names in the list's own order, so a name stays paired with its key when
    // the items are replaced.
    for (int i = 0; i < points.count(); ++i) {
        keys << points.key(i);
        // A point whose key is not in the substation map gets an empty substation name, because
        // QHash::value returns a default QString for a missing key.
        names << structure::TFdmzolv::PointDisplayName(points.name(i), substations.value(points.key(i).toInt()));
    }
    points.setItems(keys, names);
}

// The same name for one point, read for a row shown: a large installation
// has a million points, which the window need not read to open.
std::optional<QString> pointWithSubstation(db::Session &session, const QVariant &key)
{
    db::Query q(&session);
    // The subquery yields a null CP_NAME when the point has no NAME_CP row, so a point without a
    // substation is still found.
    q.setSql(QStringLiteral("SELECT NAME, (SELECT NAME FROM NAME_CP WHERE NAME_CP.CP = C_POINTS.CP) CP_NAME\n"
                            "FROM C_POINTS WHERE ID_POINT = :ID_POINT"));
    q.declareVariable(QStringLiteral("ID_POINT"), db::VarType::Integer);
    q.setVariable(QStringLiteral("ID_POINT"), key);
    q.execute();
    // No point with this id gives nullopt rather than an empty name, so the caller can tell a
    // missing point from a blank one.
    if (q.eof())
        return std::nullopt;
    return structure::pointDisplayName(q.fieldAsString(0), q.fieldAsString(1));
}

// The point editor of a row offers the points matching what is typed.
ui::SearchResult searchPoints(db::Session &session, const QString &typed)
{
    ui::SearchResult result;
    db::Query q(&session);
    try {
        // Asks for at most PointListLimit matches; found.more reports that further matches exist
        // beyond them.
        const structure::FoundPoints found = structure::findPoints(q, typed, TTransGridForm::PointListLimit);
        for (const structure::FoundPoint &p : found.points)
            result.items.append({p.shown, p.id, QVariant()});
        result.more = found.more;
    } catch (const db::DbError &e) {
        // Items are appended only after findPoints returns, so a failure leaves the result with no
        // items. The error carries the failing statement when it has one; otherwise the query's
        // own text is shown.
        ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
    }
    return result;
}

void readPointsByKey(LookupList &points)
{
    // The load hook relabels points with their substation once the list is read.
    points.afterLoad = showPointSubstations;
    // With byKey set, names come through nameByKey for one key at a time, and choosing a point
    // goes through search with its hint and "more" text.
    points.byKey = true;
    points.nameByKey = pointWithSubstation;
    points.search = searchPoints;
    points.searchHint = structure::PointSearchHint;
    points.searchMoreText = structure::PointSearchMoreText;
}

QList<Column> transformerColumns(const QString &typeField, std::shared_ptr<LookupList> points,
                                 std::shared_ptr<LookupList> types, std::shared_ptr<LookupList> phases)
{
    // The voltage and current windows differ only in typeField; the three lookup lists are shared
    // with the columns, which keeps them alive after this function returns.
    return {
        Column::text("NAME", QStringLiteral("Название|Трансформатора"), 60).setRequired(),
        Column::lookupOf("ID_POINT", QStringLiteral("Название|Точки учета"), points),
        Column::lookupOf(typeField, QStringLiteral("Тип"), types),
        Column::text("NUMBER_SERIAL", QStringLiteral("Номер|Серийный"), 30),
        Column::number("NUMBER_ACCESSION", QStringLiteral("Номер|Инвентарный")).setNonNegative(),
        Column::lookupOf("ID_PHASE", QStringLiteral("Фаза"), phases),
        Column::date("DATE_ISSUE", QStringLiteral("Год|Выпуска")),
        Column::date("DATE_INSTALL", QStringLiteral("Год|Ввода в эксплуатацию")),
        Column::date("DATE_CONTROL", QStringLiteral("Дата поверки")),
        Column::number("FACTORTRANSFORMATION", QStringLiteral("Коэф-нт транс-ции")).setNonNegative(),
        Column::number("MAX_LOAD", QStringLiteral("Допустимая нагрузка")).setNonNegative(),
        Column::check("IS_STOLEN", QStringLiteral("Украден")),
        Column::check("IS_INSTALLED", QStringLiteral("Установлен")),
    };
}

} // namespace

TFTrans_Voltage::TFTrans_Voltage(QWidget *parent) : TTransGridForm(parent)
{
    setObjectName(QStringLiteral("FTrans_Voltage"));
    setWindowTitle(QStringLiteral("Создание, удаление, редактирование трансформаторов напряжения."));
    setupTable(QStringLiteral("C_TRANS_VOLTAGE"),
               QStringLiteral(" SELECT C_TRANS_VOLTAGE.*, C_TRANS_VOLTAGE.ROWID  FROM C_TRANS_VOLTAGE ORDER BY NAME "),
               QStringLiteral("ID_TRANS_VOLTAGE"));
    // The point list is built with plain names ordered by NUM_, then readPointsByKey switches it
    // to per-key reads and search.
    auto points = std::make_shared<LookupList>(QStringLiteral("SELECT NAME,  ID_POINT FROM  C_POINTS ORDER BY NUM_"),
                                               QStringLiteral("ID_POINT"), QStringLiteral("NAME"));
    readPointsByKey(*points);
    auto types = std::make_shared<LookupList>(QStringLiteral("SELECT * FROM C_TRANS_VOLTAGE_TYPE ORDER BY NAME"),
                                              QStringLiteral("ID_TRANS_VOLTAGE_TYPE"), QStringLiteral("NAME"));
    auto phases = std::make_shared<LookupList>(QStringLiteral("SELECT * FROM C_PHASE"), QStringLiteral("ID_PHASE"),
                                               QStringLiteral("PHASE"));
    // The type column is bound to ID_TRANS_VOLTAGE_TYPE, the key of the list read from
    // C_TRANS_VOLTAGE_TYPE.
    model->setColumns(transformerColumns(QStringLiteral("ID_TRANS_VOLTAGE_TYPE"), points, types, phases));
}

TFTrans_Current::TFTrans_Current(QWidget *parent) : TTransGridForm(parent)
{
    setObjectName(QStringLiteral("FTrans_Current"));
    setWindowTitle(QStringLiteral("Создание, удаление, редактирование трансформаторов тока."));
    setupTable(QStringLiteral("C_TRANS_CURRENT"),
               QStringLiteral("select C_TRANS_CURRENT.*, C_TRANS_CURRENT.rowid\n   from C_TRANS_CURRENT\n  order by name"),
               QStringLiteral("ID_TRANS_CURRENT"));
    // Same point set-up as the voltage window; only the table and the type list differ.
    auto points = std::make_shared<LookupList>(QStringLiteral("SELECT C_POINTS.NAME,  ID_POINT\nFrom  C_POINTS order by NUM_"),
                                               QStringLiteral("ID_POINT"), QStringLiteral("NAME"));
    readPointsByKey(*points);
    auto types = std::make_shared<LookupList>(QStringLiteral("select  *   from C_TRANS_CURRENT_TYPE\n  order by name"),
                                              QStringLiteral("ID_TRANS_CURRENT_TYPE"), QStringLiteral("NAME"));
    auto phases = std::make_shared<LookupList>(QStringLiteral("select * from C_PHASE"), QStringLiteral("ID_PHASE"),
                                               QStringLiteral("PHASE"));
    // Here the type column is ID_TRANS_CURRENT_TYPE, matching the C_TRANS_CURRENT_TYPE list.
    model->setColumns(transformerColumns(QStringLiteral("ID_TRANS_CURRENT_TYPE"), points, types, phases));
}

TFTypeTrans_Voltage::TFTypeTrans_Voltage(QWidget *parent) : TTransGridForm(parent)
{
    setObjectName(QStringLiteral("FTypeTrans_Voltage"));
    setWindowTitle(QStringLiteral("Типы трансформаторов напряжения"));
    setupTable(QStringLiteral("C_TRANS_VOLTAGE_TYPE"),
               QStringLiteral("select C_TRANS_VOLTAGE_TYPE.*, C_TRANS_VOLTAGE_TYPE.rowid\n   from C_TRANS_VOLTAGE_TYPE\n  order by name"),
               QStringLiteral("ID_TRANS_VOLTAGE_TYPE"));
    // Ends in "|", so both loss captions below start with the same text before the separator.
    const QString g = QStringLiteral("Значение потерь напряжения от ТН до устройства|");
    model->setColumns({
        Column::text("NAME", QStringLiteral("Название"), 60).setRequired(),
        Column::number("ADMISSIBLE_LOSSES", g + QStringLiteral("Допустимое")).setNonNegative(),
        Column::number("MEASURED_LOSSES", g + QStringLiteral("Измеренное")).setNonNegative(),
        Column::text("CLASS_EXACTITUDE_W", QStringLiteral("Класс точности обмотки"), 20),
        Column::text("CLASS_VOLTAGE", QStringLiteral("На какой класс тока расчитан"), 20),
        Column::number("FACTORTRANSFORMATION", QStringLiteral("Коэффициент трансформации")).setNonNegative(),
        Column::text("ENGINEERING_TYPE", QStringLiteral("Технический тип трансформатора"), 60),
        Column::text("CONNECTING_CIRCUIT", QStringLiteral("Схема соединения Т.Т."), 60),
        Column::text("CLASS_EXACTITUDE", QStringLiteral("Класс точности"), 20),
    });
    // A type still named in C_TRANS_VOLTAGE.ID_TRANS_VOLTAGE_TYPE is not deleted; NAME is the
    // column shown for the using row, and the last text names the kind of user.
    refuseDeleteWhileUsed({{QStringLiteral("C_TRANS_VOLTAGE"), QStringLiteral("ID_TRANS_VOLTAGE_TYPE"),
                            QStringLiteral("NAME"), QStringLiteral("трансформатор напряжения")}});
}

TFTypeTrans_Current::TFTypeTrans_Current(QWidget *parent) : TTransGridForm(parent)
{
    setObjectName(QStringLiteral("FTypeTrans_Current"));
    setWindowTitle(QStringLiteral("Типы трансформаторов тока."));
    setupTable(QStringLiteral("C_TRANS_CURRENT_TYPE"),
               QStringLiteral("select C_TRANS_CURRENT_TYPE.*, C_TRANS_CURRENT_TYPE.rowid\n   from C_TRANS_CURRENT_TYPE\n  order by name"),
               QStringLiteral("ID_TRANS_CURRENT_TYPE"));
    model->setColumns({
        Column::text("NAME", QStringLiteral("Название"), 60).setRequired(),
        Column::number("ADMISSIBLE_LOSSES", QStringLiteral("Допустимая нагрузка")).setNonNegative(),
        Column::text("CLASS_EXACTITUDE_W", QStringLiteral("Класс точности обмотки"), 20),
        Column::text("CLASS_CURRENT", QStringLiteral("На какой класс напряжения расчитан"), 20),
        Column::number("FACTORTRANSFORMATION", QStringLiteral("Коэффициент трансформации")).setNonNegative(),
        Column::text("ENGINEERING_TYPE", QStringLiteral("Технический тип трансформатора"), 60),
        Column::text("CONNECTING_CIRCUIT", QStringLiteral("Схема соединения Т.Т."), 60),
        Column::text("CLASS_EXACTITUDE", QStringLiteral("Класс точности"), 20),
    });
    // Same refusal for current types, checked against C_TRANS_CURRENT.
    refuseDeleteWhileUsed({{QStringLiteral("C_TRANS_CURRENT"), QStringLiteral("ID_TRANS_CURRENT_TYPE"),
                            QStringLiteral("NAME"), QStringLiteral("трансформатор тока")}});
}

TFPhase::TFPhase(QWidget *parent) : TTransGridForm(parent)
{
    setObjectName(QStringLiteral("FPhase"));
    setWindowTitle(QStringLiteral("Добавление фаз трансформаторов"));
    setupTable(QStringLiteral("C_PHASE"), QStringLiteral("SELECT C_PHASE.*, C_PHASE.ROWID FROM C_PHASE"),
               QStringLiteral("ID_PHASE"));
    model->setColumns({Column::text("PHASE", QStringLiteral("Возможные фазы трансформаторов"), 20).setRequired()});
    // A phase is checked against both transformer tables, since either one may still reference it
    // through ID_PHASE.
    refuseDeleteWhileUsed({
        {QStringLiteral("C_TRANS_VOLTAGE"), QStringLiteral("ID_PHASE"), QStringLiteral("NAME"),
         QStringLiteral("трансформатор напряжения")},
        {QStringLiteral("C_TRANS_CURRENT"), QStringLiteral("ID_PHASE"), QStringLiteral("NAME"),
         QStringLiteral("трансформатор тока")},
    });
    // The window has a single narrow column, so it opens at a small fixed size.
    resize(360, 360);
}
