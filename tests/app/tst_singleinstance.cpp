// One running copy per installation directory.

#include "app/singleinstance.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Each test builds TSingleInstance objects on temporary directories, with the install directory
// first and, in the two-argument form, a separate locks directory; objects on the same install
// directory share one lock file path, so the second of them is the one refused.
class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markerName_data();
    void markerName();
    void secondCopyRefused();
    void otherDirectoryRuns();
    void releasedMarkerCanBeTaken();
    void crashedCopyDoesNotBlock();
    void executableTwice();
};

void TestSingleInstance::markerName_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows") << QStringLiteral("C:\\Meter\\Client\\") << QStringLiteral("C:MeterClientzolv");
    QTest::newRow("no trailing") << QStringLiteral("D:\\Lir") << QStringLiteral("D:Lirzolv");
}

void TestSingleInstance::markerName()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    if (QDir::separator() != QLatin1Char('\\') && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('\\');
    QCOMPARE(TSingleInstance::markerName(dir), name);
}

void TestSingleInstance::secondCopyRefused()
{
    QTemporaryDir locks, install;
    TSingleInstance first(install.path(), locks.path());
    QVERIFY(first.acquire());
    TSingleInstance second(install.path(), locks.path());
    QCOMPARE(second.lockFilePath(), first.lockFilePath());
    // The first object still holds the marker, so the second acquire on the same lock file fails,
    // and the refusal must leave the first holder's claim intact.
    QVERIFY(!second.acquire());
    QVERIFY(first.held());
}

void TestSingleInstance::otherDirectoryRuns()
{
    QTemporaryDir locks, a, b;
    TSingleInstance first(a.path(), locks.path());
    TSingleInstance second(b.path(), locks.path());
    // Different install directories give different lock files in the same locks directory, so both
    // copies can run at once.
    QVERIFY(first.lockFilePath() != second.lockFilePath());
    QVERIFY(first.acquire());
    QVERIFY(second.acquire());
}

void TestSingleInstance::releasedMarkerCanBeTaken()
{
    QTemporaryDir locks, install;
    {
        TSingleInstance first(install.path(), locks.path());
        QVERIFY(first.acquire());
    }
    // first is destroyed at the end of the block above; this acquire succeeds only if that
    // destruction gave the marker back.
    TSingleInstance again(install.path(), locks.path());
    QVERIFY(again.acquire());
}

void TestSingleInstance::crashedCopyDoesNotBlock()
{
    QTemporaryDir locks, install;
    // A copy that takes the marker and is killed without any clean-up.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        TSingleInstance crashed(install.path(), locks.path());
        // SIGKILL ends the child with the marker held, so no destructor or exit handler runs.
        // _exit(3) is reached only if acquire failed, and the parent's WIFSIGNALED check then
        // fails the test.
        if (crashed.acquire())
            raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);

    TSingleInstance next(install.path(), locks.path());
    // The lock file stays on disk after the kill, yet acquire succeeds, so a file left by a dead
    // process must not count as a held marker.
    QVERIFY(QFile::exists(next.lockFilePath()));   // the marker was left behind
    QVERIFY(next.acquire());
}

void TestSingleInstance::executableTwice()
{
    // The client itself: a copy of zolv started while another copy from the
    // same directory runs ends at once with exit code 0.
    const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zolv"));
    if (!QFile::exists(exe))
        QSKIP("zolv is not built");
    QTemporaryDir install;
    const QString copy = QDir(install.path()).filePath(QStringLiteral("zolv"));
    QVERIFY(QFile::copy(exe, copy));
    // The one-argument form takes the marker for the copy's directory. The copied client, started
    // from that directory, must then end on its own, normally and with code 0.
    TSingleInstance running(install.path());
    QVERIFY(running.acquire());
    QProcess second;
    second.setWorkingDirectory(install.path());
    second.start(copy, {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
