/*
 * Exercises TariffSchedule, the in-memory model behind tariff editing: a list of named seasons, a
 * month-to-season map, and per season a grid of kinds of day by half-hour zones. Each cell of the
 * grid holds a tariff row plus one, or 0 for no tariff. Tests build schedules either with
 * addSeason, PaintZone and setMonthChecked, or through the load* calls closed by finishLoading.
 * They then check the enable flags, the cells and the statement plan that saveStatements returns.
 * The plan is checked as text: delete-then-insert statements whose names travel only as bound
 * :NAME parameters.
 */
#include "tariffs/tariffschedule.h"

#include <QtTest/QTest>

using namespace tariffs;

namespace {

// Common prefix of every zone row in a save plan, leading spaces included; tests append
// "season,kind,zone,value)" to it and filter plans by it.
const QString kTariffInsert = QStringLiteral(" INSERT INTO C_TARIFFS(SEASON, KINDDAY, ZONE, TARIFF)  VALUES(");

// Seasons "S0".."S<n-1>"; season i paints zone i of kind of day 0 with C and
// owns month i.
TariffSchedule scheduleWith(int seasons)
{
    TariffSchedule t;
    for (int i = 0; i < seasons; ++i) {
        t.addSeason(QStringLiteral("S%1").arg(i));
        // Row 2 stores 3 in the cell, because cells hold the tariff row plus one; every other cell
        // keeps the 1 that addSeason fills in.
        t.PaintZone(0, i, 2);
        // Each new season is selected as it is added, so month i goes to season i.
        t.setMonthChecked(i, true);
    }
    return t;
}

// Keeps, in plan order, only the statement texts starting with prefix, so a test can check the
// count and order of one kind of statement.
QStringList texts(const QList<Statement> &plan, const QString &prefix)
{
    QStringList out;
    for (const Statement &st : plan) {
        if (st.text.startsWith(prefix))
            out.append(st.text);
    }
    return out;
}

} // namespace

class TestTariffSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoneHint_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<QString>("hint");
        // Zone z covers minutes 30z to 30z+30: zone 19 starts at 570 minutes, which is 9:30, and
        // zone 47 ends at "24:00" rather than "0:00".
        QTest::newRow("first") << 0 << "0:00 - 0:30";
        QTest::newRow("second") << 1 << "0:30 - 1:00";
        QTest::newRow("third") << 2 << "1:00 - 1:30";
        QTest::newRow("morning") << 19 << "9:30 - 10:00";
        QTest::newRow("evening") << 46 << "23:00 - 23:30";
        QTest::newRow("last") << 47 << "23:30 - 24:00";
        // Zones outside 0..47 give an empty hint instead of a wrapped time.
        QTest::newRow("before") << -1 << "";
        QTest::newRow("after") << 48 << "";
    }
    void zoneHint() { QFETCH(int, zone); QTEST(ZoneHint(zone), "hint"); }

    void emptySchedule()
    {
        TariffSchedule t;
        QCOMPARE(t.seasonCount(), 0);
        QCOMPARE(t.selectedSeason(), -1);
        // CurrentSeason reads 0 even though selectedSeason is -1 when there are no seasons.
        QCOMPARE(t.CurrentSeason(), 0);
        QVERIFY(t.addEnabled());
        QVERIFY(!t.monthListEnabled());
        QVERIFY(!t.applyEnabled());
        // With no selected season, month checks and painting are refused and report false.
        QVERIFY(!t.setMonthChecked(0, true));
        QVERIFY(!t.PaintZone(0, 0, 0));
        QCOMPARE(t.headerText(), QString());
        QCOMPARE(t.monthSeason(0), -1);
    }

    void addSeasons()
    {
        TariffSchedule t;
        // Adding selects the new season and fills every cell of its grid with 1.
        QCOMPARE(t.addSeason(QStringLiteral("Зима")), TariffSchedule::AddResult::Added);
        QCOMPARE(t.selectedSeason(), 0);
        QCOMPARE(t.headerText(), QStringLiteral("Сезон Зима"));
        for (int k = 0; k < kKindsOfDay; ++k)
            for (int z = 0; z < kZones; ++z)
                QCOMPARE(t.cell(0, k, z), 1);
        QCOMPARE(t.addSeason(QStringLiteral("Зима")), TariffSchedule::AddResult::Exists);
        // Names compare exactly, so a name differing only in case counts as new.
        QCOMPARE(t.addSeason(QStringLiteral("зима")), TariffSchedule::AddResult::Added);   // exact names only
        // An empty name adds nothing, so the count stays at 2.
        QCOMPARE(t.addSeason(QString()), TariffSchedule::AddResult::EmptyName);
        QCOMPARE(t.seasonCount(), 2);
        QCOMPARE(t.selectedSeason(), 1);
        for (int i = 2; i < kMaxSeasons; ++i)
            QCOMPARE(t.addSeason(QString::number(i)), TariffSchedule::AddResult::Added);
        // Once kMaxSeasons seasons exist, addEnabled turns false and addSeason answers Full
        // without adding.
        QVERIFY(!t.addEnabled());
        QCOMPARE(t.addSeason(QStringLiteral("13")), TariffSchedule::AddResult::Full);
        QCOMPARE(t.seasonCount(), kMaxSeasons);
    }

    void deleteSecondOfThree()
    {
        // Start: S0 owns month 0 and S1 owns month 1, S2 ends up with month 5 after the swap, and
        // S2's zone 2 holds 3.
        TariffSchedule t = scheduleWith(3);
        t.setMonthChecked(2, false);        // season 2 gives up month 2, takes month 5
        t.setMonthChecked(5, true);
        QVERIFY(t.deleteSeason(1));
        QCOMPARE(t.seasonNames(), (QStringList{"S0", "S2"}));
        // Deleting index 1 keeps the selection at index 1, which is now S2.
        QCOMPARE(t.selectedSeason(), 1);     // the season that took its place
        QCOMPARE(t.monthSeason(0), 0);
        QCOMPARE(t.monthSeason(1), -1);      // month of the deleted season
        QCOMPARE(t.monthSeason(2), -1);
        QCOMPARE(t.monthSeason(5), 1);       // moved down with its season
        // Seasons above the deleted one move down a slot with their grids and months, and the
        // freed top slot is zeroed.
        QCOMPARE(t.cell(1, 0, 2), 3);        // the third season's zones at position 2
        QCOMPARE(t.cell(1, 0, 1), 1);
        QCOMPARE(t.cell(2, 0, 2), 0);        // nothing left behind

        // The plan numbers seasons by their new positions, 0 and 1, so it writes no gap.
        const QList<Statement> plan = t.saveStatements();
        QCOMPARE(texts(plan, QStringLiteral("INSERT INTO C_NAMESEASON")),
                 (QStringList{"INSERT INTO C_NAMESEASON(SEASON, NAME) VALUES(0,:NAME)",
                              "INSERT INTO C_NAMESEASON(SEASON, NAME) VALUES(1,:NAME)"}));
        QCOMPARE(texts(plan, QStringLiteral("INSERT INTO C_SEASON")),
                 (QStringList{"INSERT INTO C_SEASON(SEASON, NMONTH) VALUES(0,0)",
                              "INSERT INTO C_SEASON(SEASON, NMONTH) VALUES(1,5)"}));
        // One zone row per cell for each of the two remaining seasons.
        QCOMPARE(texts(plan, kTariffInsert).size(), 2 * kKindsOfDay * kZones);
    }

    void deleteShiftsTwelveSeasons()
    {
        // Twelve seasons, each with its own painted zone and month; deleting the first shifts the
        // other eleven down.
        TariffSchedule t = scheduleWith(12);
        QVERIFY(t.deleteSeason(0));
        QCOMPARE(t.seasonCount(), 11);
        for (int s = 0; s < 11; ++s) {
            // Season s used to be S(s+1), so both its painted zone and its month are s+1.
            QCOMPARE(t.cell(s, 0, s + 1), 3);
            QCOMPARE(t.monthSeason(s + 1), s);
        }
        for (int z = 0; z < kZones; ++z)
            QCOMPARE(t.cell(11, 0, z), 0);   // season 11 emptied
        QVERIFY(t.addEnabled());
        QCOMPARE(t.addSeason(QStringLiteral("new")), TariffSchedule::AddResult::Added);
        // A season added into the emptied top slot gets the usual all-1 grid, checked here at its
        // last cell.
        QCOMPARE(t.cell(11, 3, 47), 1);
    }

    void deleteLastAndOnly()
    {
        TariffSchedule t = scheduleWith(3);
        t.selectSeason(2);
        QVERIFY(t.deleteSeason(2));
        // Deleting the last season selects the one before it, here index 1.
        QCOMPARE(t.selectedSeason(), 1);     // the previous one when the last goes
        // Index 2 no longer exists and -1 is out of range, so both deletions report false.
        QVERIFY(!t.deleteSeason(2));
        QVERIFY(!t.deleteSeason(-1));
        // Deleting index 0 twice removes the two remaining seasons in turn.
        QVERIFY(t.deleteSeason(0));
        QVERIFY(t.deleteSeason(0));
        QCOMPARE(t.seasonCount(), 0);
        QCOMPARE(t.selectedSeason(), -1);
        for (int m = 0; m < kMonths; ++m)
            QCOMPARE(t.monthSeason(m), -1);
        QVERIFY(!t.monthListEnabled());
        QVERIFY(!t.applyEnabled());
        // With no seasons, the plan writes no month rows and no zone rows.
        const QList<Statement> plan = t.saveStatements();
        QVERIFY(texts(plan, QStringLiteral("INSERT INTO C_SEASON")).isEmpty());
        QVERIFY(texts(plan, kTariffInsert).isEmpty());
    }

    void monthRules_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("season");
        // Month 0 belongs to season 0, month 1 to season 1, the rest to none.
        QTest::newRow("own month unchecked") << 0 << 0 << false << true << -1;
        QTest::newRow("own month checked again") << 0 << 0 << true << true << 0;
        // A month owned by another season can't be changed from the selected one in either
        // direction, and the call reports false.
        QTest::newRow("other season's month") << 1 << 0 << false << false << 0;
        QTest::newRow("other season's month checked") << 0 << 1 << true << false << 1;
        // A free month goes to whichever season is selected.
        QTest::newRow("free month") << 1 << 7 << true << true << 1;
        QTest::newRow("free month to first") << 0 << 11 << true << true << 0;
        // Month 12 lies outside 0..11 and is refused.
        QTest::newRow("outside") << 0 << 12 << true << false << -1;
    }
    void monthRules()
    {
        QFETCH(int, selected);
        QFETCH(int, month);
        QFETCH(bool, check);
        TariffSchedule t = scheduleWith(2);
        t.selectSeason(selected);
        QTEST(t.setMonthChecked(month, check), "changed");
        QTEST(t.monthSeason(month), "season");
    }

    void applyNeedsEveryMonth()
    {
        // The two seasons own months 0 and 1, so the month list is enabled, but apply needs all
        // twelve months owned.
        TariffSchedule t = scheduleWith(2);
        QVERIFY(t.monthListEnabled());
        QVERIFY(!t.applyEnabled());
        for (int m = 2; m < kMonths; ++m)
            QVERIFY(t.setMonthChecked(m, true));
        QVERIFY(t.applyEnabled());
        t.selectSeason(0);
        // Freeing a single month disables apply again.
        QVERIFY(t.setMonthChecked(0, false));
        QVERIFY(!t.applyEnabled());
        // OK saves anyway: month 0 gets no row
        const QStringList seasons = texts(t.saveStatements(), QStringLiteral("INSERT INTO C_SEASON"));
        // Saving writes rows only for owned months: twelve minus the freed one leaves 11.
        QCOMPARE(seasons.size(), 11);
        QVERIFY(!seasons.contains(QStringLiteral("INSERT INTO C_SEASON(SEASON, NMONTH) VALUES(0,0)")));
    }

    void paintZone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("zone");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("painted");
        // Rows 0..3 are the four tariffs, and a painted cell stores row plus one.
        QTest::newRow("A") << 0 << 0 << 0 << true;
        QTest::newRow("D last zone") << 3 << 47 << 3 << true;
        QTest::newRow("zone -1") << 0 << -1 << 0 << false;
        QTest::newRow("zone 48") << 0 << 48 << 0 << false;
        // An out-of-range row, zone or kind each make PaintZone return false and change nothing.
        QTest::newRow("row 4") << 1 << 5 << 4 << false;
        QTest::newRow("row -1") << 1 << 5 << -1 << false;
        QTest::newRow("kind 4") << 4 << 5 << 1 << false;
    }
    void paintZone()
    {
        QFETCH(int, kind);
        QFETCH(int, zone);
        QFETCH(int, row);
        QFETCH(bool, painted);
        TariffSchedule t = scheduleWith(2);
        t.selectSeason(0);
        QCOMPARE(t.PaintZone(kind, zone, row), painted);
        if (painted) {
            QCOMPARE(t.cell(0, kind, zone), row + 1);
            for (int r = 0; r < kTariffCount; ++r)
                QCOMPARE(t.cellFilled(kind, zone, r), r == row);   // one tariff per zone
            // Season 1 from scheduleWith keeps 3 at kind 0 zone 1 and 1 elsewhere, so painting
            // season 0 leaves it untouched.
            QCOMPARE(t.cell(1, kind, zone), kind == 0 && zone == 1 ? 3 : 1);   // other season untouched
        }
    }

    void saveStatements()
    {
        TariffSchedule t;
        // The tariff names include an apostrophe and an empty name, and both must pass through
        // binds.
        t.setTariffName(0, QStringLiteral("Пик"));
        t.setTariffName(1, QStringLiteral("O'Brien"));
        t.setTariffName(2, QStringLiteral("Ночь"));
        t.setTariffName(3, QString());
        t.addSeason(QStringLiteral("Зима 'холодная'"));
        t.PaintZone(2, 10, 3);
        // Month 11 is checked before month 0, yet the plan lists month 0 first.
        t.setMonthChecked(11, true);
        t.setMonthChecked(0, true);
        // a zone without tariff is saved as 0
        t.loadCell(0, 3, 47, 0);

        const QList<Statement> plan = t.saveStatements();
        // The count is one delete and four name inserts for tariffs, three table deletes, two
        // month rows, one season name and one row per cell of the single season.
        QCOMPARE(plan.size(), 1 + 4 + 3 + 2 + 1 + kKindsOfDay * kZones);
        QCOMPARE(plan[0].text, QStringLiteral("DELETE FROM C_NAME_TARIFF"));
        QCOMPARE(plan[1].text, QStringLiteral("INSERT INTO C_NAME_TARIFF(ID,NAME) VALUES(0,:NAME)"));
        QCOMPARE(plan[1].bind("NAME"), QVariant(QStringLiteral("Пик")));
        QCOMPARE(plan[2].text, QStringLiteral("INSERT INTO C_NAME_TARIFF(ID,NAME) VALUES(1,:NAME)"));
        QCOMPARE(plan[2].bind("NAME"), QVariant(QStringLiteral("O'Brien")));
        // Names are bound with the string type.
        QCOMPARE(plan[2].binds.first().type, db::VarType::String);
        QCOMPARE(plan[4].text, QStringLiteral("INSERT INTO C_NAME_TARIFF(ID,NAME) VALUES(3,:NAME)"));
        QCOMPARE(plan[5].text, QStringLiteral("DELETE FROM C_NAMESEASON"));
        QCOMPARE(plan[6].text, QStringLiteral("DELETE FROM C_SEASON"));
        QCOMPARE(plan[7].text, QStringLiteral("DELETE FROM C_TARIFFS"));
        // For each season, the month rows come before its name row.
        QCOMPARE(plan[8].text, QStringLiteral("INSERT INTO C_SEASON(SEASON, NMONTH) VALUES(0,0)"));
        QCOMPARE(plan[9].text, QStringLiteral("INSERT INTO C_SEASON(SEASON, NMONTH) VALUES(0,11)"));
        QCOMPARE(plan[10].text, QStringLiteral("INSERT INTO C_NAMESEASON(SEASON, NAME) VALUES(0,:NAME)"));
        QCOMPARE(plan[10].bind("NAME"), QVariant(QStringLiteral("Зима 'холодная'")));
        QCOMPARE(plan[11].text, kTariffInsert + QStringLiteral("0,0,0,1)"));
        QCOMPARE(plan[12].text, kTariffInsert + QStringLiteral("0,0,1,1)"));
        // Zone rows run by season, then kind, then zone, so kind 2 zone 10 sits 2*48+10 rows after
        // the first; its value 4 is row 3 plus one.
        QCOMPARE(plan[11 + 2 * kZones + 10].text, kTariffInsert + QStringLiteral("0,2,10,4)"));
        // The cell loaded as 0 is written as 0, and it is the last row because it is kind 3 zone
        // 47.
        QCOMPARE(plan.last().text, kTariffInsert + QStringLiteral("0,3,47,0)"));
        for (const Statement &st : plan) {
            // An apostrophe in any statement text would mean a name had been pasted into the SQL
            // instead of bound.
            QVERIFY(!st.text.contains(QLatin1Char('\'')));   // names never in the text
            if (st.text.startsWith(kTariffInsert))
                QVERIFY(st.binds.isEmpty());
        }
    }

    void saveTwelveSeasons()
    {
        TariffSchedule t = scheduleWith(12);
        const QList<Statement> plan = t.saveStatements();
        const QStringList zones = texts(plan, kTariffInsert);
        // Twelve seasons of 192 cells each.
        QCOMPARE(zones.size(), 2304);
        QCOMPARE(zones.last(), kTariffInsert + QStringLiteral("11,3,47,1)"));
        // Index 11*192+11 is season 11, kind 0, zone 11, which was painted with row 2 and so holds
        // 3.
        QCOMPARE(zones.at(11 * 192 + 11), kTariffInsert + QStringLiteral("11,0,11,3)"));
        QCOMPARE(texts(plan, QStringLiteral("INSERT INTO C_SEASON")).size(), 12);
    }

    void loading()
    {
        TariffSchedule t = scheduleWith(3);
        // clear removes the seasons and zeroes the cells, so loading starts from nothing.
        t.clear();
        QCOMPARE(t.seasonCount(), 0);
        QCOMPARE(t.cell(0, 0, 0), 0);
        // Each loaded name appends a season, so Лето becomes 0 and Зима becomes 1.
        t.loadSeasonName(QStringLiteral("Лето"));
        t.loadSeasonName(QStringLiteral("Зима"));
        t.loadMonth(0, 5);
        t.loadMonth(1, 0);
        // Month loads that name a missing season or a month outside 0..11 are dropped.
        t.loadMonth(4, 3);      // season not in the list
        t.loadMonth(0, 12);     // no such month
        t.loadMonth(-1, 2);
        t.loadCell(1, 2, 47, 4);
        // Value 5 lies above the four tariffs and is dropped, as are season 12, kind 4 and zone 48
        // on the next lines.
        t.loadCell(1, 2, 46, 5);   // no such tariff
        t.loadCell(12, 0, 0, 1);
        t.loadCell(0, 4, 0, 1);
        t.loadCell(0, 0, 48, 1);
        // Day name id k titles kind of day k+1, and id 0 is ignored because kinds 0 and 1 keep
        // fixed titles.
        t.loadDayName(1, QStringLiteral("Праздник"));
        t.loadDayName(2, QStringLiteral("Другой"));
        t.loadDayName(0, QStringLiteral("ignored"));
        for (int i = 0; i < 4; ++i)
            t.loadTariffName(i, QString(QLatin1Char(char('A' + i))));
        // finishLoading selects the first season.
        t.finishLoading();

        QCOMPARE(t.selectedSeason(), 0);
        QCOMPARE(t.monthSeason(5), 0);
        QCOMPARE(t.monthSeason(0), 1);
        QCOMPARE(t.monthSeason(3), -1);
        QCOMPARE(t.monthSeason(2), -1);
        QCOMPARE(t.cell(1, 2, 47), 4);
        // The dropped value leaves the cell at the 0 that clear gave it.
        QCOMPARE(t.cell(1, 2, 46), 0);
        QCOMPARE(t.kindOfDayTitle(0), QStringLiteral("Рабочий день"));
        QCOMPARE(t.kindOfDayTitle(1), QStringLiteral("Выходной день"));
        QCOMPARE(t.kindOfDayTitle(2), QStringLiteral("Праздник"));
        QCOMPARE(t.kindOfDayTitle(3), QStringLiteral("Другой"));
        QCOMPARE(t.tariffName(3), QStringLiteral("D"));
        QCOMPARE(t.headerText(), QStringLiteral("Сезон Лето"));
    }

    void colorsAndMonths()
    {
        // Colours are looked up by cell value, and 0 (no tariff) is white.
        QCOMPARE(tariffColor(1), 0xFF0000u);
        QCOMPARE(tariffColor(2), 0x0000FFu);
        QCOMPARE(tariffColor(3), 0x00FF00u);
        QCOMPARE(tariffColor(4), 0xFFFF00u);
        QCOMPARE(tariffColor(0), 0xFFFFFFu);
        const QStringList months = monthNames();
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.first(), QStringLiteral("Январь"));
        QCOMPARE(months.last(), QStringLiteral("Декабрь"));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestTariffSchedule)
#include "tst_tariffschedule.moc"
