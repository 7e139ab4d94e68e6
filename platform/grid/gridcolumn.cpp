/*
 * Describes grid columns and converts between stored field values and the text a cell shows or
 * accepts. LookupList maps keys to display names in one of two ways: it reads its whole SQL result
 * into parallel key and name lists indexed by key text, or, in by-key mode, it fetches one name
 * per key when asked and caches it. It switches to the whole list when every item is needed. Keys
 * are compared by their keyText, so numeric keys match whatever their type. displayText turns a
 * stored value into cell text by column kind, and parseInput turns editor input into the value to
 * store or an error message. load has to run before nameOf, holds or find can reach a session, and
 * close returns the list to its unloaded state.
 */
#include "platform/grid/gridcolumn.h"

#include <QtCore/QRegularExpression>

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QTime>

#include <cmath>

namespace grid {

// Field names are kept upper-cased; readWhole and nameOf look fields up and build SQL with these
// forms.
LookupList::LookupList(const QString &s, const QString &k, const QString &d)
    : sql(s), keyField(k.toUpper()), displayField(d.toUpper())
{
}

// Numeric variants, and strings that parse as numbers, both go through db::formatNumber, so an int
// 5, a double 5.0 and the string "5" get one text. Null or invalid keys give empty text, which
// callers treat as no key.
QString LookupList::keyText(const QVariant &key)
{
    if (!key.isValid() || key.isNull())
        return {};
    switch (key.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::Long:
        return db::formatNumber(key.toDouble());
    default:
        break;
    }
    const QString t = key.toString();
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? db::formatNumber(d) : t;
}

// Keys and names are parallel by position; m_index maps key text to that position.
void LookupList::setItems(const QVariantList &keys, const QStringList &names)
{
    m_keys = QVector<QVariant>(keys.begin(), keys.end());
    m_names = names;
    m_index.clear();
    m_index.reserve(m_keys.size());
    for (int i = 0; i < m_keys.size(); ++i)
        m_index.insert(keyText(m_keys.at(i)), i);   // the last of equal keys wins
    m_loaded = true;
}

// The cached names are dropped first because a reload may change them. By-key mode without
// afterLoad, or with nameByKey, only remembers the session and reads nothing now. Otherwise the
// whole list is read at once, and a DbError from readWhole reaches the caller.
void LookupList::load(db::Session &session)
{
    m_byKey.clear();
    m_absent.clear();
    if (byKey && (!afterLoad || nameByKey)) {
        m_keys.clear();
        m_names.clear();
        m_index.clear();
        m_session = &session;
        m_whole = false;
        m_loaded = true;
        return;
    }
    readWhole(session);
}

// Lets const lookups such as indexOfKey read the whole list lazily in by-key mode. A failed read
// is not retried, because m_whole stays true.
void LookupList::ensureWhole() const
{
    if (!byKey || m_whole || !m_session)
        return;
    auto *self = const_cast<LookupList *>(this);
    try {
        self->readWhole(*m_session);
    } catch (const db::DbError &) {
        self->m_whole = true;   // an editor offers what there is; the grid showed the error on opening
    }
}

// m_whole is set before the query runs, so a read that throws still counts as done. A null key is
// stored as an invalid QVariant; its key text is empty, and indexOfKey never finds it. afterLoad
// runs once the items are in place.
void LookupList::readWhole(db::Session &session)
{
    m_whole = true;
    db::Query q(&session);
    q.setSql(sql);
    q.execute();
    const int k = q.fieldIndex(keyField);
    const int n = q.fieldIndex(displayField);
    if (k < 0 || n < 0)
        throw db::DbError(QStringLiteral("Field '%1' does not exist").arg(k < 0 ? keyField : displayField), sql);
    QVariantList keys;
    QStringList names;
    for (; !q.eof(); q.next()) {
        keys << (q.fieldIsNull(k) ? QVariant() : q.field(k));
        names << q.fieldAsString(n);
    }
    setItems(keys, names);
    if (afterLoad)
        afterLoad(*this);
}

// After close, nameOf has no session, so it falls back to the emptied index and returns empty
// names.
void LookupList::close()
{
    m_byKey.clear();
    m_absent.clear();
    m_session = nullptr;
    m_whole = false;
    m_keys.clear();
    m_names.clear();
    m_index.clear();
    m_loaded = false;
}

int LookupList::indexOfKey(const QVariant &key) const
{
    ensureWhole();
    const QString t = keyText(key);
    if (t.isEmpty())
        return -1;
    return m_index.value(t, -1);
}

// In by-key mode, every key text is looked up in the database at most once until load or close.
// Names that were found and misses (recorded in m_absent) are both cached. A row whose display
// field is missing still counts as present, with an empty name.
QString LookupList::nameOf(const QVariant &key) const
{
    if (byKey && !m_whole && m_session) {
        const QString t = keyText(key);
        if (t.isEmpty())
            return {};
        const auto cached = m_byKey.constFind(t);
        if (cached != m_byKey.cend())
            return *cached;
        std::optional<QString> name;
        try {
            if (nameByKey) {
                name = nameByKey(*m_session, key);
            } else {
                db::Query q(m_session);
                // The list SQL is wrapped as a subquery and filtered on the key field.
                q.setSql(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") LOOKUP_ WHERE LOOKUP_.") + keyField
                         + QStringLiteral(" = :KEY_"));
                bool number = false;
                const double d = t.toDouble(&number);
                // The bind type comes from the key text: "12" binds Integer 12, "12.5" binds Float
                // 12.5, and "A1" binds String. Whole numbers below 9e15 convert to qint64 exactly.
                if (number && d == std::floor(d) && std::fabs(d) < 9e15) {
                    q.declareVariable(QStringLiteral("KEY_"), db::VarType::Integer);
                    q.setVariable(QStringLiteral("KEY_"), qint64(d));
                } else if (number) {
                    q.declareVariable(QStringLiteral("KEY_"), db::VarType::Float);
                    q.setVariable(QStringLiteral("KEY_"), d);
                } else {
                    q.declareVariable(QStringLiteral("KEY_"), db::VarType::String);
                    q.setVariable(QStringLiteral("KEY_"), t);
                }
                q.execute();
                const int n = q.fieldIndex(displayField);
                // the last of equal keys wins, as in the whole list
                for (; !q.eof(); q.next())
                    name = n < 0 ? QString() : q.fieldAsString(n);
            }
        } catch (const db::DbError &) {
            // shown empty, as a key the list does not hold
        }
        // A query error leaves name unset, so the key is recorded as absent as well as cached
        // empty.
        if (!name)
            m_absent.insert(t);
        m_byKey.insert(t, name.value_or(QString()));
        return name.value_or(QString());
    }
    const int i = indexOfKey(key);
    return i < 0 ? QString() : m_names.at(i);
}

// In by-key mode, calling nameOf fills m_absent, which then answers the question.
bool LookupList::holds(const QVariant &key) const
{
    if (byKey && !m_whole && m_session) {
        const QString t = keyText(key);
        if (t.isEmpty())
            return false;
        nameOf(key);
        return !m_absent.contains(t);
    }
    return indexOfKey(key) >= 0;
}

// Returns an empty result unless the list is searchable and has been loaded with a session.
ui::SearchResult LookupList::find(const QString &typed) const
{
    if (!searchable() || !m_session)
        return {};
    return search(*m_session, typed);
}

namespace {
Column make(const QString &field, const QString &title, Kind kind)
{
    Column c;
    c.field = field.toUpper();
    c.title = title;
    c.kind = kind;
    return c;
}
} // namespace

Column Column::text(const QString &f, const QString &t, int maxLength)
{
    Column c = make(f, t, Kind::Text);
    c.maxLength = maxLength;
    return c;
}
Column Column::integer(const QString &f, const QString &t) { return make(f, t, Kind::Integer); }
Column Column::number(const QString &f, const QString &t) { return make(f, t, Kind::Number); }
Column Column::date(const QString &f, const QString &t) { return make(f, t, Kind::Date); }
Column Column::dateTime(const QString &f, const QString &t) { return make(f, t, Kind::DateTime); }
Column Column::time(const QString &f, const QString &t) { return make(f, t, Kind::Time); }
Column Column::check(const QString &f, const QString &t) { return make(f, t, Kind::Check); }
Column Column::lookupOf(const QString &f, const QString &t, std::shared_ptr<LookupList> list)
{
    Column c = make(f, t, Kind::Lookup);
    c.lookup = std::move(list);
    return c;
}
Column Column::password(const QString &f, const QString &t, int maxLength)
{
    Column c = make(f, t, Kind::Password);
    c.maxLength = maxLength;
    return c;
}
// A blank column has no field and is always read-only.
Column Column::blank(const QString &t)
{
    Column c = make(QString(), t, Kind::Blank);
    c.readOnly = true;
    return c;
}

// Time-only values are all stored on the fixed date 1899-12-30, so two equal times compare equal
// as QDateTime.
QDateTime timeOfDay(const QTime &t)
{
    return QDateTime(QDate(1899, 12, 30), t);
}

// No trimming happens here; "Group|Name" gives ["Group", "Name"].
QStringList titleLevels(const QString &title)
{
    return title.split(QLatin1Char('|'));
}

// A DateTime at exactly midnight shows only its date, e.g. 05.03.2024 00:00 becomes "05.03.2024".
// Numbers that already arrive as strings are shown unchanged.
QString displayText(const Column &c, const QVariant &v)
{
    const bool null = !v.isValid() || v.isNull();
    switch (c.kind) {
    case Kind::Blank:
    case Kind::Check:
        return {};
    case Kind::Password:
        return null || v.toString().isEmpty() ? QString() : MaskedPassword;
    case Kind::Lookup:
        return null || !c.lookup ? QString() : c.lookup->nameOf(v);
    default:
        break;
    }
    if (null)
        return {};
    switch (c.kind) {
    case Kind::Date:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    case Kind::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case Kind::Time:
        return v.toDateTime().time().toString(QStringLiteral("hh:mm:ss"));
    case Kind::Integer:
    case Kind::Number:
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        return db::formatNumber(v.toDouble());
    default:
        return v.toString();
    }
}

namespace {

// The formats are tried in order and the first valid parse wins. For example, "1.2.2024" fails
// "dd.MM.yyyy", which needs two-digit fields, and then matches "d.M.yyyy". With withTime false,
// any parsed time is dropped.
QDateTime parseDate(const QString &t, bool withTime)
{
    static const char *const formats[] = {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy", "d.M.yyyy",
                                          "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return withTime ? dt : QDateTime(dt.date(), QTime(0, 0));
    }
    return {};
}

} // namespace

// Levels are trimmed and empty ones removed, so "Group | | Name" becomes "Group. Name".
QString plainTitle(const Column &column)
{
    QStringList levels = titleLevels(column.title);
    for (QString &l : levels)
        l = l.trimmed();
    levels.removeAll(QString());
    return levels.join(QStringLiteral(". "));
}

// Limits are written with the C locale and 15 significant digits, so a bound of 0.5 appears as
// "0.5".
QString rangeMessage(const Column &c)
{
    const auto num = [](double v) { return QLocale::c().toString(v, 'g', 15); };
    QString allowed;
    if (c.minimum && c.maximum)
        allowed = QStringLiteral("от %1 до %2").arg(num(*c.minimum), num(*c.maximum));
    else if (c.minimum)
        allowed = QStringLiteral("не меньше %1").arg(num(*c.minimum));
    else if (c.maximum)
        allowed = QStringLiteral("не больше %1").arg(num(*c.maximum));
    return QStringLiteral("Поле '%1': допустимо значение %2.").arg(plainTitle(c), allowed);
}

// Only NUMBER, NUMERIC or DECIMAL with a precision in parentheses matches; a bare NUMBER returns
// false. For example, NUMBER(5,2) gives 10^3 − 10^-2 = 999.99, and NUMBER(3,-2) gives 10^5 − 10^2
// = 99900. A precision outside 1..38 is rejected.
bool declaredRange(const QString &declaredType, double &limit)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:NUMBER|NUMERIC|DECIMAL)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(declaredType);
    if (!m.hasMatch())
        return false;
    const int precision = m.captured(1).toInt();
    const int scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    if (precision <= 0 || precision > 38)
        return false;
    // NUMBER(p,s) holds p digits, s of them after the point.
    limit = std::pow(10.0, precision - scale) - std::pow(10.0, -scale);
    return true;
}

// Returns true and sets out to the value to store, or returns false with error set. Strings that
// hold only whitespace count as null for every kind except Text and Password, which keep the raw
// string.
bool parseInput(const Column &c, const QVariant &input, QVariant &out, QString &error)
{
    const bool null = !input.isValid() || input.isNull()
                      || (input.typeId() == QMetaType::QString && input.toString().trimmed().isEmpty());
    if (c.kind == Kind::Blank) {
        error = QStringLiteral("Поле не редактируется");
        return false;
    }
    if (null && c.kind == Kind::Check) {   // a flag is never empty
        out = QStringLiteral("F");
        return true;
    }
    if (null && c.kind != Kind::Text && c.kind != Kind::Password) {
        out = QVariant();
        return true;
    }
    switch (c.kind) {
    case Kind::Text:
    case Kind::Password: {
        QString t = input.toString();
        // Text that is too long is cut to maxLength rather than refused.
        if (c.maxLength > 0 && t.size() > c.maxLength)
            t.truncate(c.maxLength);
        out = t.isEmpty() ? QVariant() : QVariant(t);
        return true;
    }
    case Kind::Integer:
    case Kind::Number: {
        bool ok = false;
        double d = 0;
        // Strings are parsed with the C locale, so "1.5" is accepted and "1,5" is refused.
        if (input.typeId() == QMetaType::QString) {
            d = QLocale::c().toDouble(input.toString().trimmed(), &ok);
        } else {
            d = input.toDouble(&ok);
        }
        // Finite numbers only; whole numbers within the 64-bit range.
        if (ok && !std::isfinite(d))
            ok = false;
        // The 9e18 bound stays below the qint64 maximum (about 9.22e18), so the cast at the return
        // cannot overflow. 3.5 is refused as an integer.
        if (ok && c.kind == Kind::Integer && (std::fabs(d) >= 9.0e18 || d != std::floor(d)))
            ok = false;
        if (!ok) {
            error = QStringLiteral("'%1' - недопустимое %2").arg(input.toString(),
                        c.kind == Kind::Integer ? QStringLiteral("целое число") : QStringLiteral("число"));
            return false;
        }
        if ((c.minimum && d < *c.minimum) || (c.maximum && d > *c.maximum)) {
            error = rangeMessage(c);
            return false;
        }
        out = c.kind == Kind::Integer ? QVariant(qint64(d)) : QVariant(d);
        return true;
    }
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Time: {
        QDateTime dt;
        if (input.typeId() == QMetaType::QDateTime) {
            dt = input.toDateTime();
        } else if (input.typeId() == QMetaType::QDate) {
            dt = QDateTime(input.toDate(), QTime(0, 0));
        } else if (input.typeId() == QMetaType::QTime) {
            dt = timeOfDay(input.toTime());
        } else if (c.kind == Kind::Time) {
            // "09:05:30" matches the first format; "9:05" falls through to "h:mm" and becomes
            // 09:05:00.
            QTime t = QTime::fromString(input.toString().trimmed(), QStringLiteral("hh:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(input.toString().trimmed(), QStringLiteral("h:mm"));
            if (t.isValid())
                dt = timeOfDay(t);
        } else {
            dt = parseDate(input.toString().trimmed(), c.kind == Kind::DateTime);
        }
        if (!dt.isValid()) {
            error = QStringLiteral("'%1' - недопустимая дата").arg(input.toString());
            return false;
        }
        // Date drops the time and Time moves the time onto the fixed date, so a QDateTime input is
        // stored in its kind's normal form.
        if (c.kind == Kind::Date)
            dt = QDateTime(dt.date(), QTime(0, 0));
        else if (c.kind == Kind::Time)
            dt = timeOfDay(dt.time());
        out = dt;
        return true;
    }
    case Kind::Check: {
        bool on = false;
        // Only the exact string "T" is on. An int is read as a Qt::CheckState, and any other type
        // uses its bool value.
        if (input.typeId() == QMetaType::QString)
            on = input.toString() == QLatin1String("T");
        else if (input.typeId() == QMetaType::Int)   // Qt::CheckState
            on = input.toInt() == Qt::Checked;
        else
            on = input.toBool();
        out = on ? QStringLiteral("T") : QStringLiteral("F");
        return true;
    }
    case Kind::Lookup:
        // The input is stored unchanged; membership is checked only when limitToList is set and a
        // list exists.
        if (c.limitToList && c.lookup && !c.lookup->holds(input)) {
            error = QStringLiteral("Значение '%1' отсутствует в списке").arg(input.toString());
            return false;
        }
        out = input;
        return true;
    case Kind::Blank:
        break;
    }
    // Only Blank gets here, and it was already refused above.
    return false;
}

} // namespace grid
