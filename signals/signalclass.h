#pragma once
// Telemechanics addresses (TMA) and signal classes: the class digit that
// the first character of a TMA carries, what each class shows and allows,
// the quality bits of MAIN.QUALITY, and the choice of the serial number of
// a newly generated TMA.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sig {

// A TMA has 8 characters; fields and columns that hold one take up to 10.
constexpr int TmaLength = 8;
constexpr int TmaFieldLength = 10;

enum class SignalClass {
    Discrete = 0,        // telesignal, position of a switch
    Measured = 1,        // telemeasurement
    Counter = 2,         // integral (pulse) counter
    FixedArchive = 3,    // archive flags not editable
    Differentiated = 4,
    Plain = 5,           // no scale, quality, hardware addresses, reactions, archive flags
    Integrated = 6,
    Averaged = 7,
    Calculated = 8,
    State = 9,           // state of a channel, device or link
    Transformer,         // KIND 500, whatever the digit
    Unknown,
};

constexpr int TransformerKind = 500;
constexpr int ControlPointLinkKind = 910;
constexpr int ChannelLinkKind = 906;
constexpr int DeviceLinkKind = 905;

// The class given by the first character of a TMA; Unknown when it is not a digit.
SignalClass classOfTma(const QString &tma);
// As above, but KIND 500 makes the signal a power transformer.
SignalClass classOfSignal(const QString &tma, int kind);
int classDigit(SignalClass c);   // -1 for Transformer and Unknown

// A well-formed TMA: 8 decimal digits, except that a state signal (class 9)
// may have a hexadecimal digit (0-9, A-F) as its second character.
bool isWellFormedTma(const QString &tma);

// What the properties panel shows for a class.
struct PanelLayout {
    bool formulaPage = false;        // "Составляющие"
    bool transformerPage = false;    // "Дополнительно"
    bool hardwarePage = false;       // "Аппаратные привязки"
    bool metrologyPage = false;      // "Метрология"
    bool averagingDepth = false;     // "Количество отсчетов:"
    bool handInputButton = false;    // "Дополнительно >>"
    bool archiveAndReactions = false;
    bool scaleArea = false;
    bool normalScheme = false;       // normal-scheme state and operation counters
};
PanelLayout panelLayout(SignalClass c);

// The four archive check boxes are enabled for these first characters.
bool archiveFlagsEditable(const QString &tma);
// Derived-signal check boxes are read from the derived tables for these.
bool derivedFlagsApply(const QString &tma);
// The page "Связь с КП" is shown for kind 910 on a TMA starting with 9.
bool controlPointLinkPage(const QString &kindCode, const QString &tma);

// Hand input: the user right (USER_PROP code) that allows applying, or
// nullopt when the class never allows it (3, 5, transformer, unknown).
std::optional<int> handInputRight(const QString &tma);
bool handInputOffered(const QString &tma);   // every class but 5
bool mayApplyHandInput(const QString &tma, const std::function<bool(int right)> &hasRight);

// Hand-input mode caption of the "Ручной ввод" check box.
QString handModeCaption(int mode);

// Quality bits of MAIN.QUALITY, in reporting order.
struct QualityBit {
    quint32 mask;
    QString text;
    bool ownLine;   // preceded by LF CR; the last four are appended as they are
};
const QList<QualityBit> &qualityBits();
// "Не достоверно:" followed by the text of every set bit; empty for 0.
QString qualityText(quint32 quality);
// The one-letter quality codes of the statement tables, for the legend.
QStringList qualityLetterLegend();

// Serial choice of a generated TMA. Normal form: prefix of 5 characters
// (sign, second sign, substation code) + the lowest serial 000-999 not
// taken by an existing TMA's characters 6-8 (rows whose characters 6-8 are
// not a number block nothing). Wide form: prefix of 2 characters + the
// lowest six-digit serial not equal to an existing TMA. nullopt when all
// serials are taken.
// The serials in use under one prefix, marked row by row in one pass over
// the rows (one bit per serial), so that choosing the lowest free serial is
// linear in the rows however few serials are left.
class SerialMap {
public:
    enum class Form { Normal, Wide };
    SerialMap(const QString &prefix, Form form);
    void add(const QString &tma);
    int used() const { return m_used; }
    std::optional<QString> lowestFree() const;

private:
    QString m_prefix;
    Form m_form;
    std::vector<bool> m_taken;
    int m_used = 0;
};

std::optional<QString> lowestFreeNormalTma(const QString &prefix5, const QStringList &existing);
std::optional<QString> lowestFreeWideTma(const QString &prefix2, const QStringList &existing);

} // namespace sig
