#pragma once
// Computations behind the scale, interval, counter and date fields of the
// signal properties panel. They change only texts; nothing is written.

#include "signals/signalclass.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace sig {

// A number as the panel reads it: blanks around it allowed, "." as decimal
// point, an optional exponent; never infinite or NaN.
std::optional<double> numberFromText(const QString &text);
// Every "," becomes "."; a text that still is not a number becomes "0".
QString normaliseNumberText(const QString &text);
// The default float-to-text form: up to 15 significant digits, exponent
// written as "E" followed by its signed value without leading zeros.
QString defaultFloatText(double value);

// The texts of the scale area.
struct ScaleTexts {
    QString quantumMin, quantumMax;     // HARD_MIN, HARD_MAX ("Квант шкала :")
    QString physicalMin, physicalMax;   // SOFT_MIN, SOFT_MAX ("Физ шкала :")
    QString price, offset;              // "Цена :", "Смещен :"
};

struct ScaleUpdate {
    ScaleTexts texts;
    QString message;          // shown to the operator; empty when none
    bool focusBack = false;   // the focus returns to the field that was left
};

// Price and offset shown when a signal is loaded: for class 1 computed from
// the scale, "0" for every other class and when the computation fails.
void loadedPriceOffset(SignalClass c, double hardMin, double hardMax, double softMin, double softMax,
                       QString *price, QString *offset);

// Leaving one of the four scale fields.
ScaleUpdate scaleFieldLeft(SignalClass c, const ScaleTexts &in);
// Leaving the price or the offset.
ScaleUpdate priceOffsetLeft(SignalClass c, const ScaleTexts &in);

// Non-update interval ("Необновление"): the days field and the time field
// "hh:mm:ss". days is the interval in days (whole days plus the time).
struct IntervalInput {
    double days = 0;
    QString message;          // "Неверное Время Необновления ТМА !" for an impossible time
};
IntervalInput nonUpdateInterval(const QString &daysText, const QString &timeText);

// REAL_INTERVAL is stored as 01.01.2000 plus the interval; zero is NULL.
QDateTime intervalBase();
std::optional<QDateTime> realIntervalToStore(double days);
double intervalFromStored(const std::optional<QDateTime> &stored);
struct IntervalDisplay {
    QString days;   // whole days, at least two digits
    QString time;   // time of day "hh:mm:ss"
};
IntervalDisplay intervalDisplay(double days);

// Operation counters: the count is marked when the maximum is an integer
// above 0 and smaller than the count.
bool operationCountExceeded(const QString &maxText, const QString &countText);

// Dates typed as "dd.mm.yyyy".
bool isCompleteDateText(const QString &text);       // characters 1-2, 4-5, 7-10 are integers
std::optional<QDate> dateFromText(const QString &text);
QString dateText(const QDate &date);                 // "dd.mm.yyyy"
// Message for a complete but impossible date, empty otherwise.
QString installationDateMessage(const QString &text);
QString verificationDateMessage(const QString &text);
bool verificationOverdue(const QDate &verification, const QDate &today);

// Service life "dd.mm.yy": the verification date is the installation date
// plus the days from 01.01.2001 to day dd+1 of month mm+1 of year 2001+yy.
std::optional<QDate> verificationFromServiceLife(const QDate &installation, const QString &serviceLife);
// The service life text that gives back the verification date; nullopt
// when the verification precedes the installation or lies too far ahead.
std::optional<QString> serviceLifeFromDates(const QDate &installation, const QDate &verification);

} // namespace sig
