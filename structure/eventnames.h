#pragma once
// Names of the device events and load-profile statuses shown with the data
// of a point (event log codes of the SL7000 electricity meter).

#include <QtCore/QString>

#include <array>

namespace structure {

struct DeviceEventName {
    qint32 code;
    const char16_t *event;
    const char16_t *detail;
};

struct LoadProfileStatusEntry {
    qint32 code;
    const char16_t *name;
};

// 152 entries, searched in table order (code 11008 appears twice).
const std::array<DeviceEventName, 152> &deviceEventNames();
const std::array<LoadProfileStatusEntry, 3> &loadProfileStatusNames();

// event := the decimal code, replaced by the entry's event text when the
// code is known; detail is set only for a known code.
void EventName(qint32 code, QString &event, QString &detail);
// The decimal code, or the status name for 64, 32 and 0.
QString LoadProfileStatusName(qint32 code);

} // namespace structure
