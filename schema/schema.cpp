/*
 * Turns the schema's script texts into statement lists and uses them three ways: to create a
 * database, to build archive tables and to derive a table-to-columns map. splitScript is the
 * common cutter, and ddlStatements, catalogueStatements and archiveTableStatements feed it the
 * texts. tableColumns parses the CREATE TABLE statements once and caches the result; isTable and
 * isColumn look names up in it. createSchema first probes with hasSchema, then runs the table and
 * catalogue statements through one reused query, commits once at the end and rolls back on the
 * first error.
 */
#include "schema/schema.h"

#include "platform/db/db.h"
#include "schema/sqltext.h"

#include <QtCore/QRegularExpression>

namespace schema {

namespace detail {

// Each line goes into the statement as written, indentation included, but only the trimmed copy is
// tested; the lines of a statement are joined with newlines.
QStringList splitScript(const QString &script)
{
    QStringList statements;
    QStringList current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Comment and blank lines are dropped even in the middle of a statement, so a "--" line
        // inside a multi-line INSERT vanishes from its text.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        // Only a ';' that is the last non-blank character ends a statement; a ';' elsewhere in a
        // line stays in the text.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            QString last = line;
            // Cutting at the last ';' also drops any trailing blanks: "  VALUES (1);  " becomes "
            // VALUES (1)".
            last.truncate(last.lastIndexOf(QLatin1Char(';')));
            current << last;
            const QString statement = current.join(QLatin1Char('\n')).trimmed();
            // A line holding only ';' would give an empty statement, which is not kept.
            if (!statement.isEmpty())
                statements << statement;
            current.clear();
        } else {
            current << line;
        }
    }
    // Text after the last terminating ';' still counts as a statement, so a final statement
    // without ';' is not lost.
    const QString tail = current.join(QLatin1Char('\n')).trimmed();
    if (!tail.isEmpty())
        statements << tail;
    return statements;
}

} // namespace detail

QStringList ddlStatements()
{
    return detail::splitScript(QString::fromUtf8(detail::kTablesSql));
}

QStringList catalogueStatements()
{
    return detail::splitScript(QString::fromUtf8(detail::kCatalogueSql));
}

QString archiveTableName(int baseNumber)
{
    // Field width 2 padded with '0': 7 gives "BASE_07", and 123 keeps all three digits as
    // "BASE_123".
    return QStringLiteral("BASE_%1").arg(baseNumber, 2, 10, QLatin1Char('0'));
}

QStringList archiveTableStatements(int baseNumber)
{
    // The name replaces %1 before the script is cut, so every statement of the archive script
    // names the same table.
    return detail::splitScript(
        QString::fromUtf8(detail::kArchiveTableSql).arg(archiveTableName(baseNumber)));
}

bool isTable(const QString &table)
{
    // The name is trimmed and upper-cased to match the map's keys: " c_points " finds C_POINTS.
    return tableColumns().contains(table.trimmed().toUpper());
}

bool isColumn(const QString &table, const QString &column)
{
    const auto it = tableColumns().constFind(table.trimmed().toUpper());
    // Returns false when the table is unknown; the column is compared upper-cased against the
    // stored names.
    return it != tableColumns().constEnd() && it->contains(column.trimmed().toUpper());
}

const QHash<QString, QStringList> &tableColumns()
{
    // Built on the first call only, as a function-local static, and reused by every later call.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        // Matches only statements that begin with CREATE TABLE, so indexes and views get no entry;
        // group 1 is the table name.
        static const QRegularExpression createTable(
            QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
            QRegularExpression::CaseInsensitiveOption);
        // A column line starts with an identifier followed by blanks and a letter, its type; lines
        // such as ")" do not match.
        static const QRegularExpression columnLine(
            QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+[A-Za-z]"));
        for (const QString &statement : ddlStatements()) {
            const auto match = createTable.match(statement);
            if (!match.hasMatch())
                continue;
            QStringList names;
            const QStringList lines = statement.split(QLatin1Char('\n'));
            // Starts at the second line because the first holds CREATE TABLE, so a column is
            // counted only when it stands on a line of its own.
            for (int i = 1; i < lines.size(); ++i) {
                const auto col = columnLine.match(lines.at(i));
                if (!col.hasMatch())
                    continue;
                const QString name = col.captured(1).toUpper();
                // A PRIMARY KEY clause is not a column, and lines mentioning GENERATED are
                // computed columns, which are left out.
                if (name == QLatin1String("PRIMARY")
                    || lines.at(i).contains(QLatin1String("GENERATED"), Qt::CaseInsensitive))
                    continue;
                names << name;
            }
            // A table created twice in the script keeps the columns of its last statement.
            result.insert(match.captured(1).toUpper(), names);
        }
        return result;
    }();
    return columns;
}

bool hasSchema(db::Session &session)
{
    // A database counts as holding the schema only when every one of these tables can be queried.
    static const char *const core[] = {
        "SRV", "USER_PSW", "ON_LINE", "NAME_CP", "C_POINTS", "C_COUNTS",
        "MAIN", "C_LIVE_RAW", "C_HOUR_RAW", "HOUR_REP",
    };
    for (const char *table : core) {
        try {
            db::Query query(&session);
            // WHERE 1=0 makes the probe return no rows while it still fails on a missing table.
            query.setSql(QStringLiteral("SELECT COUNT(*) N FROM %1 WHERE 1=0")
                             .arg(QLatin1String(table)));
            query.execute();
            query.close();
        } catch (const db::DbError &) {
            // An error on any one table counts as absent, so a partial schema reports false.
            return false;
        }
    }
    return true;
}

void createSchema(db::Session &session)
{
    // The refusal comes before the try, so nothing is rolled back and the refusal reaches the
    // caller unchanged.
    if (hasSchema(session))
        throw db::DbError(QStringLiteral("The database already holds the client's tables; "
                                         "nothing was created."));
    try {
        db::Query query(&session);
        // Oracle has its own DUAL; only the embedded database gets ours.
        const bool embedded = session.backendName() == QLatin1String("sqlite");
        // Tables, indexes and views come first, so the catalogue INSERTs find their tables.
        const QStringList all = ddlStatements() + catalogueStatements();
        for (const QString &text : all) {
            // The prefix is tested on the cut statement text, which splitScript has trimmed, so
            // the script's DUAL statements must begin exactly this way.
            if (!embedded && (text.startsWith(QLatin1String("CREATE TABLE DUAL "))
                              || text.startsWith(QLatin1String("INSERT INTO DUAL "))))
                continue;
            query.setSql(text);
            query.execute();
            query.close();
        }
        // Nothing is committed by this function until every statement has run.
        session.commit();
    } catch (const db::DbError &) {
        try {
            // Errors from the rollback are swallowed, so the rethrow below reports the statement's
            // error and not the rollback's.
            session.rollback();
        } catch (const db::DbError &) {
        }
        throw;
    }
}

} // namespace schema
