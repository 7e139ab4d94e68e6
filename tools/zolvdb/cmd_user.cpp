// zolvdb user DB TABNUM [--name N] [--password P | --password-stdin]
//             [--allname A] [--group G] [--rights 14,24] [--ipadr A] [--enabled T|F]
// Adds or changes a login of the client.

#include "app/useradmin.h"
#include "platform/db/db.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <cstdio>

int cmdUser(const QStringList &args)
{
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: zolvdb user DB TABNUM [--name N] [--password P | --password-stdin] [--allname A]"
               " [--group G] [--rights 14,24] [--ipadr A] [--enabled T|F]\n";
        return 2;
    }
    db::Session session;
    db::setLogonTarget(session, args[0]);
    session.logOn();
    return RunUserCommand(session, args.mid(1), in, out, err);
}
