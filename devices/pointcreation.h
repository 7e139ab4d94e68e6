#pragma once
// A new metering point in one unit of work: the C_POINTS row, the free
// transformers assigned to it, for every chosen device the link with its
// five factors, and for every ticked parameter a signal (MAIN row with a
// generated telemechanics address) and a point parameter; then "REFR" to
// the polling server.
//
// Identifiers are the current maximum plus one and the addresses the
// lowest free serials, read just before the writes. Two workstations
// creating points at the same moment can read the same values: the
// database's keys refuse the second insert, and the creation is then
// planned again from fresh reads (a few times) before it gives up. A
// device or transformer that another point took meanwhile is refused with
// a message; nothing is written.

#include "platform/db/statement.h"
#include "structure/routines.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace devices {

struct PointDevice {
    qint64 idCount = 0;
    QString accession;        // "Инв. № " as the dialog showed it
    QString name;
    QString factors[4];       // energy, power, current, voltage, as typed
};

struct PointParameter {
    qint64 idCount = 0;
    QString deviceName;       // caption of the item
    qint64 idParameter = 0;
    QString name;
    QString shortName;
    qint64 kind = 0;
    bool checked = false;
};

enum class TransformerKind { Voltage = 1, Current = 2 };

struct PointTransformer {
    TransformerKind kind = TransformerKind::Voltage;
    qint64 id = 0;
    QString accession;
    QString serial;
    QString name;
    QString typeName;
};

struct PointDraft {
    QString name;
    QString cp;                        // substation code
    QString secondSign = QStringLiteral("2");
    QList<PointDevice> devices;
    QList<PointParameter> parameters;
    QList<PointTransformer> transformers;
};

// --- rules of the dialogs ---------------------------------------------------

inline constexpr int PointNameLength = 60;
// Name not empty, a substation chosen, at least one device.
bool canApplyPoint(const QString &name, bool cpChosen, int deviceCount);
// An empty second sign, or one whose first character is not 0-9, is "0".
QString normalizedSecondSign(const QString &sign);
// One message per pair of checked items (i before j) taking the same
// parameter; empty when there is none.
QStringList duplicateParameterMessages(const QList<PointParameter> &parameters);
QString addPointQuestion(const QString &name);
// TFAddCountinPoint: a device chosen and the four factor texts not empty.
bool canApplyCountInPoint(bool deviceChosen, const QStringList &factorTexts);
// Factors of a link: index 0 is 1.0, 1-4 the texts as numbers; nullopt
// and the message when a text is not a number.
std::optional<structure::TFactorValues> parseFactors(const PointDevice &device, QString *message);
// Whether the list already holds a transformer of that kind and id.
bool hasTransformer(const QList<PointTransformer> &list, TransformerKind kind, qint64 id);

// --- statements read by the dialogs ------------------------------------------

extern const QString FreeDevicesSql;       // devices in no point
extern const QString FreeCurrentSql;       // current transformers without a point, with a type
extern const QString FreeVoltageSql;
// LoadCountParameterChoices: the parameters of the device's version.
QList<PointParameter> loadDeviceParameters(qint64 idCount, const QString &deviceName);

// --- TMA generation -----------------------------------------------------------

// Hands out addresses for several new signals of one creation: the rows
// of MAIN under each prefix are read once, and every address handed out
// counts as taken for the next. Normal form sign + middle + 000..999 when
// middle has 4 characters and a serial is free; otherwise the wide form
// sign + middle[0] + 000000..999999.
class TmaAllocator {
public:
    // Reads the TMA column of the rows whose TMA starts with the prefix.
    using Reader = std::function<QStringList(const QString &prefix, bool wide)>;
    explicit TmaAllocator(Reader reader);
    // nullopt when every serial of both forms is taken.
    std::optional<QString> allocate(const QString &sign, const QString &middle);
    int reads() const { return m_reads; }

private:
    // Serials in use under one prefix (1,000 of the normal form, 1,000,000
    // of the wide form) and where the search for a free one starts.
    struct Serials {
        std::vector<bool> taken;
        size_t next = 0;
    };
    Serials &serials(const QString &prefix, bool wide);
    void markTaken(const QString &tma);
    Reader m_reader;
    QHash<QString, Serials> m_normal;   // by 5-character prefix
    QHash<QString, Serials> m_wide;     // by 2-character prefix
    int m_reads = 0;
};
// The reader on the main session: "SELECT TMA FROM MAIN WHERE TMA LIKE :PREFIX".
TmaAllocator::Reader mainSessionTmaReader();

// --- shared with the point editor ---------------------------------------------

// "SELECT MAX(column) FROM table" on the main session; 0 for an empty table.
// Throws db::DbError.
qint64 readMaxKey(const QString &table, const QString &column);
// Sign of each parameter id: the first character of NAME_KND.ID_TYPE of
// its kind; empty for a negative ID_TYPE; ids without a row are absent.
QHash<qint64, QString> readParameterSigns(const QList<qint64> &ids);
// The MAIN row of a parameter signal and the point parameter that takes it.
db::Statement mainSignalInsert(const QString &tma, const QString &name, qint64 idParameter, const QString &cp);
db::Statement pointParameterInsert(qint64 idPc, qint64 idParameter, const QString &tma);
// "REFR" appended to the notification rows of ON_LINE.
db::Statement onLineRefresh();
// Another workstation took the same key meanwhile (unique key, lock).
bool isKeyClash(const db::DbError &e);

// --- the creation ---------------------------------------------------------------

struct Refusal {
    QString message;
    QString detail;
};

struct PointPlan {
    qint64 pointId = 0;
    db::Statement pointInsert;              // runs first
    QList<db::Statement> transformers;      // each must change one row
    QList<db::Statement> links;             // factors, links, signals, point parameters
    db::Statement notify;                   // "REFR" to the polling server
    QStringList tmas;                       // the generated addresses, in order
};

// Reads the keys, the signs and the addresses and composes every
// statement. Throws db::DbError when a read fails.
std::variant<PointPlan, Refusal> buildPointPlan(const PointDraft &draft);

struct CreateOutcome {
    bool ok = false;
    qint64 pointId = 0;          // CreatedPointId
    int attempts = 0;
    std::optional<Refusal> refusal;   // a rule refused it (message shown as a warning)
    QString error;               // database message of the failure
    QString statement;           // the failing statement
};

// Plans and writes the point in one unit, with the "REFR" notification of
// the polling server as its last statement (so the server hears of the
// point exactly when it is stored); on a key clash with another
// workstation plans again (at most maxAttempts in all). Never throws. afterPlanning runs between the reads and the
// writes of every attempt (tests put another workstation's rows there).
CreateOutcome createPoint(const PointDraft &draft, int maxAttempts = 5,
                          const std::function<void(int attempt)> &afterPlanning = {});

inline const QString MsgPointNotSaved = QStringLiteral("Точка учета не сохранена");
inline const QString MsgPointNotSavedDetail = QStringLiteral("Ну не шмогла я!");
QString deviceTakenMessage(const QString &deviceName, const QString &pointName);
QString transformerTakenMessage(const PointTransformer &t);

} // namespace devices
