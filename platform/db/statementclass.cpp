// What a statement is: a read or a write, decided by its structure.

#include "platform/db/db.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSet>

#include <vector>

namespace db {

namespace {

// Registry of routine names declared as only reading, shared by declareReadingRoutine and
// routineOnlyReads; both take the mutex, so declarations and lookups may come from different
// threads. Exact names go to names; a name ending in "*" goes to prefixes with the star removed.
struct ReadingRoutines {
    QMutex mutex;
    QSet<QString> names;      // upper case, exact
    QStringList prefixes;     // upper case, from "NAME*"
};

ReadingRoutines &readingRoutines()
{
    // A function-local static, built on first use and shared by the whole process.
    static ReadingRoutines r;
    return r;
}

enum class Tok { Word, Bind, Punct, Literal, Number };

struct Token {
    Tok kind;
    QString text;   // words upper case (quoted names as written), punctuation as is
};

// A name starts with a letter or underscore but may go on with digits, "$" and "#", so "A$B#1" is
// one word.
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Tokens of an Oracle statement; literals and comments become one token or
// none, so nothing inside them is ever read as a word.
std::vector<Token> tokenize(const QString &t)
{
    std::vector<Token> out;
    const int n = int(t.size());
    for (int i = 0; i < n;) {
        const QChar c = t[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A line comment runs to the newline; the newline itself is then skipped as a blank.
        if (c == QLatin1Char('-') && i + 1 < n && t[i + 1] == QLatin1Char('-')) {
            while (i < n && t[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        // An unterminated block comment swallows the rest of the text.
        if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
            const int e = int(t.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            continue;
        }
        // A doubled quote stays inside the literal. The ++i after the loop steps past the closing
        // quote, or past the end when there is none, which ends the outer loop. The literal
        // becomes one token with empty text.
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (t[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && t[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            out.push_back({Tok::Literal, {}});
            continue;
        }
        // A quoted name keeps its case and becomes a Word; without a closing quote it runs to the
        // end.
        if (c == QLatin1Char('"')) {
            const int e = int(t.indexOf(QLatin1Char('"'), i + 1));
            const int end = e < 0 ? n : e;
            out.push_back({Tok::Word, t.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // ":=" is tested before binds so that an assignment is never read as a bind variable.
        if (c == QLatin1Char(':') && i + 1 < n && t[i + 1] == QLatin1Char('=')) {
            out.push_back({Tok::Punct, QStringLiteral(":=")});
            i += 2;
            continue;
        }
        // ":abc" becomes a Bind token "ABC": colon dropped, name upper case.
        if (c == QLatin1Char(':') && i + 1 < n && identChar(t[i + 1])) {
            int j = i + 1;
            while (j < n && identChar(t[j]))
                ++j;
            out.push_back({Tok::Bind, t.mid(i + 1, j - i - 1).toUpper()});
            i = j;
            continue;
        }
        if (identStart(c)) {
            int j = i + 1;
            while (j < n && identChar(t[j]))
                ++j;
            out.push_back({Tok::Word, t.mid(i, j - i).toUpper()});
            i = j;
            continue;
        }
        // Letters and dots are taken into the number, so "2.5" and "1e5" are each one token.
        if (c.isDigit()) {
            int j = i + 1;
            while (j < n && (t[j].isLetterOrNumber() || t[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Tok::Number, {}});
            i = j;
            continue;
        }
        out.push_back({Tok::Punct, QString(c)});
        ++i;
    }
    return out;
}

// Past the end this gives false, so callers may look at k + 1 without a bounds check.
bool isPunct(const std::vector<Token> &t, size_t i, const char *p)
{
    return i < t.size() && t[i].kind == Tok::Punct && t[i].text == QLatin1String(p);
}

// Functions of the language itself that may appear in the arguments of a call.
bool isBuiltin(const QString &name)
{
    // Only these names and declared reading routines may be called inside step arguments.
    static const QSet<QString> builtins = {
        QStringLiteral("TO_DATE"), QStringLiteral("TO_CHAR"), QStringLiteral("TO_NUMBER"), QStringLiteral("NVL"),
        QStringLiteral("TRUNC"), QStringLiteral("ROUND"), QStringLiteral("DECODE"), QStringLiteral("UPPER"),
        QStringLiteral("LOWER"), QStringLiteral("SUBSTR"), QStringLiteral("TRIM"), QStringLiteral("ABS"),
    };
    return builtins.contains(name);
}

// One step of a block, tokens [from, to): "[:X :=] name[(args)]" or NULL.
bool stepOnlyReads(const std::vector<Token> &t, size_t from, size_t to)
{
    // Example ":R := PKG.GET(:A, NVL(:B, 0))": the bind and ":=" are skipped and "PKG.GET" is
    // assembled and looked up. In the arguments NVL is a built-in, so the step reads. Callers
    // never pass an empty range.
    size_t i = from;
    if (to - from == 1 && t[i].kind == Tok::Word && t[i].text == QLatin1String("NULL"))
        return true;
    if (i + 1 < to && t[i].kind == Tok::Bind && isPunct(t, i + 1, ":="))
        i += 2;
    if (i >= to || t[i].kind != Tok::Word)
        return false;
    QString name = t[i].text;
    ++i;
    while (i + 1 < to && isPunct(t, i, ".") && t[i + 1].kind == Tok::Word) {
        name += QLatin1Char('.') + t[i + 1].text;
        i += 2;
    }
    if (!routineOnlyReads(name))
        return false;
    if (i == to)
        return true;
    // The argument list must open right after the name and close on the last token of the step.
    if (!isPunct(t, i, "(") || !isPunct(t, to - 1, ")"))
        return false;
    // Arguments: values, binds and calls of reading routines or built-ins.
    int depth = 0;
    // A parenthesis closing to depth 0 before the last token means more follows the list, as in
    // "F(1) + G(2)", and the step is refused.
    for (size_t k = i; k < to; ++k) {
        if (isPunct(t, k, "("))
            ++depth;
        else if (isPunct(t, k, ")") && --depth == 0 && k != to - 1)
            return false;
        else if (t[k].kind == Tok::Word && isPunct(t, k + 1, "(")) {
            if (!isBuiltin(t[k].text) && !routineOnlyReads(t[k].text))
                return false;
        } else if (t[k].kind == Tok::Word && isPunct(t, k + 1, ".")) {
            return false;   // a qualified name inside the arguments: not followed further
        }
    }
    return depth == 0;
}

// Steps separated by ";" at parenthesis depth 0, tokens [from, to).
bool stepsOnlyRead(const std::vector<Token> &t, size_t from, size_t to)
{
    // Passing k == to closes the last step when it has no ";". Empty steps such as ";;" or a
    // trailing ";" are skipped, because k equals start. Unbalanced parentheses refuse the whole
    // block.
    size_t start = from;
    int depth = 0;
    for (size_t k = from; k <= to; ++k) {
        if (k < to && isPunct(t, k, "("))
            ++depth;
        else if (k < to && isPunct(t, k, ")"))
            --depth;
        if (k == to || (depth == 0 && isPunct(t, k, ";"))) {
            if (k > start && !stepOnlyReads(t, start, k))
                return false;
            start = k + 1;
        }
    }
    return depth == 0;
}

} // namespace

void declareReadingRoutine(const QString &name)
{
    ReadingRoutines &r = readingRoutines();
    QMutexLocker lock(&r.mutex);
    // Example: " pkg_read* " is stored as the prefix "PKG_READ"; "Get_Val" as the name "GET_VAL".
    const QString n = name.trimmed().toUpper();
    if (n.endsWith(QLatin1Char('*')))
        r.prefixes.append(n.chopped(1));
    else
        r.names.insert(n);
}

// An exact name must match the whole dotted name. A prefix may match any one dotted part: prefix
// "GET_" accepts "PKG.GET_VAL" through its second part.
bool routineOnlyReads(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    ReadingRoutines &r = readingRoutines();
    QMutexLocker lock(&r.mutex);
    if (r.names.contains(n))
        return true;
    const QStringList parts = n.split(QLatin1Char('.'));
    for (const QString &p : r.prefixes)
        for (const QString &part : parts)
            if (part.startsWith(p))
                return true;
    return false;
}

// SELECT or WITH as the first word (after blanks, comments and opening
// parentheses): a read, known without reading the rest of the statement.
bool startsWithQuery(const QString &t)
{
    // Opening parentheses are skipped along with blanks, so "((SELECT" counts. An unterminated
    // block comment gives false.
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && t[i + 1] == QLatin1Char('-')) {
            while (i < n && t[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
            const qsizetype e = t.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0)
                return false;
            i = e + 2;
        } else {
            break;
        }
    }
    qsizetype e = i;
    while (e < n && identChar(t[e]))
        ++e;
    // A word joined to a double quote, or one that is not a plain name, is refused here and left
    // to the tokenizing path. Because identChar takes "$", "SELECT$X" is not SELECT.
    if (i == n || !identStart(t[i]) || (e < n && t[e] == QLatin1Char('"')))
        return false;
    const QStringView word = QStringView(t).mid(i, e - i);
    return word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0
           || word.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0;
}

bool isReadingStatement(const QString &oracleText)
{
    // The fast path avoids tokenizing a plain query.
    if (startsWithQuery(oracleText))
        return true;
    const std::vector<Token> t = tokenize(oracleText);
    size_t i = 0;
    while (isPunct(t, i, "("))
        ++i;
    if (i >= t.size() || t[i].kind != Tok::Word)
        return false;
    const QString &first = t[i].text;
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH"))
        return true;
    // Everything after CALL is read as steps, each of which must only read.
    if (first == QLatin1String("CALL")) {
        size_t end = t.size();
        return stepsOnlyRead(t, i + 1, end);
    }
    // Example "BEGIN :R := PKG.F(:A); END;": the final ";" and END are removed, and the tokens
    // between them form one step plus an empty one, which is skipped.
    if (first == QLatin1String("BEGIN")) {
        // BEGIN steps END [;]
        size_t end = t.size();
        if (end > 0 && isPunct(t, end - 1, ";"))
            --end;
        if (end == 0 || t[end - 1].kind != Tok::Word || t[end - 1].text != QLatin1String("END"))
            return false;
        return stepsOnlyRead(t, i + 1, end - 1);
    }
    // Any other first word, DECLARE included, is treated as not reading.
    return false;
}

} // namespace db
