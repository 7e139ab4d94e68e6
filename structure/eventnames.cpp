/*
 * Maps device-event and load-profile status codes to display text by linear search of the fixed
 * tables; the first match wins, and an unlisted code falls back to its decimal form.
 */
#include "structure/eventnames.h"

namespace structure {

void EventName(qint32 code, QString &event, QString &detail)
{
    event = QString::number(code);
    for (const DeviceEventName &e : deviceEventNames()) {
        if (e.code == code) {
            event = QString::fromUtf16(e.event);
            detail = QString::fromUtf16(e.detail);
            return;
        }
    }
}

QString LoadProfileStatusName(qint32 code)
{
    for (const LoadProfileStatusEntry &s : loadProfileStatusNames())
        if (s.code == code)
            return QString::fromUtf16(s.name);
    return QString::number(code);
}

} // namespace structure
