// The tariff schedule and the inverse days are saved all or nothing on
// both servers: each write of a save is made to fail in turn with
// mirroring on; both servers keep the stored schedule and the window keeps
// the user's edits.

#include "app/sessionuser.h"
#include "app/writeunit.h"
#include "platform/ui/prompt.h"
#include "support/allornothing.h"
#include "tariffs/win_inversionday.h"
#include "tariffs/win_tariffs.h"

#include <QtTest/QTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>

using namespace tariffs;


namespace {

void seedDayNames(MirroredDb &f)
{
    // Ids 0 to 2 match the three inverse-day lists, and the rows go in before any window is
    // opened.
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (0, 'Инверсные дни')"));
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (1, 'Праздничный день')"));
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (2, 'Предпраздничный день')"));
}

// Everything a save writes, as text: seasons, months, cells, tariff names.
QString fingerprint(const TariffSchedule &t)
{
    QStringList parts;
    // The order is fixed: month seasons, then every cell by season, kind of day and zone, then
    // tariff names. Two schedules match only when every one of these values matches.
    for (int m = 0; m < kMonths; ++m)
        parts << QString::number(t.monthSeason(m));
    for (int s = 0; s < t.seasonCount(); ++s)
        for (int k = 0; k < kKindsOfDay; ++k)
            for (int z = 0; z < kZones; ++z)
                parts << QString::number(t.cell(s, k, z));
    for (int i = 0; i < kTariffCount; ++i)
        parts << t.tariffName(i);
    return parts.join(u',');
}

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestTariffSaves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each test starts with exactly RightConfiguration and with prompts answered Ok by the
        // script. Each prompt is recorded in m_prompts.shown.
        SessionUser().Clear();
        SessionUser().SetRight(RightConfiguration);
        m_prompts.defaultAnswer = ui::Ok;
        m_prompts.shown.clear();
        ui::setPromptService(&m_prompts);
    }
    void cleanup()
    {
        // The prompt service is unset before m_prompts can be used by a later test or destroyed
        // with this object.
        ui::setPromptService(nullptr);
        SessionUser().Clear();
    }

    void tariffSchedule()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        seedDayNames(f);
        TariffSchedule stored;
        stored.addSeason(QStringLiteral("Зима"));
        stored.addSeason(QStringLiteral("Лето"));
        for (int m = 0; m < kMonths; ++m) {
            // Months 4 to 8 (zero-based) are checked while season 1 is selected, and the rest
            // while season 0 is selected.
            stored.selectSeason(m >= 4 && m < 9 ? 1 : 0);
            stored.setMonthChecked(m, true);
        }
        ExecutePlan(stored.saveStatements());   // on both servers

        TFtariffs w;
        w.show();
        QCOMPARE(w.schedule().seasonCount(), 2);
        w.schedule().selectSeason(1);
        for (int z = 14; z < 20; ++z)
            QVERIFY(w.schedule().PaintZone(0, z, 0));
        // The quote in the name makes the save carry an apostrophe through to its statements.
        w.schedule().setTariffName(0, QStringLiteral("Пик 'летний'"));
        const QString edited = fingerprint(w.schedule());
        // The edit must differ from the stored schedule, or an edit lost on a failed save would go
        // unnoticed.
        QVERIFY(edited != fingerprint(stored));

        // The first lambda saves. The second checks after each run that the window still holds the
        // edited schedule, and it returns an error text otherwise.
        const AllOrNothing r = checkAllOrNothing(f, [&] { w.Save(); }, [&] {
            return fingerprint(w.schedule()) == edited ? QString() : QStringLiteral("the edited schedule changed");
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // A full save writes more than 100 statements, and both the first and the last write are
        // among those made to fail.
        QVERIFY(r.statements > 100);
        QVERIFY(r.failedRuns.contains(1) && r.failedRuns.contains(r.statements));
        // Zone 15 of season 1, kind 0 on the reserve server still holds tariff 1.
        QCOMPARE(f.reserveRows(QStringLiteral("SELECT TARIFF FROM C_TARIFFS WHERE SEASON = 1 AND KINDDAY = 0 AND ZONE = 15")),
                 QStringList{QStringLiteral("1")});
        QVERIFY(!m_prompts.shown.isEmpty());   // every failure was shown
        // The last prompt shown must be an error, not a success message.
        QCOMPARE(m_prompts.shown.last().kind, QStringLiteral("error"));
    }

    void inverseDays()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        seedDayNames(f);
        f.exec(QStringLiteral("INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (0, TO_DATE('08.03.2024','DD.MM.YYYY'))"));
        f.exec(QStringLiteral("INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (1, TO_DATE('01.05.2024','DD.MM.YYYY'))"));
        TFInversionDay w;
        w.show();
        for (const auto &[list, date] : {std::pair{0, QDate(2024, 11, 2)}, std::pair{1, QDate(2024, 2, 23)},
                                         std::pair{2, QDate(2024, 12, 31)}}) {
            // Each date is selected in the calendar and added with that list's button, so the
            // edits go through the window as a user's would.
            w.mc->setSelectedDate(date);
            QTest::mouseClick(w.sbAdd[size_t(list)], Qt::LeftButton);
        }
        const QList<QStringList> edited{texts(w.lb), texts(w.lb2), texts(w.lb3)};
        // The lists show dates as day.month.year, e.g. 31.12.2024.
        QCOMPARE(edited.at(2), QStringList{QStringLiteral("31.12.2024")});
        const AllOrNothing r = checkAllOrNothing(f, [&] { w.Save(); }, [&] {
            // The save sorts the lists; their contents must stay.
            const QList<QStringList> now{texts(w.lb), texts(w.lb2), texts(w.lb3)};
            for (int i = 0; i < 3; ++i) {
                // Comparing sorted copies accepts the reorder but catches any date that was lost
                // or added.
                QStringList a = now.at(i), b = edited.at(i);
                a.sort();
                b.sort();
                if (a != b)
                    return QStringLiteral("list %1 changed").arg(i + 1);
            }
            return QString();
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // A save writes at least two deletes and three name inserts.
        QVERIFY(r.statements >= 5);
        // The reserve rows are the two seeded dates plus the three added ones, ordered by kind and
        // date.
        QCOMPARE(f.reserveRows(QStringLiteral("SELECT KINDDAY, TO_CHAR(NDAY,'DD.MM.YYYY') FROM C_INVERSIONDAY "
                                              "ORDER BY KINDDAY, NDAY")),
                 (QStringList{QStringLiteral("0|08.03.2024"), QStringLiteral("0|02.11.2024"),
                              QStringLiteral("1|23.02.2024"), QStringLiteral("1|01.05.2024"),
                              QStringLiteral("2|31.12.2024")}));
    }

private:
    // Scripted answers for the prompts a save raises. init installs them and cleanup removes them.
    ui::ScriptedPrompts m_prompts;
};

QTEST_MAIN(TestTariffSaves)
#include "tst_tariffsaves.moc"
#include "support/testdb.h"
