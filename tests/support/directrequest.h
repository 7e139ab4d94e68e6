#pragma once
// A direct request as the direct data window sends and follows it: a key
// from GET_NEXT_ID, the server of the point, the C_LIVE_RAW row with state
// -1 (committed); then its state and answer.
//
//     const qint64 id = directrequest::send(session, idPoint, idCount, idCommander, "1 CUR");
//     while (monitor::liveStatusWaiting(directrequest::state(session, id))) ...
//     const QString answer = directrequest::answer(session, id);

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace db { class Session; }

namespace directrequest {

qint64 send(db::Session &s, qint64 idPoint, qint64 idCount, qint64 idCommander, const QString &command,
            const QDateTime &work = QDateTime::currentDateTime());
// The request's ERROR_ (-1 when the row is gone).
qint64 state(db::Session &s, qint64 id);
QString answer(db::Session &s, qint64 id);

} // namespace directrequest
