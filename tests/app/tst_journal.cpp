// The journal row and the notification of the polling server, on an
// embedded database through the query wrappers.

#include "app/journal.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "platform/ui/prompt.h"
#include "support/testdb.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>

#include <memory>

namespace {

// Opens the client's database object on a test database: a vexu.ini whose [Alias] SERVER_NAME
// names the test database is written into the test directory, the helper's own session is logged
// off, and TFOracleBase is built from that directory. When the test database is not valid, base
// stays null and ok() reports false.
struct JournalFixture {
    TestDb db;
    std::unique_ptr<TFOracleBase> base;
    JournalFixture()
    {
        if (!db.isValid())
            return;
        QFile ini(QDir(db.directory()).filePath("vexu.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Alias]\r\nSERVER_NAME=" + db.logonDatabase().toUtf8() + "\r\n");
        ini.close();
        db.session().logOff();
        base = std::make_unique<TFOracleBase>(db.directory());
    }
    // ok() also needs the global WriteEnabled, because every test here writes through the journal
    // calls.
    bool ok() const { return base && base->Connected && WriteEnabled; }
    void exec(const QString &sql)
    {
        db::Query q(&base->ADatabase);
        q.setSql(sql);
        q.execute();
    }
    // Each row becomes one string of its cells joined by '|', with NULL shown as "<null>", so a
    // whole result compares as one QStringList; the action row, for example, reads
    // "10000001|3|-10|1|7".
    QStringList rows(const QString &sql)
    {
        QStringList out;
        db::Query q(&base->ADatabase);
        q.setSql(sql);
        q.execute();
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
            out << cells.join('|');
        }
        return out;
    }
};

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stored column is the text read back from PAR_VALUE: 2.6 comes back as "3" and -4.4 as
    // "-4", so the value is expected rounded to the nearest integer.
    void addActionWritesOneRow_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("integer") << 1.0 << "1";
        QTest::newRow("rounded") << 2.6 << "3";
        QTest::newRow("negative") << -4.4 << "-4";
    }
    void addActionWritesOneRow()
    {
        QFETCH(double, value);
        QFETCH(QString, stored);
        JournalFixture f;
        REQUIRE_DB(f);
        const QDateTime t(QDate(2004, 2, 1), QTime(10, 30, 15));
        // Read against the SELECT below, the arguments land as TMA "10000001", TABNUM 7, PAR_COLOR
        // 1, PAR_ACTION -10 and PAR_VALUE from the data row, with t as PAR_DATE_TIME down to the
        // second.
        QVERIFY(AddAction("10000001", t, 7, 1, -10, value));
        QCOMPARE(f.rows("SELECT TMA, PAR_VALUE, PAR_ACTION, PAR_COLOR, TABNUM FROM ACTION"),
                 QStringList{"10000001|" + stored + "|-10|1|7"});
        db::Query q(&f.base->ADatabase);
        q.setSql("SELECT PAR_DATE_TIME FROM ACTION");
        q.execute();
        QCOMPARE(q.fieldAsDate(0), t);
        // AddAction commits its own row, so no transaction is left open afterwards.
        QVERIFY(!f.base->ADatabase.inTransaction());   // committed
    }

    // A failing journal row rolls back what the session had pending; the
    // caller goes on with the next statement.
    void failingAddActionRollsBack()
    {
        JournalFixture f;
        REQUIRE_DB(f);
        // Dropping ACTION makes the journal insert fail; the uncommitted ON_LINE row stands for
        // work the session had pending.
        f.exec("DROP TABLE ACTION");
        f.exec("INSERT INTO ON_LINE (GATE_ID, RETURN_) VALUES ('pending', NULL)");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QVERIFY(!AddAction("10000001", QDateTime::currentDateTime(), 7, 0, -14, 1));
        // The failure is reported only through the return value; no prompt is shown.
        QVERIFY(prompts.shown.isEmpty());
        QVERIFY(f.rows("SELECT GATE_ID FROM ON_LINE WHERE GATE_ID = 'pending'").isEmpty());
        // After the failure the next journal call still succeeds.
        QVERIFY(NotifyOnLine(OnLineRefresh));
    }

    void notifyOnLineAppendsToEveryGate()
    {
        JournalFixture f;
        REQUIRE_DB(f);
        f.exec("DELETE FROM ON_LINE");
        f.exec("INSERT INTO ON_LINE (GATE_ID, RETURN_) VALUES ('1', NULL)");
        f.exec("INSERT INTO ON_LINE (GATE_ID, RETURN_) VALUES ('2', ',OLD')");
        // The starting rows are committed so that only NotifyOnLine's own changes are compared.
        f.base->ADatabase.commit();
        QVERIFY(NotifyOnLine(OnLineRefresh));
        // OnLineRefresh appends ",REFR" to RETURN_ of every row: NULL becomes ",REFR" and ",OLD"
        // becomes ",OLD,REFR"; the second call appends again, with no check for a repeat.
        QCOMPARE(f.rows("SELECT GATE_ID, RETURN_ FROM ON_LINE ORDER BY GATE_ID"),
                 QStringList({"1|,REFR", "2|,OLD,REFR"}));
        QVERIFY(NotifyOnLine(OnLineRefresh));
        QCOMPARE(f.rows("SELECT GATE_ID, RETURN_ FROM ON_LINE ORDER BY GATE_ID"),
                 QStringList({"1|,REFR,REFR", "2|,OLD,REFR,REFR"}));
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    void readOnlySkipsWrites()
    {
        JournalFixture f;
        REQUIRE_DB(f);
        f.exec("DELETE FROM ON_LINE");
        f.exec("INSERT INTO ON_LINE (GATE_ID, RETURN_) VALUES ('1', NULL)");
        f.base->ADatabase.commit();
        // WriteEnabled is restored before any QVERIFY, since a failing check returns from the slot
        // and would leave writes off for the later tests.
        WriteEnabled = false;
        const bool added = AddAction("10000001", QDateTime::currentDateTime(), 7, 0, -15, 1);
        const bool notified = NotifyOnLine(OnLineRefresh);
        WriteEnabled = true;
        // Both calls report success although neither wrote anything.
        QVERIFY(added);
        QVERIFY(notified);
        QVERIFY(f.rows("SELECT TMA FROM ACTION").isEmpty());
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{"<null>"});
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
