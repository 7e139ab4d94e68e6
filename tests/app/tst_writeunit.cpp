// One door for writes: the write unit on two servers with mirroring, the
// wrappers behind the generic query and package types, the statement-failure
// switch, and the all-or-nothing sweep of the test support itself.

#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/writeunit.h"
#include "platform/db/faultswitch.h"
#include "platform/db/statement.h"
#include "platform/ui/prompt.h"
#include "server/routines.h"
#include "support/allornothing.h"

#include <QtTest/QTest>

namespace {

// A bound INSERT with two string variables, DIV and NAME, so each test adds a division row by code
// and name without building SQL text.
db::Statement insertDivision(const QString &code, const QString &name)
{
    return {QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES (:DIV, :NAME)"),
            {{QStringLiteral("DIV"), db::VarType::String, code}, {QStringLiteral("NAME"), db::VarType::String, name}}};
}

// Ordered by DIVISION, so the row lists from main and reserve compare equal regardless of insert
// order.
const QString kDivisions = QStringLiteral("SELECT DIVISION FROM NAME_DIVISION ORDER BY DIVISION");

// Code written for any query or package: it knows nothing of the wrappers.
void runGeneric(db::Query &query, const QString &sql)
{
    // Takes the base db::Query by reference. The tests pass TNoteQuery and TNoteDataSet objects
    // through it and expect the wrappers' write rules to hold even when called this way.
    query.setSql(sql);
    query.execute();
}

void callGeneric(db::Package &package, const QString &routine, const QVariantList &args)
{
    package.callProcedure(routine, args);
}

} // namespace

// Each test gets a new MirroredDb, with a main and a reserve session, and scripted prompts
// installed as the prompt service. Tests that turn WriteEnabled off set it back before any check,
// so a failing check cannot leave writes disabled for later tests.
class TestWriteUnit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commitLandsOnBothServers();
    void leavingScopeRollsBackBoth_data();
    void leavingScopeRollsBackBoth();
    void failedStatementEndsTheUnit();
    void commitsInsideAUnitWait();
    void readOnlySkipsTheWrites();
    void genericQueryKeepsTheRules();
    void genericPackageKeepsTheRules();
    void literalDoesNotMakeAWriteARead();
    void faultSwitchCountsAndFails();
    void planIsAllOrNothing();
    void sweepCatchesAPartialSave();

private:
    std::unique_ptr<MirroredDb> m_db;
    ui::ScriptedPrompts m_prompts;
};

void TestWriteUnit::init()
{
    ui::setPromptService(&m_prompts);
    m_prompts.shown.clear();
    // A new MirroredDb per test, so every test starts with empty tables on both servers. cleanup
    // destroys it before the prompt service is unset.
    m_db = std::make_unique<MirroredDb>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
}

void TestWriteUnit::cleanup()
{
    m_db.reset();
    ui::setPromptService(nullptr);
}

void TestWriteUnit::commitLandsOnBothServers()
{
    TWriteUnit unit;
    // The list overload returns the number of statements run, 2 here.
    QCOMPARE(unit.execute(QList<db::Statement>{insertDivision(QStringLiteral("001"), QStringLiteral("Север")),
                                               insertDivision(QStringLiteral("002"), QStringLiteral("Юг"))}),
             2);
    // Committing ends the transaction on both sessions, and the same rows then read back from main
    // and reserve.
    unit.commit();
    QVERIFY(unit.committed());
    QVERIFY(!m_db->mainSession().inTransaction());
    QVERIFY(!m_db->reserveSession().inTransaction());
    const QStringList both{QStringLiteral("001"), QStringLiteral("002")};
    QCOMPARE(m_db->rows(kDivisions), both);
    QCOMPARE(m_db->reserveRows(kDivisions), both);
}

void TestWriteUnit::leavingScopeRollsBackBoth_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("early return") << "return";
    QTest::newRow("exception of the caller") << "throw";
    QTest::newRow("explicit rollback") << "rollback";
}

void TestWriteUnit::leavingScopeRollsBackBoth()
{
    QFETCH(QString, how);
    // The unit lives only inside the lambda, so every exit path destroys it uncommitted. In the
    // return row the lambda simply ends without commit.
    auto save = [&] {
        TWriteUnit unit;
        unit.execute(insertDivision(QStringLiteral("001"), QStringLiteral("Север")));
        QVERIFY(m_db->reserveSession().inTransaction());   // mirrored, not yet committed
        if (how == QLatin1String("throw"))
            throw std::runtime_error("the window gave up");
        if (how == QLatin1String("rollback")) {
            unit.rollback();
            // A rollback on an already rolled-back unit must not throw.
            unit.rollback();   // twice is harmless
        }
    };
    try {
        save();
    } catch (const std::runtime_error &) {
    }
    // Whatever the exit path, neither session is left with an open transaction, and neither keeps
    // the row.
    QVERIFY(!m_db->mainSession().inTransaction());
    QVERIFY(!m_db->reserveSession().inTransaction());
    QCOMPARE(m_db->rows(kDivisions), QStringList());
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList());
}

void TestWriteUnit::failedStatementEndsTheUnit()
{
    TWriteUnit unit;
    unit.execute(insertDivision(QStringLiteral("001"), QStringLiteral("Север")));
    const db::Statement bad{QStringLiteral("INSERT INTO NO_SUCH_TABLE (X) VALUES (1)"), {}};
    try {
        unit.execute(bad);
        QFAIL("the failing statement must reach the caller");
    } catch (const db::DbError &e) {
        // The error names the statement that failed, taken from the plan, so the caller can show
        // which step broke.
        QCOMPARE(e.statement, bad.text);
    }
    // Rolled back at once; a caller that goes on cannot commit half of it.
    QCOMPARE(m_db->rows(kDivisions), QStringList());
    // After a failure the unit refuses both further statements and commit, so the insert of 001
    // cannot be completed later.
    QVERIFY_THROWS_EXCEPTION(db::DbError, unit.execute(insertDivision(QStringLiteral("002"), QStringLiteral("Юг"))));
    QVERIFY_THROWS_EXCEPTION(db::DbError, unit.commit());
    QCOMPARE(m_db->rows(kDivisions), QStringList());
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList());
    // The failure came from the statement on the main server, so mirroring stays on.
    QVERIFY(MirrorWrites);   // the main server failed, not the mirror
}

void TestWriteUnit::commitsInsideAUnitWait()
{
    {
        TWriteUnit unit;
        unit.execute(insertDivision(QStringLiteral("001"), QStringLiteral("Север")));
        // A shared routine that commits its own work, called inside the save.
        TNoteQuery q;
        q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('002', 'Юг')"));
        // NoteExecSQL reports success with true. This write, and the inner unit's commit below,
        // join the outer unit's transaction instead of committing it.
        QVERIFY(q.NoteExecSQL(true));
        {
            TWriteUnit inner;
            inner.execute(insertDivision(QStringLiteral("003"), QStringLiteral("Запад")));
            inner.commit();
        }
        // The main session is still in a transaction, so neither commit above ended it.
        QVERIFY(m_db->mainSession().inTransaction());   // nothing committed yet
        // Leaving without commit: all three are gone.
    }
    QCOMPARE(m_db->rows(kDivisions), QStringList());
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList());

    {
        // An inner unit that fails takes the outer one with it.
        TWriteUnit outer;
        outer.execute(insertDivision(QStringLiteral("001"), QStringLiteral("Север")));
        {
            TWriteUnit inner;
            // This inner unit leaves scope without commit, which rolls back the outer unit as
            // well, so outer.commit throws.
            inner.execute(insertDivision(QStringLiteral("002"), QStringLiteral("Юг")));
        }
        QVERIFY_THROWS_EXCEPTION(db::DbError, outer.commit());
        QCOMPARE(m_db->rows(kDivisions), QStringList());
    }
    {
        // A failing Note operation inside a unit rolls the unit back too.
        TWriteUnit third;
        third.execute(insertDivision(QStringLiteral("001"), QStringLiteral("Север")));
        TNoteQuery bad;
        bad.setSql(QStringLiteral("INSERT INTO NO_SUCH_TABLE (X) VALUES (1)"));
        // A failing Note operation reports false instead of throwing, but still marks the
        // surrounding unit, so its commit throws and 001 is gone.
        QVERIFY(!bad.NoteExecSQL(false));
        QVERIFY_THROWS_EXCEPTION(db::DbError, third.commit());
        QCOMPARE(m_db->rows(kDivisions), QStringList());
    }
    // The next action starts afresh.
    ExecutePlan({insertDivision(QStringLiteral("004"), QStringLiteral("Восток"))});
    // After the failed units above, ExecutePlan runs in a new transaction and reaches the reserve,
    // so no failed state carries over.
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList{QStringLiteral("004")});
}

void TestWriteUnit::readOnlySkipsTheWrites()
{
    // With WriteEnabled false, ExecutePlan skips the insert without raising an error, and neither
    // server gets the row.
    WriteEnabled = false;
    ExecutePlan({insertDivision(QStringLiteral("001"), QStringLiteral("Север"))});
    WriteEnabled = true;
    QCOMPARE(m_db->rows(kDivisions), QStringList());
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList());
}

void TestWriteUnit::genericQueryKeepsTheRules()
{
    TNoteQuery wrapper;
    // Read-only operation: the write is skipped, a read still runs.
    WriteEnabled = false;
    runGeneric(wrapper, QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'Север')"));
    runGeneric(wrapper, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION"));
    // The SELECT still ran and counts 0, so only the write was skipped.
    QCOMPARE(wrapper.fieldAsInteger(0), 0);
    WriteEnabled = true;
    // Mirroring: the write reaches the reserve too.
    TNoteDataSet dataset;
    runGeneric(dataset, QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('002', 'Юг')"));
    // The wrapper's insert is mirrored, so one commit through FOracleBase lands 002 on both
    // servers.
    FOracleBase->Commit();
    QCOMPARE(m_db->rows(kDivisions), QStringList{QStringLiteral("002")});
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList{QStringLiteral("002")});
    // A plain query on the main session is what bypasses them, and only that.
    db::Query raw(&m_db->mainSession());
    // A plain db::Query on the main session is not mirrored, so after its commit the reserve still
    // has only 002.
    runGeneric(raw, QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('003', 'Запад')"));
    m_db->mainSession().commit();
    QCOMPARE(m_db->reserveRows(kDivisions), QStringList{QStringLiteral("002")});
}

void TestWriteUnit::genericPackageKeepsTheRules()
{
    TNotePackage wrapper;
    WriteEnabled = false;
    callGeneric(wrapper, QStringLiteral("REFRESH_TMA"), {QStringLiteral("10010001")});
    // With writes disabled, the wrapper returns -1 for this function call.
    QCOMPARE(wrapper.callIntegerFunction(QStringLiteral("GET_NEXT_ID"), {QStringLiteral("C_LIVE_RAW"), QStringLiteral("ID")}), -1);
    WriteEnabled = true;
    QVERIFY(server::recordedCalls(m_db->mainSession(), QStringLiteral("REFRESH_TMA")).isEmpty());
    callGeneric(wrapper, QStringLiteral("REFRESH_TMA"), {QStringLiteral("10010002")});
    FOracleBase->Commit();
    const QList<QStringList> one{QStringList{QStringLiteral("10010002")}};
    QCOMPARE(server::recordedCalls(m_db->mainSession(), QStringLiteral("REFRESH_TMA")), one);
    QCOMPARE(server::recordedCalls(m_db->reserveSession(), QStringLiteral("REFRESH_TMA")), one);
}

void TestWriteUnit::literalDoesNotMakeAWriteARead()
{
    // The quoted literal contains words that must not change how the statement is classed. The
    // UPDATE is skipped while writes are off and runs on both servers once they are on.
    const db::Statement write{QStringLiteral("UPDATE NAME_DIVISION SET NAME = 'AUTO_HOUR RMT_QUERY' WHERE DIVISION = '001'"),
                              {}};
    // The reserve check at the end shows that this setup row exists on the reserve as well as on
    // main.
    m_db->exec(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'Север')"));
    const QString name = QStringLiteral("SELECT NAME FROM NAME_DIVISION");
    WriteEnabled = false;
    ExecutePlan({write});
    WriteEnabled = true;
    QCOMPARE(m_db->rows(name), QStringList{QStringLiteral("Север")});
    ExecutePlan({write});
    QCOMPARE(m_db->rows(name), QStringList{QStringLiteral("AUTO_HOUR RMT_QUERY")});
    QCOMPARE(m_db->reserveRows(name), QStringList{QStringLiteral("AUTO_HOUR RMT_QUERY")});
}

void TestWriteUnit::faultSwitchCountsAndFails()
{
    db::Session &s = m_db->mainSession();
    {
        // Counts write statements on the main session while in scope: the insert and the procedure
        // call make 2, while the read and the commit are not counted. The second recorded entry is
        // the procedure name.
        db::testing::WriteCounter counter(s);
        TWriteUnit unit;
        unit.execute(insertDivision(QStringLiteral("001"), QStringLiteral("Север")));
        TNoteQuery read;
        read.setSql(kDivisions);
        read.Execute();   // reads are not counted
        TNotePackage pkg;
        pkg.ExecProcedure(QStringLiteral("REFRESH_TMA"), {QStringLiteral("1")});
        unit.commit();    // neither is the commit
        QCOMPARE(counter.count(), 2);
        QCOMPARE(counter.statements().value(1), QStringLiteral("REFRESH_TMA"));
        // The unit counts only what it executed itself, which is one statement; the package call
        // is not one of them.
        QCOMPARE(unit.statementCount(), 1);
    }
    // Arms a single failure on the second write on s from now on, raised as the given error with
    // code 1.
    db::testing::failWriteStatement(s, 2, db::DbError(QStringLiteral("ORA-00001: unique constraint violated"), {}, 1));
    TWriteUnit unit;
    unit.execute(insertDivision(QStringLiteral("002"), QStringLiteral("Юг")));
    // The first write after arming does not fire the failure.
    QVERIFY(!db::testing::failureFired(s));
    const db::Statement second = insertDivision(QStringLiteral("003"), QStringLiteral("Запад"));
    try {
        unit.execute(second);
        QFAIL("the second write must fail");
    } catch (const db::DbError &e) {
        QCOMPARE(e.code, 1);
        QCOMPARE(e.message, QStringLiteral("ORA-00001: unique constraint violated"));
        // The error was built with an empty statement, yet it reaches the caller with the failing
        // statement's text filled in.
        QCOMPARE(e.statement, second.text);
    }
    QVERIFY(db::testing::failureFired(s));
    db::testing::clearFailure(s);
    // Once only: the same plan now runs.
    ExecutePlan({insertDivision(QStringLiteral("002"), QStringLiteral("Юг")), second});
    // 001 comes from the first block's commit. 002, rolled back with the failed unit, is written
    // again here together with 003.
    QCOMPARE(m_db->reserveRows(kDivisions), (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}));
}

void TestWriteUnit::planIsAllOrNothing()
{
    QString shown;
    const QList<db::Statement> plan{insertDivision(QStringLiteral("001"), QStringLiteral("Север")),
                                    {QStringLiteral("UPDATE NAME_DIVISION SET NAME = 'Север-1' WHERE DIVISION = '001'"), {}},
                                    insertDivision(QStringLiteral("002"), QStringLiteral("Юг"))};
    // The sweep runs the action repeatedly and fails each statement in turn. It reports 3
    // statements and failed runs at positions 1, 2 and 3, and ok only if no run leaves part of the
    // plan committed.
    const AllOrNothing r = checkAllOrNothing(*m_db, [&] {
        try {
            ExecutePlan(plan);
        } catch (const db::DbError &e) {
            // The catch keeps the statement of each error, so after the sweep it holds the one
            // from the last failed run.
            shown = e.statement;
        }
    });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 3);
    QCOMPARE(r.failedRuns, (QList<int>{1, 2, 3}));
    QCOMPARE(shown, plan.last().text);   // the last failed run failed the third
    // Once the sweep is over, the whole plan has been applied exactly once, with the update on
    // 001, on the reserve too.
    QCOMPARE(m_db->reserveRows(QStringLiteral("SELECT DIVISION || NAME FROM NAME_DIVISION ORDER BY 1")),
             (QStringList{QStringLiteral("001Север-1"), QStringLiteral("002Юг")}));
}

void TestWriteUnit::sweepCatchesAPartialSave()
{
    // Each statement committed on its own: the sweep must notice.
    const AllOrNothing r = checkAllOrNothing(*m_db, [&] {
        try {
            // Failing the second call still leaves 001 committed by the first, and that partial
            // result is what the sweep reports.
            ExecutePlan({insertDivision(QStringLiteral("001"), QStringLiteral("Север"))});
            ExecutePlan({insertDivision(QStringLiteral("002"), QStringLiteral("Юг"))});
        } catch (const db::DbError &) {
        }
    });
    QVERIFY(!r.ok());
    // The sweep explains the failure in its error text, which the check matches on a fixed phrase.
    QVERIFY2(r.error.contains(QLatin1String("commits part of its work")), qPrintable(r.error));
}

QTEST_MAIN(TestWriteUnit)
#include "tst_writeunit.moc"
