// The client's first step takes a command-line login password out of the
// process's argument memory. A child process started with
// "name/password@database" runs that step, then reads its own
// /proc/self/cmdline and QCoreApplication::arguments() before any login
// logic: no password there, while the login still receives it.

#include "app/login.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <cstdio>

namespace {

const char kChildVariable[] = "ZOLV_CMDLINE_CHILD";

// The child: main()'s first step, then what the process shows of itself.
int childMain(int argc, char **argv)
{
    QString login = TakeLoginArgument(argc, argv);
    QByteArray cmdline;
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (f.open(QIODevice::ReadOnly))
        cmdline = f.readAll().replace('\0', ' ').trimmed();
    QCoreApplication app(argc, argv);
    const LoginArgument a = ParseLoginArgument(login);
    std::printf("cmdline=%s\n", cmdline.constData());
    std::printf("arguments=%s\n", QCoreApplication::arguments().join(u' ').toUtf8().constData());
    std::printf("login=%s|%s\n", a.name.toUtf8().constData(), a.password.toUtf8().constData());
    WipeSecret(login);
    return 0;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passwordLeavesTheProcessList_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");      // the argument as the process list shows it
        QTest::addColumn<QString>("login");      // name|password handed to the login
        QTest::newRow("full") << "ivan/secret@ORCL" << "ivan/******@ORCL" << "ivan|secret";
        QTest::newRow("no database") << "ivan/Pa55w0rd" << "ivan/********" << "ivan|Pa55w0rd";
        QTest::newRow("Cyrillic password") << "ivan/пароль@sqlite:demo.db" << "ivan/************@sqlite:demo.db"
                                           << "ivan|пароль";
        QTest::newRow("name only") << "ivan" << "ivan" << "ivan|";
    }
    void passwordLeavesTheProcessList()
    {
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        QFETCH(QString, login);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {argument});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        const QString password = login.section(u'|', 1);
        for (const QString &prefix : {QStringLiteral("cmdline="), QStringLiteral("arguments=")}) {
            const QStringList found = lines.filter(prefix);
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().endsWith(u' ' + shown), qPrintable(found.first()));
            if (!password.isEmpty())
                QVERIFY2(!found.first().contains(password), qPrintable(found.first()));
        }
        QVERIFY(lines.contains(QStringLiteral("login=") + login));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cmdline.moc"
