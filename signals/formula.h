#pragma once
// Formulas of calculated signals: the checker that the formula page runs
// before saving, the display rewrite, the small editing tools, the hints of
// the formula box, the decoding of the server's evaluation error letters,
// and an evaluator for the same language.
//
// Formula language: "@" + TMA for a signal, numbers with "." as decimal
// point, + - * / with the usual precedence, parentheses, function calls
// NAME(arg; arg; ...) from the fixed catalogue below, and in the first
// argument of IF a logical condition with < > = <> <= >=, & | and ~( ).

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace sig {

// ---------------------------------------------------------------- catalogue

struct FunctionInfo {
    int tag;          // 19000 for the first entry, +2 for each following one
    int argCount;
    QString name;
    QString title;
    QString help;
};

// The 19 functions in catalogue order.
const QList<FunctionInfo> &functionCatalogue();
// Case-insensitive lookup; nullptr when the name is not a function.
const FunctionInfo *findFunction(const QString &name);
// The names sorted alphabetically, as the function dialog lists them.
QStringList functionNamesSorted();

// ------------------------------------------------------------------ checker

// Error kinds in the order in which their texts are reported.
enum class FormulaError {
    SuperfluousOperator,
    MissingClosingParenthesis,
    MissingOpeningParenthesis,
    BadIdentifierOrNumber,
    OperatorExpectedAfterParenthesis,
    TwoOperatorsInARow,
    SuperfluousMulDiv,
    FunctionNeedsArgument,
    FunctionNeedsParameter,
    ForbiddenCharacter,
    SignInWrongPlace,
    UnexpectedTma,
    UnknownFunction,
    MissingArgument,
    OnlyDigitsInNumber,
    NestingError,
    EmptyParentheses,
    BlankInsideToken,
    SuperfluousLogicalOperator,
    NonExistentLogicalOperator,
    TypeMismatchLogical,
    TypeMismatchNot,
    NoLogicalOperatorBeforeNot,
    NotALogicalOperator,
};
constexpr int FormulaErrorCount = int(FormulaError::NotALogicalOperator) + 1;

QString formulaErrorText(FormulaError kind);

struct FormulaCheck {
    QList<FormulaError> errors;   // distinct kinds, in reporting order
    // Text for the formula box after the check (upper case, separators
    // rewritten); empty when the check stopped before the rewrite
    // (blank inside a token), in which case the box keeps its text.
    QString display;
    bool displayRewritten = false;
    bool ok() const { return errors.isEmpty(); }
    bool has(FormulaError kind) const { return errors.contains(kind); }
    QString message() const;      // all texts concatenated, empty when ok
};

using TmaPredicate = std::function<bool(const QString &tma)>;

// Checks a formula. isKnownTma tells whether an operand TMA (upper case,
// without "@") is one of the operand list's entries.
FormulaCheck checkFormula(const QString &formula, const TmaPredicate &isKnownTma);
FormulaCheck checkFormula(const QString &formula, const QSet<QString> &knownTmas);

// The display rewrite alone, applied to a text without blanks.
QString rewriteForDisplay(const QString &checkedText);

// ------------------------------------------------------------ editing tools

struct RemoveLastResult {
    QString formula;
    QString removedOperand;       // TMA of the operand entry to remove, or empty
};
// "Удалить последний символ". isOperand tells whether a TMA is in the list.
RemoveLastResult removeLastElement(const QString &formula, const TmaPredicate &isOperand);

// Hint for the formula box at the character index pos. operandName gives
// the "Название" of an operand entry, or nullopt when the TMA is not listed.
// Empty when the pointer is not over a run of letters, digits, "," or ".".
QString formulaHint(const QString &formula, int pos,
                    const std::function<std::optional<QString>(const QString &tma)> &operandName);

// Text that a sign button appends: a parenthesis alone, any other caption
// surrounded by blanks.
QString signButtonText(const QString &caption);
// Operator taken from a menu caption of the logical submenu: the last two
// characters when the next-to-last is a comparison character, else the last.
QString menuOperatorFromCaption(const QString &caption);
// The number dialog: whether "." may be appended, whether the text may be applied.
bool numberDialogMayAppendPoint(const QString &text);
bool numberDialogIsNumber(const QString &text);

// ----------------------------------------------------------- server errors

// Text of the evaluation errors recorded by the server in BAL_FORM.ERROR_;
// empty when nothing was recorded.
QString evaluationErrorsText(const QString &errorLetters, const QDateTime &errorTime);

// ---------------------------------------------------------------- evaluator

// Evaluates a formula. valueOf gives the current value of an operand
// (TMA upper case, without "@"), nullopt for an unknown signal or a missing
// value. On any failure (a checker error, an unknown operand, division by
// zero, a result out of a function's domain, an overflow) the result is
// nullopt and *error (when given) receives the reason.
std::optional<double> evaluateFormula(const QString &formula,
                                      const std::function<std::optional<double>(const QString &tma)> &valueOf,
                                      QString *error = nullptr);

} // namespace sig
