/*
 * Builds the formula page's database statements as plain values, each an SQL text with named
 * binds, for the caller to run. Every statement binds the signal's TMA under the name TMA. Saving
 * takes two steps: the count from formulaRowExistsStatement decides rowExists, and saveFormulaPlan
 * then writes an UPDATE or an INSERT. The components tree picks its child query from the first
 * character of a TMA, and componentExpandable decides which children get a placeholder.
 */
#include "signals/formulapage.h"

#include "app/format.h"

namespace sig {

namespace {
// All statements here use this helper, so each query's placeholder must be spelled exactly :TMA.
db::Bind tmaBind(const QString &tma)
{
    return db::Bind{QStringLiteral("TMA"), db::VarType::String, tma};
}
} // namespace

db::Statement formulaOperandsStatement(const QString &tma)
{
    return db::Statement{QStringLiteral(" select name_cp.name nmcp, main.name nm, main.soft_val sv, balans.tma adr\n"
                                        " from main,balans,name_cp\n"
                                        " where (main.tma=balans.tma) and\n"
                                        " (name_cp.cp=main.cp) and (balans.bal_code=:TMA)\n"
                                        " order by balans.tma"),
                         {tmaBind(tma)}};
}

db::Statement formulaTextStatement(const QString &tma)
{
    return db::Statement{QStringLiteral(" SELECT FORMULA, COMMENT_ FROM BAL_FORM\n WHERE BAL_CODE = :TMA"),
                         {tmaBind(tma)}};
}

db::Statement evaluationErrorsStatement(const QString &tma)
{
    return db::Statement{QStringLiteral("SELECT ERROR_,ERROR_DATE_TIME \n FROM BAL_FORM \n WHERE BAL_CODE=:TMA"),
                         {tmaBind(tma)}};
}

// For 4, 6 and 7 the subquery returns the single source column of DIFFERENC_TMA, INTEGRAL_TMA or
// AVERAGE_TMA. For 8 the rows are the operands from BALANS. An empty TMA gives a null first
// character and so nullopt, like any other leading character.
std::optional<db::Statement> componentChildrenStatement(const QString &tma)
{
    const QChar first = tma.isEmpty() ? QChar() : tma.at(0);
    auto derived = [&](const QString &column, const QString &table) {
        return db::Statement{QStringLiteral(
                                 "SELECT MAIN.TMA ADDRESS,MAIN.NAME NM FROM MAIN \r\nWHERE MAIN.TMA = (SELECT ")
                                 + column + QStringLiteral(" FROM  ") + table + QStringLiteral(" \r\nWHERE ") + table
                                 + QStringLiteral(".TMA=:TMA)"),
                             {tmaBind(tma)}};
    };
    if (first == u'4')
        return derived(QStringLiteral("D_TMA"), QStringLiteral("DIFFERENC_TMA"));
    if (first == u'6')
        return derived(QStringLiteral("I_TMA"), QStringLiteral("INTEGRAL_TMA"));
    if (first == u'7')
        return derived(QStringLiteral("A_TMA"), QStringLiteral("AVERAGE_TMA"));
    if (first == u'8')
        return db::Statement{QStringLiteral("SELECT MAIN.TMA ADDRESS,MAIN.NAME NM \r\nFROM BALANS,MAIN \r\n"
                                            "WHERE BALANS.BAL_CODE=:TMA AND \r\nBALANS.TMA=MAIN.TMA"),
                             {tmaBind(tma)}};
    return std::nullopt;
}

bool componentExpandable(const QString &tma)
{
    // Only 8 and 6 count here. componentChildrenStatement also has queries for 4 and 7, but
    // children starting with 4 or 7 get no placeholder.
    return tma.startsWith(QLatin1Char('8')) || tma.startsWith(QLatin1Char('6'));
}

db::Statement componentDescriptionStatement(const QString &tma)
{
    return db::Statement{QStringLiteral("SELECT MAIN.NAME NM_MAIN, NAME_CP.NAME NM_CP\nFROM NAME_CP, MAIN \n"
                                        "WHERE MAIN.TMA=:TMA AND \nMAIN.CP=NAME_CP.CP"),
                         {tmaBind(tma)}};
}

QString componentDescriptionText(const QString &signalName, const QString &cpName, const QString &tma)
{
    return QStringLiteral(" Выбран элемент :\n\rНазвание : ") + signalName + QStringLiteral("\n\r")
           + QStringLiteral("Имя КП    : ") + cpName + QStringLiteral("\n\r") + QStringLiteral("Адрес       : ") + tma;
}

// Both statements use the same three binds. When rowExists is false, the inserted row takes
// BAL_CODE from the TMA.
QList<db::Statement> saveFormulaPlan(const QString &tma, const QString &formula, const QString &comment, bool rowExists)
{
    const QList<db::Bind> binds{db::Bind{QStringLiteral("FORMULA"), db::VarType::String, formula},
                                db::Bind{QStringLiteral("COMMENT_"), db::VarType::String, comment},
                                tmaBind(tma)};
    if (rowExists)
        return {db::Statement{QStringLiteral(
                                  "UPDATE BAL_FORM SET FORMULA=:FORMULA, COMMENT_=:COMMENT_ WHERE BAL_CODE=:TMA"),
                              binds}};
    return {db::Statement{QStringLiteral(
                              "INSERT INTO BAL_FORM (FORMULA, COMMENT_, BAL_CODE) VALUES (:FORMULA, :COMMENT_, :TMA)"),
                          binds}};
}

db::Statement formulaRowExistsStatement(const QString &tma)
{
    return db::Statement{QStringLiteral("SELECT COUNT(*) FROM BAL_FORM WHERE BAL_CODE=:TMA"), {tmaBind(tma)}};
}

QString countResultText(double value)
{
    return QStringLiteral("Значение расчета = ") + FormatFixed3(value);
}

} // namespace sig
