// The statements of the communication rules, run against the schema.
#include "comm/bindingrules.h"
#include "comm/channelrules.h"
#include "comm/commandrules.h"

#include "support/testdb.h"

#include <QtTest/QTest>

using namespace comm;

namespace {

// Runs the statement; the number of rows it returns (or changes).
int run(TestDb &db, const Statement &st)
{
    db::Query q(&db.session());
    applyStatement(q, st);
    q.execute();
    // A changing statement reports its affected rows; a select is counted by stepping to eof.
    if (!q.isSelect())
        return q.rowsProcessed();
    int rows = 0;
    for (; !q.eof(); q.next())
        ++rows;
    return rows;
}

// Seeds a minimal chain: division 901, substation 905 inside it, and polling point 91 linked to
// port 91, whose last column is 3. Point 91 sits at the substation, meter 91 of type 1 is on that
// point, and command 9101 is of type 1.
void seed(TestDb &db)
{
    db.exec(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('901', 'Орг')"));
    db.exec(QStringLiteral("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('905', 'ПС Южная', '901')"));
    db.exec(QStringLiteral("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (91, 'Канал')"));
    db.exec(QStringLiteral("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (91, 1, "
                           "'1~9600~8~N~2~0~0', 3)"));
    db.exec(QStringLiteral("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, COMMANDTIMEOUT) "
                           "VALUES (91, 91, 91, 0)"));
    db.exec(QStringLiteral("INSERT INTO C_POINTS (ID_POINT, CP, NAME, ID_QUESTION_POINT) VALUES (91, '905', "
                           "'Точка', 91)"));
    db.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (91, 'Счетчик', 1)"));
    db.exec(QStringLiteral("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (91, 91, 91)"));
    db.exec(QStringLiteral("INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (9101, "
                           "'Чтение', 'R', 1)"));
}

} // namespace

class TestCommStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bindings()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        seed(db);
        const TComData row{91, 9101, 60, 0, QStringLiteral("0A000001"), QDateTime(QDate(2024, 1, 1), QTime(0, 0))};
        // With no previous row the binding is added. The later call with &row replaces that row,
        // as only one row is left after the final delete.
        QCOMPARE(run(db, SaveBinding(row, nullptr)), 1);
        // LoadBindings by kind: 0 returns all, 1 filters by division name, 2 by substation name
        // and 3 by id, where 92 matches nothing.
        QCOMPARE(run(db, LoadBindings(0, QString(), 0)), 1);
        QCOMPARE(run(db, LoadBindings(1, QStringLiteral("Орг"), 0)), 1);
        QCOMPARE(run(db, LoadBindings(2, QStringLiteral("ПС Южная"), 0)), 1);
        QCOMPARE(run(db, LoadBindings(3, QString(), 91)), 1);
        QCOMPARE(run(db, LoadBindings(3, QString(), 92)), 0);
        // Each meter list kind finds the seeded meter, given the division name for kind 1 and the
        // substation name otherwise.
        for (int kind = 0; kind <= 3; ++kind)
            QCOMPARE(run(db, meterListStatement(kind, kind == 1 ? QStringLiteral("Орг") : QStringLiteral("ПС Южная"),
                                                91)),
                     1);
        // The command list for type 1 holds the single seeded command.
        QCOMPARE(run(db, commandListStatement(1)), 1);

        TComData changed = row;
        changed.hTma = QStringLiteral("0A00_001");
        changed.intervalSec = 3600;
        QCOMPARE(run(db, SaveBinding(changed, &row)), 1);
        TComData other = row;
        other.hTma = QStringLiteral("0A00X001");
        QCOMPARE(run(db, SaveBinding(other, nullptr)), 1);
        // "_" is not a pattern: only the row itself goes
        QCOMPARE(run(db, deleteBindingStatement(changed)), 1);
        // Only the row saved with 0A00X001 remains. An underscore acting as a wildcard would have
        // removed it as well.
        QCOMPARE(db.scalar(QStringLiteral("SELECT H_TMA FROM C_HARD_COUNTS_COMMANDER")).toString(),
                 QStringLiteral("0A00X001"));
    }

    // Checks the channel statements in turn. The polling point and the device each resolve to a
    // server number, and serverDigit reduces the point's number to 3, the seeded port's last
    // column. New TMAs are then bound to both, read back and found unused, and finally the point's
    // TMA is unbound.
    void channelSignals()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        seed(db);
        db::Query q(&db.session());
        applyStatement(q, serverNumberStatement(ChannelQuestionPoint, 91));
        q.execute();
        QVERIFY(!q.eof());
        QCOMPARE(serverDigit(q.fieldAsString(0)), QStringLiteral("3"));
        applyStatement(q, serverNumberStatement(ChannelDevice, 91));
        q.execute();
        QVERIFY(!q.eof());

        QCOMPARE(run(db, bindTmaStatement(ChannelDevice, 91, QStringLiteral("93905001"))), 1);
        QCOMPARE(run(db, bindTmaStatement(ChannelQuestionPoint, 91, QStringLiteral("93905002"))), 1);
        applyStatement(q, readBoundTmaStatement(ChannelDevice, 91));
        q.execute();
        QCOMPARE(q.fieldAsString(0), QStringLiteral("93905001"));
        // Each use statement counts references to the freshly bound signal, and every count must
        // be zero.
        for (const Statement &st : signalUseStatements(QStringLiteral("93905001"))) {
            applyStatement(q, st);
            q.execute();
            QCOMPARE(q.fieldAsInteger(0), 0);
        }
        for (const Statement &st : unbindStatements(ChannelQuestionPoint, QStringLiteral("93905002")))
            run(db, st);
        // After unbinding, the polling point's TMA reads back empty.
        applyStatement(q, readBoundTmaStatement(ChannelQuestionPoint, 91, true));
        q.execute();
        QVERIFY(q.fieldAsString(0).isEmpty());
    }

    // A formula copied with version 7 and pasted into command 9101 keeps version 7. The
    // telecontrol id query gives 1 while its table is empty, and with only 9101 stored the next
    // command id is 9102.
    void commands()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        seed(db);
        FormulaBuffer buffer;
        buffer.CopyFormulas({{9101, QStringLiteral("P"), QStringLiteral("[1]"), 0, 1, 7}}, 0);
        for (const Statement &st : buffer.PasteFormulas(9101))
            QCOMPARE(run(db, st), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT ID_COUNT_TYPE FROM C_COM_FORMULA WHERE IDCOMMAND=9101")).toInt(), 7);
        QCOMPARE(db.scalar(kNextTelecontrolIdSql).toInt(), 1);

        QList<int> ids;
        db::Query q(&db.session());
        q.setSql(kAllCommandsSql);
        for (q.execute(); !q.eof(); q.next())
            ids << int(q.fieldAsInteger(QStringLiteral("ID_COMMANDER")));
        QCOMPARE(AllocateCommandId(ids), 9102);

        // The delete plan for version 1 finds no formula to remove but still removes the command
        // row.
        const QList<Statement> del = DeleteCommandWithFormulas(9101, 1);
        QCOMPARE(run(db, del[0]), 0);   // the pasted formula is of version 7
        QCOMPARE(run(db, del[1]), 1);
    }
};

QTEST_MAIN(TestCommStatements)
#include "tst_commstatements.moc"
