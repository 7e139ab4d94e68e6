/*
 * Builds and writes a new metering point with its devices, factors, transformers and signals.
 * Small rule helpers check the dialogs' input without the database, and a few reads fetch keys,
 * parameter signs and free logical addresses (TMA). buildPointPlan turns a PointDraft into a
 * PointPlan of statements, or into a Refusal. createPoint runs the plan in one TWriteUnit in a
 * fixed order: the point insert, a check that no device was taken meanwhile, the transformer
 * updates, the links, the notify update, then the commit. On a key clash it plans again, up to
 * maxAttempts times.
 */
#include "devices/pointcreation.h"

#include "app/journal.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "devices/countcreation.h"
#include "app/writeunit.h"

#include <QtCore/QSet>

namespace devices {

namespace {

// Helpers that build typed bind variables for db::Statement.
db::Bind intBind(const QString &name, qint64 v) { return {name, db::VarType::Integer, QVariant(v)}; }
db::Bind strBind(const QString &name, const QString &v) { return {name, db::VarType::String, QVariant(v)}; }

// These labels name the factor columns in error messages; index i labels device.factors[i], which
// parseFactors stores in values[i + 1].
const char *const kFactorColumns[4] = {"К-т W", "К-т P", "К-т I", "К-т U"};

} // namespace

// Returns 0 when the table has no row or the maximum is NULL, so the first key built as max + 1 is
// 1. Table and column are pasted into the SQL text.
qint64 readMaxKey(const QString &table, const QString &column)
{
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT MAX(") + column + QStringLiteral(") FROM ") + table);
    q.OpenMain();
    return q.eof() || q.fieldIsNull(0) ? 0 : q.fieldAsInteger(0);
}

namespace {

// {3, 7, 9} gives "3,7,9". An empty list gives an empty string, so each caller returns early on
// empty input before building IN ().
QString idList(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

} // namespace

// Sign of each parameter id: the first character of NAME_KND.ID_TYPE of
// its kind; empty for a negative ID_TYPE; absent ids get "4".
QHash<qint64, QString> readParameterSigns(const QList<qint64> &ids)
{
    QHash<qint64, QString> signs;
    if (ids.isEmpty())
        return signs;
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT C_COUNT_ALL_PARAMETERS.ID, NAME_KND.ID_TYPE FROM C_COUNT_ALL_PARAMETERS, NAME_KND"));
    q.addLine(QStringLiteral("WHERE C_COUNT_ALL_PARAMETERS.KIND=NAME_KND.KIND AND C_COUNT_ALL_PARAMETERS.ID IN (") +
              idList(ids) + QStringLiteral(")"));
    q.OpenMain();
    for (; !q.eof(); q.next()) {
        const qint64 type = q.fieldAsInteger(1);
        // An id whose KIND has no NAME_KND row is not read, so it gets no entry here. A type of 37
        // gives "3".
        signs.insert(q.fieldAsInteger(0), type < 0 ? QString() : QString::number(type).left(1));
    }
    return signs;
}


// --- rules ------------------------------------------------------------------------

bool canApplyPoint(const QString &name, bool cpChosen, int deviceCount)
{
    // A point can be applied only with a name, a chosen CP and at least one device.
    return !name.isEmpty() && cpChosen && deviceCount > 0;
}

// Only the first character counts: "7x" gives "7", while "" or "a" gives "0".
QString normalizedSecondSign(const QString &sign)
{
    if (sign.isEmpty() || sign.at(0) < u'0' || sign.at(0) > u'9')
        return QStringLiteral("0");
    return sign.left(1);
}

// Each pair of checked parameters with the same idParameter gives one message, so three checked
// copies of one parameter give three messages.
QStringList duplicateParameterMessages(const QList<PointParameter> &parameters)
{
    QStringList out;
    for (int i = 0; i < parameters.size(); ++i) {
        const PointParameter &a = parameters.at(i);
        if (!a.checked)
            continue;
        for (int j = i + 1; j < parameters.size(); ++j) {
            const PointParameter &b = parameters.at(j);
            if (b.checked && b.idParameter == a.idParameter)
                out << QStringLiteral("Нельзя получать одинаковые данные с разных счетчиков\n\rдля одной точки учета !") +
                           a.deviceName + QStringLiteral(" ") + a.name + QStringLiteral(" и ") + b.deviceName +
                           QStringLiteral(" ") + b.name;
        }
    }
    return out;
}

QString addPointQuestion(const QString &name)
{
    return QStringLiteral("Добавить новую точку учета %1 ?").arg(name);
}

// Exactly four factor texts are required, and none of them may be empty.
bool canApplyCountInPoint(bool deviceChosen, const QStringList &factorTexts)
{
    if (!deviceChosen || factorTexts.size() != 4)
        return false;
    for (const QString &t : factorTexts)
        if (t.isEmpty())
            return false;
    return true;
}

// values[0] is always 1.0, and the four texts fill values[1] to values[4]. The first text that is
// not a number stops the parse; for example, a bad third text gives a message naming the device
// and "К-т I".
std::optional<structure::TFactorValues> parseFactors(const PointDevice &device, QString *message)
{
    structure::TFactorValues values;
    values[0] = 1.0;
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> v = parseNumber(device.factors[i]);
        if (!v) {
            if (message)
                *message = notANumberMessage(device.name + QStringLiteral(", ") + QString::fromUtf8(kFactorColumns[i]),
                                             device.factors[i]);
            return std::nullopt;
        }
        values[i + 1] = *v;
    }
    return values;
}

// The kind is compared too, so a voltage and a current transformer may have the same id.
bool hasTransformer(const QList<PointTransformer> &list, TransformerKind kind, qint64 id)
{
    for (const PointTransformer &t : list)
        if (t.kind == kind && t.id == id)
            return true;
    return false;
}

QString deviceTakenMessage(const QString &deviceName, const QString &pointName)
{
    return QStringLiteral("Устройство %1 уже добавлено в точку учета %2 (с другого рабочего места).\r"
                          "Уберите его из списка устройств.")
        .arg(deviceName, pointName);
}

QString transformerTakenMessage(const PointTransformer &t)
{
    return QStringLiteral("Трансформатор %1 %2 уже назначен другой точке учета (с другого рабочего места).\r"
                          "Уберите его из списка трансформаторов.")
        .arg(t.kind == TransformerKind::Voltage ? QStringLiteral("напряжения") : QStringLiteral("тока"), t.name);
}

// --- reads of the dialogs -----------------------------------------------------

const QString FreeDevicesSql = QStringLiteral("SELECT * FROM C_COUNTS  \nWHERE NOT C_COUNTS.ID_COUNT IN \n"
                                              "  (SELECT ID_COUNT FROM C_POINTS_COUNTS)");
const QString FreeCurrentSql = QStringLiteral(
    "SELECT C_TRANS_CURRENT.NAME, ID_TRANS_CURRENT,        NUMBER_SERIAL, NUMBER_ACCESSION,        "
    "C_TRANS_CURRENT_TYPE.NAME NAMET   FROM C_TRANS_CURRENT, C_TRANS_CURRENT_TYPE  WHERE "
    "C_TRANS_CURRENT.ID_TRANS_CURRENT_TYPE =       C_TRANS_CURRENT_TYPE.ID_TRANS_CURRENT_TYPE        AND ID_POINT IS "
    "NULL                        ORDER BY C_TRANS_CURRENT.NAME ");
// ID_TRANS_VOLTAGE is aliased as ID_TRANS_CURRENT, so both free-transformer reads return the same
// column names. Each read lists only transformers whose ID_POINT is NULL.
const QString FreeVoltageSql = QStringLiteral(
    "SELECT C_TRANS_VOLTAGE.NAME, ID_TRANS_VOLTAGE ID_TRANS_CURRENT,        NUMBER_SERIAL, NUMBER_ACCESSION,        "
    "C_TRANS_VOLTAGE_TYPE.NAME NAMET   FROM C_TRANS_VOLTAGE, C_TRANS_VOLTAGE_TYPE  WHERE "
    "C_TRANS_VOLTAGE.ID_TRANS_VOLTAGE_TYPE =       C_TRANS_VOLTAGE_TYPE.ID_TRANS_VOLTAGE_TYPE        AND ID_POINT IS "
    "NULL                        ORDER BY C_TRANS_VOLTAGE.NAME ");

// Lists the parameters of the device's count type, found through its C_COUNTS row.
QList<PointParameter> loadDeviceParameters(qint64 idCount, const QString &deviceName)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT NAME, SHORT_NAME, ID, KIND"));
    q.addLine(QStringLiteral("FROM C_COUNT_ALL_PARAMETERS,C_COUNT_TYPE_PARAMETERS"));
    q.addLine(QStringLiteral("WHERE  ID_COUNT_PARAMETER=ID AND ID_COUNT_TYPE = (SELECT "));
    q.addLine(QStringLiteral("ID_COUNT_TYPE FROM C_COUNTS WHERE ID_COUNT=") + QString::number(idCount) + QStringLiteral(")"));
    q.OpenMain();
    QList<PointParameter> out;
    for (; !q.eof(); q.next()) {
        PointParameter p;
        p.idCount = idCount;
        p.deviceName = deviceName;
        p.name = q.fieldAsString(QStringLiteral("NAME"));
        p.shortName = q.fieldAsString(QStringLiteral("SHORT_NAME"));
        p.idParameter = q.fieldAsInteger(QStringLiteral("ID"));
        p.kind = q.fieldAsInteger(QStringLiteral("KIND"));
        out << p;
    }
    return out;
}

// --- TMA generation -------------------------------------------------------------

TmaAllocator::TmaAllocator(Reader reader) : m_reader(std::move(reader)) {}

namespace {

// The number written by the characters [from, from + count) of text, or -1
// when one of them is not a digit 0-9.
int serialAt(const QString &text, qsizetype from, qsizetype count)
{
    // Text too short for the range counts as not a number.
    if (text.size() < from + count)
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        // "0425" gives 425.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

// Normal form: a row blocks the serial of its characters 6-8 when they are
// digits. Wide form: a row blocks a serial when it is exactly prefix + six
// digits. The same rules as sig::lowestFreeNormalTma / lowestFreeWideTma.
TmaAllocator::Serials &TmaAllocator::serials(const QString &prefix, bool wide)
{
    // Rows are read once for each prefix and form. Later calls reuse the cached serials, and each
    // read adds one to m_reads.
    QHash<QString, Serials> &map = wide ? m_wide : m_normal;
    auto it = map.find(prefix);
    if (it != map.end())
        return *it;
    ++m_reads;
    Serials s;
    // Normal serials run from 000 to 999, wide ones from 000000 to 999999.
    s.taken.assign(wide ? 1000000 : 1000, false);
    for (const QString &tma : m_reader(prefix, wide)) {
        // The reader's rows are filtered again here, so only rows with the prefix count.
        if (!tma.startsWith(prefix))
            continue;
        if (wide && tma.size() != 8)
            continue;
        // For example, sign "3" and middle "0123" give the normal prefix "30123" with addresses
        // "30123000" to "30123999", and the wide prefix "30" with "30000000" to "30999999". Only
        // the wide form requires the row to have exactly eight characters.
        const int n = wide ? serialAt(tma, 2, 6) : serialAt(tma, 5, 3);
        if (n >= 0)
            s.taken[size_t(n)] = true;
    }
    return *map.insert(prefix, std::move(s));
}

// For example, "30123005" blocks normal serial 5 under "30123" and wide serial 123005 under "30".
// Without this, the two forms could hand out the same address within one allocator.
void TmaAllocator::markTaken(const QString &tma)
{
    // The address counts under both forms whose rows were read.
    auto normal = m_normal.find(tma.left(5));
    if (normal != m_normal.end()) {
        const int n = serialAt(tma, 5, 3);
        if (n >= 0)
            normal->taken[size_t(n)] = true;
    }
    auto wide = m_wide.find(tma.left(2));
    if (wide != m_wide.end() && tma.size() == 8) {
        const int n = serialAt(tma, 2, 6);
        if (n >= 0)
            wide->taken[size_t(n)] = true;
    }
}

std::optional<QString> TmaAllocator::allocate(const QString &sign, const QString &middle)
{
    if (sign.isEmpty())
        return std::nullopt;
    const auto take = [this](Serials &s, const QString &prefix, int width) -> std::optional<QString> {
        // next only moves forward, so a serial skipped once is not offered again by this
        // allocator.
        while (s.next < s.taken.size() && s.taken[s.next])
            ++s.next;
        if (s.next >= s.taken.size())
            return std::nullopt;
        // The serial is zero-padded to the form's width: 5 with width 3 gives "005".
        const QString tma = prefix + QStringLiteral("%1").arg(qulonglong(s.next), width, 10, QLatin1Char('0'));
        markTaken(tma);
        return tma;
    };
    // The normal form is tried only when middle has four characters, that is, one sign digit plus
    // a three-character CP. When the normal form is full, or middle has another length, the wide
    // form is used.
    if (middle.size() == 4) {
        const QString prefix = sign + middle;
        if (const std::optional<QString> tma = take(serials(prefix, false), prefix, 3))
            return tma;
    }
    const QString prefix = sign + middle.left(1);
    return take(serials(prefix, true), prefix, 6);
}

TmaAllocator::Reader mainSessionTmaReader()
{
    return [](const QString &prefix, bool wide) {
        TNoteDataSet q;
        // Both forms read the same rows (TMA LIKE prefix%); the order is irrelevant because
        // serials() only marks them.
        if (wide) {
            q.setSql(QStringLiteral("SELECT TMA FROM MAIN WHERE TMA LIKE :PREFIX"));
        } else {
            q.addLine(QStringLiteral("SELECT TMA FROM MAIN "));
            q.addLine(QStringLiteral("WHERE TMA LIKE :PREFIX "));
            q.addLine(QStringLiteral("ORDER BY TMA "));
        }
        q.declareVariable(QStringLiteral("PREFIX"), db::VarType::String);
        q.setVariable(QStringLiteral("PREFIX"), QString(prefix + QStringLiteral("%")));
        q.OpenMain();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.fieldAsString(0);
        return rows;
    };
}

db::Statement mainSignalInsert(const QString &tma, const QString &name, qint64 idParameter, const QString &cp)
{
    // The parameter's kind is bound too, so that every signal of every
    // point runs the same statement text.
    db::Statement signal{QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND, F_HOUR, F_WRITING ,ACTION_ON, "
                                        "ACTION_OFF)\nVALUES(:TMA,:NAME,:CP,:H_CP,\n"),
                         {strBind(QStringLiteral("TMA"), tma), strBind(QStringLiteral("NAME"), name),
                          strBind(QStringLiteral("CP"), cp), strBind(QStringLiteral("H_CP"), cp)}};
    // The channel-link and device-link parameters get their KIND as a literal, and every other
    // parameter looks up its KIND by the bound id.
    if (idParameter == structure::ParameterChannelLink) {
        signal.text += QStringLiteral("906,");
    } else if (idParameter == structure::ParameterDeviceLink) {
        signal.text += QStringLiteral("905,");
    } else {
        signal.text += QStringLiteral("(SELECT KIND FROM C_COUNT_ALL_PARAMETERS WHERE ID=:ID_PARAMETER),");
        signal.binds << intBind(QStringLiteral("ID_PARAMETER"), idParameter);
    }
    // The remaining four columns always get 'T', 'T', 1 and 1.
    signal.text += QStringLiteral("\n'T','T',1,1)");
    return signal;
}

db::Statement pointParameterInsert(qint64 idPc, qint64 idParameter, const QString &tma)
{
    return {QStringLiteral("INSERT INTO C_POINTS_PARAMETERS(ID_PC, ID_PARAMETERS, TMA)\n"
                           "VALUES(:ID_PC, :ID_PARAMETERS, :TMA)"),
            {intBind(QStringLiteral("ID_PC"), idPc), intBind(QStringLiteral("ID_PARAMETERS"), idParameter),
             strBind(QStringLiteral("TMA"), tma)}};
}

db::Statement onLineRefresh()
{
    // No WHERE clause: ",<OnLineRefresh>" is appended to RETURN_ in every ON_LINE row.
    return {QStringLiteral("UPDATE ON_LINE SET RETURN_=RETURN_||',") + OnLineRefresh + QStringLiteral("'"), {}};
}

// --- the plan ------------------------------------------------------------------------

std::variant<PointPlan, Refusal> buildPointPlan(const PointDraft &draft)
{
    // Checks that need no database: factors, duplicates.
    QList<structure::TFactorValues> factors;
    // Devices are checked in draft order; the first bad factor refuses the whole plan.
    for (const PointDevice &d : draft.devices) {
        QString message;
        const std::optional<structure::TFactorValues> f = parseFactors(d, &message);
        if (!f)
            return Refusal{message, {}};
        factors << *f;
    }
    // Only the first duplicate is reported.
    const QStringList duplicates = duplicateParameterMessages(draft.parameters);
    if (!duplicates.isEmpty())
        return Refusal{duplicates.first(), {}};

    QList<qint64> checkedIds;
    for (const PointParameter &p : draft.parameters)
        if (p.checked)
            checkedIds << p.idParameter;
    // Signs are read only for checked parameters.
    const QHash<qint64, QString> signs = readParameterSigns(checkedIds);

    PointPlan plan;
    // The key is read before any write, so another workplace may take it first. The insert then
    // clashes, and createPoint plans again with a new key.
    plan.pointId = readMaxKey(QStringLiteral("C_POINTS"), QStringLiteral("ID_POINT")) + 1;
    plan.pointInsert = {QStringLiteral("INSERT INTO C_POINTS(ID_POINT, NAME, CP) VALUES( \n:ID_POINT,\n:NAME,:CP) "),
                        {intBind(QStringLiteral("ID_POINT"), plan.pointId), strBind(QStringLiteral("NAME"), draft.name),
                         strBind(QStringLiteral("CP"), draft.cp)}};

    const QString point = QString::number(plan.pointId);
    for (const PointTransformer &t : draft.transformers) {
        // Only a transformer that is still free is taken.
        const QString id = QString::number(t.id);
        // Because of "ID_POINT IS NULL", an update affects no row when the transformer was taken
        // meanwhile; createPoint refuses unless exactly one row changes.
        plan.transformers << db::Statement{
            t.kind == TransformerKind::Voltage
                ? QStringLiteral(" UPDATE C_TRANS_VOLTAGE SET ID_POINT=") + point + QStringLiteral(" WHERE ID_TRANS_VOLTAGE=") +
                      id + QStringLiteral(" AND ID_POINT IS NULL")
                : QStringLiteral(" UPDATE C_TRANS_CURRENT SET ID_POINT=") + point + QStringLiteral(" WHERE ID_TRANS_CURRENT=") +
                      id + QStringLiteral(" AND ID_POINT IS NULL"),
            {}};
    }

    // Each plan gets a new allocator, so a retry reads the addresses again.
    TmaAllocator tmas(mainSessionTmaReader());
    const QString middle = normalizedSecondSign(draft.secondSign) + draft.cp;
    // Each device's link key is the previous one plus 1, starting from the current maximum.
    qint64 idPc = readMaxKey(QStringLiteral("C_POINTS_COUNTS"), QStringLiteral("ID_PC"));
    for (int d = 0; d < draft.devices.size(); ++d) {
        const PointDevice &device = draft.devices.at(d);
        ++idPc;
        // Writes five factor rows, ID_FACTOR 0 to 4, for each device; factor 0 is always 1.0.
        for (int f = 0; f < 5; ++f)
            plan.links << db::Statement{QStringLiteral("INSERT INTO C_FACTORS(ID_FACTOR, ID_PC, VALUE_)\n"
                                                       "VALUES(:ID_FACTOR, :ID_PC, :VALUE)"),
                                        {intBind(QStringLiteral("ID_FACTOR"), f), intBind(QStringLiteral("ID_PC"), idPc),
                                         {QStringLiteral("VALUE"), db::VarType::Float, f == 0 ? 1.0 : factors[d][f]}}};
        plan.links << db::Statement{QStringLiteral("INSERT INTO C_POINTS_COUNTS(ID_PC,ID_POINT, ID_COUNT)\n"
                                                   "VALUES(:ID_PC,:ID_POINT,:ID_COUNT)"),
                                    {intBind(QStringLiteral("ID_PC"), idPc), intBind(QStringLiteral("ID_POINT"), plan.pointId),
                                     intBind(QStringLiteral("ID_COUNT"), device.idCount)}};
        for (const PointParameter &p : draft.parameters) {
            // A checked parameter is linked only under the device it belongs to.
            if (!p.checked || p.idCount != device.idCount)
                continue;
            const QString sign = signs.value(p.idParameter, structure::DefaultParameterSign);
            if (sign.isEmpty())
                return Refusal{structure::MsgBadParameterKind, QStringLiteral("ID=") + QString::number(p.idParameter)};
            const std::optional<QString> tma = tmas.allocate(sign, middle);
            // Any address that is not eight characters long refuses the plan as well.
            if (!tma || tma->size() != 8)
                return Refusal{QStringLiteral("Нет свободного логического адреса для параметра %1 (адреса %2...)")
                                   .arg(p.name, sign + middle),
                               QStringLiteral("ID=") + QString::number(p.idParameter)};
            plan.tmas << *tma;
            const db::Statement signal =
                mainSignalInsert(*tma, draft.name.left(PointNameLength) + QStringLiteral(" ") + p.shortName, p.idParameter, draft.cp);
            plan.links << signal;
            plan.links << pointParameterInsert(idPc, p.idParameter, *tma);
        }
    }
    plan.notify = onLineRefresh();
    return plan;
}

// --- the creation ------------------------------------------------------------------

namespace {

// A device of the draft that a point holds already (read inside the unit,
// after the first write: on the embedded database the write lock is held).
std::optional<Refusal> takenDevice(const PointDraft &draft)
{
    // A draft without devices has nothing to check.
    if (draft.devices.isEmpty())
        return std::nullopt;
    QList<qint64> ids;
    for (const PointDevice &d : draft.devices)
        ids << d.idCount;
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT C_POINTS_COUNTS.ID_COUNT, C_POINTS.NAME FROM C_POINTS_COUNTS, C_POINTS"));
    q.addLine(QStringLiteral("WHERE C_POINTS_COUNTS.ID_POINT=C_POINTS.ID_POINT AND C_POINTS_COUNTS.ID_COUNT IN (") +
              idList(ids) + QStringLiteral(")"));
    q.OpenMain();
    // Only the first row is used. Its device is named from the draft when found, otherwise by its
    // id.
    if (q.eof())
        return std::nullopt;
    const qint64 id = q.fieldAsInteger(0);
    const QString pointName = q.fieldAsString(1);
    for (const PointDevice &d : draft.devices)
        if (d.idCount == id)
            return Refusal{deviceTakenMessage(d.name, pointName), {}};
    return Refusal{deviceTakenMessage(QString::number(id), pointName), {}};
}

} // namespace

bool isKeyClash(const db::DbError &e)
{
    // Error codes 1 and 54, or messages starting with ORA-00001 or ORA-00054, count as clashes
    // that are worth another attempt.
    return e.code == 1 || e.code == 54 || e.message.startsWith(QLatin1String("ORA-00001")) ||
           e.message.startsWith(QLatin1String("ORA-00054"));
}


CreateOutcome createPoint(const PointDraft &draft, int maxAttempts, const std::function<void(int)> &afterPlanning)
{
    CreateOutcome out;
    if (!WriteEnabled) {
        out.refusal = Refusal{QStringLiteral("Запись в базу данных сейчас запрещена: точка учета не может быть создана."), {}};
        return out;
    }
    // Every attempt builds the plan again from scratch, with new keys and new addresses.
    for (out.attempts = 1; out.attempts <= maxAttempts; ++out.attempts) {
        try {
            std::variant<PointPlan, Refusal> built = buildPointPlan(draft);
            if (Refusal *r = std::get_if<Refusal>(&built)) {
                out.refusal = *r;
                return out;
            }
            const PointPlan &plan = std::get<PointPlan>(built);
            // afterPlanning runs with the attempt number between planning and the first write.
            if (afterPlanning)
                afterPlanning(out.attempts);
            TWriteUnit unit;
            unit.execute(plan.pointInsert);
            if (std::optional<Refusal> taken = takenDevice(draft)) {
                out.refusal = taken;
                return out;   // the unit rolls back
            }
            for (int i = 0; i < plan.transformers.size(); ++i) {
                // The update must change exactly one row; any other count means another point
                // holds the transformer.
                if (unit.execute(plan.transformers.at(i)) != 1) {
                    out.refusal = Refusal{transformerTakenMessage(draft.transformers.at(i)), {}};
                    return out;
                }
            }
            unit.execute(plan.links);
            unit.execute(plan.notify);
            unit.commit();
            out.ok = true;
            out.pointId = plan.pointId;
            return out;
        } catch (const db::DbError &e) {
            out.error = e.message;
            out.statement = e.statement;
            // Any other error, or a clash on the last attempt, returns with the error text and
            // statement; ok stays false.
            if (!isKeyClash(e) || out.attempts == maxAttempts)
                return out;
        }
    }
    // Reached only when maxAttempts is below 1; then nothing was tried and attempts is 1.
    return out;
}

} // namespace devices
