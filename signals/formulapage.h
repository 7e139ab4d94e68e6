#pragma once
// Statements of the formula page of a calculated signal: its operands and
// formula, the server's evaluation errors, the components of a calculation
// (the sources of derived signals and the operands of calculated ones), the
// description of a component, and the save of a checked formula.

#include "platform/db/statement.h"

#include <optional>
#include <QtCore/QList>

namespace sig {

// Operands of a calculated signal: NMCP, NM, SV, ADR ordered by TMA.
db::Statement formulaOperandsStatement(const QString &tma);
// FORMULA, COMMENT_ of BAL_FORM.
db::Statement formulaTextStatement(const QString &tma);
// ERROR_, ERROR_DATE_TIME of BAL_FORM.
db::Statement evaluationErrorsStatement(const QString &tma);
// The children of a component by the first character of its TMA (4, 6, 7:
// the source; 8: the operands), columns ADDRESS and NM; nullopt for others.
std::optional<db::Statement> componentChildrenStatement(const QString &tma);
// A component's children get a placeholder (can be expanded) when their
// TMA starts with 8 or 6.
bool componentExpandable(const QString &tma);
// NM_MAIN, NM_CP of a component, and the text of the information box.
db::Statement componentDescriptionStatement(const QString &tma);
QString componentDescriptionText(const QString &signalName, const QString &cpName, const QString &tma);

// The write of a formula that passed the check: the row of BAL_FORM is
// updated, or inserted when the signal has none yet.
QList<db::Statement> saveFormulaPlan(const QString &tma, const QString &formula, const QString &comment, bool rowExists);
db::Statement formulaRowExistsStatement(const QString &tma);

inline const QString CountFailedText = QStringLiteral("Не могу посчитать текущий расчет!");
inline const QString NoFormulaErrorsText = QStringLiteral("Ошибок в формуле не обнаружено.");
inline const QString NoEvaluationErrorsText = QStringLiteral("Не было ошибок при вычислении даного расчёта!");
QString countResultText(double value); // "Значение расчета = " + FormatFixed3

} // namespace sig
