/*
 * Round-trips TariffSchedule and InverseDays through a test database. executeStatements runs a
 * plan on a db::Query, the caller then commits or rolls back, and LoadTariffs or LoadInverseDays
 * reads the tables back into a fresh model. The tests check that seasons are renumbered after a
 * deletion and that a failing statement followed by a rollback keeps the previous data. They also
 * check that month rows for missing seasons are skipped on load and that inverse dates come back
 * sorted.
 */
#include "tariffs/tariffstore.h"

#include "support/testdb.h"

#include <QtTest/QTest>

using namespace tariffs;

namespace {

// Three seasons; season i paints zone 10 + i of kind of day i with D and
// owns months 4i .. 4i+3.
TariffSchedule threeSeasons()
{
    TariffSchedule t;
    const QStringList names{QStringLiteral("Зима"), QStringLiteral("Весна 'ранняя'"), QStringLiteral("Лето")};
    for (int i = 0; i < 3; ++i) {
        t.addSeason(names.at(i));
        // Row 3 stores 4, and season i paints kind i at zone 10+i.
        t.PaintZone(i, 10 + i, 3);
        for (int m = 4 * i; m < 4 * i + 4; ++m)
            t.setMonthChecked(m, true);
    }
    t.setTariffName(0, QStringLiteral("Пик"));
    t.setTariffName(1, QStringLiteral("Полупик"));
    t.setTariffName(2, QStringLiteral("Ночь"));
    // The apostrophe checks that binding carries the name through unchanged.
    t.setTariffName(3, QStringLiteral("D'"));
    return t;
}

void save(TestDb &db, const QList<Statement> &plan)
{
    db::Query q(&db.session());
    // executeStatements does not commit; save commits only after the whole plan has run.
    executeStatements(q, plan);
    db.session().commit();
}

} // namespace

class TestTariffStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveAndLoadSchedule()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        db.exec(QStringLiteral("DELETE FROM C_NAME_DAY"));
        // Day names with ids 1 and 2 become the titles of kinds 2 and 3 on load.
        db.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (1, 'Праздник')"));
        db.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (2, 'Сокращенный')"));
        db.session().commit();

        TariffSchedule saved = threeSeasons();
        QVERIFY(saved.deleteSeason(1));   // the third season moves to position 2
        save(db, saved.saveStatements());

        // Two seasons remain after the deletion, with 192 cells each.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TARIFFS")).toInt(), 2 * 192);
        // The saved seasons are numbered 0 and 1, leaving no gap for the deleted one.
        QCOMPARE(db.scalar(QStringLiteral("SELECT MAX(SEASON) FROM C_SEASON")).toInt(), 1);
        // Seasons 0 and 2 owned four months each.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_SEASON")).toInt(), 8);
        QCOMPARE(db.scalar(QStringLiteral("SELECT NAME FROM C_NAME_TARIFF WHERE ID=3")).toString(),
                 QStringLiteral("D'"));

        TariffSchedule loaded;
        db::Query q(&db.session());
        LoadTariffs(q, loaded);
        QCOMPARE(loaded.seasonNames(), (QStringList{"Зима", "Лето"}));
        QCOMPARE(loaded.selectedSeason(), 0);
        for (int m = 0; m < kMonths; ++m)
            QCOMPARE(loaded.monthSeason(m), saved.monthSeason(m));
        for (int s = 0; s < kMaxSeasons; ++s)
            for (int k = 0; k < kKindsOfDay; ++k)
                for (int z = 0; z < kZones; ++z)
                    QCOMPARE(loaded.cell(s, k, z), saved.cell(s, k, z));
        // Old season 2 painted kind 2 zone 12 with row 3, and it now loads at position 1.
        QCOMPARE(loaded.cell(1, 2, 12), 4);
        for (int i = 0; i < kTariffCount; ++i)
            QCOMPARE(loaded.tariffName(i), saved.tariffName(i));
        QCOMPARE(loaded.kindOfDayTitle(2), QStringLiteral("Праздник"));
        QCOMPARE(loaded.kindOfDayTitle(3), QStringLiteral("Сокращенный"));
    }

    void failedSaveKeepsPreviousSchedule()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        save(db, threeSeasons().saveStatements());

        TariffSchedule other;
        other.addSeason(QStringLiteral("Один"));
        QList<Statement> plan = other.saveStatements();
        // The appended statement fails on a missing table after every other statement of the plan
        // has run.
        plan.append(Statement{QStringLiteral("INSERT INTO C_NO_SUCH_TABLE(X) VALUES(1)"), {}});
        db::Query q(&db.session());
        bool failed = false;
        try {
            executeStatements(q, plan);
            db.session().commit();
        } catch (const db::DbError &) {
            failed = true;
            // The rollback undoes the deletes and inserts that ran before the failure.
            db.session().rollback();
        }
        QVERIFY(failed);

        TariffSchedule loaded;
        LoadTariffs(q, loaded);
        // The three seasons and 3*192 cells of the first save remain.
        QCOMPARE(loaded.seasonCount(), 3);
        QCOMPARE(loaded.seasonNames().at(1), QStringLiteral("Весна 'ранняя'"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TARIFFS")).toInt(), 3 * 192);
    }

    void loadSkipsOrphanMonths()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        db.exec(QStringLiteral("DELETE FROM C_NAMESEASON"));
        db.exec(QStringLiteral("DELETE FROM C_SEASON"));
        db.exec(QStringLiteral("INSERT INTO C_NAMESEASON (SEASON, NAME) VALUES (0, 'Год')"));
        db.exec(QStringLiteral("INSERT INTO C_SEASON (SEASON, NMONTH) VALUES (0, 0)"));
        // Month 1 points at season 3, while only season 0 exists.
        db.exec(QStringLiteral("INSERT INTO C_SEASON (SEASON, NMONTH) VALUES (3, 1)"));
        db.session().commit();
        TariffSchedule loaded;
        db::Query q(&db.session());
        LoadTariffs(q, loaded);
        QCOMPARE(loaded.monthSeason(0), 0);
        QCOMPARE(loaded.monthSeason(1), -1);   // season 3 does not exist
        // Such a month loads as free, and its check box stays enabled.
        QVERIFY(loaded.monthEnabled(1));
    }

    void inverseDaysRoundTrip()
    {
        TestDb db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        InverseDays days;
        days.setName(0, QStringLiteral("Инверсные 'дни'"));
        days.setName(1, QStringLiteral("Праздник"));
        days.addDate(0, QDate(2024, 12, 31));
        // Dates are added out of order, and loading returns each list in ascending order.
        days.addDate(0, QDate(2024, 1, 1));
        days.addDate(1, QDate(2024, 3, 8));
        days.addDate(2, QDate(2023, 5, 9));
        save(db, days.saveStatements());

        InverseDays loaded;
        // Loading replaces the list, so this date does not survive.
        loaded.addDate(0, QDate(2000, 1, 1));   // cleared by the loading
        db::Query q(&db.session());
        LoadInverseDays(q, loaded);
        QCOMPARE(loaded.dates(0), (QList<QDate>{QDate(2024, 1, 1), QDate(2024, 12, 31)}));
        QCOMPARE(loaded.dates(1), QList<QDate>{QDate(2024, 3, 8)});
        QCOMPARE(loaded.dates(2), QList<QDate>{QDate(2023, 5, 9)});
        QCOMPARE(loaded.name(0), QStringLiteral("Инверсные 'дни'"));
        QCOMPARE(loaded.name(1), QStringLiteral("Праздник"));
        // List 2 never had a name set, and it reads back with this title.
        QCOMPARE(loaded.name(2), QStringLiteral("Другой день 3"));

        // Saving empty lists deletes every date and keeps the names.
        for (int i = 0; i < kDayLists; ++i)
            loaded.clearList(i);
        // Saving empty lists removes only the date rows; the three name rows remain.
        save(db, loaded.saveStatements());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_INVERSIONDAY")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_NAME_DAY")).toInt(), 3);
    }
};

QTEST_MAIN(TestTariffStore)
#include "tst_tariffstore.moc"
