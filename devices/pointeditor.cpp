/*
 * Loads one metering point into editable lists and saves the edits as one write unit. The point's
 * data is its devices with their links, the parameter items of every device, the raw-data flags,
 * the factors and both kinds of transformer. load() reads in a fixed order and, last of all, keeps
 * a text image of the point's stored rows. The list methods only mark edits (removed, checked,
 * detach, added with idPc 0). save() turns the edits into a plan of statements, then runs the
 * header update guarded by the values it read, compares a fresh image with the kept one and checks
 * that added devices are still free. Only then does it write and commit, planning again when
 * another workstation's key clashes.
 */
#include "devices/pointeditor.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/writeunit.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace devices {

namespace {

// Every bind of the statements built below goes through these two helpers, so a name always gets
// the same type as its column.
db::Bind intBind(const QString &name, qint64 v)
{
    return {name, db::VarType::Integer, QVariant(v)};
}
db::Bind strBind(const QString &name, const QString &v)
{
    return {name, db::VarType::String, QVariant(v)};
}

// The ID_COUNT_REAL_TYPE value that hasImpulseDevice looks for among the loaded devices.
constexpr qint64 ImpulseDeviceType = 300;

// Opens a read, showing a failure with its statement; false then.
bool openShowing(TNoteDataSet &q)
{
    // Errors are shown here with the statement text rather than thrown, so each loader just skips
    // its rows and its list stays as cleared.
    try {
        q.OpenMain();
        return true;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return false;
    }
}

void bindPoint(TNoteDataSet &q, const QString &name, qint64 point)
{
    q.declareVariable(name, db::VarType::Integer);
    q.setVariable(name, point);
}

} // namespace

// Returned by removeDevice while any item of that device is still checked; the \r characters break
// the message into lines.
const QString PointEditor::MsgDeviceHasParameters = QStringLiteral(
    "Не могу удалить счетчик, так как с него снимаются данные!\rУдалите сначала данные (смотри внизу),\r"
    "снимаемые со счетчика для данной точки учета!");

QString PointEditor::removeDeviceQuestion(const EditorDevice &d)
{
    // The first placeholder takes the install place and the second the device's name, in that
    // order.
    return QStringLiteral("Удалить устройство %1 инв. № %2 ?").arg(d.place, d.name);
}

QString PointEditor::releaseQuestion(const TPointParamItem &item)
{
    return QStringLiteral("Вы больше не хотите иметь данные с параметра\r") + item.name
           + QStringLiteral(". Инв. № счетчика: ") + item.deviceName;
}

// --- loading -------------------------------------------------------------------

void PointEditor::load(qint64 point)
{
    // pointId is set first because every loader binds it as :ID_POINT.
    pointId = point;
    // The devices must be loaded first, because loadParameters builds items per device and
    // loadGrids names raw rows by each device's link.
    loadDevices();
    loadParameters();
    loadHeader();
    loadGrids();
    loadTransformers();
    // The image is read last and, unlike the loaders, readImage throws, so its failure is handled
    // here.
    try {
        m_image = readImage(pointId);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        // A fresh image always contains the four section titles, so an empty one never matches it;
        // save then refuses with the changed-elsewhere message.
        m_image.clear();
    }
}

void PointEditor::loadDevices()
{
    devices.clear();
    // Outer joins: a device without a version or state is listed too, so
    // that it can still be taken off the point.
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT C_COUNTS.NAME N_C, INSTALL_PLEACE, FACTORY_NUMBER, ID_COUNT_REAL_TYPE,"));
    q.addLine(QStringLiteral(" NUMBERACCESSION, C_POINTS_COUNTS.ID_COUNT, C_POINTS_COUNTS.ID_PC, C_COUNT_TYPE.NAME N_T,"
                             "C_COUNT_CONDITIONS.CONDITION COND"));
    q.addLine(QStringLiteral("FROM C_POINTS_COUNTS, C_COUNTS, C_COUNT_TYPE,C_COUNT_CONDITIONS"));
    q.addLine(QStringLiteral("WHERE C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT(+) AND"));
    q.addLine(QStringLiteral("C_COUNTS.ID_COUNT_TYPE = C_COUNT_TYPE.ID_COUNT_TYPE(+) AND"));
    q.addLine(QStringLiteral("C_COUNTS.CONDITION = C_COUNT_CONDITIONS.ID(+) AND"));
    q.addLine(QStringLiteral("C_POINTS_COUNTS.ID_POINT = :ID_POINT"));
    q.addLine(QStringLiteral("ORDER BY C_POINTS_COUNTS.ID_PC"));
    bindPoint(q, QStringLiteral("ID_POINT"), pointId);
    if (!openShowing(q))
        return;
    // Each row becomes an EditorDevice with a nonzero idPc, which marks it as stored. addDevice
    // leaves idPc at 0 for devices that exist only on screen.
    for (; !q.eof(); q.next()) {
        EditorDevice d;
        d.idCount = q.fieldAsInteger(QStringLiteral("ID_COUNT"));
        d.idPc = q.fieldAsInteger(QStringLiteral("ID_PC"));
        d.name = q.fieldAsString(QStringLiteral("N_C"));
        d.place = q.fieldAsString(QStringLiteral("INSTALL_PLEACE"));
        d.condition = q.fieldAsString(QStringLiteral("COND"));
        d.version = q.fieldAsString(QStringLiteral("N_T"));
        d.factoryNumber = q.fieldAsString(QStringLiteral("FACTORY_NUMBER"));
        d.accession = q.fieldAsString(QStringLiteral("NUMBERACCESSION"));
        d.realType = q.fieldAsInteger(QStringLiteral("ID_COUNT_REAL_TYPE"));
        devices << d;
    }
}

void PointEditor::loadParameters()
{
    // Items are rebuilt from the device list, so they follow the order of devices, and within each
    // device the order of loadDeviceParameters.
    params.clear();
    // The stored point parameters of the point: device -> parameter -> TMA.
    QHash<QPair<qint64, qint64>, QString> taken;
    {
        TNoteDataSet q;
        q.addLine(QStringLiteral("SELECT ID_COUNT, ID_PARAMETERS, C_POINTS_PARAMETERS.TMA"));
        q.addLine(QStringLiteral("FROM C_POINTS_PARAMETERS, C_POINTS_COUNTS"));
        q.addLine(QStringLiteral("  WHERE ID_POINT=:ID_POINT"));
        q.addLine(QStringLiteral("    AND C_POINTS_COUNTS.ID_PC = C_POINTS_PARAMETERS.ID_PC"));
        bindPoint(q, QStringLiteral("ID_POINT"), pointId);
        if (openShowing(q))
            for (; !q.eof(); q.next()) {
                // The key is (ID_COUNT, ID_PARAMETERS); when a pair has several rows, only the TMA
                // of the first row read is kept.
                const QPair<qint64, qint64> key{q.fieldAsInteger(0), q.fieldAsInteger(1)};
                if (!taken.contains(key))
                    taken.insert(key, q.fieldAsString(2).left(10));
            }
    }
    // A failed read of one device's parameters is shown and leaves that device without items,
    // while the other devices still get theirs.
    for (const EditorDevice &d : devices) {
        QList<PointParameter> list;
        try {
            list = loadDeviceParameters(d.idCount, d.name);
        } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement);
        }
        for (const PointParameter &p : list) {
            TPointParamItem item;
            item.idCount = d.idCount;
            item.idParameter = p.idParameter;
            item.kind = p.kind;
            item.deviceName = d.name;
            item.place = d.place;
            item.name = p.name;
            item.shortName = p.shortName;
            // An item found among the stored pairs starts checked and carries its TMA. Every other
            // item starts unchecked with an empty TMA, which hasChanges and buildPlan take to mean
            // "not stored".
            const auto it = taken.constFind({d.idCount, p.idParameter});
            if (it != taken.constEnd()) {
                item.tma = *it;
                item.checked = true;
            }
            params << item;
        }
    }
}

void PointEditor::loadHeader()
{
    // found stays false unless the C_POINTS row exists, and save refuses to write while it is
    // false.
    found = false;
    stored = {};
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT * FROM C_POINTS WHERE ID_POINT=:ID_POINT"));
    bindPoint(q, QStringLiteral("ID_POINT"), pointId);
    if (openShowing(q) && !q.eof()) {
        found = true;
        stored.name = q.fieldAsString(QStringLiteral("NAME"));
        stored.cp = q.fieldAsString(QStringLiteral("CP"));
        // A NULL column leaves questionPoint as a null QVariant; headerUpdate then keeps the
        // column and guards it with IS NULL.
        if (!q.fieldIsNull(QStringLiteral("ID_QUESTION_POINT")))
            stored.questionPoint = q.fieldAsInteger(QStringLiteral("ID_QUESTION_POINT"));
    }
    TNoteDataSet c;
    c.setSql(QStringLiteral("SELECT ID_PROFIL_COMMAND FROM C_POINTS_PROFIL WHERE ID_POINT=:ID_POINT"));
    bindPoint(c, QStringLiteral("ID_POINT"), pointId);
    // The profile command is set only when a C_POINTS_PROFIL row exists and its value is not NULL.
    if (openShowing(c) && !c.eof() && !c.fieldIsNull(0))
        stored.command = c.fieldAsInteger(0);
    // header is the copy the dialog edits. stored keeps the values as read, for hasChanges and for
    // the guard in headerUpdate.
    header = stored;
}

void PointEditor::loadGrids()
{
    raws.clear();
    factors.clear();
    // Names shown in the raw-data grid: devices by link, parameters with
    // the name of their factor kind.
    QHash<qint64, QString> deviceOfLink;
    // Maps each link key to its device name, so each raw row can show the device it belongs to.
    for (const EditorDevice &d : devices)
        deviceOfLink.insert(d.idPc, d.name);
    QHash<qint64, QPair<QString, QString>> parameterNames;
    {
        TNoteDataSet q;
        q.addLine(QStringLiteral("SELECT c_count_all_parameters.id ID, c_count_all_parameters.NAME,"));
        q.addLine(QStringLiteral("       c_kind_factors.NAME NAMEKIND"));
        q.addLine(QStringLiteral("  FROM c_count_all_parameters, c_kind_factors"));
        q.addLine(QStringLiteral(" WHERE ((c_count_all_parameters.id_factor = c_kind_factors.id_factor))"));
        q.addLine(QStringLiteral("   AND c_count_all_parameters.id IN (SELECT ID_PARAMETERS FROM C_POINTS_PARAMETERS"));
        q.addLine(QStringLiteral("   WHERE id_pc in (select id_pc from c_points_counts where id_point=:ID_POINT))"));
        bindPoint(q, QStringLiteral("ID_POINT"), pointId);
        // A parameter missing from this read gets empty names in the raw grid, because value() on
        // an absent key gives an empty pair.
        if (openShowing(q))
            for (; !q.eof(); q.next())
                parameterNames.insert(q.fieldAsInteger(0), {q.fieldAsString(1), q.fieldAsString(2)});
    }
    {
        TNoteDataSet q;
        q.addLine(QStringLiteral("SELECT C_POINTS_PARAMETERS.* from C_POINTS_PARAMETERS"));
        q.addLine(QStringLiteral("where id_pc in "));
        q.addLine(QStringLiteral("(select id_pc from c_points_counts where id_point=:ID_POINT)"));
        q.addLine(QStringLiteral("ORDER BY ID_PC, ID_PARAMETERS"));
        bindPoint(q, QStringLiteral("ID_POINT"), pointId);
        if (openShowing(q))
            for (; !q.eof(); q.next()) {
                EditorRaw r;
                r.idPc = q.fieldAsInteger(QStringLiteral("ID_PC"));
                r.idParameter = q.fieldAsInteger(QStringLiteral("ID_PARAMETERS"));
                r.tma = q.fieldAsString(QStringLiteral("TMA"));
                r.deviceName = deviceOfLink.value(r.idPc);
                r.parameterName = parameterNames.value(r.idParameter).first;
                r.kindName = parameterNames.value(r.idParameter).second;
                // Both flags start from F_WRITE_RAW being "T". Only a row whose writeRaw later
                // differs from stored counts as changed, and only such a row gets an UPDATE.
                r.stored = r.writeRaw = q.fieldAsString(QStringLiteral("F_WRITE_RAW")) == QLatin1String("T");
                raws << r;
            }
    }
    {
        TNoteDataSet q;
        q.addLine(
            QStringLiteral("SELECT C_FACTORS.*, C_KIND_FACTORS.NAME NAMEKIND, C_COUNTS.NAME, C_COUNTS.INSTALL_PLEACE,"
                           " C_POINTS_COUNTS.ID_COUNT"));
        q.addLine(QStringLiteral("FROM C_FACTORS, C_KIND_FACTORS, C_POINTS_COUNTS, C_COUNTS"));
        q.addLine(QStringLiteral("WHERE ((C_FACTORS.ID_FACTOR = C_KIND_FACTORS.ID_FACTOR))"));
        q.addLine(QStringLiteral("AND C_FACTORS.ID_PC=C_POINTS_COUNTS.ID_PC"));
        q.addLine(QStringLiteral("AND C_COUNTS.ID_COUNT=C_POINTS_COUNTS.ID_COUNT"));
        q.addLine(QStringLiteral("AND C_POINTS_COUNTS.ID_POINT=:ID_POINT"));
        q.addLine(QStringLiteral("ORDER BY C_FACTORS.ID_PC,C_FACTORS.ID_FACTOR"));
        bindPoint(q, QStringLiteral("ID_POINT"), pointId);
        if (openShowing(q))
            for (; !q.eof(); q.next()) {
                EditorFactor f;
                f.idCount = q.fieldAsInteger(QStringLiteral("ID_COUNT"));
                f.idFactor = int(q.fieldAsInteger(QStringLiteral("ID_FACTOR")));
                f.kindName = q.fieldAsString(QStringLiteral("NAMEKIND"));
                f.deviceName = q.fieldAsString(QStringLiteral("NAME"));
                f.place = q.fieldAsString(QStringLiteral("INSTALL_PLEACE"));
                // value is edited and stored keeps the read value. buildPlan updates only factors
                // whose value differs from stored.
                f.stored = f.value = q.fieldAsFloat(QStringLiteral("VALUE_"));
                factors << f;
            }
    }
}

namespace {

// Reads the point's transformers ordered by name. DECODE gives an empty text when the phase or
// type id is NULL, and otherwise looks up the phase and type names.
const QString VoltageTransformersSql = QStringLiteral(
    " SELECT ID_TRANS_VOLTAGE, NAME, NUMBER_SERIAL, DATE_CONTROL,           NUMBER_ACCESSION, FACTORTRANSFORMATION,    "
    "  "
    "                        DECODE(ID_PHASE,NULL,'',(SELECT PHASE FROM C_PHASE                \t WHERE "
    "C_TRANS_VOLTAGE.ID_PHASE=C_PHASE.ID_PHASE)) PHASE,     DECODE(ID_TRANS_VOLTAGE_TYPE,NULL,'',                   "
    "         \t  (SELECT NAME FROM C_TRANS_VOLTAGE_TYPE WHERE                          "
    "C_TRANS_VOLTAGE_TYPE.ID_TRANS_VOLTAGE_TYPE = C_TRANS_VOLTAGE.ID_TRANS_VOLTAGE_TYPE)) NAMET  FROM C_TRANS_VOLTAGE "
    "WHERE ID_POINT=:ID_POINT ORDER BY NAME");
const QString CurrentTransformersSql = QStringLiteral(
    " SELECT ID_TRANS_CURRENT, NAME, NUMBER_SERIAL, DATE_CONTROL,           NUMBER_ACCESSION, FACTORTRANSFORMATION,    "
    "  "
    "                        DECODE(ID_PHASE,NULL,'',(SELECT PHASE FROM C_PHASE                \t WHERE "
    "C_TRANS_CURRENT.ID_PHASE=C_PHASE.ID_PHASE)) PHASE,     DECODE(ID_TRANS_CURRENT_TYPE,NULL,'',                   "
    "         \t  (SELECT NAME FROM C_TRANS_CURRENT_TYPE WHERE                          "
    "C_TRANS_CURRENT_TYPE.ID_TRANS_CURRENT_TYPE = C_TRANS_CURRENT.ID_TRANS_CURRENT_TYPE)) NAMET  FROM C_TRANS_CURRENT "
    "WHERE ID_POINT=:ID_POINT ORDER BY NAME");

} // namespace

void PointEditor::loadTransformers()
{
    // Each transformer becomes seven texts: name, accession, serial, type name, phase, factor and
    // control date. On a failed read the list stays empty.
    const auto read = [this](const QString &sql, QList<QStringList> &rows) {
        rows.clear();
        TNoteDataSet q;
        q.setSql(sql);
        bindPoint(q, QStringLiteral("ID_POINT"), pointId);
        if (!openShowing(q))
            return;
        for (; !q.eof(); q.next()) {
            // The control date is shown as dd.MM.yyyy, or as an empty text when the date is not
            // valid (for example NULL).
            const QDateTime control = q.fieldAsDate(QStringLiteral("DATE_CONTROL"));
            rows << QStringList{q.fieldAsString(QStringLiteral("NAME")),
                                q.fieldAsString(QStringLiteral("NUMBER_ACCESSION")),
                                q.fieldAsString(QStringLiteral("NUMBER_SERIAL")),
                                q.fieldAsString(QStringLiteral("NAMET")),
                                q.fieldAsString(QStringLiteral("PHASE")),
                                q.fieldAsString(QStringLiteral("FACTORTRANSFORMATION")),
                                control.isValid() ? control.toString(QStringLiteral("dd.MM.yyyy")) : QString()};
        }
    };
    read(VoltageTransformersSql, voltage);
    read(CurrentTransformersSql, current);
}

QString PointEditor::readImage(qint64 point)
{
    QStringList lines;
    // Unlike openShowing, OpenMain here is not caught, so a failed section read makes the whole
    // readImage throw.
    const auto read = [&](const QString &title, const QStringList &sql) {
        TNoteDataSet q;
        q.sql() = sql;
        bindPoint(q, QStringLiteral("ID_POINT"), point);
        q.OpenMain();
        lines << title;
        for (; !q.eof(); q.next()) {
            QStringList cells;
            // A row becomes its cells joined by '|', with NULL shown as "<null>". For example, a
            // link row with ID_PC 7 and ID_COUNT 12 gives "7|12".
            for (int i = 0; i < q.fieldCount(); ++i)
                cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
            lines << cells.join(u'|');
        }
    };
    read(QStringLiteral("command"),
         {QStringLiteral("SELECT ID_PROFIL_COMMAND FROM C_POINTS_PROFIL WHERE ID_POINT=:ID_POINT")});
    // Every section is ordered by its keys, so two images of unchanged rows compare equal text for
    // text.
    read(QStringLiteral("links"),
         {QStringLiteral("SELECT ID_PC, ID_COUNT FROM C_POINTS_COUNTS WHERE ID_POINT=:ID_POINT ORDER BY ID_PC")});
    read(QStringLiteral("factors"),
         {QStringLiteral("SELECT ID_PC, ID_FACTOR, VALUE_ FROM C_FACTORS WHERE ID_PC IN"),
          QStringLiteral("(SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=:ID_POINT) ORDER BY ID_PC, ID_FACTOR")});
    read(QStringLiteral("parameters"),
         {QStringLiteral("SELECT ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW FROM C_POINTS_PARAMETERS WHERE ID_PC IN"),
          QStringLiteral(
              "(SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=:ID_POINT) ORDER BY ID_PC, ID_PARAMETERS, TMA")});
    return lines.join(u'\n');
}

// --- rules of the lists ---------------------------------------------------------

QList<qint64> PointEditor::countIds() const
{
    // Only devices with a stored link (idPc not 0) are counted, so devices added on screen are
    // left out.
    QList<qint64> ids;
    for (const EditorDevice &d : devices)
        if (d.idPc != 0)
            ids << d.idCount;
    return ids;
}

QString PointEditor::countIdList() const
{
    QStringList parts;
    for (qint64 id : countIds())
        parts << QString::number(id);
    // For ids 12 and 40 this gives "(12,40)"; with no stored link it gives "()".
    return QStringLiteral("(") + parts.join(u',') + QStringLiteral(")");
}

bool PointEditor::hasImpulseDevice() const
{
    // Devices marked removed do not count, even though they stay in the list until the save.
    for (const EditorDevice &d : devices)
        if (d.realType == ImpulseDeviceType && !d.removed)
            return true;
    return false;
}

int PointEditor::deviceIndex(qint64 idCount) const
{
    // Returns the first device with that id, or -1 when none has it.
    for (int i = 0; i < devices.size(); ++i)
        if (devices.at(i).idCount == idCount)
            return i;
    return -1;
}

bool PointEditor::addDevice(const PointDevice &device, const structure::TFactorValues &values)
{
    // A device already in the list, whether stored, removed or added, is refused with false and
    // nothing changes.
    if (deviceIndex(device.idCount) >= 0)
        return false;
    // idPc stays 0, which marks the device as added on screen for removeDevice, hasChanges and
    // buildPlan.
    EditorDevice d;
    d.idCount = device.idCount;
    d.name = device.name;
    d.accession = device.accession;
    {
        TNoteDataSet q;
        q.addLine(QStringLiteral(
            "SELECT C_COUNTS.NAME, INSTALL_PLEACE, FACTORY_NUMBER, ID_COUNT_REAL_TYPE, NUMBERACCESSION,"));
        q.addLine(QStringLiteral(" C_COUNT_TYPE.NAME N_T, C_COUNT_CONDITIONS.CONDITION COND"));
        q.addLine(QStringLiteral("FROM C_COUNTS, C_COUNT_TYPE, C_COUNT_CONDITIONS"));
        q.addLine(QStringLiteral("WHERE C_COUNTS.ID_COUNT_TYPE = C_COUNT_TYPE.ID_COUNT_TYPE(+)"));
        q.addLine(QStringLiteral("AND C_COUNTS.CONDITION = C_COUNT_CONDITIONS.ID(+) AND C_COUNTS.ID_COUNT=:ID_COUNT"));
        q.declareVariable(QStringLiteral("ID_COUNT"), db::VarType::Integer);
        q.setVariable(QStringLiteral("ID_COUNT"), device.idCount);
        // When the read fails or finds no row, the device keeps the name and accession it was
        // given, and its other fields stay default.
        if (openShowing(q) && !q.eof()) {
            d.name = q.fieldAsString(QStringLiteral("NAME"));
            d.place = q.fieldAsString(QStringLiteral("INSTALL_PLEACE"));
            d.factoryNumber = q.fieldAsString(QStringLiteral("FACTORY_NUMBER"));
            d.realType = q.fieldAsInteger(QStringLiteral("ID_COUNT_REAL_TYPE"));
            d.accession = q.fieldAsString(QStringLiteral("NUMBERACCESSION"));
            d.version = q.fieldAsString(QStringLiteral("N_T"));
            d.condition = q.fieldAsString(QStringLiteral("COND"));
        }
    }
    devices << d;
    QHash<int, QString> kindNames;
    {
        TNoteDataSet q;
        q.setSql(QStringLiteral("SELECT ID_FACTOR, NAME FROM C_KIND_FACTORS"));
        if (openShowing(q))
            for (; !q.eof(); q.next())
                kindNames.insert(int(q.fieldAsInteger(0)), q.fieldAsString(1));
    }
    // Five factor rows, ids 0 to 4. Row 0 is always 1.0, and rows 1 to 4 take values[1] to
    // values[4]. stored equals value, so the edit checks only see later changes, and buildPlan
    // inserts all five rows.
    for (int f = 0; f < 5; ++f) {
        EditorFactor row;
        row.idCount = d.idCount;
        row.idFactor = f;
        row.kindName = kindNames.value(f);
        row.deviceName = d.name;
        row.place = d.place;
        row.value = f == 0 ? 1.0 : values[f];
        row.stored = row.value;
        factors << row;
    }
    // The new device's items are added unchecked and without a TMA.
    try {
        for (const PointParameter &p : loadDeviceParameters(d.idCount, d.name)) {
            TPointParamItem item;
            item.idCount = d.idCount;
            item.idParameter = p.idParameter;
            item.kind = p.kind;
            item.deviceName = d.name;
            item.place = d.place;
            item.name = p.name;
            item.shortName = p.shortName;
            params << item;
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
    return true;
}

std::optional<QString> PointEditor::removeDevice(int index)
{
    // An index outside the list is ignored.
    if (index < 0 || index >= devices.size())
        return std::nullopt;
    const qint64 id = devices.at(index).idCount;
    // Any checked item of the device blocks removal, so no kept signal is left pointing at a link
    // that is about to be deleted.
    for (const TPointParamItem &p : params)
        if (p.idCount == id && p.checked)
            return MsgDeviceHasParameters;
    // A device that was never stored is removed outright, together with its items and factors, so
    // the save writes nothing for it.
    if (devices.at(index).idPc == 0) {
        // Added on screen only: gone again.
        devices.removeAt(index);
        params.removeIf([id](const TPointParamItem &p) { return p.idCount == id; });
        factors.removeIf([id](const EditorFactor &f) { return f.idCount == id; });
        return std::nullopt;
    }
    // A stored device is only marked. buildPlan later deletes its factors and link, and
    // restoreDevice can clear the mark before then.
    devices[index].removed = true;
    return std::nullopt;
}

void PointEditor::restoreDevice(int index)
{
    if (index >= 0 && index < devices.size())
        devices[index].removed = false;
}

bool PointEditor::itemShown(int item) const
{
    // Items whose device is not in the list still count as shown; only the items of a device
    // marked removed are hidden.
    const int d = deviceIndex(params.at(item).idCount);
    return d < 0 || !devices.at(d).removed;
}

void PointEditor::setAllChecked(bool checked)
{
    // Hidden items keep their state, so ticking all never checks a parameter of a removed device.
    for (int i = 0; i < params.size(); ++i)
        if (itemShown(i))
            params[i].checked = checked;
}

bool PointEditor::isParameterChecked(qint64 idParameter) const
{
    // Checks every item of every device, which is how one device's stored signal is kept while
    // another device takes the same parameter.
    for (const TPointParamItem &p : params)
        if (p.checked && p.idParameter == idParameter)
            return true;
    return false;
}

QList<int> PointEditor::releasedItems() const
{
    // Lists the stored items that nobody takes any more. For example, a parameter stored on device
    // A, unchecked and not detached, with no item of device B checked for it, is listed. buildPlan
    // deletes both its MAIN row and its point parameter.
    QList<int> out;
    for (int i = 0; i < params.size(); ++i) {
        const TPointParamItem &p = params.at(i);
        if (!p.tma.isEmpty() && !p.checked && !p.detach && !isParameterChecked(p.idParameter))
            out << i;
    }
    return out;
}

bool PointEditor::hasChanges() const
{
    // The header is compared field by field with the values read at load.
    if (header.name != stored.name || header.cp != stored.cp || header.questionPoint != stored.questionPoint
        || header.command != stored.command)
        return true;
    for (const EditorDevice &d : devices)
        if (d.idPc == 0 || d.removed)
            return true;
    for (const EditorFactor &f : factors)
        if (f.value != f.stored)
            return true;
    for (const EditorRaw &r : raws)
        if (r.writeRaw != r.stored)
            return true;
    for (const TPointParamItem &p : params)
        if (p.checked == p.tma.isEmpty() || !p.boundTma.isEmpty() || p.detach)
            return true;
    return false;
}

QString PointEditor::duplicateMessage() const
{
    // Only the first pair found is reported; i runs before j, and both items must be checked and
    // take the same parameter.
    for (int i = 0; i < params.size(); ++i) {
        const TPointParamItem &a = params.at(i);
        if (!a.checked)
            continue;
        for (int j = i + 1; j < params.size(); ++j) {
            const TPointParamItem &b = params.at(j);
            if (b.checked && b.idParameter == a.idParameter)
                return QStringLiteral(
                           "Нельзя снимать одинаковые данные с разных счетчиков\rв одной и той же точке учета! "
                           "Определитесь!\rПараметр ")
                       + a.name + QStringLiteral(". Инв. № счетчиков: ") + a.deviceName + QStringLiteral(",")
                       + b.deviceName;
        }
    }
    return {};
}

// --- the save --------------------------------------------------------------------

namespace {

// The header statement is kept apart from the other writes because save must see it change exactly
// one row before running them.
struct EditorPlan
{
    db::Statement header;        // must change one row
    QList<db::Statement> writes; // everything else, in order
    QList<qint64> addedDevices;
};

// table is joined into the text, and the callers here pass only fixed table names.
db::Statement deleteByTma(const QString &table, const QString &tma)
{
    return {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE TMA =:TMA"),
            {strBind(QStringLiteral("TMA"), tma)}};
}

// The header update names the values it read: a row changed or deleted
// since then is not overwritten (no row changes).
db::Statement headerUpdate(qint64 point, const PointHeader &stored, const PointHeader &header)
{
    // CP is written only when the edited code is not empty, and ID_QUESTION_POINT only when it is
    // set; otherwise the stored column is kept.
    db::Statement s;
    s.text = QStringLiteral("UPDATE C_POINTS SET NAME=:NAME");
    s.binds << strBind(QStringLiteral("NAME"), header.name);
    if (!header.cp.isEmpty()) {
        s.text += QStringLiteral("\n, CP=:CP");
        s.binds << strBind(QStringLiteral("CP"), header.cp);
    }
    if (!header.questionPoint.isNull()) {
        s.text += QStringLiteral("\n, ID_QUESTION_POINT=:ID_QUESTION_POINT");
        s.binds << intBind(QStringLiteral("ID_QUESTION_POINT"), header.questionPoint.toLongLong());
    }
    s.text += QStringLiteral("\nWHERE ID_POINT=:ID_POINT");
    s.binds << intBind(QStringLiteral("ID_POINT"), point);
    // Appends one guard per read value. For example, stored name "A", empty code and null question
    // point give "AND NAME=:OLD_NAME AND (CP IS NULL OR CP='') AND ID_QUESTION_POINT IS NULL".
    const auto same = [&s](const QString &column, const QVariant &value, db::VarType type) {
        if (value.isNull()) {
            s.text += QStringLiteral(" AND ") + column + QStringLiteral(" IS NULL");
        } else if (type == db::VarType::String && value.toString().isEmpty()) {
            // An empty text is NULL on the server, an empty string elsewhere.
            s.text += QStringLiteral(" AND (") + column + QStringLiteral(" IS NULL OR ") + column
                      + QStringLiteral("='')");
        } else {
            s.text += QStringLiteral(" AND ") + column + QStringLiteral("=:OLD_") + column;
            s.binds << db::Bind{QStringLiteral("OLD_") + column, type, value};
        }
    };
    same(QStringLiteral("NAME"), stored.name, db::VarType::String);
    same(QStringLiteral("CP"), stored.cp, db::VarType::String);
    same(QStringLiteral("ID_QUESTION_POINT"), stored.questionPoint, db::VarType::Integer);
    return s;
}

std::variant<EditorPlan, Refusal> buildPlan(const PointEditor &e)
{
    EditorPlan plan;
    plan.header = headerUpdate(e.pointId, e.stored, e.header);
    // The profile row is replaced rather than updated: it is always deleted, and a new one is
    // inserted only when a command is chosen.
    plan.writes << db::Statement{QStringLiteral("DELETE FROM C_POINTS_PROFIL\nWHERE ID_POINT=:ID_POINT"),
                                 {intBind(QStringLiteral("ID_POINT"), e.pointId)}};
    if (!e.header.command.isNull())
        plan.writes << db::Statement{QStringLiteral("INSERT INTO C_POINTS_PROFIL(ID_POINT, ID_PROFIL_COMMAND)\n"
                                                    "VALUES(:ID_POINT,:ID_PROFIL_COMMAND)"),
                                     {intBind(QStringLiteral("ID_POINT"), e.pointId),
                                      intBind(QStringLiteral("ID_PROFIL_COMMAND"), e.header.command.toLongLong())}};

    // Links: stored ones keep their key, added ones get max + 1 in order.
    QHash<qint64, qint64> linkOf;
    // The maximum is read only when some device is new. For example, with a maximum of 57 and two
    // added devices in list order, they get 58 and 59.
    qint64 nextPc = 0;
    bool anyAdded = false;
    for (const EditorDevice &d : e.devices)
        anyAdded = anyAdded || d.idPc == 0;
    if (anyAdded)
        nextPc = readMaxKey(QStringLiteral("C_POINTS_COUNTS"), QStringLiteral("ID_PC"));
    for (const EditorDevice &d : e.devices)
        linkOf.insert(d.idCount, d.idPc != 0 ? d.idPc : ++nextPc);

    // Factors and raw-data flags of the stored rows.
    for (const EditorFactor &f : e.factors) {
        // Only stored, non-removed links get factor updates, because factors of added devices are
        // inserted in full below.
        const int d = e.deviceIndex(f.idCount);
        if (d < 0 || e.devices.at(d).idPc == 0 || e.devices.at(d).removed || f.value == f.stored)
            continue;
        plan.writes << db::Statement{
            QStringLiteral("UPDATE C_FACTORS SET VALUE_=:VALUE\nWHERE ID_PC=:ID_PC AND ID_FACTOR=:ID_FACTOR"),
            {{QStringLiteral("VALUE"), db::VarType::Float, f.value},
             intBind(QStringLiteral("ID_PC"), e.devices.at(d).idPc),
             intBind(QStringLiteral("ID_FACTOR"), f.idFactor)}};
    }
    // The key includes the TMA, so the flag of exactly one stored row is updated.
    for (const EditorRaw &r : e.raws) {
        if (r.writeRaw == r.stored)
            continue;
        plan.writes << db::Statement{QStringLiteral("UPDATE C_POINTS_PARAMETERS SET F_WRITE_RAW=:F_WRITE_RAW\n"
                                                    "WHERE ID_PC=:ID_PC AND ID_PARAMETERS=:ID_PARAMETERS AND TMA=:TMA"),
                                     {strBind(QStringLiteral("F_WRITE_RAW"),
                                              r.writeRaw ? QStringLiteral("T") : QStringLiteral("F")),
                                      intBind(QStringLiteral("ID_PC"), r.idPc),
                                      intBind(QStringLiteral("ID_PARAMETERS"), r.idParameter),
                                      strBind(QStringLiteral("TMA"), r.tma)}};
    }

    // Added devices: five factors and the link.
    for (const EditorDevice &d : e.devices) {
        // Only added devices get inserts here. The factors go before the link row, each with the
        // link key given out above.
        if (d.idPc != 0)
            continue;
        plan.addedDevices << d.idCount;
        const qint64 idPc = linkOf.value(d.idCount);
        for (const EditorFactor &f : e.factors) {
            if (f.idCount != d.idCount)
                continue;
            // Factor 0 is written as 1.0 whatever the row holds.
            plan.writes << db::Statement{QStringLiteral("INSERT INTO C_FACTORS(ID_FACTOR, ID_PC, VALUE_)\n"
                                                        "VALUES(:ID_FACTOR, :ID_PC, :VALUE)"),
                                         {intBind(QStringLiteral("ID_FACTOR"), f.idFactor),
                                          intBind(QStringLiteral("ID_PC"), idPc),
                                          {QStringLiteral("VALUE"),
                                           db::VarType::Float,
                                           f.idFactor == 0 ? 1.0 : f.value}}};
        }
        plan.writes << db::Statement{QStringLiteral("INSERT INTO C_POINTS_COUNTS(ID_PC,ID_POINT, ID_COUNT)\n"
                                                    "VALUES(:ID_PC,:ID_POINT,:ID_COUNT)"),
                                     {intBind(QStringLiteral("ID_PC"), idPc),
                                      intBind(QStringLiteral("ID_POINT"), e.pointId),
                                      intBind(QStringLiteral("ID_COUNT"), d.idCount)}};
    }

    // The parameters, in list order.
    QList<TPointParamItem> items = e.params;
    // Signs are read in one query for every checked item without a stored or bound TMA. The
    // take-over below may still give some of them a TMA, leaving their sign unused.
    QList<qint64> newIds;
    for (const TPointParamItem &p : items)
        if (p.checked && p.tma.isEmpty() && p.boundTma.isEmpty())
            newIds << p.idParameter;
    const QHash<qint64, QString> signs = readParameterSigns(newIds);
    // A single allocator for the whole plan, so two new signals of one save never get the same
    // serial.
    TmaAllocator tmas(mainSessionTmaReader());
    // The second sign, normalized, followed by the substation code. For example, sign "2" and a
    // three-character code give a 4-character middle, and with it the normal 8-character address
    // form.
    const QString middle = normalizedSecondSign(e.secondSign) + e.header.cp;
    const auto checkedAnywhere = [&items](qint64 id) {
        for (const TPointParamItem &p : items)
            if (p.checked && p.idParameter == id)
                return true;
        return false;
    };
    // The loop works on a copy of the items, because a take-over clears the TMA of another item,
    // and later iterations must see that.
    for (int i = 0; i < items.size(); ++i) {
        TPointParamItem &r = items[i];
        // A detached item loses only its point parameter row; its MAIN signal is kept.
        if (!r.tma.isEmpty() && !r.checked && r.detach) {
            plan.writes << deleteByTma(QStringLiteral("C_POINTS_PARAMETERS"), r.tma);
            r.tma.clear();
            continue;
        }
        // A stored TMA that no checked item takes is dropped from MAIN and from the point
        // parameters, and the item then continues as if it had none.
        if (!r.tma.isEmpty() && !checkedAnywhere(r.idParameter)) {
            plan.writes << deleteByTma(QStringLiteral("MAIN"), r.tma);
            plan.writes << deleteByTma(QStringLiteral("C_POINTS_PARAMETERS"), r.tma);
            r.tma.clear();
        }
        if (!r.checked)
            continue;
        const qint64 idPc = linkOf.value(r.idCount);
        // A bound TMA equal to the stored one needs no write. Otherwise the rows of both TMAs are
        // deleted and the bound one is inserted for this link with raw writing on.
        if (!r.boundTma.isEmpty()) {
            if (r.boundTma == r.tma)
                continue;
            if (!r.tma.isEmpty())
                plan.writes << deleteByTma(QStringLiteral("C_POINTS_PARAMETERS"), r.tma);
            plan.writes << deleteByTma(QStringLiteral("C_POINTS_PARAMETERS"), r.boundTma);
            plan.writes << db::Statement{QStringLiteral(
                                             "INSERT INTO C_POINTS_PARAMETERS(ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW)\n"
                                             "VALUES(:ID_PC, :ID_PARAMETERS, :TMA, 'T')"),
                                         {intBind(QStringLiteral("ID_PC"), idPc),
                                          intBind(QStringLiteral("ID_PARAMETERS"), r.idParameter),
                                          strBind(QStringLiteral("TMA"), r.boundTma)}};
            r.tma = r.boundTma;
            continue;
        }
        if (!r.tma.isEmpty())
            continue;
        // Take-over: the signal of the same parameter on another device of
        // the point moves to this one.
        for (int j = 0; j < items.size(); ++j) {
            // The first other item holding a TMA for the same parameter gives it up. Clearing that
            // item's TMA keeps it from being handed to a third item, and the UPDATE moves the
            // stored row to this link.
            if (j != i && items.at(j).idParameter == r.idParameter && !items.at(j).tma.isEmpty()) {
                r.tma = items.at(j).tma;
                items[j].tma.clear();
                break;
            }
        }
        if (!r.tma.isEmpty()) {
            plan.writes << db::Statement{QStringLiteral("UPDATE C_POINTS_PARAMETERS SET ID_PC=:ID_PC\nWHERE TMA=:TMA"),
                                         {intBind(QStringLiteral("ID_PC"), idPc),
                                          strBind(QStringLiteral("TMA"), r.tma)}};
            continue;
        }
        // A parameter missing from the sign read gets the default sign; an empty sign is refused
        // before anything is written.
        const QString sign = signs.value(r.idParameter, structure::DefaultParameterSign);
        if (sign.isEmpty())
            return Refusal{structure::MsgBadParameterKind, QStringLiteral("ID=") + QString::number(r.idParameter)};
        const std::optional<QString> tma = tmas.allocate(sign, middle);
        // Both address forms are 8 characters (1 + 4 + 3, or 1 + 1 + 6), so any other length, or
        // no free serial, refuses the plan.
        if (!tma || tma->size() != 8)
            return Refusal{structure::MsgBadTma, sign + middle};
        r.tma = *tma;
        // The signal's name is the edited point name cut to PointNameLength, then a space and the
        // parameter's short name.
        plan.writes << mainSignalInsert(*tma,
                                        e.header.name.left(PointNameLength) + QStringLiteral(" ") + r.shortName,
                                        r.idParameter,
                                        e.header.cp);
        plan.writes << pointParameterInsert(idPc, r.idParameter, *tma);
    }

    // Removed devices: factors, then the link.
    for (const EditorDevice &d : e.devices) {
        // Removed links are deleted last, after the parameter steps above have moved or deleted
        // the rows of their items. Factors go before the link row.
        if (d.idPc == 0 || !d.removed)
            continue;
        plan.writes << db::Statement{QStringLiteral("DELETE FROM C_FACTORS WHERE ID_PC=:ID_PC"),
                                     {intBind(QStringLiteral("ID_PC"), d.idPc)}};
        plan.writes << db::Statement{QStringLiteral("DELETE FROM C_POINTS_COUNTS WHERE ID_PC=:ID_PC"),
                                     {intBind(QStringLiteral("ID_PC"), d.idPc)}};
    }
    // The notification is the last write, so the polling server is told only once the rest of the
    // unit has run.
    plan.writes << onLineRefresh();
    return plan;
}

// An added device that some point holds already (read inside the unit).
std::optional<Refusal> takenDevice(const PointEditor &e, const QList<qint64> &added)
{
    // Any C_POINTS_COUNTS row for an added device means some point holds it. The outer join gives
    // an empty point name when the C_POINTS row is missing.
    for (qint64 id : added) {
        TNoteDataSet q;
        q.addLine(QStringLiteral("SELECT C_POINTS.NAME FROM C_POINTS_COUNTS, C_POINTS"));
        q.addLine(QStringLiteral(
            "WHERE C_POINTS_COUNTS.ID_POINT=C_POINTS.ID_POINT(+) AND C_POINTS_COUNTS.ID_COUNT=:ID_COUNT"));
        q.declareVariable(QStringLiteral("ID_COUNT"), db::VarType::Integer);
        q.setVariable(QStringLiteral("ID_COUNT"), id);
        q.OpenMain();
        if (!q.eof())
            return Refusal{deviceTakenMessage(e.devices.at(e.deviceIndex(id)).name, q.fieldAsString(0)), {}};
    }
    return std::nullopt;
}

} // namespace

EditorSaveOutcome PointEditor::save(const std::function<void(int)> &afterPlanning) const
{
    EditorSaveOutcome out;
    // No read or write happens while writing is disabled, or when the point was not found at load.
    if (!WriteEnabled) {
        out.refusal = Refusal{MsgWriteDisabled, {}};
        return out;
    }
    if (!found) {
        out.refusal = Refusal{MsgPointDeletedElsewhere, {}};
        return out;
    }
    constexpr int maxAttempts = 5;
    // Each attempt plans from fresh reads, so a retried plan gets new link keys and new addresses.
    for (out.attempts = 1; out.attempts <= maxAttempts; ++out.attempts) {
        try {
            // DbError from the reads inside buildPlan lands in the catch below, like failures of
            // the writes.
            std::variant<EditorPlan, Refusal> built = buildPlan(*this);
            if (Refusal *r = std::get_if<Refusal>(&built)) {
                out.refusal = *r;
                return out;
            }
            const EditorPlan &plan = std::get<EditorPlan>(built);
            // Runs after the reads of the plan and before any write.
            if (afterPlanning)
                afterPlanning(out.attempts);
            TWriteUnit unit;
            // A count other than 1 means the guarded values differ or the row is gone. The count
            // query decides which of the two messages is shown.
            if (unit.execute(plan.header) != 1) {
                TNoteDataSet q;
                q.setSql(QStringLiteral("SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=:ID_POINT"));
                bindPoint(q, QStringLiteral("ID_POINT"), pointId);
                q.OpenMain();
                out.refusal = Refusal{q.fieldAsInteger(0) > 0 ? MsgPointChangedElsewhere : MsgPointDeletedElsewhere, {}};
                return out; // the unit rolls back
            }
            // Compares the command, links, factors and point parameters with the image taken at
            // load, so rows that another workstation changed are not overwritten.
            if (readImage(pointId) != m_image) {
                out.refusal = Refusal{MsgPointChangedElsewhere, {}};
                return out;
            }
            // Checked inside the unit, after the header row has been updated and before any link
            // is inserted.
            if (std::optional<Refusal> taken = takenDevice(*this, plan.addedDevices)) {
                out.refusal = taken;
                return out;
            }
            // The writes run in plan order and then commit; every return before this point leaves
            // the unit uncommitted.
            unit.execute(plan.writes);
            unit.commit();
            out.ok = true;
            return out;
        } catch (const db::DbError &e) {
            out.error = e.message;
            out.statement = e.statement;
            // Only a key clash is retried, and only while attempts remain. Any other error, or the
            // last clash, returns with its message and statement.
            if (!isKeyClash(e) || out.attempts == maxAttempts)
                return out;
        }
    }
    return out;
}

} // namespace devices
