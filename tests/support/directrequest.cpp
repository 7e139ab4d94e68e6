/*
 * Sends and follows a direct request the way the direct data window does. send takes a new
 * C_LIVE_RAW key, looks up the point's server, inserts the request row and commits; state and
 * answer then read that row back by its key.
 */
#include "directrequest.h"

#include "monitor/liveraw.h"
#include "platform/db/db.h"

namespace directrequest {

qint64 send(db::Session &s, qint64 idPoint, qint64 idCount, qint64 idCommander, const QString &command, const QDateTime &work)
{
    db::Package pkg(&s);
    const qint64 id = pkg.callIntegerFunction(QStringLiteral("GET_NEXT_ID"),
                                              {QStringLiteral("C_LIVE_RAW"), QStringLiteral("ID_LIVE_RAW")});
    db::Query server(&s);
    server.setSql(monitor::liveServerSql());
    server.declareVariable(QStringLiteral("SELECTED_POINT"), db::VarType::Integer);
    server.setVariable(QStringLiteral("SELECTED_POINT"), idPoint);
    server.execute();
    // When no server is found for the point, the request is written with server -1.
    const qint64 srv = server.eof() ? -1 : server.fieldAsInteger(0);
    server.close();
    db::Query q(&s);
    q.setSql(monitor::liveUpdateSql());
    // Each bind variable must be declared with its type before it is set.
    for (const char *v : {"MY_ID_LIVE_RAW", "C_SERV_PPD", "MY_ID_COUNT", "MY_ID_COMMANDER"})
        q.declareVariable(QLatin1String(v), db::VarType::Integer);
    q.declareVariable(QStringLiteral("MY_COMMANDA"), db::VarType::String);
    q.declareVariable(QStringLiteral("MY_WORK_DATE"), db::VarType::Date);
    q.setVariable(QStringLiteral("MY_ID_LIVE_RAW"), id);
    q.setVariable(QStringLiteral("C_SERV_PPD"), srv);
    q.setVariable(QStringLiteral("MY_ID_COUNT"), idCount);
    q.setVariable(QStringLiteral("MY_ID_COMMANDER"), idCommander);
    q.setVariable(QStringLiteral("MY_COMMANDA"), command);
    q.setVariable(QStringLiteral("MY_WORK_DATE"), work);
    q.execute();
    // The insert is committed here, so callers can poll the request's state through any session.
    s.commit();
    return id;
}

qint64 state(db::Session &s, qint64 id)
{
    db::Query q(&s);
    q.setSql(monitor::liveStateSql());
    q.declareVariable(QStringLiteral("MY_ID_LIVE_RAW"), db::VarType::Integer);
    q.setVariable(QStringLiteral("MY_ID_LIVE_RAW"), id);
    q.execute();
    // Returns -1 when the request row no longer exists.
    return q.eof() ? -1 : q.fieldAsInteger(0);
}

QString answer(db::Session &s, qint64 id)
{
    db::Query q(&s);
    q.setSql(monitor::liveAnswerSql());
    q.declareVariable(QStringLiteral("SEL_ID"), db::VarType::Integer);
    q.setVariable(QStringLiteral("SEL_ID"), id);
    q.execute();
    // The answer is the second column of the row, or empty when there is no row.
    return q.eof() ? QString() : q.fieldAsString(1);
}

} // namespace directrequest
