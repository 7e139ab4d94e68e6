#pragma once
// Decoding of a meter's event journal: timestamped event codes stored as
// values of the meter's journal signal in C_HOUR_RAW.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace monitor {

// The device event table of the object tree module, searched in table
// order: true with the event text and detail of the first entry holding
// the code, false when no entry has it.
using EventLookup = std::function<bool(qint64 code, QString *event, QString *detail)>;

// The lookup over the device event table of the object tree module.
EventLookup deviceEventLookup();

// Codes hidden by "Исключить обмен и сохранение данных".
constexpr qint64 JournalExchangeCode = 0x3200;
constexpr qint64 JournalSavingCode = 0x2E00;

struct JournalRow {
    QString time;          // "Дата/Время"
    QString event;         // "Событие"
    QString description;   // "Описание"
    friend bool operator==(const JournalRow &, const JournalRow &) = default;
};

// PAR_VALUE read as an integer code (rounded; not a number gives 0).
qint64 journalCode(double parValue);
// "(" + the code as four hexadecimal digits + ")".
QString unknownEventText(qint64 code);

// One journal row, or nullopt when the exchange filter hides the code.
std::optional<JournalRow> decodeJournalRow(const QDateTime &when, double parValue, bool excludeExchange,
                                           const EventLookup &lookup);

// Statement with :TMA (string), :BEG_DATE_ and :END_DATE_ (dates); the
// whole end day is included.
QString journalSql();
QString journalReadErrorText();                     // "Error read magazine"
QString journalCaption(const QString &pointName);   // "Журнал. " + name
// Title of the export and the print: "Журнал событий. " + name + "  " + label + " ".
QString journalTitle(const QString &pointName, const QString &dateLabel);
// Second print header line: now + "       Исполнитель: " + full name + "\r".
QString journalPrintSubtitle(const QDateTime &now, const QString &userFullName);
constexpr int JournalReportNumber = 503;

} // namespace monitor
