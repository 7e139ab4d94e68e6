/*
 * Builds the statements, typed-value check and texts for writing an hourly value by hand. The
 * statements list a point's writable energy kinds, find the nearest stored value in an interval,
 * find the target TMA and factor, and delete and insert the row at one time. parseHandValue vets
 * the typed text, and intervalPoint and handValueTime join dates and times for the date binds.
 */
#include "monitor/hourraw.h"

#include <QtCore/QStringList>

#include <cmath>

namespace monitor {

namespace {

QString padded(const QString &line, int width)
{
    // leftJustified only pads with spaces up to width and never shortens a longer line. Each
    // statement line keeps its text and only gains trailing blanks.
    return line.leftJustified(width, QLatin1Char(' '));
}

} // namespace

QString energyKindsSql()
{
    const QStringList lines{
        padded(QStringLiteral("SELECT  C_POINTS_PARAMETERS.ID_PARAMETERS, C_COUNT_ALL_PARAMETERS.NAME"), 70),
        padded(QStringLiteral("  FROM C_POINTS_PARAMETERS, C_COUNT_ALL_PARAMETERS"), 70),
        padded(QStringLiteral("  WHERE C_POINTS_PARAMETERS.ID_PARAMETERS = C_COUNT_ALL_PARAMETERS.ID"), 70),
        padded(QStringLiteral("      AND C_COUNT_ALL_PARAMETERS.KIND=195"), 70),
        padded(QStringLiteral("\t  AND ID_PC IN (SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=:IDP)"), 71),
        padded(QStringLiteral("\t  AND C_POINTS_PARAMETERS.F_WRITE_RAW='T'"), 68),
        padded(QStringLiteral("ORDER BY C_POINTS_PARAMETERS.ID_PARAMETERS"), 70),
    };
    // The lines are joined by "\n" with no newline after the last one.
    return lines.join(QLatin1Char('\n'));
}

QString nearestHourValueSql()
{
    return QStringLiteral("SELECT PAR_VALUE, PAR_DATE_TIME FROM C_HOUR_RAW WHERE TMA=(SELECT TMA FROM C_TMA_PARAMETERS     WHERE ID_POINT=:IDP AND ID_PARAMETERS=:POWER AND ROWNUM<2) AND PAR_DATE_TIME>=:DTB AND PAR_DATE_TIME<=:DTE AND ROWNUM<2 ORDER BY PAR_DATE_TIME ");
}

QString hourValueTargetSql()
{
    const QStringList lines{
        padded(QStringLiteral("SELECT C_POINTS_PARAMETERS.TMA, C_FACTORS.VALUE_"), 97),
        padded(QStringLiteral(" FROM C_POINTS_COUNTS, C_POINTS_PARAMETERS, C_COUNT_ALL_PARAMETERS, C_FACTORS"), 77),
        padded(QStringLiteral(" WHERE"), 77),
        padded(QStringLiteral(" (C_POINTS_COUNTS.ID_POINT = :IDP)"), 77),
        padded(QStringLiteral("   AND (C_POINTS_COUNTS.ID_PC = C_POINTS_PARAMETERS.ID_PC)"), 77),
        padded(QStringLiteral("   AND (C_POINTS_PARAMETERS.ID_PARAMETERS = C_COUNT_ALL_PARAMETERS.ID)"), 77),
        padded(QStringLiteral("   AND (C_POINTS_PARAMETERS.ID_PC = C_FACTORS.ID_PC)"), 77),
        padded(QStringLiteral("   AND (C_COUNT_ALL_PARAMETERS.ID_FACTOR = C_FACTORS.ID_FACTOR)"), 77),
        padded(QStringLiteral("   AND (C_COUNT_ALL_PARAMETERS.ID =:POWER)"), 77),
    };
    return lines.join(QLatin1Char('\n'));
}

QString hourValueDeleteSql()
{
    return QStringLiteral("DELETE FROM C_HOUR_RAW WHERE TMA=:TMA AND PAR_DATE_TIME=:PDT");
}

QString hourValueInsertSql()
{
    return QStringLiteral("INSERT INTO C_HOUR_RAW (TMA,PAR_VALUE,FACTOR,PAR_DATE_TIME, F_HAND, OPERATOR_TABNUM) \n"
                          " VALUES (:TMA,:VAL_, :FACTOR_, :PDT, :F_HAND, :TABNUM)");
}

QString handValueFlag()
{
    return QStringLiteral("1");
}

std::optional<double> parseHandValue(const QString &text, QString *error)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = 0;
    // Only digits, sign, "." and an exponent: the C conversion would also
    // take "inf", "nan" and hexadecimal forms.
    bool plain = !t.isEmpty();
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            plain = false;
    if (plain)
        v = t.toDouble(&ok);
    // ok is still false when the text failed the filter, so one branch covers both refusals.
    // isfinite also refuses any infinite result the conversion reports as ok.
    if (!ok || !std::isfinite(v)) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid floating point value").arg(text);
        return std::nullopt;
    }
    return v;
}

QString handValueRefusedText()
{
    return QStringLiteral("Неверно введено новое значение! Значение не сохранено!");
}

QString handValueNotSavedText()
{
    return QStringLiteral("Значение не сохранено!");
}

QString handValueWriteErrorText()
{
    return QStringLiteral("Ошибка при записи данных!");
}

QDateTime intervalPoint(const QDate &day, const QTime &time)
{
    return QDateTime(day, time);
}

QDateTime handValueTime(const QDate &foundDate, const QTime &newTime)
{
    // The time is rebuilt from its hour, minute, second and millisecond. An invalid newTime yields
    // -1 parts and therefore an invalid time, which makes the QDateTime invalid.
    return QDateTime(foundDate, QTime(newTime.hour(), newTime.minute(), newTime.second(), newTime.msec()));
}

} // namespace monitor
