/*
 * Keeps the rows of one query in memory for a Qt table view, reading them in batches, and writes
 * edits back through the executor's write groups. open() runs the statement, maps each column to a
 * result field by name (-1 when absent), narrows number ranges to the declared precision and reads
 * the first batch; later batches arrive through fetchMore until the cursor ends and is dropped.
 * One row is edited at a time: entering edit saves a copy for cancel, setData parses editor input
 * into the row, and post checks the row and runs its statements in one write group.
 */
#include "platform/grid/gridmodel.h"

#include "platform/ui/prompt.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <QtCore/QSet>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace grid {

namespace {
// Raised by runWrites when the first statement of an update or delete changes no row.
const QString kNotFound = QStringLiteral(
    "Запись не найдена в базе данных. Возможно, ее изменил или удалил другой пользователь. Обновите данные.");
const QString kReadOnly = QStringLiteral("Данные открыты только для чтения: изменения не сохраняются.");
} // namespace

TGridModel::TGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TGridModel::~TGridModel() = default;

void TGridModel::setSql(const QString &sql)
{
    m_sql = sql;
}

void TGridModel::setTable(const QString &table, const QStringList &keyFields)
{
    m_table = table;
    m_keys.clear();
    for (const QString &k : keyFields)
        m_keys << k.toUpper();
}

void TGridModel::setTableFields(const QStringList &fields)
{
    m_tableFieldsWanted.clear();
    for (const QString &f : fields)
        m_tableFieldsWanted << f.toUpper();
}

void TGridModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Columns are mapped against the fields of the last open (all -1 before the first); open maps
    // them again.
    m_colField.fill(-1, m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_colField[c] = m_fields.indexOf(m_columns[c].field);
    endResetModel();
}

int TGridModel::columnOfField(const QString &field) const
{
    const QString f = field.toUpper();
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field == f)
            return c;
    return -1;
}

int TGridModel::columnOfTitle(const QString &title) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].title == title)
            return c;
    return -1;
}

// A list shared by several columns appears once, so it is loaded and closed once.
QList<std::shared_ptr<LookupList>> TGridModel::lookups() const
{
    QList<std::shared_ptr<LookupList>> out;
    for (const Column &c : m_columns)
        if (c.lookup && !out.contains(c.lookup))
            out << c.lookup;
    return out;
}

void TGridModel::setReadOnly(bool on)
{
    m_readOnly = on;
    // Every cell's flags depend on read-only, so the whole range is announced as changed.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    emit stateChanged();
}

bool TGridModel::isReadOnly() const
{
    // Also read-only when there is no executor or the executor refuses writes, whatever
    // setReadOnly set.
    return m_readOnly || !m_exec || !m_exec->canWrite();
}

int TGridModel::fieldIndex(const QString &field) const
{
    return m_fields.indexOf(field.toUpper());
}

void TGridModel::loadLookups()
{
    if (!m_exec)
        throw db::DbError(QStringLiteral("No database session"), m_sql);
    for (const auto &l : lookups())
        l->load(*m_exec->readSession());
    // Cells of lookup columns now show names from the freshly loaded lists.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

void TGridModel::open()
{
    if (!m_exec)
        throw db::DbError(QStringLiteral("No database session"), m_sql);
    // The reset spans the whole read, so the view never pairs rows with stale columns; on failure
    // the model is left empty and Inactive, and the error is rethrown.
    beginResetModel();
    m_query.reset();
    m_rows.clear();
    m_state = State::Inactive;
    m_editRow = -1;
    try {
        auto q = std::make_unique<db::Query>(m_exec->readSession());
        applyStatement(*q, Statement{m_sql, m_vars});
        q->execute();
        m_fields.clear();
        m_dateField.clear();
        for (int i = 0; i < q->fieldCount(); ++i) {
            m_fields << q->fieldName(i).toUpper();
            m_dateField << q->fieldIsDate(i);
        }
        m_tableFields.clear();
        for (int i = 0; i < m_fields.size(); ++i) {
            const QString &f = m_fields[i];
            // These fields take part in writes and in row keys: the listed ones, or every field
            // except ROWID when none were listed.
            const bool wanted = m_tableFieldsWanted.isEmpty() ? f != QLatin1String("ROWID")
                                                              : m_tableFieldsWanted.contains(f);
            if (wanted)
                m_tableFields << i;
        }
        for (int c = 0; c < m_columns.size(); ++c)
            m_colField[c] = m_fields.indexOf(m_columns[c].field);
        applyDeclaredRanges();
        m_query = std::move(q);
        m_state = State::Browse;
        fetchRows(m_batch);
    } catch (...) {
        m_query.reset();
        m_rows.clear();
        m_state = State::Inactive;
        endResetModel();
        emit stateChanged();
        throw;
    }
    endResetModel();
    emit stateChanged();
    emit rowsReloaded();
}

void TGridModel::applyDeclaredRanges()
{
    if (m_table.isEmpty() || !m_exec || !m_exec->readSession())
        return;
    for (Column &col : m_columns) {
        if (col.kind != Kind::Integer && col.kind != Kind::Number)
            continue;
        double limit = 0;
        if (!declaredRange(m_exec->readSession()->declaredType(m_table, col.field), limit))
            continue;
        // Example: a declared limit of 999.99 with a set maximum of 500 keeps 500, while a set
        // minimum of -2000 becomes -999.99; an unset end takes plus or minus the limit. Ranges are
        // narrowed on each open and never widened.
        col.maximum = col.maximum ? std::min(*col.maximum, limit) : limit;
        col.minimum = col.minimum ? std::max(*col.minimum, -limit) : -limit;
    }
}

// Lookups are loaded before the rows, so the first painted names resolve; a DbError from either is
// shown, kept in m_lastMessage and reported as false.
bool TGridModel::openWithLookups()
{
    try {
        loadLookups();
        open();
        return true;
    } catch (const db::DbError &e) {
        m_lastMessage = e.message;
        if (m_exec)
            m_exec->showError(m_parentWidget, e.message, e.statement);
        return false;
    }
}

void TGridModel::close()
{
    beginResetModel();
    m_query.reset();
    m_rows.clear();
    m_state = State::Inactive;
    m_editRow = -1;
    endResetModel();
    emit stateChanged();
}

bool TGridModel::refresh()
{
    // Reopening drops every row, so it runs only when checkBrowseMode allows it.
    if (!checkBrowseMode())
        return false;
    try {
        open();
        return true;
    } catch (const db::DbError &e) {
        m_lastMessage = e.message;
        if (m_exec)
            m_exec->showError(m_parentWidget, e.message, e.statement);
        return false;
    }
}

QVariant TGridModel::readField(int i) const
{
    if (m_query->fieldIsNull(i))
        return {};
    return m_query->field(i);
}

// Appends up to count rows to m_rows and returns how many were read; each row's original starts as
// a copy of its values. At end of data, or on a read error (shown, not thrown), the cursor is
// dropped, which also ends canFetchMore.
int TGridModel::fetchRows(int count)
{
    int n = 0;
    if (!m_query)
        return 0;
    try {
        const int fc = m_fields.size();
        while (n < count && !m_query->eof()) {
            Row r;
            r.values.reserve(fc);
            for (int i = 0; i < fc; ++i)
                r.values << readField(i);
            r.original = r.values;
            m_rows.push_back(std::move(r));
            ++n;
            m_query->next();
        }
        if (m_query->eof())
            m_query.reset();
    } catch (const db::DbError &e) {
        m_query.reset();
        m_lastMessage = e.message;
        if (m_exec)
            m_exec->showError(m_parentWidget, e.message, e.statement);
    }
    return n;
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const
{
    // More rows exist exactly while a cursor is held.
    return !parent.isValid() && m_query != nullptr;
}

void TGridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query)
        return;
    // Read a batch aside (fetchRows appends to m_rows), then announce it.
    const int first = int(m_rows.size());
    std::vector<Row> mine;
    mine.swap(m_rows);
    const int read = fetchRows(m_batch);
    std::vector<Row> fresh;
    fresh.swap(m_rows);
    m_rows.swap(mine);
    // Example: with 100 rows held and 50 read, rows 100 to 149 are announced and only then added;
    // a batch of 0 announces nothing.
    if (read > 0) {
        beginInsertRows({}, first, first + read - 1);
        for (Row &r : fresh)
            m_rows.push_back(std::move(r));
        endInsertRows();
    }
}

void TGridModel::fetchAll()
{
    // Ends because fetchRows drops the cursor at end of data or on error.
    while (m_query)
        fetchMore();
}

int TGridModel::findRow(const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    // Scans the loaded rows and fetches another batch whenever the scan reaches the end, so
    // finding a late row reads every row before it.
    for (int r = 0;; ++r) {
        if (r >= int(m_rows.size())) {
            if (!m_query)
                return -1;
            fetchMore();
            if (r >= int(m_rows.size()))
                return -1;
        }
        if (sameValue(m_rows[size_t(r)].values.value(f), v))
            return r;
    }
}

// With key fields, the key is their values in that order; without them, it is every table field's
// value, so identical rows share a key. A key field missing from the result gives an invalid
// entry.
QVariantList TGridModel::rowKey(int row) const
{
    QVariantList k;
    if (row < 0 || row >= int(m_rows.size()))
        return k;
    const Row &r = m_rows[size_t(row)];
    if (!m_keys.isEmpty()) {
        for (const QString &f : m_keys)
            k << r.values.value(fieldIndex(f));
    } else {
        for (int i : m_tableFields)
            k << r.values.value(i);
    }
    return k;
}

int TGridModel::findRowByKey(const QVariantList &key)
{
    // An empty key, as when no row was current before a reload, matches nothing.
    if (key.isEmpty())
        return -1;
    for (int r = 0;; ++r) {
        if (r >= int(m_rows.size())) {
            if (!m_query)
                return -1;
            fetchMore();
            if (r >= int(m_rows.size()))
                return -1;
        }
        const QVariantList k = rowKey(r);
        bool same = k.size() == key.size();
        for (int i = 0; same && i < k.size(); ++i)
            same = sameValue(k[i], key[i]);
        if (same)
            return r;
    }
}

QVariant TGridModel::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= int(m_rows.size()) || f < 0)
        return {};
    return m_rows[size_t(row)].values.value(f);
}

QVariant TGridModel::originalValue(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= int(m_rows.size()) || f < 0)
        return {};
    return m_rows[size_t(row)].original.value(f);
}

void TGridModel::setState(State s, int row)
{
    // Both the previous and the new edit row repaint their vertical header, which marks the row in
    // edit.
    const int old = m_editRow;
    m_state = s;
    m_editRow = row;
    if (old >= 0 && old < int(m_rows.size()))
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < int(m_rows.size()))
        emit headerDataChanged(Qt::Vertical, row, row);
    emit stateChanged();
}

// Every warning shown to the user is also kept in m_lastMessage.
void TGridModel::message(const QString &text, int icon)
{
    m_lastMessage = text;
    ui::message(m_parentWidget, QString(), text, ui::Icon(icon));
}

bool TGridModel::refuseReadOnly()
{
    message(kReadOnly, int(ui::Icon::Warning));
    return false;
}

bool TGridModel::beginRowEdit(int row)
{
    if (!isActive() || row < 0 || row >= int(m_rows.size()))
        return false;
    // Re-entering the row already in edit does nothing, so later setValue calls keep the first
    // saved copy.
    if (m_editRow == row && isEditing())
        return true;
    if (isReadOnly())
        return false;
    if (!checkBrowseMode())
        return false;
    // The copy that cancel restores.
    m_saved = m_rows[size_t(row)];
    setState(State::Edit, row);
    return true;
}

bool TGridModel::edit(int row)
{
    // edit() warns the user, while beginRowEdit, as used by setValue, refuses read-only silently.
    if (isActive() && isReadOnly())
        return refuseReadOnly();
    return beginRowEdit(row);
}

bool TGridModel::setValue(int row, const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0 || !beginRowEdit(row))
        return false;
    m_rows[size_t(row)].values[f] = v;
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_colField[c] == f)
            emit dataChanged(index(row, c), index(row, c));
    return true;
}

bool TGridModel::insertRecord(int beforeRow)
{
    if (!isActive())
        return false;
    if (isReadOnly())
        return refuseReadOnly();
    if (!m_allowInsert || !checkBrowseMode())
        return false;
    if (beforeInsert && !beforeInsert())
        return false;
    // An out-of-range position appends: all remaining rows are read first, so the new row lands
    // after the real last row and not before rows not yet fetched.
    if (beforeRow < 0 || beforeRow > int(m_rows.size())) {
        fetchAll();
        beforeRow = int(m_rows.size());
    }
    Row r;
    for (int i = 0; i < m_fields.size(); ++i)
        r.values << QVariant();
    beginInsertRows({}, beforeRow, beforeRow);
    m_rows.insert(m_rows.begin() + beforeRow, r);
    endInsertRows();
    // An inserted row has no saved copy; cancel removes it instead.
    m_saved = Row();
    setState(State::Insert, beforeRow);
    if (onNewRecord)
        onNewRecord(beforeRow);
    return true;
}

// Only table fields go into the image. Where no column decides the bind type, it is guessed from
// the new value, or from the original when the new value is null.
RowImage TGridModel::image(int row) const
{
    RowImage img;
    const Row &r = m_rows[size_t(row)];
    for (int i : m_tableFields) {
        img.fields << m_fields[i];
        img.values << r.values.value(i);
        img.original << r.original.value(i);
        const QVariant &probe = r.values.value(i).isNull() ? r.original.value(i) : r.values.value(i);
        img.types << bindType(i, probe);
    }
    return img;
}

// Order: a date field of the query or a QDateTime value binds as Date; next, the kind of a column
// showing the field decides; Lookup, Blank and unshown fields fall back to the value's own type,
// and anything not numeric binds as a string.
db::VarType TGridModel::bindType(int field, const QVariant &v) const
{
    if (m_dateField.value(field) || v.typeId() == QMetaType::QDateTime)
        return db::VarType::Date;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_colField[c] != field)
            continue;
        switch (m_columns[c].kind) {
        case Kind::Date: case Kind::DateTime: case Kind::Time: return db::VarType::Date;
        case Kind::Integer: return db::VarType::Integer;
        case Kind::Number: return db::VarType::Float;
        case Kind::Text: case Kind::Password: case Kind::Check: return db::VarType::String;
        default: break;
        }
    }
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return db::VarType::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return db::VarType::Float;
    default:
        return db::VarType::String;
    }
}

QString TGridModel::describe(const Statement &s) const
{
    QStringList lines{s.text};
    // Which bind carries a password: the statements name columns in the
    // order of the row image, so look the column up by the "COL = :B" and
    // "(COLS) VALUES (:B...)" shapes.
    QSet<QString> secretFields;
    for (const Column &c : m_columns)
        if (c.isSecret())
            secretFields.insert(c.field);
    // Fields read with the row that hold passwords, shown or not (PASSWORD_W).
    for (const QString &f : std::as_const(m_fields))
        if (f.startsWith(QLatin1String("PASSWORD"), Qt::CaseInsensitive))
            secretFields.insert(f);
    QHash<QString, QString> bindField;
    // Example: in "PWD = :P1" bind P1 is tied to column PWD; in "(A, B) VALUES (:X, :Y)" X goes to
    // A and Y to B, with mid(1) dropping the colon. Both shapes need exactly ", " between names.
    static const QRegularExpression eq(QStringLiteral("([A-Z_0-9]+) = :([A-Z0-9]+)"));
    for (auto it = eq.globalMatch(s.text); it.hasNext();) {
        const auto m = it.next();
        bindField.insert(m.captured(2), m.captured(1));
    }
    static const QRegularExpression ins(QStringLiteral("\\(([^)]*)\\)\\s*VALUES \\(([^)]*)\\)"));
    const auto m = ins.match(s.text);
    if (m.hasMatch()) {
        const QStringList cols = m.captured(1).split(QStringLiteral(", "));
        const QStringList vals = m.captured(2).split(QStringLiteral(", "));
        for (int i = 0; i < cols.size() && i < vals.size(); ++i)
            bindField.insert(vals[i].mid(1), cols[i]);
    }
    for (const Bind &b : s.binds) {
        const bool secret = secretFields.contains(bindField.value(b.name));
        QString v;
        // The text goes into the error details shown to the user, so a secret value is masked
        // before any other formatting is tried.
        if (b.value.isNull() || !b.value.isValid())
            v = QStringLiteral("NULL");
        else if (secret)
            v = MaskedPassword;
        else if (b.value.typeId() == QMetaType::QDateTime)
            v = db::formatDateTime(b.value.toDateTime());
        else if (b.type == db::VarType::String)
            v = QLatin1Char('\'') + b.value.toString() + QLatin1Char('\'');
        else
            v = db::formatNumber(b.value.toDouble());
        lines << QStringLiteral(":%1 = %2").arg(b.name, v);
    }
    return lines.join(QLatin1Char('\n'));
}

// Names are checked before any write: the key fields plus every table field. All statements run in
// one write group; with expectRow, a first statement that changes no row means the record changed
// elsewhere, and the thrown error rolls the whole group back when the unit is destroyed.
bool TGridModel::runWrites(const QList<Statement> &plan, bool expectRow)
{
    QStringList columns = m_keys;
    for (int i : m_tableFields)
        columns << m_fields.at(i);
    const QString refused = m_exec->checkNames(m_table, columns);
    if (!refused.isEmpty()) {
        m_lastMessage = refused;
        m_exec->showError(m_parentWidget, refused, m_table);
        return false;
    }
    const Statement *current = nullptr;
    try {
        // The unit rolls back when it is left by the exception.
        const std::unique_ptr<WriteScope> unit = m_exec->openUnit();
        bool first = true;
        for (const Statement &s : plan) {
            current = &s;
            const int n = unit->execute(s);
            if (first && expectRow && n == 0)
                throw db::DbError(kNotFound, s.text);
            first = false;
        }
        current = nullptr;
        unit->commit();
        return true;
    } catch (const db::DbError &e) {
        m_lastMessage = e.message;
        // The failing statement is shown with its bind values, passwords masked; a commit failure,
        // with no current statement, shows the error's own statement.
        m_exec->showError(m_parentWidget, e.message, current ? describe(*current) : e.statement);
        return false;
    }
}

bool TGridModel::post()
{
    // Nothing in edit counts as posted, so callers can always post before they move on.
    if (!isEditing())
        return true;
    const int row = m_editRow;
    if (isReadOnly()) {
        // Nothing is written: say so and keep the row as edited.
        return refuseReadOnly();
    }
    // discardOnPost can turn a post into a cancel, which also removes an inserted row.
    if (discardOnPost && discardOnPost(row)) {
        cancel();
        return true;
    }
    Row &r = m_rows[size_t(row)];
    const auto isEmpty = [](const QVariant &v) {
        return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    };
    if (m_state == State::Insert) {
        // A new row with nothing typed into it is not a record: say which
        // fields it needs instead of sending an empty insert.
        bool typed = false;
        QStringList needed, editable;
        for (int c = 0; c < m_columns.size(); ++c) {
            const Column &col = m_columns[c];
            // Check columns are skipped, so ticking a box alone does not make a new row worth
            // saving.
            if (m_colField[c] < 0 || col.kind == Kind::Blank || col.kind == Kind::Check)
                continue;
            if (!col.readOnly)
                editable << QStringLiteral("'%1'").arg(plainTitle(col));
            if (col.required)
                needed << QStringLiteral("'%1'").arg(plainTitle(col));
            if (!col.readOnly && !isEmpty(r.values.value(m_colField[c])))
                typed = true;
        }
        if (!typed) {
            // A title shared by several columns is named once; the message lists the required
            // fields, or every editable one when none is required.
            needed.removeDuplicates();
            editable.removeDuplicates();
            message(QStringLiteral("Новая запись пуста и не будет сохранена. Заполните %1: %2.")
                        .arg(needed.isEmpty() ? QStringLiteral("хотя бы одно из полей") : QStringLiteral("поля"),
                             (needed.isEmpty() ? editable : needed).join(QStringLiteral(", "))),
                    int(ui::Icon::Warning));
            return false;
        }
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &col = m_columns[c];
        // Only changed values are range-checked: an update that leaves an old value as it was read
        // still posts, while in an insert every typed value is checked.
        if (m_colField[c] >= 0 && (col.kind == Kind::Integer || col.kind == Kind::Number) && !col.readOnly) {
            // Values set by code or typed before the limits were known.
            const QVariant v = r.values.value(m_colField[c]);
            const QVariant before = m_state == State::Insert ? QVariant() : r.original.value(m_colField[c]);
            if (!isEmpty(v) && v != before) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (ok && ((col.minimum && d < *col.minimum) || (col.maximum && d > *col.maximum))) {
                    message(rangeMessage(col), int(ui::Icon::Warning));
                    return false;
                }
            }
        }
        if (!col.required || m_colField[c] < 0)
            continue;
        const QVariant v = r.values.value(m_colField[c]);
        // Unlike the typed check above, a string of spaces counts as a value here.
        if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
            QString name = col.title;
            name.replace(QLatin1Char('|'), QStringLiteral(". "));
            message(QStringLiteral("Поле '%1' должно иметь значение").arg(name.trimmed()), int(ui::Icon::Warning));
            return false;
        }
    }
    if (beforePost) {
        // beforePost runs after the built-in checks; any non-empty text it returns is shown and
        // stops the post.
        const QString refusal = beforePost(row);
        if (!refusal.isEmpty()) {
            message(refusal, int(ui::Icon::Warning));
            return false;
        }
    }
    const WriteBuilder builder(m_table, m_keys);
    const RowImage img = image(row);
    QList<Statement> plan;
    bool expectRow = false;
    if (m_state == State::Insert) {
        plan << builder.insert(img);
    } else {
        const Statement upd = builder.update(img);
        if (upd.text.isEmpty()) {          // nothing changed
            setState(State::Browse, -1);
            return true;
        }
        // An update of a row that no longer matches its original values changes 0 rows and is
        // reported as not found.
        expectRow = true;
        // Without key fields the row is found by its original values, which may match several
        // table rows, so they are counted first; for example, 3 identical rows make
        // rewriteDuplicates build the plan instead of the single update.
        int matches = 1;
        if (!builder.hasKey()) {
            try {
                db::Query q(m_exec->readSession());
                applyStatement(q, builder.countMatches(img));
                q.execute();
                matches = int(q.fieldAsInteger(0));
            } catch (const db::DbError &e) {
                m_lastMessage = e.message;
                m_exec->showError(m_parentWidget, e.message, e.statement);
                return false;
            }
        }
        if (matches > 1)
            plan = builder.rewriteDuplicates(img, matches, false);
        else
            plan << upd;
    }
    if (!runWrites(plan, expectRow))
        return false;   // the row stays in edit
    // Only after a successful write do the posted values become the originals the next update
    // matches against.
    r.original = r.values;
    setState(State::Browse, -1);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    // afterPost runs only after the write, with the row already back in Browse.
    if (afterPost)
        afterPost(row);
    return true;
}

void TGridModel::cancel()
{
    if (!isEditing())
        return;
    const int row = m_editRow;
    // A cancelled insert has no saved copy, so the row itself is removed, after the state change
    // so its header no longer marks it.
    if (m_state == State::Insert) {
        setState(State::Browse, -1);
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        return;
    }
    m_rows[size_t(row)] = m_saved;
    setState(State::Browse, -1);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TGridModel::deleteRecord(int row)
{
    if (!isActive() || row < 0 || row >= int(m_rows.size()))
        return false;
    if (isReadOnly())
        return refuseReadOnly();
    if (!m_allowDelete)
        return false;
    // Deleting the unsaved new row only discards it, with no confirmation and no write.
    if (m_state == State::Insert && m_editRow == row) {
        cancel();
        return true;
    }
    if (confirmDelete
        && ui::message(m_parentWidget, QStringLiteral("Подтверждение"), QStringLiteral("Удалить запись?"),
                       ui::Icon::Question, ui::Yes | ui::No, ui::No) != ui::Yes)
        return false;
    if (isEditing() && m_editRow == row)
        cancel();          // the delete finds the row as it was read
    else if (!checkBrowseMode())
        return false;
    if (beforeDelete) {
        const QString refusal = beforeDelete(row);
        if (!refusal.isEmpty()) {
            message(refusal, int(ui::Icon::Warning));
            return false;
        }
    }
    const WriteBuilder builder(m_table, m_keys);
    RowImage img = image(row);
    // The delete matches the row as it was read, not as edited.
    img.values = img.original;
    QList<Statement> plan;
    int matches = 1;
    if (!builder.hasKey()) {
        try {
            db::Query q(m_exec->readSession());
            applyStatement(q, builder.countMatches(img));
            q.execute();
            matches = int(q.fieldAsInteger(0));
        } catch (const db::DbError &e) {
            m_lastMessage = e.message;
            m_exec->showError(m_parentWidget, e.message, e.statement);
            return false;
        }
    }
    if (matches > 1)
        plan = builder.rewriteDuplicates(img, matches, true);
    else
        plan << builder.remove(img);
    if (!runWrites(plan, true))
        return false;
    // The row leaves the model only after the group commits; a failed delete keeps it.
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    emit stateChanged();
    return true;
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= m_columns.size())
        return {};
    const Column &col = m_columns[index.column()];
    const int f = m_colField[index.column()];
    // A column whose field the query lacks shows as empty.
    const QVariant v = f < 0 ? QVariant() : m_rows[size_t(index.row())].values.value(f);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(col, v);
    case Qt::EditRole:
        switch (col.kind) {
        case Kind::Password: return QString();   // never hand the stored password to an editor
        case Kind::Blank: return QVariant();
        case Kind::Lookup: return v;
        case Kind::Date: case Kind::DateTime: case Kind::Time: return v.isNull() ? QVariant() : QVariant(v.toDateTime());
        case Kind::Check: return v.toString() == QLatin1String("T");
        default: return displayText(col, v);
        }
    case Qt::CheckStateRole:
        if (col.kind == Kind::Check)
            return v.toString() == QLatin1String("T") ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (col.kind == Kind::Integer || col.kind == Kind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (col.kind == Kind::Check)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (col.readOnly || col.kind == Kind::Blank)
            return QBrush(QColor(0xF0, 0xF0, 0xF0));
        return {};
    case Qt::ToolTipRole:
        if (col.kind == Kind::Password)
            return QStringLiteral("Пароль не показывается; введите новый, чтобы изменить его");
        return {};
    default:
        return {};
    }
}

// Edits reach the row only through setValue, which enters edit on the first real change; unchanged
// input returns true without starting an edit.
bool TGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return false;
    const Column &col = m_columns[index.column()];
    const int f = m_colField[index.column()];
    if (f < 0 || col.readOnly || isReadOnly())
        return false;
    QVariant input = value;
    if (role == Qt::CheckStateRole) {
        if (col.kind != Kind::Check)
            return false;
        // A check box stores 'T' when checked and 'F' otherwise.
        input = value.toInt() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
    } else if (role != Qt::EditRole) {
        return false;
    }
    // An empty password from the editor leaves the password as it is.
    if (col.kind == Kind::Password && input.toString().isEmpty())
        return false;
    const QVariant current = m_rows[size_t(index.row())].values.value(f);
    // The editor handing back the text it was given is no change (what is
    // shown may be rounded).
    if (input.typeId() == QMetaType::QString && col.kind != Kind::Password && col.kind != Kind::Check
        && input.toString() == displayText(col, current) && !(input.toString().isEmpty() && !current.isNull()))
        return true;
    QVariant out;
    QString error;
    if (!parseInput(col, input, out, error)) {
        message(error, int(ui::Icon::Error));
        return false;
    }
    // What the editor hands back unchanged is no change: a value shown
    // with less precision than it is stored with keeps its stored value.
    if (sameValue(current, out))
        return true;
    // Values that parse differently but show the same text, such as times differing below the
    // shown seconds, stay as stored, so merely confirming an editor never changes the row.
    switch (col.kind) {
    case Kind::Text: case Kind::Integer: case Kind::Number:
    case Kind::Date: case Kind::DateTime: case Kind::Time:
        if (displayText(col, current) == displayText(col, out))
            return true;
        break;
    default:
        break;
    }
    return setValue(index.row(), m_fields[f], out);
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[section].title;
        return {};
    }
    if (role == Qt::DisplayRole) {
        // '*' marks the row being inserted and 'I' the row in edit.
        if (section == m_editRow && m_state == State::Insert)
            return QStringLiteral("*");
        if (section == m_editRow && m_state == State::Edit)
            return QStringLiteral("I");
        return QString();
    }
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Column &col = m_columns[index.column()];
    // Read-only, blank and unmapped columns, and a read-only model, give selectable cells only;
    // check cells toggle without an editor.
    if (col.readOnly || col.kind == Kind::Blank || m_colField[index.column()] < 0 || isReadOnly())
        return f;
    if (col.kind == Kind::Check)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

} // namespace grid
