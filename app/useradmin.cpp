/*
 * Adds or changes a row of USER_PSW and, when rights are given, the rights of the user's group,
 * for a command-line user command. ParseUserArguments turns the arguments into a UserSpec whose
 * set optional fields mark what to change. upsertUser writes only those fields and leaves the
 * commit to its caller. RunUserCommand ties the two together, commits or rolls back, and wipes the
 * password text it was given.
 */
#include "app/useradmin.h"

#include "app/login.h"
#include "app/scrambler.h"

#include <QtCore/QTextStream>

#include <algorithm>
#include <stdexcept>

namespace {

QVariant textOrNull(const QString &s)
{
    // An empty text is stored as NULL, so --name with an empty value clears NAME.
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

bool upsertUser(db::Session &session, const UserSpec &user)
{
    // Checked before any statement runs, so a rejected spec changes nothing.
    if (user.tabNum <= 0)
        throw std::invalid_argument("the tab number must be positive");
    if (user.rights && (!user.group || user.group->isEmpty()))
        throw std::invalid_argument("rights belong to a group: give the group");

    db::Query q(&session);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM USER_PSW WHERE TABNUM = :TABNUM__"));
    q.declareVariable(QStringLiteral("TABNUM__"), db::VarType::Integer);
    q.setVariable(QStringLiteral("TABNUM__"), user.tabNum);
    q.execute();
    // The count chooses UPDATE for an existing tab number and INSERT otherwise; the return value
    // reports the INSERT.
    const bool exists = !q.eof() && q.fieldAsInteger(0) > 0;
    q.close();

    // column, value: only the fields given
    QStringList columns;
    QVariantList values;
    // columns and values stay index-aligned, and index i becomes bind variable V<i>__: NAME and
    // GROUPID given give NAME = :V0__, GROUPID = :V1__.
    const auto add = [&](const char *column, const QVariant &v) {
        columns << QString::fromLatin1(column);
        values << v;
    };
    if (user.name)
        add("NAME", textOrNull(*user.name));
    if (user.password) {
        // An empty password scrambles to an empty text and is stored as NULL; the local scrambled
        // text is wiped after it is added.
        QString scrambled = ScramblePassword(*user.password);
        add("PWD", textOrNull(scrambled));
        WipeSecret(scrambled);
    }
    if (user.allName)
        add("ALLNAME", textOrNull(*user.allName));
    if (user.group)
        add("GROUPID", textOrNull(*user.group));
    if (user.ipadr)
        add("IPADR", textOrNull(*user.ipadr));
    // WENABLED is written only when asked for, except that a new user starts enabled ("T").
    if (user.enabled)
        add("WENABLED", *user.enabled ? QStringLiteral("T") : QStringLiteral("F"));
    else if (!exists)
        add("WENABLED", QStringLiteral("T"));

    q.clear();
    if (exists) {
        // An existing user with no fields given gets no UPDATE; the query text stays empty and the
        // execute below is skipped.
        if (!columns.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < columns.size(); ++i)
                sets << columns[i] + QStringLiteral(" = :V") + QString::number(i) + QStringLiteral("__");
            q.addLine(QStringLiteral("UPDATE USER_PSW SET ") + sets.join(QStringLiteral(", ")));
            q.addLine(QStringLiteral("WHERE TABNUM = :TABNUM__"));
        }
    } else {
        // The INSERT always carries TABNUM and WENABLED, so its column list is never empty.
        QStringList names{QStringLiteral("TABNUM")};
        QStringList vars{QStringLiteral(":TABNUM__")};
        for (int i = 0; i < columns.size(); ++i) {
            names << columns[i];
            vars << QStringLiteral(":V") + QString::number(i) + QStringLiteral("__");
        }
        q.addLine(QStringLiteral("INSERT INTO USER_PSW (") + names.join(u',') + u')');
        q.addLine(QStringLiteral("VALUES (") + vars.join(u',') + u')');
    }
    if (!q.text().isEmpty()) {
        q.declareVariable(QStringLiteral("TABNUM__"), db::VarType::Integer);
        q.setVariable(QStringLiteral("TABNUM__"), user.tabNum);
        for (int i = 0; i < columns.size(); ++i) {
            const QString v = QStringLiteral("V") + QString::number(i) + QStringLiteral("__");
            // Every value is bound as a string, the T/F flag included; NULLs come from textOrNull.
            q.declareVariable(v, db::VarType::String);
            q.setVariable(v, values[i]);
        }
        q.execute();
        q.clear();
    }

    // Rights belong to the group, not the user: the group row is created if missing and all its
    // USER_G_P rows are replaced, which changes every user of that group.
    if (user.rights) {
        db::Query g(&session);
        g.setSql(QStringLiteral("SELECT COUNT(*) FROM USER_GROUP WHERE ID = :GROUP__"));
        g.declareVariable(QStringLiteral("GROUP__"), db::VarType::String);
        g.setVariable(QStringLiteral("GROUP__"), *user.group);
        g.execute();
        const bool groupExists = !g.eof() && g.fieldAsInteger(0) > 0;
        g.close();
        if (!groupExists) {
            g.setSql(QStringLiteral("INSERT INTO USER_GROUP (ID) VALUES (:GROUP__)"));
            g.execute();
        }
        g.setSql(QStringLiteral("DELETE FROM USER_G_P WHERE USER_GROUP = :GROUP__"));
        g.execute();
        // Sorted and deduplicated so each code is inserted once: 24,14,24 gives 14 and 24. An
        // empty list leaves the group with no rights.
        QList<int> codes = *user.rights;
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        g.setSql(QStringLiteral("INSERT INTO USER_G_P (USER_GROUP, USER_PROP) VALUES (:GROUP__, :PROP__)"));
        g.declareVariable(QStringLiteral("PROP__"), db::VarType::Integer);
        for (int code : codes) {
            g.setVariable(QStringLiteral("PROP__"), code);
            g.execute();
        }
    }
    return !exists;
}

std::optional<UserSpec> ParseUserArguments(const QStringList &arguments, QTextStream &in, QString *error)
{
    const auto fail = [&](const QString &text) -> std::optional<UserSpec> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // The first argument must be a positive tab number and the options follow; a repeated option
    // keeps its last value.
    if (arguments.isEmpty())
        return fail(QStringLiteral("the tab number is missing"));
    UserSpec user;
    bool ok = false;
    user.tabNum = arguments.first().toInt(&ok);
    if (!ok || user.tabNum <= 0)
        return fail(QStringLiteral("not a tab number: ") + arguments.first());
    for (int i = 1; i < arguments.size(); ++i) {
        const QString opt = arguments[i];
        // --password-stdin takes no value; it reads one line from in, and an empty line gives an
        // empty password.
        if (opt == QLatin1String("--password-stdin")) {
            user.password = in.readLine();
            continue;
        }
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("a value is missing after ") + opt);
        const QString value = arguments[++i];
        if (opt == QLatin1String("--name")) {
            user.name = value;
        } else if (opt == QLatin1String("--password")) {
            user.password = value;
        } else if (opt == QLatin1String("--allname")) {
            user.allName = value;
        } else if (opt == QLatin1String("--group")) {
            user.group = value;
        } else if (opt == QLatin1String("--ipadr")) {
            user.ipadr = value;
        } else if (opt == QLatin1String("--enabled")) {
            if (value.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
                user.enabled = true;
            else if (value.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
                user.enabled = false;
            else
                return fail(QStringLiteral("--enabled takes T or F"));
        } else if (opt == QLatin1String("--rights")) {
            QList<int> codes;
            // Empty parts are skipped and each part is trimmed, so "14, 24,," gives 14 and 24.
            for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
                const int code = part.trimmed().toInt(&ok);
                if (!ok)
                    return fail(QStringLiteral("not a right code: ") + part);
                codes << code;
            }
            user.rights = codes;
        } else {
            return fail(QStringLiteral("unknown option ") + opt);
        }
    }
    // The group is required here as well, so the error reaches the usage text instead of an
    // exception in upsertUser.
    if (user.rights && !user.group)
        return fail(QStringLiteral("--rights needs --group"));
    return user;
}

int RunUserCommand(db::Session &session, const QStringList &arguments, QTextStream &in, QTextStream &out,
                   QTextStream &err)
{
    // Exit codes: 2 for bad arguments, 1 for a database error, 0 after the commit.
    QString error;
    std::optional<UserSpec> user = ParseUserArguments(arguments, in, &error);
    if (!user) {
        err << "user: " << error << "\n"
            << "usage: user TABNUM [--name N] [--password P | --password-stdin] [--allname A]\n"
               "            [--group G] [--rights 14,24,...] [--ipadr A] [--enabled T|F]\n";
        err.flush();
        return 2;
    }
    try {
        if (!session.connected())
            session.logOn();
        const bool inserted = upsertUser(session, *user);
        session.commit();
        out << (inserted ? "user added: " : "user changed: ") << user->tabNum << "\n";
        out.flush();
    } catch (const db::DbError &e) {
        // A failing rollback is swallowed so the original error is the one reported.
        try {
            session.rollback();
        } catch (const db::DbError &) {
        }
        err << "user: " << e.message << "\n";
        err.flush();
        if (user->password)
            WipeSecret(*user->password);
        return 1;
    }
    // The success path and the database error path each wipe the password text.
    if (user->password)
        WipeSecret(*user->password);
    return 0;
}
