#pragma once
// Rules behind the device command window: command number allocation, the
// formula copy buffer, group insert and group delete, and the checks that
// decide whether a posted row is stored.

#include "comm/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace comm {

// Messages of the command window.
inline const QString kMsgNoVersionCommand = QStringLiteral("Невозможно ввести данные не зная версии ПО");
inline const QString kMsgNoVersionFormula = QStringLiteral("Невозможно ввести формулу не зная версии ПО");
inline const QString kMsgPasteEmpty =
    QStringLiteral("Вы не можете выполнить групповую вставку из-за отсутствия записей");
inline const QString kMsgPasteConfirm = QStringLiteral("Вы действительно хотите внести группу записей?");
inline const QString kMsgDeleteConfirm =
    QStringLiteral("Вы действительно команду и прилагающиеся к ней формулы обработки?");

// The query whose rows AllocateCommandId reads.
inline const QString kAllCommandsSql = QStringLiteral("select * from C_COMMANDER\norder by ID_COMMANDER");
// Next telecontrol command key (1 in an empty table).
inline const QString kNextTelecontrolIdSql = QStringLiteral(
    "select decode(max(ID_C_COMMANDER_TU), null, 0, max(ID_C_COMMANDER_TU)) + 1 NEXT_ID from C_COMMANDER_TU");

// Command numbers are unique over all versions. ids: every ID_COMMANDER of
// C_COMMANDER, in any order. Empty: 1. Largest = count: largest + 1.
// Otherwise the first gap after the smallest positive number (0, negative
// and repeated numbers are left out), or largest + 1 when there is none.
int AllocateCommandId(QList<int> ids);

// One copied C_COM_FORMULA row.
struct TFormula {
    int idCommand = 0;        // IDCOMMAND
    QString parmeter;         // PARMETER
    QString formulaCount;     // FORMULA_COUNT
    double rez = 0;           // REZ
    int nId = 0;              // N_ID
    int idCountType = 0;      // ID_COUNT_TYPE
    bool operator==(const TFormula &) const = default;
};

class FormulaBuffer {
public:
    // "Групповое копирование": replaces the buffer with the rows from
    // currentRow to the last (none when currentRow is out of range).
    void CopyFormulas(const QList<TFormula> &gridRows, int currentRow);
    const QList<TFormula> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // "Групповая вставка" under targetCommand: one insert per buffered row,
    // each keeping the version of the row that was copied. Empty when the
    // buffer is empty (the window then shows kMsgPasteEmpty).
    QList<Statement> PasteFormulas(int targetCommand) const;

private:
    QList<TFormula> m_rows;
};

inline const QString kPasteFormulaSql = QStringLiteral(
    "INSERT INTO C_COM_FORMULA ( IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE )\n"
    "VALUES(:IDCOMMAND_, :PARMETER_, :FORMULA_COUNT_, :N_ID_, :ID_COUNT_TYPE_)");

// "Групповое удаление": the formulas of the command, then the command, for
// the current version. Each statement is committed on its own.
QList<Statement> DeleteCommandWithFormulas(int idCommander, int idCountType);

// Rows discarded at post instead of being stored.
bool profileDiscarded(int idProfilCommand);                        // number 0
bool profileCommandDiscarded(int idCommander);                     // no command
bool commandDiscarded(const QString &name, const QString &commanda);
bool formulaDiscarded(const QString &parmeter, const QString &formulaCount);
bool telecontrolDiscarded(int key, const QString &name, const QString &commanda);

// Profile times (TIME_OFFSET, TIME_INTERVAL, TIME_DELTA) are dates used as
// times of day, as day numbers. Zero or empty is stored as 1e-7 of a day.
constexpr double kZeroProfileTime = 1e-7;
double profileTimeToStore(std::optional<double> dayNumber);
// "HH:NN:SS" (the 00:00:00 mask) to a fraction of a day; nullopt when the
// text is not a time of day (hours 0-23, minutes and seconds 0-59).
std::optional<double> parseProfileTime(const QString &text);
// A day number shown as HH:NN:SS (its time of day, rounded to the second).
QString formatProfileTime(double dayNumber);

} // namespace comm
