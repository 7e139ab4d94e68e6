#pragma once
// The tariff schedule edited by the tariff zones window: up to twelve
// seasons, the season of each month, a tariff for each season, kind of day
// and half-hour zone, and the names of the tariffs and of kinds of day 2, 3.
// The window keeps it in memory between loading and saving; this class
// holds it and the rules of the window's controls.

#include "tariffs/statement.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>

namespace tariffs {

constexpr int kMaxSeasons = 12;
constexpr int kKindsOfDay = 4;
constexpr int kZones = 48;
constexpr int kMonths = 12;
constexpr int kTariffCount = 4;   // A..D = 1..4, 0 = none

// Loading statements, in the order they run.
inline const QString kLoadSeasonNamesSql = QStringLiteral("SELECT * FROM C_NAMESEASON ORDER BY SEASON");
inline const QString kLoadMonthsSql = QStringLiteral("SELECT * FROM C_SEASON ORDER BY SEASON");
inline const QString kLoadTariffsSql = QStringLiteral("SELECT * FROM C_TARIFFS ORDER BY SEASON");
inline const QString kLoadDayNamesSql = QStringLiteral("SELECT * FROM C_NAME_DAY WHERE ID=1 OR ID=2 ORDER BY ID");
inline const QString kLoadTariffNamesSql = QStringLiteral("SELECT * FROM C_NAME_TARIFF ");

inline const QString kMsgSeasonExists = QStringLiteral("Сезон с таким названием уже существует.");

// "0:00 - 0:30" for zone 0 ... "23:30 - 24:00" for zone 47; empty outside.
QString ZoneHint(int zone);

// Month captions "Январь" ... "Декабрь" of the month list.
QStringList monthNames();

class TariffSchedule {
public:
    enum class AddResult { Added, Full, Exists, EmptyName };

    TariffSchedule();

    // LoadTariffs step 1: no seasons, no months, all cells 0.
    void clear();
    // Rows of the loading statements. Values outside their ranges are left
    // out; call finishLoading() after the last row.
    void loadSeasonName(const QString &name);
    void loadMonth(int season, int month);
    void loadCell(int season, int kindOfDay, int zone, int tariff);
    void loadDayName(int id, const QString &name);        // C_NAME_DAY ID 1, 2
    void loadTariffName(int id, const QString &name);     // C_NAME_TARIFF ID 0..3
    // Months of seasons that are not in the list lose their season; the
    // first season (if any) is selected.
    void finishLoading();

    // ----- seasons
    int seasonCount() const { return int(m_names.size()); }
    const QStringList &seasonNames() const { return m_names; }
    int selectedSeason() const { return m_selected; }     // -1 when none
    void selectSeason(int season);                        // ignored outside the list
    // The selected season, 0 when none is selected.
    int CurrentSeason() const;
    QString headerText() const;                           // "Сезон " + name, empty without seasons

    AddResult addSeason(const QString &name);
    // Deletes season s, moving the later seasons down; false when s is not
    // in the list.
    bool deleteSeason(int season);

    // ----- months
    int monthSeason(int month) const;                     // -1 none
    bool monthChecked(int month) const { return monthSeason(month) != -1; }
    // A month of another season than the current one cannot be changed.
    bool monthEnabled(int month) const;
    // ClbClickCheck: false (nothing changed) when the month is disabled or
    // there is no season.
    bool setMonthChecked(int month, bool checked);
    bool allMonthsAssigned() const;

    // ----- controls
    bool addEnabled() const { return seasonCount() < kMaxSeasons; }
    bool monthListEnabled() const { return seasonCount() > 0; }
    bool applyEnabled() const { return seasonCount() > 0 && allMonthsAssigned(); }
    // Grid titles for kinds of day 0..3.
    QString kindOfDayTitle(int kindOfDay) const;

    // ----- zones
    int cell(int season, int kindOfDay, int zone) const;  // 0 outside the ranges
    // PaintZone: row r (0 = A) of zone z in the grid of a kind of day, for the
    // current season. False when ignored (outside the grid, or no season).
    bool PaintZone(int kindOfDay, int zone, int row);
    // dg1DrawCell: whether cell (zone, row) shows the colour of tariff row + 1.
    bool cellFilled(int kindOfDay, int zone, int row) const;

    // ----- names
    QString tariffName(int id) const;                     // 0..3 = A..D
    void setTariffName(int id, const QString &name);
    QString dayName(int id) const;                        // 1, 2
    void setDayName(int id, const QString &name);

    // The statements of "Применить" / "OK", in order, for one transaction.
    QList<Statement> saveStatements() const;

private:
    QStringList m_names;
    int m_selected = -1;
    std::array<int, kMonths> m_monthSeason{};
    std::array<std::array<std::array<int, kZones>, kKindsOfDay>, kMaxSeasons> m_cells{};
    std::array<QString, kTariffCount> m_tariffNames;
    std::array<QString, 2> m_dayNames;
};

// Tariff colours as 0xRRGGBB (A red, B blue, C lime, D yellow); white for none.
unsigned tariffColor(int tariff);

} // namespace tariffs
