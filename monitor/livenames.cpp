#include "monitor/liveraw.h"

#include "platform/db/db.h"

namespace monitor {

std::optional<QString> SessionLiveSignalNames::firstName(const QString &sql)
{
    // The pattern holds hexadecimal digits only, so it goes into the text.
    try {
        db::Query q(m_session);
        q.setSql(sql);
        q.execute();
        if (q.eof())
            return std::nullopt;
        return q.fieldAsString(0);
    } catch (const db::DbError &) {
        return std::nullopt;   // the open operation turns an error into an empty result
    }
}

std::optional<QString> SessionLiveSignalNames::hardSignalName(const QString &pattern)
{
    return firstName(hardSignalNameSql(pattern));
}

std::optional<QString> SessionLiveSignalNames::telecontrolName(const QString &pattern)
{
    return firstName(telecontrolNameSql(pattern));
}

} // namespace monitor
