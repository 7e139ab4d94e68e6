/*
 * Exercises the formula checker, display rewriter, evaluator and editing helpers against three
 * fixed operand addresses. checkFormula is driven by data rows that pair a formula with the exact
 * concatenated error text it must produce. evaluateFormula gets its numbers through the valueOf
 * lookup. The remaining helpers are checked by direct calls. robustness and longInput tie checker
 * and evaluator together: a formula the checker refuses must never evaluate to a value, and very
 * large inputs must finish within a time bound instead of recursing deeply.
 */
#include "signals/formula.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>

using namespace sig;

namespace {

// The only addresses the checker treats as known, stored without the leading @; any other
// eight-digit address yields the same text as a malformed one (see the "unknown operand" row).
const QSet<QString> operands{QStringLiteral("11111111"), QStringLiteral("12345678"), QStringLiteral("80000001")};

// Evaluation lookup for the same three addresses; nullopt for any other address, which
// evaluateFormula reports as an unknown TMA number followed by the address. 80000001 maps to zero
// so that division by zero can be reached through a signal.
std::optional<double> valueOf(const QString &tma)
{
    if (tma == QLatin1String("11111111"))
        return 5.0;
    if (tma == QLatin1String("12345678"))
        return 2.0;
    if (tma == QLatin1String("80000001"))
        return 0.0;
    return std::nullopt;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without the suffix.
class TestFormula : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogue();
    void errorTexts();
    void check_data();
    void check();
    void display_data();
    void display();
    void evaluate_data();
    void evaluate();
    void evaluateErrors_data();
    void evaluateErrors();
    void removeLast_data();
    void removeLast();
    void hints();
    void tools();
    void serverErrors();
    void robustness();
    void longInput();
};

// The catalogue holds 19 functions, with TANH first and TRUNC last. Lookup ignores case ("if",
// "Power"), and the title carries the parameter list. The sorted list runs from ABS to TRUNC,
// while catalogue order starts at TANH, so the two orders differ.
void TestFormula::catalogue()
{
    const QList<FunctionInfo> &c = functionCatalogue();
    QCOMPARE(c.size(), 19);
    QCOMPARE(c.first().name, QStringLiteral("TANH"));
    QCOMPARE(c.first().tag, 19000);
    QCOMPARE(c.last().name, QStringLiteral("TRUNC"));
    QCOMPARE(c.last().tag, 19036);
    QCOMPARE(c.last().argCount, 2);
    QVERIFY(findFunction(QStringLiteral("if")));
    QCOMPARE(findFunction(QStringLiteral("if"))->argCount, 3);
    QCOMPARE(findFunction(QStringLiteral("Power"))->title, QStringLiteral("POWER(x; y)"));
    QVERIFY(!findFunction(QStringLiteral("SINX")));
    const QStringList sorted = functionNamesSorted();
    QCOMPARE(sorted.first(), QStringLiteral("ABS"));
    QCOMPARE(sorted.last(), QStringLiteral("TRUNC"));
}

void TestFormula::errorTexts()
{
    // All kinds recorded together come out in the fixed order.
    FormulaCheck c;
    // Each error text ends in ". " so that message() can concatenate several of them directly.
    c.errors = {FormulaError::SuperfluousOperator, FormulaError::MissingClosingParenthesis,
                FormulaError::NotALogicalOperator};
    QCOMPARE(c.message(), QStringLiteral("Лишняя операция (+,-,*,/). ") + QStringLiteral("Нехватает закрывающей скобки. ") + QStringLiteral(">< , <= , >= не являются логическими операциями. "));
    // This text embeds a "\n\r" pair, so message() can span two lines.
    QCOMPARE(formulaErrorText(FormulaError::BlankInsideToken),
             QStringLiteral("Внутри числа, адреса ТМА или названия функции\n\rесть пробел или они написаны в двух строках. "));
}

// An empty expected message means the row must pass; otherwise the text must equal message()
// exactly, including trailing blanks and the order of several texts.
void TestFormula::check_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");

    const QString blankText = QStringLiteral("Внутри числа, адреса ТМА или названия функции") + QStringLiteral("\n\r") + QStringLiteral("есть пробел или они написаны в двух строках. ");
    // Empty and blank-only formulas are accepted; display shows them as "0".
    QTest::newRow("empty is 0") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
    QTest::newRow("known operand") << QStringLiteral("@12345678+1") << QString();
    QTest::newRow("unknown operand") << QStringLiteral("@12345679+1") << QStringLiteral("Неожиданный адрес ТМА. Длина не равна 8 или не цифра в адресе. ");
    QTest::newRow("lower case operand list") << QStringLiteral("@11111111 * 2 / @12345678") << QString();
    // A blank between a function name and its parenthesis is allowed, but a blank inside a name or
    // an address is not (next two rows); a CR LF pair counts as such a blank.
    QTest::newRow("function with blank") << QStringLiteral("SIN (1)") << QString();
    QTest::newRow("blank inside name") << QStringLiteral("SI N(1)") << blankText;
    QTest::newRow("line break inside address") << QStringLiteral("@1111\r\n1111+1") << blankText;
    // Two operators in a row are rejected, yet a leading minus is accepted as a sign, and a
    // leading * or / has its own text.
    QTest::newRow("two operators") << QStringLiteral("2*-3") << QStringLiteral("Две операции (+,-,*,/) подряд. ");
    QTest::newRow("leading mul") << QStringLiteral("*2") << QStringLiteral("Лишняя операция (*,/). ");
    QTest::newRow("leading minus") << QStringLiteral("-2") << QString();
    QTest::newRow("operator at end") << QStringLiteral("1+") << QStringLiteral("Лишняя операция (+,-,*,/). ");
    QTest::newRow("missing close") << QStringLiteral("(1+2") << QStringLiteral("Нехватает закрывающей скобки. ");
    QTest::newRow("missing open") << QStringLiteral("1)+2") << QStringLiteral("Нехватает открывающей скобки. ");
    // After a closing parenthesis only an operator may follow, whether the next thing is "(" or a
    // digit.
    QTest::newRow("close then open") << QStringLiteral("(1)(2)") << QStringLiteral("Ожидали операцию (+,-,*,/) после закрывающей скобки. ");
    QTest::newRow("close then digit") << QStringLiteral("(1)2") << QStringLiteral("Ожидали операцию (+,-,*,/) после закрывающей скобки. ");
    QTest::newRow("empty parentheses") << QStringLiteral("1+()") << QStringLiteral("Не должно быть () .");
    // An empty call reports two errors: first the missing parameter, then the empty parentheses.
    QTest::newRow("function without parameter")
        << QStringLiteral("SIN()") << QStringLiteral("Функция должна иметь хотя бы один параметр. ") + QStringLiteral("Не должно быть () .");
    QTest::newRow("function at end") << QStringLiteral("1+SIN") << QStringLiteral("Функция должна иметь аргумент. ");
    QTest::newRow("unknown function") << QStringLiteral("SINUS(1)") << QStringLiteral("Ожидаемой функции нет в перечне. ");
    QTest::newRow("missing argument") << QStringLiteral("POWER(2;)") << QStringLiteral("Отсутствует один из параметров в вызове функции. ");
    QTest::newRow("too few arguments") << QStringLiteral("POWER(2)") << QStringLiteral("Отсутствует один из параметров в вызове функции. ");
    // Too many arguments comes back as the nesting error text, not as a parameter error.
    QTest::newRow("too many arguments") << QStringLiteral("SIN(1;2)") << QStringLiteral("Ошибка при определении вложенности функций! ");
    QTest::newRow("forbidden character") << QStringLiteral("1#2") << QStringLiteral("Вы используете неразрешенный символ. ");
    // Cyrillic letters and tabs count as forbidden characters in the same way as '#'.
    QTest::newRow("cyrillic letter") << QStringLiteral("1+а") << QStringLiteral("Вы используете неразрешенный символ. ");
    QTest::newRow("forbidden as operator") << QStringLiteral("IF(1#2>0;1;2)") << QStringLiteral("Вы используете неразрешенный символ. ");
    QTest::newRow("forbidden in condition") << QStringLiteral("IF(1>0#1<2;1;2)") << QStringLiteral("Вы используете неразрешенный символ. ");
    QTest::newRow("tab is forbidden") << QStringLiteral("1\t+2") << QStringLiteral("Вы используете неразрешенный символ. ");
    // '^', and ';' outside a call, are reported as a special sign in the wrong place.
    QTest::newRow("special sign") << QStringLiteral("1^2") << QStringLiteral("Вы используете специфический знак в не том месте. ");
    QTest::newRow("separator outside call") << QStringLiteral("1;2") << QStringLiteral("Вы используете специфический знак в не том месте. ");
    // A comma inside a number is rejected even though the message text mentions ','. A second
    // point is rejected too, while a leading or trailing point is accepted (see "point number").
    QTest::newRow("comma in number") << QStringLiteral("1,5") << QStringLiteral("Внутри числа должны быть только цифры или ','. ");
    QTest::newRow("two points") << QStringLiteral("1.2.3") << QStringLiteral("Внутри числа должны быть только цифры или ','. ");
    QTest::newRow("point number") << QStringLiteral(".5+1.") << QString();
    QTest::newRow("not a logical operator")
        << QStringLiteral("IF(1=>0;1;2)") << QStringLiteral(">< , <= , >= не являются логическими операциями. ");
    // A comparison outside an IF condition is reported with the after-parenthesis text rather than
    // as a logical error.
    QTest::newRow("logical outside condition") << QStringLiteral("1<2") << QStringLiteral("Ожидали операцию (+,-,*,/) после закрывающей скобки. ");
    QTest::newRow("after operator") << QStringLiteral("1+<2") << QStringLiteral("Неправильный идентификатор или число. ");
    // An IF condition must be a truth value, so a bare operand is a type mismatch, while a
    // comparison passes.
    QTest::newRow("condition number") << QStringLiteral("IF(@11111111;1;2)") << QStringLiteral("Несовместимость типов в логической операции. ");
    QTest::newRow("condition ok") << QStringLiteral("IF(@11111111>0;1;2)") << QString();
    QTest::newRow("condition and or not")
        << QStringLiteral("IF((@11111111>0)&~(@12345678<=1)|@80000001<>0;1;2)") << QString();
    QTest::newRow("nested if") << QStringLiteral("IF(IF(1>0;1;0)=1;IF(2<1;3;4);5)") << QString();
    // Two truths may be compared with '=', but comparing a truth with a number, or joining a
    // number with '&', is a type mismatch.
    QTest::newRow("truth compared with truth") << QStringLiteral("IF((1>2)=(3>4);5;6)") << QString();
    QTest::newRow("truth compared with number") << QStringLiteral("IF(1=(2>1);1;2)") << QStringLiteral("Несовместимость типов в логической операции. ");
    QTest::newRow("and of numbers") << QStringLiteral("IF(1>0&2;1;2)") << QStringLiteral("Несовместимость типов в логической операции. ");
    QTest::newRow("logical at start") << QStringLiteral("IF(<1;1;2)") << QStringLiteral("Лишняя логическая операция. ");
    QTest::newRow("logical at end") << QStringLiteral("IF(1>0&;1;2)") << QStringLiteral("Лишняя логическая операция. ");
    // A doubled comparison sign, or '&' directly followed by '|', is a nonexistent operation; '&'
    // followed by '~' is allowed.
    QTest::newRow("same comparison twice") << QStringLiteral("IF(1<<2;1;2)") << QStringLiteral("Несуществующая логическая операция. ");
    QTest::newRow("and then or") << QStringLiteral("IF(1>0&|2>1;1;2)") << QStringLiteral("Несуществующая логическая операция. ");
    QTest::newRow("and then not") << QStringLiteral("IF(1>0&~(2>1);1;2)") << QString();
    QTest::newRow("not without operator") << QStringLiteral("IF(1>0~(2>1);1;2)") << QStringLiteral("Отсутствие логической операции перед операцией ~ (отрицание). ");
    // '~' must be followed by a parenthesised truth: "~1>0" fails as a negation type error, and
    // "~(1)" fails as a logical type error.
    QTest::newRow("not without parenthesis") << QStringLiteral("IF(~1>0;1;2)") << QStringLiteral("Несовместимость типов в операции ~ (отрицание). ");
    QTest::newRow("not of a number") << QStringLiteral("IF(~(1);1;2)") << QStringLiteral("Несовместимость типов в логической операции. ");
    QTest::newRow("operand after operand in condition")
        << QStringLiteral("IF(1>0(2);1;2)") << QStringLiteral("Несуществующая логическая операция. ");
    // A condition used as a value argument of IF is rejected with the after-parenthesis text.
    QTest::newRow("condition in a value") << QStringLiteral("IF(1>0;(2>1);3)") << QStringLiteral("Ожидали операцию (+,-,*,/) после закрывающей скобки. ");
    // The leading '*' comes first in the formula, yet the missing-parenthesis text is output
    // first. This shows the output follows a fixed order of kinds, not the position of the errors
    // in the text.
    QTest::newRow("several at once")
        << QStringLiteral("*1+#+@99999999+(2") << QStringLiteral("Нехватает закрывающей скобки. ")
               + QStringLiteral("Лишняя операция (*,/). ") + QStringLiteral("Вы используете неразрешенный символ. ") + QStringLiteral("Неожиданный адрес ТМА. Длина не равна 8 или не цифра в адресе. ");
}

// ok() must be true exactly when message() is empty.
void TestFormula::check()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    const FormulaCheck c = checkFormula(formula, operands);
    QCOMPARE(c.message(), message);
    QCOMPARE(c.ok(), message.isEmpty());
}

// checkFormula also produces a display form. Binary operators and separators get blanks around
// them, function names are upper-cased, and blanks inside calls are dropped. A leading sign stays
// attached to its number, a trailing operator is not padded, and an empty formula shows as "0".
void TestFormula::display_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("display");
    QTest::newRow("comparison") << QStringLiteral("@11111111<=2") << QStringLiteral("@11111111 < =2");
    QTest::newRow("first char") << QStringLiteral("-1+2") << QStringLiteral("-1 + 2");
    QTest::newRow("operand") << QStringLiteral("@12345678+1") << QStringLiteral("@12345678 + 1");
    QTest::newRow("lower case and blanks") << QStringLiteral(" sin ( 1 )* 2 ") << QStringLiteral("SIN(1) * 2");
    QTest::newRow("operator pairs") << QStringLiteral("1+--2") << QStringLiteral("1 + - - 2");
    QTest::newRow("last char") << QStringLiteral("1+2+") << QStringLiteral("1 + 2+");
    QTest::newRow("separators") << QStringLiteral("IF(1>0;1;2)") << QStringLiteral("IF(1 > 0 ; 1 ; 2)");
    QTest::newRow("empty") << QString() << QStringLiteral("0");
}

void TestFormula::display()
{
    QFETCH(QString, formula);
    QFETCH(QString, display);
    const FormulaCheck c = checkFormula(formula, operands);
    // displayRewritten must be set for every row, including the invalid "1+2+".
    QVERIFY(c.displayRewritten);
    QCOMPARE(c.display, display);
}

// Expected values use valueOf (11111111 is 5, 12345678 is 2). For example, "-@11111111+1" is -5+1
// = -4, and "2*3+4*5-6/3" is 6+20-2 = 24.
void TestFormula::evaluate_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("precedence") << QStringLiteral("2*3+4*5-6/3") << 24.0;
    // 8-4-2 giving 2 and 8/4/2 giving 1 show that these operators associate to the left.
    QTest::newRow("left to right") << QStringLiteral("8-4-2") << 2.0;
    QTest::newRow("division chain") << QStringLiteral("8/4/2") << 1.0;
    QTest::newRow("sign") << QStringLiteral("-@11111111+1") << -4.0;
    QTest::newRow("parentheses") << QStringLiteral("-(1+2)*(3-1)") << -6.0;
    QTest::newRow("operands") << QStringLiteral("@11111111*@12345678") << 10.0;
    QTest::newRow("power") << QStringLiteral("POWER(2;10)") << 1024.0;
    // LOG takes the base first: LOG(2;8) = 3.
    QTest::newRow("log base") << QStringLiteral("LOG(2;8)") << 3.0;
    // MOD keeps the sign of the dividend, and a zero divisor returns the dividend unchanged
    // instead of failing.
    QTest::newRow("mod sign of dividend") << QStringLiteral("MOD(-7;3)") << -1.0;
    QTest::newRow("mod by zero") << QStringLiteral("MOD(7;0)") << 7.0;
    // Halves round away from zero: 3 + (-3) = 0. Negative digits round to tens, hundreds and so
    // on, while TRUNC cuts toward zero.
    QTest::newRow("round half away") << QStringLiteral("ROUND(2.5;0)+ROUND(-2.5;0)") << 0.0;
    QTest::newRow("round digits") << QStringLiteral("ROUND(2.567;2)") << 2.57;
    QTest::newRow("round negative digits") << QStringLiteral("ROUND(1250;-2)") << 1300.0;
    QTest::newRow("trunc") << QStringLiteral("TRUNC(-2.567;1)") << -2.5;
    // SIGN(0) is 0, so the sum is 0 + (-1). In the next row, CEIL(1.2)+FLOOR(-1.2)+ABS(-3) is
    // 2-2+3 = 3.
    QTest::newRow("sign zero") << QStringLiteral("SIGN(0)+SIGN(-3)") << -1.0;
    QTest::newRow("ceil floor abs") << QStringLiteral("CEIL(1.2)+FLOOR(-1.2)+ABS(-3)") << 3.0;
    QTest::newRow("sqrt") << QStringLiteral("SQRT(16)") << 4.0;
    QTest::newRow("if true") << QStringLiteral("IF(@11111111>4;10;20)") << 10.0;
    // With @11111111 = 5, "5>5" is false, so the else branch 20 is taken.
    QTest::newRow("if false") << QStringLiteral("IF(@11111111>5;10;20)") << 20.0;
    QTest::newRow("if not equal") << QStringLiteral("IF(@11111111<>5;10;20)") << 20.0;
    QTest::newRow("if and or") << QStringLiteral("IF(1>2|2>1&3>=3;1;0)") << 1.0;
    // '&' binds tighter than '|': this reads as 1<2 | (1>2 & 1>2), which is true.
    QTest::newRow("and before or") << QStringLiteral("IF(1<2|1>2&1>2;1;0)") << 1.0;
    QTest::newRow("not") << QStringLiteral("IF(~(1>2);1;0)") << 1.0;
    QTest::newRow("truth equality") << QStringLiteral("IF((1>2)=(3>4);1;0)") << 1.0;
    // Only the taken IF branch is computed, so 1/0 in the other branch causes no error.
    QTest::newRow("untaken division by zero") << QStringLiteral("IF(1<0;1/0;2)") << 2.0;
}

void TestFormula::evaluate()
{
    QFETCH(QString, formula);
    QFETCH(double, value);
    QString error;
    const std::optional<double> v = evaluateFormula(formula, valueOf, &error);
    QVERIFY2(v.has_value(), qPrintable(error));
    QVERIFY(error.isEmpty());
    // Results are compared with a 1e-9 tolerance, so values such as 2.57 need not be exact in
    // binary.
    QVERIFY2(qAbs(*v - value) < 1e-9, qPrintable(QString::number(*v)));
}

// Error texts must match exactly. Division by zero is reported in the taken branch and through a
// zero signal.
void TestFormula::evaluateErrors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("error");
    QTest::newRow("division by zero") << QStringLiteral("1/0") << QStringLiteral("Деление на нуль");
    QTest::newRow("division by zero signal") << QStringLiteral("@11111111/@80000001") << QStringLiteral("Деление на нуль");
    QTest::newRow("taken branch") << QStringLiteral("IF(1>0;1/(2-2);2)") << QStringLiteral("Деление на нуль");
    // An unknown operand text carries the address with its @ appended after a blank.
    QTest::newRow("unknown operand") << QStringLiteral("@99999999+1")
                                     << QStringLiteral("Неизвестный (неправильный) номер TMA.") + QStringLiteral(" @99999999");
    // Unlike division by zero, an unknown operand in an untaken branch still fails, so operands
    // are resolved for the whole formula.
    QTest::newRow("unknown operand in other branch")
        << QStringLiteral("IF(1>0;1;@99999999)") << QStringLiteral("Неизвестный (неправильный) номер TMA.") + QStringLiteral(" @99999999");
    QTest::newRow("sqrt negative") << QStringLiteral("SQRT(-1)") << QStringLiteral("Ошибка при вычислении расчета! ");
    QTest::newRow("ln zero") << QStringLiteral("LN(0)") << QStringLiteral("Ошибка при вычислении расчета! ");
    QTest::newRow("log base one") << QStringLiteral("LOG(1;5)") << QStringLiteral("Ошибка при вычислении расчета! ");
    // POWER(0;-1) is reported as division by zero, not as a general calculation error.
    QTest::newRow("power of zero") << QStringLiteral("POWER(0;-1)") << QStringLiteral("Деление на нуль");
    QTest::newRow("overflow") << QStringLiteral("EXP(1000)") << QStringLiteral("Ошибка при вычислении расчета! ");
    // Syntax errors come back through the evaluator with the checker's own text.
    QTest::newRow("syntax") << QStringLiteral("1+") << QStringLiteral("Лишняя операция (+,-,*,/). ");
}

void TestFormula::evaluateErrors()
{
    QFETCH(QString, formula);
    QFETCH(QString, error);
    QString got;
    QVERIFY(!evaluateFormula(formula, valueOf, &got).has_value());
    QCOMPARE(got, error);
    // With a null error pointer the evaluator must still fail, just without reporting a text.
    QVERIFY(!evaluateFormula(formula, valueOf, nullptr).has_value());
}

// removeLastElement removes exactly one element from the end: a single character such as a blank,
// an operator or a parenthesis, or a whole function name or @address. removedOperand is filled
// only for an address the predicate accepts, and it omits the @.
void TestFormula::removeLast_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("removed");
    QTest::newRow("operator") << QStringLiteral("1 + ") << QStringLiteral("1 +") << QString();
    QTest::newRow("parenthesis") << QStringLiteral("SIN(") << QStringLiteral("SIN") << QString();
    QTest::newRow("function name") << QStringLiteral("1+SIN") << QStringLiteral("1+") << QString();
    QTest::newRow("operand") << QStringLiteral("2*@12345678") << QStringLiteral("2*") << QStringLiteral("12345678");
    QTest::newRow("operand not listed") << QStringLiteral("2*@12345670") << QStringLiteral("2*") << QString();
    QTest::newRow("single character") << QStringLiteral("2*@") << QStringLiteral("2*") << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestFormula::removeLast()
{
    QFETCH(QString, formula);
    QFETCH(QString, result);
    QFETCH(QString, removed);
    // The predicate receives the address without its @, matching how operands stores them.
    const RemoveLastResult r = removeLastElement(formula, [](const QString &t) { return operands.contains(t); });
    QCOMPARE(r.formula, result);
    QCOMPARE(r.removedOperand, removed);
}

// formulaHint takes a zero-based position in f. Positions 1, 6, 16 and 22 fall inside "sin", the
// known address, the number "1.5" and the unknown address. Position 3 is the "(", and 99 lies past
// the end; both yield an empty hint.
void TestFormula::hints()
{
    const auto names = [](const QString &tma) -> std::optional<QString> {
        if (tma == QLatin1String("12345678"))
            return QStringLiteral("ПС Ток");
        return std::nullopt;
    };
    const QString f = QStringLiteral("sin(@12345678)+1.5*@55555555");
    // A lower-case function name still finds the catalogue help text.
    QCOMPARE(formulaHint(f, 1, names), findFunction(QStringLiteral("SIN"))->help);
    QCOMPARE(formulaHint(f, 6, names), QStringLiteral("ПС Ток"));
    QCOMPARE(formulaHint(f, 16, names), QStringLiteral("Это просто число!"));
    QCOMPARE(formulaHint(f, 22, names), QStringLiteral("Неизвестный (неправильный) номер TMA."));
    QCOMPARE(formulaHint(f, 3, names), QString());    // "("
    QCOMPARE(formulaHint(f, 99, names), QString());
}

// Comparison signs get padding blanks on button text, while parentheses do not. Menu captions
// yield the operator at their end after padding blanks. The number dialog allows a point only
// after at least one digit, and only once; a trailing point still counts as a number.
void TestFormula::tools()
{
    QCOMPARE(signButtonText(QStringLiteral("(")), QStringLiteral("("));
    QCOMPARE(signButtonText(QStringLiteral("<=")), QStringLiteral(" <= "));
    QCOMPARE(menuOperatorFromCaption(QStringLiteral("Меньше равно       <=")), QStringLiteral("<="));
    QCOMPARE(menuOperatorFromCaption(QStringLiteral("Не равно                <>")), QStringLiteral("<>"));
    QCOMPARE(menuOperatorFromCaption(QStringLiteral("Логическое 'нет'    ~")), QStringLiteral("~"));
    QCOMPARE(menuOperatorFromCaption(QStringLiteral("Разделитель          ;")), QStringLiteral(";"));
    QVERIFY(!numberDialogMayAppendPoint(QString()));
    QVERIFY(numberDialogMayAppendPoint(QStringLiteral("12")));
    QVERIFY(!numberDialogMayAppendPoint(QStringLiteral("1.2")));
    QVERIFY(numberDialogIsNumber(QStringLiteral("12.")));
    QVERIFY(!numberDialogIsNumber(QString()));
}

void TestFormula::serverErrors()
{
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 20, 30));
    // An empty or blank error field yields no text at all, not even the time line.
    QCOMPARE(evaluationErrorsText(QString(), when), QString());
    QCOMPARE(evaluationErrorsText(QStringLiteral("   "), when), QString());
    // letters come in the fixed order Z T E N F B, whatever their order in ERROR_
    QCOMPARE(evaluationErrorsText(QStringLiteral(" NZ "), when),
             QStringLiteral("Деление на нуль") + QStringLiteral("\n\r") + QStringLiteral("Ошибка при вычислении расчета! ") + QStringLiteral("\n\r")
                 + QStringLiteral("Время записи последней ошибки : ") + QStringLiteral("05.03.2024  в 10:20:30."));
    // An unknown letter adds no text, leaving only the time of the last error.
    QCOMPARE(evaluationErrorsText(QStringLiteral("Q"), when),
             QStringLiteral("Время записи последней ошибки : ") + QStringLiteral("05.03.2024  в 10:20:30."));
}

void TestFormula::robustness()
{
    // Random texts over the formula alphabet: the checker never crashes and
    // the evaluator never returns a value for a formula the checker refuses.
    const QString alphabet = QStringLiteral("@@ABCDEFGHILNOPRSTUW0123456789+-*/&<=>|~()();!?,^. \r\n#йIFPOWERSIN");
    // A fixed seed makes the 3000 random formulas the same on each run.
    QRandomGenerator rng(12345);
    for (int i = 0; i < 3000; ++i) {
        QString f;
        const int len = int(rng.bounded(40));
        for (int k = 0; k < len; ++k)
            f += alphabet.at(int(rng.bounded(alphabet.size())));
        const FormulaCheck c = checkFormula(f, operands);
        const std::optional<double> v = evaluateFormula(f, valueOf, nullptr);
        // Only one direction is checked: an accepted formula may still fail to evaluate, for
        // example on division by zero or an unknown operand.
        if (!c.ok())
            QVERIFY2(!v.has_value(), qPrintable(f));
    }
}

// A sum of 200001 ones must evaluate to n + 1 and pass the checker. The degenerate inputs below
// must each be refused, and the whole test must finish within 20 seconds.
void TestFormula::longInput()
{
    QElapsedTimer timer;
    timer.start();
    const int n = 200000;
    QString sum = QStringLiteral("1");
    for (int i = 0; i < n; ++i)
        sum += QStringLiteral("+1");
    QString error;
    // value_or(-1) turns an evaluation failure into a plain mismatch of values.
    QCOMPARE(evaluateFormula(sum, valueOf, &error).value_or(-1), double(n + 1));
    QVERIFY(checkFormula(sum, operands).ok());

    // deep nesting is refused, not followed down the stack
    const QString deep = QString(n, QLatin1Char('(')) + QLatin1Char('1') + QString(n, QLatin1Char(')'));
    QVERIFY(checkFormula(deep, operands).has(FormulaError::NestingError));
    QString calls;
    // 20000 unclosed SIN( calls, a run of 200000 '~', and long runs of ')' or '+' must all be
    // refused without exhausting the stack.
    for (int i = 0; i < n / 10; ++i)
        calls += QStringLiteral("SIN(");
    QVERIFY(!checkFormula(calls, operands).ok());
    QString nots = QStringLiteral("IF(") + QString(n, QLatin1Char('~')) + QStringLiteral("1;1;2)");
    QVERIFY(!checkFormula(nots, operands).ok());
    QVERIFY(!checkFormula(QString(n, QLatin1Char(')')), operands).ok());
    QVERIFY(!checkFormula(QString(n, QLatin1Char('+')), operands).ok());
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TestFormula)
#include "tst_formula.moc"
