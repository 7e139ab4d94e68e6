/*
 * Keeps the three day lists and their names in memory between loading and saving. Loading fills
 * them row by row after clear(). The window edits them through addDate, removeAt and clearList,
 * and addDate refuses a date that is already in any list. saveStatements sorts the lists and
 * returns a plan that empties both tables and writes them again from this state.
 */
#include "tariffs/inversedays.h"

#include <QtCore/QDateTime>

#include <algorithm>

namespace tariffs {

namespace {
bool validList(int list) { return list >= 0 && list < kDayLists; }
// A shared empty list that dates() returns by reference for an invalid index.
const QList<QDate> kNoDates;
} // namespace

QString defaultDayListName(int list)
{
    switch (list) {
    case 0: return QStringLiteral("Инверсные дни ");
    case 1:
    // Lists 1 and 2 have the same default text.
    case 2: return QStringLiteral("Другой день 3");
    default: return {};
    }
}

InverseDays::InverseDays()
{
    // Names are set only here and by setName; clear() leaves them alone.
    for (int i = 0; i < kDayLists; ++i)
        m_names[size_t(i)] = defaultDayListName(i);
}

void InverseDays::clear()
{
    for (auto &l : m_dates)
        l.clear();
}

void InverseDays::loadDate(int kindDay, const QDate &date)
{
    // Loading does no duplicate check, so stored rows are taken as they are, even a date that
    // appears twice.
    if (validList(kindDay) && date.isValid())
        m_dates[size_t(kindDay)].append(date);
}

void InverseDays::loadName(int id, const QString &name) { setName(id, name); }

const QList<QDate> &InverseDays::dates(int list) const
{
    return validList(list) ? m_dates[size_t(list)] : kNoDates;
}

QString InverseDays::name(int list) const { return validList(list) ? m_names[size_t(list)] : QString(); }

void InverseDays::setName(int list, const QString &name)
{
    if (validList(list))
        m_names[size_t(list)] = name;
}

bool InverseDays::contains(const QDate &date) const
{
    for (const auto &l : m_dates) {
        if (l.contains(date))
            return true;
    }
    return false;
}

InverseDays::AddResult InverseDays::addDate(int list, const QDate &date)
{
    if (!validList(list) || !date.isValid())
        return AddResult::Invalid;
    // All three lists are searched, not only the target: a date already in list 0 gives Exists
    // when it is added to list 2.
    if (contains(date))
        return AddResult::Exists;
    m_dates[size_t(list)].append(date);
    return AddResult::Added;
}

bool InverseDays::removeAt(int list, int index)
{
    if (!validList(list) || index < 0 || index >= m_dates[size_t(list)].size())
        return false;
    m_dates[size_t(list)].removeAt(index);
    return true;
}

void InverseDays::clearList(int list)
{
    if (validList(list))
        m_dates[size_t(list)].clear();
}

void InverseDays::sortAll()
{
    // stable_sort keeps equal dates, which only loading can bring in, in their loaded order.
    for (auto &l : m_dates)
        std::stable_sort(l.begin(), l.end());
}

QList<Statement> InverseDays::saveStatements()
{
    // The object's own lists are sorted, so they stay in ascending order after the call.
    sortAll();
    QList<Statement> plan;
    // Each DELETE comes before the inserts into its table, so the plan must run in this order.
    plan.append({QStringLiteral("DELETE FROM C_NAME_DAY"), {}});
    for (int id = 0; id < kDayLists; ++id)
        plan.append({QStringLiteral("INSERT INTO C_NAME_DAY(ID,NAME) VALUES(%1,:NAME)").arg(id),
                     {{QStringLiteral("NAME"), db::VarType::String, m_names[size_t(id)]}}});
    plan.append({QStringLiteral("DELETE FROM C_INVERSIONDAY"), {}});
    for (int kind = 0; kind < kDayLists; ++kind) {
        for (const QDate &d : m_dates[size_t(kind)]) {
            plan.append({QStringLiteral("INSERT INTO C_INVERSIONDAY(KINDDAY, NDAY) VALUES(:KDAY, :NDAY)"),
                         {{QStringLiteral("KDAY"), db::VarType::Integer, kind},
                          {QStringLiteral("NDAY"), db::VarType::Date, QDateTime(d, QTime(0, 0))}}});
        }
    }
    return plan;
}

} // namespace tariffs
