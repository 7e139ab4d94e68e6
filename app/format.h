#pragma once
// Formatting helpers shared by the signal windows, and the busy indicator.
// Numbers use "." as decimal separator whatever the locale.

#include <QtCore/QString>

class QWidget;

// Three decimals: 2.5 -> "2.500".
QString FormatFixed3(double x);

// General format (up to 15 significant digits, shortest form, no exponent
// from 0.00001 up to 15 integer digits); a number that would need an
// exponent is written with seven decimals instead, trailing zeros and a
// trailing separator removed, at most 50 characters. 0.00001 -> "0.00001",
// 1.5 -> "1.5", 1e-9 -> "0".
QString FormatCompact(double x);

// True when characters 1-2, 4-5 and 7-10 are numbers (dd.mm.yyyy; the
// separators are not checked).
bool IsDateText(const QString &text);

// Line and column (both from 0) of the character at point (x, y) of a
// multi-line text box (QPlainTextEdit or QTextEdit); (-1, -1) for other widgets.
struct TextPosition {
    int line = -1;
    int column = -1;
};
TextPosition CaretPosition(const QWidget *memo, int x, int y);

// The busy indicator (a QProgressBar shown as a running bar) is visible only
// when the animation file "Vrel.avi" exists in the working directory; while
// active it runs, otherwise it stands at its start.
void ShowAnimation(QWidget *indicator, bool active);
