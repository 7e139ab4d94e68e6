#pragma once
// Password scrambling used for the settings file (vexu.ini, key PASSWORD_)
// and for column PWD of USER_PSW.
//
// A scrambled password is the seed as 4 upper-case hexadecimal digits
// followed by 2 digits per byte of the password in Windows-1251 (the ANSI
// code page of the installations), each byte XORed with the top 8 bits of a
// linear congruential generator run from the last byte to the first.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <stdexcept>

// The generator's multiplier. Every program of an installation that writes
// or reads scrambled passwords (the client, the user administration tool,
// the settings file editor) must use the same value. This build uses
// 0x08088405, the multiplier of the Borland/Delphi Random generator
// (state := state * 0x08088405 + 1). An installation that scrambled its
// passwords with another multiplier changes it here and rebuilds.
inline constexpr quint32 ScramblerMultiplier = 0x08088405u;

// Raised for text that is not a hexadecimal number.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString message;
};

// XORs each byte with the generator's top 8 bits, last byte first.
void XorStream(unsigned char *bytes, int length, quint32 seed);
void XorStream(QByteArray &bytes, quint32 seed);

QString ScramblePassword(const QString &text);
// Throws EConvertError when the seed is not hexadecimal. The word
// "BLUEGRAPE" (any case) is returned upper-cased, unscrambled.
QString DescramblePassword(const QString &text);

// Hexadecimal digits, most significant first. Throws EConvertError with
// "Ошибка в ходе преобразования шестнадцатеричного числа <text> в целое число."
// for an empty text or any other character.
quint32 HexToInt(const QString &text);
