/*
 * Checks and evaluates signal formulas. A formula is built from numbers, @-prefixed TMA operands,
 * the catalogued functions and + - * /, and the first argument of IF may also use comparisons
 * joined by &, | and ~( ). checkFormula upper-cases the text, removes blanks and runs character
 * scans. A recursive Parser then builds a flat vector of Nodes linked by index and sets one flag
 * per FormulaError. The result lists each error once, in enum order. evaluateFormula repeats the
 * check, parses again, fetches a value for every Signal node through its callback, and lets the
 * Evaluator walk the tree from the root. The remaining functions serve the formula editor's
 * buttons, dialogs and hints, and turn the server's error letters into text.
 */
#include "signals/formula.h"

#include <QtCore/QHash>

#include <cmath>
#include <vector>

namespace sig {

// ---------------------------------------------------------------- catalogue

const QList<FunctionInfo> &functionCatalogue()
{
    // The order here is the order in which findFunction searches. functionNamesSorted sorts a
    // copy, so this order only matters for lookup. In each entry the second number matches the
    // argument count in its template, and parseCall requires exactly that many arguments.
    static const QList<FunctionInfo> list = {
    {19000, 1, QStringLiteral("TANH"), QStringLiteral("TANH(x)"), QStringLiteral("Возвращает гиперболический тангенс x.")},
    {19002, 2, QStringLiteral("POWER"), QStringLiteral("POWER(x; y)"), QStringLiteral("Возвращает x в степени y.")},
    {19004, 3, QStringLiteral("IF"), QStringLiteral("IF(логическое условие; x; y)"), QStringLiteral("Если логическое условие истинно, то выполняется выражение x, иначе - у.")},
    {19006, 1, QStringLiteral("ABS"), QStringLiteral("ABS(x)"), QStringLiteral("Возвращает абсолютное значение аргумента x.")},
    {19008, 1, QStringLiteral("CEIL"), QStringLiteral("CEIL(x)"), QStringLiteral("Возвращает наименьшее целое, большее или равное x.")},
    {19010, 1, QStringLiteral("COS"), QStringLiteral("COS(x)"), QStringLiteral("Возвращает косинус x. Угол x должен быть задан в радианах.")},
    {19012, 1, QStringLiteral("COSH"), QStringLiteral("COSH(x)"), QStringLiteral("Возвращает гиперболический косинус х.")},
    {19014, 1, QStringLiteral("EXP"), QStringLiteral("EXP(x)"), QStringLiteral("Возвращает e в степени x.")},
    {19016, 1, QStringLiteral("FLOOR"), QStringLiteral("FLOOR(x)"), QStringLiteral("Возвращает наибольшее целое, меньшее или равное x.")},
    {19018, 1, QStringLiteral("LN"), QStringLiteral("LN(x)"), QStringLiteral("Возвращает натуральный логарифм x.")},
    {19020, 1, QStringLiteral("SIGN"), QStringLiteral("SIGN(x)"), QStringLiteral("Возвращает знак x: -1, если x отрицательный, и 1, если положительный.")},
    {19022, 1, QStringLiteral("SIN"), QStringLiteral("SIN(x)"), QStringLiteral("Возвращает синус x. Угол x должен быть задан в радианах.")},
    {19024, 1, QStringLiteral("SINH"), QStringLiteral("SINH(x)"), QStringLiteral("Возвращает гиперболический синус x.")},
    {19026, 1, QStringLiteral("SQRT"), QStringLiteral("SQRT(x)"), QStringLiteral("Возвращает квадратный корень из x.")},
    {19028, 1, QStringLiteral("TAN"), QStringLiteral("TAN(x)"), QStringLiteral("Возвращает тангенс x.")},
    {19030, 2, QStringLiteral("LOG"), QStringLiteral("LOG(x; y)"), QStringLiteral("Возвращает логарифм y по основанию x, где x>1 и y>0.")},
    {19032, 2, QStringLiteral("MOD"), QStringLiteral("MOD(x; y)"), QStringLiteral("Возвращает остаток от деления x/y.")},
    {19034, 2, QStringLiteral("ROUND"), QStringLiteral("ROUND(x; y)"), QStringLiteral("Возвращает число x, округленное до y знаков.")},
    {19036, 2, QStringLiteral("TRUNC"), QStringLiteral("TRUNC(x; y)"), QStringLiteral("Возвращает число x, усечённое до y знаков.")},
    };
    return list;
}

namespace {

// Only a-z are mapped, so Cyrillic or other non-ASCII letters pass through unchanged and are later
// flagged by isAllowed as forbidden characters.
inline char16_t asciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

QString asciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = QChar(asciiUpper(c.unicode()));
    return r;
}

} // namespace

// Matching ignores ASCII case. A name longer than five characters is refused before the search;
// five is the length of the longest catalogue names, such as POWER and FLOOR. The returned pointer
// points into the static catalogue, so it stays valid for the life of the program.
const FunctionInfo *findFunction(const QString &name)
{
    if (name.isEmpty() || name.size() > 5)
        return nullptr;
    const QString up = asciiUpper(name);
    for (const FunctionInfo &f : functionCatalogue())
        if (f.name == up)
            return &f;
    return nullptr;
}

QStringList functionNamesSorted()
{
    QStringList names;
    for (const FunctionInfo &f : functionCatalogue())
        names << f.name;
    names.sort();
    return names;
}

// ------------------------------------------------------------------ texts

QString formulaErrorText(FormulaError kind)
{
    // The texts are indexed by the FormulaError value, so their order must follow the enum. Most
    // of them end with a blank because message() joins them without a separator.
    static const QString texts[FormulaErrorCount] = {
    QStringLiteral("Лишняя операция (+,-,*,/). "), // superfluous operator
    QStringLiteral("Нехватает закрывающей скобки. "), // missing closing parenthesis
    QStringLiteral("Нехватает открывающей скобки. "), // missing opening parenthesis
    QStringLiteral("Неправильный идентификатор или число. "), // bad identifier or number
    QStringLiteral("Ожидали операцию (+,-,*,/) после закрывающей скобки. "), // operator expected after a closing parenthesis
    QStringLiteral("Две операции (+,-,*,/) подряд. "), // two operators in a row
    QStringLiteral("Лишняя операция (*,/). "), // superfluous * or /
    QStringLiteral("Функция должна иметь аргумент. "), // function needs an argument
    QStringLiteral("Функция должна иметь хотя бы один параметр. "), // function needs a parameter
    QStringLiteral("Вы используете неразрешенный символ. "), // forbidden character
    QStringLiteral("Вы используете специфический знак в не том месте. "), // sign in the wrong place
    QStringLiteral("Неожиданный адрес ТМА. Длина не равна 8 или не цифра в адресе. "), // unexpected TMA
    QStringLiteral("Ожидаемой функции нет в перечне. "), // unknown function
    QStringLiteral("Отсутствует один из параметров в вызове функции. "), // missing argument
    QStringLiteral("Внутри числа должны быть только цифры или ','. "), // only digits in a number
    QStringLiteral("Ошибка при определении вложенности функций! "), // nesting error
    QStringLiteral("Не должно быть () ."), // empty parentheses
    QStringLiteral("Внутри числа, адреса ТМА или названия функции\n\rесть пробел или они написаны в двух строках. "), // blank inside a token
    QStringLiteral("Лишняя логическая операция. "), // superfluous logical operator
    QStringLiteral("Несуществующая логическая операция. "), // non-existent logical operator
    QStringLiteral("Несовместимость типов в логической операции. "), // type mismatch in a logical operation
    QStringLiteral("Несовместимость типов в операции ~ (отрицание). "), // type mismatch in ~
    QStringLiteral("Отсутствие логической операции перед операцией ~ (отрицание). "), // no logical operator before ~
    QStringLiteral(">< , <= , >= не являются логическими операциями. "), // not a logical operator
    };
    // An out-of-range kind yields an empty string instead of reading past the array.
    const int i = int(kind);
    return (i >= 0 && i < FormulaErrorCount) ? texts[i] : QString();
}

// The texts are joined in the order of errors. checkFormula fills that list in enum order, so the
// message follows that order too.
QString FormulaCheck::message() const
{
    QString m;
    for (FormulaError e : errors)
        m += formulaErrorText(e);
    return m;
}

// -------------------------------------------------------- character classes

namespace {

// '@' counts as a letter. That keeps an operand such as @AB12 inside one token for the blank scan,
// removeLastElement and formulaHint.
inline bool isLetter(char16_t c) { return c == u'@' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isLetterOrDigit(char16_t c) { return isLetter(c) || isDigit(c); }
inline bool isArith(char16_t c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }
inline bool isLogical(char16_t c) { return c == u'&' || c == u'<' || c == u'=' || c == u'>' || c == u'|' || c == u'~'; }
inline bool isComparison(char16_t c) { return c == u'<' || c == u'=' || c == u'>'; }
inline bool isParen(char16_t c) { return c == u'(' || c == u')'; }
// These pass the forbidden-character scan, but the parser accepts only ';' between function
// arguments. Anywhere else each of them gives SignInWrongPlace, and a ',' or letter inside a
// number gives OnlyDigitsInNumber.
inline bool isPunctSign(char16_t c) { return c == u'!' || c == u'?' || c == u',' || c == u';' || c == u'^'; }
inline bool isAllowed(char16_t c)
{
    return isLetterOrDigit(c) || isArith(c) || isLogical(c) || isParen(c) || isPunctSign(c) || c == u'.';
}
// Separators are stripped before parsing. The only place they count is the blank-inside-token
// scan.
inline bool isSeparator(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; }
// Only upper case is accepted, because the parser always runs on text that has already been
// upper-cased.
inline bool isNameChar(char16_t c) { return (c >= u'A' && c <= u'Z') || isDigit(c); }

// Nesting deeper than this (parentheses, calls, negations) is refused as a
// nesting error; it keeps the recursive parse and evaluation on the stack.
constexpr int MaxDepth = 100;

// ------------------------------------------------------------- parse tree

enum class NodeKind { Invalid, Number, Signal, Sum, Product, Compare, And, Or, Not, Call };
enum class ValueType { Number, Truth, Unknown };
enum class CmpOp { Less, Greater, Equal, NotEqual, LessEq, GreaterEq };

// Nodes live in Parser::nodes and refer to their children by index. Each node is added only after
// its children, so a child's index is always smaller than its parent's. Invalid nodes keep
// whatever type the parser could establish, which lets type checks around them go on.
struct Node {
    NodeKind kind = NodeKind::Invalid;
    ValueType type = ValueType::Unknown;
    double number = 0;
    QString tma;
    const FunctionInfo *fn = nullptr;
    std::vector<int> children;
    std::vector<char16_t> ops;      // Sum: '+'/'-' per child; Product: '*'/'/' per child
    std::vector<CmpOp> cmps;        // Compare: one less than children
};

// Each nested expression gets its own Context. This decides which character ends it: ')' inside a
// group, ';' or ')' inside an argument list, or any logical character inside a condition.
struct Context {
    bool closeParen = false;  // ")" ends the expression
    bool args = false;        // ";" ends the expression (function argument)
    bool condition = false;   // logical characters are allowed (condition of IF)
};

// The parser keeps a reference to the text, so the QString must outlive it. Errors accumulate as
// flags and parsing never stops early. Each construct that cannot be read becomes an Invalid node,
// and the parser goes on behind it to find more errors.
class Parser {
public:
    Parser(const QString &text, TmaPredicate known) : s(text), n(int(text.size())), known(std::move(known)) {}

    void parseFormula()
    {
        // The top level has no terminator, so only the end of the text stops the expression. A
        // formula must yield a number, so a truth result is reported as a type mismatch.
        root = parseExpr(Context{});
        if (root >= 0 && nodes[size_t(root)].type == ValueType::Truth)
            err(FormulaError::TypeMismatchLogical);
    }

    // The error is a flag, so the same error found several times is reported once.
    void err(FormulaError e) { errs[int(e)] = true; }

    bool errs[FormulaErrorCount] = {};
    std::vector<Node> nodes;
    int root = -1;

private:
    const QString &s;
    const int n;
    const TmaPredicate known;
    int p = 0;
    int depth = 0;

    // Past the end peek returns 0. isAllowed rejects 0, so callers test atEnd before classifying
    // the character.
    char16_t peek() const { return p < n ? s.at(p).unicode() : char16_t(0); }
    bool atEnd() const { return p >= n; }

    int add(Node &&node)
    {
        nodes.push_back(std::move(node));
        return int(nodes.size()) - 1;
    }
    int invalid()
    {
        Node node;
        return add(std::move(node));
    }
    // An index of -1 means "nothing parsed" and is treated as an unknown type instead of being
    // read.
    ValueType typeOf(int i) const { return i < 0 ? ValueType::Unknown : nodes[size_t(i)].type; }

    // Inside a condition every logical character ends the arithmetic part. parseCondition can then
    // read it as a comparison or as & or |.
    bool isTerminator(char16_t c, const Context &ctx) const
    {
        return (c == u')' && ctx.closeParen) || (c == u';' && ctx.args) || (ctx.condition && isLogical(c));
    }

    void skipForbidden()
    {
        while (p < n && !isAllowed(s.at(p).unicode()))
            ++p;
    }

    // Skips a parenthesised group that starts at p, up to its matching ")".
    void skipGroup()
    {
        // The level counts nested parentheses from the '(' at p. If the text ends before the level
        // returns to zero, the group was never closed. For example "((1)" ends at level 1 and
        // reports a missing ')'.
        int level = 0;
        while (p < n) {
            const char16_t c = s.at(p).unicode();
            ++p;
            if (c == u'(')
                ++level;
            else if (c == u')' && --level <= 0)
                return;
        }
        err(FormulaError::MissingClosingParenthesis);
    }

    // Arithmetic expression: operands joined by + - * /, with recovery.
    // Returns -1 when no operand was found.
    int parseExpr(const Context &ctx)
    {
        // A state machine that alternates between an operand position and an operator position.
        // operands and ops are kept so that ops[i] joins operands[i] and operands[i+1]. A 0 in ops
        // marks an invalid operator, and buildArith turns the whole expression into an Invalid
        // node because of it.
        std::vector<int> operands;
        std::vector<char16_t> ops;   // ops[i] joins operands[i] and operands[i+1]
        char16_t leadingSign = 0;
        bool expectOperand = true;
        bool pendingOperator = false;  // an operator (or a sign) waits for its operand
        bool sawMulDivAtStart = false;

        while (true) {
            const int before = p;
            const char16_t c = peek();
            if (expectOperand) {
                if (atEnd()) {
                    if (pendingOperator)
                        err(FormulaError::SuperfluousOperator);
                    break;
                }
                // Any terminator met while an operand is still due ends the expression. If an
                // operator was waiting, as in "1+)", it is reported as superfluous.
                if (c == u')' && ctx.closeParen) {
                    if (pendingOperator)
                        err(FormulaError::SuperfluousOperator);
                    break;
                }
                if (c == u';' && ctx.args) {
                    if (pendingOperator)
                        err(FormulaError::SuperfluousOperator);
                    break;
                }
                // Inside a condition, a comparison right after an arithmetic operator, as in
                // "1+<2", is reported as a bad identifier.
                if (ctx.condition && isLogical(c)) {
                    if (pendingOperator)
                        err(FormulaError::BadIdentifierOrNumber);
                    break;
                }
                // A run of forbidden characters becomes one Invalid operand. The operand/operator
                // alternation stays in step, and the scan in checkFormula reports the characters
                // themselves.
                if (!isAllowed(c)) {
                    // reported by the character scan; stands for an operand here
                    skipForbidden();
                    operands.push_back(invalid());
                    expectOperand = false;
                    pendingOperator = false;
                    continue;
                }
                if (c == u')') {
                    err(FormulaError::MissingOpeningParenthesis);
                    ++p;
                    continue;
                }
                // Before the first operand, one '+' or '-' is kept as the sign of the expression,
                // and a leading '*' or '/' gives SuperfluousMulDiv. Any further operator gives
                // TwoOperatorsInARow. For example "-*2" takes '-' as the sign and reports '*'.
                // "*-2" reports '*' as superfluous and '-' as a second operator.
                if (isArith(c)) {
                    if (operands.empty() && !pendingOperator && !sawMulDivAtStart) {
                        if (c == u'+' || c == u'-')
                            leadingSign = c;
                        else
                            err(FormulaError::SuperfluousMulDiv);
                        sawMulDivAtStart = (c == u'*' || c == u'/');
                    } else {
                        err(FormulaError::TwoOperatorsInARow);
                    }
                    pendingOperator = true;
                    ++p;
                    continue;
                }
                // A sign where an operand is due is reported and skipped, and the operand is still
                // expected.
                if (isPunctSign(c)) {
                    err(FormulaError::SignInWrongPlace);
                    ++p;
                    continue;
                }
                // Outside a condition a logical character cannot start an operand, so it is
                // reported and skipped.
                if (isLogical(c)) {
                    err(FormulaError::BadIdentifierOrNumber);
                    ++p;
                    continue;
                }
                // The operand starts with '(', '@', a digit, '.' or an upper-case letter. The
                // earlier tests have already taken every other allowed character.
                operands.push_back(parseOperand(ctx));
                expectOperand = false;
                pendingOperator = false;
            } else {
                // The operator position ends at the text's end or at a terminator of this context.
                if (atEnd() || isTerminator(c, ctx))
                    break;
                // Forbidden characters are replaced by an invalid operator only when an operand
                // follows them. Otherwise they are skipped without effect.
                if (!isAllowed(c)) {
                    // reported by the character scan; stands for an operator
                    // when an operand follows, and is ignored otherwise
                    skipForbidden();
                    const char16_t next = peek();
                    if (next == u'(' || next == u'@' || next == u'.' || isDigit(next) || (next >= u'A' && next <= u'Z')) {
                        ops.push_back(0);
                        expectOperand = true;
                        pendingOperator = false;
                    }
                    continue;
                }
                if (isArith(c)) {
                    ops.push_back(c);
                    ++p;
                    expectOperand = true;
                    pendingOperator = true;
                    continue;
                }
                if (c == u')') {
                    err(FormulaError::MissingOpeningParenthesis);
                    ++p;
                    continue;
                }
                // A sign or logical character where an operator is due gets a placeholder 0. A
                // whole run of logical characters is skipped as one error, so "1<=2" outside a
                // condition is reported once.
                if (isPunctSign(c) || isLogical(c)) {
                    err(isPunctSign(c) ? FormulaError::SignInWrongPlace
                                     : FormulaError::OperatorExpectedAfterParenthesis);
                    ops.push_back(0);   // no valid operator
                    ++p;
                    if (isLogical(c))   // a logical operator outside a condition counts once
                        while (p < n && isLogical(s.at(p).unicode()))
                            ++p;
                    expectOperand = true;
                    pendingOperator = true;
                    continue;
                }
                // An operand right after an operand.
                err(ctx.condition ? FormulaError::NonExistentLogicalOperator
                                  : FormulaError::OperatorExpectedAfterParenthesis);
                ops.push_back(0);
                expectOperand = true;
                pendingOperator = false;
                continue;
            }
            if (p == before)   // never stay on a character
                ++p;
        }
        // Only a missing operand gives -1. The caller decides whether that is an error, for
        // example MissingArgument or EmptyParentheses.
        if (operands.empty())
            return -1;
        // A trailing operator, as in "1+", leaves as many operators as operands. The extra one is
        // dropped, since it has already been reported as superfluous.
        if (ops.size() >= operands.size())
            ops.resize(operands.size() - 1);
        return buildArith(operands, ops, leadingSign);
    }

    // Builds the tree with * and / binding tighter than + and -. Worked example: "-a*b+c/d-e"
    // becomes the Sum −(a*b) + (c/d) − e, where each product is a Product node and each single
    // factor stays a bare operand. A lone operand without a sign is passed through with its type,
    // so a parenthesised condition can reach a comparison.
    int buildArith(const std::vector<int> &operands, const std::vector<char16_t> &ops, char16_t leadingSign)
    {
        bool broken = false;
        for (char16_t op : ops)
            if (op == 0)
                broken = true;
        if (operands.size() == 1 && leadingSign == 0)
            return operands.front();
        for (int o : operands)
            if (typeOf(o) == ValueType::Truth)
                err(FormulaError::TypeMismatchLogical);
        if (broken)
            return invalid();   // not typed: the operators are already reported
        // Products first, then the sum of the products.
        Node sum;
        sum.kind = NodeKind::Sum;
        sum.type = ValueType::Number;
        Node product;
        product.kind = NodeKind::Product;
        product.type = ValueType::Number;
        product.children.push_back(operands[0]);
        product.ops.push_back(u'*');
        // The first factor of each product carries '*', which the Evaluator applies to an
        // accumulator of 1. The sign of each term is stored in sum.ops, so a leading '-' negates
        // only the first term.
        char16_t sign = leadingSign == u'-' ? u'-' : u'+';
        auto flush = [&](char16_t nextSign) {
            int term;
            // A product with one factor is not stored; the factor itself becomes the term.
            if (product.children.size() == 1)
                term = product.children.front();
            else
                term = add(std::move(product));
            sum.children.push_back(term);
            sum.ops.push_back(sign);
            sign = nextSign;
            product = Node();
            product.kind = NodeKind::Product;
            product.type = ValueType::Number;
        };
        for (size_t i = 0; i < ops.size(); ++i) {
            const char16_t op = ops[i];
            if (op == u'*' || op == u'/') {
                product.children.push_back(operands[i + 1]);
                product.ops.push_back(op);
            } else {
                flush(op);
                product.children.push_back(operands[i + 1]);
                product.ops.push_back(u'*');
            }
        }
        flush(u'+');
        return add(std::move(sum));
    }

    int parseOperand(const Context &ctx)
    {
        const char16_t c = peek();
        if (c == u'(')
            return parseGroup(ctx);
        // The TMA is the run of upper-case letters and digits after '@', so a bare "@" yields an
        // empty name. An unknown name or a missing predicate is reported, but the node is still a
        // typed Signal so that parsing can go on.
        if (c == u'@') {
            ++p;
            const int start = p;
            while (p < n && isNameChar(s.at(p).unicode()))
                ++p;
            const QString tma = s.mid(start, p - start);
            if (!known || !known(tma))
                err(FormulaError::UnexpectedTma);
            Node node;
            node.kind = NodeKind::Signal;
            node.type = ValueType::Number;
            node.tma = tma;
            return add(std::move(node));
        }
        if (isDigit(c) || c == u'.')
            return parseNumber();
        if (c >= u'A' && c <= u'Z')
            return parseCall(ctx);
        ++p;   // not reached: callers only come here at the start of an operand
        err(FormulaError::BadIdentifierOrNumber);
        return invalid();
    }

    int parseNumber()
    {
        const int start = p;
        int points = 0;
        int digits = 0;
        bool other = false;
        while (p < n) {
            const char16_t c = s.at(p).unicode();
            if (isDigit(c))
                ++digits;
            else if (c == u'.')
                ++points;
            else if (c == u',' || (c >= u'A' && c <= u'Z'))
                other = true;
            else
                break;
            ++p;
        }
        Node node;
        node.type = ValueType::Number;
        if (other || points > 1 || digits == 0) {
            err(FormulaError::OnlyDigitsInNumber);
            return add(std::move(node));
        }
        bool ok = false;
        const double v = s.mid(start, p - start).toDouble(&ok);
        if (ok && std::isfinite(v)) {
            node.kind = NodeKind::Number;
            node.number = v;
        }
        return add(std::move(node));
    }

    // "(" expression ")" or, in a condition, "(" condition ")".
    int parseGroup(const Context &outer)
    {
        // At the depth limit the whole group is skipped, so recursion stops growing. ctx.args is
        // not inherited from the outer context. A ';' inside a group is therefore no terminator,
        // and "(1;2)" reports SignInWrongPlace.
        if (depth >= MaxDepth) {
            err(FormulaError::NestingError);
            skipGroup();
            return invalid();
        }
        ++p;   // "("
        if (peek() == u')') {
            err(FormulaError::EmptyParentheses);
            ++p;
            return invalid();
        }
        ++depth;
        Context ctx;
        ctx.closeParen = true;
        ctx.condition = outer.condition;
        const int inner = outer.condition ? parseCondition(ctx) : parseExpr(ctx);
        --depth;
        if (peek() == u')')
            ++p;
        else
            err(FormulaError::MissingClosingParenthesis);
        // A missing ')' is reported but the inner node is kept. Only an empty inner expression is
        // replaced by an Invalid node.
        return inner < 0 ? invalid() : inner;
    }

    int parseCall(const Context &)
    {
        const int start = p;
        while (p < n && isNameChar(s.at(p).unicode()))
            ++p;
        const QString name = s.mid(start, p - start);
        // Names longer than five characters are never found, and digits belong to the name, so
        // "SIN1" is an unknown function. The argument list of an unknown function is still parsed,
        // without a function, so errors inside it are reported as well.
        const FunctionInfo *fn = findFunction(name);
        if (!fn) {
            err(FormulaError::UnknownFunction);
            if (peek() == u'(') {
                if (depth >= MaxDepth) {
                    err(FormulaError::NestingError);
                    skipGroup();
                } else {
                    parseArguments(nullptr);
                }
            }
            return invalid();
        }
        // After blanks are removed, "SIN" at the end of the text and "SIN 1" (which becomes
        // "SIN1") do not both reach this point. Only a name followed by something other than '('
        // or nothing at all gets here.
        if (atEnd()) {
            err(FormulaError::FunctionNeedsArgument);
            return invalid();
        }
        if (peek() != u'(') {
            err(FormulaError::FunctionNeedsArgument);
            return invalid();
        }
        if (p + 1 < n && s.at(p + 1) == u')') {
            err(FormulaError::FunctionNeedsParameter);
            err(FormulaError::EmptyParentheses);
            p += 2;
            return invalid();
        }
        if (depth >= MaxDepth) {
            err(FormulaError::NestingError);
            skipGroup();
            return invalid();
        }
        Node node;
        node.kind = NodeKind::Call;
        node.type = ValueType::Number;
        node.fn = fn;
        // A missing argument or a wrong count makes the call Invalid but leaves it typed Number.
        // Expressions around the call go on being type-checked.
        node.children = parseArguments(fn);
        for (int a : node.children)
            if (a < 0)
                node.kind = NodeKind::Invalid;
        if (int(node.children.size()) != fn->argCount)
            node.kind = NodeKind::Invalid;
        return add(std::move(node));
    }

    // p is on "(". Reads the arguments up to the closing ")".
    std::vector<int> parseArguments(const FunctionInfo *fn)
    {
        std::vector<int> args;
        ++p;   // "("
        ++depth;
        Context ctx;
        ctx.closeParen = true;
        ctx.args = true;
        bool closed = false;
        while (true) {
            const int index = int(args.size());
            const bool isCondition = fn && fn->name == QLatin1String("IF") && index == 0;
            Context argCtx = ctx;
            argCtx.condition = isCondition;
            const int before = p;
            int arg = isCondition ? parseCondition(argCtx) : parseExpr(argCtx);
            // An empty argument, as in "POWER(1;)", is stored as -1. Argument positions keep their
            // places, and MissingArgument is flagged.
            if (arg < 0)
                err(FormulaError::MissingArgument);
            else if (isCondition && typeOf(arg) == ValueType::Number)
                err(FormulaError::TypeMismatchLogical);
            else if (!isCondition && typeOf(arg) == ValueType::Truth)
                err(FormulaError::TypeMismatchLogical);
            args.push_back(arg);
            const char16_t c = peek();
            if (c == u';') {
                ++p;
                if (fn && int(args.size()) >= fn->argCount)
                    err(FormulaError::NestingError);   // a separator no call of this nesting takes
                continue;
            }
            if (c == u')') {
                ++p;
                closed = true;
                break;
            }
            // If the text ends inside the list, the loop stops and the missing ')' is reported
            // below.
            if (atEnd())
                break;
            if (p == before)   // safety: always move on
                ++p;
        }
        --depth;
        if (!closed)
            err(FormulaError::MissingClosingParenthesis);
        if (fn && int(args.size()) < fn->argCount)
            err(FormulaError::MissingArgument);
        return args;
    }

    // Logical condition: comparisons of expressions joined by & and |, with
    // the negation ~( ). Returns -1 when nothing was found.
    int parseCondition(const Context &ctx)
    {
        // Alternates between items (arithmetic expressions or ~ negations) and operator strings.
        // An empty operator string marks an invalid operator. syntaxError collects errors that
        // make the whole condition untyped.
        std::vector<int> items;
        std::vector<QString> ops;   // binary operators between items ("" = invalid)
        bool start = true;
        bool afterOperator = false;
        bool syntaxError = false;

        while (true) {
            const int before = p;
            char16_t c = peek();
            // operand position
            if (atEnd() || (c == u')' && ctx.closeParen) || (c == u';' && ctx.args)) {
                if (afterOperator) {
                    err(FormulaError::SuperfluousLogicalOperator);
                    syntaxError = true;
                }
                break;
            }
            // A logical operator where an item is due is skipped as one run. At the very start it
            // counts as superfluous, as in "&1<2"; anywhere else it counts as non-existent.
            if (isLogical(c) && c != u'~') {
                err(start ? FormulaError::SuperfluousLogicalOperator
                          : FormulaError::NonExistentLogicalOperator);
                syntaxError = true;
                while (p < n && isLogical(s.at(p).unicode()) && s.at(p) != u'~')
                    ++p;
                continue;
            }
            int item;
            if (c == u'~')
                item = parseNegation(ctx);
            else
                item = parseExpr(ctx);
            // No item could be read. The parser moves on by at least one character so the loop
            // cannot stall.
            if (item < 0) {
                if (p == before)
                    ++p;
                continue;
            }
            items.push_back(item);
            start = false;
            afterOperator = false;

            // operator position
            c = peek();
            if (atEnd() || (c == u')' && ctx.closeParen) || (c == u';' && ctx.args))
                break;
            if (!isAllowed(c)) {
                skipForbidden();
                ops.push_back(QString());
                afterOperator = false;
                continue;
            }
            // A character that is neither logical nor a terminator, such as ';' inside a nested
            // group, stands where an operator is due. It becomes an invalid operator.
            if (!isLogical(c)) {
                err(FormulaError::NonExistentLogicalOperator);
                ops.push_back(QString());
                afterOperator = true;
                if (p == before)
                    ++p;
                continue;
            }
            if (c == u'~') {
                err(FormulaError::NoLogicalOperatorBeforeNot);
                ops.push_back(QString());
                afterOperator = true;
                continue;   // the "~" is read as a negation next
            }
            // A second comparison character that differs from the first joins it. This gives "<=",
            // ">=" and "<>", and also "><", "=<" and "=>", which comparisonOf rejects. Any further
            // logical character, as in "1<<2", "1&&2" or "1<=>2", makes the operator non-existent,
            // and the rest of the run is skipped.
            QString op{QChar(c)};
            ++p;
            if (isComparison(c) && p < n && isComparison(s.at(p).unicode()) && s.at(p) != QChar(c)) {
                op += s.at(p);
                ++p;
            }
            if (p < n && isLogical(s.at(p).unicode()) && s.at(p) != u'~') {
                err(FormulaError::NonExistentLogicalOperator);
                op.clear();
                while (p < n && isLogical(s.at(p).unicode()) && s.at(p) != u'~')
                    ++p;
            }
            ops.push_back(op);
            afterOperator = true;
        }
        // A trailing operator has already been reported, so the extra entry is dropped to keep ops
        // one shorter than items.
        if (items.empty())
            return -1;
        if (ops.size() >= items.size())
            ops.resize(items.size() - 1);
        // After a syntax error every operator is blanked, so buildCondition returns an untyped
        // Invalid node. A single item is replaced the same way, because buildCondition would pass
        // it through with its type.
        if (syntaxError) {
            for (QString &op : ops)
                op.clear();
            if (items.size() == 1) {
                Node node;
                return add(std::move(node));
            }
        }
        return buildCondition(items, ops);
    }

    // "~" must be followed by a parenthesised condition. In every other case the node is Invalid
    // and TypeMismatchNot is flagged. A chain such as "~~(…)" is followed recursively up to
    // MaxDepth, so that errors further on are still found.
    int parseNegation(const Context &ctx)
    {
        ++p;   // "~"
        Node node;
        node.kind = NodeKind::Not;
        node.type = ValueType::Truth;
        if (peek() != u'(') {
            err(FormulaError::TypeMismatchNot);
            node.type = ValueType::Unknown;
            if (peek() == u'~') {
                if (depth >= MaxDepth) {
                    err(FormulaError::NestingError);
                    while (p < n && s.at(p) == u'~')
                        ++p;
                } else {
                    ++depth;
                    parseNegation(ctx);
                    --depth;
                }
                node.kind = NodeKind::Invalid;
                return add(std::move(node));
            }
            // read the operand anyway, to go on checking behind it
            Context inner = ctx;
            // The one operand after a bare "~" is read only so that parsing resumes behind it. Its
            // value never makes the node valid.
            const int operand = (atEnd() || isTerminator(peek(), ctx)) ? -1 : parseOperandOnly(inner);
            if (operand >= 0)
                node.children.push_back(operand);
            node.kind = NodeKind::Invalid;
            return add(std::move(node));
        }
        if (depth >= MaxDepth) {
            err(FormulaError::NestingError);
            skipGroup();
            node.kind = NodeKind::Invalid;
            node.type = ValueType::Unknown;
            return add(std::move(node));
        }
        ++p;
        if (peek() == u')') {
            err(FormulaError::EmptyParentheses);
            ++p;
            node.kind = NodeKind::Invalid;
            node.type = ValueType::Unknown;
            return add(std::move(node));
        }
        // The inner condition ends only at ')'. A ';' inside "~( )" is therefore not taken as an
        // argument separator.
        ++depth;
        Context inner;
        inner.closeParen = true;
        inner.condition = true;
        const int cond = parseCondition(inner);
        --depth;
        if (peek() == u')')
            ++p;
        else
            err(FormulaError::MissingClosingParenthesis);
        if (cond < 0) {
            node.kind = NodeKind::Invalid;
        } else {
            // "~(1)" negates a number, which is a type mismatch. The node still keeps the type
            // Truth, so the expressions around it are checked as logical.
            if (typeOf(cond) == ValueType::Number)
                err(FormulaError::TypeMismatchLogical);
            node.children.push_back(cond);
        }
        return add(std::move(node));
    }

    // One operand without operators, for error recovery after a bare "~".
    int parseOperandOnly(const Context &ctx)
    {
        const char16_t c = peek();
        if (c == u'(' || c == u'@' || isDigit(c) || c == u'.' || (c >= u'A' && c <= u'Z'))
            return parseOperand(ctx);
        return -1;
    }

    // A false result makes buildCondition replace the whole condition with an Invalid node. The
    // textual scan has already reported "><", "=<" and "=>".
    static bool comparisonOf(const QString &op, CmpOp *out)
    {
        if (op == QLatin1String("<")) *out = CmpOp::Less;
        else if (op == QLatin1String(">")) *out = CmpOp::Greater;
        else if (op == QLatin1String("=")) *out = CmpOp::Equal;
        else if (op == QLatin1String("<>")) *out = CmpOp::NotEqual;
        else if (op == QLatin1String("<=")) *out = CmpOp::LessEq;
        else if (op == QLatin1String(">=")) *out = CmpOp::GreaterEq;
        else if (op == QLatin1String("><") || op == QLatin1String("=<") || op == QLatin1String("=>")) {
            *out = CmpOp::Equal;   // not an operator; reported by the text scan
            return false;
        } else
            return false;
        return true;
    }

    // Comparisons bind tighter than "&", which binds tighter than "|". Trace "a<b&c=d|e>f": a<b
    // and c=d close into an And at "|", and e>f closes at the end. The result is Or(And(a<b, c=d),
    // e>f).
    int buildCondition(const std::vector<int> &items, const std::vector<QString> &ops)
    {
        if (items.size() == 1)
            return items.front();
        for (const QString &op : ops)
            if (op.isEmpty())
                return invalid();   // not typed: the operators are already reported
        bool broken = false;
        // Comparisons bind tighter than "&", which binds tighter than "|".
        std::vector<int> ands;     // operands of the current "&" group
        std::vector<int> ors;
        Node cmp;
        cmp.kind = NodeKind::Compare;
        cmp.children.push_back(items[0]);
        auto closeCompare = [&]() -> int {
            // A comparison group with one child passes the item through untouched, such as a
            // parenthesised condition used directly as an operand of "&".
            if (cmp.children.size() == 1) {
                const int only = cmp.children.front();
                cmp = Node();
                cmp.kind = NodeKind::Compare;
                return only;
            }
            // If either side has an unknown type, the comparison cannot be typed and becomes an
            // Invalid node.
            for (int child : cmp.children)
                if (typeOf(child) == ValueType::Unknown) {
                    cmp = Node();
                    cmp.kind = NodeKind::Compare;
                    return invalid();
                }
            // typed left to right: each comparison needs sides of one type
            ValueType left = typeOf(cmp.children[0]);
            for (size_t i = 1; i < cmp.children.size(); ++i) {
                const ValueType right = typeOf(cmp.children[i]);
                if (left != ValueType::Unknown && right != ValueType::Unknown && left != right)
                    err(FormulaError::TypeMismatchLogical);
                left = ValueType::Truth;
            }
            cmp.type = ValueType::Truth;
            const int i = add(std::move(cmp));
            cmp = Node();
            cmp.kind = NodeKind::Compare;
            return i;
        };
        auto closeAnd = [&]() -> int {
            if (ands.size() == 1) {
                const int i = ands.front();
                ands.clear();
                return i;
            }
            Node node;
            node.kind = NodeKind::And;
            node.type = ValueType::Truth;
            // "&" needs truth operands. In "1&2<3" the bare 1 is a number and is reported.
            for (int a : ands)
                if (typeOf(a) == ValueType::Number)
                    err(FormulaError::TypeMismatchLogical);
            node.children = ands;
            ands.clear();
            return add(std::move(node));
        };
        for (size_t i = 0; i < ops.size(); ++i) {
            const QString &op = ops[i];
            const int next = items[i + 1];
            CmpOp c;
            if (op.isEmpty()) {
                broken = true;
                cmp.children.push_back(next);
                cmp.cmps.push_back(CmpOp::Equal);
            } else if (op == QLatin1String("&")) {
                ands.push_back(closeCompare());
                cmp.children.push_back(next);
            } else if (op == QLatin1String("|")) {
                ands.push_back(closeCompare());
                ors.push_back(closeAnd());
                cmp.children.push_back(next);
            } else {
                if (!comparisonOf(op, &c))
                    broken = true;
                cmp.children.push_back(next);
                cmp.cmps.push_back(c);
            }
        }
        ands.push_back(closeCompare());
        ors.push_back(closeAnd());
        int result;
        if (ors.size() == 1) {
            result = ors.front();
        } else {
            Node node;
            node.kind = NodeKind::Or;
            node.type = ValueType::Truth;
            for (int o : ors)
                if (typeOf(o) == ValueType::Number)
                    err(FormulaError::TypeMismatchLogical);
            node.children = ors;
            result = add(std::move(node));
        }
        // An unreadable comparison operator leaves the whole condition untyped, even though the
        // tree was built.
        if (broken) {
            Node node;   // not typed: the operators are already reported
            return add(std::move(node));
        }
        return result;
    }
};

} // namespace

// ------------------------------------------------------------------ checker

QString rewriteForDisplay(const QString &text)
{
    // Every operator between the first and the last character gets a blank
    // on each side, unless the character before it is a blank (which is the
    // case right after an operator that was spaced out).
    const int n = int(text.size());
    // Worked example: "1+2*3" becomes "1 + 2 * 3". The first and last characters are never spaced,
    // so "-1" stays as it is. checkFormula passes text without blanks, so the blank test matters
    // only for other callers.
    QString out;
    out.reserve(n + n / 2 + 4);
    bool previousSpaced = false;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool op = isArith(c) || isLogical(c) || c == u';';
        const bool precededByBlank = previousSpaced || (i > 0 && text.at(i - 1) == u' ');
        if (op && i >= 1 && i <= n - 2 && !precededByBlank) {
            out += QLatin1Char(' ');
            out += QChar(c);
            if (text.at(i + 1) != u' ')
                out += QLatin1Char(' ');
            previousSpaced = text.at(i + 1) != u' ';
        } else {
            out += QChar(c);
            previousSpaced = false;
        }
    }
    return out;
}

FormulaCheck checkFormula(const QString &formula, const TmaPredicate &isKnownTma)
{
    FormulaCheck result;
    // An empty formula is checked as "0", so it is valid.
    QString text = formula.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("0");
    text = asciiUpper(text);

    // A blank or line break between two characters of one token.
    {
        const int n = int(text.size());
        for (int i = 0; i < n; ++i) {
            if (!isLetterOrDigit(text.at(i).unicode()))
                continue;
            int j = i + 1;
            while (j < n && isSeparator(text.at(j).unicode()))
                ++j;
            if (j > i + 1 && j < n && isLetterOrDigit(text.at(j).unicode())) {
                result.errors << FormulaError::BlankInsideToken;
                return result;
            }
            // Jumps over the separators just scanned, so each gap is examined once.
            i = j - 1;
        }
    }

    // These flags come from character scans of the text without blanks. They are merged with the
    // parser's own flags, and an error found by both is listed once.
    bool errs[FormulaErrorCount] = {};
    QString compact;
    compact.reserve(text.size());
    for (QChar c : std::as_const(text)) {
        if (isSeparator(c.unicode()))
            continue;
        compact += c;
        if (!isAllowed(c.unicode()))
            errs[int(FormulaError::ForbiddenCharacter)] = true;
    }

    const int n = int(compact.size());
    for (int i = 0; i + 1 < n; ++i) {
        const char16_t a = compact.at(i).unicode();
        const char16_t b = compact.at(i + 1).unicode();
        if (a == u'(' && b == u')')
            errs[int(FormulaError::EmptyParentheses)] = true;
        // ')' directly followed by '(' or by a letter or digit has no operator between them.
        if (a == u')' && (b == u'(' || isLetterOrDigit(b)))
            errs[int(FormulaError::OperatorExpectedAfterParenthesis)] = true;
        if ((a == u'>' && b == u'<') || (a == u'=' && b == u'<') || (a == u'=' && b == u'>'))
            errs[int(FormulaError::NotALogicalOperator)] = true;
    }

    result.display = rewriteForDisplay(compact);
    result.displayRewritten = true;

    // The parser sees the text without blanks or line breaks, so separators never reach it.
    Parser parser(compact, isKnownTma);
    parser.parseFormula();
    // Errors are emitted in enum order, not in the order they occur in the text.
    for (int i = 0; i < FormulaErrorCount; ++i)
        if (errs[i] || parser.errs[i])
            result.errors << FormulaError(i);
    return result;
}

// Known TMAs are trimmed and upper-cased because the parser compares against upper-case names read
// from upper-cased text.
FormulaCheck checkFormula(const QString &formula, const QSet<QString> &knownTmas)
{
    QSet<QString> upper;
    for (const QString &t : knownTmas)
        upper.insert(asciiUpper(t.trimmed()));
    return checkFormula(formula, [&upper](const QString &tma) { return upper.contains(tma); });
}

// ------------------------------------------------------------ editing tools

RemoveLastResult removeLastElement(const QString &formula, const TmaPredicate &isOperand)
{
    // If the last character is not a letter, digit or '@', only that character is removed.
    // Otherwise the whole trailing run goes. For "1+@AB12" that removes "@AB12", and isOperand is
    // asked about "AB12", the run without its first character. A run of length one is never
    // reported as an operand.
    RemoveLastResult r;
    r.formula = formula;
    if (formula.isEmpty())
        return r;
    int i = int(formula.size());
    if (!isLetterOrDigit(formula.at(i - 1).unicode())) {
        r.formula.chop(1);
        return r;
    }
    while (i > 0 && isLetterOrDigit(formula.at(i - 1).unicode()))
        --i;
    const QString run = formula.mid(i);
    r.formula.truncate(i);
    if (run.size() > 1 && isOperand && isOperand(run.mid(1)))
        r.removedOperand = run.mid(1);
    return r;
}

QString formulaHint(const QString &formula, int pos,
                    const std::function<std::optional<QString>(const QString &tma)> &operandName)
{
    // The run around pos takes letters, digits, '@', ',' and '.'. A run starting with a digit, ','
    // or '.' is a number, and one starting with '@' is looked up by its TMA. Any other run is
    // matched against the function names without regard to ASCII case.
    auto inRun = [](QChar c) { return isLetterOrDigit(c.unicode()) || c == u',' || c == u'.'; };
    if (pos < 0 || pos >= formula.size() || !inRun(formula.at(pos)))
        return QString();
    int b = pos, e = pos + 1;
    while (b > 0 && inRun(formula.at(b - 1)))
        --b;
    while (e < formula.size() && inRun(formula.at(e)))
        ++e;
    const QString run = formula.mid(b, e - b);
    const QChar first = run.at(0);
    if (isDigit(first.unicode()) || first == u',' || first == u'.')
        return QStringLiteral("Это просто число!");
    if (first == u'@') {
        const std::optional<QString> name = operandName ? operandName(run.mid(1)) : std::nullopt;
        return name ? *name : QStringLiteral("Неизвестный (неправильный) номер TMA.");
    }
    if (const FunctionInfo *f = findFunction(run))
        return f->help;
    return QString();
}

QString signButtonText(const QString &caption)
{
    // Parentheses are inserted bare; every other sign is padded with blanks on both sides.
    if (caption == QLatin1String("(") || caption == QLatin1String(")"))
        return caption;
    return QLatin1Char(' ') + caption + QLatin1Char(' ');
}

QString menuOperatorFromCaption(const QString &caption)
{
    // A comparison character in the second-to-last place marks a two-character operator. For
    // example a caption ending in "<=" gives "<=", while "a <" gives "<" because its
    // second-to-last character is a blank.
    const int n = int(caption.size());
    if (n == 0)
        return QString();
    if (n >= 2 && isComparison(caption.at(n - 2).unicode()))
        return caption.right(2);
    return caption.right(1);
}

// The text must consist of digits and at most one '.', with at least one digit. So "" and "." are
// refused, and "12." and ".5" are accepted.
bool numberDialogIsNumber(const QString &text)
{
    int digits = 0, points = 0;
    for (QChar c : text) {
        if (isDigit(c.unicode()))
            ++digits;
        else if (c == u'.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

// A point may be added only while the result still reads as a number. "12" allows it; "1.2" and ""
// do not.
bool numberDialogMayAppendPoint(const QString &text)
{
    return numberDialogIsNumber(text + QLatin1Char('.'));
}

// ----------------------------------------------------------- server errors

QString evaluationErrorsText(const QString &errorLetters, const QDateTime &errorTime)
{
    // Texts appear in this fixed order of letters, whatever order the server sends them in.
    // Letters not in the list add no text, but any non-blank letters still add the line with the
    // time of the last error.
    static const char16_t order[] = {u'Z', u'T', u'E', u'N', u'F', u'B'};
    static const QString texts[] = {
        QStringLiteral("Деление на нуль"),
        QStringLiteral("Невозможный тип в логической операции! "),
        QStringLiteral("Вами используется несуществующая операция! "),
        QStringLiteral("Ошибка при вычислении расчета! "),
        QStringLiteral("Ошибка при разборке стека с вещественными данными! "),
        QStringLiteral("Ошибка при разборке стека с логическими данными! "),
    };
    const QString letters = errorLetters.trimmed();
    QString out;
    for (size_t i = 0; i < std::size(order); ++i)
        if (letters.contains(QChar(order[i])))
            out += texts[i] + QStringLiteral("\n\r");
    if (!letters.isEmpty())
        out += QStringLiteral("Время записи последней ошибки : ") + errorTime.date().toString(QStringLiteral("dd.MM.yyyy"))
               + QStringLiteral("  ") + QChar(0x0432) + QLatin1Char(' ')
               + errorTime.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('.');
    return out;
}

// ---------------------------------------------------------------- evaluator

namespace {

// Comparisons and logical nodes set both fields, with number 1 or 0. Arithmetic nodes set only
// number.
struct Value {
    bool truth = false;
    double number = 0;
};

// Walks the parsed nodes recursively from a given index and reads Signal values from a map filled
// beforehand. The first failure's message is kept in error.
class Evaluator {
public:
    Evaluator(const std::vector<Node> &nodes, const QHash<QString, double> &values)
        : nodes(nodes), values(values) {}

    QString error;

    bool eval(int i, Value &out)
    {
        if (i < 0)
            return fail(QStringLiteral("Ошибка при вычислении расчета! "));
        const Node &node = nodes[size_t(i)];
        switch (node.kind) {
        case NodeKind::Invalid:
            return fail(QStringLiteral("Ошибка при вычислении расчета! "));
        case NodeKind::Number:
            out.number = node.number;
            return true;
        case NodeKind::Signal:
            // A TMA missing from the map reads as 0. evaluateFormula puts every Signal's value in
            // before evaluating, so that path is not taken from there.
            out.number = values.value(node.tma);
            return true;
        case NodeKind::Sum: {
            double acc = 0;
            for (size_t k = 0; k < node.children.size(); ++k) {
                Value v;
                if (!eval(node.children[k], v))
                    return false;
                // Each child carries its own sign, including the first. So −a + b starts from 0
                // and subtracts a.
                acc = node.ops[k] == u'-' ? acc - v.number : acc + v.number;
            }
            return finite(acc, out);
        }
        case NodeKind::Product: {
            double acc = 1;
            for (size_t k = 0; k < node.children.size(); ++k) {
                Value v;
                if (!eval(node.children[k], v))
                    return false;
                // Only division by exactly 0 fails with "Деление на нуль". A result that overflows
                // fails later in finite.
                if (node.ops[k] == u'/') {
                    if (v.number == 0)
                        return fail(QStringLiteral("Деление на нуль"));
                    acc /= v.number;
                } else {
                    acc *= v.number;
                }
            }
            return finite(acc, out);
        }
        // Each comparison's result becomes 1 or 0 and is the left side of the next one. So "3>2>1"
        // first gives true (1), then 1>1 is false, and the chain is false.
        case NodeKind::Compare: {
            Value left;
            if (!eval(node.children[0], left))
                return false;
            double l = left.number;
            bool result = true;
            for (size_t k = 1; k < node.children.size(); ++k) {
                Value right;
                if (!eval(node.children[k], right))
                    return false;
                const double r = right.number;
                bool t = false;
                switch (node.cmps[k - 1]) {
                case CmpOp::Less: t = l < r; break;
                case CmpOp::Greater: t = l > r; break;
                case CmpOp::Equal: t = l == r; break;
                case CmpOp::NotEqual: t = l != r; break;
                case CmpOp::LessEq: t = l <= r; break;
                case CmpOp::GreaterEq: t = l >= r; break;
                }
                result = t;
                l = t ? 1 : 0;
            }
            out.truth = result;
            out.number = result ? 1 : 0;
            return true;
        }
        // All children are evaluated; there is no short-circuit. An error in any operand fails the
        // whole And or Or.
        case NodeKind::And:
        case NodeKind::Or: {
            const bool isAnd = node.kind == NodeKind::And;
            bool acc = isAnd;
            for (int c : node.children) {
                Value v;
                if (!eval(c, v))
                    return false;
                acc = isAnd ? (acc && v.truth) : (acc || v.truth);
            }
            out.truth = acc;
            out.number = acc ? 1 : 0;
            return true;
        }
        case NodeKind::Not: {
            Value v;
            // A Not without an operand fails with the general message. A failing operand keeps the
            // message it already set.
            if (node.children.empty() || !eval(node.children[0], v))
                return node.children.empty() ? fail(QStringLiteral("Ошибка при вычислении расчета! ")) : false;
            out.truth = !v.truth;
            out.number = out.truth ? 1 : 0;
            return true;
        }
        case NodeKind::Call:
            return call(node, out);
        }
        return fail(QStringLiteral("Ошибка при вычислении расчета! "));
    }

private:
    const std::vector<Node> &nodes;
    const QHash<QString, double> &values;

    // Only the first message is kept, so the innermost failure is what the caller sees.
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
    bool finite(double v, Value &out)
    {
        if (!std::isfinite(v))
            return fail(QStringLiteral("Ошибка при вычислении расчета! "));
        out.number = v;
        return true;
    }
    bool domain() { return fail(QStringLiteral("Ошибка при вычислении расчета! ")); }

    // digits is truncated toward zero. Worked examples: ROUND(3.14159;2) scales to 314.159, rounds
    // to 314 and gives 3.14. ROUND(1234;-2) scales by 0.01 to 12.34 and gives 1200. std::round
    // rounds halves away from zero, so ROUND(2.5;0) is 3. Extreme digit counts, or a product that
    // overflows, return x unchanged, or 0 for digits below -300.
    static double scaleDigits(double x, double digits, bool round)
    {
        const double d = std::trunc(digits);
        if (d > 300)
            return x;
        if (d < -300)
            return 0;
        const double f = std::pow(10.0, d);
        const double scaled = x * f;
        if (!std::isfinite(scaled))
            return x;
        const double r = round ? std::round(scaled) : std::trunc(scaled);
        return r / f;
    }

    bool call(const Node &node, Value &out)
    {
        const QString &name = node.fn->name;
        // IF evaluates its condition and then only the branch it selects. The other branch cannot
        // fail, but its operands still needed values in evaluateFormula.
        if (name == QLatin1String("IF")) {
            Value cond;
            if (!eval(node.children[0], cond))
                return false;
            return eval(node.children[cond.truth ? 1 : 2], out);
        }
        // Every argument is evaluated before the function is chosen. An argument's failure
        // therefore wins over the function's own checks.
        double a[3] = {0, 0, 0};
        for (size_t k = 0; k < node.children.size() && k < 3; ++k) {
            Value v;
            if (!eval(node.children[k], v))
                return false;
            a[k] = v.number;
        }
        const double x = a[0], y = a[1];
        double r = 0;
        if (name == QLatin1String("TANH")) r = std::tanh(x);
        else if (name == QLatin1String("POWER")) {
            // Zero to a negative power is reported as division by zero. A negative base with a
            // fractional exponent, such as POWER(-8;0.5), fails with the general message.
            if (x == 0 && y < 0)
                return fail(QStringLiteral("Деление на нуль"));
            if (x < 0 && y != std::trunc(y))
                return domain();
            r = std::pow(x, y);
        } else if (name == QLatin1String("ABS")) r = std::fabs(x);
        else if (name == QLatin1String("CEIL")) r = std::ceil(x);
        else if (name == QLatin1String("COS")) r = std::cos(x);
        else if (name == QLatin1String("COSH")) r = std::cosh(x);
        else if (name == QLatin1String("EXP")) r = std::exp(x);
        else if (name == QLatin1String("FLOOR")) r = std::floor(x);
        else if (name == QLatin1String("LN")) {
            if (x <= 0)
                return domain();
            r = std::log(x);
        } else if (name == QLatin1String("SIGN")) r = x > 0 ? 1 : (x < 0 ? -1 : 0);
        else if (name == QLatin1String("SIN")) r = std::sin(x);
        else if (name == QLatin1String("SINH")) r = std::sinh(x);
        else if (name == QLatin1String("SQRT")) {
            if (x < 0)
                return domain();
            r = std::sqrt(x);
        } else if (name == QLatin1String("TAN")) r = std::tan(x);
        else if (name == QLatin1String("LOG")) {
            // logarithm of y to the base x
            if (x <= 0 || x == 1 || y <= 0)
                return domain();
            // The base is x and the argument is y, so LOG(2;8) gives 3.
            r = std::log(y) / std::log(x);
        } else if (name == QLatin1String("MOD")) r = y == 0 ? x : std::fmod(x, y);
        else if (name == QLatin1String("ROUND")) r = scaleDigits(x, y, true);
        else if (name == QLatin1String("TRUNC")) r = scaleDigits(x, y, false);
        else
            return domain();
        return finite(r, out);
    }
};

} // namespace

std::optional<double> evaluateFormula(const QString &formula,
                                      const std::function<std::optional<double>(const QString &tma)> &valueOf,
                                      QString *error)
{
    // Every failure path sets error, when one is given, and returns an empty result.
    auto report = [error](const QString &message) {
        if (error)
            *error = message;
        return std::optional<double>();
    };
    // The check accepts every TMA. Unknown operands are caught below, through valueOf, and
    // reported with their name.
    const FormulaCheck check = checkFormula(formula, [](const QString &) { return true; });
    if (!check.ok())
        return report(check.message());

    // The text is prepared as in checkFormula: trimmed, "0" when empty, separators dropped and
    // upper-cased. That lets the parse here match the one that was checked.
    QString text = formula.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("0");
    QString parsed;
    parsed.reserve(text.size());
    for (QChar c : std::as_const(text))
        if (!isSeparator(c.unicode()))
            parsed += QChar(asciiUpper(c.unicode()));
    Parser parser(parsed, [](const QString &) { return true; });
    parser.parseFormula();

    // Every operand must have a value, whichever branch the formula takes.
    QHash<QString, double> values;
    // Every distinct Signal in the tree is looked up once, including those in an IF branch that
    // will not be taken. The first operand without a finite value stops the evaluation, and its
    // TMA is named in the error.
    for (const Node &node : parser.nodes) {
        if (node.kind != NodeKind::Signal || values.contains(node.tma))
            continue;
        const std::optional<double> v = valueOf ? valueOf(node.tma) : std::nullopt;
        if (!v || !std::isfinite(*v))
            return report(QStringLiteral("Неизвестный (неправильный) номер TMA.") + QStringLiteral(" @") + node.tma);
        values.insert(node.tma, *v);
    }
    Evaluator evaluator(parser.nodes, values);
    Value result;
    // A root of -1 or an Invalid node makes eval fail with the general message.
    if (!evaluator.eval(parser.root, result))
        return report(evaluator.error);
    if (error)
        error->clear();
    // The number of the root value is returned. A truth-valued root would give 1 or 0.
    return result.number;
}

} // namespace sig
