/*
 * Reads organisation and substation codes as integers, proposes the smallest free three-digit code
 * and checks a code's length. proposeCode depends on codeAsInteger, so only codes that read as
 * integers in 0..999 block a number.
 */
#include "structure/keyrules.h"

#include <vector>

namespace structure {

std::optional<int> codeAsInteger(const QString &code)
{
    int i = 0;
    const int n = int(code.size());
    while (i < n && code.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (code.at(i) == u'-' || code.at(i) == u'+')) {
        negative = code.at(i) == u'-';
        ++i;
    }
    if (i >= n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = code.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Trailing blanks count as non-digits: "12 " gives nullopt. Once the running value passes
        // 0x7fffffff the code is rejected, so "-2147483648" is rejected too.
        value = value * 10 + (c.unicode() - u'0');
        if (value > 0x7fffffff)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

std::optional<QString> proposeCode(const QStringList &existingCodes)
{
    std::vector<bool> taken(1000, false);
    for (const QString &code : existingCodes) {
        const std::optional<int> v = codeAsInteger(code);
        if (v && *v >= 0 && *v < 1000)
            taken[size_t(*v)] = true;
    }
    // For the codes {"000", "001", "005"} the first free slot is 2, written as "002".
    for (int i = 0; i < 1000; ++i)
        if (!taken[size_t(i)])
            return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return std::nullopt;
}

bool codeLongEnough(const QString &code)
{
    return code.trimmed().size() > 2;
}

} // namespace structure
