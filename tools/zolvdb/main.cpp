// zolvdb: maintenance of the embedded (SQLite) database files.
//
//   zolvdb init FILE                 create FILE with every table and catalogue row
//   zolvdb sql FILE "STATEMENT"      run one statement in Oracle's dialect
//   zolvdb translate FILE "STATEMENT" show the SQLite text a statement runs as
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

// FILE is a plain path relative to the current directory.
void logOn(db::Session &session, const QString &file)
{
    const QFileInfo fi(file);
    session.baseDirectory = fi.absolutePath();
    session.logonDatabase = QStringLiteral("sqlite:") + fi.fileName();
    session.logOn();
}

int cmdInit(const QStringList &args)
{
    if (args.size() != 1) {
        err() << "usage: zolvdb init FILE\n";
        return 2;
    }
    const QString path = QFileInfo(args[0]).absoluteFilePath();
    db::createSqliteFile(path);
    db::Session session;
    logOn(session, path);
    schema::createSchema(session);
    out() << "created " << QDir::toNativeSeparators(args[0]) << "\n";
    return 0;
}

int cmdSql(const QStringList &args)
{
    if (args.size() != 2) {
        err() << "usage: zolvdb sql FILE \"STATEMENT\"\n";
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
        err() << "usage: zolvdb translate FILE \"STATEMENT\"\n";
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
    {"init", "init FILE                  create a database file with the schema", cmdInit},
    {"sql", "sql FILE \"STATEMENT\"        run one statement (Oracle dialect); a query prints its rows", cmdSql},
    {"translate", "translate FILE \"STATEMENT\"  show the statement as SQLite runs it", cmdTranslate},
    {"demo", "demo FILE [--scale N] [--password P|--password-stdin]  create FILE with the demo installation", zolvdbDemo},
    {"user", "user FILE TABNUM [--name N] [--password P|--password-stdin] [--allname A] [--group G] [--rights 14,24] [--ipadr A] [--enabled T|F]", cmdUser},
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
