#pragma once
// The three date lists of the inverse days window (inverse days and the two
// further kinds of day) with their names, and the statements that write
// them back.

#include "tariffs/statement.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

namespace tariffs {

constexpr int kDayLists = 3;   // C_INVERSIONDAY.KINDDAY / C_NAME_DAY.ID 0..2

inline const QString kLoadInverseDaysSql = QStringLiteral("SELECT * FROM C_INVERSIONDAY ORDER BY KINDDAY, NDAY");
inline const QString kLoadDayNamesAllSql = QStringLiteral("SELECT * FROM C_NAME_DAY ORDER BY ID");
inline const QString kMsgDateExists = QStringLiteral("Данная дата уже есть в одном из списков!");

// Default texts of the three name edits.
QString defaultDayListName(int list);

class InverseDays {
public:
    enum class AddResult { Added, Exists, Invalid };

    InverseDays();

    // Loading: clear(), then the rows of the two loading statements.
    void clear();                                    // empties the lists, names keep their text
    void loadDate(int kindDay, const QDate &date);   // kinds other than 0..2 are ignored
    void loadName(int id, const QString &name);      // ids other than 0..2 are ignored

    const QList<QDate> &dates(int list) const;
    QString name(int list) const;
    void setName(int list, const QString &name);

    bool contains(const QDate &date) const;          // in any of the three lists
    // ">": appends the date unless it is in one of the lists already.
    AddResult addDate(int list, const QDate &date);
    bool removeAt(int list, int index);              // "<"
    void clearList(int list);                        // "<<"
    void sortAll();                                  // ascending, each list on its own

    // "Применить" / "OK": sorts the lists, then the statements of the save.
    QList<Statement> saveStatements();

private:
    std::array<QList<QDate>, kDayLists> m_dates;
    std::array<QString, kDayLists> m_names;
};

} // namespace tariffs
