// zolvdb demo DB [--scale N] [--password P | --password-stdin]
//
// Creates DB (an SQLite file or a PostgreSQL database) with the schema when it has none and fills it with the
// demonstration installation (demo/). The demo users' password is a
// documented demo setting ("demo" unless given). --password-stdin reads it
// from the first line of the standard input, so that it appears in no
// process list; a password given that way is not printed either.

#include "platform/db/db.h"
#include "schema/schema.h"
#include "demo/demo.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

int zolvdbDemo(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto usage = [&] {
        err << "usage: zolvdb demo DB [--scale N] [--password P | --password-stdin]\n";
        return 2;
    };
    QString file;
    demo::Options options;
    bool passwordFromStdin = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--scale") && i + 1 < args.size()) {
            bool ok = false;
            options.scale = args.at(++i).toInt(&ok);
            if (!ok || options.scale < 1 || options.scale > 100) {
                err << "zolvdb demo: the scale is a number from 1 to 100\n";
                return 2;
            }
        } else if (a == QLatin1String("--password") && i + 1 < args.size()) {
            options.password = args.at(++i);
            if (options.password.isEmpty())
                return usage();
        } else if (a == QLatin1String("--password-stdin")) {
            QTextStream in(stdin);
            options.password = in.readLine();
            passwordFromStdin = true;
            if (options.password.isEmpty()) {
                err << "zolvdb demo: no password on the standard input\n";
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usage();
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return usage();

    QElapsedTimer timer;
    timer.start();
    db::Session session;
    db::setLogonTarget(session, file, true);
    session.logOn();
    if (!schema::hasSchema(session)) {
        schema::createSchema(session);
        out << "schema created in " << file << "\n";
    }
    const demo::Summary sum = demo::buildDemo(session, options);
    session.logOff();
    const double seconds = timer.elapsed() / 1000.0;
    for (const auto &row : sum.rows)
        out << QStringLiteral("  %1 %2\n").arg(row.first, -26).arg(row.second, 9);
    out << "demo installation (scale " << options.scale << "): " << sum.substations << " substations, "
        << sum.points << " metering points, " << sum.signalCount << " signals, " << sum.totalRows << " rows in "
        << QString::number(seconds, 'f', 1) << " s\n";
    if (passwordFromStdin)
        out << "log in as " << sum.adminName << " with the password given on the standard input (every demo "
            << "user has it)\n";
    else
        out << "log in as " << sum.adminName << " with the demo password \"" << sum.password
            << "\" (every demo user has it), e.g. zolv " << sum.adminName << "/" << sum.password
            << "@" << (db::isPostgresName(file) ? file : QStringLiteral("sqlite:") + QFileInfo(file).fileName()) << "\n";
    return 0;
}
