// The PostgreSQL backend: one libpq connection per session, Oracle's dialect
// translated for PostgreSQL (dialect.cpp), Oracle's functions from the
// library the backend keeps in the database (pglibrary.cpp), prepared
// statements cached per translated text, Oracle's transaction model: the
// first write opens a transaction that lasts until commit or rollback.

#include "platform/db/backend.h"
#include "platform/db/dialect.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <libpq-fe.h>

#include <cmath>
#include <optional>

namespace db {

namespace {

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700, kText = 25;

QString utf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// The database's message with the Oracle error code the client would have seen.
DbError pgError(const char *sqlstate, const QString &detail, const QString &statement)
{
    const QString state = QString::fromLatin1(sqlstate ? sqlstate : "");
    QString msg = detail.trimmed();
    if (msg.startsWith(QLatin1String("ERROR:")))
        msg = msg.mid(6).trimmed();
    // messages raised by the function library already carry their code
    static const QRegularExpression ora(QStringLiteral("ORA-(\\d{5})"));
    if (const auto m = ora.match(msg); m.hasMatch() && m.capturedStart() == 0)
        return DbError(msg, statement, m.captured(1).toInt());
    struct Map { const char *state; int code; const char *text; };
    static const Map map[] = {
        {"23505", 1, "unique constraint violated"},
        {"23502", 1400, "cannot insert NULL"},
        {"23514", 2290, "check constraint violated"},
        {"23503", 2291, "integrity constraint violated - parent key not found"},
        {"42P01", 942, "table or view does not exist"},
        {"42703", 904, "invalid identifier"},
        {"42883", 904, "invalid identifier"},
        {"42601", 900, "invalid SQL statement"},
        {"42P07", 955, "name is already used by an existing object"},
        {"42P18", 932, "inconsistent datatypes"},
        {"42P08", 932, "inconsistent datatypes"},
        {"42804", 932, "inconsistent datatypes"},
        {"22003", 1438, "value larger than specified precision allowed for this column"},
        {"22001", 12899, "value too large for column"},
        {"55P03", 54, "resource busy and acquire with NOWAIT specified or timeout expired"},
        {"40P01", 60, "deadlock detected while waiting for resource"},
        {"40001", 8177, "can't serialize access for this transaction"},
        {"22012", 1476, "divisor is equal to zero"},
        {"22P02", 1722, "invalid number"},
        {"22007", 1861, "literal does not match format string"},
        {"22008", 1839, "date not valid for month specified"},
        {"25P02", 2091, "transaction rolled back"},
        {"42501", 1031, "insufficient privileges"},
        {"28P01", 1017, "invalid username/password; logon denied"},
        {"28000", 1017, "invalid username/password; logon denied"},
        {"3D000", 12154, "TNS:could not resolve the connect identifier specified"},
        {"57014", 1013, "user requested cancel of current operation"},
    };
    int code = 604;
    QString text = QStringLiteral("error occurred at recursive SQL level 1");
    bool found = false;
    for (const Map &m : map) {
        if (state == QLatin1String(m.state)) {
            code = m.code;
            text = QString::fromLatin1(m.text);
            found = true;
            break;
        }
    }
    if (!found && (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) || state.isEmpty())) {
        code = 3113;
        text = QStringLiteral("end-of-file on communication channel");
    }
    return DbError(QStringLiteral("ORA-%1: %2: %3").arg(code, 5, 10, QLatin1Char('0')).arg(text, msg), statement, code);
}

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

bool allLower(const QString &s)
{
    for (QChar c : s)
        if (c.isUpper()) return false;
    return true;
}

QDateTime parseTimestamp(const char *p, int len)
{
    // yyyy-MM-dd[ hh:mm:ss[.ffffff]]
    auto num = [&](int from, int n) {
        int v = 0;
        for (int k = from; k < from + n && k < len; ++k) v = v * 10 + (p[k] - '0');
        return v;
    };
    if (len < 10 || p[4] != '-')
        return QDateTime::fromString(QString::fromLatin1(p, len), Qt::ISODate);
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    int ms = 0;
    QTime t(0, 0);
    if (len >= 19) {
        if (len > 20 && p[19] == '.') {
            int frac = 0, digits = 0;
            for (int k = 20; k < len && digits < 3 && p[k] >= '0' && p[k] <= '9'; ++k, ++digits) frac = frac * 10 + (p[k] - '0');
            while (digits++ < 3) frac *= 10;
            ms = frac;
        }
        t = QTime(num(11, 2), num(14, 2), num(17, 2), ms);
    }
    return QDateTime(d, t);
}

class PgCursor final : public Cursor {
public:
    PgCursor() = default;
    PgCursor(Result res, bool select) : m_res(std::move(res)), m_select(select)
    {
        PGresult *r = m_res.get();
        if (m_select) {
            m_rowCount = PQntuples(r);
            const int n = PQnfields(r);
            m_types.resize(size_t(n));
            for (int i = 0; i < n; ++i) {
                QString name = utf8(PQfname(r, i));
                if (allLower(name)) name = name.toUpper();   // unquoted names: Oracle's upper case
                m_names << name;
                m_types[size_t(i)] = PQftype(r, i);
            }
        } else {
            m_changes = QByteArray(PQcmdTuples(r)).toInt();
        }
    }

    bool isSelect() const override { return m_select; }
    bool eof() const override { return !m_select || m_row >= m_rowCount; }
    void next() override { if (m_row < m_rowCount) ++m_row; }
    int rowsAffected() const override { return m_changes; }
    int columnCount() const override { return int(m_names.size()); }
    QString columnName(int i) const override { return m_names.at(i); }
    bool columnIsDate(int i) const override
    {
        const Oid t = m_types[size_t(i)];
        return t == kTimestamp || t == kTimestampTz || t == kDate;
    }
    bool isNull(int i) const override { return PQgetisnull(m_res.get(), m_row, i); }
    QVariant value(int i) const override
    {
        if (isNull(i)) return {};
        const char *p = PQgetvalue(m_res.get(), m_row, i);
        const int len = PQgetlength(m_res.get(), m_row, i);
        switch (m_types[size_t(i)]) {
        case kInt2: case kInt4: case kInt8: case kOid:
            return QVariant(qlonglong(QByteArray::fromRawData(p, len).toLongLong()));
        case kNumeric: {
            const QByteArray b = QByteArray::fromRawData(p, len);
            if (!b.contains('.') && !b.contains('e') && !b.contains('N') && len < 19)
                return QVariant(qlonglong(b.toLongLong()));
            return QVariant(b.toDouble());
        }
        case kFloat4: case kFloat8:
            return QVariant(QByteArray::fromRawData(p, len).toDouble());
        case kTimestamp: case kTimestampTz: case kDate:
            return parseTimestamp(p, len);
        case kBool:
            return QVariant(QString(len && p[0] == 't' ? QLatin1Char('T') : QLatin1Char('F')));
        case kBytea: {
            QByteArray b = QByteArray::fromRawData(p, len);
            if (b.startsWith("\\x")) return QByteArray::fromHex(b.mid(2));
            return QByteArray(p, len);
        }
        default:
            return QString::fromUtf8(p, len);
        }
    }
    QString asString(int i) const override
    {
        if (isNull(i)) return {};
        const Oid t = m_types[size_t(i)];
        if (t == kText || t == 1043 || t == 1042 || t == kInt4 || t == kInt8 || t == kInt2)
            return QString::fromUtf8(PQgetvalue(m_res.get(), m_row, i), PQgetlength(m_res.get(), m_row, i));
        return Cursor::asString(i);
    }
    QHash<QString, QVariant> outValues() const override { return m_out; }
    QHash<QString, QVariant> m_out;

private:
    Result m_res;
    bool m_select = false;
    int m_row = 0;
    int m_rowCount = 0;
    int m_changes = 0;
    QStringList m_names;
    std::vector<Oid> m_types;
};

// A bind value as text for the server; nullopt is NULL.
std::optional<QByteArray> paramText(const BindValue &b, const QString &text)
{
    const QVariant &v = b.value;
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    switch (b.type) {
    case VarType::Integer: {
        bool ok = false;
        qint64 n = v.toLongLong(&ok);
        if (!ok) {
            const double d = v.toDouble(&ok);
            if (ok) n = std::llround(d);
        }
        if (!ok && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return std::nullopt;
        if (!ok) throw DbError(QStringLiteral("ORA-01722: invalid number (:%1)").arg(b.name), text, 1722);
        return QByteArray::number(n);
    }
    case VarType::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return std::nullopt;
        if (!ok || !std::isfinite(d)) throw DbError(QStringLiteral("ORA-01722: invalid number (:%1)").arg(b.name), text, 1722);
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case VarType::Date: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime) dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate) dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            dt = fromDayNumber(v.toDouble());
        else {
            dt = QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            if (!dt.isValid()) dt = QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
        }
        if (!dt.isValid()) return std::nullopt;
        // Oracle's DATE keeps whole seconds
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
    }
    case VarType::String: {
        QString s;
        if (v.typeId() == QMetaType::Double) s = formatNumber(v.toDouble());
        else if (v.typeId() == QMetaType::QDateTime) s = formatDateTime(v.toDateTime());
        else s = v.toString();
        if (s.isEmpty()) return std::nullopt;   // Oracle: '' is NULL
        return s.toUtf8();
    }
    }
    return std::nullopt;
}

Oid paramType(VarType t)
{
    switch (t) {
    case VarType::Integer: return kInt8;
    case VarType::Float: return kNumeric;
    case VarType::Date: return kTimestamp;
    case VarType::String: return 0;   // the server infers it, as Oracle converts texts
    }
    return 0;
}

BindValue bindFor(const QString &name, const QVariant &v)
{
    BindValue b;
    b.name = name;
    b.value = v;
    switch (v.typeId()) {
    case QMetaType::QDateTime: case QMetaType::QDate: b.type = VarType::Date; break;
    case QMetaType::Double: case QMetaType::Float: b.type = VarType::Float; break;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: b.type = VarType::Integer; break;
    case QMetaType::Bool: b.type = VarType::Integer; b.value = v.toBool() ? 1 : 0; break;
    default: b.type = VarType::String; break;
    }
    return b;
}

// "postgresql://user:secret@host/db" and "password=secret" without the secret.
QString maskedName(const QString &name)
{
    QString s = name;
    static const QRegularExpression uri(QStringLiteral("(://[^:/@]*:)[^@]*@"));
    static const QRegularExpression kw(QStringLiteral("(password\\s*=\\s*)('[^']*'|\\S+)"), QRegularExpression::CaseInsensitiveOption);
    s.replace(uri, QStringLiteral("\\1***@"));
    s.replace(kw, QStringLiteral("\\1***"));
    return s;
}

class PgBackend final : public Backend, public dialect::SchemaInfo {
public:
    PgBackend(Session *session, PGconn *conn) : m_session(session), m_conn(conn) {}
    ~PgBackend() override { PQfinish(m_conn); }

    QString name() const override { return QStringLiteral("postgres"); }

    void commit() override
    {
        const PGTransactionStatusType st = PQtransactionStatus(m_conn);
        if (st == PQTRANS_IDLE) return;
        if (st == PQTRANS_UNKNOWN)
            throw DbError(QStringLiteral("ORA-03113: end-of-file on communication channel: the connection to the server "
                                         "was lost; the transaction was not committed"),
                          QStringLiteral("COMMIT"), 3113);
        if (st == PQTRANS_INERROR) {
            Result r(PQexec(m_conn, "ROLLBACK"));
            throw DbError(QStringLiteral("ORA-02091: transaction rolled back: a statement of this transaction failed "
                                         "earlier, so nothing of it was committed"),
                          QStringLiteral("COMMIT"), 2091);
        }
        Result r(PQexec(m_conn, "COMMIT"));
        checkCommand(r.get(), QStringLiteral("COMMIT"));
        if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw DbError(QStringLiteral("ORA-02091: transaction rolled back by the server"), QStringLiteral("COMMIT"), 2091);
    }

    void rollback() override
    {
        const PGTransactionStatusType st = PQtransactionStatus(m_conn);
        if (st == PQTRANS_IDLE || st == PQTRANS_UNKNOWN) return;   // a lost connection rolled back on the server
        Result r(PQexec(m_conn, "ROLLBACK"));
        if (PQstatus(m_conn) != CONNECTION_OK) return;
        checkCommand(r.get(), QStringLiteral("ROLLBACK"));
    }

    bool inTransaction() const override
    {
        const PGTransactionStatusType st = PQtransactionStatus(m_conn);
        return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
    }

    std::unique_ptr<Cursor> execute(const QString &text, const std::vector<BindValue> &binds) override;
    void prepare(const QString &text) override;
    QVariant callRoutine(const QString &name, const QVariantList &args, bool function) override;
    QString translate(const QString &text) override
    {
        const auto tr = translation(text);
        if (tr->kind == dialect::StatementKind::Block) {
            QStringList parts;
            for (const auto &c : tr->calls) parts << c.sql;
            return parts.join(QLatin1String(";\n"));
        }
        return tr->sql;
    }

    const QHash<QString, QString> *tableColumns(const QString &upperTable) override;
    bool isColumnName(const QString &upperName) override;

    void setUp();   // session settings and the function library; throws DbError

private:
    std::shared_ptr<const dialect::Translation> translation(const QString &text);
    void checkConnected(const QString &statement) const
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE (the connection to the PostgreSQL server was lost)"),
                          statement, 3114);
    }
    void checkCommand(PGresult *r, const QString &statement)
    {
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return;
        throw error(r, statement);
    }
    DbError error(PGresult *r, const QString &statement) const
    {
        if (r && PQresultErrorField(r, PG_DIAG_SQLSTATE))
            return pgError(PQresultErrorField(r, PG_DIAG_SQLSTATE), utf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)), statement);
        return pgError(nullptr, utf8(PQerrorMessage(m_conn)), statement);
    }
    void simple(const char *sql, const QString &statement)
    {
        Result r(PQexec(m_conn, sql));
        checkCommand(r.get(), statement);
    }
    void schemaChanged()
    {
        m_tables.clear();
        m_allColumns.reset();
        m_translations.clear();
        if (!m_prepared.isEmpty() && PQtransactionStatus(m_conn) != PQTRANS_INERROR) {
            Result r(PQexec(m_conn, "DEALLOCATE ALL"));
            m_prepared.clear();
            m_preparedCount = 0;
        }
    }
    QByteArray prepared(const QString &sql, const QStringList &params, const std::vector<const BindValue *> &values,
                        const QString &oracleText);
    Result run(const QString &sql, const QStringList &params, const std::vector<BindValue> &binds, const QString &oracleText,
               bool write = false);
    Result runGuarded(const QByteArray &name, const std::vector<const char *> &values, const int *lengths, const int *formats,
                      bool beginFirst,
                      const QString &oracleText);
    QVariantList evaluate(const QString &argsSql, const QStringList &params, const std::vector<BindValue> &binds,
                          const QString &oracleText);
    QVariant callStandIn(const QString &name, const QVariantList &args, const QString &statement);

    Session *m_session;
    PGconn *m_conn;
    QHash<QString, std::shared_ptr<const dialect::Translation>> m_translations;
    // translated text -> its prepared statements, one per set of parameter
    // types (looked up without building a key: this runs for every statement)
    struct PreparedStatement {
        std::vector<Oid> types;
        QByteArray name;
    };
    QHash<QString, std::vector<PreparedStatement>> m_prepared;
    int m_preparedCount = 0;
    int m_nextName = 0;
    QHash<QString, QHash<QString, QString>> m_tables;
    std::optional<QSet<QString>> m_allColumns;
};

void PgBackend::setUp()
{
    const QString stmt = QStringLiteral("CONNECT");
    // The function library overrides timestamp - timestamp, so it comes
    // before the built-in catalogue.
    simple("SET search_path TO \"$user\", public, pg_catalog; SET DateStyle TO ISO, YMD; "
           "SET IntervalStyle TO postgres; SET extra_float_digits TO 1",
           stmt);
    {
        Result r(PQexec(m_conn, "SELECT oz_library_version()"));
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
            && QByteArray(PQgetvalue(r.get(), 0, 0)).toInt() >= dialect::postgresLibraryVersion())
            return;
    }
    // Several sessions may start at once: one creates the library.
    try {
        simple("BEGIN", stmt);
        simple("SELECT pg_advisory_xact_lock(7010)", stmt);
        Result r(PQexec(m_conn, "SELECT oz_library_version()"));
        const bool current = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
            && QByteArray(PQgetvalue(r.get(), 0, 0)).toInt() >= dialect::postgresLibraryVersion();
        if (current) {
            simple("COMMIT", stmt);
            return;
        }
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {   // the failed probe ended the transaction
            simple("ROLLBACK", stmt);
            simple("BEGIN", stmt);
            simple("SELECT pg_advisory_xact_lock(7010)", stmt);
        }
        for (const QString &s : dialect::postgresLibrary()) {
            const QByteArray u = s.toUtf8();
            simple(u.constData(), s);
        }
        simple("COMMIT", stmt);
    } catch (const DbError &e) {
        Result r(PQexec(m_conn, "ROLLBACK"));
        throw DbError(QStringLiteral("ORA-06550: the database lacks the client's function library and this user cannot "
                                     "create it (run \"zolvdb init\" as the owner of the database): ")
                          + e.message,
                      e.statement, 6550);
    }
}

std::shared_ptr<const dialect::Translation> PgBackend::translation(const QString &text)
{
    auto f = m_translations.find(text);
    if (f != m_translations.end()) return f.value();
    auto tr = std::make_shared<dialect::Translation>(dialect::translate(text, this, dialect::Target::Postgres));
    if (m_translations.size() > 4000) m_translations.clear();
    m_translations.insert(text, tr);
    return tr;
}

const QHash<QString, QString> *PgBackend::tableColumns(const QString &upperTable)
{
    auto f = m_tables.find(upperTable);
    if (f != m_tables.end()) return &f.value();
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) return nullptr;
    const QByteArray name = upperTable.toLower().toUtf8();
    const char *values[] = {name.constData()};
    Result r(PQexecParams(m_conn,
                          "SELECT upper(a.attname), upper(format_type(a.atttypid, a.atttypmod)) FROM pg_attribute a "
                          "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped",
                          1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0)
        return nullptr;   // unknown tables are not remembered: another client may create them
    QHash<QString, QString> cols;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        cols.insert(utf8(PQgetvalue(r.get(), i, 0)), utf8(PQgetvalue(r.get(), i, 1)));
    return &m_tables.insert(upperTable, cols).value();
}

bool PgBackend::isColumnName(const QString &upperName)
{
    if (!m_allColumns) {
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) return false;
        Result r(PQexec(m_conn, "SELECT DISTINCT upper(a.attname) FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                "WHERE c.relkind IN ('r', 'v', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
                                "AND c.relnamespace::regnamespace::name = ANY (current_schemas(false))"));
        QSet<QString> all;
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r.get()); ++i) all.insert(utf8(PQgetvalue(r.get(), i, 0)));
        m_allColumns = all;
    }
    return m_allColumns->contains(upperName);
}

QByteArray PgBackend::prepared(const QString &sql, const QStringList &params, const std::vector<const BindValue *> &values,
                               const QString &oracleText)
{
    std::vector<Oid> types(size_t(params.size()), 0);
    for (size_t i = 0; i < types.size(); ++i)
        types[i] = values[i] ? paramType(values[i]->type) : 0;
    if (const auto f = m_prepared.constFind(sql); f != m_prepared.cend())
        for (const PreparedStatement &p : f.value())
            if (p.types == types)
                return p.name;
    if (m_preparedCount > 2000 && PQtransactionStatus(m_conn) != PQTRANS_INERROR) {
        Result r(PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
        m_preparedCount = 0;
    }
    const QByteArray name = "zolv_" + QByteArray::number(++m_nextName);
    const QByteArray u = sql.toUtf8();
    // A failed parse inside a transaction would end it: parse under a savepoint.
    const bool inTx = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (inTx) simple("SAVEPOINT zolv_parse", oracleText);
    // Typed numbers and dates first; where they do not fit (a number
    // compared with a text column), every variable as Oracle converts it.
    std::vector<std::vector<Oid>> attempts{types};
    attempts.push_back(std::vector<Oid>(types.size(), 0));
    {
        std::vector<Oid> text = attempts.back();
        for (size_t i = 0; i < text.size(); ++i)
            if (values[i] && values[i]->type == VarType::String) text[i] = kText;
            else text[i] = types[i];
        attempts.push_back(text);
    }
    Result last;
    for (size_t a = 0; a < attempts.size(); ++a) {
        if (a > 0 && attempts[a] == attempts[a - 1]) continue;
        Result r(PQprepare(m_conn, name.constData(), u.constData(), int(types.size()), attempts[a].data()));
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
            if (inTx) simple("RELEASE SAVEPOINT zolv_parse", oracleText);
            m_prepared[sql].push_back({types, name});
            ++m_preparedCount;
            return name;
        }
        const QByteArray state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        last = std::move(r);
        if (PQstatus(m_conn) != CONNECTION_OK) break;
        if (inTx) simple("ROLLBACK TO SAVEPOINT zolv_parse", oracleText);
        if (state != "42P18" && state != "42P08" && state != "42883" && state != "42804" && state != "22P02") break;
    }
    DbError e = error(last.get(), oracleText);
    if (inTx && PQstatus(m_conn) == CONNECTION_OK) {
        Result r(PQexec(m_conn, "RELEASE SAVEPOINT zolv_parse"));
    }
    throw e;
}

// Inside a transaction a statement runs under a savepoint, so that its
// failure undoes only its own work, as in Oracle, instead of ending the
// transaction. The savepoint, the statement and its release (and the BEGIN
// of the first write) travel in one pipeline: one round trip.
Result PgBackend::runGuarded(const QByteArray &name, const std::vector<const char *> &values, const int *lengths,
                             const int *formats, bool beginFirst,
                             const QString &oracleText)
{
    auto lost = [&] {
        return DbError(QStringLiteral("ORA-03113: end-of-file on communication channel: ")
                           + utf8(PQerrorMessage(m_conn)).trimmed(),
                       oracleText, 3113);
    };
    if (PQenterPipelineMode(m_conn) != 1) throw lost();
    int sent = 0;
    bool ok = true;
    if (beginFirst) { ok = ok && PQsendQueryParams(m_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0); ++sent; }
    ok = ok && PQsendQueryParams(m_conn, "SAVEPOINT zolv_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    ok = ok && PQsendQueryPrepared(m_conn, name.constData(), int(values.size()), values.data(), lengths, formats, 0);
    ok = ok && PQsendQueryParams(m_conn, "RELEASE SAVEPOINT zolv_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent += 3;
    ok = ok && PQpipelineSync(m_conn);
    std::vector<Result> results;
    if (ok) {
        for (int q = 0; q < sent; ++q) {
            Result r(PQgetResult(m_conn));
            if (!r) break;
            while (PGresult *extra = PQgetResult(m_conn)) PQclear(extra);   // the end of this query's results
            results.push_back(std::move(r));
        }
        Result sync(PQgetResult(m_conn));
        ok = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC && int(results.size()) == sent;
    }
    PQexitPipelineMode(m_conn);
    if (!ok || PQstatus(m_conn) != CONNECTION_OK) {
        for (const Result &r : results)
            if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR && PQstatus(m_conn) == CONNECTION_OK) throw error(r.get(), oracleText);
        throw lost();
    }
    const size_t first = beginFirst ? 1 : 0;
    for (size_t k = 0; k < first + 1; ++k)
        if (PQresultStatus(results[k].get()) != PGRES_COMMAND_OK) throw error(results[k].get(), oracleText);
    Result &stmt = results[first + 1];
    const ExecStatusType s = PQresultStatus(stmt.get());
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
        DbError e = error(stmt.get(), oracleText);
        Result undo(PQexec(m_conn, "ROLLBACK TO SAVEPOINT zolv_statement; RELEASE SAVEPOINT zolv_statement"));
        throw e;
    }
    return std::move(stmt);
}

Result PgBackend::run(const QString &sql, const QStringList &params, const std::vector<BindValue> &binds,
                      const QString &oracleText, bool write)
{
    std::vector<const BindValue *> values(size_t(params.size()), nullptr);
    for (qsizetype i = 0; i < params.size(); ++i) {
        for (const BindValue &b : binds)
            if (b.name == params[i]) { values[size_t(i)] = &b; break; }
        if (!values[size_t(i)])
            throw DbError(QStringLiteral("ORA-01008: not all variables bound (:%1)").arg(params[i]), oracleText, 1008);
    }
    std::vector<std::optional<QByteArray>> texts;
    texts.reserve(values.size());
    for (const BindValue *b : values) texts.push_back(paramText(*b, oracleText));
    // Bytes (a sound, a picture) go as they are, in binary form: as text
    // they would end at their first zero byte.
    std::vector<int> lengths, formats;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i] || values[i]->type != VarType::String || values[i]->value.typeId() != QMetaType::QByteArray)
            continue;
        if (formats.empty()) {
            lengths.assign(values.size(), 0);
            formats.assign(values.size(), 0);
        }
        const QByteArray bytes = values[i]->value.toByteArray();
        texts[i] = bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
        lengths[i] = int(bytes.size());
        formats[i] = 1;
    }
    const int *lengthsPtr = formats.empty() ? nullptr : lengths.data();
    const int *formatsPtr = formats.empty() ? nullptr : formats.data();
    std::vector<const char *> ptrs;
    ptrs.reserve(texts.size());
    for (const auto &t : texts) ptrs.push_back(t ? t->constData() : nullptr);
    const QByteArray name = prepared(sql, params, values, oracleText);
    const PGTransactionStatusType st = PQtransactionStatus(m_conn);
    if (st == PQTRANS_INTRANS || (write && st == PQTRANS_IDLE))
        return runGuarded(name, ptrs, lengthsPtr, formatsPtr, st == PQTRANS_IDLE, oracleText);
    Result r(PQexecPrepared(m_conn, name.constData(), int(ptrs.size()), ptrs.data(), lengthsPtr, formatsPtr, 0));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
        const QByteArray state = r ? QByteArray(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : QByteArray();
        if (state == "0A000" && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
            // a table changed under a cached plan: prepare it again once
            schemaChanged();
            const QByteArray again = prepared(sql, params, values, oracleText);
            r.reset(PQexecPrepared(m_conn, again.constData(), int(ptrs.size()), ptrs.data(), lengthsPtr, formatsPtr, 0));
            const ExecStatusType s2 = PQresultStatus(r.get());
            if (s2 == PGRES_TUPLES_OK || s2 == PGRES_COMMAND_OK) return r;
        }
        throw error(r.get(), oracleText);
    }
    return r;
}

QVariantList PgBackend::evaluate(const QString &argsSql, const QStringList &params, const std::vector<BindValue> &binds,
                                 const QString &oracleText)
{
    QVariantList out;
    if (argsSql.isEmpty()) return out;
    PgCursor c(run(argsSql, params, binds, oracleText), true);
    for (int i = 0; i < c.columnCount(); ++i) out << (c.eof() ? QVariant() : c.value(i));
    return out;
}

QVariant PgBackend::callStandIn(const QString &name, const QVariantList &args, const QString &statement)
{
    const Routine r = findRoutine(name);
    if (!r)
        throw DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared").arg(name.toUpper()),
                      statement, 6550);
    try {
        return r(*m_session, args);
    } catch (DbError &e) {
        if (e.statement.isEmpty()) e.statement = statement;
        throw;
    } catch (const std::exception &e) {
        throw DbError(QStringLiteral("ORA-06512: %1").arg(QString::fromUtf8(e.what())), statement, 6512);
    }
}

std::unique_ptr<Cursor> PgBackend::execute(const QString &text, const std::vector<BindValue> &bindsIn)
{
    const auto trp = translation(text);   // kept alive while routines run
    const dialect::Translation &tr = *trp;
    using dialect::StatementKind;
    switch (tr.kind) {
    case StatementKind::Commit:
        commit();
        return std::make_unique<PgCursor>();
    case StatementKind::Rollback:
        rollback();
        return std::make_unique<PgCursor>();
    case StatementKind::Block: {
        checkConnected(text);
        auto result = std::make_unique<PgCursor>();
        const std::vector<dialect::BlockCall> calls = tr.calls;
        for (const auto &call : calls) {
            const QVariantList args = evaluate(call.argsSql, call.argParams, bindsIn, text);
            const QVariant v = callStandIn(call.routine, args, text);
            if (!call.target.isEmpty()) result->m_out.insert(call.target, v);
        }
        return result;
    }
    case StatementKind::Ddl: {
        checkConnected(text);
        if (inTransaction()) commit();   // Oracle commits before and after DDL
        const QByteArray u = tr.sql.toUtf8();
        Result r(PQexec(m_conn, u.constData()));
        const ExecStatusType s = PQresultStatus(r.get());
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            DbError e = error(r.get(), text);
            schemaChanged();
            throw e;
        }
        schemaChanged();
        return std::make_unique<PgCursor>();
    }
    case StatementKind::Select:
    case StatementKind::Write:
        break;
    }
    checkConnected(text);
    const bool select = tr.kind == StatementKind::Select;
    const bool write = !select || tr.forUpdate;   // opens the transaction
    if (tr.clientCalls.empty())
        return std::make_unique<PgCursor>(run(tr.sql, tr.params, bindsIn, text, write), select);
    std::vector<BindValue> binds = bindsIn;
    for (const auto &call : tr.clientCalls) {
        const QVariantList args = evaluate(call.argsSql, call.argParams, binds, text);
        binds.push_back(bindFor(call.param, callStandIn(call.routine, args, text)));
    }
    return std::make_unique<PgCursor>(run(tr.sql, tr.params, binds, text, write), select);
}

void PgBackend::prepare(const QString &text)
{
    const auto trp = translation(text);
    const dialect::Translation &tr = *trp;
    using dialect::StatementKind;
    checkConnected(text);
    auto parse = [&](const QString &sql, const QStringList &params) {
        if (sql.isEmpty()) return;
        const bool inTx = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
        if (inTx) simple("SAVEPOINT zolv_parse", text);
        const QByteArray u = sql.toUtf8();
        // The variables' types are not known here: unknown, then text,
        // then each one in turn a date (":END_ + 1" is date arithmetic).
        std::vector<std::vector<Oid>> attempts{std::vector<Oid>(size_t(params.size()), 0),
                                               std::vector<Oid>(size_t(params.size()), kText)};
        for (qsizetype i = 0; i < params.size(); ++i) {
            attempts.emplace_back(size_t(params.size()), 0);
            attempts.back()[size_t(i)] = kTimestamp;
        }
        Result r;
        for (size_t a = 0; a < attempts.size(); ++a) {
            if (a > 0) {
                const QByteArray state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                if (state != "42P18" && state != "42P08" && state != "42883" && state != "42804") break;
                if (inTx) simple("ROLLBACK TO SAVEPOINT zolv_parse", text);
            }
            r.reset(PQprepare(m_conn, "", u.constData(), int(attempts[a].size()), attempts[a].data()));
            if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) break;
        }
        const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
        DbError e = ok ? DbError(QString()) : error(r.get(), text);
        if (inTx) {
            if (!ok) simple("ROLLBACK TO SAVEPOINT zolv_parse", text);
            simple("RELEASE SAVEPOINT zolv_parse", text);
        }
        if (!ok) throw e;
    };
    if (tr.kind == StatementKind::Select || tr.kind == StatementKind::Write) {
        for (const auto &c : tr.clientCalls) parse(c.argsSql, c.argParams);
        parse(tr.sql, tr.params);
    } else if (tr.kind == StatementKind::Block) {
        for (const auto &c : tr.calls) parse(c.argsSql, c.argParams);
    }
}

QVariant PgBackend::callRoutine(const QString &name, const QVariantList &args, bool function)
{
    QStringList params;
    for (int i = 0; i < args.size(); ++i) params << QStringLiteral(":P%1").arg(i + 1);
    const QString text = function ? QStringLiteral("BEGIN :R := %1(%2); END;").arg(name, params.join(QLatin1Char(',')))
                                   : QStringLiteral("BEGIN %1(%2); END;").arg(name, params.join(QLatin1Char(',')));
    checkConnected(text);
    return callStandIn(name, args, text);
}

} // namespace

bool isPostgresName(const QString &name)
{
    return name.startsWith(QLatin1String("pg:"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString postgresConnectionInfo(const QString &logonDatabase)
{
    QString info = logonDatabase;
    if (info.startsWith(QLatin1String("pg:"), Qt::CaseInsensitive))
        info = info.mid(3);
    return info;
}

std::unique_ptr<Backend> openPgBackend(Session *session, const QString &logonDatabase)
{
    const QString info = postgresConnectionInfo(logonDatabase);
    const QString stmt = QStringLiteral("CONNECT ") + session->logonUser + QLatin1Char('@') + maskedName(logonDatabase);
    const QByteArray dbname = info.toUtf8();
    const QByteArray user = session->logonUser.toUtf8();
    const QByteArray password = session->logonPassword.toUtf8();
    // The logon user and password, unless the name itself gives them (the
    // values of the expanded name come later and win).
    std::vector<const char *> keys, values;
    if (!user.isEmpty()) { keys.push_back("user"); values.push_back(user.constData()); }
    if (!password.isEmpty()) { keys.push_back("password"); values.push_back(password.constData()); }
    keys.push_back("application_name"); values.push_back("zolv");
    keys.push_back("client_encoding"); values.push_back("UTF8");
    keys.push_back("connect_timeout"); values.push_back("10");
    keys.push_back("dbname"); values.push_back(dbname.constData());
    keys.push_back(nullptr); values.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn)
        throw DbError(QStringLiteral("ORA-12154: out of memory while connecting"), stmt, 12154);
    if (PQstatus(conn) != CONNECTION_OK) {
        QString msg = utf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        int code = 12541;
        QString text = QStringLiteral("TNS:no listener");
        if (msg.contains(QLatin1String("password authentication failed")) || msg.contains(QLatin1String("no password supplied"))) {
            code = 1017;
            text = QStringLiteral("invalid username/password; logon denied");
        } else if (msg.contains(QLatin1String("does not exist"))) {
            code = 12154;
            text = QStringLiteral("TNS:could not resolve the connect identifier specified");
        }
        throw DbError(QStringLiteral("ORA-%1: %2: %3").arg(code, 5, 10, QLatin1Char('0')).arg(text, msg), stmt, code);
    }
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);   // server notices are not the client's output
    auto be = std::make_unique<PgBackend>(session, conn);
    be->setUp();
    return be;
}

} // namespace db
