// The demonstration installation: what the windows and the polling server
// rely on is there, addresses follow the client's rules, the stored strings
// read back with the client's own parsers, and a second run is refused.

#include "app/scrambler.h"
#include "comm/portparams.h"
#include "monitor/liveraw.h"
#include "monitor/reportsettings.h"
#include "platform/db/db.h"
#include "demo/demo.h"
#include "signals/signalclass.h"
#include "support/testdb.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtTest/QTest>

#include <memory>

namespace {

// Runs the statement and collects the first column of every row as text, in the order the query
// yields them. A statement that returns no rows gives an empty list, so callers can test for
// presence with isEmpty().
QStringList column(TestDb &tdb, const QString &sql)
{
    db::Query q(&tdb.session());
    q.setSql(sql);
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.fieldAsString(0);
    return out;
}

// Reads one value through TestDb::scalar and converts it to a 64-bit integer, which suits COUNT(*)
// statements. A null result converts to 0 by QVariant's rules, so a MIN() over no rows also reads
// as 0.
qint64 count(TestDb &tdb, const QString &sql)
{
    return tdb.scalar(sql).toLongLong();
}

} // namespace

// The demo is built once in initTestCase, and every slot but the last only reads that one database
// and its summary. Only sameInstallationEveryTimeAndNoSecondRun builds again, and it does so into
// databases of its own.
class TstDemo : public QObject {
    Q_OBJECT

private:
    // Owns the test database for the whole run; each slot reaches it through a reference taken at
    // its start.
    std::unique_ptr<TestDb> m_db;
    // Figures reported by the single build, compared in the slots against what the tables actually
    // hold.
    demo::Summary m_sum;

private Q_SLOTS:
    void initTestCase()
    {
        // A fresh database per run, so the build starts from empty tables and the exact counts
        // below hold.
        m_db = std::make_unique<TestDb>();
        // Stops the whole test case with the database's own error text if it could not be opened,
        // since every slot reads from it.
        QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
        QElapsedTimer t;
        t.start();
        // Empty options give the default scale; the timing line below reports it as scale 1.
        m_sum = demo::buildDemo(m_db->session(), {});
        qInfo("scale 1 built in %lld ms: %lld rows", t.elapsed(), m_sum.totalRows);
        // The build must return with no transaction open, so the slots that follow never query
        // inside a transaction it left behind.
        QVERIFY(!m_db->session().inTransaction());
    }

    void sizesFollowTheScale()
    {
        TestDb &d = *m_db;
        // At scale 1 there are exactly 10 substations and 1000 points, and the summary must agree
        // with the table.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM NAME_CP"), 10);
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_POINTS"), 1000);
        QCOMPARE(m_sum.points, 1000);
        // The signal count is checked only against the range 2800 to 3300, but MAIN must then hold
        // exactly the number the summary reports.
        QVERIFY2(m_sum.signalCount >= 2800 && m_sum.signalCount <= 3300, qPrintable(QString::number(m_sum.signalCount)));
        QCOMPARE(count(d, "SELECT COUNT(*) FROM MAIN"), m_sum.signalCount);
        // substation and organisation codes are three digits
        for (const QString &code : column(d, "SELECT CP FROM NAME_CP") + column(d, "SELECT DIVISION FROM NAME_DIVISION"))
            QVERIFY2(code.size() == 3 && code.toInt() >= 0 && code.at(0).isDigit(), qPrintable(code));
        // Every substation's organisation code must exist in NAME_DIVISION; a count of zero means
        // no substation refers to a missing one.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM NAME_CP WHERE DIVISION NOT IN (SELECT DIVISION FROM NAME_DIVISION)"), 0);
    }

    void everyLinkHasFiveFactors()
    {
        TestDb &d = *m_db;
        // More link rows than the 1000 points, so at least one point carries more than one device.
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_POINTS_COUNTS") > 1000);
        // The correlated subquery counts the factors of each link, and the outer count picks out
        // the links where that number is not 5. Zero therefore means each link has exactly five
        // factors, no fewer and no more.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_POINTS_COUNTS L WHERE (SELECT COUNT(*) FROM C_FACTORS F "
                          "WHERE F.ID_PC = L.ID_PC) <> 5"),
                 0);
        // Any factor stored with ID_FACTOR 0 must hold the value 1.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_FACTORS WHERE ID_FACTOR = 0 AND VALUE_ <> 1"), 0);
        // No link may name a device that is missing from C_COUNTS.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE ID_COUNT NOT IN (SELECT ID_COUNT FROM C_COUNTS)"), 0);
    }

    void deviceVersionsAndCommands()
    {
        TestDb &d = *m_db;
        // Distinct device versions, read back as text, so the loop below compares against string
        // literals.
        const QStringList versions = column(d, "SELECT DISTINCT ID_COUNT_TYPE FROM C_COUNTS ORDER BY ID_COUNT_TYPE");
        // Each of these seven versions must occur at least once; other versions may occur as well.
        for (const char *v : {"5", "7", "23", "24", "102", "105", "1041"})
            QVERIFY2(versions.contains(QLatin1String(v)), v);
        // command texts of every form the direct data window treats apart
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_COMMANDER WHERE COMMANDA LIKE '1%'") > 0);
        // The LIKE patterns split commands by their first character and by whether a '~' appears
        // after it. Each form the window handles apart must be present at least once, and journal
        // commands ('3…') must exist for versions 5 and 102.
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_COMMANDER WHERE COMMANDA LIKE '2%~%'") > 0);
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_COMMANDER WHERE COMMANDA LIKE '2%' AND COMMANDA NOT LIKE '%~%'") > 0);
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_COMMANDER WHERE COMMANDA LIKE '3%' AND ID_COUNT_TYPE IN (5, 102)") > 0);
        // For version 7 commands, hex field 1 is gathered as the function and, for function 0x60
        // only, hex field 2 as the sub-function. Both fields are read as hex, so a stored "0 60
        // 13" adds 0x60 to functions and 19 to subs.
        QSet<int> functions, subs;
        for (const QString &c : column(d, "SELECT COMMANDA FROM C_COMMANDER WHERE ID_COUNT_TYPE = 7")) {
            functions.insert(monitor::commandHexNumber(c, 1));
            if (monitor::commandHexNumber(c, 1) == 0x60)
                subs.insert(monitor::commandHexNumber(c, 2));
        }
        // QSet equality makes both lists exact: no other function or sub-function may appear among
        // version 7 commands.
        QCOMPARE(functions, (QSet<int>{0x10, 0x90, 0xF0, 0x60}));
        QCOMPARE(subs, (QSet<int>{3, 5, 6, 7, 8, 9, 10, 12, 19}));
        // At least one standby-port row must belong to a version 105 device.
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_QP_PORT_STANDBY S, C_COUNTS C WHERE S.ID_COUNT = C.ID_COUNT "
                         "AND C.ID_COUNT_TYPE = 105") > 0);
        // At least one retransmission row must start from a version 1041 device.
        QVERIFY(count(d, "SELECT COUNT(*) FROM RETR_ASDU R, C_COUNTS C WHERE R.ID_COUNT_FROM = C.ID_COUNT "
                         "AND C.ID_COUNT_TYPE = 1041") > 0);
        // At least one C_PU_PU row must belong to a device whose ID_PO is above zero.
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_PU_PU P, C_COUNTS C WHERE P.ID_COUNT = C.ID_COUNT AND C.ID_PO > 0") > 0);
    }

    // Every class digit and the power transformer; addresses are well formed
    // and allocated as the point editor would: class sign of the kind,
    // second sign, substation code, serials from 000 without gaps.
    void addressesFollowTheClientRules()
    {
        TestDb &d = *m_db;
        QSet<QChar> digits;
        QHash<QString, QList<int>> serials;
        db::Query q(&d.session());
        // The inner join drops any signal whose KIND is missing from NAME_KND, so a row count
        // equal to the signal count proves all kinds are catalogued.
        q.setSql(QStringLiteral("SELECT MAIN.TMA, MAIN.KIND, MAIN.CP, NAME_KND.ID_TYPE FROM MAIN, NAME_KND "
                                "WHERE MAIN.KIND = NAME_KND.KIND"));
        q.execute();
        int rows = 0;
        for (; !q.eof(); q.next(), ++rows) {
            const QString tma = q.fieldAsString(0);
            // Every address must pass the client's own form check before its characters are taken
            // apart below.
            QVERIFY2(sig::isWellFormedTma(tma), qPrintable(tma));
            digits.insert(tma.at(0));
            const int kind = int(q.fieldAsInteger(1));
            // Characters 2 to 4 of the address are the signal's substation code, so a signal of
            // substation "007" must have "007" there.
            QCOMPARE(tma.mid(2, 3), q.fieldAsString(2));
            // Addresses of class 9 are not derived from the kind's type; only kinds 905, 906 and
            // 910 may use that class.
            if (tma.at(0) != u'9') {
                // Outside class 9, the first character is the first digit of the kind's ID_TYPE,
                // and the second character is always demo::SecondSign.
                QCOMPARE(tma.left(1), QString::number(q.fieldAsInteger(3)).left(1));
                QCOMPARE(tma.mid(1, 1), demo::SecondSign);
            } else {
                QVERIFY(kind == 905 || kind == 906 || kind == 910);
            }
            // Serials are grouped by the first five characters, the part that already fixes class,
            // second sign and substation; the rest is read as a number.
            serials[tma.left(5)] << tma.mid(5).toInt();
        }
        QCOMPARE(qint64(rows), m_sum.signalCount);   // every kind is in the catalogue
        // Each of the ten class digits must occur among the first characters of the addresses.
        for (char c = '0'; c <= '9'; ++c)
            QVERIFY2(digits.contains(QLatin1Char(c)), QByteArray(1, c).constData());
        // Kind 500 must exist in MAIN and must also have rows in TRANS.
        QVERIFY(count(d, "SELECT COUNT(*) FROM MAIN WHERE KIND = 500") > 0);
        QVERIFY(count(d, "SELECT COUNT(*) FROM TRANS WHERE TMA IN (SELECT TMA FROM MAIN WHERE KIND = 500)") > 0);
        // After sorting, each group must read 0, 1, 2 and so on. Serials {0, 1, 2} pass; {0, 2}
        // fails at position 1 because of the gap; {0, 0} fails there too because of the duplicate.
        for (auto it = serials.begin(); it != serials.end(); ++it) {
            std::sort(it->begin(), it->end());
            for (int i = 0; i < it->size(); ++i)
                QVERIFY2(it->at(i) == i, qPrintable(it.key()));
        }
        // the parameter signals of every point and the link-state bindings
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE TMA NOT IN (SELECT TMA FROM MAIN)"), 0);
        // A link's TMA may be null, but when it is set it must name a kind 905 signal.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE TMA IS NOT NULL AND TMA NOT IN "
                          "(SELECT TMA FROM MAIN WHERE KIND = 905)"),
                 0);
        // Every polling point's TMA must name a kind 906 signal.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_QUESTION_POINT WHERE TMA NOT IN (SELECT TMA FROM MAIN WHERE KIND = 906)"), 0);
        // At least one point must have its ACTION parameter set to write raw values ('T').
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_POINTS_PARAMETERS P, C_COUNT_ALL_PARAMETERS A "
                         "WHERE P.ID_PARAMETERS = A.ID AND A.LITTLE_NAME = 'ACTION' AND P.F_WRITE_RAW = 'T'") > 0);
    }

    void balancesFormAChain()
    {
        TestDb &d = *m_db;
        // a balance that is a member of another balance, with a higher priority number
        QVERIFY(count(d, "SELECT COUNT(*) FROM BALANS B, BAL_FORM INNER_, BAL_FORM OUTER_ "
                         "WHERE B.TMA = INNER_.BAL_CODE AND B.BAL_CODE = OUTER_.BAL_CODE "
                         "AND INNER_.PRIOR_ < OUTER_.PRIOR_") > 0);
        // Every balance's TMA must exist in MAIN.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM BALANS WHERE TMA NOT IN (SELECT TMA FROM MAIN)"), 0);
        // Each of the three aggregate address tables must hold at least one row.
        for (const char *table : {"INTEGRAL_TMA", "AVERAGE_TMA", "DIFFERENC_TMA"})
            QVERIFY2(count(d, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) > 0, table);
    }

    // The stored strings read back with the client's own parsers.
    void portStringsParse()
    {
        TestDb &d = *m_db;
        // The port types must be exactly these five, compared as text in this order.
        QCOMPARE(column(d, "SELECT DISTINCT ID_PORT_TYPE FROM C_PORT ORDER BY ID_PORT_TYPE"),
                 (QStringList{"1", "2", "4", "6", "7"}));
        db::Query q(&d.session());
        q.setSql(QStringLiteral("SELECT ID_PORT_TYPE, PORT_PARAM FROM C_PORT"));
        q.execute();
        for (; !q.eof(); q.next()) {
            const int kind = int(q.fieldAsInteger(0));
            const QString param = q.fieldAsString(1);
            // No stored port parameter string may be longer than 60 characters.
            QVERIFY(param.size() <= 60);
            // Whether a port type uses the serial or the TCP editor decides which parser reads its
            // string. Building it again from the parsed settings must give back the exact stored
            // text, so the window can open and save the port without changing it.
            if (comm::editorForPortType(kind) == comm::PortEditor::Serial) {
                comm::SerialPortSettings s;
                s.ParsePortParam(param);
                QCOMPARE(s.BuildPortParam(), param);
            } else {
                comm::TcpPortSettings t;
                // Whether a host is required depends on the port type; the addresses are validated
                // only for the types that require one.
                t.ParseTcpParam(param, comm::hostRequiredForPortType(kind));
                QCOMPARE(t.BuildTcpParam(), param);
                if (comm::hostRequiredForPortType(kind))
                    QVERIFY(t.ValidateTcpAddresses());
            }
        }
        // The same query object is reused for the modem ports, which are the ports of type 2.
        q.setSql(QStringLiteral("SELECT QP_PARAM, QP_PARAM2 FROM C_QP_PORT, C_PORT WHERE C_QP_PORT.ID_PORT = C_PORT.ID_PORT "
                                "AND C_PORT.ID_PORT_TYPE = 2"));
        q.execute();
        // There must be at least one modem port row, or the loop below would check nothing.
        QVERIFY(!q.eof());
        for (; !q.eof(); q.next()) {
            comm::ModemSettings m;
            // The dial string is cleared before parsing, so the prefix check below sees only what
            // the parser read from the stored strings.
            m.dialString.clear();
            m.ParseModemParams(q.fieldAsString(0), q.fieldAsString(1));
            QVERIFY(m.dialString.startsWith(QLatin1String("atdp8")));
            // Both modem strings must round-trip together, as one pair.
            QCOMPARE(m.BuildModemParams(), qMakePair(q.fieldAsString(0), q.fieldAsString(1)));
        }
        // The ports are split between servers 1 and 2 and no others.
        QCOMPARE(column(d, "SELECT DISTINCT ID_SRV_PPD FROM C_PORT ORDER BY ID_SRV_PPD"), (QStringList{"1", "2"}));
        // Some points have no polling point; the simulator tests use one of these as a request
        // that no server takes.
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_POINTS WHERE ID_QUESTION_POINT IS NULL") > 0);
    }

    // The controller's signals carry the addresses by which the direct data
    // window names the values of an answer.
    void controllerSignalsAreFoundByTheAnswerPatterns()
    {
        TestDb &d = *m_db;
        // Takes the lowest-numbered version 7 device.
        const qint64 controller = d.scalar("SELECT MIN(ID_COUNT) FROM C_COUNTS WHERE ID_COUNT_TYPE = 7").toLongLong();
        // For channels 1 to 8 of group 1, both the telemetry pattern and the telesignal pattern
        // must resolve to at least one signal name.
        for (int j = 1; j <= 8; ++j) {
            QVERIFY(!column(d, monitor::hardSignalNameSql(monitor::telemetryPattern(controller, 1, j))).isEmpty());
            QVERIFY(!column(d, monitor::hardSignalNameSql(monitor::telesignalPattern(controller, 1, j))).isEmpty());
        }
        // Some telecontrol bindings must exist whose TU text starts with '3'.
        QVERIFY(count(d, "SELECT COUNT(*) FROM TMA_TU WHERE TU LIKE '3%'") > 0);
    }

    void usersAndRights()
    {
        TestDb &d = *m_db;
        // The stored admin password must descramble to the password the demo declares as its
        // default.
        const QString pwd = d.scalar("SELECT PWD FROM USER_PSW WHERE NAME = 'admin'").toString();
        QCOMPARE(DescramblePassword(pwd), demo::DefaultPassword);
        // The admin's group must hold exactly rights 10, 11, 14 and 26, in that order.
        QCOMPARE(column(d, "SELECT USER_PROP FROM USER_G_P, USER_PSW WHERE USER_GROUP = GROUPID AND NAME = 'admin' "
                           "ORDER BY USER_PROP"),
                 (QStringList{"10", "11", "14", "26"}));
        // for every right a user with it and an enabled user without it
        for (int right : {10, 11, 14, 24, 26}) {
            // Counts the users whose group holds the right; %1 is the right number.
            const QString with = QStringLiteral("SELECT COUNT(*) FROM USER_PSW WHERE GROUPID IN "
                                                "(SELECT USER_GROUP FROM USER_G_P WHERE USER_PROP = %1)").arg(right);
            QVERIFY(count(d, with) > 0);
            // The opposite query is made by rewriting "GROUPID IN" into "WENABLED = 'T' AND
            // GROUPID NOT IN". It counts enabled users whose group lacks the right, so each right
            // can be tried both ways.
            QVERIFY(count(d, QString(with).replace(QLatin1String("GROUPID IN"), QLatin1String("WENABLED = 'T' AND GROUPID NOT IN"))) > 0);
        }
        // At least one user must be disabled.
        QVERIFY(count(d, "SELECT COUNT(*) FROM USER_PSW WHERE WENABLED = 'F'") > 0);
    }

    void tariffsAndReports()
    {
        TestDb &d = *m_db;
        // Exactly 2 × 4 × 48 = 384 tariff rows.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_TARIFFS"), 2 * 4 * 48);
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_SEASON"), 12);
        QVERIFY(count(d, "SELECT COUNT(*) FROM C_INVERSIONDAY WHERE KINDDAY = 0") > 0);
        QCOMPARE(count(d, "SELECT COUNT(*) FROM C_NAME_DAY"), 3);
        // Every report's DOCUM must parse and be applied with the monitor's own settings parser.
        for (const QString &docum : column(d, "SELECT DOCUM FROM PRINTTITLE")) {
            monitor::ReportSettings s;
            QCOMPARE(monitor::parseReportSettings(docum, &s), monitor::SettingsParse::Applied);
        }
        // Four rows must have one of these four document numbers.
        QCOMPARE(count(d, "SELECT COUNT(*) FROM PRINTTITLE WHERE DOCN IN (2, 301, 502, 503)"), 4);
    }

    void sameInstallationEveryTimeAndNoSecondRun()
    {
        // Hashes three ordered column dumps joined with '|'. Ordering by key makes the digest
        // independent of the order in which rows were inserted.
        auto digest = [](TestDb &t) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            for (const char *sql : {"SELECT TMA || NAME || KIND FROM MAIN ORDER BY TMA",
                                    "SELECT ID_COUNT || NAME || ID_COUNT_TYPE FROM C_COUNTS ORDER BY ID_COUNT",
                                    "SELECT H_TMA FROM HARD_TMA ORDER BY TMA"})
                h.addData(column(t, QLatin1String(sql)).join(QLatin1Char('|')).toUtf8());
            return h.result();
        };
        // A second, separate database built with the same default options must give the same
        // digest, which shows the build is deterministic.
        TestDb other;
        QVERIFY(other.isValid());
        demo::buildDemo(other.session(), {});
        QCOMPARE(digest(other), digest(*m_db));

        // A second build into a database that is already filled must throw db::DbError and leave
        // the MAIN row count where it was.
        const qint64 before = count(other, "SELECT COUNT(*) FROM MAIN");
        QVERIFY_THROWS_EXCEPTION(db::DbError, demo::buildDemo(other.session(), {}));
        QCOMPARE(count(other, "SELECT COUNT(*) FROM MAIN"), before);
        // A scale one above demo::MaxScale must be refused with db::DbError even on an empty
        // database, with nothing written to NAME_CP.
        demo::Options bad;
        bad.scale = demo::MaxScale + 1;
        TestDb empty;
        QVERIFY_THROWS_EXCEPTION(db::DbError, demo::buildDemo(empty.session(), bad));
        QCOMPARE(count(empty, "SELECT COUNT(*) FROM NAME_CP"), 0);
    }
};

// QTEST_MAIN supplies main() and runs the private slots in declaration order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstDemo)
#include "tst_demo.moc"
