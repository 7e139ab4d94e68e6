/*
 * Implements the database layer on which the Oracle-style classes run. Session owns one Backend,
 * picked from the logon name, and a Query turns its lines and substitutions into one statement
 * text. It collects the values of the declared variables named in that text, runs it through the
 * backend, copies any out values back into the variables and reads fields through the returned
 * Cursor. The Cursor's default getters convert stored values to strings, integers, doubles and
 * dates, and dates travel as day numbers counted from 30.12.1899. Package calls stored routines
 * through the same backend, and a mutex-guarded registry holds routines by upper-case name.
 */
#include "platform/db/db.h"

#include "platform/db/backend.h"
#include "platform/db/dialect.h"
#include "platform/db/faultswitch.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <cmath>

namespace db {

// ---------------------------------------------------------------- errors, values

static std::string errorWhat(const QString &message, const QString &statement)
{
    // The message and the statement stay in separate fields; what() joins them, e.g. "ORA-03114:
    // not connected to ORACLE\n[COMMIT]", and leaves the bracket part out when there is no
    // statement.
    QString w = message;
    if (!statement.isEmpty())
        w += QLatin1String("\n[") + statement + QLatin1Char(']');
    return w.toStdString();
}

DbError::DbError(const QString &message_, const QString &statement_, int code_)
    : std::runtime_error(errorWhat(message_, statement_)), message(message_), statement(statement_), code(code_)
{
}

static const QDate kEpoch(1899, 12, 30);

double toDayNumber(const QDateTime &dt)
{
    const qint64 days = kEpoch.daysTo(dt.date());
    // A date with an invalid time counts as midnight, so its day number is whole.
    const int ms = dt.time().isValid() ? dt.time().msecsSinceStartOfDay() : 0;
    return double(days) + double(ms) / 86400000.0;
}

QDateTime fromDayNumber(double value)
{
    // Infinite or NaN values give an invalid QDateTime, which formatDateTime prints as an empty
    // string.
    if (!std::isfinite(value))
        return {};
    double whole = std::floor(value);
    qint64 ms = qint64(std::llround((value - whole) * 86400000.0));
    // Rounding to milliseconds can reach a whole day, e.g. 2.9999999999 gives 86400000 ms; that
    // day is carried into the date so QTime::fromMSecsSinceStartOfDay stays in range and the
    // result is 02.01.1900 00:00.
    if (ms >= 86400000) { whole += 1; ms -= 86400000; }
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatNumber(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Whole values below 1e15 print with no decimals (42.0 gives "42"); the rest get 15
    // significant digits.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    // A large value that 'g' would write with an exponent is written in full instead, e.g. 1e20
    // becomes "100000000000000000000"; small values such as 1e-5 keep the exponent form.
    if (s.contains(QLatin1Char('e')) && std::fabs(v) >= 1e15 && std::fabs(v) < 1e38)
        s = QString::number(v, 'f', 0);
    return s;
}

QString formatDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

bool isSqliteName(const QString &name)
{
    // The case of the "sqlite:" prefix and of the ".db" suffix is ignored.
    return name.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

QString sqlitePath(const QString &name, const QString &baseDirectory)
{
    QString file = name;
    if (file.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        file = file.mid(7);
    // After the prefix is cut, an absolute path is only cleaned; a relative one is resolved
    // against baseDirectory, or the current directory when that is empty, so "sqlite:data/a.db"
    // with base "/srv" gives "/srv/data/a.db".
    if (QFileInfo(file).isAbsolute())
        return QDir::cleanPath(file);
    const QString base = baseDirectory.isEmpty() ? QDir::currentPath() : baseDirectory;
    return QDir::cleanPath(QDir(base).absoluteFilePath(file));
}

void setLogonTarget(Session &session, const QString &target, bool create)
{
    // Every call drops the stored user and password, whichever kind of target follows.
    session.logonUser.clear();
    session.logonPassword.clear();
    if (isPostgresName(target)) {
        session.baseDirectory.clear();
        // A PostgreSQL target is kept as given and has no base directory.
        session.logonDatabase = target;
        return;
    }
    QString file = target;
    if (file.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        file = file.mid(7);
    const QFileInfo fi(file);
    if (create)
        createSqliteFile(fi.absoluteFilePath());
    // The file is split into its directory and "sqlite:" plus its name, which sqlitePath rejoins
    // at logOn: "/srv/a.db" gives base "/srv" and "sqlite:a.db". A relative target is made
    // absolute against the current directory.
    session.baseDirectory = fi.absolutePath();
    session.logonDatabase = QStringLiteral("sqlite:") + fi.fileName();
}

// ---------------------------------------------------------------- routines

namespace {
// Keys are trimmed and upper-cased on every access, so " pkg.f " and "PKG.F" name the same
// routine; the mutex lets any thread register or look up.
struct RoutineRegistry {
    QMutex mutex;
    QHash<QString, Routine> routines;
};
RoutineRegistry &registry()
{
    // Built on first use, so registration can run during static initialisation of other files.
    static RoutineRegistry r;
    return r;
}
} // namespace

void registerRoutine(const QString &name, Routine routine)
{
    RoutineRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Registering a name again replaces the earlier routine.
    r.routines.insert(name.trimmed().toUpper(), std::move(routine));
}

bool hasRoutine(const QString &name)
{
    RoutineRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.routines.contains(name.trimmed().toUpper());
}

Routine findRoutine(const QString &name)
{
    RoutineRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // An unknown name yields a default-constructed Routine, which the caller must test before
    // calling.
    return r.routines.value(name.trimmed().toUpper());
}

// ---------------------------------------------------------------- backends

Cursor::~Cursor() = default;
Backend::~Backend() = default;

// A null field gives an empty string; dates and doubles go through the same formatters as the rest
// of the layer, so 3.0 reads as "3".
QString Cursor::asString(int i) const
{
    if (isNull(i))
        return {};
    const QVariant v = value(i);
    switch (v.typeId()) {
    case QMetaType::QDateTime: return formatDateTime(v.toDateTime());
    case QMetaType::Double: return formatNumber(v.toDouble());
    default: return v.toString();
    }
}

qint64 Cursor::asInteger(int i) const
{
    if (isNull(i))
        return 0;
    const QVariant v = value(i);
    switch (v.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: return v.toLongLong();
    // A date read as an integer is its whole day number, so any time of that day gives the same
    // value.
    case QMetaType::QDateTime: return qint64(std::floor(toDayNumber(v.toDateTime())));
    // std::llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    case QMetaType::Double: return std::llround(v.toDouble());
    // Text is tried as an integer, then as a double rounded to the nearest integer ("7.6" gives
    // 8); anything else raises ORA-01722 with code 1722 and no statement, which the Query getters
    // fill in.
    default: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        qint64 n = s.toLongLong(&ok);
        if (ok) return n;
        const double d = s.toDouble(&ok);
        if (ok) return std::llround(d);
        throw DbError(QStringLiteral("ORA-01722: invalid number (field %1: '%2')").arg(columnName(i), s), {}, 1722);
    }
    }
}

double Cursor::asFloat(int i) const
{
    if (isNull(i))
        return 0;
    const QVariant v = value(i);
    switch (v.typeId()) {
    // Integers and doubles are widened as they are, dates become fractional day numbers, and other
    // values must parse as a double or raise ORA-01722.
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Double: return v.toDouble();
    case QMetaType::QDateTime: return toDayNumber(v.toDateTime());
    default: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        const double d = s.toDouble(&ok);
        if (ok) return d;
        throw DbError(QStringLiteral("ORA-01722: invalid number (field %1: '%2')").arg(columnName(i), s), {}, 1722);
    }
    }
}

QDateTime Cursor::asDate(int i) const
{
    if (isNull(i))
        return {};
    const QVariant v = value(i);
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    // Numeric columns are taken as day numbers.
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Double: return fromDayNumber(v.toDouble());
    default: {
        const QString s = v.toString().trimmed();
        // The formats are tried in this order and the first valid parse wins; text that fits none
        // but parses as a number is read as a day number, e.g. "2" gives 01.01.1900, and anything
        // else raises ORA-01861.
        for (const char *f : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
            if (d.isValid()) return d;
        }
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok) return fromDayNumber(d);
        throw DbError(QStringLiteral("ORA-01861: literal does not match format string (field %1: '%2')").arg(columnName(i), s), {}, 1861);
    }
    }
}

namespace {
// pos and len cover the colon as well, so composed() can replace the whole token.
struct BindToken {
    int pos;
    int len;
    QString name;   // upper case
};

// Positions of ":NAME" outside literals, quoted names and comments.
std::vector<BindToken> scanBinds(const QString &t)
{
    std::vector<BindToken> out;
    const int n = int(t.size());
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#'); };
    for (int i = 0; i < n;) {
        const QChar c = t[i];
        // A quoted literal is skipped up to its closing quote; a doubled quote inside it is an
        // escaped quote, and the step after the loop passes over the closing quote, so text like
        // '12:30' never yields a bind.
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (t[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && t[i + 1] == QLatin1Char('\'')) { i += 2; continue; }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        // A double-quoted name runs to the next double quote, or to the end of the text when it is
        // not closed.
        if (c == QLatin1Char('"')) {
            const int e = int(t.indexOf(QLatin1Char('"'), i + 1));
            i = e < 0 ? n : e + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && t[i + 1] == QLatin1Char('-')) {
            while (i < n && t[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
            const int e = int(t.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            continue;
        }
        // A bind is a colon followed by a letter, digit, '_', '$' or '#', so ":=" is not one; in
        // "x := :a1" the only token is "A1", with len 3.
        if (c == QLatin1Char(':') && i + 1 < n && identChar(t[i + 1]) && !(i > 0 && identChar(t[i - 1]) && false)) {
            int j = i + 1;
            while (j < n && identChar(t[j])) ++j;
            out.push_back({i, j - i, t.mid(i + 1, j - i - 1).toUpper()});
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}
} // namespace

QStringList bindVariableNames(const QString &text)
{
    // Names come back upper-cased, in order of first appearance and without repeats: ":a, :B, :A"
    // gives A and B.
    QStringList names;
    for (const BindToken &b : scanBinds(text))
        if (!names.contains(b.name))
            names.append(b.name);
    return names;
}

// ---------------------------------------------------------------- Session

Session::Session() = default;

Session::~Session()
{
    // logOff rolls back uncommitted work before the backend is released.
    logOff();
    testing::detail::forget(this);
}

void Session::logOn()
{
    // Logging on while connected does nothing and does not run afterLogOn again.
    if (m_backend)
        return;
    // The backend kind follows the logon name: SQLite names open a file, PostgreSQL names go
    // through libpq, and every other name goes to the Qt SQL drivers. If opening throws, m_backend
    // stays empty and afterLogOn does not run.
    if (isSqliteName(logonDatabase))
        m_backend = openSqliteBackend(this, sqlitePath(logonDatabase, baseDirectory));
    else if (isPostgresName(logonDatabase))
        m_backend = openPgBackend(this, logonDatabase);
    else
        m_backend = openQtSqlBackend(this);
    if (afterLogOn)
        afterLogOn(*this);
}

void Session::logOff()
{
    if (!m_backend)
        return;
    // Errors from the rollback are swallowed so that logging off always releases the backend.
    try {
        m_backend->rollback();
    } catch (...) {
    }
    m_backend.reset();
}

bool Session::connected() const
{
    return m_backend != nullptr;
}

void Session::commit()
{
    // Without a backend, commit, rollback and translate raise ORA-03114 with code 3114.
    if (!m_backend)
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), QStringLiteral("COMMIT"), 3114);
    if (testing::detail::active())
        testing::detail::beforeCommit(this);
    m_backend->commit();
}

void Session::rollback()
{
    if (!m_backend)
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), QStringLiteral("ROLLBACK"), 3114);
    m_backend->rollback();
}

bool Session::inTransaction() const
{
    return m_backend && m_backend->inTransaction();
}

QString Session::backendName() const
{
    return m_backend ? m_backend->name() : QString();
}

Backend *Session::backend() const
{
    return m_backend.get();
}

QString Session::translate(const QString &oracleText)
{
    if (!m_backend)
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), oracleText, 3114);
    return m_backend->translate(oracleText);
}

QString Session::declaredType(const QString &table, const QString &column) const
{
    return m_backend ? m_backend->declaredType(table, column) : QString();
}

// ---------------------------------------------------------------- Query

namespace {
struct Variable {
    QString name;   // upper case
    VarType type;
    QVariant value;
};
} // namespace

struct Query::Impl {
    Session *session = nullptr;
    QStringList lines;
    std::vector<Variable> vars;
    QHash<QString, QString> substitutions;   // upper-case name -> text
    std::unique_ptr<Cursor> cursor;
    QHash<QString, int> fieldIndex;          // upper-case name -> index
    int rows = 0;
    QString lastText;
    QString namesText;                       // the text the bind names were read from
    QStringList names;
    // nameVars[k] is the position in vars of names[k], so binds can be collected without searching
    // by name on every run.
    std::vector<size_t> nameVars;            // index in vars of each of names
    quint64 varsGeneration = 0;              // changes whenever vars do
    // Starts at a value no generation reaches, so the first collectBinds always builds nameVars.
    quint64 nameVarsOf = ~quint64(0);        // varsGeneration when nameVars was built
    // The text of lines as last joined: the same statement runs again and
    // again, and a change of lines detaches them from this shared copy.
    mutable QStringList joinedLines;
    mutable QString joinedText;
    mutable bool joined = false;
    bool indexBuilt = false;

    void buildIndex()
    {
        // When two columns share a name (case ignored), the first one is indexed.
        const int n = cursor->columnCount();
        fieldIndex.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString name = cursor->columnName(i).toUpper();
            if (!fieldIndex.contains(name))
                fieldIndex.insert(name, i);
        }
        indexBuilt = true;
    }

    Variable *var(QStringView name)
    {
        // A leading colon is ignored and the search ignores case, so ":a" finds variable A.
        if (name.startsWith(QLatin1Char(':')))
            name = name.mid(1);
        for (Variable &v : vars)
            if (v.name.size() == name.size() && v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }

    QString composed() const
    {
        // While lines is unchanged it shares its storage with joinedLines; any change to lines
        // detaches it, the data pointers then differ and the text is joined again.
        if (!joined || lines.constData() != joinedLines.constData() || lines.size() != joinedLines.size()) {
            joinedLines = lines;
            joinedText = lines.join(QLatin1Char('\n'));
            joined = true;
        }
        QString t = joinedText;
        if (substitutions.isEmpty())
            return t;
        const std::vector<BindToken> toks = scanBinds(t);
        // Tokens are replaced from last to first so that positions still to be used are not
        // shifted. With TAB set to "T1", "select * from :TAB where id = :ID" becomes "select *
        // from T1 where id = :ID", and :ID stays a bind.
        for (auto it = toks.rbegin(); it != toks.rend(); ++it) {
            auto s = substitutions.find(it->name);
            if (s != substitutions.end())
                t.replace(it->pos, it->len, s.value());
        }
        return t;
    }

    std::vector<BindValue> collectBinds(const QString &text);

    void requireRow(int index) const
    {
        // The checks run in this order, so a closed query reports "not open" before a bad index,
        // and a bad index before the end of the rows.
        if (!cursor || !cursor->isSelect())
            throw DbError(QStringLiteral("Query is not open"), lastText);
        if (index < 0 || index >= cursor->columnCount())
            throw DbError(QStringLiteral("Field index %1 out of range").arg(index), lastText);
        if (cursor->eof())
            throw DbError(QStringLiteral("No current record"), lastText);
    }

    // The column of a name (case ignored), -1 when none. A few columns are
    // searched in place; an index is built for wide results only.
    int findColumn(const QString &name)
    {
        const int n = cursor->columnCount();
        if (n <= 16) {
            for (int i = 0; i < n; ++i)
                if (cursor->columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        // The index is built once per cursor; close() clears it for the next statement.
        if (!indexBuilt)
            buildIndex();
        return fieldIndex.value(name.toUpper(), -1);
    }

    int indexOf(const QString &name)
    {
        if (!cursor || !cursor->isSelect())
            throw DbError(QStringLiteral("Query is not open"), lastText);
        const int i = findColumn(name);
        if (i < 0)
            throw DbError(QStringLiteral("Field '%1' does not exist").arg(name), lastText);
        return i;
    }
};

Query::Query(Session *session) : d(std::make_unique<Impl>())
{
    d->session = session;
}

Query::~Query()
{
    close();
}

Session *Query::session() const { return d->session; }

void Query::setSession(Session *session)
{
    // Changing the session closes any open cursor of the old one.
    close();
    d->session = session;
}

QStringList &Query::sql() { return d->lines; }
const QStringList &Query::sql() const { return d->lines; }

void Query::setSql(const QString &text)
{
    close();
    // Setting the text closes the cursor, but addLine does not, so lines added to an open query
    // only count at the next execute.
    d->lines = text.split(QLatin1Char('\n'));
}

void Query::addLine(const QString &line) { d->lines.append(line); }

QString Query::text() const { return d->lines.join(QLatin1Char('\n')); }

void Query::clear()
{
    close();
    d->lines.clear();
    // Clearing also drops variables and substitutions, and the new generation makes collectBinds
    // rebuild its positions.
    d->vars.clear();
    ++d->varsGeneration;
    d->substitutions.clear();
}

void Query::declareVariable(const QString &name, VarType type)
{
    // Declaring a name again only changes its type and keeps its value; a new variable starts as
    // NULL.
    if (Variable *v = d->var(name)) {
        v->type = type;
        return;
    }
    const QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper();
    d->vars.push_back({n, type, QVariant()});
    ++d->varsGeneration;
}

void Query::deleteVariables()
{
    d->vars.clear();
    ++d->varsGeneration;
}

void Query::setVariable(const QString &name, const QVariant &value)
{
    Variable *v = d->var(name);
    // Only declared variables can be set or read; an undeclared name raises an error with the
    // current text.
    if (!v)
        throw DbError(QStringLiteral("Variable '%1' is not declared").arg(name), text());
    v->value = value;
}

QVariant Query::getVariable(const QString &name) const
{
    Variable *v = d->var(name);
    if (!v)
        throw DbError(QStringLiteral("Variable '%1' is not declared").arg(name), text());
    return v->value;
}

void Query::setSubstitution(const QString &name, const QString &text)
{
    // The leading colon and case are dropped, and setting a name again replaces its text.
    const QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper();
    d->substitutions.insert(n, text);
}

std::vector<BindValue> Query::Impl::collectBinds(const QString &text)
{
    std::vector<BindValue> binds;
    // The names are read again only when the composed text differs from the last one.
    if (text != namesText) {   // the same text runs again and again
        names = bindVariableNames(text);
        namesText = text;
        nameVars.clear();
    }
    // Positions are rebuilt when the names change or when a variable has been declared or deleted;
    // a name with no declared variable raises ORA-01008. With text ":A + :B" and vars [B, A],
    // nameVars is [1, 0], so binds follow the text order A, B.
    if (nameVars.size() != size_t(names.size()) || nameVarsOf != varsGeneration) {
        nameVars.clear();
        for (const QString &name : std::as_const(names)) {
            Variable *v = var(name);
            if (!v)
                throw DbError(QStringLiteral("ORA-01008: not all variables bound (:%1)").arg(name), text, 1008);
            nameVars.push_back(size_t(v - vars.data()));
        }
        nameVarsOf = varsGeneration;
    }
    binds.reserve(nameVars.size());
    for (size_t i : nameVars) {
        const Variable &v = vars[i];
        binds.push_back({v.name, v.type, v.value});
    }
    return binds;
}

void Query::execute()
{
    // Any earlier cursor is discarded first, so a failed execute leaves the query closed.
    close();
    const QString t = d->composed();
    // lastText keeps the composed text, substitutions applied, so later field and next errors show
    // what really ran.
    d->lastText = t;
    if (!d->session || !d->session->backend())
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), t, 3114);
    std::vector<BindValue> binds = d->collectBinds(t);
    if (testing::detail::active()) {
        testing::detail::beforeStatement(d->session, t);
        const testing::detail::NestedScope nested;
        d->cursor = d->session->backend()->execute(t, binds);
    } else {
        d->cursor = d->session->backend()->execute(t, binds);
    }
    // Out values go into declared variables of the same name, and names with no declared variable
    // are dropped.
    const QHash<QString, QVariant> out = d->cursor->outValues();
    for (auto it = out.begin(); it != out.end(); ++it)
        if (Variable *v = d->var(it.key())) v->value = it.value();
    if (d->cursor->isSelect()) {
        // For a select, rows counts the rows reached: 1 when a first row exists, 0 when the result
        // is empty.
        d->rows = d->cursor->eof() ? 0 : 1;
    } else {
        d->rows = d->cursor->rowsAffected();
    }
}

void Query::prepare()
{
    const QString t = d->composed();
    if (!d->session || !d->session->backend())
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), t, 3114);
    // prepare only checks the text and leaves any open cursor and its rows as they are.
    d->session->backend()->prepare(t);
}

bool Query::isSelect() const { return d->cursor && d->cursor->isSelect(); }

bool Query::eof() const { return !d->cursor || !d->cursor->isSelect() || d->cursor->eof(); }

void Query::next()
{
    // next at the end or on a closed query does nothing.
    if (!d->cursor || !d->cursor->isSelect() || d->cursor->eof())
        return;
    try {
        d->cursor->next();
    } catch (DbError &e) {
        // A cursor error without a statement gets the text that ran.
        if (e.statement.isEmpty()) e.statement = d->lastText;
        throw;
    }
    // Stepping past the last row does not count, so after reading three rows and reaching eof,
    // rowsProcessed is 3.
    if (!d->cursor->eof())
        ++d->rows;
}

void Query::close()
{
    d->cursor.reset();
    d->fieldIndex.clear();
    d->indexBuilt = false;
    d->rows = 0;
}

int Query::rowsProcessed() const { return d->rows; }

// Statements that are not selects have no fields.
int Query::fieldCount() const { return d->cursor && d->cursor->isSelect() ? d->cursor->columnCount() : 0; }

QString Query::fieldName(int index) const
{
    if (!d->cursor || index < 0 || index >= fieldCount())
        return {};
    return d->cursor->columnName(index);
}

int Query::fieldIndex(const QString &name) const
{
    if (!d->cursor || !d->cursor->isSelect())
        return -1;
    return d->findColumn(name);
}

bool Query::fieldIsNull(int index) const
{
    // Each field getter needs an open select on a current row and a valid index, and throws
    // otherwise; the named forms also throw for an unknown column.
    d->requireRow(index);
    return d->cursor->isNull(index);
}

bool Query::fieldIsNull(const QString &name) const { return fieldIsNull(d->indexOf(name)); }

QVariant Query::field(int index) const
{
    d->requireRow(index);
    return d->cursor->value(index);
}

QVariant Query::field(const QString &name) const { return field(d->indexOf(name)); }

QString Query::fieldAsString(int index) const
{
    d->requireRow(index);
    return d->cursor->asString(index);
}

QString Query::fieldAsString(const QString &name) const { return fieldAsString(d->indexOf(name)); }

qint64 Query::fieldAsInteger(int index) const
{
    d->requireRow(index);
    try {
        return d->cursor->asInteger(index);
    } catch (DbError &e) {
        // Conversion errors always get the statement that ran, replacing whatever the cursor set.
        e.statement = d->lastText;
        throw;
    }
}

qint64 Query::fieldAsInteger(const QString &name) const { return fieldAsInteger(d->indexOf(name)); }

double Query::fieldAsFloat(int index) const
{
    d->requireRow(index);
    try {
        return d->cursor->asFloat(index);
    } catch (DbError &e) {
        e.statement = d->lastText;
        throw;
    }
}

double Query::fieldAsFloat(const QString &name) const { return fieldAsFloat(d->indexOf(name)); }

QDateTime Query::fieldAsDate(int index) const
{
    d->requireRow(index);
    try {
        return d->cursor->asDate(index);
    } catch (DbError &e) {
        e.statement = d->lastText;
        throw;
    }
}

QDateTime Query::fieldAsDate(const QString &name) const { return fieldAsDate(d->indexOf(name)); }

bool Query::fieldIsDate(int index) const
{
    if (!d->cursor || index < 0 || index >= fieldCount())
        return false;
    return d->cursor->columnIsDate(index);
}

// ---------------------------------------------------------------- Package

Package::Package(Session *session) : m_session(session) {}

Session *Package::session() const { return m_session; }

void Package::setSession(Session *session) { m_session = session; }

static QString routineFullName(const QString &packageName, const QString &name)
{
    // An empty package name calls the routine by its bare name; otherwise it is "PACKAGE.NAME".
    return packageName.isEmpty() ? name : packageName + QLatin1Char('.') + name;
}

QVariant Package::callFunction(const QString &name, const QVariantList &args)
{
    const QString full = routineFullName(packageName, name);
    if (!m_session || !m_session->backend())
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), full, 3114);
    if (testing::detail::active()) {
        testing::detail::beforeRoutine(m_session, full);
        const testing::detail::NestedScope nested;
        return m_session->backend()->callRoutine(full, args, true);
    }
    return m_session->backend()->callRoutine(full, args, true);
}

qint64 Package::callIntegerFunction(const QString &name, const QVariantList &args)
{
    const QVariant v = callFunction(name, args);
    // A NULL or missing result counts as 0, and a double is rounded to the nearest integer.
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    return v.toLongLong();
}

void Package::callProcedure(const QString &name, const QVariantList &args)
{
    const QString full = routineFullName(packageName, name);
    if (!m_session || !m_session->backend())
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), full, 3114);
    if (testing::detail::active()) {
        testing::detail::beforeRoutine(m_session, full);
        const testing::detail::NestedScope nested;
        m_session->backend()->callRoutine(full, args, false);
        return;
    }
    m_session->backend()->callRoutine(full, args, false);
}

} // namespace db
