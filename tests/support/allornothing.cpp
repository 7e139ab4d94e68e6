/*
 * Builds a mirrored pair of test databases and checks that a save either lands fully on both
 * servers or leaves both untouched. MirroredDb prepares the main and reserve databases, writes
 * their SRV rows and vexu.ini, then opens TFOracleBase on that directory. checkAllOrNothing runs
 * the save several times: first with the commit refused, which also records the write statements,
 * then with chosen writes failed one at a time, and finally in full. After each failed run it
 * compares both servers' databaseImage text with the text taken before the first run, and after
 * the full run it compares the two servers with each other.
 */
#include "allornothing.h"

#include "structuredb.h"
#include "testserver.h"

#include "app/oraclebase.h"
#include "app/temptmp.h"
#include "platform/db/faultswitch.h"
#include "schema/schema.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace {

// Replaces the whole SRV table with one row and commits, then logs the test session off so that
// only TFOracleBase's sessions work on the database afterwards.
void setServerRow(TestDb &db, const char *values)
{
    db.exec(QStringLiteral("DELETE FROM SRV"));
    db.exec(QStringLiteral("INSERT INTO SRV (MAIN, SECOND, RO) VALUES (%1)").arg(QLatin1String(values)));
    db.session().commit();
    db.session().logOff();
}

// Each row becomes one string of cells joined by "|", with NULL written as <null>; rows keep the
// order the server returns, and callers that compare rows sort them first.
QStringList readRows(db::Session &session, const QString &sql)
{
    QStringList out;
    db::Query q(&session);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

// If either database failed to open, construction stops here and base stays null, so ok() is false
// and error() reports that database's message.
MirroredDb::MirroredDb() : reserveDb(testserver::Server::Reserve)
{
    if (!mainDb.isValid() || !reserveDb.isValid())
        return;
    // Main gets 0,1,0 and reserve 1,0,0; TFOracleBase reads these rows when it connects.
    setServerRow(mainDb, "0, 1, 0");
    setServerRow(reserveDb, "1, 0, 0");
    QFile ini(QDir(mainDb.directory()).filePath(QStringLiteral("vexu.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
        // on PostgreSQL the main and the reserve database live on two servers
        const bool pg = testserver::postgres();
        // Alias is the main server and Alias_1 the reserve. On SQLite each name is "sqlite:"
        // followed by the file name; on PostgreSQL it is the logon database.
        ini.write(QStringLiteral("[Mode]\r\nN_Server=2\r\n[Alias]\r\nSERVER_NAME=%1\r\n[Alias_1]\r\nSERVER_NAME=%2\r\n")
                      .arg(pg ? mainDb.logonDatabase() : QStringLiteral("sqlite:") + mainDb.fileName(),
                           pg ? reserveDb.logonDatabase() : QStringLiteral("sqlite:") + reserveDb.fileName())
                      .toUtf8());
    }
    ini.close();
    // Temporary files go to the database directory while this object lives; the destructor resets
    // the directory only after base has been destroyed.
    SetTempTmpDirectory(mainDb.directory());
    base = std::make_unique<TFOracleBase>(mainDb.directory());
}

MirroredDb::~MirroredDb()
{
    base.reset();
    SetTempTmpDirectory(QString());
}

bool MirroredDb::ok() const
{
    // A connection is not enough: the WriteEnabled and MirrorWrites flags must also be on. They
    // are only read here.
    return base && base->Connected && WriteEnabled && MirrorWrites;
}

QString MirroredDb::error() const
{
    // The main database's error is reported first. The fixed text covers the case where both
    // databases opened but the connection or flags check in ok() failed.
    if (!mainDb.errorString().isEmpty())
        return mainDb.errorString();
    if (!reserveDb.errorString().isEmpty())
        return reserveDb.errorString();
    return QStringLiteral("the two servers are not connected with mirrored writes");
}

db::Session &MirroredDb::mainSession()
{
    return base->ADatabase;
}

db::Session &MirroredDb::reserveSession()
{
    return base->BDatabase;
}

void MirroredDb::exec(const QString &sql)
{
    // Runs and commits on the main session first, then on the reserve. If the main statement
    // throws, the reserve is never touched.
    for (db::Session *s : {&base->ADatabase, &base->BDatabase}) {
        db::Query q(s);
        q.setSql(sql);
        q.execute();
        s->commit();
    }
}

QStringList MirroredDb::rows(const QString &sql)
{
    return readRows(base->ADatabase, sql);
}

QStringList MirroredDb::reserveRows(const QString &sql)
{
    return readRows(base->BDatabase, sql);
}

QVariant MirroredDb::scalar(const QString &sql)
{
    db::Query q(&base->ADatabase);
    q.setSql(sql);
    q.execute();
    // Returns an invalid QVariant when there is no row; otherwise the first column of the first
    // row.
    return q.eof() ? QVariant() : q.field(0);
}

void MirroredDb::seedStructure()
{
    for (const QString &s : structureSeedStatements())
        exec(s);
}

// Tables come from the schema, sorted by name, and each table's rows are sorted, so the same data
// gives the same text whatever order the server returns. DUAL is always left out.
QString databaseImage(db::Session &session, const QStringList &skipTables)
{
    QStringList tables = schema::tableColumns().keys();
    std::sort(tables.begin(), tables.end());
    QString image;
    for (const QString &table : std::as_const(tables)) {
        if (skipTables.contains(table) || table == QLatin1String("DUAL"))
            continue;
        QStringList rows;
        try {
            rows = readRows(session, QStringLiteral("SELECT * FROM ") + table);
        } catch (const db::DbError &e) {
            // The error is rethrown with the table name added, keeping the statement and code.
            throw db::DbError(e.message + QStringLiteral(" (reading ") + table + QLatin1Char(')'), e.statement, e.code);
        }
        std::sort(rows.begin(), rows.end());
        // For example, table A with rows "2|x" and "1|y" gives "== A\n1|y\n2|x\n"; an empty table
        // gives "== A\n\n".
        image += QStringLiteral("== ") + table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return image;
}

namespace {

// The first line where two images differ, for the failure message.
QString firstDifference(const QString &before, const QString &after)
{
    const QStringList a = before.split(QLatin1Char('\n'));
    const QStringList b = after.split(QLatin1Char('\n'));
    QString table;
    // A missing line on the shorter side reads as an empty string. The table name is taken from
    // the "== " headers of the before side, and an empty result means no line differs.
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x.startsWith(QLatin1String("== ")))
            table = x.mid(3);
        if (x != y)
            return QStringLiteral("table %1: before \"%2\", after \"%3\"").arg(table, x, y);
    }
    return {};
}

} // namespace

namespace {

// A statement's text without its values: statements of one shape differ
// only in literals and numbers.
QString shapeOf(const QString &text)
{
    static const QRegularExpression literal(QStringLiteral("'[^']*'"));
    static const QRegularExpression number(QStringLiteral("\\d+"));
    // Literals are replaced before numbers. For example, "UPDATE T SET N = 'a7' WHERE ID = 42"
    // becomes "UPDATE T SET N = ? WHERE ID = #", so every update of that form has one shape.
    QString shape = text;
    shape.replace(literal, QStringLiteral("?"));
    shape.replace(number, QStringLiteral("#"));
    return shape;
}

// Which writes to fail, 1-based: all of them while there are few;
// otherwise the first three, the last three, the first of every shape and
// evenly spaced ones, up to about maxRuns.
QList<int> chooseFailures(const QStringList &statements, int maxRuns)
{
    const int n = int(statements.size());
    QList<int> ks;
    // With few statements every write is failed once, so k runs from 1 to n.
    if (n <= maxRuns) {
        for (int k = 1; k <= n; ++k)
            ks << k;
        return ks;
    }
    QSet<int> chosen;
    // The set removes duplicates when n is small, such as the last three overlapping the first
    // three.
    for (int k : {1, 2, 3, n - 2, n - 1, n})
        chosen.insert(k);
    QSet<QString> shapes;
    for (int k = 1; k <= n; ++k)
        if (!shapes.contains(shapeOf(statements.at(k - 1)))) {
            shapes.insert(shapeOf(statements.at(k - 1)));
            chosen.insert(k);
        }
    // Example: n = 100, maxRuns = 40, and 8 positions already chosen leaves room = 32. Then i *
    // 100 / 33 gives 3, 6, ..., 96. At least one spaced position is always added, and qint64 keeps
    // i * n from overflowing.
    const int room = std::max(1, maxRuns - int(chosen.size()));
    for (int i = 1; i <= room; ++i)
        chosen.insert(std::clamp(int(qint64(i) * n / (room + 1)), 1, n));
    ks = chosen.values();
    std::sort(ks.begin(), ks.end());
    return ks;
}

} // namespace

AllOrNothing checkAllOrNothing(MirroredDb &sdb, const std::function<void()> &save,
                               const std::function<QString()> &inputKept, int maxRuns)
{
    AllOrNothing result;
    // Without a working mirrored connection no run is made; only the error is returned.
    if (!sdb.ok()) {
        result.error = sdb.error();
        return result;
    }
    db::Session &mainS = sdb.mainSession();
    db::Session &reserveS = sdb.reserveSession();
    // These images are the reference that every failed run is compared against.
    const QString mainBefore = databaseImage(mainS);
    const QString reserveBefore = databaseImage(reserveS);

    // After a failed run: nothing of the save anywhere, the input kept.
    const auto checkUnchanged = [&](const QString &where, const QString &thrown) -> QString {
        // Checks run in order: an exception escaping the save, an open transaction, mirroring
        // switched off, a change on main, a change on reserve, then lost input. Only the first
        // problem found is reported.
        if (!thrown.isEmpty())
            return where + QStringLiteral("the error escaped the save: ") + thrown;
        if (mainS.inTransaction() || reserveS.inTransaction())
            return where + QStringLiteral("a transaction is still open");
        if (!MirrorWrites)
            return where + QStringLiteral("mirroring was switched off");
        const QString mainNow = databaseImage(mainS);
        if (mainNow != mainBefore)
            return where + QStringLiteral("main server changed: ") + firstDifference(mainBefore, mainNow);
        const QString reserveNow = databaseImage(reserveS);
        if (reserveNow != reserveBefore)
            return where + QStringLiteral("reserve server changed: ") + firstDifference(reserveBefore, reserveNow);
        if (inputKept) {
            const QString lost = inputKept();
            if (!lost.isEmpty())
                return where + QStringLiteral("the window lost the input: ") + lost;
        }
        return {};
    };
    // Any std::exception from the save becomes its text, and an empty text means the save returned
    // normally.
    const auto run = [&save]() -> QString {
        try {
            save();
        } catch (const std::exception &e) {
            return QString::fromLocal8Bit(e.what());
        }
        return {};
    };

    // The commit refused: every write has run, nothing may stay. This run
    // also tells which writes the save makes.
    QStringList statements;
    {
        // The counter records the main session's write statements during this run, giving the list
        // that the later runs index with 1-based k.
        db::testing::WriteCounter counter(mainS);
        db::testing::failCommit(mainS);
        const QString thrown = run();
        // The fired flag is read before clearFailure so that the switch does not carry into the
        // next run.
        const bool fired = db::testing::failureFired(mainS);
        db::testing::clearFailure(mainS);
        statements = counter.statements();
        if (statements.isEmpty()) {
            result.error = QStringLiteral("the save wrote nothing");
            return result;
        }
        // A save that writes but never reaches the commit cannot be checked this way.
        if (!fired) {
            result.error = QStringLiteral("the save did not commit on the main session");
            return result;
        }
        result.error = checkUnchanged(QStringLiteral("commit failed: "), thrown);
        if (!result.ok())
            return result;
    }
    result.statements = int(statements.size());

    for (int k : chooseFailures(statements, maxRuns)) {
        // Only the k-th write of the main session is made to fail on this run.
        db::testing::failWriteStatement(mainS, k);
        const QString thrown = run();
        const bool fired = db::testing::failureFired(mainS);
        db::testing::clearFailure(mainS);
        // The message names the failed statement, with whitespace collapsed and cut to 80
        // characters.
        const QString where = QStringLiteral("write %1 of %2 failed (%3): ").arg(k).arg(result.statements)
                                  .arg(statements.at(k - 1).simplified().left(80));
        // If the failure did not fire, the save did not reach its k-th write again, so it does not
        // repeat the same writes for the same input.
        if (!fired) {
            result.error = where + QStringLiteral("the save did not reach it again (not repeatable)");
            return result;
        }
        result.failedRuns << k;
        result.error = checkUnchanged(where, thrown);
        if (!result.ok())
            return result;
    }

    // The complete save: the same writes, landed on both servers alike.
    db::testing::WriteCounter counter(mainS);
    const QString thrown = run();
    if (!thrown.isEmpty()) {
        result.error = QStringLiteral("the complete save threw: ") + thrown;
        return result;
    }
    // A full run that writes more statements than the refused-commit run reached means writes
    // continued after a first commit.
    if (counter.count() != result.statements) {
        result.error = QStringLiteral("the complete save wrote %1 statements, %2 before its commit: it commits part "
                                      "of its work on the way")
                           .arg(counter.count())
                           .arg(result.statements);
        return result;
    }
    if (mainS.inTransaction() || reserveS.inTransaction()) {
        result.error = QStringLiteral("the complete save left a transaction open");
        return result;
    }
    // The servers' own rows apart: SRV, and the session tagging that runs
    // on the main server at log-on.
    // Calls of stored routines are compared by routine and arguments: their
    // numbers and times are each server's own.
    const auto comparable = [](db::Session &s) {
        // SRV holds different rows on each server by design, and lines containing
        // "|DBMS_Application_Info." are dropped as well.
        QStringList lines = databaseImage(s, {QStringLiteral("SRV")}).split(QLatin1Char('\n'));
        lines.removeIf([](const QString &l) { return l.isEmpty() || l.contains(QLatin1String("|DBMS_Application_Info.")); });
        QString table;
        for (QString &l : lines) {
            if (l.startsWith(QLatin1String("== ")))
                table = l.mid(3);
            else if (table == QLatin1String("STANDIN_CALLS"))
                l = l.section(QLatin1Char('|'), 1, 2);
        }
        return lines.join(QLatin1Char('\n'));
    };
    const QString mainAfter = comparable(mainS);
    const QString reserveAfter = comparable(reserveS);
    // Any difference between main and reserve after the full save is reported as the first
    // differing line.
    if (mainAfter != reserveAfter)
        result.error = QStringLiteral("after the complete save the servers differ: ")
                       + firstDifference(mainAfter, reserveAfter);
    return result;
}
