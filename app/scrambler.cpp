/*
 * Turns passwords into the scrambled text form and back. Both directions run XorStream with the
 * same seed, and XORing twice with the same stream undoes itself, so descrambling only reads the
 * seed from the first four digits and applies the stream again.
 */
#include "app/scrambler.h"

#include "platform/ini/cp1251.h"

EConvertError::EConvertError(const QString &msg)
    : std::runtime_error(msg.toStdString()), message(msg)
{
}

void XorStream(unsigned char *bytes, int length, quint32 seed)
{
    quint32 state = seed;
    // Last byte first; the state advances before each use, so the first byte changed is XORed with
    // the top bits of seed * multiplier + 1.
    for (int i = length - 1; i >= 0; --i) {
        state = state * ScramblerMultiplier + 1u;
        bytes[i] ^= static_cast<unsigned char>(state >> 24);
    }
}

void XorStream(QByteArray &bytes, quint32 seed)
{
    XorStream(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()), seed);
}

quint32 HexToInt(const QString &text)
{
    if (text.isEmpty())
        throw EConvertError(QStringLiteral("Ошибка в ходе преобразования шестнадцатеричного числа %1 в целое число.")
                                .arg(text));
    quint32 value = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        quint32 digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            throw EConvertError(QStringLiteral("Ошибка в ходе преобразования шестнадцатеричного числа %1 в целое число.")
                                    .arg(text));
        value = value * 16u + digit;
    }
    return value;
}

QString ScramblePassword(const QString &text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = ini::encodeCp1251(text);
    // The seed is the last byte (0..255), and the empty check above keeps back() off an empty
    // array. Example "A": byte 0x41, seed 0x41, state 0x41 * 0x08088405 + 1 has top byte 0x0A,
    // 0x41 ^ 0x0A = 0x4B, result "00414B".
    const quint32 seed = static_cast<unsigned char>(bytes.back());
    XorStream(bytes, seed);
    return QStringLiteral("%1").arg(seed, 4, 16, QLatin1Char('0')).toUpper()
           + QString::fromLatin1(bytes.toHex().toUpper());
}

QString DescramblePassword(const QString &text)
{
    if (text.toUpper() == QLatin1String("BLUEGRAPE"))
        return QStringLiteral("BLUEGRAPE");
    const quint32 seed = HexToInt(text.left(4));
    const QString rest = text.mid(4);
    QByteArray bytes;
    bytes.reserve(rest.size() / 2);
    // Digits are read in pairs after the four-digit seed; an odd last digit is skipped.
    for (qsizetype i = 0; i + 1 < rest.size(); i += 2)
        bytes.append(static_cast<char>(HexToInt(rest.mid(i, 2)) & 0xFFu));
    XorStream(bytes, seed);
    return ini::decodeCp1251(bytes);
}
