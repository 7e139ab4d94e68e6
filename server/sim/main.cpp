// zolvpoll: a simulated polling server working on an embedded database
// file, for demonstrations and tests of the client.
//
//   zolvpoll FILE [--server-number K] [--no-liveness] [--interval-ms M]
//                 [--backfill-days D]
//
// Runs until SIGINT or SIGTERM; logs what it does on stdout. The signal is
// heeded from the first moment on, also while starting and in the middle of
// a long step (between its committed batches): the program ends within
// about a second.

#include "server/routines.h"
#include "server/sim/runner.h"
#include "platform/db/db.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> g_stopSignal{0};

void onSignal(int sig)
{
    g_stopSignal = sig;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

int usage()
{
    QTextStream err(stderr);
    err << "usage: zolvpoll DB [--server-number K] [--no-liveness] [--interval-ms M] [--backfill-days D]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Without TZ the C library looks at the zone file again for every local
    // time it converts, and these tools convert millions of dates; naming
    // the same zone file once keeps the zone and drops the file checks.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QCoreApplication app(argc, argv);
    server::registerStandIns();
    QStringList args = app.arguments().mid(1);
    sim::RunnerOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        auto number = [&](int min, int max, int *into) {
            bool ok = false;
            const int v = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || v < min || v > max)
                return false;
            *into = v;
            ++i;
            return true;
        };
        if (a == QLatin1String("--server-number")) {
            if (!number(0, 15, &options.simulator.serverNumber))
                return usage();
        } else if (a == QLatin1String("--interval-ms")) {
            if (!number(50, 600000, &options.intervalMs))
                return usage();
        } else if (a == QLatin1String("--backfill-days")) {
            if (!number(0, 45, &options.simulator.backfillDays))
                return usage();
        } else if (a == QLatin1String("--no-liveness")) {
            options.simulator.liveness = false;
        } else if (a.startsWith(QLatin1String("--")) || !options.databaseFile.isEmpty()) {
            return usage();
        } else {
            options.databaseFile = a;
        }
    }
    if (options.databaseFile.isEmpty())
        return usage();
    if (!db::isPostgresName(options.databaseFile) && !QFileInfo(options.databaseFile).isFile()) {
        QTextStream(stderr) << "zolvpoll: " << options.databaseFile
                            << " does not exist (create it with \"zolvdb demo FILE\")\n";
        return 1;
    }

    auto log = [](const QString &line) {
        out() << QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")) << "  " << line << Qt::endl;
    };
    options.stopRequested = [] { return g_stopSignal != 0; };
    log(QStringLiteral("polling server %1 starting").arg(options.simulator.serverNumber));
    sim::Runner runner(options, log);
    try {
        runner.start();
    } catch (const db::DbError &e) {
        QTextStream(stderr) << "zolvpoll: " << e.message << "\n";
        return 1;
    }
    if (g_stopSignal != 0) {
        log(QStringLiteral("signal %1 while starting: stopping").arg(int(g_stopSignal)));
        runner.stop();
        return 0;
    }
    log(QStringLiteral("polling server %1 running on %2 (liveness %3); stop with Ctrl+C")
            .arg(options.simulator.serverNumber)
            .arg(options.databaseFile, options.simulator.liveness ? QStringLiteral("on") : QStringLiteral("off")));

    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [&] {
        if (g_stopSignal != 0) {
            log(QStringLiteral("signal %1: stopping").arg(int(g_stopSignal)));
            runner.stop();
            app.quit();
        }
    });
    stopCheck.start(100);
    return app.exec();
}
