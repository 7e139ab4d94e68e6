/*
 * Translates one Oracle SQL statement into the text that the SQLite or PostgreSQL backend runs,
 * and reports what kind of statement it is. Translator::run tokenizes the text and nests
 * parentheses and CASE ... END into a tree with buildTree. It then runs the passes in a fixed
 * order: nameItems, rewriteTokens, rewriteConcat, the query, write or DDL pass, and
 * checkLeftovers; on PostgreSQL pgRewrite and pgCheckRoutines follow, and serialize numbers the
 * binds. Translator state collects called routines, FOR UPDATE, generated subquery names and
 * client-side calls across the passes. Unsupported constructs throw DbError through fail (code
 * 3001); syntax errors use Oracle's own error numbers.
 */
#include "platform/db/dialect.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace db::dialect {

SchemaInfo::~SchemaInfo() = default;

// Upper-cases the name and turns each dot into two underscores, so "auto_hour.account_balans"
// becomes "AUTO_HOUR__ACCOUNT_BALANS", one plain SQL identifier; routineOf maps such a name back
// by comparing against the routines recorded for the statement.
QString sqlFunctionName(const QString &routineName)
{
    QString n = routineName.toUpper();
    n.replace(QLatin1Char('.'), QLatin1String("__"));
    return n;
}

namespace {

// ---------------------------------------------------------------- tokens

enum class K { Word, QWord, Num, Str, Bind, Op, Group, Case };

// After buildTree, parentheses exist only as Group nodes, and a CASE with its END only as a Case
// node; the contents sit in kids. The single token "(+)" stays an Op.
struct Node {
    K k = K::Op;
    QString s;                 // Word: upper case; QWord/Str: with quotes; Bind: upper name; Op: text
    std::vector<Node> kids;    // Group: inside the parentheses; Case: between CASE and END

    bool isWord(const char *w) const { return k == K::Word && s == QLatin1String(w); }
    bool isOp(const char *o) const { return k == K::Op && s == QLatin1String(o); }
};

using Nodes = std::vector<Node>;

// Small constructors the rewrite passes use to splice new pieces into a tree.
Node word(const QString &w) { Node n; n.k = K::Word; n.s = w; return n; }
Node op(const QString &o) { Node n; n.k = K::Op; n.s = o; return n; }
Node num(const QString &v) { Node n; n.k = K::Num; n.s = v; return n; }
Node group(Nodes kids) { Node n; n.k = K::Group; n.kids = std::move(kids); return n; }

// The set is built once on first use. isKeyword consults it so these words are never taken as
// aliases, operands, table names or call names (serialize puts a blank between a keyword and a
// following group).
const QSet<QString> &keywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char *w : {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "IS", "IN", "LIKE",
                              "BETWEEN", "WHEN", "THEN", "ELSE", "END", "ON", "JOIN", "LEFT", "RIGHT",
                              "FULL", "INNER", "OUTER", "CROSS", "NATURAL", "BY", "ORDER", "GROUP",
                              "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "DISTINCT", "ALL",
                              "UNIQUE", "SET", "VALUES", "INTO", "ASC", "DESC", "ESCAPE", "EXISTS",
                              "PRIOR", "INSERT", "UPDATE", "DELETE", "CREATE", "TABLE", "INDEX",
                              "DROP", "ALTER", "WITH", "FOR", "NULLS", "USING", "CONNECT", "START",
                              "ANY", "SOME", "CASE", "DEFAULT", "PRIMARY", "KEY", "CONSTRAINT",
                              "REFERENCES", "CHECK", "BEGIN", "DECLARE", "NOWAIT", "OF"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

bool isKeyword(const Node &n) { return n.k == K::Word && keywords().contains(n.s); }

// Characters that continue an identifier or a bind name after its first character.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#'); }

// One instance translates one statement through a single run(); its members carry results from one
// pass to the next.
class Translator {
public:
    Translator(const QString &text, SchemaInfo *schema, Target target)
        : m_text(text), m_schema(schema), m_pg(target == Target::Postgres) {}
    Translation run();

private:
    // Every unsupported construct ends here. The DbError carries the backend-specific
    // "unimplemented feature" prefix plus what, the whole statement text and code 3001. Because it
    // is [[noreturn]], callers can use it as the last step of a branch.
    [[noreturn]] void fail(const QString &what) const
    {
        throw DbError((m_pg ? QStringLiteral("ORA-03001: unimplemented feature on PostgreSQL: ")
                            : QStringLiteral("ORA-03001: unimplemented feature on the embedded database: "))
                          + what,
                      m_text, 3001);
    }

    std::vector<Node> tokenize();
    Nodes buildTree(const std::vector<Node> &toks, size_t &pos, bool inGroup, bool inCase);
    // With params (PostgreSQL), bind variables become $1, $2, ... in order
    // of first appearance and their names are appended to params.
    QString serialize(const Nodes &nodes, QStringList *params = nullptr) const;
    void pgRewrite(Nodes &list);
    void pgTypes(Nodes &col);
    void pgClientCalls(Nodes &list);
    void pgCheckRoutines(const Nodes &list);
    QString routineOf(const Node &n) const;
    static QString oracleName(const Nodes &nodes);

    void nameItems(Nodes &list);
    void rewriteTokens(Nodes &list, bool ddl);
    void rewriteConcat(Nodes &list);
    void checkLeftovers(const Nodes &list);

    // One table or subquery of a FROM list. For a subquery, table is empty and subColumns maps its
    // output column names to their kinds; a subquery that selects * is recorded under "*".
    struct FromItem {
        QString alias;   // upper case, the name the item is referred to by
        QString table;   // upper case; empty for a subquery
        QHash<QString, ItemKind> subColumns;
    };
    // Scopes chain through parent, so columnType can resolve a column of a correlated subquery
    // against the FROM lists of the enclosing queries, innermost first.
    struct Scope {
        std::vector<FromItem> items;
        const Scope *parent = nullptr;
    };

    std::vector<std::pair<QString, ItemKind>> processSelect(Nodes &list, const Scope *outer);
    std::vector<std::pair<QString, ItemKind>> processSimpleSelect(Nodes &list, const Scope *outer);
    void walk(Nodes &list, const Scope *scope);
    std::vector<FromItem> parseFromItems(const Nodes &from, const Scope *outer, bool *ansi);

    QString columnType(const QString &qualifier, const QString &column, const Scope *scope) const;
    bool isDateExpr(const Nodes &expr, const Scope *scope) const;
    bool isDateTerm(const Nodes &term, const Scope *scope) const;
    void fixDateText(Nodes &list, const Scope *scope) const;

    Translation block(const std::vector<Node> &toks);
    void enforceColumnTypes(Nodes &tree, const QString &table);
    std::optional<Nodes> wrapForColumn(const Nodes &expr, const QString &table, const QString &column);
    void ddl(Nodes &list);

    QString m_text;
    SchemaInfo *m_schema;
    // Routine names as the statement wrote them, qualified or bare, appended by rewriteTokens;
    // duplicates are removed when run() copies them out.
    QStringList m_routines;
    bool m_forUpdate = false;
    bool m_pg = false;
    // Counter for the generated names of unnamed FROM subqueries on PostgreSQL; it is shared by
    // every level of the statement, so ZZ_Q1, ZZ_Q2 ... never repeat.
    int m_subqueries = 0;
    bool m_inBlock = false;   // the calls of a block run in the client themselves
    // A routine call that pgClientCalls lifted out of a query, to be evaluated by the client and
    // bound under param.
    struct PendingCall {
        QString param;
        QString routine;
        Nodes args;
    };
    std::vector<PendingCall> m_clientCalls;
};

// ---------------------------------------------------------------- tokenizer

std::vector<Node> Translator::tokenize()
{
    // Scans m_text once, left to right. Blanks and comments produce no tokens. Words and bind
    // names are upper-cased. Literals and quoted names keep their quotes and their text exactly as
    // written, so serialize can write them back unchanged.
    std::vector<Node> out;
    const QString &t = m_text;
    const int n = int(t.size());
    int i = 0;
    auto skipBlanks = [&](int j) {
        while (j < n && t[j].isSpace())
            ++j;
        return j;
    };
    while (i < n) {
        const QChar c = t[i];
        if (c.isSpace()) { ++i; continue; }
        // A "--" comment runs to the end of the line; the newline itself is skipped as a blank on
        // the next round.
        if (c == QLatin1Char('-') && i + 1 < n && t[i + 1] == QLatin1Char('-')) {
            while (i < n && t[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
            const int e = int(t.indexOf(QLatin1String("*/"), i + 2));
            if (e < 0)
                fail(QStringLiteral("unterminated comment"));
            i = e + 2;
            continue;
        }
        // In a string literal a doubled quote is an escaped quote, so 'it''s' is one Str token of
        // seven characters. A missing closing quote throws ORA-01756 with code 1756.
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw DbError(QStringLiteral("ORA-01756: quoted string not properly terminated"), m_text, 1756);
                if (t[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && t[j + 1] == QLatin1Char('\'')) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            Node nd; nd.k = K::Str; nd.s = t.mid(i, j - i + 1);
            out.push_back(nd);
            i = j + 1;
            continue;
        }
        // A quoted identifier ends at the next double quote and keeps its case and quotes; without
        // a closing quote ORA-01740 is thrown.
        if (c == QLatin1Char('"')) {
            const int e = int(t.indexOf(QLatin1Char('"'), i + 1));
            if (e < 0)
                throw DbError(QStringLiteral("ORA-01740: missing double quote in identifier"), m_text, 1740);
            Node nd; nd.k = K::QWord; nd.s = t.mid(i, e - i + 1);
            out.push_back(nd);
            i = e + 1;
            continue;
        }
        // A number is digits, an optional fraction and an optional exponent. A dot followed by a
        // second dot is not read as a fraction. The exponent is taken only when a digit follows
        // "e", so "1e" gives the number 1 and then the word E. Examples: ".5" becomes "0.5" and
        // "5." becomes "5".
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && t[i + 1].isDigit())) {
            int j = i;
            while (j < n && t[j].isDigit()) ++j;
            if (j < n && t[j] == QLatin1Char('.') && !(j + 1 < n && t[j + 1] == QLatin1Char('.'))) {
                ++j;
                while (j < n && t[j].isDigit()) ++j;
            }
            if (j < n && (t[j] == QLatin1Char('e') || t[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (t[k] == QLatin1Char('+') || t[k] == QLatin1Char('-'))) ++k;
                if (k < n && t[k].isDigit()) {
                    j = k;
                    while (j < n && t[j].isDigit()) ++j;
                }
            }
            QString v = t.mid(i, j - i);
            if (v.startsWith(QLatin1Char('.')))
                v.prepend(QLatin1Char('0'));
            if (v.endsWith(QLatin1Char('.')))
                v.chop(1);
            out.push_back(num(v));
            i = j;
            continue;
        }
        // Unquoted names are folded to upper case ("select" becomes SELECT), as Oracle folds them;
        // keyword tests later compare against upper-case text.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isIdentChar(t[j])) ++j;
            out.push_back(word(t.mid(i, j - i).toUpper()));
            i = j;
            continue;
        }
        // A colon followed by an identifier character starts a bind variable; ":=" is the
        // assignment used in blocks; any other colon fails.
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && isIdentChar(t[i + 1])) {
                int j = i + 1;
                while (j < n && isIdentChar(t[j])) ++j;
                Node nd; nd.k = K::Bind; nd.s = t.mid(i + 1, j - i - 1).toUpper();
                out.push_back(nd);
                i = j;
                continue;
            }
            if (i + 1 < n && t[i + 1] == QLatin1Char('=')) { out.push_back(op(QStringLiteral(":="))); i += 2; continue; }
            fail(QStringLiteral("stray ':'"));
        }
        // "(+)" with optional blanks inside, such as "( + )", becomes one Op token, so buildTree
        // never turns it into a group. Any other "(" falls through to the single-character
        // operators below.
        if (c == QLatin1Char('(')) {
            // the outer-join marker "(+)"
            int j = skipBlanks(i + 1);
            if (j < n && t[j] == QLatin1Char('+')) {
                int k = skipBlanks(j + 1);
                if (k < n && t[k] == QLatin1Char(')')) {
                    out.push_back(op(QStringLiteral("(+)")));
                    i = k + 1;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('|') && i + 1 < n && t[i + 1] == QLatin1Char('|')) {
            out.push_back(op(QStringLiteral("||"))); i += 2; continue;
        }
        // "^=" is normalised to "!=", and a blank before "=" is allowed ("> =" becomes ">="). "<>"
        // is recognised only without a blank between its two characters. A lone "!" or "^" fails;
        // a lone "<" or ">" is an operator.
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!') || c == QLatin1Char('^')) {
            // "<=", ">=", "!=", "^=" and "<>", also written with blanks ("> =")
            int j = skipBlanks(i + 1);
            if (j < n && t[j] == QLatin1Char('=')) {
                QString o = QString(c) + QLatin1Char('=');
                if (c == QLatin1Char('^')) o = QStringLiteral("!=");
                out.push_back(op(o));
                i = j + 1;
                continue;
            }
            if (c == QLatin1Char('<') && i + 1 < n && t[i + 1] == QLatin1Char('>')) {
                out.push_back(op(QStringLiteral("<>"))); i += 2; continue;
            }
            if (c == QLatin1Char('!') || c == QLatin1Char('^'))
                fail(QStringLiteral("operator ") + c);
            out.push_back(op(QString(c))); ++i;
            continue;
        }
        // Named argument notation has no translation.
        if (c == QLatin1Char('=') && i + 1 < n && t[i + 1] == QLatin1Char('>')) {
            fail(QStringLiteral("named argument '=>'"));
        }
        // Every remaining character that Oracle SQL uses is one of these single-character
        // operators; any other character fails below.
        if (QStringLiteral("()+-*/=,;.").contains(c)) {
            out.push_back(op(QString(c)));
            ++i;
            continue;
        }
        if (c == QLatin1Char('@'))
            fail(QStringLiteral("database link '@'"));
        fail(QStringLiteral("character '") + c + QLatin1Char('\''));
    }
    return out;
}

// Recursive descent over the flat token list, advancing pos. With inGroup it was called after "("
// and returns at the matching ")"; with inCase it was called after CASE and returns at END.
// Example: NVL(a, (b)) becomes Word NVL followed by Group[a , Group[b]].
Nodes Translator::buildTree(const std::vector<Node> &toks, size_t &pos, bool inGroup, bool inCase)
{
    Nodes out;
    while (pos < toks.size()) {
        const Node &t = toks[pos];
        if (t.isOp("(")) {
            ++pos;
            Node g; g.k = K::Group;
            g.kids = buildTree(toks, pos, true, false);
            out.push_back(std::move(g));
            continue;
        }
        if (t.isOp(")")) {
            // A ")" at top level, or one reached while a CASE is still open, has no matching "(";
            // for example "(CASE WHEN x THEN 1)" fails here with ORA-00933 (code 933).
            if (!inGroup || inCase)
                throw DbError(QStringLiteral("ORA-00933: SQL command not properly ended (unbalanced ')')"), m_text, 933);
            ++pos;
            return out;
        }
        if (t.isWord("CASE")) {
            ++pos;
            Node c; c.k = K::Case;
            c.kids = buildTree(toks, pos, false, true);
            out.push_back(std::move(c));
            continue;
        }
        // END closes a CASE only inside a CASE; elsewhere, such as at the end of a block, it stays
        // a Word.
        if (inCase && t.isWord("END")) {
            ++pos;
            return out;
        }
        out.push_back(t);
        ++pos;
    }
    // Tokens ran out while a group or a CASE was still open; these errors carry Oracle's numbers
    // 907 and 905 as codes.
    if (inGroup)
        throw DbError(QStringLiteral("ORA-00907: missing right parenthesis"), m_text, 907);
    if (inCase)
        throw DbError(QStringLiteral("ORA-00905: missing keyword (CASE without END)"), m_text, 905);
    return out;
}

// Writes a tree back as text, with one blank between tokens except around ".", before ",", and
// between a non-keyword name and its argument group. So tokens A . B , C give "A.B, C", NVL with
// its group gives "NVL(a, b)", and IN with a group gives "IN (1, 2)".
QString Translator::serialize(const Nodes &nodes, QStringList *params) const
{
    QString out;
    const Node *prev = nullptr;
    for (const Node &n : nodes) {
        if (prev) {
            const bool tight = n.isOp(".") || prev->isOp(".") || n.isOp(",")
                || (n.k == K::Group && (prev->k == K::Word || prev->k == K::QWord) && !isKeyword(*prev));
            if (!tight)
                out += QLatin1Char(' ');
        }
        switch (n.k) {
        case K::Group: out += QLatin1Char('(') + serialize(n.kids, params) + QLatin1Char(')'); break;
        case K::Case: out += QLatin1String("CASE ") + serialize(n.kids, params) + QLatin1String(" END"); break;
        case K::Bind:
            // Each distinct bind name gets the number of its first appearance, so a statement
            // using :A, :B, :A becomes $1, $2, $1 with params [A, B]; without params the bind is
            // written back as :NAME.
            if (params) {
                qsizetype k = params->indexOf(n.s);
                if (k < 0) {
                    params->append(n.s);
                    k = params->size() - 1;
                }
                out += QLatin1Char('$') + QString::number(k + 1);
            } else {
                out += QLatin1Char(':') + n.s;
            }
            break;
        default: out += n.s; break;
        }
        prev = &n;
    }
    return out;
}

// Oracle's heading of an unnamed select-list expression: its text in upper
// case without blanks.
QString Translator::oracleName(const Nodes &nodes)
{
    QString out;
    for (const Node &n : nodes) {
        switch (n.k) {
        case K::Group: out += QLatin1Char('(') + oracleName(n.kids) + QLatin1Char(')'); break;
        case K::Case: out += QLatin1String("CASE") + oracleName(n.kids) + QLatin1String("END"); break;
        case K::Bind: out += QLatin1Char(':') + n.s; break;
        case K::Word:
            if (!out.isEmpty() && (out.back().isLetterOrNumber() || out.back() == QLatin1Char('_')))
                out += QLatin1Char(' ');
            out += n.s;
            break;
        default: out += n.s; break;
        }
    }
    // Inner double quotes are doubled so nameItems can wrap the result in double quotes as a
    // quoted alias.
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return out;
}

// ---------------------------------------------------------------- helpers

bool isOperand(const Node &n)
{
    switch (n.k) {
    case K::Word: return !isKeyword(n) || n.s == QLatin1String("NULL");
    case K::QWord: case K::Num: case K::Str: case K::Bind: case K::Group: case K::Case: return true;
    default: return false;
    }
}

// Splits at top-level commas.
std::vector<Nodes> splitCommas(const Nodes &list)
{
    std::vector<Nodes> parts(1);
    for (const Node &n : list) {
        if (n.isOp(",")) parts.emplace_back();
        else parts.back().push_back(n);
    }
    if (parts.size() == 1 && parts[0].empty())
        parts.clear();
    return parts;
}

Nodes joinWith(const std::vector<Nodes> &parts, const Node &sep)
{
    Nodes out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(sep);
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

// Leading parentheses are looked through, so "((SELECT ...))" counts as a query.
bool startsSelect(const Nodes &l)
{
    if (l.empty()) return false;
    if (l[0].isWord("SELECT") || l[0].isWord("WITH")) return true;
    return l[0].k == K::Group && startsSelect(l[0].kids);
}

// Removes a select item's alias; returns it (upper case, unquoted) or empty.
QString takeAlias(Nodes &item)
{
    if (item.size() >= 2) {
        const Node &last = item.back();
        const Node &before = item[item.size() - 2];
        if ((last.k == K::Word && !isKeyword(last)) || last.k == K::QWord) {
            if (before.isWord("AS") || (isOperand(before) && !before.isOp("."))) {
                QString a = last.s;
                if (last.k == K::QWord) a = a.mid(1, a.size() - 2);
                item.pop_back();
                if (!item.empty() && item.back().isWord("AS")) item.pop_back();
                return a;
            }
        }
    }
    return {};
}

// A plain column reference (COL, T.COL, S.T.COL): returns the column.
std::optional<std::pair<QString, QString>> columnRef(const Nodes &item)
{
    if (item.size() == 1 && (item[0].k == K::Word || item[0].k == K::QWord) && isOperand(item[0]))
        return std::make_pair(QString(), item[0].s);
    if (item.size() == 3 && item[1].isOp(".") && item[0].k == K::Word && (item[2].k == K::Word || item[2].k == K::QWord))
        return std::make_pair(item[0].s, item[2].s);
    if (item.size() == 5 && item[1].isOp(".") && item[3].isOp(".") && item[2].k == K::Word && item[4].k == K::Word)
        return std::make_pair(item[2].s, item[4].s);
    return std::nullopt;
}

bool isStar(const Nodes &item)
{
    return (item.size() == 1 && item[0].isOp("*"))
        || (item.size() == 3 && item[1].isOp(".") && item[2].isOp("*"));
}

// Looks for COUNT, SUM, AVG, MAX or MIN directly followed by a group, also inside nested
// parentheses and CASE, but not inside subqueries, whose aggregates belong to their own level.
bool containsAggregate(const Nodes &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const Node &n = list[i];
        if (n.k == K::Word && i + 1 < list.size() && list[i + 1].k == K::Group
            && (n.s == QLatin1String("COUNT") || n.s == QLatin1String("SUM") || n.s == QLatin1String("AVG")
                || n.s == QLatin1String("MAX") || n.s == QLatin1String("MIN")))
            return true;
        if ((n.k == K::Group || n.k == K::Case) && !startsSelect(n.kids) && containsAggregate(n.kids))
            return true;
    }
    return false;
}

// With deep set, the search also enters subqueries; processSimpleSelect relies on this to find
// ROWNUM anywhere in a WHERE clause.
bool containsWord(const Nodes &list, const char *w, bool deep)
{
    for (const Node &n : list) {
        if (n.isWord(w)) return true;
        if (deep && (n.k == K::Group || n.k == K::Case) && containsWord(n.kids, w, true)) return true;
    }
    return false;
}

// Looks at the top level only; operators inside groups are not seen.
bool containsOp(const Nodes &list, const char *o)
{
    for (const Node &n : list)
        if (n.isOp(o)) return true;
    return false;
}

// Splits a condition into its top-level conjuncts. A condition with a
// top-level OR stays whole; parenthesised conjunctions are flattened.
std::vector<Nodes> conjuncts(const Nodes &cond)
{
    // With a top-level OR, the whole condition stays one conjunct, so a ROWNUM or (+) inside it
    // cannot be pulled out and later fails.
    bool hasOr = false;
    for (const Node &n : cond)
        if (n.isWord("OR")) hasOr = true;
    std::vector<Nodes> out;
    if (hasOr) { out.push_back(cond); return out; }
    Nodes cur;
    // The AND that ends a BETWEEN belongs to it: "A BETWEEN 1 AND 2 AND B = 3" gives ["A BETWEEN 1
    // AND 2", "B = 3"].
    bool between = false;
    for (const Node &n : cond) {
        if (n.isWord("BETWEEN")) between = true;
        if (n.isWord("AND")) {
            if (between) { between = false; cur.push_back(n); continue; }
            out.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        cur.push_back(n);
    }
    out.push_back(std::move(cur));
    std::vector<Nodes> flat;
    for (Nodes &c : out) {
        // A conjunct that is only a parenthesised condition (not a subquery) is split recursively,
        // so "(X = 1 AND Y = 2)" yields two conjuncts.
        if (c.size() == 1 && c[0].k == K::Group && !startsSelect(c[0].kids) && !c[0].kids.empty()) {
            for (Nodes &x : conjuncts(c[0].kids)) flat.push_back(std::move(x));
            continue;
        }
        flat.push_back(std::move(c));
    }
    return flat;
}

} // namespace

// ---------------------------------------------------------------- passes

// Gives unnamed select-list expressions Oracle's heading as an alias, and
// folds unquoted aliases to upper case.
void Translator::nameItems(Nodes &list)
{
    // Runs before rewriteTokens, so a heading shows the statement's own text (SYSDATE rather than
    // its rewritten call). Nested groups are named first, so subqueries in the select list and in
    // FROM get headings too.
    for (Node &n : list)
        if (n.k == K::Group || n.k == K::Case)
            nameItems(n.kids);
    if (list.empty() || !list[0].isWord("SELECT"))
        return;
    size_t start = 1;
    if (start < list.size() && (list[start].isWord("DISTINCT") || list[start].isWord("UNIQUE") || list[start].isWord("ALL")))
        ++start;
    // The select list runs up to the first top-level FROM, set operator, ORDER or INTO.
    size_t end = start;
    while (end < list.size() && !list[end].isWord("FROM") && !list[end].isWord("UNION") && !list[end].isWord("MINUS")
           && !list[end].isWord("INTERSECT") && !list[end].isWord("EXCEPT") && !list[end].isWord("ORDER")
           && !list[end].isWord("INTO"))
        ++end;
    Nodes itemsPart(list.begin() + start, list.begin() + end);
    std::vector<Nodes> items = splitCommas(itemsPart);
    for (Nodes &item : items) {
        Nodes copy = item;
        const QString alias = takeAlias(copy);
        // Items that already have an alias, and star items, keep their form.
        if (!alias.isEmpty() || copy.empty() || isStar(copy))
            continue;
        // On PostgreSQL a bare ROWID is later rewritten to CTID, so it keeps its heading ROWID
        // through an explicit alias.
        if (auto ref = columnRef(copy); ref && m_pg && ref->second == QLatin1String("ROWID")) {
            item.push_back(word(QStringLiteral("AS")));
            Node a; a.k = K::QWord; a.s = QStringLiteral("\"ROWID\"");
            item.push_back(a);
            continue;
        }
        // A plain column reference keeps its own name as heading. Only SYSDATE, USER, or a
        // registered routine name that the schema does not know as a column gets a heading,
        // because these look like columns but are expressions.
        if (auto ref = columnRef(copy)) {
            // SYSDATE and bare routine calls look like columns but are expressions
            const QString &w = ref->second;
            const bool pseudo = ref->first.isEmpty() && copy[0].k == K::Word
                && (w == QLatin1String("SYSDATE") || w == QLatin1String("USER")
                    || (hasRoutine(w) && !(m_schema && m_schema->isColumnName(w))));
            if (!pseudo)
                continue;
        }
        // Example: SELECT A+1, B FROM T becomes SELECT A+1 AS "A+1", B FROM T.
        Node a; a.k = K::QWord; a.s = QLatin1Char('"') + oracleName(copy) + QLatin1Char('"');
        item.push_back(word(QStringLiteral("AS")));
        item.push_back(a);
    }
    Nodes rebuilt = joinWith(items, op(QStringLiteral(",")));
    list.erase(list.begin() + start, list.begin() + end);
    list.insert(list.begin() + start, rebuilt.begin(), rebuilt.end());
}

// Token-level rewrites over the whole tree, recursing into groups and CASE. For DDL text (ddlText)
// only the literal, division, SYSDATE and unsupported-feature rewrites apply; routine resolution
// is skipped.
void Translator::rewriteTokens(Nodes &list, bool ddlText)
{
    for (size_t i = 0; i < list.size(); ++i) {
        Node &n = list[i];
        if (n.k == K::Group || n.k == K::Case) {
            rewriteTokens(n.kids, ddlText);
            continue;
        }
        // Oracle treats an empty literal as NULL.
        if (n.k == K::Str && n.s == QLatin1String("''")) {   // Oracle: '' is NULL
            n = word(QStringLiteral("NULL"));
            continue;
        }
        // "a / b" becomes "a * 1.0 / b", so SQLite divides in floating point: 7 / 2 gives 3.5
        // instead of 3. The two inserted nodes go before the slash, and i += 2 lands on the slash
        // so the loop moves past it.
        if (n.k == K::Op && n.s == QLatin1String("/")) {      // no integer division in Oracle
            list.insert(list.begin() + i, {op(QStringLiteral("*")), num(QStringLiteral("1.0"))});
            i += 2;
            continue;
        }
        if (n.k != K::Word)
            continue;
        const bool afterDot = i > 0 && list[i - 1].isOp(".");
        const bool beforeDot = i + 1 < list.size() && list[i + 1].isOp(".");
        const bool call = i + 1 < list.size() && list[i + 1].k == K::Group;
        // Only a bare ROWID in DML or a query changes; a ROWID followed by a dot or a group is
        // left alone.
        if (m_pg && !ddlText && n.s == QLatin1String("ROWID") && !beforeDot && !call) {
            n.s = QStringLiteral("CTID");   // the row's address on this server, as Oracle's ROWID
            continue;
        }
        // A word after a dot is the second part of a qualified name and is left as it is, except
        // for the sequence pseudocolumns, which fail.
        if (afterDot) {
            if (n.s == QLatin1String("NEXTVAL") || n.s == QLatin1String("CURRVAL"))
                fail(QStringLiteral("sequence ") + n.s);
            continue;
        }
        // SYSDATE becomes the call OZ_SYSDATE(), so later passes (isDateTerm, serialize) treat it
        // as a date-valued function call; ++i skips the inserted group.
        if (n.s == QLatin1String("SYSDATE") && !call && !beforeDot) {
            n.s = QStringLiteral("OZ_SYSDATE");
            list.insert(list.begin() + i + 1, group({}));
            ++i;
            continue;
        }
        // Oracle's MINUS is EXCEPT on both backends; processSelect then splits compound queries
        // only at UNION, EXCEPT and INTERSECT.
        if (n.s == QLatin1String("MINUS")) { n.s = QStringLiteral("EXCEPT"); continue; }
        if (n.s == QLatin1String("CONNECT") || n.s == QLatin1String("PRIOR"))
            fail(QStringLiteral("hierarchical query (") + n.s + QLatin1Char(')'));
        if (n.s == QLatin1String("MERGE") && i == 0)
            fail(QStringLiteral("MERGE"));
        if (n.s == QLatin1String("RETURNING"))
            fail(QStringLiteral("RETURNING clause"));
        if (n.s == QLatin1String("TRIM") && call && containsWord(list[i + 1].kids, "FROM", false))
            fail(QStringLiteral("TRIM(... FROM ...)"));
        if (n.s == QLatin1String("EXTRACT") && call)
            fail(QStringLiteral("EXTRACT"));
        if (ddlText)
            continue;
        // Qualified routine call: PKG.NAME(...)
        if (beforeDot && i + 3 < list.size() + 1) {
            size_t j = i;
            QString qualified = n.s;
            while (j + 2 < list.size() && list[j + 1].isOp(".") && list[j + 2].k == K::Word) {
                qualified += QLatin1Char('.') + list[j + 2].s;
                j += 2;
            }
            if (j > i && j + 1 < list.size() && list[j + 1].k == K::Group) {
                if (!hasRoutine(qualified))
                    throw DbError(QStringLiteral("ORA-00904: \"%1\": invalid identifier (no such routine)").arg(qualified),
                                  m_text, 904);
                m_routines.append(qualified);
                n.s = sqlFunctionName(qualified);
                list.erase(list.begin() + i + 1, list.begin() + j + 1);
            }
            continue;
        }
        if (isKeyword(n))
            continue;
        // An unqualified call is recorded only when it names a registered routine; built-in
        // functions such as NVL pass through unrecorded.
        if (call) {
            if (hasRoutine(n.s))
                m_routines.append(n.s);
            continue;
        }
        // A bare routine name in an expression is a call (Oracle calls a
        // function without arguments this way), unless a column has that name.
        if (hasRoutine(n.s) && !beforeDot) {
            const Node *prev = i > 0 ? &list[i - 1] : nullptr;
            const bool namePosition = prev
                && (prev->isWord("FROM") || prev->isWord("JOIN") || prev->isWord("INTO") || prev->isWord("UPDATE")
                    || prev->isWord("TABLE") || prev->isWord("AS") || prev->isWord("INDEX") || isOperand(*prev));
            // Only when the schema knows no column or table of that name does the bare routine
            // name get an empty argument group, so SELECT F FROM DUAL becomes SELECT F() FROM
            // DUAL; ++i skips the new group.
            if (!namePosition && !(m_schema && (m_schema->isColumnName(n.s) || m_schema->tableColumns(n.s)))) {
                m_routines.append(n.s);
                list.insert(list.begin() + i + 1, group({}));
                ++i;
            }
        }
    }
}

// Oracle's || treats NULL as an empty text; it has the precedence of binary
// + and -, left to right. Each chain of terms joined by +, - and || is
// rebuilt with OZ_CONCAT calls.
void Translator::rewriteConcat(Nodes &list)
{
    // Inner groups and CASE are rewritten first, so each level sees its own chains with nested
    // ones already converted.
    for (Node &n : list)
        if (n.k == K::Group || n.k == K::Case)
            rewriteConcat(n.kids);

    auto isArith = [](const Node &n) {
        return n.k == K::Op && (n.s == QLatin1String("+") || n.s == QLatin1String("-") || n.s == QLatin1String("*")
                                || n.s == QLatin1String("/") || n.s == QLatin1String("||") || n.s == QLatin1String("%"));
    };
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].isOp("||"))
            continue;
        // left end of the chain
        size_t s = i;
        for (;;) {
            // one operand to the left of s
            if (s == 0) fail(QStringLiteral("'||' without left operand"));
            size_t p = s - 1;
            if (!isOperand(list[p])) fail(QStringLiteral("'||' without left operand"));
            if (list[p].k == K::Group && p > 0 && (list[p - 1].k == K::Word || list[p - 1].k == K::QWord) && isOperand(list[p - 1]))
                --p;                                    // function call
            while (p >= 2 && list[p - 1].isOp(".") && (list[p - 2].k == K::Word || list[p - 2].k == K::QWord))
                p -= 2;                                 // qualified name
            s = p;
            if (s > 0 && isArith(list[s - 1])) {
                const size_t o = s - 1;
                const bool unary = (o == 0) || !isOperand(list[o - 1]);
                if (unary) { s = o; break; }
                s = o;
                continue;
            }
            break;
        }
        // right end of the chain
        size_t e = i + 1;
        for (;;) {
            while (e < list.size() && (list[e].isOp("+") || list[e].isOp("-")))
                ++e;                                    // unary signs
            if (e >= list.size() || !isOperand(list[e])) fail(QStringLiteral("'||' without right operand"));
            if ((list[e].k == K::Word || list[e].k == K::QWord) && e + 1 < list.size() && list[e + 1].k == K::Group)
                ++e;
            while (e + 2 < list.size() + 0 && list[e + 1].isOp(".") && (list[e + 2].k == K::Word || list[e + 2].k == K::QWord)) {
                e += 2;
                if (e + 1 < list.size() && list[e + 1].k == K::Group) ++e;
            }
            ++e;
            if (e < list.size() && isArith(list[e]) && e + 1 < list.size()) { ++e; continue; }
            break;
        }
        // split the chain into terms at binary +, -, ||
        Nodes chain(list.begin() + s, list.begin() + e);
        std::vector<Nodes> terms(1);
        std::vector<QString> ops;
        for (size_t k = 0; k < chain.size(); ++k) {
            const Node &c = chain[k];
            const bool binary = k > 0 && isOperand(chain[k - 1]);
            if (binary && (c.isOp("+") || c.isOp("-") || c.isOp("||"))) {
                ops.push_back(c.s);
                terms.emplace_back();
                continue;
            }
            terms.back().push_back(c);
        }
        // Folds terms left to right, as Oracle evaluates operators of equal precedence.
        // Consecutive || extend the same OZ_CONCAT call, while + and - are appended outside it.
        // Example: 'a' || B || C + 1 becomes OZ_CONCAT('a', B, C) + 1, and X + 1 || Y becomes
        // OZ_CONCAT(X + 1, Y).
        Nodes acc = terms[0];
        bool accIsConcat = false;
        for (size_t k = 0; k < ops.size(); ++k) {
            const Nodes &t = terms[k + 1];
            if (ops[k] == QLatin1String("||")) {
                if (accIsConcat) {
                    acc.back().kids.push_back(op(QStringLiteral(",")));
                    acc.back().kids.insert(acc.back().kids.end(), t.begin(), t.end());
                } else {
                    Nodes args = acc;
                    args.push_back(op(QStringLiteral(",")));
                    args.insert(args.end(), t.begin(), t.end());
                    acc = {word(QStringLiteral("OZ_CONCAT")), group(std::move(args))};
                    accIsConcat = true;
                }
            } else {
                acc.push_back(op(ops[k]));
                acc.insert(acc.end(), t.begin(), t.end());
                accIsConcat = false;
            }
        }
        list.erase(list.begin() + s, list.begin() + e);
        list.insert(list.begin() + s, acc.begin(), acc.end());
        // Resumes right after the rebuilt chain, so its pieces are not scanned again.
        i = s + acc.size() - 1;
    }
}

// Runs after the passes that place (+) and ROWNUM. Any marker still present, including one inside
// a subquery, is in a position that has no translation.
void Translator::checkLeftovers(const Nodes &list)
{
    for (const Node &n : list) {
        if (n.isOp("(+)"))
            fail(QStringLiteral("outer join (+) in this position (only in top-level AND conditions of a query)"));
        if (n.isWord("ROWNUM"))
            fail(QStringLiteral("ROWNUM in this position (only ROWNUM < n, <= n, = 1 in top-level AND conditions of a simple query)"));
        if (n.k == K::Group || n.k == K::Case)
            checkLeftovers(n.kids);
    }
}

// ---------------------------------------------------------------- queries

std::vector<Translator::FromItem> Translator::parseFromItems(const Nodes &from, const Scope *outer, bool *ansi)
{
    // Items are separated by commas or JOIN. After ON, USING or a join keyword, tokens are skipped
    // until the next item starts. A table item takes the last part of a dotted name ("S.T" gives
    // table T) and its alias defaults to the table name; a subquery group has an empty table.
    // Example: "EMP E, (SELECT ...) X" gives {E, EMP} and {X, ""}. *ansi reports whether any JOIN
    // syntax appeared.
    std::vector<FromItem> items;
    *ansi = false;
    size_t i = 0;
    bool expectItem = true;
    while (i < from.size()) {
        const Node &n = from[i];
        if (n.isOp(",") ) { expectItem = true; ++i; continue; }
        if (n.isWord("JOIN")) { *ansi = true; expectItem = true; ++i; continue; }
        if (n.isWord("ON") || n.isWord("USING") || n.isWord("LEFT") || n.isWord("RIGHT") || n.isWord("INNER")
            || n.isWord("OUTER") || n.isWord("FULL") || n.isWord("CROSS") || n.isWord("NATURAL")) {
            *ansi = true; expectItem = false; ++i; continue;
        }
        if (!expectItem) { ++i; continue; }
        FromItem item;
        if (n.k == K::Group) {
            ++i;
        } else if (n.k == K::Word || n.k == K::QWord) {
            item.table = n.s;
            ++i;
            while (i + 1 < from.size() && from[i].isOp(".")) { item.table = from[i + 1].s; i += 2; }
            item.alias = item.table;
        } else {
            ++i;
            continue;
        }
        if (i < from.size() && from[i].isWord("AS")) ++i;
        // An alias is a following non-keyword word or quoted name; a quoted alias is stored
        // without its quotes.
        if (i < from.size() && ((from[i].k == K::Word && !isKeyword(from[i])) || from[i].k == K::QWord)) {
            item.alias = from[i].s;
            if (from[i].k == K::QWord) item.alias = item.alias.mid(1, item.alias.size() - 2);
            ++i;
        }
        items.push_back(item);
        expectItem = false;
    }
    Q_UNUSED(outer);
    return items;
}

// Searches the scope chain, innermost first. A qualifier must equal an item's alias or table name.
// A subquery item answers "DATE" for a date column and "?" for any other column it selects, while
// a table answers with SchemaInfo's declared type. The first match wins, so an unqualified name
// found in two tables resolves to the earlier one. The result is empty when the column is unknown.
QString Translator::columnType(const QString &qualifier, const QString &column, const Scope *scope) const
{
    for (const Scope *sc = scope; sc; sc = sc->parent) {
        for (const FromItem &it : sc->items) {
            if (!qualifier.isEmpty() && it.alias != qualifier && it.table != qualifier)
                continue;
            if (it.table.isEmpty()) {
                auto f = it.subColumns.find(column);
                if (f != it.subColumns.end())
                    return f.value() == ItemKind::Date ? QStringLiteral("DATE") : QStringLiteral("?");
                continue;
            }
            if (!m_schema) continue;
            const QHash<QString, QString> *cols = m_schema->tableColumns(it.table);
            if (cols) {
                auto f = cols->find(column);
                if (f != cols->end())
                    return f.value();
            }
        }
    }
    return {};
}

bool Translator::isDateTerm(const Nodes &termIn, const Scope *scope) const
{
    Nodes term = termIn;
    // Leading signs do not change whether a term is a date; a top-level * or / makes it a number.
    while (!term.empty() && (term[0].isOp("+") || term[0].isOp("-")))
        term.erase(term.begin());
    if (term.empty()) return false;
    for (const Node &n : term)
        if (n.isOp("*") || n.isOp("/")) return false;
    if (term.size() == 1) {
        const Node &n = term[0];
        // A parenthesised non-query is a date when its content is. A CASE is a date when any THEN
        // or ELSE result is a date.
        if (n.k == K::Group) return !startsSelect(n.kids) && isDateExpr(n.kids, scope);
        if (n.k == K::Case) {
            bool date = false;
            for (size_t i = 0; i < n.kids.size(); ++i) {
                if (n.kids[i].isWord("THEN") || n.kids[i].isWord("ELSE")) {
                    Nodes r;
                    size_t j = i + 1;
                    while (j < n.kids.size() && !n.kids[j].isWord("WHEN") && !n.kids[j].isWord("ELSE")) r.push_back(n.kids[j++]);
                    date = date || isDateExpr(r, scope);
                }
            }
            return date;
        }
    }
    if (term.size() == 2 && term[0].k == K::Word && term[1].k == K::Group) {
        const QString &f = term[0].s;
        const std::vector<Nodes> args = splitCommas(term[1].kids);
        auto argDate = [&](size_t k) { return k < args.size() && isDateExpr(args[k], scope); };
        // These functions always give dates. TRUNC, ROUND, NVL, COALESCE, MAX, MIN, GREATEST and
        // LEAST follow their first argument, and NVL2 its second.
        if (f == QLatin1String("OZ_SYSDATE") || f == QLatin1String("TO_DATE") || f == QLatin1String("ADD_MONTHS")
            || f == QLatin1String("LAST_DAY") || f == QLatin1String("NEXT_DAY"))
            return true;
        if (f == QLatin1String("TRUNC") || f == QLatin1String("ROUND") || f == QLatin1String("NVL")
            || f == QLatin1String("COALESCE") || f == QLatin1String("MAX") || f == QLatin1String("MIN")
            || f == QLatin1String("GREATEST") || f == QLatin1String("LEAST"))
            return argDate(0);
        if (f == QLatin1String("NVL2"))
            return argDate(1);
        // DECODE results sit at argument indexes 2, 4, ..., and a default is the last argument
        // when the count is even and at least four. Example: DECODE(X, 1, D1, D2) checks D1 at
        // index 2 and the default D2 at index 3.
        if (f == QLatin1String("DECODE")) {
            for (size_t k = 2; k < args.size(); k += 2)
                if (argDate(k)) return true;
            return args.size() >= 4 && args.size() % 2 == 0 && argDate(args.size() - 1);
        }
        return false;
    }
    // A column is a date when its declared type starts with DATE or TIMESTAMP; subquery columns of
    // date kind answer "DATE" through columnType.
    if (auto ref = columnRef(term)) {
        const QString t = columnType(ref->first, ref->second, scope);
        return t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("TIMESTAMP"));
    }
    return false;
}

// date + n, n + date, date - n are dates; date - date is a number.
bool Translator::isDateExpr(const Nodes &expr, const Scope *scope) const
{
    // Splits at binary + and -, noting which terms are subtracted. The sum is a date only with
    // exactly one date term that is not subtracted: D + 1 and D - 1 are dates; 1 - D is not; D1 -
    // D2 counts two dates and is a number.
    std::vector<Nodes> terms(1);
    std::vector<bool> negative(1, false);
    for (size_t k = 0; k < expr.size(); ++k) {
        const Node &c = expr[k];
        const bool binary = k > 0 && isOperand(expr[k - 1]);
        if (binary && (c.isOp("+") || c.isOp("-"))) {
            terms.emplace_back();
            negative.push_back(c.isOp("-"));
            continue;
        }
        terms.back().push_back(c);
    }
    if (terms.size() == 1)
        return isDateTerm(terms[0], scope);
    int dates = 0;
    bool negDate = false;
    for (size_t k = 0; k < terms.size(); ++k) {
        if (isDateTerm(terms[k], scope)) {
            ++dates;
            negDate = negDate || negative[k];
        }
    }
    return dates == 1 && !negDate;
}

// A date turned into text without a format (TO_CHAR(d), 'x' || d) is
// written as the client shows dates, not as a day number.
void Translator::fixDateText(Nodes &list, const Scope *scope) const
{
    // Runs after rewriteConcat, so concatenations already appear as OZ_CONCAT calls. Subqueries
    // are skipped because their own processSimpleSelect call fixes them with their own scope.
    static const QString kFormat = QStringLiteral("'DD.MM.YYYY HH24:MI:SS'");
    for (size_t i = 0; i < list.size(); ++i) {
        Node &n = list[i];
        if ((n.k == K::Group || n.k == K::Case) && !startsSelect(n.kids))
            fixDateText(n.kids, scope);
        if (n.k != K::Word || i + 1 >= list.size() || list[i + 1].k != K::Group)
            continue;
        Node &g = list[i + 1];
        // Only a single-argument TO_CHAR of a date gets the format; example: TO_CHAR(OZ_SYSDATE())
        // becomes TO_CHAR(OZ_SYSDATE(), 'DD.MM.YYYY HH24:MI:SS').
        if (n.s == QLatin1String("TO_CHAR")) {
            const std::vector<Nodes> args = splitCommas(g.kids);
            if (args.size() == 1 && isDateExpr(args[0], scope)) {
                g.kids.push_back(op(QStringLiteral(",")));
                Node f; f.k = K::Str; f.s = kFormat;
                g.kids.push_back(f);
            }
        } else if (n.s == QLatin1String("OZ_CONCAT")) {
            // Each date argument of a concatenation is wrapped as TO_CHAR(arg, format); non-date
            // arguments stay as they are.
            std::vector<Nodes> args = splitCommas(g.kids);
            bool changed = false;
            for (Nodes &a : args) {
                if (!isDateExpr(a, scope)) continue;
                Nodes inner = a;
                inner.push_back(op(QStringLiteral(",")));
                Node f; f.k = K::Str; f.s = kFormat;
                inner.push_back(f);
                a = {word(QStringLiteral("TO_CHAR")), group(std::move(inner))};
                changed = true;
            }
            if (changed) g.kids = joinWith(args, op(QStringLiteral(",")));
        }
    }
}

// Hands each subquery to processSelect with the current scope as its outer scope, so correlated
// references resolve; other groups and CASE are searched further down.
void Translator::walk(Nodes &list, const Scope *scope)
{
    for (Node &n : list) {
        if (n.k == K::Group && startsSelect(n.kids)) processSelect(n.kids, scope);
        else if (n.k == K::Group || n.k == K::Case) walk(n.kids, scope);
    }
}

std::vector<std::pair<QString, ItemKind>> Translator::processSelect(Nodes &list, const Scope *outer)
{
    // A query that starts with a parenthesised query, such as "(SELECT ...) UNION (SELECT ...)" or
    // "((SELECT ...))". Each inner query is processed, and the first one's items name the columns.
    if (!list.empty() && list[0].k == K::Group && startsSelect(list[0].kids)) {
        // "(SELECT ...) UNION (SELECT ...)" or "((SELECT ...))"
        std::vector<std::pair<QString, ItemKind>> first;
        bool seen = false;
        for (Node &n : list) {
            if (n.k == K::Group && startsSelect(n.kids)) {
                auto r = processSelect(n.kids, outer);
                if (!seen) { first = r; seen = true; }
            } else if (n.k == K::Group || n.k == K::Case) {
                walk(n.kids, outer);
            }
        }
        return first;
    }
    if (!list.empty() && list[0].isWord("WITH"))
        fail(QStringLiteral("WITH clause"));
    // compound query: split at top-level set operators
    std::vector<size_t> cuts;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].isWord("UNION") || list[i].isWord("EXCEPT") || list[i].isWord("INTERSECT"))
            cuts.push_back(i);
    if (cuts.empty())
        return processSimpleSelect(list, outer);
    Nodes out;
    std::vector<std::pair<QString, ItemKind>> first;
    size_t start = 0;
    for (size_t c = 0; c <= cuts.size(); ++c) {
        const size_t end = c < cuts.size() ? cuts[c] : list.size();
        Nodes part(list.begin() + start, list.begin() + end);
        // A LIMIT produced for one part would apply to the whole compound, so ROWNUM directly in a
        // part is refused.
        if (containsWord(part, "ROWNUM", false))
            fail(QStringLiteral("ROWNUM in a part of a compound query"));
        size_t lead = 0;
        while (lead < part.size() && !part[lead].isWord("SELECT") && !(part[lead].k == K::Group)) ++lead;
        Nodes prefix(part.begin(), part.begin() + lead);
        Nodes body(part.begin() + lead, part.end());
        std::vector<std::pair<QString, ItemKind>> r;
        if (!body.empty() && body[0].k == K::Group && body.size() == 1 && startsSelect(body[0].kids))
            r = processSelect(body[0].kids, outer);
        else
            r = processSimpleSelect(body, outer);
        // The first part's item names and kinds describe the whole compound, as in Oracle, where
        // the first branch names the columns.
        if (c == 0) first = r;
        out.insert(out.end(), prefix.begin(), prefix.end());
        out.insert(out.end(), body.begin(), body.end());
        if (c < cuts.size()) out.push_back(list[cuts[c]]);
        start = c < cuts.size() ? cuts[c] + 1 : list.size();
    }
    list = std::move(out);
    return first;
}

std::vector<std::pair<QString, ItemKind>> Translator::processSimpleSelect(Nodes &list, const Scope *outer)
{
    std::vector<std::pair<QString, ItemKind>> result;
    // Anything that does not start with SELECT only has its subqueries processed, and no items are
    // reported.
    if (list.empty() || !list[0].isWord("SELECT")) {
        walk(list, outer);
        return result;
    }
    // clause boundaries
    enum Clause { Items, From, Where, GroupBy, Having, OrderBy, ForUpdate, Count };
    Nodes parts[Count];
    Nodes head{list[0]};
    size_t i = 1;
    // UNIQUE becomes DISTINCT.
    if (i < list.size() && (list[i].isWord("DISTINCT") || list[i].isWord("UNIQUE") || list[i].isWord("ALL"))) {
        head.push_back(list[i]);
        if (list[i].isWord("UNIQUE")) head.back().s = QStringLiteral("DISTINCT");
        ++i;
    }
    int cur = Items;
    bool hasFrom = false, hasWhere = false;
    // A clause keyword switches clauses only when it comes later in the order than the current
    // clause, so a repeated keyword stays within the current clause's tokens. FOR is dropped and
    // its following words (UPDATE, OF ..., NOWAIT) are collected as the FOR UPDATE part.
    for (; i < list.size(); ++i) {
        const Node &n = list[i];
        if (n.isWord("FROM") && cur < From) { cur = From; hasFrom = true; continue; }
        if (n.isWord("WHERE") && cur < Where) { cur = Where; hasWhere = true; continue; }
        if (n.isWord("GROUP") && i + 1 < list.size() && list[i + 1].isWord("BY") && cur < GroupBy) { cur = GroupBy; ++i; continue; }
        if (n.isWord("HAVING") && cur < Having) { cur = Having; continue; }
        if (n.isWord("ORDER") && i + 1 < list.size() && list[i + 1].isWord("BY") && cur < OrderBy) { cur = OrderBy; ++i; continue; }
        if (n.isWord("FOR") && i + 1 < list.size() && list[i + 1].isWord("UPDATE")) { cur = ForUpdate; m_forUpdate = true; continue; }
        // Hierarchical queries and SELECT ... INTO have no translation.
        if (n.isWord("START") || n.isWord("CONNECT")) fail(QStringLiteral("hierarchical query"));
        if (n.isWord("INTO") && cur == Items) fail(QStringLiteral("SELECT ... INTO"));
        parts[cur].push_back(n);
    }
    // FROM items and their subqueries first (they do not see this level)
    Scope scope;
    scope.parent = outer;
    bool ansi = false;
    // Subqueries in FROM are processed with the enclosing scope, not with this one, because an
    // inline view cannot see its sibling items.
    if (hasFrom) {
        std::vector<std::vector<std::pair<QString, ItemKind>>> subItems(parts[From].size());
        for (size_t k = 0; k < parts[From].size(); ++k) {
            Node &n = parts[From][k];
            if (n.k == K::Group && startsSelect(n.kids)) {
                subItems[k] = processSelect(n.kids, outer);
            } else if (n.k == K::Group || n.k == K::Case) {
                walk(n.kids, outer);
            }
        }
        scope.items = parseFromItems(parts[From], outer, &ansi);
        // column names and kinds of subqueries in FROM
        size_t itemIdx = 0;
        bool expect = true;
        for (size_t k = 0; k < parts[From].size() && itemIdx < scope.items.size(); ++k) {
            const Node &n = parts[From][k];
            if (n.isOp(",") || n.isWord("JOIN")) { expect = true; continue; }
            if (!expect) continue;
            if (n.k == K::Group && startsSelect(n.kids)) {
                for (const auto &[name, kind] : subItems[k])
                    scope.items[itemIdx].subColumns.insert(kind == ItemKind::Star ? QStringLiteral("*") : name, kind);
            }
            ++itemIdx;
            expect = false;
        }
    }
    // All other clauses are walked with this level's scope, so subqueries in them can refer to
    // this level's tables.
    for (int c = Items; c < Count; ++c)
        if (c != From) walk(parts[c], &scope);
    for (int c : {Items, Where, Having, OrderBy})
        fixDateText(parts[c], &scope);

    // WHERE: ROWNUM limits and (+) outer joins
    std::optional<long long> limit;
    std::vector<Nodes> whereConj;
    std::vector<std::vector<Nodes>> onConds(scope.items.size());
    bool rebuiltWhere = false;
    // WHERE is rebuilt only when ROWNUM appears anywhere in it, or (+) appears at its top level or
    // in a top-level group. Otherwise its tokens stay exactly as they are.
    if (hasWhere && (containsWord(parts[Where], "ROWNUM", true) || containsOp(parts[Where], "(+)")
                     || [&] { for (const Node &n : parts[Where]) if (n.k == K::Group && containsOp(n.kids, "(+)")) return true; return false; }())) {
        rebuiltWhere = true;
        for (Nodes &c : conjuncts(parts[Where])) {
            // ROWNUM < n, ROWNUM <= n, ROWNUM = 1, n > ROWNUM, n >= ROWNUM
            if (c.size() == 3 && (c[0].isWord("ROWNUM") || c[2].isWord("ROWNUM"))) {
                const bool left = c[0].isWord("ROWNUM");
                const Node &numNode = left ? c[2] : c[0];
                QString o = c[1].s;
                if (!left) {
                    if (o == QLatin1String(">")) o = QStringLiteral("<");
                    else if (o == QLatin1String(">=")) o = QStringLiteral("<=");
                    else if (o == QLatin1String("<")) o = QStringLiteral(">");
                    else if (o == QLatin1String("<=")) o = QStringLiteral(">=");
                }
                bool ok = false;
                const double v = numNode.k == K::Num ? numNode.s.toDouble(&ok) : 0;
                if (ok && c[1].k == K::Op) {
                    std::optional<long long> l;
                    if (o == QLatin1String("<")) l = (long long)std::ceil(v) - 1;
                    else if (o == QLatin1String("<=")) l = (long long)std::floor(v);
                    else if (o == QLatin1String("=")) l = (v == 1.0) ? 1 : 0;
                    if (l) {
                        const long long lv = std::max(0LL, *l);
                        limit = limit ? std::min(*limit, lv) : lv;
                        continue;
                    }
                }
                // Other ROWNUM comparisons, such as ROWNUM > n or a comparison with a bind, fail.
                fail(QStringLiteral("ROWNUM condition '") + serialize(c) + QLatin1Char('\''));
            }
            if (containsWord(c, "ROWNUM", true))
                fail(QStringLiteral("ROWNUM condition '") + serialize(c) + QLatin1Char('\''));
            // A condition with (+) becomes the ON condition of a LEFT JOIN. It may not be mixed
            // with ANSI joins or stand in an OR or IN, and it must compare something, or ORA-00920
            // is thrown.
            if (containsOp(c, "(+)")) {
                if (ansi) fail(QStringLiteral("outer join (+) together with JOIN"));
                if (containsWord(c, "OR", false) || containsWord(c, "IN", false))
                    fail(QStringLiteral("outer join (+) in an operand of OR or IN"));
                bool comparison = containsWord(c, "LIKE", false) || containsWord(c, "IS", false) || containsWord(c, "BETWEEN", false);
                for (const char *o : {"=", "<", ">", "<=", ">=", "<>", "!="})
                    comparison = comparison || containsOp(c, o);
                if (!comparison)
                    throw DbError(QStringLiteral("ORA-00920: invalid relational operator"), m_text, 920);
                int target = -1;
                Nodes cleaned;
                // Each marker must follow a column name, optionally qualified. The qualifier picks
                // the item by its alias; without a qualifier, the item is found by looking the
                // column up in the schema or the subquery columns. Every marker of one condition
                // must point to the same item.
                for (size_t k = 0; k < c.size(); ++k) {
                    if (!c[k].isOp("(+)")) { cleaned.push_back(c[k]); continue; }
                    QString q, col;
                    if (k >= 1 && (c[k - 1].k == K::Word || c[k - 1].k == K::QWord)) {
                        col = c[k - 1].s;
                        if (k >= 3 && c[k - 2].isOp(".")) q = c[k - 3].s;
                    } else {
                        fail(QStringLiteral("outer join (+) after an expression"));
                    }
                    int found = -1;
                    for (size_t t = 0; t < scope.items.size(); ++t) {
                        const FromItem &it = scope.items[t];
                        if (!q.isEmpty()) {
                            if (it.alias == q || (it.alias == it.table && it.table == q)) { found = int(t); break; }
                            continue;
                        }
                        bool has = false;
                        if (it.table.isEmpty()) has = it.subColumns.contains(col);
                        else if (m_schema) {
                            const QHash<QString, QString> *cols = m_schema->tableColumns(it.table);
                            has = cols && cols->contains(col);
                        }
                        if (has) {
                            if (found >= 0) fail(QStringLiteral("outer-joined column %1 is ambiguous").arg(col));
                            found = int(t);
                        }
                    }
                    if (found < 0)
                        fail(QStringLiteral("outer-joined column %1 not found in the FROM list").arg(q.isEmpty() ? col : q + QLatin1Char('.') + col));
                    if (target >= 0 && target != found)
                        fail(QStringLiteral("one condition outer-joins two tables"));
                    target = found;
                }
                // The condition, markers removed, joins that item's ON list in parentheses.
                // Example: with FROM EMP E, DEPT D, "E.DEPT = D.ID(+)" goes to D and later reads
                // "LEFT JOIN DEPT D ON (E.DEPT = D.ID)".
                onConds[size_t(target)].push_back(Nodes{group(cleaned)});
                continue;
            }
            whereConj.push_back(std::move(c));
        }
    }
    // LIMIT applies after grouping and DISTINCT, while Oracle's ROWNUM filters rows before them,
    // so the combination is refused.
    if (limit && (!parts[GroupBy].empty() || head.size() > 1 || containsAggregate(parts[Items])))
        fail(QStringLiteral("ROWNUM together with GROUP BY, DISTINCT or an aggregate"));

    // rebuild FROM with LEFT JOINs
    bool anyOuter = false;
    for (const auto &v : onConds) anyOuter = anyOuter || !v.empty();
    Nodes newFrom = parts[From];
    if (anyOuter) {
        // A rebuild needs the comma-split FROM list to match the parsed items one to one. Items
        // without (+) conditions stay in front: as a comma list on SQLite, as a CROSS JOIN chain
        // on PostgreSQL. The outer-joined items follow, in FROM order, as LEFT JOIN ... ON.
        std::vector<Nodes> fromItems = splitCommas(parts[From]);
        if (fromItems.size() != scope.items.size())
            fail(QStringLiteral("outer join (+) with this FROM list"));
        std::vector<Nodes> inner;
        for (size_t t = 0; t < fromItems.size(); ++t)
            if (onConds[t].empty()) inner.push_back(fromItems[t]);
        // With every item outer-joined there is no table left to drive the join.
        if (inner.empty())
            fail(QStringLiteral("outer join (+) on every table"));
        if (m_pg) {
            // a join condition may name any table before it
            newFrom.clear();
            for (size_t t = 0; t < inner.size(); ++t) {
                if (t) { newFrom.push_back(word(QStringLiteral("CROSS"))); newFrom.push_back(word(QStringLiteral("JOIN"))); }
                newFrom.insert(newFrom.end(), inner[t].begin(), inner[t].end());
            }
        } else {
            newFrom = joinWith(inner, op(QStringLiteral(",")));
        }
        for (size_t t = 0; t < fromItems.size(); ++t) {
            if (onConds[t].empty()) continue;
            newFrom.push_back(word(QStringLiteral("LEFT")));
            newFrom.push_back(word(QStringLiteral("JOIN")));
            newFrom.insert(newFrom.end(), fromItems[t].begin(), fromItems[t].end());
            newFrom.push_back(word(QStringLiteral("ON")));
            Nodes on = joinWith(onConds[t], word(QStringLiteral("AND")));
            newFrom.insert(newFrom.end(), on.begin(), on.end());
        }
    }

    // FROM DUAL: SQLite needs no table
    bool dropFrom = false;
    // A lone DUAL without JOIN syntax is dropped when the query is reassembled, so SELECT 1 FROM
    // DUAL becomes SELECT 1 on both backends.
    if (hasFrom && scope.items.size() == 1 && scope.items[0].table == QLatin1String("DUAL") && !ansi)
        dropFrom = true;

    // select-list item kinds
    for (Nodes item : splitCommas(parts[Items])) {
        QString alias = takeAlias(item);
        ItemKind kind = ItemKind::Other;
        if (isStar(item)) kind = ItemKind::Star;
        else if (isDateExpr(item, &scope)) kind = ItemKind::Date;
        if (alias.isEmpty())
            if (auto ref = columnRef(item)) alias = ref->second;
        result.emplace_back(alias.toUpper(), kind);
    }

    // ROWNUM over an ordered inline view ("top-N"): Oracle numbers the rows
    // in the view's order; SQLite keeps that order for a single view but may
    // run a join in another order, so there the order is repeated outside.
    if (limit && parts[OrderBy].empty() && hasFrom && scope.items.size() > 1) {
        size_t itemIdx = 0;
        bool expect = true;
        int orderedViews = 0;
        Nodes outerOrder;
        for (const Node &n : parts[From]) {
            if (n.isOp(",") || n.isWord("JOIN")) { expect = true; continue; }
            if (!expect) continue;
            expect = false;
            const size_t idx = itemIdx++;
            if (!(n.k == K::Group && startsSelect(n.kids))) continue;
            const Nodes &sub = n.kids;
            size_t ob = 0;
            for (size_t k = 0; k + 1 < sub.size(); ++k)
                if (sub[k].isWord("ORDER") && sub[k + 1].isWord("BY")) ob = k + 2;
            if (!ob) continue;
            ++orderedViews;
            Nodes terms(sub.begin() + ob, sub.end());
            while (!terms.empty() && terms.back().isWord("LIMIT")) terms.pop_back();
            for (Nodes term : splitCommas(terms)) {
                Nodes suffix;
                while (!term.empty() && term.back().k == K::Word && (term.back().isWord("ASC") || term.back().isWord("DESC")
                        || term.back().isWord("NULLS") || term.back().isWord("FIRST") || term.back().isWord("LAST"))) {
                    suffix.insert(suffix.begin(), term.back());
                    term.pop_back();
                }
                if (!term.empty() && term.back().isWord("LIMIT")) break;
                const auto ref = columnRef(term);
                // Each ordering term must be a column the view selects, or the view must select *;
                // otherwise the outer query could not repeat the order.
                if (!ref || !(scope.items[idx].subColumns.contains(ref->second) || scope.items[idx].subColumns.contains(QStringLiteral("*"))))
                    fail(QStringLiteral("ROWNUM over an inline view ordered by an expression it does not select"));
                if (!outerOrder.empty()) outerOrder.push_back(op(QStringLiteral(",")));
                if (!scope.items[idx].alias.isEmpty()) {
                    outerOrder.push_back(word(scope.items[idx].alias));
                    outerOrder.push_back(op(QStringLiteral(".")));
                }
                outerOrder.push_back(word(ref->second));
                outerOrder.insert(outerOrder.end(), suffix.begin(), suffix.end());
            }
        }
        if (orderedViews > 1)
            fail(QStringLiteral("ROWNUM over several ordered inline views"));
        if (orderedViews == 1)
            parts[OrderBy] = outerOrder;
    }

    // Oracle sorts NULL after every value ascending, before them descending
    if (!parts[OrderBy].empty()) {
        // Each term without its own NULLS gets NULLS LAST, or NULLS FIRST after DESC, so "A, B
        // DESC" becomes "A NULLS LAST, B DESC NULLS FIRST".
        std::vector<Nodes> terms = splitCommas(parts[OrderBy]);
        for (Nodes &t : terms) {
            if (containsWord(t, "NULLS", false)) continue;
            const bool desc = !t.empty() && t.back().isWord("DESC");
            t.push_back(word(QStringLiteral("NULLS")));
            t.push_back(word(desc ? QStringLiteral("FIRST") : QStringLiteral("LAST")));
        }
        parts[OrderBy] = joinWith(terms, op(QStringLiteral(",")));
    }

    // PostgreSQL: stored routines in a query without tables run in the client
    if (m_pg && !m_inBlock && (!hasFrom || dropFrom)) {
        pgClientCalls(parts[Items]);
        pgClientCalls(parts[Where]);
    }

    // PostgreSQL names every subquery in FROM
    if (m_pg) {
        // A FROM subquery not followed by a name or AS gets a generated alias such as ZZ_Q1.
        for (size_t k = 0; k < newFrom.size(); ++k) {
            if (newFrom[k].k != K::Group || !startsSelect(newFrom[k].kids))
                continue;
            const bool named = k + 1 < newFrom.size()
                && ((newFrom[k + 1].k == K::Word && !isKeyword(newFrom[k + 1])) || newFrom[k + 1].k == K::QWord
                    || newFrom[k + 1].isWord("AS"));
            if (!named)
                newFrom.insert(newFrom.begin() + k + 1, word(QStringLiteral("ZZ_Q%1").arg(++m_subqueries)));
        }
    }

    // reassemble
    Nodes out = head;
    out.insert(out.end(), parts[Items].begin(), parts[Items].end());
    if (hasFrom && !dropFrom) {
        out.push_back(word(QStringLiteral("FROM")));
        out.insert(out.end(), newFrom.begin(), newFrom.end());
    }
    if (hasWhere) {
        std::vector<Nodes> wrapped;
        for (Nodes &c : whereConj) wrapped.push_back(Nodes{group(std::move(c))});
        // A rebuilt WHERE wraps each remaining conjunct in parentheses and joins them with AND.
        // When every conjunct became a limit or a join condition, the WHERE keyword is left out.
        Nodes w = rebuiltWhere ? joinWith(wrapped, word(QStringLiteral("AND"))) : parts[Where];
        if (!w.empty()) {
            out.push_back(word(QStringLiteral("WHERE")));
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    if (!parts[GroupBy].empty()) {
        out.push_back(word(QStringLiteral("GROUP")));
        out.push_back(word(QStringLiteral("BY")));
        out.insert(out.end(), parts[GroupBy].begin(), parts[GroupBy].end());
    }
    if (!parts[Having].empty()) {
        out.push_back(word(QStringLiteral("HAVING")));
        out.insert(out.end(), parts[Having].begin(), parts[Having].end());
    }
    if (!parts[OrderBy].empty()) {
        out.push_back(word(QStringLiteral("ORDER")));
        out.push_back(word(QStringLiteral("BY")));
        out.insert(out.end(), parts[OrderBy].begin(), parts[OrderBy].end());
    }
    if (limit) {
        out.push_back(word(QStringLiteral("LIMIT")));
        out.push_back(num(QString::number(*limit)));
    }
    // On SQLite the FOR UPDATE clause is not written; m_forUpdate still reports it in the
    // Translation.
    if (m_pg && !parts[ForUpdate].empty()) {
        // the rows stay locked until commit or rollback; "OF column" names
        // columns in Oracle and tables here, so every table is locked
        out.push_back(word(QStringLiteral("FOR")));
        out.push_back(word(QStringLiteral("UPDATE")));
        if (containsWord(parts[ForUpdate], "NOWAIT", false))
            out.push_back(word(QStringLiteral("NOWAIT")));
    }
    list = std::move(out);
    return result;
}

// ---------------------------------------------------------------- other statements

void Translator::ddl(Nodes &list)
{
    // For CREATE TABLE with a column list, each column gets the PostgreSQL types when needed. BYTE
    // and CHAR are removed from size groups, so VARCHAR2(10 CHAR) becomes VARCHAR2(10), and ENABLE
    // and DISABLE are removed. Everything after the column list is cut off.
    if (list.size() >= 3 && list[0].isWord("CREATE") && list[1].isWord("TABLE")) {
        size_t g = 2;
        while (g < list.size() && list[g].k != K::Group && !list[g].isWord("AS")) ++g;
        if (g < list.size() && list[g].k == K::Group) {
            // column list: Oracle types are accepted by SQLite; defaults that
            // are expressions need parentheses; length semantics are dropped
            std::vector<Nodes> cols = splitCommas(list[g].kids);
            for (Nodes &col : cols) {
                if (m_pg)
                    pgTypes(col);
                for (size_t k = 0; k < col.size(); ++k) {
                    if (col[k].k == K::Group) {
                        auto &kids = col[k].kids;
                        kids.erase(std::remove_if(kids.begin(), kids.end(), [](const Node &n) {
                                       return n.isWord("BYTE") || n.isWord("CHAR");
                                   }), kids.end());
                    }
                    if (col[k].isWord("ENABLE") || col[k].isWord("DISABLE")) { col.erase(col.begin() + k); --k; continue; }
                    // A default extends up to the next constraint word. A single number or
                    // literal, or a negative number, stays as written; anything else is
                    // parenthesised, so DEFAULT OZ_SYSDATE() becomes DEFAULT (OZ_SYSDATE()), while
                    // "DEFAULT 0 NOT NULL" is unchanged.
                    if (col[k].isWord("DEFAULT") && k + 1 < col.size()) {
                        size_t e = k + 1;
                        while (e < col.size() && !col[e].isWord("NOT") && !col[e].isWord("NULL") && !col[e].isWord("PRIMARY")
                               && !col[e].isWord("UNIQUE") && !col[e].isWord("CHECK") && !col[e].isWord("CONSTRAINT")
                               && !col[e].isWord("REFERENCES"))
                            ++e;
                        if (e == k + 1 && col[e - 1].isWord("NULL")) {}
                        const bool literal = (e == k + 2 && (col[k + 1].k == K::Num || col[k + 1].k == K::Str))
                            || (e == k + 3 && col[k + 1].isOp("-") && col[k + 2].k == K::Num);
                        if (e > k + 1 && !literal) {
                            Nodes expr(col.begin() + k + 1, col.begin() + e);
                            col.erase(col.begin() + k + 1, col.begin() + e);
                            col.insert(col.begin() + k + 1, group(expr));
                        }
                    }
                }
            }
            list[g].kids = joinWith(cols, op(QStringLiteral(",")));
            list.erase(list.begin() + g + 1, list.end());   // storage clauses
        }
        return;
    }
    // CREATE [UNIQUE] INDEX keeps its text up to the column group; anything after it is dropped.
    if (list.size() >= 2 && list[0].isWord("CREATE") && (list[1].isWord("INDEX") || (list[1].isWord("UNIQUE") && list.size() > 2 && list[2].isWord("INDEX")))) {
        size_t g = 2;
        while (g < list.size() && list[g].k != K::Group) ++g;
        if (g < list.size()) list.erase(list.begin() + g + 1, list.end());
        return;
    }
    // The query of CREATE VIEW ... AS goes through the query passes, with no enclosing scope.
    if (list.size() >= 2 && list[0].isWord("CREATE") && list[1].isWord("VIEW")) {
        size_t a = 2;
        while (a < list.size() && !list[a].isWord("AS")) ++a;
        if (a + 1 < list.size()) {
            Nodes sel(list.begin() + a + 1, list.end());
            processSelect(sel, nullptr);
            list.erase(list.begin() + a + 1, list.end());
            list.insert(list.end(), sel.begin(), sel.end());
        }
        return;
    }
    // Only "DROP TABLE name" is kept, which removes trailing options such as CASCADE CONSTRAINTS
    // and PURGE.
    if (list.size() >= 3 && list[0].isWord("DROP") && list[1].isWord("TABLE")) {
        list.erase(list.begin() + 3, list.end());   // CASCADE CONSTRAINTS, PURGE
        if (m_pg)   // Oracle leaves dependent views invalid; PostgreSQL refuses unless they go too
            list.push_back(word(QStringLiteral("CASCADE")));
        return;
    }
    // ALTER TABLE T ADD (X NUMBER) becomes ALTER TABLE T ADD COLUMN X NUMBER. A parenthesised list
    // of several columns fails, and ADD CONSTRAINT gets no COLUMN word. On PostgreSQL the column's
    // type is converted as in CREATE TABLE.
    if (list.size() >= 4 && list[0].isWord("ALTER") && list[1].isWord("TABLE") && list[3].isWord("ADD")) {
        if (list.size() == 5 && list[4].k == K::Group) {
            if (splitCommas(list[4].kids).size() != 1)
                fail(QStringLiteral("ALTER TABLE ADD of several columns"));
            Nodes kids = list[4].kids;
            list.erase(list.begin() + 4);
            list.insert(list.end(), kids.begin(), kids.end());
        }
        if (list.size() > 4 && !list[4].isWord("COLUMN") && !list[4].isWord("CONSTRAINT"))
            list.insert(list.begin() + 4, word(QStringLiteral("COLUMN")));
        if (m_pg && list.size() > 5 && list[4].isWord("COLUMN")) {
            Nodes col(list.begin() + 5, list.end());
            pgTypes(col);
            list.erase(list.begin() + 5, list.end());
            list.insert(list.end(), col.begin(), col.end());
        }
        return;
    }
    // Other CREATE forms fail; other DROP and ALTER statements pass through unchanged.
    if (list.size() >= 2 && list[0].isWord("CREATE") && !list[1].isWord("TABLE") && !list[1].isWord("INDEX")
        && !list[1].isWord("VIEW") && !list[1].isWord("UNIQUE"))
        fail(QStringLiteral("CREATE ") + list[1].s);
}

// Oracle rounds a value to the scale of its NUMBER(p,s) column and refuses
// values that do not fit NUMBER(p,s) or VARCHAR2(n); SQLite stores anything.
// Values written by INSERT ... VALUES and UPDATE ... SET pass through
// OZ_NUMBER / OZ_VARCHAR, which do what Oracle does.
std::optional<Nodes> Translator::wrapForColumn(const Nodes &expr, const QString &table, const QString &column)
{
    if (m_pg)
        return std::nullopt;   // PostgreSQL's NUMERIC(p,s) and VARCHAR(n) behave as Oracle's
    // NULL and DEFAULT values, tables or types unknown to the schema, and types outside the three
    // patterns are left unwrapped.
    if (!m_schema || expr.empty() || (expr.size() == 1 && expr[0].isWord("NULL")) || expr[0].isWord("DEFAULT"))
        return std::nullopt;
    const QHash<QString, QString> *cols = m_schema->tableColumns(table);
    if (!cols) return std::nullopt;
    const QString type = cols->value(column);
    // The patterns match upper-case type names. NUMBER(p[,s]) gives OZ_NUMBER(expr, p, s), with s
    // defaulting to 0; INTEGER, INT and SMALLINT give precision 38 and scale 0; VARCHAR2(n) and
    // its kin give OZ_VARCHAR(expr, n).
    static const QRegularExpression numberRe(QStringLiteral("^(NUMBER|NUMERIC|DECIMAL)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    static const QRegularExpression intRe(QStringLiteral("^(INTEGER|INT|SMALLINT)$"));
    static const QRegularExpression textRe(QStringLiteral("^(VARCHAR2|VARCHAR|NVARCHAR2|CHAR|NCHAR)\\s*\\(\\s*(\\d+)"));
    auto quoted = [](const QString &t) { Node n; n.k = K::Str; n.s = QLatin1Char('\'') + QString(t).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); return n; };
    Nodes args = expr;
    QString fn;
    if (auto m = numberRe.match(type); m.hasMatch()) {
        fn = QStringLiteral("OZ_NUMBER");
        args.push_back(op(QStringLiteral(",")));
        args.push_back(num(m.captured(2)));
        args.push_back(op(QStringLiteral(",")));
        args.push_back(num(m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3)));
    } else if (intRe.match(type).hasMatch()) {
        fn = QStringLiteral("OZ_NUMBER");
        args.push_back(op(QStringLiteral(",")));
        args.push_back(num(QStringLiteral("38")));
        args.push_back(op(QStringLiteral(",")));
        args.push_back(num(QStringLiteral("0")));
    } else if (auto t = textRe.match(type); t.hasMatch()) {
        fn = QStringLiteral("OZ_VARCHAR");
        args.push_back(op(QStringLiteral(",")));
        args.push_back(num(t.captured(2)));
    } else {
        return std::nullopt;
    }
    // The last argument is the quoted 'TABLE.COLUMN' text. Example: a value :X for AMOUNT
    // NUMBER(10,2) of table T becomes OZ_NUMBER(:X, 10, 2, 'T.AMOUNT').
    args.push_back(op(QStringLiteral(",")));
    args.push_back(quoted(table + QLatin1Char('.') + column));
    return Nodes{word(fn), group(std::move(args))};
}

void Translator::enforceColumnTypes(Nodes &tree, const QString &table)
{
    // Without a target table nothing is wrapped.
    if (tree.empty() || table.isEmpty()) return;
    if (tree[0].isWord("INSERT")) {
        // INSERT INTO T [alias] (c1, ...) VALUES (e1, ...)
        size_t k = 1;
        while (k < tree.size() && tree[k].k != K::Group) ++k;
        // Only the form with a column list and one VALUES group that ends the statement is
        // handled; an INSERT without a column list, a multi-row insert or INSERT ... SELECT is
        // left as it is. The column and value counts must also match.
        if (k + 2 >= tree.size() || !tree[k + 1].isWord("VALUES") || tree[k + 2].k != K::Group || k + 3 != tree.size())
            return;
        const std::vector<Nodes> cols = splitCommas(tree[k].kids);
        std::vector<Nodes> vals = splitCommas(tree[k + 2].kids);
        if (cols.size() != vals.size()) return;
        bool changed = false;
        for (size_t c = 0; c < cols.size(); ++c) {
            const auto ref = columnRef(cols[c]);
            if (!ref) continue;
            if (auto w = wrapForColumn(vals[c], table, ref->second)) { vals[c] = *w; changed = true; }
        }
        if (changed) tree[k + 2].kids = joinWith(vals, op(QStringLiteral(",")));
        return;
    }
    if (tree[0].isWord("UPDATE")) {
        // UPDATE assignments run from SET to WHERE. An assignment whose left side is not a plain
        // column reference, such as "(A, B) = (SELECT ...)", is skipped.
        size_t set = 1;
        while (set < tree.size() && !tree[set].isWord("SET")) ++set;
        if (set >= tree.size()) return;
        size_t end = set + 1;
        while (end < tree.size() && !tree[end].isWord("WHERE")) ++end;
        std::vector<Nodes> assigns = splitCommas(Nodes(tree.begin() + set + 1, tree.begin() + end));
        bool changed = false;
        for (Nodes &a : assigns) {
            size_t eq = 0;
            while (eq < a.size() && !a[eq].isOp("=")) ++eq;
            if (eq == 0 || eq >= a.size()) continue;
            const auto ref = columnRef(Nodes(a.begin(), a.begin() + eq));
            if (!ref) continue;
            if (auto w = wrapForColumn(Nodes(a.begin() + eq + 1, a.end()), table, ref->second)) {
                a.erase(a.begin() + eq + 1, a.end());
                a.insert(a.end(), w->begin(), w->end());
                changed = true;
            }
        }
        if (changed) {
            Nodes rebuilt = joinWith(assigns, op(QStringLiteral(",")));
            tree.erase(tree.begin() + set + 1, tree.begin() + end);
            tree.insert(tree.begin() + set + 1, rebuilt.begin(), rebuilt.end());
        }
    }
}

// Translates BEGIN ... END; into a list of calls. Each statement is ":X := expression" or a
// routine call, and "NULL;" counts as a statement but adds no call. Control flow, nested blocks
// and DML fail, and so does a block that starts with DECLARE.
Translation Translator::block(const std::vector<Node> &toks)
{
    m_inBlock = true;
    Translation tr;
    tr.kind = StatementKind::Block;
    if (toks.empty() || !toks[0].isWord("BEGIN"))
        fail(QStringLiteral("PL/SQL block other than BEGIN ... END"));
    size_t end = toks.size();
    while (end > 0 && toks[end - 1].isOp(";")) --end;
    if (end == 0 || !toks[end - 1].isWord("END"))
        throw DbError(QStringLiteral("ORA-06550: PLS-00103: block does not end with END;"), m_text, 6550);
    --end;
    std::vector<Node> stmt;
    int statements = 0;
    auto flush = [&]() {
        if (stmt.empty()) return;
        ++statements;
        QString target;
        size_t s = 0;
        QString routineName;
        if (stmt.size() >= 2 && stmt[0].k == K::Bind && stmt[1].isOp(":=")) { target = stmt[0].s; s = 2; }
        if (s < stmt.size() && stmt[s].isWord("NULL") && stmt.size() == s + 1) { stmt.clear(); return; }
        for (size_t k = s; k < stmt.size(); ++k)
            if (stmt[k].k == K::Word && (stmt[k].s == QLatin1String("IF") || stmt[k].s == QLatin1String("LOOP")
                                         || stmt[k].s == QLatin1String("DECLARE") || stmt[k].s == QLatin1String("BEGIN")
                                         || stmt[k].s == QLatin1String("SELECT") || stmt[k].s == QLatin1String("INSERT")
                                         || stmt[k].s == QLatin1String("UPDATE") || stmt[k].s == QLatin1String("DELETE")))
                fail(QStringLiteral("PL/SQL statement ") + stmt[k].s + QStringLiteral(" in a block"));
        // the called routine must exist
        if (s < stmt.size() && stmt[s].k == K::Word) {
            QString name = stmt[s].s;
            size_t k = s + 1;
            while (k + 1 < stmt.size() && stmt[k].isOp(".") && stmt[k + 1].k == K::Word) { name += QLatin1Char('.') + stmt[k + 1].s; k += 2; }
            routineName = name;
            if (target.isEmpty() && !hasRoutine(name))
                throw DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared").arg(name),
                              m_text, 6550);
            if (target.isEmpty() && (k == stmt.size()))
                stmt.insert(stmt.begin() + k, {op(QStringLiteral("(")), op(QStringLiteral(")"))});
        }
        // Each statement becomes "SELECT <expression>" and goes through the query passes, so
        // call.sql is a one-row query whose value is the call's result. Example: "BEGIN :R :=
        // F(1); P; END;" gives {R, SELECT F(1)} and {"", SELECT P()}.
        std::vector<Node> sel{word(QStringLiteral("SELECT"))};
        sel.insert(sel.end(), stmt.begin() + s, stmt.end());
        size_t pos = 0;
        Nodes tree = buildTree(sel, pos, false, false);
        rewriteTokens(tree, false);
        rewriteConcat(tree);
        processSelect(tree, nullptr);
        checkLeftovers(tree);
        BlockCall call;
        call.target = target;
        call.sql = serialize(tree);
        // On PostgreSQL the statement must be exactly one call of a known routine. The client runs
        // the routine, and the server only evaluates its arguments in a separate SELECT whose
        // binds are numbered on their own in argParams.
        if (m_pg) {
            // the routine runs in the client; the server computes its arguments
            if (tree.size() != 3 || tree[1].k != K::Word || tree[2].k != K::Group || !hasRoutine(routineName))
                fail(QStringLiteral("PL/SQL statement other than a call of a known routine"));
            call.routine = routineName;
            Nodes args = tree[2].kids;
            if (!args.empty()) {
                Nodes sel{word(QStringLiteral("SELECT"))};
                sel.insert(sel.end(), args.begin(), args.end());
                pgRewrite(sel);
                pgCheckRoutines(sel);
                call.argsSql = serialize(sel, &call.argParams);
            }
        }
        tr.calls.push_back(call);
        stmt.clear();
    };
    for (size_t k = 1; k < end; ++k) {
        if (toks[k].isOp(";")) { flush(); continue; }
        stmt.push_back(toks[k]);
    }
    if (!stmt.empty())
        throw DbError(QStringLiteral("ORA-06550: PLS-00103: ';' expected after the last statement of the block"), m_text, 6550);
    if (statements == 0)
        throw DbError(QStringLiteral("ORA-06550: PLS-00103: a block needs at least one statement (use NULL;)"), m_text, 6550);
    return tr;
}

// Pass order matters. nameItems comes before rewriteTokens, so headings show the original text.
// rewriteConcat comes before the query pass, so fixDateText sees OZ_CONCAT. checkLeftovers comes
// after the passes that place (+) and ROWNUM. pgRewrite comes last, so the earlier passes see
// Oracle's function names.
Translation Translator::run()
{
    std::vector<Node> toks = tokenize();
    while (!toks.empty() && toks.back().isOp(";"))
        toks.pop_back();
    if (toks.empty())
        throw DbError(QStringLiteral("ORA-00900: invalid SQL statement (empty)"), m_text, 900);
    Translation tr;
    const Node &first = toks[0];
    if (first.isWord("BEGIN") || first.isWord("DECLARE")) {
        tr = block(toks);
        tr.routines = m_routines;
        tr.routines.removeDuplicates();
        return tr;
    }
    // COMMIT and ROLLBACK, optionally followed by one more word, need only their kind and no text.
    if (first.isWord("COMMIT") && toks.size() <= 2) { tr.kind = StatementKind::Commit; return tr; }
    if (first.isWord("ROLLBACK") && toks.size() <= 2) { tr.kind = StatementKind::Rollback; return tr; }
    // After trailing semicolons are removed, any ";" left means several statements in one text.
    for (const Node &t : toks)
        if (t.isOp(";"))
            fail(QStringLiteral("several statements in one text"));

    size_t pos = 0;
    Nodes tree = buildTree(toks, pos, false, false);
    if (first.isWord("SELECT") || first.isWord("WITH") || first.k == K::Group || first.isOp("(")) {
        tr.kind = StatementKind::Select;
    } else if (first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("DELETE")) {
        tr.kind = StatementKind::Write;
    } else if (first.isWord("CREATE") || first.isWord("DROP") || first.isWord("ALTER")) {
        tr.kind = StatementKind::Ddl;
    } else if (m_pg && first.isWord("LOCK") && toks.size() >= 3 && toks[1].isWord("TABLE")) {
        tr.kind = StatementKind::Write;   // LOCK TABLE t IN ... MODE: the same on PostgreSQL
        tr.sql = serialize(tree);
        return tr;
    } else if (first.isWord("TRUNCATE") && toks.size() >= 3 && toks[1].isWord("TABLE")) {
        tr.kind = StatementKind::Write;
        tree = {word(QStringLiteral("DELETE")), word(QStringLiteral("FROM"))};
        tree.insert(tree.end(), toks.begin() + 2, toks.end());
    } else {
        fail(QStringLiteral("statement ") + first.s);
    }

    if (tr.kind == StatementKind::Select)
        nameItems(tree);
    rewriteTokens(tree, tr.kind == StatementKind::Ddl);
    rewriteConcat(tree);

    if (tr.kind == StatementKind::Select) {
        auto items = processSelect(tree, nullptr);
        for (const auto &it : items)
            tr.items.push_back(it.second);
    } else if (tr.kind == StatementKind::Write) {
        // DELETE T WHERE ... (Oracle allows leaving out FROM)
        if (tree[0].isWord("DELETE") && tree.size() > 1 && !tree[1].isWord("FROM"))
            tree.insert(tree.begin() + 1, word(QStringLiteral("FROM")));
        Scope scope;
        {
            size_t t = 1;
            while (t < tree.size() && (tree[t].isWord("INTO") || tree[t].isWord("FROM"))) ++t;
            if (t < tree.size() && tree[t].k == K::Word) {
                FromItem it;
                it.table = tree[t].s;
                it.alias = it.table;
                if (t + 1 < tree.size() && tree[t + 1].k == K::Word && !isKeyword(tree[t + 1])) it.alias = tree[t + 1].s;
                scope.items.push_back(it);
            }
        }
        // INSERT ... SELECT
        size_t sel = 0;
        for (size_t t = 1; t < tree.size(); ++t)
            if (tree[t].isWord("SELECT")) { sel = t; break; }
        // In INSERT ... SELECT the query is processed with no enclosing scope, and only the part
        // before it is walked with the target scope. Walking changes only nodes inside groups, so
        // the head keeps its length and can be copied back in place.
        if (tree[0].isWord("INSERT") && sel) {
            Nodes q(tree.begin() + sel, tree.end());
            processSelect(q, nullptr);
            tree.erase(tree.begin() + sel, tree.end());
            tree.insert(tree.end(), q.begin(), q.end());
            Nodes headPart(tree.begin(), tree.begin() + sel);
            walk(headPart, &scope);
            std::copy(headPart.begin(), headPart.end(), tree.begin());
        } else {
            walk(tree, &scope);
        }
        if (!scope.items.empty())
            enforceColumnTypes(tree, scope.items[0].table);
    } else {
        ddl(tree);
    }
    checkLeftovers(tree);
    // On PostgreSQL any routine call still in the statement fails, except the two that
    // pgCheckRoutines lets through. Each lifted client call gets its own "SELECT args" text with
    // separately numbered binds.
    if (m_pg) {
        pgRewrite(tree);
        pgCheckRoutines(tree);
        tr.sql = serialize(tree, &tr.params);
        for (PendingCall &c : m_clientCalls) {
            ClientCall call;
            call.param = c.param;
            call.routine = c.routine;
            if (!c.args.empty()) {
                Nodes sel{word(QStringLiteral("SELECT"))};
                sel.insert(sel.end(), c.args.begin(), c.args.end());
                pgRewrite(sel);
                pgCheckRoutines(sel);
                call.argsSql = serialize(sel, &call.argParams);
            }
            tr.clientCalls.push_back(call);
        }
    } else {
        tr.sql = serialize(tree);
    }
    tr.forUpdate = m_forUpdate;
    tr.routines = m_routines;
    tr.routines.removeDuplicates();
    return tr;
}

// ---------------------------------------------------------------- PostgreSQL

// The registered routine a call node names ("AUTO_HOUR__ACCOUNT_BALANS" ->
// "AUTO_HOUR.ACCOUNT_BALANS"), or empty.
QString Translator::routineOf(const Node &n) const
{
    if (n.k != K::Word)
        return {};
    for (const QString &r : m_routines)
        if (sqlFunctionName(r) == n.s)
            return r;
    return {};
}

// Routine calls in a query without tables become bind variables computed
// by the client (the routines are the client's stand-ins).
void Translator::pgClientCalls(Nodes &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        Node &n = list[i];
        if ((n.k == K::Group || n.k == K::Case) && !startsSelect(n.kids)) {
            pgClientCalls(n.kids);
            continue;
        }
        if (i + 1 >= list.size() || list[i + 1].k != K::Group)
            continue;
        const QString routine = routineOf(n);
        if (routine.isEmpty())
            continue;
        PendingCall call;
        call.param = QStringLiteral("ZZ_ROUTINE_%1").arg(m_clientCalls.size() + 1);
        call.routine = routine;
        call.args = list[i + 1].kids;
        Node b; b.k = K::Bind; b.s = call.param;
        m_clientCalls.push_back(std::move(call));
        list.erase(list.begin() + i + 1);
        list[i] = b;
    }
}

// Routines left inside a query that reads tables run on the server: only
// those the function library defines can.
void Translator::pgCheckRoutines(const Nodes &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const Node &n = list[i];
        if (n.k == K::Group || n.k == K::Case) {
            pgCheckRoutines(n.kids);
            continue;
        }
        if (i + 1 >= list.size() || list[i + 1].k != K::Group)
            continue;
        const QString routine = routineOf(n);
        if (routine.isEmpty() || routine == QLatin1String("TRUNC_MIN") || routine == QLatin1String("GETSTRQUALITY"))
            continue;
        fail(QStringLiteral("stored routine %1 inside a query that reads tables").arg(routine));
    }
}

namespace {

Node caseNode(Nodes kids)
{
    Node c;
    c.k = K::Case;
    c.kids = std::move(kids);
    return c;
}

Node strNode(const QString &quoted)
{
    Node n;
    n.k = K::Str;
    n.s = quoted;
    return n;
}

void append(Nodes &out, const Nodes &more) { out.insert(out.end(), more.begin(), more.end()); }

} // namespace

// Oracle's functions with PostgreSQL's names or library functions of the
// same meaning. Runs after the query passes, so it sees Oracle's names.
void Translator::pgRewrite(Nodes &list)
{
    // Inner groups are rewritten first. The loop then skips what it has inserted through i, so a
    // GREATEST kept inside its new CASE is not wrapped a second time.
    for (Node &n : list)
        if (n.k == K::Group || n.k == K::Case)
            pgRewrite(n.kids);
    for (size_t i = 0; i < list.size(); ++i) {
        Node &n = list[i];
        if (n.k != K::Word || i + 1 >= list.size() || list[i + 1].k != K::Group)
            continue;
        // A word after a dot is part of a qualified name, not one of Oracle's functions.
        if (i > 0 && list[i - 1].isOp("."))
            continue;
        const std::vector<Nodes> args = splitCommas(list[i + 1].kids);
        const QString f = n.s;
        std::optional<Nodes> replacement;
        if (f == QLatin1String("NVL")) {
            n.s = QStringLiteral("COALESCE");
        } else if (f == QLatin1String("NVL2") && args.size() == 3) {
            Nodes k{word(QStringLiteral("WHEN")), group(args[0]), word(QStringLiteral("IS")), word(QStringLiteral("NOT")),
                    word(QStringLiteral("NULL")), word(QStringLiteral("THEN"))};
            append(k, args[1]);
            k.push_back(word(QStringLiteral("ELSE")));
            append(k, args[2]);
            replacement = Nodes{caseNode(std::move(k))};
        } else if (f == QLatin1String("DECODE") && args.size() >= 3) {
            // NULL matches NULL
            Nodes k;
            size_t a = 1;
            for (; a + 1 < args.size(); a += 2) {
                k.push_back(word(QStringLiteral("WHEN")));
                k.push_back(group(args[0]));
                for (const char *w : {"IS", "NOT", "DISTINCT", "FROM"})
                    k.push_back(word(QString::fromLatin1(w)));
                k.push_back(group(args[a]));
                k.push_back(word(QStringLiteral("THEN")));
                append(k, args[a + 1]);
            }
            if (a < args.size()) {
                k.push_back(word(QStringLiteral("ELSE")));
                append(k, args[a]);
            }
            replacement = Nodes{caseNode(std::move(k))};
        } else if ((f == QLatin1String("GREATEST") || f == QLatin1String("LEAST")) && !args.empty()) {
            // any NULL argument gives NULL
            Nodes k{word(QStringLiteral("WHEN"))};
            for (size_t a = 0; a < args.size(); ++a) {
                if (a) k.push_back(word(QStringLiteral("OR")));
                k.push_back(group(args[a]));
                k.push_back(word(QStringLiteral("IS")));
                k.push_back(word(QStringLiteral("NULL")));
            }
            k.push_back(word(QStringLiteral("THEN")));
            k.push_back(word(QStringLiteral("NULL")));
            k.push_back(word(QStringLiteral("ELSE")));
            k.push_back(word(f));
            k.push_back(list[i + 1]);
            replacement = Nodes{caseNode(std::move(k))};
        } else if (f == QLatin1String("OZ_CONCAT")) {
            // NULL is an empty text; an empty result is NULL
            Nodes inner;
            // OZ_CONCAT(A, B) becomes NULLIF(CONCAT(OZ_TXT(A), OZ_TXT(B)), ''), so NULL joins as
            // empty text and an empty result is NULL, as in Oracle.
            for (size_t a = 0; a < args.size(); ++a) {
                if (a) inner.push_back(op(QStringLiteral(",")));
                inner.push_back(word(QStringLiteral("OZ_TXT")));
                inner.push_back(group(args[a]));
            }
            replacement = Nodes{word(QStringLiteral("NULLIF")),
                                group({word(QStringLiteral("CONCAT")), group(inner), op(QStringLiteral(",")), strNode(QStringLiteral("''"))})};
        } else if (f == QLatin1String("TO_DATE") || f == QLatin1String("SUBSTR") || f == QLatin1String("INSTR")
                   || f == QLatin1String("MOD") || (f == QLatin1String("TO_CHAR") && args.size() == 1)
                   || (f == QLatin1String("TO_NUMBER") && args.size() == 1)) {
            // TO_CHAR reaches this branch only with one argument: fixDateText has already given
            // every single-argument date TO_CHAR a format, so those stay TO_CHAR.
            n.s = QStringLiteral("OZ_") + f;
        } else if (f == QLatin1String("REPLACE") || f == QLatin1String("TRIM") || f == QLatin1String("LTRIM")
                   || f == QLatin1String("RTRIM") || f == QLatin1String("LPAD") || f == QLatin1String("RPAD")
                   || f == QLatin1String("TRANSLATE")) {
            // an empty result is NULL
            Node call = list[i + 1];
            // Two-argument REPLACE removes the searched text in Oracle, so an empty third argument
            // is added before the result is wrapped in NULLIF.
            if (f == QLatin1String("REPLACE") && args.size() == 2) {
                call.kids.push_back(op(QStringLiteral(",")));
                call.kids.push_back(strNode(QStringLiteral("''")));
            }
            replacement = Nodes{word(QStringLiteral("NULLIF")),
                                group({word(f), call, op(QStringLiteral(",")), strNode(QStringLiteral("''"))})};
        }
        if (replacement) {
            list.erase(list.begin() + i, list.begin() + i + 2);
            list.insert(list.begin() + i, replacement->begin(), replacement->end());
            i += replacement->size() - 1;
        }
    }
}

// Oracle's column types as PostgreSQL types of the same meaning: DATE keeps
// whole seconds, NUMBER is decimal.
void Translator::pgTypes(Nodes &col)
{
    // Table constraint entries are left alone; for a column entry, index 0 is the name and index 1
    // the type.
    if (col.size() < 2 || col[0].isWord("CONSTRAINT") || col[0].isWord("PRIMARY") || col[0].isWord("UNIQUE")
        || col[0].isWord("CHECK") || col[0].isWord("FOREIGN"))
        return;
    Node &t = col[1];
    if (t.k != K::Word)
        return;
    const bool sized = col.size() > 2 && col[2].k == K::Group;
    if (t.s == QLatin1String("VARCHAR2") || t.s == QLatin1String("NVARCHAR2")) {
        t.s = QStringLiteral("VARCHAR");
    } else if (t.s == QLatin1String("NUMBER")) {
        t.s = QStringLiteral("NUMERIC");
        // NUMBER(*, 2) becomes NUMERIC(38, 2).
        if (sized && !col[2].kids.empty() && col[2].kids[0].isOp("*")) {
            col[2].kids[0] = num(QStringLiteral("38"));
        }
    } else if (t.s == QLatin1String("INTEGER") || t.s == QLatin1String("INT") || t.s == QLatin1String("SMALLINT")) {
        t.s = QStringLiteral("NUMERIC");
        col.insert(col.begin() + 2, group({num(QStringLiteral("38"))}));
    } else if (t.s == QLatin1String("FLOAT") || t.s == QLatin1String("REAL")) {
        t.s = QStringLiteral("NUMERIC");
        if (sized) col.erase(col.begin() + 2);
    } else if (t.s == QLatin1String("DATE")) {
        t.s = QStringLiteral("TIMESTAMP");
        col.insert(col.begin() + 2, group({num(QStringLiteral("0"))}));
    } else if (t.s == QLatin1String("CLOB") || t.s == QLatin1String("NCLOB")
               || (t.s == QLatin1String("LONG") && !(col.size() > 2 && col[2].isWord("RAW")))) {
        t.s = QStringLiteral("TEXT");
    } else if (t.s == QLatin1String("BLOB") || t.s == QLatin1String("RAW")) {
        t.s = QStringLiteral("BYTEA");
        if (sized) col.erase(col.begin() + 2);
    } else if (t.s == QLatin1String("LONG")) {   // LONG RAW
        t.s = QStringLiteral("BYTEA");
        col.erase(col.begin() + 2);
    } else if (t.s == QLatin1String("NCHAR")) {
        t.s = QStringLiteral("CHAR");
    }
    // a computed column is stored
    for (Node &n : col)
        if (n.isWord("VIRTUAL")) n.s = QStringLiteral("STORED");
}

// A new Translator for each call, so no state passes from one statement to the next.
Translation translate(const QString &oracleText, SchemaInfo *schema, Target target)
{
    Translator t(oracleText, schema, target);
    return t.run();
}

} // namespace db::dialect
