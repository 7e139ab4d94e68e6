#pragma once
// Administration of client users (USER_PSW and the rights of their group in
// USER_G_P / USER_GROUP), for installation tools and tests.

#include "platform/db/db.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QTextStream;

struct UserSpec {
    qint32 tabNum = 0;                    // key, > 0
    std::optional<QString> name;          // login name; empty = NULL
    std::optional<QString> password;      // clear text, stored scrambled; empty = NULL
    std::optional<QString> allName;
    std::optional<QString> group;
    std::optional<QList<int>> rights;     // replaces the rights of the group
    std::optional<QString> ipadr;         // workstation restriction; empty = any
    std::optional<bool> enabled;          // WENABLED 'T' / 'F'; 'T' for a new user
};

// Inserts the user or changes the given fields of an existing one; with
// rights, the group row is created when missing and the group's rights are
// replaced. Does not commit. Throws db::DbError, or std::invalid_argument
// for a tab number <= 0 or rights without a group.
// Returns true when a new row was inserted.
bool upsertUser(db::Session &session, const UserSpec &user);

// "user" command of the database tool:
//   user TABNUM [--name N] [--password P | --password-stdin] [--allname A]
//        [--group G] [--rights 14,24,...] [--ipadr A] [--enabled T|F]
// Parses, runs upsertUser and commits. Messages go to out / err (never
// the password). Returns the exit code: 0 done, 2 usage, 1 database error.
int RunUserCommand(db::Session &session, const QStringList &arguments, QTextStream &in, QTextStream &out,
                   QTextStream &err);

// Parses the arguments after "user"; the error text is set on failure.
std::optional<UserSpec> ParseUserArguments(const QStringList &arguments, QTextStream &in, QString *error);
