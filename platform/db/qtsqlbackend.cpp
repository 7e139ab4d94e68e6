// Oracle server backend through Qt's SQL drivers: QOCI (Oracle net service
// name) or, when that driver is missing, QODBC (data source of that name).
// Statements go to the server unchanged.

#include "platform/db/backend.h"

#include <QtCore/QAtomicInt>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace db {

namespace {

// Numbers Qt connection names zolv_db_0, zolv_db_1 and so on, so every backend gets its own entry
// in Qt's connection registry. The atomic increment keeps concurrent log-ons from drawing the same
// number; relaxed ordering suffices because only uniqueness matters.
QAtomicInt connectionCounter;

// Prefers the server's own message over Qt's combined text. The native code becomes the error
// number only when it parses as an integer; otherwise 0 is used.
DbError qtError(const QSqlError &e, const QString &statement)
{
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty()) msg = e.text().trimmed();
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return DbError(msg, statement, ok ? code : 0);
}

// Only a leading SELECT or WITH counts as a read, compared case-insensitively after trimming.
// Everything else, including PL/SQL blocks, is treated as a write and opens a transaction in
// execute.
bool isReadStatement(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}

// Built after the query has run. For a query it captures column names and date flags and reads
// ahead one row, so eof() is correct before the first value() call. For other statements it only
// records the affected-row count.
class QtCursor final : public Cursor {
public:
    QtCursor(QSqlQuery &&q, bool select) : m_q(std::move(q)), m_select(select)
    {
        if (m_select) {
            const QSqlRecord rec = m_q.record();
            for (int i = 0; i < rec.count(); ++i) {
                m_names << rec.fieldName(i);
                const int t = rec.field(i).metaType().id();
                m_date.push_back(t == QMetaType::QDateTime || t == QMetaType::QDate);
            }
            // Moving to the first row here means an empty result reports eof at once, and value()
            // reads row one without a prior next().
            m_eof = !m_q.next();
        } else {
            // Qt reports -1 here when the driver cannot tell how many rows changed.
            m_changes = m_q.numRowsAffected();
        }
    }
    bool isSelect() const override { return m_select; }
    bool eof() const override { return m_eof; }
    void next() override
    {
        // Once the end is reached, further calls do nothing instead of touching the query again.
        if (m_eof) return;
        m_eof = !m_q.next();
        // QSqlQuery::next returns false both at the end and on a fetch error, so the error state
        // decides which one happened.
        if (m_eof && m_q.lastError().isValid())
            throw qtError(m_q.lastError(), m_q.lastQuery());
    }
    int rowsAffected() const override { return m_changes; }
    int columnCount() const override { return int(m_names.size()); }
    QString columnName(int i) const override { return m_names.at(i); }
    bool columnIsDate(int i) const override { return m_date.at(size_t(i)); }
    bool isNull(int i) const override { return m_q.isNull(i); }
    // A QDate becomes a QDateTime at midnight, so callers see a single date type. Text in a
    // non-date column becomes an integer whenever it parses as one: "42" gives 42. Text that
    // parses only as a double, such as "3.5", is converted only when the field's declared type is
    // not QString, so a character column keeps it as text.
    QVariant value(int i) const override
    {
        QVariant v = m_q.value(i);
        if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::QString && !m_date.at(size_t(i))) {
            // Oracle NUMBER columns often arrive as text
            bool ok = false;
            const QString s = v.toString();
            const qlonglong n = s.toLongLong(&ok);
            if (ok) return n;
            const double d = s.toDouble(&ok);
            if (ok && m_q.record().field(i).metaType().id() != QMetaType::QString) return d;
        }
        return v;
    }
    QHash<QString, QVariant> outValues() const override { return m_out; }
    QHash<QString, QVariant> m_out;

private:
    QSqlQuery m_q;
    bool m_select;
    // Starts true, so a cursor for a non-query statement, which never fetches, reports eof.
    bool m_eof = true;
    int m_changes = 0;
    QStringList m_names;
    // Holds one flag per column, parallel to m_names and filled in the same loop.
    std::vector<bool> m_date;
};

// Keeps only the connection name and looks up the QSqlDatabase handle on each call, passing false
// so the lookup never tries to reopen. A transaction starts lazily at the first write or routine
// call and lasts until commit or rollback.
class QtSqlBackend final : public Backend {
public:
    QtSqlBackend(const QString &connection, const QString &driver) : m_connection(connection), m_driver(driver) {}
    // The inner block destroys the handle before removeDatabase, because Qt does not release a
    // connection that still has live handles. Uncommitted work is rolled back rather than left to
    // the driver.
    ~QtSqlBackend() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen()) {
                if (m_inTx) db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    QString name() const override { return m_driver == QLatin1String("QOCI") ? QStringLiteral("oci") : QStringLiteral("odbc"); }

    void commit() override
    {
        // Does nothing outside a transaction. m_inTx is cleared only after success, so a failed
        // commit still reports an open transaction.
        if (!m_inTx) return;
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.commit()) throw qtError(db.lastError(), QStringLiteral("COMMIT"));
        m_inTx = false;
    }
    void rollback() override
    {
        if (!m_inTx) return;
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.rollback()) throw qtError(db.lastError(), QStringLiteral("ROLLBACK"));
        m_inTx = false;
    }
    bool inTransaction() const override { return m_inTx; }

    std::unique_ptr<Cursor> execute(const QString &text, const std::vector<BindValue> &binds) override
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        const bool read = isReadStatement(text);
        // Reads run outside any transaction; the first write opens one that later writes join.
        if (!read && !m_inTx) {
            if (!db.transaction()) throw qtError(db.lastError(), text);
            m_inTx = true;
        }
        QSqlQuery q(db);
        // Forward-only lets the driver avoid caching earlier rows, which suits the cursor's
        // next()-only interface.
        q.setForwardOnly(true);
        if (!q.prepare(text)) throw qtError(q.lastError(), text);
        std::vector<QString> outputs;
        for (const BindValue &b : binds) {
            QVariant v = b.value;
            // An empty string is bound as NULL, matching Oracle, which stores '' as NULL.
            if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) v = QVariant();
            // A null is given the QMetaType for its declared VarType, so the driver still knows
            // the parameter's type when no value is present.
            if (!v.isValid() || v.isNull()) {
                QMetaType t;
                switch (b.type) {
                case VarType::Integer: t = QMetaType(QMetaType::LongLong); break;
                case VarType::Float: t = QMetaType(QMetaType::Double); break;
                case VarType::Date: t = QMetaType(QMetaType::QDateTime); break;
                case VarType::String: t = QMetaType(QMetaType::QString); break;
                }
                v = QVariant(t);
            }
            // A bind written as an assignment target, such as ":x := f()" or ":x:=f()", is bound
            // InOut so the value set by the block comes back through the query.
            const bool isTarget = text.contains(QLatin1Char(':') + b.name + QLatin1String(" :="), Qt::CaseInsensitive)
                || text.contains(QLatin1Char(':') + b.name + QLatin1String(":="), Qt::CaseInsensitive);
            q.bindValue(QLatin1Char(':') + b.name, v, isTarget ? QSql::InOut : QSql::In);
            if (isTarget) outputs.push_back(b.name);
        }
        if (!q.exec()) throw qtError(q.lastError(), text);
        // The query is moved into the cursor, whose constructor fetches the first row.
        auto c = std::make_unique<QtCursor>(std::move(q), read);
        return c;
    }

    // Only checks that the statement prepares; the query is discarded and nothing runs.
    void prepare(const QString &text) override
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery q(db);
        if (!q.prepare(text)) throw qtError(q.lastError(), text);
    }

    // Wraps the routine in an anonymous block. For name PKG.F with two args as a function, the
    // text is "BEGIN :R := PKG.F(:P1,:P2); END;". A transaction is always opened because the
    // routine may write. The result is bound as a Double output, so function results come back
    // numeric.
    QVariant callRoutine(const QString &name, const QVariantList &args, bool function) override
    {
        QStringList params;
        for (int i = 0; i < args.size(); ++i) params << QStringLiteral(":P%1").arg(i + 1);
        const QString text = function ? QStringLiteral("BEGIN :R := %1(%2); END;").arg(name, params.join(QLatin1Char(',')))
                                       : QStringLiteral("BEGIN %1(%2); END;").arg(name, params.join(QLatin1Char(',')));
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!m_inTx) {
            if (!db.transaction()) throw qtError(db.lastError(), text);
            m_inTx = true;
        }
        QSqlQuery q(db);
        if (!q.prepare(text)) throw qtError(q.lastError(), text);
        if (function) q.bindValue(QStringLiteral(":R"), QVariant(QMetaType(QMetaType::Double)), QSql::Out);
        for (int i = 0; i < args.size(); ++i) {
            QVariant v = args[i];
            // Empty strings become a typed null string, as in execute.
            if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) v = QVariant(QMetaType(QMetaType::QString));
            q.bindValue(QStringLiteral(":P%1").arg(i + 1), v);
        }
        if (!q.exec()) throw qtError(q.lastError(), text);
        return function ? q.boundValue(QStringLiteral(":R")) : QVariant();
    }

private:
    QString m_connection;
    QString m_driver;
    bool m_inTx = false;
};

} // namespace

// Prefers QOCI and falls back to QODBC. The CONNECT text is never executed; it only labels errors.
// With neither driver present, the caller gets error code 12154.
std::unique_ptr<Backend> openQtSqlBackend(Session *session)
{
    QString driver;
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) driver = QStringLiteral("QOCI");
    else if (QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) driver = QStringLiteral("QODBC");
    const QString stmt = QStringLiteral("CONNECT ") + session->logonUser + QLatin1Char('@') + session->logonDatabase;
    if (driver.isEmpty())
        throw DbError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified (%1): no Oracle or ODBC client is installed")
                          .arg(session->logonDatabase), stmt, 12154);
    // Each backend gets a fresh name, so several sessions can be open side by side.
    const QString connection = QStringLiteral("zolv_db_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
        db.setDatabaseName(session->logonDatabase);
        db.setUserName(session->logonUser);
        db.setPassword(session->logonPassword);
        if (!db.open()) {
            const DbError e = qtError(db.lastError(), stmt);
            // The local handle is cleared before removeDatabase for the same reason as in the
            // destructor.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw e;
        }
    }
    // The local handle goes out of scope here; the backend reaches the open connection through its
    // name.
    return std::make_unique<QtSqlBackend>(connection, driver);
}

} // namespace db
