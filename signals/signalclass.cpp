/*
 * Classifies TMAs by their first character and derives from that class what the properties panel
 * shows, which hand-input right applies and whether archive flags are editable. classOfTma is the
 * common starting point of panelLayout, handInputRight, handInputOffered and archiveFlagsEditable,
 * so a TMA whose first character is not a digit gets no class digit in any of them. The quality
 * helpers turn a MAIN.QUALITY bit mask into report text from one static table. SerialMap keeps one
 * flag per serial under a prefix, the free functions feed it every existing TMA, and lowestFree
 * then scans the flags upward from zero.
 */
#include "signals/signalclass.h"

#include <QtCore/QSet>

#include <vector>

namespace sig {

SignalClass classOfTma(const QString &tma)
{
    if (tma.isEmpty())
        return SignalClass::Unknown;
    // Only the first UTF-16 unit is read; '0' to '9' map to the enum values 0 to 9, so "70000123"
    // gives Averaged.
    const char16_t c = tma.at(0).unicode();
    if (c < u'0' || c > u'9')
        return SignalClass::Unknown;
    return SignalClass(c - u'0');
}

SignalClass classOfSignal(const QString &tma, int kind)
{
    // The kind outranks the digit: kind 500 with "10000001" gives Transformer, not Measured.
    return kind == TransformerKind ? SignalClass::Transformer : classOfTma(tma);
}

int classDigit(SignalClass c)
{
    return (c == SignalClass::Transformer || c == SignalClass::Unknown) ? -1 : int(c);
}

bool isWellFormedTma(const QString &tma)
{
    if (tma.size() != TmaLength)
        return false;
    for (int i = 0; i < TmaLength; ++i) {
        const char16_t c = tma.at(i).unicode();
        const bool digit = c >= u'0' && c <= u'9';
        const bool hex = digit || (c >= u'A' && c <= u'F');
        // The conditional binds looser than &&, so only position 1 of a TMA starting with '9'
        // accepts A-F: "9A000001" passes, while "1A000001" fails at i == 1.
        if (i == 1 && tma.at(0) == u'9' ? !hex : !digit)
            return false;
    }
    return true;
}

PanelLayout panelLayout(SignalClass c)
{
    PanelLayout l;
    const bool transformer = c == SignalClass::Transformer;
    l.formulaPage = c == SignalClass::Calculated;
    l.transformerPage = transformer;
    // Example: Averaged (7) gets the hardware page and averaging depth but no metrology page, and
    // Plain (5) gets neither hardware, archive, reactions nor scale.
    l.hardwarePage = c != SignalClass::Plain && !transformer;
    l.metrologyPage = c != SignalClass::Differentiated && c != SignalClass::Integrated
                      && c != SignalClass::Averaged && c != SignalClass::Calculated;
    l.averagingDepth = c == SignalClass::Averaged;
    const int d = classDigit(c);
    // classDigit is -1 for Transformer and Unknown, so they get no button either, besides class 5.
    l.handInputButton = d >= 0 && d != 5;
    l.archiveAndReactions = c != SignalClass::Plain && !transformer;
    l.scaleArea = l.archiveAndReactions;
    l.normalScheme = c == SignalClass::Discrete;
    return l;
}

bool archiveFlagsEditable(const QString &tma)
{
    // An empty TMA gives false; first characters '3', '5' and anything that is not a digit are
    // excluded.
    return !tma.isEmpty() && QStringLiteral("01246789").contains(tma.at(0));
}

bool derivedFlagsApply(const QString &tma)
{
    return archiveFlagsEditable(tma);
}

bool controlPointLinkPage(const QString &kindCode, const QString &tma)
{
    return kindCode == QLatin1String("910") && tma.startsWith(QLatin1Char('9'));
}

std::optional<int> handInputRight(const QString &tma)
{
    // classOfTma never yields Transformer, so the default case covers class 3 and Unknown; class 5
    // does map to right 10 here, while handInputOffered returns false for it.
    switch (classOfTma(tma)) {
    case SignalClass::Discrete:
    case SignalClass::State:
        return 11;
    case SignalClass::Measured:
    case SignalClass::Counter:
    case SignalClass::Differentiated:
    case SignalClass::Plain:
    case SignalClass::Integrated:
    case SignalClass::Averaged:
    case SignalClass::Calculated:
        return 10;
    default:
        return std::nullopt;
    }
}

bool handInputOffered(const QString &tma)
{
    return panelLayout(classOfTma(tma)).handInputButton;
}

bool mayApplyHandInput(const QString &tma, const std::function<bool(int right)> &hasRight)
{
    const std::optional<int> right = handInputRight(tma);
    // False when the class has no right, when no callback is given, or when the callback refuses
    // the right.
    return right && hasRight && hasRight(*right);
}

QString handModeCaption(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("По константе");
    case 2: return QStringLiteral("По графику");
    case 4: return QStringLiteral("Альтерн. замена");
    // Every other mode, 0 and 3 included, gets the plain hand-input caption.
    default: return QStringLiteral("Ручной ввод");
    }
}

const QList<QualityBit> &qualityBits()
{
    // The order of this table is the order of the report; the last four entries are not put on
    // their own line and carry a leading space as their separator.
    static const QList<QualityBit> bits = {
        {0x1, QStringLiteral("Необновление"), true},
        {0x2, QStringLiteral("Значение вышло за физ. пределы"), true},
        {0x4, QStringLiteral("Достоверность от КП"), true},
        {0x8, QStringLiteral("Нет связи с устройством"), true},
        {0x10, QStringLiteral("Нет связи с КП"), true},
        {0x20, QStringLiteral("Нет связи с аппаратурой"), true},
        {0x40, QStringLiteral("Не запущена программа обмена"), true},
        {0x80, QStringLiteral("Нет канала связи"), true},
        {0x10000, QStringLiteral("Переполнение от КП."), true},
        {0x100000, QStringLiteral(" Блокировка от КП."), false},
        {0x200000, QStringLiteral(" Ручной ввод от КП."), false},
        {0x400000, QStringLiteral(" Необновление от КП."), false},
        {0x800000, QStringLiteral(" Недействительное от КП."), false},
    };
    return bits;
}

QString qualityText(quint32 quality)
{
    if (quality == 0)
        return QString();
    QString text = QStringLiteral("Не достоверно:");
    for (const QualityBit &b : qualityBits()) {
        // Bits missing from the table are ignored, so a value with only such bits yields the bare
        // heading; 0x9 gives the heading, LF CR, "Необновление", LF CR, "Нет связи с устройством".
        if (!(quality & b.mask))
            continue;
        if (b.ownLine)
            text += QStringLiteral("\n\r");
        text += b.text;
    }
    return text;
}

QStringList qualityLetterLegend()
{
    return {QStringLiteral("Расшифровка недостоверности:"), QStringLiteral("Н - Необновление"), QStringLiteral("Ф - Выход за физ. пределы"),
            QStringLiteral("К - Связь с КП"), QStringLiteral("С - Связь с аппаратурой"), QStringLiteral("П - Программа обмена")};
}

// One flag per possible serial: 1000 for three digits, 1000000 for six.
SerialMap::SerialMap(const QString &prefix, Form form)
    : m_prefix(prefix), m_form(form), m_taken(form == Form::Normal ? 1000 : 1000000, false)
{
}

void SerialMap::add(const QString &tma)
{
    if (!tma.startsWith(m_prefix))
        return;
    // the normal form reads characters 6-8 whatever the prefix's length
    const qsizetype from = m_form == Form::Normal ? 5 : m_prefix.size();
    qsizetype count = m_form == Form::Normal ? 3 : 6;
    if (m_form == Form::Wide) {
        if (tma.size() != from + count)   // equal to a candidate, character for character
            return;
    } else {
        count = qMin(count, tma.size() - from);   // characters 6-8, as many as there are
        if (count <= 0)
            return;
    }
    // Normal form, prefix "12345": "12345042" marks 42; wide form, prefix "12": "12003456" marks
    // 3456, a 7-character TMA is skipped, and any non-digit in the serial returns without marking.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = tma.at(i);
        if (c < u'0' || c > u'9')
            return;
        value = value * 10 + (c.unicode() - u'0');
    }
    // Marking a serial twice changes nothing; m_used counts each serial once.
    if (!m_taken[size_t(value)]) {
        m_taken[size_t(value)] = true;
        ++m_used;
    }
}

std::optional<QString> SerialMap::lowestFree() const
{
    const int width = m_form == Form::Normal ? 3 : 6;
    // The first unmarked flag wins and is zero-padded to the form's width, so 7 in the normal form
    // becomes prefix + "007".
    for (size_t n = 0; n < m_taken.size(); ++n)
        if (!m_taken[n])
            return m_prefix + QStringLiteral("%1").arg(qulonglong(n), width, 10, QLatin1Char('0'));
    return std::nullopt;
}

std::optional<QString> lowestFreeNormalTma(const QString &prefix5, const QStringList &existing)
{
    SerialMap serials(prefix5, SerialMap::Form::Normal);
    for (const QString &tma : existing)
        serials.add(tma);
    return serials.lowestFree();
}

std::optional<QString> lowestFreeWideTma(const QString &prefix2, const QStringList &existing)
{
    SerialMap serials(prefix2, SerialMap::Form::Wide);
    for (const QString &tma : existing)
        serials.add(tma);
    return serials.lowestFree();
}

} // namespace sig
