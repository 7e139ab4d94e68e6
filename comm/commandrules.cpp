/*
 * Pure helpers of the device command window: command number allocation, a formula buffer that
 * turns copied grid rows into insert statements, the statement pair for group delete, the checks
 * that discard posted rows, and conversion of profile times between "HH:NN:SS" text and fractions
 * of a day. Nothing here touches the database; statements are returned for a caller to run.
 */
#include "comm/commandrules.h"

#include <algorithm>
#include <cmath>

namespace comm {

int AllocateCommandId(QList<int> ids)
{
    if (ids.isEmpty())
        return 1;
    // Sorting the by-value copy puts the largest last. Example: {3,1,2} sorts to 1,2,3; the
    // largest, 3, equals the count, so the result is 4.
    std::sort(ids.begin(), ids.end());
    const int largest = ids.last();
    if (largest == ids.size())
        return largest + 1;

    QList<int> numbers;
    // Drops 0, negatives and repeats from the sorted list. Example: {1,2,2,4,7} has 5 entries and
    // largest 7, gives 1,2,4,7, and the first gap yields 3.
    for (int id : ids) {
        if (id > 0 && (numbers.isEmpty() || numbers.last() != id))
            numbers.append(id);
    }
    for (qsizetype i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers.at(i + 1) != numbers.at(i) + 1)
            return numbers.at(i) + 1;
    }
    // With no gap, or fewer than two numbers, a negative largest counts as 0, so {-3} gives 1.
    return std::max(largest, 0) + 1;
}

void FormulaBuffer::CopyFormulas(const QList<TFormula> &gridRows, int currentRow)
{
    m_rows.clear();
    // The buffer is cleared first, so a negative row, or one at or past the end, leaves it empty
    // rather than holding older rows.
    if (currentRow < 0)
        return;
    for (qsizetype i = currentRow; i < gridRows.size(); ++i)
        m_rows.append(gridRows.at(i));
}

QList<Statement> FormulaBuffer::PasteFormulas(int targetCommand) const
{
    QList<Statement> plan;
    for (const TFormula &f : m_rows) {
        Statement st;
        // Only the target command and four fields are bound; the copied idCommand and rez are not
        // written.
        st.text = kPasteFormulaSql;
        st.binds = {{QStringLiteral("IDCOMMAND_"), db::VarType::Integer, targetCommand},
                    {QStringLiteral("PARMETER_"), db::VarType::String, f.parmeter},
                    {QStringLiteral("FORMULA_COUNT_"), db::VarType::String, f.formulaCount},
                    {QStringLiteral("N_ID_"), db::VarType::Integer, f.nId},
                    {QStringLiteral("ID_COUNT_TYPE_"), db::VarType::Integer, f.idCountType}};
        plan.append(st);
    }
    return plan;
}

QList<Statement> DeleteCommandWithFormulas(int idCommander, int idCountType)
{
    Statement formulas;
    // The formulas come first and the command second in the returned list.
    formulas.text = QStringLiteral("DELETE FROM C_COM_FORMULA\n"
                                   "WHERE ID_COUNT_TYPE = :ID_COUNT_TYPE_\n"
                                   "AND IDCOMMAND = :IDCOMMAND_");
    formulas.binds = {{QStringLiteral("ID_COUNT_TYPE_"), db::VarType::Integer, idCountType},
                      {QStringLiteral("IDCOMMAND_"), db::VarType::Integer, idCommander}};
    Statement command;
    command.text = QStringLiteral("DELETE FROM C_COMMANDER\n"
                                  "WHERE ID_COMMANDER = :ID_COMMANDER_\n"
                                  "AND ID_COUNT_TYPE = :ID_COUNT_TYPE_");
    command.binds = {{QStringLiteral("ID_COMMANDER_"), db::VarType::Integer, idCommander},
                     {QStringLiteral("ID_COUNT_TYPE_"), db::VarType::Integer, idCountType}};
    return {formulas, command};
}

bool profileDiscarded(int idProfilCommand) { return idProfilCommand == 0; }
bool profileCommandDiscarded(int idCommander) { return idCommander == 0; }

bool commandDiscarded(const QString &name, const QString &commanda)
{
    return name.isEmpty() && commanda.isEmpty();
}

bool formulaDiscarded(const QString &parmeter, const QString &formulaCount)
{
    return parmeter.isEmpty() && formulaCount.isEmpty();
}

bool telecontrolDiscarded(int key, const QString &name, const QString &commanda)
{
    return key == -1 || (name.isEmpty() && commanda.isEmpty());
}

double profileTimeToStore(std::optional<double> dayNumber)
{
    // Both nullopt and 0.0 become kZeroProfileTime; any other value, negative included, passes
    // unchanged.
    if (!dayNumber || *dayNumber == 0.0)
        return kZeroProfileTime;
    return *dayNumber;
}

std::optional<double> parseProfileTime(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    int v[3];
    const int limit[3] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        const QString p = parts.at(i).trimmed();
        // Each part must be one or two characters after trimming. Example: "12:30:00" gives 45000
        // / 86400 ≈ 0.520833.
        if (p.isEmpty() || p.size() > 2)
            return std::nullopt;
        bool ok = false;
        v[i] = p.toInt(&ok);
        if (!ok || v[i] < 0 || v[i] > limit[i])
            return std::nullopt;
    }
    return (v[0] * 3600 + v[1] * 60 + v[2]) / 86400.0;
}

QString formatProfileTime(double dayNumber)
{
    // Only the fractional part of the absolute value is kept: 45000.520833 gives 0.520833, that is
    // 45000 s, "12:30:00". A fraction that rounds to 86400 s wraps to "00:00:00".
    double frac = std::fabs(dayNumber);
    frac -= std::floor(frac);
    long secs = std::lround(frac * 86400.0) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

} // namespace comm
