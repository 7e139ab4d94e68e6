/*
 * Formats numbers for the signal windows with "." as separator, checks text for a date shape,
 * finds the caret position under a point in a text box, and switches the busy indicator.
 * FormatCompact builds on generalFormat and trimFraction.
 */
#include "app/format.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTextEdit>

#include <cmath>

namespace {

void trimFraction(QString &s)
{
    // Without a point, trailing zeros are integer digits: "100" stays as it is.
    if (!s.contains(u'.'))
        return;
    while (s.endsWith(u'0'))
        s.chop(1);
    // A separator left bare by the loop goes too: "2.000" becomes "2." and then "2".
    if (s.endsWith(u'.') || s.endsWith(u','))
        s.chop(1);
}

// Shortest general form with 15 significant digits; fixed notation for
// 0.00001 <= |x| < 1e15, an exponent otherwise.
QString generalFormat(double x)
{
    if (x == 0.0)
        return QStringLiteral("0");
    const double a = std::fabs(x);
    // In this range 19 decimals give 15 significant digits: 0.00005 prints as
    // "0.0000500000000000000" and is trimmed to "0.00005".
    if (std::isfinite(a) && a >= 0.00001 && a < 0.0001) {
        // 'g' would switch to an exponent one decade too early here
        QString s = QString::number(x, 'f', 19);
        trimFraction(s);
        return s;
    }
    return QString::number(x, 'g', 15);
}

bool isInteger(const QString &part)
{
    qsizetype i = 0;
    while (i < part.size() && part[i] == u' ')
        ++i;
    // Leading spaces are skipped and one sign is allowed, but at least one digit must follow: " 7"
    // passes, "-" and "" fail.
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-'))
        ++i;
    if (i == part.size())
        return false;
    for (; i < part.size(); ++i)
        if (part[i] < u'0' || part[i] > u'9')
            return false;
    return true;
}

} // namespace

QString FormatFixed3(double x)
{
    return QString::asprintf("%.3f", x);
}

QString FormatCompact(double x)
{
    QString s = generalFormat(x);
    if (!s.contains(u'e') && !s.contains(u'E'))
        return s;
    // Exponent cases are rewritten in fixed notation: 1e-9 gives "0.0000000", trimmed to "0";
    // -1e-9 trims to "-0", which becomes "0"; 1e20 gives its 21 integer digits.
    s = QString::asprintf("%.7f", x);
    trimFraction(s);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    if (s.size() > 50)
        s.truncate(50);
    return s;
}

bool IsDateText(const QString &text)
{
    // Short text fails, because mid past the end returns an empty part and isInteger rejects it.
    return isInteger(text.mid(0, 2)) && isInteger(text.mid(3, 2)) && isInteger(text.mid(6, 4));
}

TextPosition CaretPosition(const QWidget *memo, int x, int y)
{
    QTextCursor c;
    if (auto *p = qobject_cast<const QPlainTextEdit *>(memo))
        c = p->cursorForPosition(QPoint(x, y));
    else if (auto *t = qobject_cast<const QTextEdit *>(memo))
        c = t->cursorForPosition(QPoint(x, y));
    else
        return {};
    TextPosition r;
    // A line is a text block, so a paragraph wrapped over several screen lines counts as one line.
    r.line = c.blockNumber();
    r.column = c.positionInBlock();
    return r;
}

void ShowAnimation(QWidget *indicator, bool active)
{
    // The file is looked up in the current working directory on every call, so removing it hides
    // the indicator the next time.
    const bool present = QFile::exists(QDir::current().filePath(QStringLiteral("Vrel.avi")));
    indicator->setVisible(present);
    if (!present)
        return;
    // Widgets that are not progress bars are only shown or hidden.
    if (auto *bar = qobject_cast<QProgressBar *>(indicator)) {
        bar->setTextVisible(false);
        if (active) {
            bar->setRange(0, 0);       // runs
        } else {
            bar->setRange(0, 1);       // stands at the start
            bar->setValue(0);
        }
    }
}
