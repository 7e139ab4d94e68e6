// The structure maintenance routines on an embedded database through the
// query wrappers: identifiers, factors, links, generated addresses, signal
// rows and the cascade deletes.

#include "app/notequery.h"
#include "app/oraclebase.h"
#include "platform/ui/prompt.h"
#include "structure/routines.h"
#include "support/structuredb.h"

#include <QtTest/QTest>

using namespace structure;

namespace {

// Parameters: 1 energy (kind 195 -> ID_TYPE 2), 2 kind without a NAME_KND
// row, 3 kind with a negative ID_TYPE.
void seedParameters(StructureDb &f)
{
    // Kind 777 gets a NAME_KND row whose ID_TYPE is -1, which drives the negative-ID_TYPE cases;
    // kind 4242 is given no NAME_KND row at all.
    f.exec("INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (777, 'x', -1)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (1, 'A+', 195)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (2, 'Q', 4242)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (3, 'bad', 777)");
}

// Only the TMA varies between calls. The argument is placed into the statement text as it is, so
// callers pass addresses without quotes.
void addSignal(StructureDb &f, const QString &tma)
{
    f.exec(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP) VALUES ('%1', 's', '001')").arg(tma));
}

} // namespace

class TestRoutines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getMaxId()
    {
        StructureDb f;
        REQUIRE_DB(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // An empty table yields 0, not a missing value, so a caller's max + 1 starts at 1.
        QCOMPARE(GetMaxId("C_POINTS", "ID_POINT").value_or(-1), 0);   // empty: the first key is 1
        f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (41, 'a', '001')");
        f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (7, 'b', '001')");
        // The larger key wins, not the one inserted last: 41 against 7 gives 41.
        QCOMPARE(GetMaxId("C_POINTS", "ID_POINT").value_or(-1), 41);
        // Names that belong to the schema raise no prompt.
        QVERIFY(prompts.shown.isEmpty());
        // A name outside the schema is refused before any statement, never an empty table.
        QVERIFY(!GetMaxId("NO_SUCH_TABLE", "ID").has_value());
        // A column name that carries extra statement text is refused the same way as an unknown
        // name.
        QVERIFY(!GetMaxId("C_POINTS", "ID_POINT) FROM USER_PSW --").has_value());
        QVERIFY(!GetMaxId("C_POINTS WHERE 1=0 UNION SELECT TABNUM FROM USER_PSW", "ID_POINT").has_value());
        // Each of the three refused names shows exactly one prompt.
        QCOMPARE(prompts.shown.size(), 3);
        QCOMPARE(prompts.shown.first().kind, QStringLiteral("error"));
        QCOMPARE(prompts.shown.first().text, MsgUnknownName);
        // The details name the refused pair as TABLE.COLUMN.
        QCOMPARE(prompts.shown.first().details, QStringLiteral("NO_SUCH_TABLE.ID"));
    }

    // LIKE prefixes escape their wildcards: a "_" or "%" in a prefix matches itself only.
    void likePrefixEscapesWildcards_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("found");
        // The plain prefix "2A1" matches "2A100001" only, not "2B100001".
        QTest::newRow("plain") << "2A1" << "2A1%" << QStringList{"2A100001"};
        // The escaped pattern is 2\_1%, so only "2_100001" matches, not "2A100001" as a bare "_"
        // would allow.
        QTest::newRow("underscore") << "2_1" << "2\\_1%" << QStringList{"2_100001"};
        QTest::newRow("percent") << "2%" << "2\\%%" << QStringList{"2%100001"};
        // The backslash itself is doubled, so the pattern 2\\% looks for a literal backslash. No
        // seeded TMA has one, so nothing is found.
        QTest::newRow("backslash") << "2\\" << "2\\\\%" << QStringList{};
    }
    void likePrefixEscapesWildcards()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, pattern);
        QFETCH(QStringList, found);
        QCOMPARE(likePrefix(prefix), pattern);
        StructureDb f;
        REQUIRE_DB(f);
        for (const char *tma : {"2A100001", "2_100001", "2%100001", "2B100001"})
            addSignal(f, tma);
        TNoteDataSet q;
        // The ESCAPE character must be the backslash that likePrefix puts in front of each
        // wildcard.
        q.setSql("SELECT TMA FROM MAIN WHERE TMA LIKE :PREFIX ESCAPE '\\' ORDER BY TMA");
        q.declareVariable("PREFIX", db::VarType::String);
        q.setVariable("PREFIX", likePrefix(prefix));
        q.OpenMain();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.fieldAsString(0);
        QCOMPARE(rows, found);
        // The wide generator takes the next serial of its own prefix only.
        QString tma;
        GenerateTmaWide(prefix, tma);
        QCOMPARE(tma.left(prefix.size()), prefix);
    }

    void insertFactorsAndLink()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TFactorValues v;
        // 5.0 is passed in but is expected back as 1.
        v[0] = 5.0;   // kind 0 always stores 1.0
        v[1] = 2.5;
        // An integer value is stored and read back as "3", with no fraction.
        v[2] = 3;
        v[3] = 40;
        v[4] = 100;
        f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (9, 1, 1)");
        QCOMPARE(GetMaxId("C_POINTS_COUNTS", "ID_PC").value_or(-1) + 1, 10);
        // The factors are written under key 10 before any link row with that key exists.
        QVERIFY(InsertFactors(10, v));
        qint64 idPc = 0;
        // InsertPointCount takes max + 1 on its own and reports it through idPc, so it lands on
        // the same 10 the factors used.
        QVERIFY(InsertPointCount(5, 77, idPc));
        QCOMPARE(idPc, 10);
        // Kinds 0 to 4 each give one row for link 10, with kind 0 forced to 1.
        QCOMPARE(f.rows("SELECT ID_FACTOR, ID_PC, VALUE_ FROM C_FACTORS ORDER BY ID_FACTOR"),
                 (QStringList{"0|10|1", "1|10|2.5", "2|10|3", "3|10|40", "4|10|100"}));
        QCOMPARE(f.rows("SELECT ID_PC, ID_POINT, ID_COUNT FROM C_POINTS_COUNTS WHERE ID_PC=10"), QStringList{"10|5|77"});
        // A second set for the same link breaks the key: error shown, false.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // The same five kinds under link 10 again break the key, so the call returns false and
        // shows one error.
        QVERIFY(!InsertFactors(10, v));
        QCOMPARE(prompts.shown.size(), 1);
    }

    void insertPointCountStopsWhenNoKey()
    {
        StructureDb f;
        REQUIRE_DB(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // Without the table, taking the maximum fails before any insert.
        f.exec("DROP TABLE C_POINTS_COUNTS");
        // -5 is a marker that shows the output is reset to 0 on failure.
        qint64 idPc = -5;
        QVERIFY(!InsertPointCount(1, 1, idPc));
        QCOMPARE(idPc, 0);
        QCOMPARE(prompts.shown.size(), 1);   // only the failed maximum, no insert tried
    }

    void parameterSign_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("sign");
        // Parameter 1 has kind 195, whose ID_TYPE gives sign "2".
        QTest::newRow("kind row") << 1 << "2";
        // Kind 4242 has no NAME_KND row, and a parameter with no row at all falls back to the same
        // "4".
        QTest::newRow("no kind row") << 2 << "4";
        QTest::newRow("no parameter") << 99 << "4";
        // A negative ID_TYPE leaves the sign empty.
        QTest::newRow("negative ID_TYPE") << 3 << "";
    }
    void parameterSign()
    {
        QFETCH(int, id);
        QFETCH(QString, sign);
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        // "?" shows that every case overwrites the output, including the empty one.
        QString got = QStringLiteral("?");
        GetParameterTypeSign(id, got);
        QCOMPARE(got, sign);
    }

    void generateTma_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("messages");
        // An address is sign, middle and a three-digit serial: 2 + 2001 + 002 = "22001002".
        QTest::newRow("000 and 001 used") << QStringList{"22001000", "22001001"} << 1 << "2001" << "" << "22001002" << 0;
        // The generator takes the lowest free serial, so a free 000 below a used 001 is chosen.
        QTest::newRow("lowest free, not max+1") << QStringList{"22001001"} << 1 << "2001" << "" << "22001000" << 0;
        // "220010A1" and "22001X02" are not numbers, so they do not count as used serials and 001
        // stays free.
        QTest::newRow("non-numeric serial blocks nothing")
            << QStringList{"22001000", "220010A1", "22001X02"} << 1 << "2001" << "" << "22001001" << 0;
        QTest::newRow("other substation ignored") << QStringList{"22002000"} << 1 << "2001" << "" << "22001000" << 0;
        // Parameter 70 has no catalogue row here; the forced "9" stands in for the sign, and
        // 92001000 being taken gives 001.
        QTest::newRow("forced sign") << QStringList{"92001000"} << 70 << "2001" << "9" << "92001001" << 0;
        QTest::newRow("no kind row: sign 4") << QStringList{} << 2 << "2001" << "" << "42001000" << 0;
        // A middle other than four characters switches to the wide form. In every row here that
        // form is "22" followed by a six-digit serial, so 000000 and 000001 being used gives
        // "22000002".
        QTest::newRow("two-character code: wide form")
            << QStringList{"22000000", "22000001"} << 1 << "201" << "" << "22000002" << 0;
        // "2200000X" is not numeric and blocks nothing; with 000001 taken, 000000 is the lowest
        // free serial.
        QTest::newRow("wide form exact match only")
            << QStringList{"22000001", "2200000X"} << 1 << "2" << "" << "22000000" << 0;
        // Without a sign the address is the middle plus serial, seven characters, and the
        // wrong-kind message is shown once.
        QTest::newRow("negative ID_TYPE: no sign, 7 characters") << QStringList{} << 3 << "2001" << "" << "2001000" << 1;
    }
    void generateTma()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, parameter);
        QFETCH(QString, middle);
        QFETCH(QString, forced);
        QFETCH(QString, expected);
        QFETCH(int, messages);
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        for (const QString &t : existing)
            addSignal(f, t);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QString tma;
        GenerateTma(parameter, middle, tma, forced);
        QCOMPARE(tma, expected);
        QCOMPARE(prompts.shown.size(), messages);
        if (messages) {
            // Both the text and the details of the wrong-kind message are checked; the details
            // carry the parameter's ID.
            QCOMPARE(prompts.shown.first().text, QString::fromUtf8("Неверный вид параметра! "));
            QCOMPARE(prompts.shown.first().details, QStringLiteral("ID=%1").arg(parameter));
        }
    }

    // Near the edge of a substation's serials. Rows are ranges of serials
    // filled by one statement: prefix, first and last serial (inclusive),
    // the serial width, and one serial left out of the range (-1: none).
    void generateTmaNearlyExhausted_data()
    {
        QTest::addColumn<QStringList>("ranges");   // "prefix,first,last,width,gap"
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("message");
        // Serials 000 to 999 except 500 are inserted, so 500 is the only free one.
        QTest::newRow("999 used, the free one in the middle")
            << QStringList{"22001,0,999,3,500"} << "22001500" << "";
        QTest::newRow("999 used, the free one is the last") << QStringList{"22001,0,998,3,-1"} << "22001999" << "";
        // With all serials of 22001 taken, the generator moves to the "22" wide form and its
        // lowest serial 000000.
        QTest::newRow("all 1000 used: the wide form")   // "22001000" is not "22000000"
            << QStringList{"22001,0,999,3,-1"} << "22000000" << "";
        // The wide form counts over the whole six-digit range. 000000 to 001999 are filled by
        // 22000 and 22001, and 002000 to 002006 by 22002, so 002007 is the first gap.
        QTest::newRow("all used, the wide form takes another substation's free serial")
            << QStringList{"22001,0,999,3,-1", "22000,0,999,3,-1", "22002,0,999,3,7"} << "22002007" << "";
        // One range fills all 1,000,000 six-digit serials of "22". The result is then just the
        // bare prefix, with the no-free-address message.
        QTest::newRow("every address of the prefix taken")
            << QStringList{"22,0,999999,6,-1"} << "22" << MsgNoFreeTma;
    }
    void generateTmaNearlyExhausted()
    {
        QFETCH(QStringList, ranges);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        for (const QString &r : ranges) {
            const QStringList p = r.split(QLatin1Char(','));
            // pad is width - 1 zeros. SUBSTR(pad || i, -width, width) keeps the last width
            // characters: width 3 turns i = 7 into "00" || 7 = "007" and i = 500 into "00500" →
            // "500".
            const QString pad = QString(p[3].toInt() - 1, QLatin1Char('0'));
            // The recursive query counts i from first to last inclusive and skips the gap. A gap
            // of -1 never equals a counted i, so the whole range is inserted.
            f.exec(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP) "
                                  "WITH RECURSIVE n(i) AS (SELECT %2 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                                  "SELECT '%1' || SUBSTR('%4' || i, -%5, %5), 's', '001' FROM n WHERE i <> %6")
                       .arg(p[0], p[1], p[2], pad, p[3], p[4]));
        }
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QString tma;
        // Parameter 1 gives sign 2, so the four-character middle makes the prefix "22001".
        GenerateTma(1, "2001", tma);
        QCOMPARE(tma, expected);
        QCOMPARE(prompts.shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(prompts.shown.first().text, message);
            // The details show the wide-form prefix with its six serial places as "?".
            QCOMPARE(prompts.shown.first().details, QStringLiteral("TMA=22??????"));
            // the callers refuse the short address before writing anything
            QVERIFY(!InsertMainSignal(tma, "s", 1, "001"));
        }
    }

    void insertMainSignal_data()
    {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("kind");
        // Parameters 70 and 72 give fixed kinds 906 and 905 without any catalogue lookup;
        // parameter 1 takes its kind 195 from the catalogue.
        QTest::newRow("70 channel link") << 70 << "906";
        QTest::newRow("72 device link") << 72 << "905";
        QTest::newRow("catalogue kind") << 1 << "195";
    }
    void insertMainSignal()
    {
        QFETCH(int, parameter);
        QFETCH(QString, kind);
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        // A name with a quote, a semicolon and a statement tail comes back unchanged and MAIN
        // remains, so the name is bound as a value.
        const QString name = QString::fromUtf8("Ввод 'Северный'; DROP TABLE MAIN --");
        QVERIFY(InsertMainSignal("22001000", name, parameter, "001"));
        // H_CP repeats CP, both flags are 'T' and both actions are 1 for every parameter here.
        QCOMPARE(f.rows("SELECT TMA, NAME, CP, H_CP, KIND, F_HOUR, F_WRITING, ACTION_ON, ACTION_OFF FROM MAIN"),
                 QStringList{"22001000|" + name + "|001|001|" + kind + "|T|T|1|1"});
    }

    void insertMainSignalRefusesShortTma()
    {
        StructureDb f;
        REQUIRE_DB(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // Eight characters with a trailing space are still refused as an address; the message, its
        // details and an empty MAIN are checked.
        QVERIFY(!InsertMainSignal("2001000 ", "x", 1, "001"));
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, QString::fromUtf8("Неверный логический адрес"));
        QCOMPARE(prompts.shown.first().details, QStringLiteral("TMA=2001000 "));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM MAIN").toInt(), 0);
    }

    void pointCountNames_data()
    {
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("names");
        QTest::newRow("two devices") << 1 << QString::fromUtf8("СЭТ-4ТМ,Альфа");
        // An empty result splits to one empty item, so it matches only if "old" was cleared.
        QTest::newRow("no devices") << 2 << QString();
    }
    void pointCountNames()
    {
        QFETCH(int, point);
        QFETCH(QString, names);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // "old" shows that the output is replaced, not appended to.
        QString got = QStringLiteral("old");
        GetPointCountNames(point, got);
        // The device order is not fixed, so both lists are sorted before comparing.
        QStringList a = got.split(',');
        QStringList b = names.split(',');
        a.sort();
        b.sort();
        QCOMPARE(a, b);
        QVERIFY(!got.endsWith(','));
    }

    void deletePointCountRemovesFactorsAndLink()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // Even an empty value set writes rows, which gives each link some factors to be removed.
        QVERIFY(InsertFactors(1, TFactorValues{}));
        QVERIFY(InsertFactors(2, TFactorValues{}));
        // Link 1 and its factors go; link 2 and its factors stay.
        QVERIFY(DeletePointCount(11, 1));
        QCOMPARE(f.rows("SELECT DISTINCT ID_PC FROM C_FACTORS"), QStringList{"2"});
        QCOMPARE(f.rows("SELECT ID_PC FROM C_POINTS_COUNTS ORDER BY ID_PC"), QStringList{"2"});
    }

    void deleteByTmaQuotes()
    {
        StructureDb f;
        REQUIRE_DB(f);
        addSignal(f, "22001000");
        addSignal(f, "22001001");
        // The quote stays part of the value. No TMA equals this text, so nothing is deleted, yet
        // the call still succeeds.
        QVERIFY(DeleteByTma("MAIN", "22001000' OR '1'='1"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM MAIN").toInt(), 2);
        QVERIFY(DeleteByTma("MAIN", "22001000"));
        QCOMPARE(f.rows("SELECT TMA FROM MAIN"), QStringList{"22001001"});
        // The table name goes into the text: only tables of the schema with a TMA.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // Only the table name is placed into the text, so a name with extra text is refused, and
        // so is C_POINTS, which has no TMA; each refusal shows one prompt.
        QVERIFY(!DeleteByTma("MAIN WHERE 1=1 --", "x"));
        QVERIFY(!DeleteByTma("C_POINTS", "x"));
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(f.rows("SELECT TMA FROM MAIN"), QStringList{"22001001"});
    }

    void deletePointTakesItsRowsAlong()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // Point 2 gets a profile row and a current and a voltage transformer; the profile row of
        // point 3 must survive.
        f.exec("INSERT INTO C_POINTS_PROFIL (ID_POINT, ID_PROFIL_COMMAND) VALUES (2, 5)");
        f.exec("INSERT INTO C_POINTS_PROFIL (ID_POINT, ID_PROFIL_COMMAND) VALUES (3, 6)");
        f.exec("INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_POINT) VALUES (1, 'ТТ-1', 2)");
        f.exec("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_POINT) VALUES (1, 'ТН-1', 2)");
        QVERIFY(DeletePoint(2));
        f.base->Commit();
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_POINTS ORDER BY ID_POINT"), (QStringList{"1", "3"}));
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_POINTS_PROFIL"), QStringList{"3"});
        // Transformers go back to the free stock.
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_CURRENT"), QStringList{"<null>"});
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_VOLTAGE"), QStringList{"<null>"});
    }

    void deletePointRefusesLinks()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // A link whose device row is gone still blocks the delete.
        f.exec("DELETE FROM C_POINTS_COUNTS WHERE ID_PC=2");
        f.exec("DELETE FROM C_COUNTS WHERE ID_COUNT=11");
        QString names;
        // The names are read through the device rows, so none come back even though link 1
        // remains.
        GetPointCountNames(1, names);
        QVERIFY(names.isEmpty());
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QVERIFY(!DeletePoint(1));
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, MsgPointHasLinks);
        // After the refusal and the rollback, point 1 is still present.
        f.base->Rollback();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=1").toInt(), 1);
    }

    void notifyOnLineAppends()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // Each call appends a comma and the code to the one RETURN_ value, so two calls give
        // ",REFR,REFR".
        QVERIFY(structure::NotifyOnLine("REFR"));
        QVERIFY(structure::NotifyOnLine("REFR"));
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR,REFR"});
    }
};

QTEST_MAIN(TestRoutines)
#include "tst_routines.moc"
