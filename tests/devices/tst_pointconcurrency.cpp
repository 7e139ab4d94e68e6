// Two workstations create points on the same substation at the same time,
// as two processes on one database file: no address, point id or link id
// is handed out twice, and every point of both is stored whole.
//
// The test runs itself a second and third time as the workstations
// (ZOLV_POINT_CLIENT=<number>, ZOLV_POINT_DIR=<database directory>).

#include "app/oraclebase.h"
#include "creationfixture.h"
#include "devices/pointcreation.h"
#include "platform/ui/prompt.h"
#include "server/routines.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cstdio>

using namespace devices;

namespace {

// Each workstation creates this many points. Every count checked at the end is scaled by 2 *
// kPointsPerClient.
constexpr int kPointsPerClient = 8;

// Device ids of a workstation: 100 * client + 1 ...
qint64 deviceOf(int client, int i) { return 100 * client + i; }

// Runs in a child process. It connects to the database in dir, waits for the go file, then creates
// each point with one device and parameters 1 to 3 ticked, on substation 101. It prints one line
// per point, "ok <point id> <attempts>" or "fail <error> <refusal>", which the parent parses. It
// returns 1 when there is no connection or writing is not enabled.
int runClient(int client, const QString &dir)
{
    // Every prompt is answered Ok by script, so no dialog waits in a process that nobody watches.
    ui::ScriptedPrompts prompts;
    prompts.defaultAnswer = ui::Ok;
    ui::PromptGuard guard(&prompts);
    server::registerStandIns();
    TFOracleBase base(dir);
    if (!base.Connected || !WriteEnabled) {
        std::printf("fail not connected\n");
        return 1;
    }
    // Both workstations start together.
    QElapsedTimer wait;
    wait.start();
    // Polls every 5 ms for the go file, which the parent writes once both children have started.
    // After 60 s the loop gives up waiting and goes on creating.
    while (!QFile::exists(QDir(dir).filePath(QStringLiteral("go"))) && wait.elapsed() < 60000)
        QThread::msleep(5);
    for (int i = 1; i <= kPointsPerClient; ++i) {
        PointDraft d;
        d.name = QStringLiteral("Точка %1-%2").arg(client).arg(i);
        d.cp = QStringLiteral("101");
        d.secondSign = QStringLiteral("2");
        PointDevice dev;
        dev.idCount = deviceOf(client, i);
        dev.name = QStringLiteral("Счетчик %1").arg(dev.idCount);
        for (QString &t : dev.factors)
            t = QStringLiteral("1");
        d.devices = {dev};
        for (qint64 p : {1, 2, 3}) {
            PointParameter pp;
            pp.idCount = dev.idCount;
            pp.deviceName = dev.name;
            pp.idParameter = p;
            pp.shortName = QStringLiteral("p%1").arg(p);
            pp.checked = true;
            d.parameters << pp;
        }
        const CreateOutcome out = createPoint(d, 20);
        if (out.ok)
            std::printf("ok %lld %d\n", qlonglong(out.pointId), out.attempts);
        else
            std::printf("fail %s %s\n", qPrintable(out.error), out.refusal ? qPrintable(out.refusal->message) : "");
        // Stdout to a pipe is buffered, so each line is flushed at once and reaches the parent as
        // written.
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestPointConcurrency : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoWorkstationsOneSubstation()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        seedParameters(f);
        seedVersion(f);
        // Devices 101 to 108 and 201 to 208 are seeded, matching deviceOf for both clients, before
        // any child connects.
        for (int client = 1; client <= 2; ++client)
            for (int i = 1; i <= kPointsPerClient; ++i)
                f.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (%1, 'Счетчик %1', 7)")
                           .arg(deviceOf(client, i)));
        // The session of this process lets go of the file.
        f.base->ADatabase.logOff();

        // Each child is this same executable, started with no arguments. main sees
        // ZOLV_POINT_CLIENT and runs runClient instead of the tests.
        QProcess clients[2];
        for (int c = 0; c < 2; ++c) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZOLV_POINT_CLIENT"), QString::number(c + 1));
            env.insert(QStringLiteral("ZOLV_POINT_DIR"), f.db.directory());
            clients[c].setProcessEnvironment(env);
            clients[c].start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(clients[c].waitForStarted());
        }
        // The go file is written only after both children have started, so neither begins creating
        // ahead of the other.
        QFile go(QDir(f.db.directory()).filePath(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QStringList lines;
        for (QProcess &p : clients) {
            QVERIFY(p.waitForFinished(240000));
            QCOMPARE(p.exitCode(), 0);
            lines << QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        }
        // The parent reconnects only after both children have finished, to read what they stored.
        f.base->ADatabase.logOn();

        int retried = 0;
        QSet<QString> ids;
        for (const QString &l : lines) {
            // Any line that is not "ok" fails the test and shows that line.
            QVERIFY2(l.startsWith(QLatin1String("ok ")), qPrintable(l));
            // Field 1 is the point id. Sixteen distinct ids across both clients means no point id
            // was handed out twice.
            ids.insert(l.section(u' ', 1, 1));
            // Field 2 is the attempt count. More than one attempt is counted as a retry, which is
            // only reported, not required.
            retried += l.section(u' ', 2, 2).toInt() > 1;
        }
        qInfo("%d of %d creations planned again after a clash", retried, int(lines.size()));
        QCOMPARE(ids.size(), 2 * kPointsPerClient);
        // Every point whole: one link with five factors, three parameters
        // whose signals exist, distinct addresses of the substation.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT > 3").toInt(), 2 * kPointsPerClient);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE ID_POINT > 3").toInt(), 2 * kPointsPerClient);
        // Equal distinct and total counts of ID_PC mean no link id was used twice.
        QCOMPARE(f.scalar("SELECT COUNT(DISTINCT ID_PC) FROM C_POINTS_COUNTS").toInt(),
                 f.scalar("SELECT COUNT(*) FROM C_POINTS_COUNTS").toInt());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_FACTORS").toInt(), 5 * 2 * kPointsPerClient);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS_PARAMETERS").toInt(), 3 * 2 * kPointsPerClient);
        // Equal distinct and total counts of TMA mean no address was handed out twice.
        QCOMPARE(f.scalar("SELECT COUNT(DISTINCT TMA) FROM C_POINTS_PARAMETERS").toInt(), 3 * 2 * kPointsPerClient);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS_PARAMETERS, MAIN WHERE C_POINTS_PARAMETERS.TMA = MAIN.TMA "
                          "AND MAIN.CP = '101'")
                     .toInt(),
                 3 * 2 * kPointsPerClient);
        // Each point's parameters hang off its own link.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE ID_PC NOT IN "
                          "(SELECT ID_PC FROM C_POINTS_COUNTS)")
                     .toInt(),
                 0);
        // The lowest serials, without holes: 2 * 8 points of two energy
        // parameters (sign 2) and one power parameter (sign 1).
        QCOMPARE(f.scalar("SELECT MAX(TMA) FROM MAIN WHERE TMA LIKE '22101%'").toString(),
                 QStringLiteral("22101%1").arg(2 * 2 * kPointsPerClient - 1, 3, 10, QLatin1Char('0')));
        // Example: 16 points with two sign-2 parameters each give 32 addresses 22101000 to
        // 22101031, so the maximum is 22101031. Sixteen sign-1 addresses end at 12101015. The
        // serial is padded with zeros to three digits.
        QCOMPARE(f.scalar("SELECT MAX(TMA) FROM MAIN WHERE TMA LIKE '12101%'").toString(),
                 QStringLiteral("12101%1").arg(2 * kPointsPerClient - 1, 3, 10, QLatin1Char('0')));
    }
};

// main is written by hand so the same binary serves as both the test runner and a workstation.
// Workstation mode needs no widgets, so it uses QCoreApplication.
int main(int argc, char **argv)
{
    const QByteArray client = qgetenv("ZOLV_POINT_CLIENT");
    if (!client.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runClient(client.toInt(), qEnvironmentVariable("ZOLV_POINT_DIR"));
    }
    QApplication app(argc, argv);
    TestPointConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pointconcurrency.moc"
