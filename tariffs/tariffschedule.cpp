/*
 * Holds the window's tariff schedule: up to kMaxSeasons named seasons, the season of each month,
 * and a tariff number for each season, kind of day and half-hour zone. A tariff number of 0 means
 * none and 1..kTariffCount name the tariffs. The schedule is loaded through clear(), the load
 * calls and finishLoading(), which unassigns months of seasons that were not loaded and selects
 * the first season. Edits act on CurrentSeason(), and deleting a season shifts the later months
 * and cell blocks down so season indices stay contiguous. saveStatements turns the whole state
 * into a plan that empties four tables and writes them again.
 */
#include "tariffs/tariffschedule.h"

namespace tariffs {

namespace {

QString halfHour(int halfHours)
{
    // A zone counts half hours: 3 gives "1:30" and 4 gives "2:00".
    return QString::number(halfHours / 2) + (halfHours % 2 ? QStringLiteral(":30") : QStringLiteral(":00"));
}

bool inRange(int v, int lo, int hiExclusive) { return v >= lo && v < hiExclusive; }

Statement plain(const QString &text) { return Statement{text, {}}; }

Statement withName(const QString &text, const QString &name)
{
    return Statement{text, {Bind{QStringLiteral("NAME"), db::VarType::String, name}}};
}

} // namespace

QString ZoneHint(int zone)
{
    if (!inRange(zone, 0, kZones))
        return {};
    // Zone 3 gives "1:30 - 2:00".
    return halfHour(zone) + QStringLiteral(" - ") + halfHour(zone + 1);
}

QStringList monthNames()
{
    return {QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
            QStringLiteral("Апрель"), QStringLiteral("Май"),     QStringLiteral("Июнь"),
            QStringLiteral("Июль"),   QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
            QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
}

unsigned tariffColor(int tariff)
{
    switch (tariff) {
    case 1: return 0xFF0000;   // A red
    case 2: return 0x0000FF;   // B blue
    case 3: return 0x00FF00;   // C lime
    case 4: return 0xFFFF00;   // D yellow
    // Colours are 0xRRGGBB values; tariff 0 and any unknown number give white.
    default: return 0xFFFFFF;
    }
}

TariffSchedule::TariffSchedule() { clear(); }

void TariffSchedule::clear()
{
    m_names.clear();
    m_selected = -1;
    // -1 marks a month that has no season.
    m_monthSeason.fill(-1);
    for (auto &season : m_cells)
        for (auto &kind : season)
            kind.fill(0);
}

void TariffSchedule::loadSeasonName(const QString &name)
{
    // Names beyond kMaxSeasons are dropped, so every name index has a block in m_cells.
    if (m_names.size() < kMaxSeasons)
        m_names.append(name);
}

void TariffSchedule::loadMonth(int season, int month)
{
    // The season index is kept even if that season's name has not been loaded yet; finishLoading
    // settles it.
    if (inRange(month, 0, kMonths) && inRange(season, 0, kMaxSeasons))
        m_monthSeason[size_t(month)] = season;
}

void TariffSchedule::loadCell(int season, int kindOfDay, int zone, int tariff)
{
    if (inRange(season, 0, kMaxSeasons) && inRange(kindOfDay, 0, kKindsOfDay) && inRange(zone, 0, kZones)
        && inRange(tariff, 0, kTariffCount + 1))
        m_cells[size_t(season)][size_t(kindOfDay)][size_t(zone)] = tariff;
}

void TariffSchedule::loadDayName(int id, const QString &name) { setDayName(id, name); }
void TariffSchedule::loadTariffName(int id, const QString &name) { setTariffName(id, name); }

void TariffSchedule::finishLoading()
{
    // With two names loaded, for example, a month that names season 2 becomes unassigned.
    for (int &s : m_monthSeason) {
        if (s >= seasonCount())
            s = -1;
    }
    m_selected = seasonCount() > 0 ? 0 : -1;
}

void TariffSchedule::selectSeason(int season)
{
    if (inRange(season, 0, seasonCount()))
        m_selected = season;
}

// With no seasons, m_selected is -1 and this gives 0, so reads of cells still use a valid index;
// headerText and the edits check seasonCount first.
int TariffSchedule::CurrentSeason() const { return m_selected >= 0 ? m_selected : 0; }

QString TariffSchedule::headerText() const
{
    if (seasonCount() == 0)
        return {};
    return QStringLiteral("Сезон ") + m_names.at(CurrentSeason());
}

TariffSchedule::AddResult TariffSchedule::addSeason(const QString &name)
{
    if (name.isEmpty())
        return AddResult::EmptyName;
    if (!addEnabled())
        return AddResult::Full;
    if (m_names.contains(name))
        return AddResult::Exists;
    const int s = seasonCount();
    m_names.append(name);
    m_selected = s;
    // Every cell of the new season starts as tariff 1, overwriting whatever that block held.
    for (auto &kind : m_cells[size_t(s)])
        kind.fill(1);
    return AddResult::Added;
}

bool TariffSchedule::deleteSeason(int s)
{
    if (!inRange(s, 0, seasonCount()))
        return false;
    // Deleting season 1, for example, unassigns its months, moves months of season 2 to 1 and
    // leaves season 0 as it is.
    for (int &m : m_monthSeason) {
        if (m == s)
            m = -1;
        else if (m > s)
            --m;
    }
    // Cell blocks move down in step with the names, and the freed last block is zeroed.
    for (int i = s; i + 1 < kMaxSeasons; ++i)
        m_cells[size_t(i)] = m_cells[size_t(i + 1)];
    for (auto &kind : m_cells[kMaxSeasons - 1])
        kind.fill(0);
    m_names.removeAt(s);
    // The selection keeps its index, which now holds the next season, or moves to the new last
    // season when the last one was deleted; it is -1 when none are left.
    m_selected = s < seasonCount() ? s : seasonCount() - 1;
    return true;
}

int TariffSchedule::monthSeason(int month) const
{
    return inRange(month, 0, kMonths) ? m_monthSeason[size_t(month)] : -1;
}

bool TariffSchedule::monthEnabled(int month) const
{
    const int s = monthSeason(month);
    // A month can be edited only while it is unassigned or belongs to the current season; months
    // of other seasons are locked.
    return inRange(month, 0, kMonths) && (s == -1 || s == CurrentSeason());
}

bool TariffSchedule::setMonthChecked(int month, bool checked)
{
    if (seasonCount() == 0 || !monthEnabled(month))
        return false;
    m_monthSeason[size_t(month)] = checked ? CurrentSeason() : -1;
    return true;
}

bool TariffSchedule::allMonthsAssigned() const
{
    for (int s : m_monthSeason) {
        if (s == -1)
            return false;
    }
    return true;
}

QString TariffSchedule::kindOfDayTitle(int kindOfDay) const
{
    switch (kindOfDay) {
    case 0: return QStringLiteral("Рабочий день");
    case 1: return QStringLiteral("Выходной день");
    // Kinds 2 and 3 take their titles from day names 1 and 2.
    case 2: return dayName(1);
    case 3: return dayName(2);
    default: return {};
    }
}

int TariffSchedule::cell(int season, int kindOfDay, int zone) const
{
    if (!inRange(season, 0, kMaxSeasons) || !inRange(kindOfDay, 0, kKindsOfDay) || !inRange(zone, 0, kZones))
        return 0;
    return m_cells[size_t(season)][size_t(kindOfDay)][size_t(zone)];
}

bool TariffSchedule::PaintZone(int kindOfDay, int zone, int row)
{
    if (seasonCount() == 0 || !inRange(kindOfDay, 0, kKindsOfDay) || !inRange(zone, 0, kZones)
        || !inRange(row, 0, kTariffCount))
        return false;
    // row is the 0-based grid row and the stored tariff is row + 1, so row 0 gives tariff 1.
    m_cells[size_t(CurrentSeason())][size_t(kindOfDay)][size_t(zone)] = row + 1;
    return true;
}

bool TariffSchedule::cellFilled(int kindOfDay, int zone, int row) const
{
    return inRange(row, 0, kTariffCount) && cell(CurrentSeason(), kindOfDay, zone) == row + 1;
}

QString TariffSchedule::tariffName(int id) const
{
    return inRange(id, 0, kTariffCount) ? m_tariffNames[size_t(id)] : QString();
}

void TariffSchedule::setTariffName(int id, const QString &name)
{
    if (inRange(id, 0, kTariffCount))
        m_tariffNames[size_t(id)] = name;
}

QString TariffSchedule::dayName(int id) const
{
    // Only ids 1 and 2 exist; they are stored at positions 0 and 1.
    return inRange(id, 1, 3) ? m_dayNames[size_t(id - 1)] : QString();
}

void TariffSchedule::setDayName(int id, const QString &name)
{
    if (inRange(id, 1, 3))
        m_dayNames[size_t(id - 1)] = name;
}

QList<Statement> TariffSchedule::saveStatements() const
{
    QList<Statement> plan;
    plan.reserve(8 + kMonths + seasonCount() * (1 + kKindsOfDay * kZones));

    // Names are bound, never spliced into the text.
    plan.append(plain(QStringLiteral("DELETE FROM C_NAME_TARIFF")));
    for (int id = 0; id < kTariffCount; ++id)
        plan.append(withName(QStringLiteral("INSERT INTO C_NAME_TARIFF(ID,NAME) VALUES(%1,:NAME)").arg(id),
                             m_tariffNames[size_t(id)]));

    // All deletes come before the inserts into the same tables.
    plan.append(plain(QStringLiteral("DELETE FROM C_NAMESEASON")));
    plan.append(plain(QStringLiteral("DELETE FROM C_SEASON")));
    plan.append(plain(QStringLiteral("DELETE FROM C_TARIFFS")));

    for (int m = 0; m < kMonths; ++m) {
        const int s = m_monthSeason[size_t(m)];
        // Unassigned months get no C_SEASON row; months are written 0-based.
        if (inRange(s, 0, seasonCount()))
            plan.append(plain(QStringLiteral("INSERT INTO C_SEASON(SEASON, NMONTH) VALUES(%1,%2)").arg(s).arg(m)));
    }

    for (int n = 0; n < seasonCount(); ++n) {
        // The season index goes into the text and the name is bound.
        plan.append(withName(QStringLiteral("INSERT INTO C_NAMESEASON(SEASON, NAME) VALUES(%1,:NAME)").arg(n),
                             m_names.at(n)));
        for (int k = 0; k < kKindsOfDay; ++k) {
            for (int z = 0; z < kZones; ++z) {
                // Every cell is written, including those holding 0, so there is one row per
                // season, kind of day and zone. All values are integers, so they are put into the
                // text.
                plan.append(plain(QStringLiteral(" INSERT INTO C_TARIFFS(SEASON, KINDDAY, ZONE, TARIFF)  VALUES(")
                                  + QString::number(n) + QLatin1Char(',') + QString::number(k) + QLatin1Char(',')
                                  + QString::number(z) + QLatin1Char(',')
                                  + QString::number(m_cells[size_t(n)][size_t(k)][size_t(z)]) + QLatin1Char(')')));
            }
        }
    }
    return plan;
}

} // namespace tariffs
