// zolvdb: maintenance of the client's databases. DB is an SQLite file or a
// PostgreSQL server ("pg:dbname=zolv host=...", "postgresql://host/db").
//
//   zolvdb init DB                 create every table and catalogue row in DB
//   zolvdb sql DB "STATEMENT"      run one statement in Oracle's dialect
//   zolvdb translate DB "STATEMENT" show the text a statement runs as on DB
//
// Commands are a table; each is one function taking the remaining arguments.

#include "platform/db/db.h"
#include "schema/schema.h"
#include "server/routines.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <cstdio>

int zolvdbDemo(const QStringList &args);   // cmd_demo.cpp

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// DB is a PostgreSQL name or a path relative to the current directory.
void logOn(db::Session &session, const QString &target)
{
    db::setLogonTarget(session, target);
    session.logOn();
}

int cmdInit(const QStringList &args)
{
    if (args.size() != 1) {
        err() << "usage: zolvdb init DB\n";
        return 2;
    }
    db::Session session;
    db::setLogonTarget(session, args[0], true);
    session.logOn();
    schema::createSchema(session);
    out() << "created " << QDir::toNativeSeparators(args[0]) << "\n";
    return 0;
}

int cmdSql(const QStringList &args)
{
    if (args.size() != 2) {
        err() << "usage: zolvdb sql DB \"STATEMENT\"\n";
        return 2;
    }
    db::Session session;
    logOn(session, args[0]);
    db::Query q(&session);
    q.setSql(args[1]);
    q.execute();
    if (q.isSelect()) {
        QStringList header;
        for (int i = 0; i < q.fieldCount(); ++i)
            header << q.fieldName(i);
        out() << header.join(QLatin1Char('\t')) << "\n";
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.fieldAsString(i);
            out() << row.join(QLatin1Char('\t')) << "\n";
        }
    } else {
        if (session.inTransaction())
            session.commit();
        out() << q.rowsProcessed() << " row(s) processed\n";
    }
    return 0;
}

int cmdTranslate(const QStringList &args)
{
    if (args.size() != 2) {
        err() << "usage: zolvdb translate DB \"STATEMENT\"\n";
        return 2;
    }
    db::Session session;
    logOn(session, args[0]);
    out() << session.translate(args[1]) << "\n";
    return 0;
}

struct Command;
} // namespace

int cmdUser(const QStringList &args);   // cmd_user.cpp

namespace {

struct Command {
    const char *name;
    const char *help;
    int (*run)(const QStringList &args);
};

const Command kCommands[] = {
    {"init", "init DB                  create the schema in DB (an SQLite file or pg:CONNINFO / postgresql://URI)", cmdInit},
    {"sql", "sql DB \"STATEMENT\"        run one statement (Oracle dialect); a query prints its rows", cmdSql},
    {"translate", "translate DB \"STATEMENT\"  show the statement as the database runs it", cmdTranslate},
    {"demo", "demo DB [--scale N] [--password P|--password-stdin]  fill DB with the demo installation", zolvdbDemo},
    {"user", "user DB TABNUM [--name N] [--password P|--password-stdin] [--allname A] [--group G] [--rights 14,24] [--ipadr A] [--enabled T|F]", cmdUser},
};

int usage()
{
    err() << "usage: zolvdb COMMAND ...\n";
    for (const Command &c : kCommands)
        err() << "  zolvdb " << c.help << "\n";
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
    QCoreApplication app(argc, argv);
    server::registerStandIns();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command &c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(args);
        } catch (const db::DbError &e) {
            out().flush();
            err() << e.message << "\n";
            if (!e.statement.isEmpty())
                err() << e.statement << "\n";
            err().flush();
            return 1;
        } catch (const std::exception &e) {
            out().flush();
            err() << e.what() << "\n";
            return 1;
        }
    }
    return usage();
}
