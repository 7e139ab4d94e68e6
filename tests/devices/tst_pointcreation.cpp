// Creating a metering point: the rules of the dialogs, address generation,
// the rows written, the refusals that write nothing, and another
// workstation taking keys, devices or transformers between the reads and
// the writes.

#include "app/oraclebase.h"
#include "creationfixture.h"
#include "devices/pointcreation.h"
#include "platform/ui/prompt.h"

#include <QtTest/QTest>

using namespace devices;

// Tests the creation of a metering point: the plain rules behind the dialogs (when Apply is
// enabled, the second sign, duplicate parameters), the TmaAllocator handing out signal addresses
// from a reader callback, and createPoint writing the point, its device links, factors, signals,
// point parameters, transformer bindings and notification. Database tests build a Seeded fixture,
// pass a draft from typicalDraft and compare rows afterwards. createPoint's callback gets the
// attempt number, and the tests use it to change the database between the reads and the writes.
// Refusals are checked against a counts() snapshot taken before the call. The metatype declaration
// lets QFETCH carry a QList<PointParameter> column.
Q_DECLARE_METATYPE(QList<devices::PointParameter>)

namespace {

// Builds one parameter row as a device offers it; the short name is left unset, and typicalDraft
// fills it in afterwards.
PointParameter param(qint64 device, const char *deviceName, qint64 id, const char *name, bool checked)
{
    PointParameter p;
    p.idCount = device;
    p.deviceName = u8(deviceName);
    p.idParameter = id;
    p.name = u8(name);
    p.checked = checked;
    return p;
}

// Builds a device from its four factor texts; QStringList::value yields an empty string for a
// missing entry, so a shorter list leaves the later factors empty.
PointDevice device(qint64 id, const char *name, QStringList factors = {"1", "2", "3", "4"})
{
    PointDevice d;
    d.idCount = id;
    d.name = u8(name);
    for (int i = 0; i < 4; ++i)
        d.factors[i] = factors.value(i);
    return d;
}

// Two devices of version 7 at substation 101, three parameters ticked,
// both transformers.
PointDraft typicalDraft()
{
    PointDraft d;
    d.name = u8("Фидер 'Новый'");
    d.cp = "101";
    d.secondSign = "2";
    d.devices = {device(21, "Счетчик 1", {"1", "2.5", "40", "100"}), device(22, "Счетчик 2")};
    // Parameter 3 is ticked on device 22 only, so there is no duplicate; ticking the third entry
    // (21, 3) is what the duplicate refusal does.
    d.parameters = {param(21, "Счетчик 1", 1, "Активная энергия +", true), param(21, "Счетчик 1", 2, "Реактивная энергия +", true),
                    param(21, "Счетчик 1", 3, "Мощность", false), param(22, "Счетчик 2", 3, "Мощность", true),
                    param(22, "Счетчик 2", 5, "Вид не найден", true)};
    // The short name becomes the suffix of each signal's name, e.g. "Фидер 'Новый' A+" for
    // parameter 1.
    for (PointParameter &p : d.parameters)
        p.shortName = p.idParameter == 1 ? "A+" : p.idParameter == 2 ? "R+" : p.idParameter == 3 ? "P" : "N";
    // Both transformers have id 31, one in each transformer table; createsEveryRow expects both
    // bound to the new point.
    PointTransformer v;
    v.kind = TransformerKind::Voltage;
    v.id = 31;
    PointTransformer c;
    c.kind = TransformerKind::Current;
    c.id = 31;
    d.transformers = {v, c};
    return d;
}

struct Seeded : StructureDb {
    Seeded()
    {
        // An unusable database is left unseeded; each test checks it with REQUIRE_DB before use.
        if (!ok())
            return;
        seedStructure();
        seedParameters(*this);
        seedVersion(*this);
        seedFreeDevices(*this);
        seedTransformers(*this);
        // Serial 000 of energy signals at 101 is taken already.
        exec("INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES ('22101000', 'Старый', '101', 195)");
    }
    // Snapshot for refusals: row counts of the five tables a creation writes, each transformer as
    // "id:point" with 0 when unbound, and the notification column, so any stray write changes the
    // list.
    QStringList counts()
    {
        QStringList out;
        for (const char *t : {"C_POINTS", "C_POINTS_COUNTS", "C_FACTORS", "MAIN", "C_POINTS_PARAMETERS"})
            out << QString::number(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))).toInt());
        out << rows("SELECT ID_TRANS_VOLTAGE || ':' || NVL(ID_POINT, 0) FROM C_TRANS_VOLTAGE ORDER BY 1").join(',');
        out << rows("SELECT ID_TRANS_CURRENT || ':' || NVL(ID_POINT, 0) FROM C_TRANS_CURRENT ORDER BY 1").join(',');
        out << rows("SELECT RETURN_ FROM ON_LINE").join(',');
        return out;
    }
};

} // namespace

class TestPointCreation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Apply needs a name, a substation and at least one device; the "no name" row has two devices,
    // so the empty name alone decides it.
    void applyEnabling_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cp");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("complete") << "Ф1" << true << 1 << true;
        QTest::newRow("no name") << "" << true << 2 << false;
        QTest::newRow("no substation") << "Ф1" << false << 1 << false;
        QTest::newRow("no device") << "Ф1" << true << 0 << false;
    }
    void applyEnabling()
    {
        QFETCH(QString, name);
        QFETCH(bool, cp);
        QFETCH(int, devices);
        QFETCH(bool, enabled);
        QCOMPARE(canApplyPoint(name, cp, devices), enabled);
    }

    // A device must be chosen and the factors filled; an empty first or last factor is enough to
    // disable Apply.
    void countInPointEnabling_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QStringList>("factors");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("device and four factors") << true << QStringList{"1", "1", "1", "1"} << true;
        QTest::newRow("no device") << false << QStringList{"1", "1", "1", "1"} << false;
        QTest::newRow("voltage factor empty") << true << QStringList{"1", "1", "1", ""} << false;
        QTest::newRow("energy factor empty") << true << QStringList{"", "1", "1", "1"} << false;
    }
    void countInPointEnabling()
    {
        QFETCH(bool, device);
        QFETCH(QStringList, factors);
        QFETCH(bool, enabled);
        QCOMPARE(canApplyCountInPoint(device, factors), enabled);
    }

    // Only a digit survives as the second sign; empty input and any letter, Cyrillic or Latin,
    // become "0".
    void secondSign_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sign");
        QTest::newRow("digit") << "7" << "7";
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("letter") << "Ж" << "0";
        QTest::newRow("latin letter") << "a" << "0";
    }
    void secondSign()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sign);
        QCOMPARE(normalizedSecondSign(typed), sign);
    }

    // The same parameter may be offered by two devices; only ticking it on
    // both is refused, once per pair.
    void duplicateParameters_data()
    {
        // Each message is the fixed head followed by "device parameter и device parameter" for one
        // pair.
        QTest::addColumn<QList<PointParameter>>("items");
        QTest::addColumn<QStringList>("messages");
        const QString head = u8("Нельзя получать одинаковые данные с разных счетчиков\n\rдля одной точки учета !");
        QTest::newRow("same parameter, one ticked")
            << QList<PointParameter>{param(1, "С1", 1, "A+", true), param(2, "С2", 1, "A+", false)} << QStringList{};
        QTest::newRow("different parameters ticked")
            << QList<PointParameter>{param(1, "С1", 1, "A+", true), param(2, "С2", 2, "R+", true)} << QStringList{};
        QTest::newRow("same parameter ticked on both")
            << QList<PointParameter>{param(1, "С1", 1, "A+", true), param(2, "С2", 2, "R+", true), param(2, "С2", 1, "A+", true)}
            << QStringList{head + u8("С1 A+ и С2 A+")};
        // Three devices with the same ticked parameter give one message per pair, in the order
        // 1–2, 1–3, 2–3.
        QTest::newRow("three devices, three pairs")
            << QList<PointParameter>{param(1, "С1", 3, "P", true), param(2, "С2", 3, "P", true), param(3, "С3", 3, "P", true)}
            << QStringList{head + u8("С1 P и С2 P"), head + u8("С1 P и С3 P"), head + u8("С2 P и С3 P")};
    }
    void duplicateParameters()
    {
        QFETCH(QList<PointParameter>, items);
        QFETCH(QStringList, messages);
        QCOMPARE(duplicateParameterMessages(items), messages);
    }

    // Addresses handed out for several signals of one point; rows of MAIN
    // are read once per prefix.
    void tmaAllocation_data()
    {
        // A narrow address is the kind sign, the middle (second sign plus substation code) and a
        // three-digit serial: "2" + "2101" + "000" gives 22101000. The wide rows show the other
        // form, with a six-digit serial under "22".
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("after 000 and 001") << QStringList{"22101000", "22101001"} << "2101" << 2
                                           << QStringList{"22101002", "22101003"};
        // The lowest unused serial is taken first, so the gap at 000 is filled before 002.
        QTest::newRow("lowest free, not highest") << QStringList{"22101001"} << "2101" << 2
                                                  << QStringList{"22101000", "22101002"};
        // 22101A00 has no numeric serial, so only 000 counts as taken and 001 comes next.
        QTest::newRow("letters block nothing") << QStringList{"22101A00", "22101000"} << "2101" << 1
                                               << QStringList{"22101001"};
        // With middle "210" the wide form is used at once: under prefix 22 the gaps 000001 and
        // 000003 are handed out.
        QTest::newRow("two-character code: wide form") << QStringList{"22000000", "22000002"} << "210" << 2
                                                        << QStringList{"22000001", "22000003"};
        // All 1000 serials 000–999 under 22101 are taken, so the allocator falls back to the wide
        // form and returns 22000000.
        QStringList full;
        for (int n = 0; n < 1000; ++n)
            full << QStringLiteral("22101%1").arg(n, 3, 10, QLatin1Char('0'));
        QTest::newRow("every serial taken: wide form") << full << "2101" << 1 << QStringList{"22000000"};
    }
    void tmaAllocation()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, middle);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        // Counts calls to the reader, so the test can check that MAIN is read at most once per
        // prefix, narrow and wide.
        int reads = 0;
        // The reader ignores the wide flag and returns only the entries that start with the asked
        // prefix.
        TmaAllocator a([&](const QString &prefix, bool) {
            ++reads;
            QStringList rows;
            for (const QString &t : existing)
                if (t.startsWith(prefix))
                    rows << t;
            return rows;
        });
        QStringList got;
        // Consecutive calls on one allocator never repeat an address; the expected lists show them
        // walking on from the last one handed out.
        for (int i = 0; i < count; ++i)
            got << a.allocate("2", middle).value_or(QString());
        QCOMPARE(got, expected);
        QVERIFY(reads <= 2);
        // An empty kind sign yields no address at all.
        QVERIFY(!a.allocate(QString(), middle));
    }

    void noFreeSerialAtAll()
    {
        // Every six-digit serial under 22 is taken in the wide read, and the narrow read returns
        // nothing, so allocate has nowhere left and returns an empty optional. reserve avoids
        // repeated growth of the million-entry list.
        QStringList wide;
        wide.reserve(1000000);
        for (int n = 0; n < 1000000; ++n)
            wide << QStringLiteral("22%1").arg(n, 6, 10, QLatin1Char('0'));
        TmaAllocator a([&](const QString &, bool isWide) { return isWide ? wide : QStringList{}; });
        QVERIFY(!a.allocate("2", "210"));
    }

    void createsEveryRow()
    {
        Seeded f;
        REQUIRE_DB(f);
        // ScriptedPrompts records every question; the empty list checked below shows that a valid
        // draft is created without asking anything.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        const CreateOutcome out = createPoint(typicalDraft());
        QVERIFY2(out.ok, qPrintable(out.error + (out.refusal ? out.refusal->message : QString())));
        // The seeded structure holds three points, so the new one gets id 4, on the first attempt,
        // with links 3 and 4 in device order.
        QCOMPARE(out.pointId, 4);
        QCOMPARE(out.attempts, 1);
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(f.rows("SELECT ID_POINT, NAME, CP FROM C_POINTS WHERE ID_POINT=4"), QStringList{u8("4|Фидер 'Новый'|101")});
        QCOMPARE(f.rows("SELECT ID_PC, ID_POINT, ID_COUNT FROM C_POINTS_COUNTS WHERE ID_POINT=4 ORDER BY ID_PC"),
                 (QStringList{"3|4|21", "4|4|22"}));
        // Each link gets factor 0 with value 1, plus factors 1–4 from the device's texts, so
        // device 21 stores 1, 2.5, 40 and 100.
        QCOMPARE(f.rows("SELECT ID_PC, ID_FACTOR, VALUE_ FROM C_FACTORS ORDER BY ID_PC, ID_FACTOR"),
                 (QStringList{"3|0|1", "3|1|1", "3|2|2.5", "3|3|40", "3|4|100", "4|0|1", "4|1|1", "4|2|2", "4|3|3", "4|4|4"}));
        // Energy "2" + second sign + code + lowest free serial; power "1";
        // a kind without a NAME_KND row "4".
        QCOMPARE(f.rows("SELECT TMA, NAME, CP, H_CP, KIND, F_HOUR, F_WRITING, ACTION_ON, ACTION_OFF FROM MAIN "
                        "WHERE CP='101' AND TMA<>'22101000' ORDER BY TMA"),
                 (QStringList{u8("12101000|Фидер 'Новый' P|101|101|500|T|T|1|1"),
                              u8("22101001|Фидер 'Новый' A+|101|101|195|T|T|1|1"),
                              u8("22101002|Фидер 'Новый' R+|101|101|195|T|T|1|1"),
                              u8("42101000|Фидер 'Новый' N|101|101|999|T|T|1|1")}));
        // Only ticked parameters get a point parameter, so (21, 3) is absent; each row carries the
        // address its signal got.
        QCOMPARE(f.rows("SELECT ID_PC, ID_PARAMETERS, TMA FROM C_POINTS_PARAMETERS ORDER BY ID_PC, ID_PARAMETERS"),
                 (QStringList{"3|1|22101001", "3|2|22101002", "4|3|12101000", "4|5|42101000"}));
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE=31"), QStringList{"4"});
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_CURRENT WHERE ID_TRANS_CURRENT=31"), QStringList{"4"});
        // One creation leaves one ",REFR" in ON_LINE.
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR"});
        // Whatever happens, createPoint must leave no transaction open.
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    void pointWithoutParameters()
    {
        Seeded f;
        REQUIRE_DB(f);
        PointDraft d = typicalDraft();
        // With nothing ticked and no transformers the point is still created: ten factor rows for
        // links 3 and 4, and no signal beyond the seeded one.
        for (PointParameter &p : d.parameters)
            p.checked = false;
        d.transformers.clear();
        QVERIFY(createPoint(d).ok);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_FACTORS WHERE ID_PC IN (3, 4)").toInt(), 10);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM MAIN").toInt(), 1);
    }

    // Each refusal writes nothing at all and says why.
    void refusals_data()
    {
        QTest::addColumn<QString>("change");        // what the draft or the database looks like
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::newRow("factor not a number") << "factor" << u8("Поле \"Счетчик 2, К-т P\": \"2,5\" не является числом.") << "";
        QTest::newRow("kind without address") << "kind" << u8("Неверный вид параметра! ") << "ID=4";
        QTest::newRow("duplicate parameter") << "duplicate"
                                             << u8("Нельзя получать одинаковые данные с разных счетчиков\n\rдля одной точки "
                                                   "учета !Счетчик 1 Мощность и Счетчик 2 Мощность")
                                             << "";
        QTest::newRow("device taken meanwhile") << "device"
                                                << u8("Устройство Счетчик 2 уже добавлено в точку учета Ввод 1 (с другого "
                                                      "рабочего места).\rУберите его из списка устройств.")
                                                << "";
        QTest::newRow("transformer taken meanwhile") << "transformer"
                                                     << u8("Трансформатор тока ТТ-1 уже назначен другой точке учета (с "
                                                           "другого рабочего места).\rУберите его из списка трансформаторов.")
                                                     << "";
    }
    void refusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        Seeded f;
        REQUIRE_DB(f);
        PointDraft d = typicalDraft();
        // The first three changes alter the draft before the call; "device" and "transformer"
        // instead change the database from the callback, after createPoint has read it.
        if (change == "factor")
            d.devices[1].factors[1] = "2,5";
        if (change == "kind")
            d.parameters << param(22, "Счетчик 2", 4, "Без вида", true);
        if (change == "duplicate")
            d.parameters[2].checked = true;
        // The current transformer gets a name because the transformer refusal quotes it.
        d.transformers[1].name = u8("ТТ-1");
        const QStringList before = f.counts();
        // The callback runs between createPoint's reads and its writes; the link to point 2 or the
        // binding to point 3 made here is what the refusal must detect.
        const CreateOutcome out = createPoint(d, 5, [&](int) {
            if (change == "device")
                f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (90, 2, 22)");
            if (change == "transformer")
                f.exec("UPDATE C_TRANS_CURRENT SET ID_POINT=3 WHERE ID_TRANS_CURRENT=31");
        });
        QVERIFY(!out.ok);
        QVERIFY(out.refusal);
        QCOMPARE(out.refusal->message, message);
        QCOMPARE(out.refusal->detail, detail);
        // The concurrent rows are removed again, so counts() compares only what createPoint itself
        // might have written.
        if (change == "device")
            f.exec("DELETE FROM C_POINTS_COUNTS WHERE ID_PC=90");
        if (change == "transformer")
            f.exec("UPDATE C_TRANS_CURRENT SET ID_POINT=NULL WHERE ID_TRANS_CURRENT=31");
        QCOMPARE(f.counts(), before);
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    // Another workstation stores a point with the same new keys between
    // the reads and the writes: the key clash is planned over, nothing of
    // the other point is lost.
    void keyClashIsPlannedAgain()
    {
        Seeded f;
        REQUIRE_DB(f);
        // A second session on the same database file acts as the other workstation; its rows are
        // committed, so createPoint's next reads see them.
        db::Session other;
        other.baseDirectory = f.db.directory();
        other.logonDatabase = QStringLiteral("test.db");
        other.logOn();
        const CreateOutcome out = createPoint(typicalDraft(), 5, [&](int attempt) {
            // Only the first attempt is disturbed; the retry must then succeed.
            if (attempt != 1)
                return;
            db::Query q(&other);
            // Point 4, link 3 and address 22101001 are exactly the keys the first plan chose, so
            // its writes clash.
            for (const char *s : {"INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (4, 'Чужая', '101')",
                                  "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 4, 23)",
                                  "INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES ('22101001', 'Чужой', '101', 195)"}) {
                q.setSql(QString::fromUtf8(s));
                q.execute();
            }
            other.commit();
        });
        QVERIFY2(out.ok, qPrintable(out.error));
        // The retry reads again and gets point 5, links 4 and 5, and addresses 22101002 and
        // 22101003, because 000 and 001 are now taken; the other point's row 4 stays.
        QCOMPARE(out.attempts, 2);
        QCOMPARE(out.pointId, 5);
        QCOMPARE(f.rows("SELECT ID_POINT, NAME FROM C_POINTS WHERE ID_POINT>=4 ORDER BY ID_POINT"),
                 (QStringList{u8("4|Чужая"), u8("5|Фидер 'Новый'")}));
        QCOMPARE(f.rows("SELECT ID_PC, ID_COUNT FROM C_POINTS_COUNTS WHERE ID_POINT=5 ORDER BY ID_PC"),
                 (QStringList{"4|21", "5|22"}));
        QCOMPARE(f.rows("SELECT TMA FROM C_POINTS_PARAMETERS ORDER BY TMA"),
                 (QStringList{"12101000", "22101002", "22101003", "42101000"}));
        other.logOff();
    }

    void readOnlySessionRefuses()
    {
        Seeded f;
        REQUIRE_DB(f);
        // The flag is restored right after the call, before any check can return early and leave
        // it off for later tests.
        WriteEnabled = false;
        const CreateOutcome out = createPoint(typicalDraft());
        WriteEnabled = true;
        QVERIFY(!out.ok);
        QVERIFY(out.refusal);
        // Only the three seeded points remain.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS").toInt(), 3);
    }
};

QTEST_MAIN(TestPointCreation)
#include "tst_pointcreation.moc"
