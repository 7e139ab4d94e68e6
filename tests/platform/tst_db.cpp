// Sessions, transactions, variables and routines of the database layer on
// real SQLite files, or on a PostgreSQL server (support/testserver.h).

#include "platform/db/db.h"
#include "support/testserver.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <thread>

class TestDb : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_fileNo = 0;

    // A fresh database with table T (numbers, text, date); returns its
    // logon name.
    QString newDatabase()
    {
        const QString name = testserver::freshDatabase(m_dir.path(), QStringLiteral("t%1").arg(++m_fileNo));
        db::Session s;
        logOn(s, name);
        exec(s, QStringLiteral("CREATE TABLE T (ID NUMBER(10) NOT NULL, NAME VARCHAR2(40), VAL NUMBER(12,3), D DATE,"
                               " CONSTRAINT PK_T PRIMARY KEY (ID))"));
        return name;
    }

    void logOn(db::Session &s, const QString &name)
    {
        s.baseDirectory = m_dir.path();
        s.logonDatabase = name;
        s.logOn();
    }

    static void exec(db::Session &s, const QString &sql)
    {
        db::Query q(&s);
        q.setSql(sql);
        q.execute();
    }

    static QString scalar(db::Session &s, const QString &sql)
    {
        db::Query q(&s);
        q.setSql(sql);
        q.execute();
        return q.eof() ? QStringLiteral("<no row>") : q.fieldAsString(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        db::registerRoutine(QStringLiteral("TWICE"), [](db::Session &, const QVariantList &a) {
            return QVariant(a.value(0).toLongLong() * 2);
        });
        db::registerRoutine(QStringLiteral("PKG.ADD_ROW"), [](db::Session &s, const QVariantList &a) {
            db::Query q(&s);
            q.setSql(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:ID, 'routine')"));
            q.declareVariable(QStringLiteral("ID"), db::VarType::Integer);
            q.setVariable(QStringLiteral("ID"), a.value(0));
            q.execute();
            return QVariant();
        });
        db::registerRoutine(QStringLiteral("FAILING"), [](db::Session &, const QVariantList &) -> QVariant {
            throw db::DbError(QStringLiteral("ORA-20001: refused"));
        });
    }

    void logOnErrors()
    {
        if (testserver::postgres()) {
            db::Session s;
            s.logonDatabase = QStringLiteral("pg:") + testserver::connectionInfo() + QStringLiteral(" dbname=no_such_database");
            try {
                s.logOn();
                QFAIL("a missing database was accepted");
            } catch (const db::DbError &e) {
                QVERIFY2(e.message.startsWith(QLatin1String("ORA-12154")), qPrintable(e.message));
                QVERIFY(e.statement.contains(QLatin1String("no_such_database")));
            }
            QVERIFY(!s.connected());
            // a secret in the name never reaches the error text
            s.logonDatabase = QStringLiteral("postgresql://someone:s3cret@127.0.0.1:1/db?connect_timeout=2");
            try {
                s.logOn();
                QFAIL("no server there");
            } catch (const db::DbError &e) {
                QVERIFY2(!e.message.contains(QLatin1String("s3cret")) && !e.statement.contains(QLatin1String("s3cret")),
                         qPrintable(e.statement));
            }
            return;
        }
        db::Session s;
        s.baseDirectory = m_dir.path();
        s.logonDatabase = QStringLiteral("sqlite:missing.db");
        QVERIFY_THROWS_EXCEPTION(db::DbError, s.logOn());
        QVERIFY(!s.connected());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing.db"))));   // not created

        QFile junk(m_dir.filePath(QStringLiteral("junk.db")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        s.logonDatabase = QStringLiteral("junk.db");   // a name ending in .db is a file too
        try {
            s.logOn();
            QFAIL("a file that is not a database was accepted");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message.contains(QLatin1String("junk.db")), qPrintable(e.message));
        }
        QVERIFY(!s.connected());

        // a server name without an Oracle client or ODBC data source of that name
        s.logonDatabase = QStringLiteral("SERVER_LIR_NOT_CONFIGURED");
        s.logonUser = QStringLiteral("USER_LIR");
        QVERIFY_THROWS_EXCEPTION(db::DbError, s.logOn());
        QVERIFY(!s.connected());
    }

    void logOnRunsAfterLogOnAndDotDbName()
    {
        const QString name = newDatabase();
        db::Session s;
        int calls = 0;
        s.afterLogOn = [&](db::Session &) { ++calls; };
        s.baseDirectory = m_dir.path();
        s.logonDatabase = testserver::postgres() ? name : name.mid(7);   // "t1.db" names a file as well
        s.logOn();
        QVERIFY(s.connected());
        QCOMPARE(s.backendName(), testserver::postgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
        QCOMPARE(calls, 1);
        s.logOff();
        QVERIFY(!s.connected());
    }

    void transactions()
    {
        const QString name = newDatabase();
        db::Session a, b;
        logOn(a, name);
        logOn(b, name);
        QVERIFY(!a.inTransaction());
        QCOMPARE(scalar(a, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
        QVERIFY(!a.inTransaction());   // reads open nothing

        exec(a, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'one')"));
        QVERIFY(a.inTransaction());
        QCOMPARE(scalar(a, QStringLiteral("SELECT NAME FROM T WHERE ID=1")), QStringLiteral("one"));   // own write
        QCOMPARE(scalar(b, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));            // not committed

        a.rollback();
        QVERIFY(!a.inTransaction());
        QCOMPARE(scalar(a, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));

        exec(a, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (2, 'two')"));
        a.commit();
        QVERIFY(!a.inTransaction());
        QCOMPARE(scalar(b, QStringLiteral("SELECT NAME FROM T WHERE ID=2")), QStringLiteral("two"));
    }

    void openCursorSurvivesWriteAndRollback()
    {
        const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        for (int i = 1; i <= 5; ++i)
            exec(s, QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(i));
        s.commit();
        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT ID FROM T ORDER BY ID"));
        q.execute();
        QList<qint64> seen;
        for (; !q.eof(); q.next()) {
            seen << q.fieldAsInteger(0);
            exec(s, QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(100 + q.fieldAsInteger(0)));
            if (seen.size() == 3)
                s.rollback();
        }
        QCOMPARE(seen, (QList<qint64>{1, 2, 3, 4, 5}));
    }

    void twoWritersTakeTurns()
    {
        const QString name = newDatabase();
        db::Session a;
        logOn(a, name);
        exec(a, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
        exec(a, QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
        a.commit();
        exec(a, QStringLiteral("UPDATE T SET NAME = 'a' WHERE ID = 1"));   // holds the row (and on SQLite the file)
        std::atomic<bool> done{false};
        QString error;
        std::thread other([&] {
            try {
                db::Session b;
                logOn(b, name);
                exec(b, QStringLiteral("UPDATE T SET NAME = 'b' WHERE ID = 1"));   // waits for a's commit
                b.commit();
            } catch (const db::DbError &e) {
                error = e.message;
            }
            done = true;
        });
        QTest::qWait(300);
        QVERIFY(!done);
        a.commit();
        other.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(scalar(a, QStringLiteral("SELECT NAME FROM T WHERE ID = 1")), QStringLiteral("b"));
    }

    // A session leaves the planner statistics of the file on its way out,
    // so that a join of a thousand substations with their signals starts
    // from the substations: without statistics SQLite guesses equal sizes
    // and walks the signals' index instead. It never commits an open
    // transaction to do so, nor waits for a lock another writer holds.
    void plannerStatisticsOnLogOff_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("gathered");
        QTest::newRow("after reads") << QStringLiteral("reads") << true;
        QTest::newRow("inside a transaction") << QStringLiteral("open") << true;   // rolled back first
        QTest::newRow("another writer holds the file") << QStringLiteral("locked") << false;
    }

    void plannerStatisticsOnLogOff()
    {
        if (testserver::postgres())
            QSKIP("the server gathers its statistics itself");
        QFETCH(QString, ending);
        QFETCH(bool, gathered);
        const QString file = QStringLiteral("stats%1.db").arg(++m_fileNo);
        const QByteArray path = QFile::encodeName(QDir(m_dir.path()).filePath(file));
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(path.constData(), &raw), SQLITE_OK);
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closeRaw(raw, sqlite3_close_v2);
        auto run = [&](const char *sql) { return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); };
        // 20 substations with 2,000 signals each, written without the layer:
        // the file has no statistics yet
        QCOMPARE(run("PRAGMA journal_mode=WAL;"
                     "CREATE TABLE NAME_CP (CP TEXT NOT NULL PRIMARY KEY, DIVISION TEXT);"
                     "CREATE TABLE MAIN (TMA TEXT NOT NULL PRIMARY KEY, CP TEXT);"
                     "CREATE INDEX MAIN_CP ON MAIN(CP);"
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999)"
                     " INSERT INTO MAIN SELECT printf('%08d', i), printf('%03d', i / 2000) FROM n;"
                     "INSERT INTO NAME_CP SELECT DISTINCT CP, 'D' || (CAST(CP AS INTEGER) % 3) FROM MAIN;"),
                 SQLITE_OK);
        const char *join = "EXPLAIN QUERY PLAN SELECT DIVISION FROM NAME_CP, MAIN WHERE NAME_CP.CP = MAIN.CP";
        auto outerTable = [&] {
            sqlite3_stmt *st = nullptr;
            QString first;
            if (sqlite3_prepare_v2(raw, join, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
            return first;
        };
        QVERIFY2(outerTable().startsWith(QLatin1String("SCAN MAIN")), qPrintable(outerTable()));

        {
            db::Session s;
            logOn(s, QStringLiteral("sqlite:") + file);
            QCOMPARE(scalar(s, QStringLiteral("SELECT COUNT(*) FROM NAME_CP, MAIN WHERE NAME_CP.CP = MAIN.CP")),
                     QStringLiteral("40000"));
            if (ending == QLatin1String("open"))
                exec(s, QStringLiteral("INSERT INTO NAME_CP (CP, DIVISION) VALUES ('999', 'D9')"));
            if (ending == QLatin1String("locked"))
                QCOMPARE(run("BEGIN IMMEDIATE; INSERT INTO NAME_CP VALUES ('998', 'D8')"), SQLITE_OK);
            QElapsedTimer t;
            t.start();
            s.logOff();
            QVERIFY2(t.elapsed() < 5000, "the session waited for the other writer's lock");
        }
        if (ending == QLatin1String("locked"))
            QCOMPARE(run("ROLLBACK"), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM NAME_CP WHERE CP IN ('998', '999')", -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(st, 0), 0);   // an uncommitted write stays uncommitted
        sqlite3_finalize(st);
        // statistics are read when a statement is prepared after they change
        QCOMPARE(run("ANALYZE sqlite_schema"), SQLITE_OK);
        const QString plan = outerTable();
        QVERIFY2(plan.startsWith(gathered ? QLatin1String("SCAN NAME_CP") : QLatin1String("SCAN MAIN")), qPrintable(plan));
    }

    void selectForUpdateLocks()
    {
        const QString name = newDatabase();
        db::Session a;
        logOn(a, name);
        exec(a, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
        a.commit();
        QCOMPARE(scalar(a, QStringLiteral("SELECT ID FROM T FOR UPDATE")), QStringLiteral("1"));
        QVERIFY(a.inTransaction());
        a.rollback();
        QVERIFY(!a.inTransaction());
    }

    void variables()
    {
        const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        db::Query ins(&s);
        ins.setSql(QStringLiteral("INSERT INTO T (ID, NAME, VAL, D) VALUES (:ID, :NAME, :ID * 10, :D)"));
        ins.declareVariable(QStringLiteral("id"), db::VarType::Integer);   // names are case-insensitive
        ins.declareVariable(QStringLiteral("NAME"), db::VarType::String);
        ins.declareVariable(QStringLiteral(":D"), db::VarType::Date);
        const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
        ins.setVariable(QStringLiteral("ID"), 7);
        ins.setVariable(QStringLiteral("NAME"), QString());       // empty text is NULL
        ins.setVariable(QStringLiteral("D"), when);
        ins.execute();
        QCOMPARE(ins.rowsProcessed(), 1);
        ins.setVariable(QStringLiteral("ID"), 8);
        ins.setVariable(QStringLiteral("NAME"), QStringLiteral("x :ID '--"));
        ins.setVariable(QStringLiteral("D"), QVariant());          // NULL
        ins.execute();

        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT ID, NAME, VAL, D FROM T WHERE ID >= :LO AND ID <= :LO + 1 -- :NOT_A_VARIABLE\n"
                                "AND NVL(NAME, ':NOPE') IS NOT NULL ORDER BY ID"));
        q.declareVariable(QStringLiteral("LO"), db::VarType::Integer);
        q.setVariable(QStringLiteral("LO"), 7);
        q.execute();
        QVERIFY(!q.eof());
        QVERIFY(q.fieldIsNull(QStringLiteral("name")));
        QCOMPARE(q.fieldAsInteger(QStringLiteral("VAL")), 70);
        QVERIFY(q.fieldIsDate(3));
        QCOMPARE(q.fieldAsDate(QStringLiteral("D")), when);
        QCOMPARE(q.field(QStringLiteral("D")).toDateTime(), when);
        QCOMPARE(q.fieldAsString(QStringLiteral("D")), QStringLiteral("29.02.2024 13:45:07"));
        q.next();
        QVERIFY(!q.eof());
        QCOMPARE(q.fieldAsString(QStringLiteral("NAME")), QStringLiteral("x :ID '--"));
        QVERIFY(q.fieldIsNull(QStringLiteral("D")));
        QVERIFY(!q.fieldAsDate(QStringLiteral("D")).isValid());
        q.next();
        QVERIFY(q.eof());
        QCOMPARE(q.rowsProcessed(), 2);

        db::Query empty(&s);
        empty.setSql(QStringLiteral("SELECT COUNT(*) N FROM T WHERE NAME IS NULL"));
        empty.execute();
        QCOMPARE(empty.fieldAsInteger(QStringLiteral("N")), 1);
    }

    void undeclaredVariableFails()
    {
        const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT * FROM T WHERE ID = :MISSING"));
        try {
            q.execute();
            QFAIL("executed with an unbound variable");
        } catch (const db::DbError &e) {
            QVERIFY(e.message.contains(QLatin1String("ORA-01008")));
        }
    }

    void numberAndDateTexts_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("integral real") << "3.0" << "3";
        QTest::newRow("fraction") << "2.5" << "2.5";
        QTest::newRow("negative fraction") << "-0.25" << "-0.25";
        QTest::newRow("division") << "1/3" << "0.333333333333333";
        QTest::newRow("date") << "TO_DATE('05.03.2024 07:08:09','DD.MM.YYYY HH24:MI:SS')" << "05.03.2024 07:08:09";
        QTest::newRow("null") << "NULL" << "";
    }

    // Bytes bound as a variable (a sound, a picture) are stored whole, zero
    // bytes included, inside a transaction and outside one, and read back.
    void bytesStayWhole()
    {
        db::Session s;
        logOn(s, newDatabase());
        exec(s, QStringLiteral("CREATE TABLE B (ID NUMBER(10), DATA BLOB)"));
        const QByteArray bytes = QByteArray("RIFF\x24\0\0\0WAVE", 12) + QByteArray(300, '\0') + QByteArray("\\x\xff'", 4);
        db::Query q(&s);
        q.setSql(QStringLiteral("INSERT INTO B (ID, DATA) VALUES (:ID, :DATA)"));
        q.declareVariable(QStringLiteral("ID"), db::VarType::Integer);
        q.declareVariable(QStringLiteral("DATA"), db::VarType::String);
        q.setVariable(QStringLiteral("ID"), 1);
        q.setVariable(QStringLiteral("DATA"), bytes);
        q.execute();
        s.commit();
        q.setSql(QStringLiteral("UPDATE B SET DATA = :DATA WHERE ID = :ID"));
        q.setVariable(QStringLiteral("DATA"), QByteArray(bytes + bytes));
        q.execute();   // in the transaction the update opened
        q.setSql(QStringLiteral("INSERT INTO B (ID, DATA) VALUES (:ID, :DATA)"));
        q.setVariable(QStringLiteral("ID"), 2);
        q.setVariable(QStringLiteral("DATA"), bytes);
        q.execute();
        s.commit();
        db::Query r(&s);
        r.setSql(QStringLiteral("SELECT DATA FROM B ORDER BY ID"));
        r.execute();
        QVERIFY(!r.eof());
        QCOMPARE(r.field(0).toByteArray(), QByteArray(bytes + bytes));
        r.next();
        QCOMPARE(r.field(0).toByteArray(), bytes);
    }

    void numberAndDateTexts()
    {
        QFETCH(QString, expr);
        QFETCH(QString, text);
        static const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        QCOMPARE(scalar(s, QStringLiteral("SELECT ") + expr + QStringLiteral(" FROM DUAL")), text);
    }

    void dayNumbers()
    {
        QCOMPARE(db::toDayNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
        QCOMPARE(db::toDayNumber(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
        const QDateTime t(QDate(2031, 7, 15), QTime(23, 59, 59));
        QCOMPARE(db::fromDayNumber(db::toDayNumber(t)), t);
        QCOMPARE(db::formatDateTime(t), QStringLiteral("15.07.2031 23:59:59"));
    }

    void errorCarriesStatementText()
    {
        const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        db::Query q(&s);
        q.addLine(QStringLiteral("SELECT NOPE"));
        q.addLine(QStringLiteral("FROM T WHERE  ID = 1"));
        try {
            q.execute();
            QFAIL("no error");
        } catch (const db::DbError &e) {
            QCOMPARE(e.statement, QStringLiteral("SELECT NOPE\nFROM T WHERE  ID = 1"));
            QVERIFY2(e.message.contains(QLatin1String("NOPE"), Qt::CaseInsensitive), qPrintable(e.message));
        }
        exec(s, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
        try {
            exec(s, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
            QFAIL("duplicate key accepted");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message.startsWith(QLatin1String("ORA-00001")), qPrintable(e.message));
            QCOMPARE(e.statement, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
        }
        QVERIFY(s.inTransaction());   // the failed statement does not end the transaction
        QCOMPARE(scalar(s, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));
    }

    void substitution()
    {
        const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        exec(s, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'a')"));
        exec(s, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (2, 'b')"));
        exec(s, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (3, 'c')"));
        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM :TABLE WHERE NAME IN (:LIST) AND ID > :MIN"));
        q.setSubstitution(QStringLiteral("TABLE"), QStringLiteral("T"));
        q.setSubstitution(QStringLiteral("LIST"), QStringLiteral("'a','c'"));
        q.declareVariable(QStringLiteral("MIN"), db::VarType::Integer);
        q.setVariable(QStringLiteral("MIN"), 1);
        q.execute();
        QCOMPARE(q.fieldAsInteger(0), 1);
    }

    void packagesAndRoutines()
    {
        const QString name = newDatabase();
        db::Session s;
        logOn(s, name);
        db::Package p(&s);
        QCOMPARE(p.callIntegerFunction(QStringLiteral("twice"), {21}), 42);
        p.packageName = QStringLiteral("PKG");
        p.callProcedure(QStringLiteral("ADD_ROW"), {5});
        QVERIFY(s.inTransaction());
        QCOMPARE(scalar(s, QStringLiteral("SELECT NAME FROM T WHERE ID = 5")), QStringLiteral("routine"));
        try {
            p.callProcedure(QStringLiteral("NO_SUCH"), {});
            QFAIL("unknown routine called");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message.contains(QLatin1String("ORA-06550")), qPrintable(e.message));
            QVERIFY(e.message.contains(QLatin1String("PKG.NO_SUCH")));
        }
        // as SQL functions, qualified and bare, and in an anonymous block;
        // on a server the client's routines run in the client, so a query
        // over tables cannot call them row by row
        if (testserver::postgres()) {
            try {
                scalar(s, QStringLiteral("SELECT TWICE(ID) + 1 FROM T WHERE ID = 5"));
                QFAIL("a client routine ran inside a query over tables");
            } catch (const db::DbError &e) {
                QVERIFY2(e.message.contains(QLatin1String("TWICE")), qPrintable(e.message));
            }
            QCOMPARE(scalar(s, QStringLiteral("SELECT TWICE(5) + 1 FROM DUAL")), QStringLiteral("11"));
        } else {
            QCOMPARE(scalar(s, QStringLiteral("SELECT TWICE(ID) + 1 FROM T WHERE ID = 5")), QStringLiteral("11"));
        }
        exec(s, QStringLiteral("BEGIN PKG.ADD_ROW(6); END;"));
        QCOMPARE(scalar(s, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("2"));
        db::Query block(&s);
        block.setSql(QStringLiteral("BEGIN :R := TWICE(:A); END;"));
        block.declareVariable(QStringLiteral("R"), db::VarType::Integer);
        block.declareVariable(QStringLiteral("A"), db::VarType::Integer);
        block.setVariable(QStringLiteral("A"), 4);
        block.execute();
        QCOMPARE(block.getVariable(QStringLiteral("R")).toLongLong(), 8);
        // a routine that writes, called from a query (keys handed out by a stored function)
        QCOMPARE(scalar(s, QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE PKG.ADD_ROW(7) IS NULL")), QStringLiteral("1"));
        QVERIFY(s.inTransaction());
        s.rollback();
        QCOMPARE(scalar(s, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
        try {
            scalar(s, QStringLiteral("SELECT FAILING(1) FROM DUAL"));
            QFAIL("routine error lost");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message.contains(QLatin1String("ORA-20001")), qPrintable(e.message));
        }
    }
};

QTEST_MAIN(TestDb)
#include "tst_db.moc"
