// Signal names of controller answers read from the embedded database.
#include "monitor/liveraw.h"
#include "support/testdb.h"

#include <QtTest/QTest>

using namespace monitor;

// Runs ParseLiveAnswer with a SessionLiveSignalNames lookup backed by a TestDb, so the row labels
// get names from tables instead of fixed texts.
class TstLiveRawDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesFromTables();
};

void TstLiveRawDb::namesFromTables()
{
    TestDb db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    // MAIN gives the names. HARD_TMA and TMA_TU map the same TMA codes to the hardware keys, so
    // one measurement row and one command row each find a name.
    db.exec(QStringLiteral("INSERT INTO MAIN (TMA, NAME) VALUES ('30000001', 'Ua ввод 1')"));
    db.exec(QStringLiteral("INSERT INTO HARD_TMA (TMA, H_TMA) VALUES ('30000001', 'K100003020000000101')"));
    db.exec(QStringLiteral("INSERT INTO MAIN (TMA, NAME) VALUES ('50000001', 'Выключатель 2')"));
    db.exec(QStringLiteral("INSERT INTO TMA_TU (TMA, TU) VALUES ('50000001', 'K100001C00000000203AB')"));

    // The lookup reads through the session owned by db, so db must outlive names and both parse
    // calls.
    SessionLiveSignalNames names(&db.session());
    const QDateTime now(QDate(2024, 1, 2), QTime(3, 4, 5));
    LiveAnswer a = ParseLiveAnswer(QStringLiteral("#3#0010010A00140800000000000000000000000000~"), now, &names);
    QVERIFY(a.ok());
    // A found name is added in parentheses after two spaces. The second row matches no key and
    // keeps its bare label.
    QCOMPARE(a.rows.at(0).parameter, QStringLiteral("Група №1. ТB №1  (Ua ввод 1)"));
    QCOMPARE(a.rows.at(1).parameter, QStringLiteral("Група №1. ТB №2"));

    a = ParseLiveAnswer(QStringLiteral("#1#00 60 0C 01 00 4A 00 1E 0F 0A 13 04 98 FF~"), now, &names);
    QVERIFY(a.ok());
    QCOMPARE(a.rows.at(0).parameter, QStringLiteral("ТУ №2/3  (Выключатель 2)"));
}

QTEST_MAIN(TstLiveRawDb)
#include "tst_liverawdb.moc"
