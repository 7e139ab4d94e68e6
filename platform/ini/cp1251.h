#pragma once
// Windows-1251, the ANSI code page of Cyrillic Windows installations.
// Qt's own converters only know the UTF encodings and Latin-1 unless built
// with ICU, so the table lives here.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ini {

// Every byte maps to one character (0x98, unassigned, maps to U+0098 as
// Windows does), so decoding never fails.
QString decodeCp1251(const QByteArray &bytes);

// True when every character of text has a Windows-1251 byte.
bool fitsCp1251(const QString &text);

// Characters without a byte become '?'. ok (optional) tells whether all fitted.
QByteArray encodeCp1251(const QString &text, bool *ok = nullptr);

} // namespace ini
