// Finding points by typed text for the point lists of the windows: the
// matching, the row limit, the substation that tells equal names apart, and
// typed text that only ever reaches the database as a bound value.
#include "structure/pointsearch.h"

#include "support/testdb.h"

#include <QtTest/QTest>

using namespace structure;

namespace {

// Fills three substations and twelve points, but only when the test database is usable; ok()
// reports this for REQUIRE_DB.
struct Fixture {
    TestDb db;
    Fixture()
    {
        if (!db.isValid())
            return;
        db.exec("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('101', 'ПС Заречная', '001')");
        db.exec("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('102', 'ПС Северная', '001')");
        // This substation name holds % and _, so searches can show that both match only
        // themselves.
        db.exec("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('103', 'ПС 100%_Новая', '001')");
        const char *const points[] = {
            "1, 'Ввод Т-1', '101'",  "2, 'Ввод Т-2', '101'",   "3, 'Фидер 10', '101'", "4, 'Фидер 2', '101'",
            "5, 'Ввод Т-1', '102'",  "6, 'ввод резервный', '102'", "7, 'Скидка 50%', '102'", "8, 'Скидка 50 руб', '102'",
            "9, 'Линия_1', '103'",   "10, 'ЛинияX1', '103'",   "11, 'Ввод без ПС', NULL", "12, 'O''Брайен', '103'",
        };
        // Point 11 has a NULL substation, and point 12's doubled quote stores the name O'Брайен.
        for (const char *p : points)
            db.exec(QStringLiteral("INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (%1)").arg(QString::fromUtf8(p)));
    }
    bool ok() const { return db.isValid(); }
};

// Collects the display text of each found point, which is the name followed by the substation in
// brackets, or the name alone when there is none.
QStringList shown(const FoundPoints &found)
{
    QStringList out;
    for (const FoundPoint &p : found.points)
        out << p.shown;
    return out;
}

} // namespace

class TestPointSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("substation");
        QTest::newRow("nothing") << "" << "" << "";
        QTest::newRow("name") << "  Ввод Т-1 " << "Ввод Т-1" << "";
        QTest::newRow("name and substation") << "Ввод (Заречная)" << "Ввод" << "Заречная";
        // An opening bracket that is never closed still starts the substation part.
        QTest::newRow("bracket not closed") << "Ввод (Зар" << "Ввод" << "Зар";
        QTest::newRow("substation only") << "(Северная" << "" << "Северная";
        // Text copied from the list parses back into its name and its substation.
        QTest::newRow("as listed") << "Ввод Т-1 (ПС Заречная)" << "Ввод Т-1" << "ПС Заречная";
    }
    void parse()
    {
        QFETCH(QString, typed);
        const PointQuery q = parsePointQuery(typed);
        QTEST(q.name, "name");
        QTEST(q.substation, "substation");
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("pattern");
        // The part is upper-cased and wrapped in %, so it matches anywhere in the name regardless
        // of case.
        QTest::newRow("upper case") << "ввод" << "%ВВОД%";
        // % and _ are escaped with a backslash so they match themselves: "50%_x" becomes
        // "%50\%\_X%".
        QTest::newRow("wildcards are characters") << "50%_x" << "%50\\%\\_X%";
        // A backslash is doubled, so it stays a literal backslash under the same escape.
        QTest::newRow("backslash") << "a\\b" << "%A\\\\B%";
        // A quote is left as it is, because the pattern only ever travels as a bound value.
        QTest::newRow("quote stays") << "O'Б" << "%O'Б%";
    }
    void pattern()
    {
        QFETCH(QString, part);
        QTEST(containsPattern(part), "pattern");
    }

    // The typed text is bound, never written into the statement.
    void statementBindsTypedText()
    {
        // A limit of 200 gives ROWNUM <= 201; the one extra row tells whether more points match
        // than are returned.
        const QString sql = pointSearchSql(parsePointQuery(QStringLiteral("x' OR 1=1 -- (y'")), 200);
        QVERIFY(!sql.contains(QLatin1String("OR 1=1")));
        QVERIFY(sql.contains(QLatin1String(":NAME_MASK")));
        QVERIFY(sql.contains(QLatin1String(":CP_MASK")));
        QVERIFY(sql.endsWith(QLatin1String("WHERE ROWNUM <= 201")));
        // With nothing typed, neither mask is bound, so every point is a candidate up to the
        // limit.
        const QString all = pointSearchSql(parsePointQuery(QString()), 5);
        QVERIFY(!all.contains(QLatin1String(":NAME_MASK")));
        QVERIFY(!all.contains(QLatin1String(":CP_MASK")));
    }

    void find_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("more");
        // Equal names at two substations are told apart by the substation.
        QTest::newRow("equal names") << "Ввод Т-1" << 200
                                     << QStringList{"Ввод Т-1 (ПС Заречная)", "Ввод Т-1 (ПС Северная)"} << false;
        // Both sides are compared in upper case, so "ВВОД Р" finds the lower-case "ввод
        // резервный".
        QTest::newRow("case ignored, Cyrillic") << "ВВОД Р" << 200 << QStringList{"ввод резервный (ПС Северная)"}
                                                << false;
        QTest::newRow("part inside the name") << "идер" << 200
                                              << QStringList{"Фидер 2 (ПС Заречная)", "Фидер 10 (ПС Заречная)"}
                                              << false;
        QTest::newRow("substation narrows") << "Ввод (Север" << 200
                                            << QStringList{"ввод резервный (ПС Северная)", "Ввод Т-1 (ПС Северная)"}
                                            << false;
        QTest::newRow("substation only") << "(заречн)" << 200
                                         << QStringList{"Ввод Т-1 (ПС Заречная)", "Ввод Т-2 (ПС Заречная)",
                                                        "Фидер 2 (ПС Заречная)", "Фидер 10 (ПС Заречная)"}
                                         << false;
        // A point with no substation is shown without brackets.
        QTest::newRow("point without substation") << "без ПС" << 200 << QStringList{"Ввод без ПС"} << false;
        // "50%" finds "Скидка 50%" but not "Скидка 50 руб", so % is matched as a character.
        QTest::newRow("percent is a character") << "50%" << 200 << QStringList{"Скидка 50% (ПС Северная)"} << false;
        // "я_1" does not find "ЛинияX1", so _ matches only an underscore.
        QTest::newRow("underscore is a character") << "я_1" << 200 << QStringList{"Линия_1 (ПС 100%_Новая)"} << false;
        QTest::newRow("wildcards in the substation") << "(100%_" << 200
                                                     << QStringList{"Линия_1 (ПС 100%_Новая)", "ЛинияX1 (ПС 100%_Новая)",
                                                                    "O'Брайен (ПС 100%_Новая)"}
                                                     << false;
        QTest::newRow("a quote") << "o'б" << 200 << QStringList{"O'Брайен (ПС 100%_Новая)"} << false;
        QTest::newRow("nothing matches") << "Нет такой" << 200 << QStringList{} << false;
        // The limit reads the first points by id and tells that more match.
        QTest::newRow("limit reached") << "Ввод" << 3
                                       << QStringList{"Ввод Т-1 (ПС Заречная)", "Ввод Т-1 (ПС Северная)",
                                                      "Ввод Т-2 (ПС Заречная)"}
                                       << true;
        // Exactly two points match and the limit is 2; the extra row is not found, so more stays
        // false.
        QTest::newRow("limit exactly met") << "Ввод (Север" << 2
                                           << QStringList{"ввод резервный (ПС Северная)", "Ввод Т-1 (ПС Северная)"}
                                           << false;
        // With empty text and a limit of 2, more is true because eleven other points remain.
        QTest::newRow("empty text: the first points") << "" << 2
                                                      << QStringList{"Ввод Т-1 (ПС Заречная)", "Ввод Т-2 (ПС Заречная)"}
                                                      << true;
    }
    void find()
    {
        Fixture f;
        REQUIRE_DB(f);
        QFETCH(QString, typed);
        QFETCH(int, limit);
        db::Query q(&f.db.session());
        const FoundPoints found = findPoints(q, typed, limit);
        QTEST(shown(found), "expected");
        QTEST(found.more, "more");
    }

    void foundPointCarriesIdAndParts()
    {
        Fixture f;
        REQUIRE_DB(f);
        db::Query q(&f.db.session());
        // Called without a limit, so the default one applies; name and substation together narrow
        // the result to point 5 alone.
        const FoundPoints found = findPoints(q, QStringLiteral("Ввод Т-1 (Север"));
        QCOMPARE(found.points.size(), 1);
        QCOMPARE(found.points.at(0).id, 5);
        QCOMPARE(found.points.at(0).name, QStringLiteral("Ввод Т-1"));
        QCOMPARE(found.points.at(0).substation, QStringLiteral("ПС Северная"));
    }
};

QTEST_MAIN(TestPointSearch)
#include "tst_pointsearch.moc"
