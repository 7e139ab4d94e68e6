#pragma once
// Key rules of the metering structure: the code proposed for a new
// organisation or substation, and the shortest code accepted.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace structure {

// The integer value of an organisation or substation code the way the
// code field is read back: leading blanks, an optional sign and decimal
// digits. nullopt for anything else ("A12", "", "1 2").
std::optional<int> codeAsInteger(const QString &code);

// The smallest number 0..999 that is not the integer value of any of the
// codes, written with three digits ("%3.3d"). Codes that are not integers
// block nothing. nullopt when all 1000 numbers are taken.
std::optional<QString> proposeCode(const QStringList &existingCodes);

// A code is accepted when, with blanks removed at both ends, it is longer
// than two characters.
bool codeLongEnough(const QString &code);

} // namespace structure
