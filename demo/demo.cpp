/*
 * Fills an empty database with a repeatable demo installation: first catalogues, tariffs, users
 * and report settings, then, for each substation, its bays, ports, polling point, controller,
 * signals, meters and balances. Builder owns one Inserter per table, a prepared INSERT that adds
 * its rows to a shared total and may also pass them to a RowSink; run() must create the table
 * inserters before substation() uses them. Signal addresses (TMAs) come from a bitmap per
 * two-character prefix. Work is committed in batches, an error rolls back everything since the
 * last commit, and run() returns row counts per table.
 */
#include "demo/demo.h"

#include "app/useradmin.h"
#include "comm/portparams.h"
#include "monitor/reportsettings.h"
#include "platform/db/db.h"
#include "signals/address.h"
#include "signals/signalclass.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace demo {

namespace {

using db::VarType;

// ------------------------------------------------------------------ helpers

// A small deterministic generator (the same installation on every run).
class Rng {
public:
    // The seed goes through one generator step, so seed 0 still gives a non-zero state; Builder
    // seeds with the scale, so the same scale gives the same random choices.
    explicit Rng(quint64 seed) : m_state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    quint32 next()
    {
        // A 64-bit linear congruential step; the shift by 33 returns the top 31 bits of the state.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    // Inclusive bounds by modulo: range(1, 12) is 1 + next() % 12, that is 1..12; hi must not be
    // below lo.
    int range(int lo, int hi) { return lo + int(next() % quint32(hi - lo + 1)); }   // inclusive
    // next() stays below 2^31, so the result lies in [0, 1).
    double uniform() { return double(next()) / double(0x80000000u); }
    template <typename T> const T &pick(const QList<T> &list) { return list.at(int(next() % quint32(list.size()))); }

private:
    quint64 m_state;
};

// One prepared insert, reused for every row of its table; the rows go to the
// sink as well when there is one.
class Inserter {
public:
    // Builds "INSERT INTO table (a,b) VALUES (:a,:b)" from the column list and declares one typed
    // bind variable per column; a sink, when set, gets the same SQL text and types and returns the
    // statement number its rows are sent under.
    Inserter(db::Session &session, const QString &table, const QList<QPair<QString, VarType>> &columns,
             qint64 *total, RowSink *sink)
        : m_query(&session), m_table(table), m_total(total), m_sink(sink)
    {
        QStringList names, vars;
        QList<VarType> types;
        for (const auto &c : columns) {
            names << c.first;
            vars << QLatin1Char(':') + c.first;
            m_names << c.first;
            types << c.second;
            m_query.declareVariable(c.first, c.second);
        }
        m_query.setSql(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QLatin1Char(','))
                       + QStringLiteral(") VALUES (") + vars.join(QLatin1Char(',')) + QLatin1Char(')'));
        if (m_sink)
            m_sinkStatement = m_sink->prepare(m_query.text(), types);
    }
    // Binds values to the columns by position; a shorter list binds the remaining columns as null,
    // so two values for three columns leave the third null. Each call executes once and raises
    // both this table's count and the builder-wide total behind m_total; the sink receives the
    // values as given.
    void row(const QVariantList &values)
    {
        for (int i = 0; i < m_names.size(); ++i)
            m_query.setVariable(m_names.at(i), i < values.size() ? values.at(i) : QVariant());
        m_query.execute();
        ++m_count;
        ++*m_total;
        if (m_sink)
            m_sink->row(m_sinkStatement, values);
    }
    qint64 count() const { return m_count; }
    const QString &table() const { return m_table; }

private:
    db::Query m_query;
    QString m_table;
    QStringList m_names;
    qint64 m_count = 0;
    // Points at Builder::m_rows, which the batch commits and the summary read.
    qint64 *m_total;
    RowSink *m_sink;
    // -1 until the constructor prepares the sink statement; never read without a sink.
    int m_sinkStatement = -1;
};

// The addresses taken under one class digit and second sign: one bit per
// six-digit serial, which covers the normal form (substation code + three
// digits) and the wide form alike. Each substation prefix and the wide form
// remember where their lowest free serial was, so that allocation stays
// linear in the number of addresses.
struct AddressSpace {
    // Both address forms set bits in this one vector, so a wide-form address can take a serial
    // inside some substation's range, and the normal scan then steps over it.
    std::vector<bool> taken = std::vector<bool>(1000000, false);
    QHash<int, int> nextNormal;   // substation code -> lowest serial that may be free
    // Lowest wide serial that may be free; like the nextNormal entries it only moves forward,
    // because bits are never cleared.
    int nextWide = 0;
};

QVariant null() { return QVariant(); }
// Zero-padded to three digits: cp3(7) is "007"; used for substation and organisation codes.
QString cp3(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }
// Turns a time of day into a fraction of a day, e.g. dayTime(0, 30) is 30/1440, about 0.0208, and
// then into a date-time with db::fromDayNumber.
QDateTime dayTime(int hour, int minute) { return db::fromDayNumber((hour * 60 + minute) / 1440.0); }

// ------------------------------------------------------------------ catalogues

struct Kind {
    int kind;
    const char16_t *name;
    // ID_TYPE written with the kind; catalogues() later turns its first digit into the kind's TMA
    // sign.
    int idType;
};
// Kinds the demo adds to the catalogue rows of a new database.
const Kind kKinds[] = {
    {10, u"Телесигнал", 0},
    {101, u"Активная мощность", 1},
    {102, u"Ток", 1},
    {103, u"Напряжение", 1},
    {104, u"Реактивная мощность", 1},
    {150, u"Журнал событий счетчика", 5},
    {300, u"Температура", 3},
    {400, u"Скорость изменения", 4},
    {600, u"Энергия по телеизмерению", 6},
    {700, u"Усредненная мощность", 7},
    {800, u"Расчетный баланс", 8},
};

// One C_COUNT_ALL_PARAMETERS row: kind is the signal kind of the parameter's TMAs and factor its
// ID_FACTOR.
struct Parameter {
    int id;
    const char16_t *name;
    const char16_t *littleName;
    int kind;
    int factor;
};
// Parameter ids named for use in code; they equal the ids in kParameters, and substation() picks
// each metering point's parameters from them.
enum ParameterId { PAPlus = 1, PAMinus = 2, PRPlus = 3, PRMinus = 4, PP = 5, PQ = 6, PIa = 7, PUa = 8, PAction = 9,
                   PBllp = 10, PEllp = 11, PChannel = 70, PDevice = 72 };
// catalogues() writes these in this order and fills m_parameterName and m_parameterKind from them.
const Parameter kParameters[] = {
    {PAPlus, u"Активная энергия прием", u"A+", 195, 1},
    {PAMinus, u"Активная энергия отдача", u"A-", 195, 1},
    {PRPlus, u"Реактивная энергия прием", u"R+", 195, 1},
    {PRMinus, u"Реактивная энергия отдача", u"R-", 195, 1},
    {PP, u"Активная мощность", u"P", 101, 2},
    {PQ, u"Реактивная мощность", u"Q", 104, 2},
    {PIa, u"Ток фазы A", u"IA", 102, 3},
    {PUa, u"Напряжение фазы A", u"UA", 103, 4},
    {PAction, u"Журнал событий", u"ACTION", 150, 0},
    {PBllp, u"Начало профиля нагрузки", u"BLLP", 150, 0},
    {PEllp, u"Конец профиля нагрузки", u"ELLP", 150, 0},
    {PChannel, u"Связь с точкой опроса", u"LINKQP", 906, 0},
    {PDevice, u"Связь с устройством", u"LINKDEV", 905, 0},
};

struct Version {
    int id;
    const char16_t *name;
    const char16_t *shortName;   // device names
    // Written as PROTOCOL_REAL, stored as the device's real type, and mapped to an address
    // protocol for meters in substation().
    int realType;
    QList<int> parameters;
};
// Built on the first call. devicesCatalogue() writes each version with its parameter list and
// keeps realType and shortName for newDevice() and the meter names; a version with an empty list
// gets no C_COUNT_TYPE_PARAMETERS rows.
const QList<Version> &versions()
{
    static const QList<Version> list = {
        {5, u"SL7000 (версия 5)", u"SL7000", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {7, u"КТМС-М (контроллер телемеханики)", u"КТМС-М", 7, {}},
        {23, u"ЦЭ6850 (версия 2.3)", u"ЦЭ6850", 101, {1, 2, 3, 4, 5}},
        {24, u"ЦЭ6850М (версия 2.4)", u"ЦЭ6850М", 101, {1, 2, 3, 4, 5, 6, 7, 8}},
        {102, u"СЭТ-4ТМ.03М (версия 10.2)", u"СЭТ-4ТМ.03М", 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {105, u"УСПД резервирования каналов", u"УСПД-Р", 104, {}},
        {1041, u"Шлюз IEC 60870-5-104 (ретрансляция)", u"Шлюз-104", 1041, {}},
    };
    return list;
}
// substation() indexes this by p % 4, so the order decides each metering point's version: p = 1
// gives 102, p = 2 gives 23, p = 3 gives 24, p = 4 gives 5. devicesCatalogue() builds profile rows
// in the same order.
const int kMeterVersions[] = {5, 102, 23, 24};

// Command ids are given from 1 in this table's order, so each version's list in
// m_commandsOfVersion follows it, and devicesCatalogue() and substation() pick commands by their
// position in that list.
struct Command {
    int version;
    const char16_t *name;
    const char16_t *text;
};
// Command texts read by the polling server; the client looks at the first
// character ("2": day count, "3": days up to 50) and, for the controller
// (version 7), at the function code and sub-function.
const Command kCommands[] = {
    {5, u"Текущие значения", u"1 CUR"},
    {5, u"Профиль нагрузки", u"2 LP 30~"},
    {5, u"Журнал событий", u"3 EVT~"},
    {5, u"Неверная команда (проверка)", u"X 00"},
    {102, u"Текущие значения", u"1 CUR"},
    {102, u"Профиль нагрузки", u"2 LP 30~"},
    {102, u"Журнал событий", u"3 EVT~"},
    {23, u"Текущие значения", u"1 CUR"},
    {23, u"Профиль нагрузки", u"2 LP 60"},
    {23, u"Журнал событий", u"3 EVT"},
    {24, u"Текущие значения", u"1 CUR"},
    {24, u"Профиль нагрузки", u"2 LP 30~"},
    {7, u"ТИ группы 1", u"0 10 1"},
    {7, u"ТИ группы 2", u"0 10 2"},
    {7, u"ТС группы 1", u"0 90 1"},
    {7, u"ТС всех групп", u"0 F0 2"},
    {7, u"Синхронизация времени КП", u"0 60 3"},
    {7, u"Параметры КП", u"0 60 5"},
    {7, u"Реквизиты РПО", u"0 60 6"},
    {7, u"Текущее время КП", u"0 60 7"},
    {7, u"Погрешность хода часов КП", u"0 60 8"},
    {7, u"Время последней коррекции КП", u"0 60 9"},
    {7, u"Состояние архива", u"0 60 A"},
    {7, u"Чтение событий архива", u"0 60 C"},
    {7, u"Рестарт КП", u"0 60 13"},
    {105, u"Состояние каналов", u"1 STATE"},
    {1041, u"Состояние связи", u"1 LINK"},
};

// Thirty names; from the thirty-first substation on they repeat, and substation() appends a round
// number.
const QStringList &substationNames()
{
    static const QStringList names = {
        QStringLiteral("Берёзовская"), QStringLiteral("Заречная"), QStringLiteral("Северная"),
        QStringLiteral("Южная"), QStringLiteral("Восточная"), QStringLiteral("Западная"),
        QStringLiteral("Луговая"), QStringLiteral("Сосновая"), QStringLiteral("Кедровая"),
        QStringLiteral("Озёрная"), QStringLiteral("Речная"), QStringLiteral("Полевая"),
        QStringLiteral("Садовая"), QStringLiteral("Лесная"), QStringLiteral("Горная"),
        QStringLiteral("Степная"), QStringLiteral("Заводская"), QStringLiteral("Центральная"),
        QStringLiteral("Промышленная"), QStringLiteral("Новая"), QStringLiteral("Калиновая"),
        QStringLiteral("Рябиновая"), QStringLiteral("Дубовая"), QStringLiteral("Светлая"),
        QStringLiteral("Солнечная"), QStringLiteral("Зелёная"), QStringLiteral("Ключевая"),
        QStringLiteral("Песчаная"), QStringLiteral("Каменная"), QStringLiteral("Тополиная"),
    };
    return names;
}

// Cycled by organisations(), which adds a branch number once the five names are used up.
const QStringList &organisationNames()
{
    static const QStringList names = {
        QStringLiteral("ПАО «Северо-Западные электросети»"), QStringLiteral("АО «Городские электросети»"),
        QStringLiteral("ООО «Промэнерго»"), QStringLiteral("МУП «Горэлектросеть»"),
        QStringLiteral("АО «Региональные сети»"),
    };
    return names;
}

// substation() picks a feeder's consumer by (s * 7 + p) % 15, so neighbouring substations name
// their feeders differently.
const QStringList &consumerNames()
{
    static const QStringList names = {
        QStringLiteral("Водоканал"), QStringLiteral("Школа №3"), QStringLiteral("Больница"),
        QStringLiteral("Хлебозавод"), QStringLiteral("Котельная"), QStringLiteral("Насосная"),
        QStringLiteral("ЖК «Сосны»"), QStringLiteral("Торговый центр"), QStringLiteral("Склад"),
        QStringLiteral("Мастерские"), QStringLiteral("Детский сад"), QStringLiteral("Гаражи"),
        QStringLiteral("Ферма"), QStringLiteral("Лесопилка"), QStringLiteral("Поликлиника"),
    };
    return names;
}

// ------------------------------------------------------------------ builder

class Builder {
public:
    // The generator is seeded with the scale; m_meteringPoints keeps its default of 99 until run()
    // sets it from the options.
    Builder(db::Session &session, const Options &options) : m_s(session), m_opt(options), m_rng(quint64(options.scale)) {}
    Summary run();

private:
    // Each inserter is held on the heap, so the returned reference stays valid while the vector
    // grows; all of them live as long as the builder, and run() reads their counts for the
    // summary.
    Inserter &ins(const QString &table, const QList<QPair<QString, VarType>> &columns)
    {
        m_inserters.push_back(std::make_unique<Inserter>(m_s, table, columns, &m_rows, m_opt.sink));
        return *m_inserters.back();
    }
    // For statements outside the table inserters; their rows are not counted in m_rows.
    void exec(const QString &sql)
    {
        db::Query q(&m_s);
        q.setSql(sql);
        q.execute();
    }

    void catalogues();
    void devicesCatalogue();
    void tariffs();
    void users();
    void reports();
    void organisations();
    void substation(int s);
    QString allocateTma(const QString &sign, const QString &second, const QString &cp);
    // Kinds missing from NAME_KND default to sign "4"; a kind with a negative ID_TYPE maps to an
    // empty sign, which leaves a one-character prefix and makes allocateTma() use the wide form.
    QString signFor(int kind) const { return m_kindSign.value(kind, QStringLiteral("4")); }
    QString newSignal(const QString &cp, int kind, const QString &name, int idObject, const QString &forced = {},
                      const QString &second = SecondSign);
    qint64 newDevice(int version, const QString &name, const QString &place, int logType, qint64 linkAddress, int idPo = 0,
                     qint64 id = 0);
    qint64 newLink(qint64 idPoint, qint64 idCount, const std::array<double, 5> &factors, const QString &linkTma = {});
    void hardAddress(const QString &tma, sig::AddressProtocol protocol, const sig::AddressFields &fields);

    db::Session &m_s;
    Options m_opt;
    Rng m_rng;
    std::vector<std::unique_ptr<Inserter>> m_inserters;

    QHash<int, QString> m_kindSign;                 // NAME_KND.KIND -> first sign of its TMAs
    QHash<int, QString> m_parameterName;            // id -> short name
    QHash<int, int> m_parameterKind;
    QHash<QString, AddressSpace> m_spaces;          // class digit + second sign -> addresses taken
    QHash<int, QList<qint64>> m_commandsOfVersion;  // version -> command ids
    QHash<int, int> m_versionRealType;
    QHash<int, QString> m_versionShortName;
    QMap<int, QString> m_orgCodes;

    // Next ids for devices, points, point-device links, ports and polling point links, each taken
    // by post-increment so the first is 1; run() moves m_nextCount past the controller ids when
    // there are more than 99 metering points.
    qint64 m_nextCount = 1, m_nextPoint = 1, m_nextPc = 1, m_nextPort = 1, m_nextQpPort = 1;
    qint64 m_nextCurrentTrans = 1, m_nextVoltageTrans = 1, m_nextObject = 1;
    // Counts the signals written by newSignal() for the summary.
    qint64 m_signals = 0;
    // Rows written by all inserters, raised by Inserter::row() through its pointer; run() compares
    // it with the count at the last commit to decide when to commit a batch.
    qint64 m_rows = 0;
    int m_organisations = 0;
    int m_substations = 0;
    int m_meteringPoints = 99;   // per substation, besides the telemechanics point

    // table inserters, created in run()
    Inserter *iMain = nullptr, *iHard = nullptr, *iTu = nullptr, *iCounts = nullptr, *iPoints = nullptr;
    Inserter *iLinks = nullptr, *iFactors = nullptr, *iParams = nullptr, *iCp = nullptr, *iObject = nullptr;
    Inserter *iCurrent = nullptr, *iVoltage = nullptr, *iPort = nullptr, *iQp = nullptr, *iQpPort = nullptr;
    Inserter *iShema = nullptr, *iDiff = nullptr, *iIntegral = nullptr, *iAverage = nullptr, *iBalForm = nullptr;
    Inserter *iBalans = nullptr, *iResponce = nullptr, *iTrans = nullptr, *iProfil = nullptr, *iStandby = nullptr;
    Inserter *iRetr = nullptr, *iPuPu = nullptr, *iHardCmd = nullptr, *iPassport = nullptr, *iMnemo = nullptr;
};

// Example: sign "4", second sign "2", cp "012": the code is 12, so the scan starts at serial 12000
// (or the remembered next one), takes it if free and returns "42012000". A cp that is not three
// digits, or a prefix that is not two characters, goes straight to the wide form. Throws
// db::DbError once all 1000000 serials of the prefix are taken.
QString Builder::allocateTma(const QString &sign, const QString &second, const QString &cp)
{
    // The client's rule (sig::lowestFreeNormalTma, then sig::lowestFreeWideTma
    // over the two-character prefix), kept in a bitmap instead of re-reading
    // the addresses for every new one.
    const QString prefix2 = sign + second;
    AddressSpace &space = m_spaces[prefix2];
    // Digits are checked while the code is built; the code is used only when all three characters
    // are digits, so a non-digit cp never indexes the bitmap.
    bool numericCp = cp.size() == 3;
    int code = 0;
    for (QChar c : cp) {
        numericCp = numericCp && c >= u'0' && c <= u'9';
        code = code * 10 + (c.unicode() - u'0');
    }
    int serial = -1;
    if (numericCp && prefix2.size() == 2) {
        // A reference into the hash, so advancing it stores the new starting point for the next
        // call with the same substation code.
        int &next = space.nextNormal[code];
        while (next < 1000 && space.taken[size_t(code * 1000 + next)])
            ++next;
        if (next < 1000)
            serial = code * 1000 + next;
    }
    if (serial < 0) {
        // every serial of the substation taken: the wide form over the whole two-character prefix
        while (space.nextWide < 1000000 && space.taken[size_t(space.nextWide)])
            ++space.nextWide;
        if (space.nextWide >= 1000000)
            throw db::DbError(QStringLiteral("no free address left for prefix ") + prefix2);
        serial = space.nextWide;
    }
    // The bit is set for either form, so later scans of both forms skip this serial.
    space.taken[size_t(serial)] = true;
    // The serial is padded to six digits: wide serial 57 gives the prefix followed by "000057".
    return prefix2 + QStringLiteral("%1").arg(serial, 6, 10, QLatin1Char('0'));
}

// Allocates the TMA, takes value limits and archive flags from the class sig::classOfSignal gives
// for the TMA and kind, and writes one MAIN row in the column order run() declared. A
// one-character forced sign replaces the kind's sign; cp fills both CP and H_CP.
QString Builder::newSignal(const QString &cp, int kind, const QString &name, int idObject, const QString &forced,
                           const QString &second)
{
    const QString sign = forced.size() == 1 ? forced : signFor(kind);
    const QString tma = allocateTma(sign, second, cp);
    const sig::SignalClass cls = sig::classOfSignal(tma, kind);
    QVariant softMin, softMax, hardMin, hardMax, uMin, uMax, maxOnOff, countOnOff, soft;
    QString fWriting = QStringLiteral("T"), fHour = QStringLiteral("T"), fDay = QStringLiteral("F");
    // Example: kind 103 classed as measured gets SOFT_MAX 12000 and a U range of 9500..10500, kind
    // 102 gets 600 and 0..500, other measured kinds 20000 and 0..16000. Discrete signals get a
    // random switch count of 0..2100 against a maximum of 2000 and a random value of 0 or 1.
    switch (cls) {
    case sig::SignalClass::Discrete:
        maxOnOff = 2000;
        countOnOff = m_rng.range(0, 2100);
        soft = m_rng.range(0, 1);
        fHour = QStringLiteral("F");
        break;
    case sig::SignalClass::Measured:
        softMin = 0;
        softMax = kind == 103 ? 12000 : kind == 102 ? 600 : 20000;
        hardMin = 0;
        hardMax = 32767;
        uMin = kind == 103 ? 9500 : 0;
        uMax = kind == 103 ? 10500 : kind == 102 ? 500 : 16000;
        break;
    case sig::SignalClass::Counter:
        softMin = 1;
        softMax = 1;
        hardMin = 0;
        hardMax = 999999999;
        fDay = QStringLiteral("T");
        break;
    case sig::SignalClass::Plain:
        fWriting = QStringLiteral("F");
        fHour = QStringLiteral("F");
        break;
    case sig::SignalClass::Averaged:
    case sig::SignalClass::Calculated:
        uMin = 0;
        uMax = 50000;
        break;
    // Classes not listed keep every limit null and the flags T, T, F.
    default:
        break;
    }
    // A random install day within a nine-year span (day 1..28, so every month is valid) and an end
    // date eight years later.
    const QDateTime installed(QDate(2015 + m_rng.range(0, 8), m_rng.range(1, 12), m_rng.range(1, 28)), QTime(0, 0));
    // Values follow MAIN's column order: HARD_VAL and HARD_DATE_TIME start null, QUALITY 0,
    // ACTION_ON and ACTION_OFF 1, and ID_OBJECT is null for 0, i.e. a signal tied to no bay. The
    // name is cut to 60 characters.
    iMain->row({tma, name.left(60), cp, cp, idObject > 0 ? QVariant(idObject) : null(), kind, soft, null(), null(), 0,
                softMin, softMax, hardMin, hardMax, uMin, uMax, fWriting, fHour, fDay, 1, 1, maxOnOff, countOnOff,
                installed, installed.addYears(8)});
    ++m_signals;
    return tma;
}

// One HARD_TMA row holding the encoded address, with IDFORMULA 0; encodeAddress gets false here,
// while the TMA_TU rows in substation() call it with true.
void Builder::hardAddress(const QString &tma, sig::AddressProtocol protocol, const sig::AddressFields &fields)
{
    iHard->row({tma, sig::encodeAddress(protocol, fields, false), 0});
}

// Returns the device id: the given one when positive, otherwise the next counter value. Factory
// numbers are 1000000 + id * 7 + 0..6, so the ranges of different ids never overlap; id 3 gives
// 1000021..1000027. Versions 23, 24, 105 and 1041 get an upper link address of 1 + linkAddress %
// 250 (260 gives 11), client address 0 and sizes 1, 2, 2, 3; the rest get nulls and zeros.
// Controllers are always condition 1, other devices condition 2 with a chance of 1 in 31; only
// version 1041 gets T0..T3.
qint64 Builder::newDevice(int version, const QString &name, const QString &place, int logType, qint64 linkAddress,
                          int idPo, qint64 givenId)
{
    const qint64 id = givenId > 0 ? givenId : m_nextCount++;
    const QDateTime installed(QDate(2016 + m_rng.range(0, 7), m_rng.range(1, 12), m_rng.range(1, 28)), QTime(0, 0));
    const bool iec = version == 23 || version == 24 || version == 105 || version == 1041;
    iCounts->row({id, name.left(80), place.left(80), version, m_versionRealType.value(version),
                  qint64(1000000) + id * 7 + m_rng.range(0, 6), linkAddress, iec ? QVariant(1 + linkAddress % 250) : null(),
                  iec ? QVariant(0) : null(), iec ? 1 : 0, iec ? 2 : 0, iec ? 2 : 0, iec ? 3 : 0, 1,
                  QStringLiteral("000000"), installed, installed.addYears(m_rng.range(4, 8)),
                  version == 7 ? 1 : (m_rng.range(0, 30) == 0 ? 2 : 1), logType, idPo,
                  version == 1041 ? 30 : null(), version == 1041 ? 15 : null(), version == 1041 ? 10 : null(),
                  version == 1041 ? 20 : null(), 3});
    return id;
}

qint64 Builder::newLink(qint64 idPoint, qint64 idCount, const std::array<double, 5> &factors, const QString &linkTma)
{
    const qint64 idPc = m_nextPc++;
    for (int f = 0; f < 5; ++f)
        iFactors->row({f, idPc, f == 0 ? 1.0 : factors[size_t(f)]});
    iLinks->row({idPc, idPoint, idCount, linkTma.isEmpty() ? null() : QVariant(linkTma)});
    return idPc;
}

// Reads NAME_KND first, so existing kinds are kept and only missing ones are added; the other
// reference tables are written without any check.
void Builder::catalogues()
{
    // signal kinds: add the ones the catalogue rows lack
    {
        db::Query q(&m_s);
        q.setSql(QStringLiteral("SELECT KIND, ID_TYPE FROM NAME_KND"));
        q.execute();
        // KINDs already in the table, so no kind is inserted twice.
        QSet<int> present;
        for (; !q.eof(); q.next())
            present.insert(int(q.fieldAsInteger(0)));
        Inserter &k = ins(QStringLiteral("NAME_KND"),
                          {{"KIND", VarType::Integer}, {"NAME", VarType::String}, {"ID_TYPE", VarType::Integer}});
        for (const Kind &kind : kKinds)
            if (!present.contains(kind.kind))
                k.row({kind.kind, QString::fromUtf16(kind.name), kind.idType});
        // The first sign of a kind's TMAs: the first character of ID_TYPE
        // as text; a negative ID_TYPE gives no sign.
        q.execute();
        // The query runs again after the inserts, so m_kindSign also covers the kinds just added.
        // Rows with a null ID_TYPE get no entry and fall back to "4" in signFor(); ID_TYPE 6 gives
        // "6", and 12 would give "1".
        for (; !q.eof(); q.next()) {
            if (q.fieldIsNull(1))
                continue;
            const qint64 idType = q.fieldAsInteger(1);
            m_kindSign.insert(int(q.fieldAsInteger(0)), idType < 0 ? QString() : QString::number(idType).left(1));
        }
    }
    Inserter &p = ins(QStringLiteral("C_COUNT_ALL_PARAMETERS"),
                      {{"ID", VarType::Integer}, {"NAME", VarType::String}, {"LITTLE_NAME", VarType::String},
                       {"KIND", VarType::Integer}, {"ID_FACTOR", VarType::Integer}});
    // Each parameter keeps its own id; its short name and kind are kept for naming and classing
    // the metering point signals.
    for (const Parameter &par : kParameters) {
        p.row({par.id, QString::fromUtf16(par.name), QString::fromUtf16(par.littleName), par.kind, par.factor});
        m_parameterName.insert(par.id, QString::fromUtf16(par.littleName));
        m_parameterKind.insert(par.id, par.kind);
    }
    Inserter &f = ins(QStringLiteral("FORMULATMA"), {{"ID", VarType::Integer}, {"CMNT", VarType::String}});
    f.row({1, QStringLiteral("Инверсия сигнала")});
    f.row({2, QStringLiteral("Масштаб 0.001")});
    f.row({3, QStringLiteral("Дребезг: фильтр 3 цикла")});
    Inserter &g = ins(QStringLiteral("CAT_HAND_GRAPH"), {{"ID", VarType::Integer}, {"NAME", VarType::String}});
    g.row({1, QStringLiteral("График нагрузки рабочего дня")});
    g.row({2, QStringLiteral("График нагрузки выходного дня")});
    // TAG_KIND pairs each tag value with the kinds listed, so one kind can appear under several
    // tags: 195 and 600 sit under both -3 and 1.
    Inserter &t = ins(QStringLiteral("TAG_KIND"), {{"TAG", VarType::Integer}, {"KIND", VarType::Integer}});
    for (int kind : {195, 101, 102, 103, 104, 600, 700, 800})
        t.row({-3, kind});
    for (int kind : {195, 600})
        t.row({1, kind});
    for (int kind : {10, 905, 906, 910})
        t.row({2, kind});
    // Two diagrams; the MNEMO rows of substation() all refer to diagram 1.
    Inserter &m = ins(QStringLiteral("MAP"), {{"IDMNEMO", VarType::Integer}, {"MNM_NAME", VarType::String}});
    m.row({1, QStringLiteral("Главная схема ПС")});
    m.row({2, QStringLiteral("Схема собственных нужд")});
    Inserter &ph = ins(QStringLiteral("C_PHASE"), {{"ID_PHASE", VarType::Integer}, {"PHASE", VarType::String}});
    ph.row({1, QStringLiteral("A")});
    ph.row({2, QStringLiteral("B")});
    ph.row({3, QStringLiteral("C")});
    // Three current transformer types with ids 1..3; substation() uses types 1 and 2.
    Inserter &ct = ins(QStringLiteral("C_TRANS_CURRENT_TYPE"),
                       {{"ID_TRANS_CURRENT_TYPE", VarType::Integer}, {"NAME", VarType::String},
                        {"ADMISSIBLE_LOSSES", VarType::Float}, {"CLASS_EXACTITUDE_W", VarType::String},
                        {"CLASS_CURRENT", VarType::String}, {"FACTORTRANSFORMATION", VarType::Float},
                        {"ENGINEERING_TYPE", VarType::String}, {"CONNECTING_CIRCUIT", VarType::String},
                        {"CLASS_EXACTITUDE", VarType::String}});
    ct.row({1, QStringLiteral("ТОЛ-10 200/5"), 10, QStringLiteral("0.5S"), QStringLiteral("10 кВ"), 40,
            QStringLiteral("опорный литой"), QStringLiteral("звезда"), QStringLiteral("0.5S")});
    ct.row({2, QStringLiteral("ТПЛ-10 300/5"), 10, QStringLiteral("0.5"), QStringLiteral("10 кВ"), 60,
            QStringLiteral("проходной"), QStringLiteral("неполная звезда"), QStringLiteral("0.5")});
    ct.row({3, QStringLiteral("ТШЛ-0.66 1000/5"), 5, QStringLiteral("0.5S"), QStringLiteral("0.66 кВ"), 200,
            QStringLiteral("шинный"), QStringLiteral("звезда"), QStringLiteral("0.5S")});
    // Three voltage transformer types; substation() uses types 1 and 2 for the two inputs.
    Inserter &vt = ins(QStringLiteral("C_TRANS_VOLTAGE_TYPE"),
                       {{"ID_TRANS_VOLTAGE_TYPE", VarType::Integer}, {"NAME", VarType::String},
                        {"ADMISSIBLE_LOSSES", VarType::Float}, {"MEASURED_LOSSES", VarType::Float},
                        {"CLASS_EXACTITUDE_W", VarType::String}, {"CLASS_VOLTAGE", VarType::String},
                        {"FACTORTRANSFORMATION", VarType::Float}, {"ENGINEERING_TYPE", VarType::String},
                        {"CONNECTING_CIRCUIT", VarType::String}, {"CLASS_EXACTITUDE", VarType::String}});
    vt.row({1, QStringLiteral("НАМИТ-10 10000/100"), 0.25, 0.12, QStringLiteral("0.5"), QStringLiteral("10 кВ"), 100,
            QStringLiteral("антирезонансный"), QStringLiteral("треугольник"), QStringLiteral("0.5")});
    vt.row({2, QStringLiteral("ЗНОЛ.06-10 10000/100"), 0.25, 0.1, QStringLiteral("0.2"), QStringLiteral("10 кВ"), 100,
            QStringLiteral("заземляемый"), QStringLiteral("звезда"), QStringLiteral("0.2")});
    vt.row({3, QStringLiteral("НКФ-110 110000/100"), 0.25, 0.08, QStringLiteral("0.5"), QStringLiteral("110 кВ"), 1100,
            QStringLiteral("каскадный"), QStringLiteral("звезда"), QStringLiteral("0.5")});
}

// Writes device conditions, versions with their parameters, commands with their formulas,
// telecontrol commands and polling profiles; the id lists kept in m_commandsOfVersion are what the
// profiles here and the controller cells in substation() refer to.
void Builder::devicesCatalogue()
{
    Inserter &cond = ins(QStringLiteral("C_COUNT_CONDITIONS"), {{"ID", VarType::Integer}, {"CONDITION", VarType::String}});
    cond.row({1, QStringLiteral("В работе")});
    cond.row({2, QStringLiteral("На поверке")});
    cond.row({3, QStringLiteral("Неисправен")});
    cond.row({4, QStringLiteral("В резерве")});
    Inserter &ver = ins(QStringLiteral("C_COUNT_TYPE"),
                        {{"ID_COUNT_TYPE", VarType::Integer}, {"NAME", VarType::String}, {"PROTOCOL_REAL", VarType::Float},
                         {"MAXTIMEACTION", VarType::Float}, {"MAXTIMECHECK", VarType::Float},
                         {"INTERVALCOMMAND", VarType::Float}, {"INTERVALDEVICE", VarType::Float}});
    Inserter &vp = ins(QStringLiteral("C_COUNT_TYPE_PARAMETERS"),
                       {{"ID_COUNT_TYPE", VarType::Integer}, {"ID_COUNT_PARAMETER", VarType::Integer}});
    for (const Version &v : versions()) {
        // Every version gets the same timing values 600, 30, 200, 500, which also appear in the
        // polling point rows of substation().
        ver.row({v.id, QString::fromUtf16(v.name), v.realType, 600, 30, 200, 500});
        for (int p : v.parameters)
            vp.row({v.id, p});
        m_versionRealType.insert(v.id, v.realType);
        m_versionShortName.insert(v.id, QString::fromUtf16(v.shortName));
    }
    Inserter &cmd = ins(QStringLiteral("C_COMMANDER"),
                        {{"ID_COMMANDER", VarType::Integer}, {"NAME", VarType::String}, {"COMMANDA", VarType::String},
                         {"ID_COUNT_TYPE", VarType::Integer}, {"LANSWER", VarType::Float}});
    Inserter &form = ins(QStringLiteral("C_COM_FORMULA"),
                         {{"IDCOMMAND", VarType::Integer}, {"PARMETER", VarType::String},
                          {"FORMULA_COUNT", VarType::String}, {"REZ", VarType::Float}, {"N_ID", VarType::Integer},
                          {"ID_COUNT_TYPE", VarType::Integer}, {"COSEM_ID", VarType::String}});
    struct Obis { const char *name; const char *formula; const char *cosem; };
    const Obis obis[] = {
        {"A+", "D[0..3]*K1", "1.0.1.8.0.255"}, {"A-", "D[4..7]*K1", "1.0.2.8.0.255"},
        {"R+", "D[8..11]*K1", "1.0.3.8.0.255"}, {"R-", "D[12..15]*K1", "1.0.4.8.0.255"},
        {"P", "D[16..19]*K2", "1.0.1.7.0.255"},
    };
    // Ids count from 1 in table order, so version 5 has commands 1..4 and the controller (version
    // 7) has 13..25.
    qint64 id = 1;
    for (const Command &c : kCommands) {
        const QString text = QString::fromUtf16(c.text);
        cmd.row({id, QString::fromUtf16(c.name), text, c.version, null()});
        m_commandsOfVersion[c.version] << id;
        // Commands whose text starts with '1' get five OBIS formula rows numbered 1..5, except the
        // commands of versions 105 and 1041, which also start with '1'. Commands starting with '3'
        // get one ACTION row.
        if (text.startsWith(QLatin1Char('1')) && c.version != 105 && c.version != 1041) {
            int n = 1;
            for (const Obis &o : obis)
                form.row({id, QString::fromLatin1(o.name), QString::fromLatin1(o.formula), 0, n++, c.version,
                          QString::fromLatin1(o.cosem)});
        }
        if (text.startsWith(QLatin1Char('3')))
            form.row({id, QStringLiteral("ACTION"), QStringLiteral("E[0..1]"), 0, 1, c.version, QStringLiteral("0.0.99.98.0.255")});
        ++id;
    }
    Inserter &tu = ins(QStringLiteral("C_COMMANDER_TU"),
                       {{"ID_C_COMMANDER_TU", VarType::Integer}, {"NAME", VarType::String}, {"COMMANDA", VarType::String},
                        {"ID_COUNT_TYPE", VarType::Integer}});
    tu.row({1, QStringLiteral("Включить выключатель Т-1"), QStringLiteral("0 C0 1 1 1"), 7});
    tu.row({2, QStringLiteral("Отключить выключатель Т-1"), QStringLiteral("0 C0 1 1 0"), 7});
    tu.row({3, QStringLiteral("Включить секционный выключатель"), QStringLiteral("0 C0 1 3 1"), 7});
    tu.row({4, QStringLiteral("Отключить секционный выключатель"), QStringLiteral("0 C0 1 3 0"), 7});

    Inserter &prof = ins(QStringLiteral("C_PROFIL_COMMAND"), {{"ID_PROFIL_COMMAND", VarType::Integer}, {"NAME", VarType::String}});
    prof.row({1, QStringLiteral("Опрос счетчиков каждые 30 минут")});
    prof.row({2, QStringLiteral("Суточный опрос профиля нагрузки")});
    prof.row({3, QStringLiteral("Опрос телемеханики")});
    Inserter &tools = ins(QStringLiteral("C_PROFIL_TOOLS"),
                          {{"ID_PROFIL_COMMAND", VarType::Integer}, {"ID_COMMANDER", VarType::Integer},
                           {"TIME_OFFSET", VarType::Date}, {"TIME_INTERVAL", VarType::Date},
                           {"TIME_DELTA", VarType::Date}, {"T_SEC", VarType::String}, {"T_MIN", VarType::String},
                           {"T_HOUR", VarType::String}, {"T_DAY_WEEK", VarType::String},
                           {"T_DAY_MONTH", VarType::String}});
    // a zero time of day is stored as 1e-7 of a day
    const QDateTime zero = db::fromDayNumber(1e-7);
    int order = 1;
    // Profile 1 takes each meter version's first command and profile 2 its second; T_SEC holds the
    // version's position in kMeterVersions, 1..4, for both.
    for (int v : kMeterVersions) {
        // value() gives an empty list for a version without commands, and then value(0) and
        // value(1) give 0; each meter version here has at least two commands.
        const QList<qint64> &cmds = m_commandsOfVersion.value(v);
        tools.row({1, cmds.value(0), zero, dayTime(0, 30), dayTime(0, 1), QString::number(order), QStringLiteral("0,30"),
                   QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*")});
        tools.row({2, cmds.value(1), dayTime(0, 10), dayTime(23, 59), dayTime(0, 5), QString::number(order),
                   QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("*"), QStringLiteral("*")});
        ++order;
    }
    // The controller's list is ids 13..25, so value(0), value(2) and value(4) are its first
    // telemeasurement group, its first telesignal group and its time synchronisation.
    const QList<qint64> &tm = m_commandsOfVersion.value(7);
    // TIME_DELTA of ten seconds, added to the zero time of day.
    tools.row({3, tm.value(0), zero, dayTime(0, 1), dayTime(0, 0) .addSecs(10), QStringLiteral("1"), QStringLiteral("*"),
               QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*")});
    tools.row({3, tm.value(2), zero, dayTime(0, 1), dayTime(0, 0).addSecs(10), QStringLiteral("2"), QStringLiteral("*"),
               QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*")});
    tools.row({3, tm.value(4), dayTime(3, 0), dayTime(23, 59), dayTime(0, 1), QStringLiteral("3"), QStringLiteral("0"),
               QStringLiteral("3"), QStringLiteral("*"), QStringLiteral("*")});
}

// C_TARIFFS gets one tariff for each of 2 seasons × 4 day kinds × 48 half-hour zones, 384 rows.
void Builder::tariffs()
{
    Inserter &names = ins(QStringLiteral("C_NAME_TARIFF"), {{"ID", VarType::Integer}, {"NAME", VarType::String}});
    names.row({0, QStringLiteral("Пик")});
    names.row({1, QStringLiteral("Полупик")});
    names.row({2, QStringLiteral("Ночь")});
    names.row({3, QStringLiteral("Льготный")});
    Inserter &seasons = ins(QStringLiteral("C_NAMESEASON"), {{"SEASON", VarType::Integer}, {"NAME", VarType::String}});
    seasons.row({0, QStringLiteral("Зима")});
    seasons.row({1, QStringLiteral("Лето")});
    Inserter &months = ins(QStringLiteral("C_SEASON"), {{"SEASON", VarType::Integer}, {"NMONTH", VarType::Integer}});
    // Months are numbered 0..11; months 3..8 belong to season 1, all others to season 0.
    for (int m = 0; m < 12; ++m)
        months.row({(m >= 3 && m <= 8) ? 1 : 0, m});
    Inserter &cells = ins(QStringLiteral("C_TARIFFS"), {{"SEASON", VarType::Integer}, {"KINDDAY", VarType::Integer},
                                                        {"ZONE", VarType::Integer}, {"TARIFF", VarType::Integer}});
    for (int season = 0; season < 2; ++season)
        for (int kind = 0; kind < 4; ++kind)
            for (int zone = 0; zone < 48; ++zone) {
                const bool night = zone < 14 || zone >= 46;                                 // 23:00-07:00
                // Peak zones differ by season: 16..19 and 34..41 in season 0, 16..21 and 38..43 in
                // season 1. On day kind 0 or 2, zone 17 gives tariff 1, zone 25 tariff 2 and zone
                // 5 tariff 3.
                const bool peak = season == 0 ? ((zone >= 16 && zone < 20) || (zone >= 34 && zone < 42))
                                              : ((zone >= 16 && zone < 22) || (zone >= 38 && zone < 44));
                int tariff = night ? 3 : peak ? 1 : 2;
                if (kind == 1)
                    tariff = night ? 3 : 4;          // day off: night and the reduced rate
                else if (kind == 3)
                    tariff = 0;                      // repair days: not accounted
                cells.row({season, kind, zone, tariff});
            }
    Inserter &days = ins(QStringLiteral("C_NAME_DAY"), {{"ID", VarType::Integer}, {"NAME", VarType::String}});
    days.row({0, QStringLiteral("Инверсные дни ")});
    days.row({1, QStringLiteral("Предпраздничные дни")});
    days.row({2, QStringLiteral("Ремонтные дни")});
    Inserter &inv = ins(QStringLiteral("C_INVERSIONDAY"), {{"KINDDAY", VarType::Integer}, {"NDAY", VarType::Date}});
    // Days are written for the current and the next year, so the calendar depends on the day the
    // demo is built; each year gets 23 rows, 46 in all.
    const int year = QDate::currentDate().year();
    for (int y : {year, year + 1}) {
        for (int d = 1; d <= 8; ++d)
            inv.row({0, QDateTime(QDate(y, 1, d), QTime(0, 0))});
        for (const QDate &d : {QDate(y, 2, 23), QDate(y, 3, 8), QDate(y, 5, 1), QDate(y, 5, 9), QDate(y, 6, 12),
                               QDate(y, 11, 4)})
            inv.row({0, QDateTime(d, QTime(0, 0))});
        for (const QDate &d : {QDate(y, 2, 22), QDate(y, 3, 7), QDate(y, 4, 30), QDate(y, 5, 8), QDate(y, 6, 11),
                               QDate(y, 11, 3), QDate(y, 12, 31)})
            inv.row({1, QDateTime(d, QTime(0, 0))});
        for (const QDate &d : {QDate(y, 7, 15), QDate(y, 7, 16)})
            inv.row({2, QDateTime(d, QTime(0, 0))});
    }
}

// Users go through upsertUser with the password from the options rather than through an inserter,
// so m_rows does not count them; run() takes the USER_PSW figure from demoUsers().size().
void Builder::users()
{
    for (const DemoUser &u : demoUsers()) {
        UserSpec login;
        login.tabNum = u.tabNum;
        login.name = u.name;
        login.password = m_opt.password;
        login.allName = u.allName;
        login.group = u.group;
        login.rights = u.rights;
        login.enabled = u.enabled;
        upsertUser(m_s, login);
    }
}

// One PRINTTITLE row per report number, holding settings serialised by
// monitor::buildReportSettings: every font name set, a larger and styled title area, a styled
// table header, the title text from the list as written, and the default footer.
void Builder::reports()
{
    Inserter &title = ins(QStringLiteral("PRINTTITLE"), {{"DOCN", VarType::Integer}, {"DOCUM", VarType::String}});
    struct Report { int number; const char16_t *title; };
    const Report list[] = {
        {502, u"[Name]"},
        {503, u"[Name]"},
        {2, u"Ведомость значений сигнала. [Name]"},
        {301, u"График значений сигнала. [Name]"},
    };
    for (const Report &r : list) {
        monitor::ReportSettings s;
        for (auto &font : s.fonts)
            font.name = QStringLiteral("DejaVu Sans");
        s.fonts[monitor::AreaTitle].size = 12;
        s.fonts[monitor::AreaTitle].style = 2;
        s.fonts[monitor::AreaTitle].alignment = 10;
        s.fonts[monitor::AreaTableHeader].style = 2;
        s.title = QString::fromUtf16(r.title);
        s.footer = monitor::defaultFooterTemplate();
        title.row({r.number, monitor::buildReportSettings(s)});
    }
}

// One organisation per ten substations, rounded up, but at least three: 25 substations give 3, 100
// give 10. Names cycle through the five in the list and from the sixth on get a branch number o /
// 5, so o = 7 is the third name with branch 1. Codes run "001", "002" and so on, keyed by index
// for substation(); m_substations must already be set.
void Builder::organisations()
{
    m_organisations = qMax(3, (m_substations + 9) / 10);
    Inserter &div = ins(QStringLiteral("NAME_DIVISION"), {{"DIVISION", VarType::String}, {"NAME", VarType::String}});
    const QStringList &names = organisationNames();
    for (int o = 0; o < m_organisations; ++o) {
        QString name = names.at(o % names.size());
        if (o >= names.size())
            name += QStringLiteral(", филиал №") + QString::number(o / names.size());
        m_orgCodes.insert(o, cp3(o + 1));
        div.row({cp3(o + 1), name});
    }
}

// Writes everything of substation s under cp = cp3(s): the NAME_CP row, four bays, one or two
// ports with the polling point and its links, the telemechanics point with its controller (plus a
// reservation device or a gateway on some), controller and derived signals, a power transformer,
// the metering points with meters and instrument transformers, and three balance signals. Modular
// rules on s choose each variant; the generator supplies only dates, counts and a few values.
void Builder::substation(int s)
{
    const QString cp = cp3(s);
    const QStringList &base = substationNames();
    // The thirty base names repeat, and from s = 30 on a round number is appended: s = 31 is the
    // second name with "-2".
    QString shortName = base.at(s % base.size());
    if (s >= base.size())
        shortName += QStringLiteral("-") + QString::number(s / base.size() + 1);
    // Two substations out of every three are of the higher voltage class, which decides the name,
    // the transformer model and its ratings.
    const bool high = s % 3 != 2;
    const QString name = (high ? QStringLiteral("ПС 110/10 кВ «") : QStringLiteral("ПС 35/10 кВ «")) + shortName
                         + QStringLiteral("»");
    // Organisations are dealt out round-robin by s % m_organisations.
    iCp->row({cp, name, m_orgCodes.value(s % m_organisations)});
    // Every tenth substation (s = 9, 19, ...) is on the second server; serverDigit is that server
    // number in upper-case hex, used as the second sign of the link-state signals.
    const int server = (s % 10 == 9) ? SecondServer : MainServer;
    const QString serverDigit = QString::number(server, 16).toUpper();

    // connections (bays)
    const qint64 bayT1 = m_nextObject, bayT2 = m_nextObject + 1, bayS1 = m_nextObject + 2, bayS2 = m_nextObject + 3;
    // Bay ids are taken in this order, so bayT1..bayS2 computed above match the rows written.
    const char16_t *bays[] = {u"Ввод Т-1", u"Ввод Т-2", u"Секция 10 кВ №1", u"Секция 10 кВ №2"};
    for (const char16_t *b : bays)
        iObject->row({m_nextObject++, QString::fromUtf16(b), cp});

    // ports, polling point and its links
    const int kinds[] = {4, 1, 6, 7, 2};
    // The main port kind cycles through 4, 1, 6, 7, 2 with s % 5; portParam builds serial settings
    // for kinds 1 and 2 and TCP settings for the others.
    const int mainKind = kinds[s % 5];
    // variant shifts the serial port number, so for the same s variants 0 and 1 give ports 1 + s %
    // 8 and 1 + (s + 1) % 8.
    auto portParam = [&](int kind, int variant) -> QString {
        if (kind == 1 || kind == 2) {
            comm::SerialPortSettings serial;
            serial.portNumber = 1 + (s + variant) % 8;
            serial.rateIndex = kind == 2 ? 6 : 8;   // 9600 / 19200
            serial.parityIndex = kind == 2 ? 0 : 2;
            return serial.BuildPortParam();
        }
        comm::TcpPortSettings tcp;
        tcp.readTimeout = 77;
        // TCP kind 4 uses port 2404, the other TCP kinds 4000 + s % 1000; only kinds 4 and 7 get a
        // remote host numbered from s, and kind 7 also gets main and reserve local addresses.
        tcp.port = kind == 4 ? 2404 : 4000 + s % 1000;
        tcp.host = kind == 4 || kind == 7 ? QStringLiteral("10.%1.%2.10").arg(1 + s / 250).arg(s % 250) : QString();
        if (kind == 7) {
            tcp.mainLocal = QStringLiteral("10.0.0.1");
            tcp.reserveLocal = QStringLiteral("10.0.0.2");
        }
        return tcp.BuildTcpParam();
    };
    // Polling point ids are s + 1 rather than counter values, one per substation.
    const qint64 idQp = s + 1;
    const qint64 mainPort = m_nextPort++;
    iPort->row({mainPort, mainKind, portParam(mainKind, 0), server});
    // A reserve port exists when s is a multiple of 3 or of 5; it is kind 2 unless the main port
    // already is, and then kind 1. For s = 0 the main kind is 4 and the reserve kind 2; s = 4 has
    // main kind 2 and no reserve.
    const bool reserve = s % 3 == 0 || s % 5 == 0;
    qint64 reservePort = 0;
    if (reserve) {
        reservePort = m_nextPort++;
        const int kind = mainKind == 2 ? 1 : 2;
        iPort->row({reservePort, kind, portParam(kind, 1), server});
    }
    // The polling point's link-state signal: kind 906, forced sign 9, and the server digit as the
    // second sign.
    const QString qpTma = newSignal(cp, 906, QStringLiteral("Связь с точкой опроса ") + shortName, 0,
                                    QStringLiteral("9"), serverDigit);
    iQp->row({idQp, QString(QStringLiteral("ТО ") + name), qpTma, 600, 30, 200, 500});
    // Writes a C_QP_PORT link with 3 repeats, INTERVALSEC 10 and COMMANDTIMEOUT 500; a kind 2 link
    // carries dial settings built from s, every other link null parameters.
    auto qpPort = [&](qint64 port, int kind, int priority) {
        const qint64 id = m_nextQpPort++;
        QVariant p1, p2;
        if (kind == 2) {
            comm::ModemSettings modem;
            modem.dialString = QStringLiteral("atdp8%1").arg(4950000000LL + s * 1000 + 17);
            const auto pair = modem.BuildModemParams();
            p1 = pair.first;
            p2 = pair.second;
        }
        iQpPort->row({id, idQp, port, priority, 3, 10, 500, p1, p2, null(), null()});
        return id;
    };
    const qint64 mainLink = qpPort(mainPort, mainKind, 1);
    // The reserve link gets priority 0 and the main link 1; the kind passed is the reserve port's
    // own kind, so dial settings are built only when that port is kind 2.
    const qint64 reserveLink = reserve ? qpPort(reservePort, mainKind == 2 ? 1 : 2, 0) : 0;

    // the telemechanics point with the controller (and the gateway or the reservation device)
    const qint64 tmPoint = m_nextPoint++;
    // The telemechanics point has NUM_ 0 and profile 3; the metering points use NUM_
    // 1..m_meteringPoints.
    iPoints->row({tmPoint, QString(QStringLiteral("Телемеханика ") + name), cp, idQp, 0});
    iProfil->row({tmPoint, 3});
    // Controller cells carry the controller's number in five hex digits: in
    // a large installation the controllers keep the first numbers.
    const qint64 controller = newDevice(7, QStringLiteral("КТМС-М ") + shortName, QStringLiteral("ОПУ, шкаф ТМ"), 2,
                                        s + 1, 1, m_meteringPoints > 99 ? s + 1 : 0);
    // The controller's link-state signal becomes the TMA of its point link.
    const QString controllerLinkTma = newSignal(cp, 905, QStringLiteral("Связь с КТМС-М ") + shortName, 0,
                                                QStringLiteral("9"), serverDigit);
    newLink(tmPoint, controller, {1, 1, 1, 1, 1}, controllerLinkTma);
    // Two C_PU_PU direction rows per controller, numbered "1" and "2".
    iPuPu->row({controller, QStringLiteral("Направление на ДП РЭС"), QStringLiteral("1")});
    iPuPu->row({controller, QStringLiteral("Направление на ЦУС"), QStringLiteral("2")});
    // Every fifth substation from s = 0 gets a reservation device at link address s + 101; its
    // C_QP_PORT_STANDBY row names the main and the reserve link, and s % 5 == 0 also always
    // creates a reserve port.
    if (s % 5 == 0) {
        const qint64 standby = newDevice(105, QStringLiteral("УСПД-Р ") + shortName, QStringLiteral("ОПУ, шкаф связи"), 4,
                                         s + 101);
        newLink(tmPoint, standby, {1, 1, 1, 1, 1});
        iStandby->row({standby, mainLink, 0, reserveLink ? reserveLink : mainLink, 1});
    }
    qint64 gateway = 0;
    // Substations with s % 5 == 1 get a gateway at link address s + 201, which later receives
    // RETR_ASDU rows for the two input meters.
    if (s % 5 == 1) {
        gateway = newDevice(1041, QStringLiteral("Шлюз-104 ") + shortName, QStringLiteral("ОПУ, шкаф связи"), 2, s + 201);
        newLink(tmPoint, gateway, {1, 1, 1, 1, 1});
    }

    // telesignals and telemeasurements of the controller
    const char16_t *ts[] = {u"Выключатель Т-1 110 кВ", u"Выключатель Т-2 110 кВ", u"Секционный выключатель 10 кВ",
                            u"Разъединитель ЛР-1", u"Заземляющий нож ЗН-1", u"Дверь ЗРУ открыта",
                            u"Пожарная сигнализация", u"Неисправность устройства ТМ"};
    QList<QString> telesignals;
    // The first telesignal belongs to bay T-1, the second to T-2 and the rest to section 1; each
    // gets a controller address of type 1, channel 1 and group j.
    for (int j = 1; j <= 8; ++j) {
        const QString tma = newSignal(cp, 10, QString::fromUtf16(ts[j - 1]) + QStringLiteral(" ") + shortName,
                                      int(j <= 1 ? bayT1 : j == 2 ? bayT2 : bayS1));
        sig::AddressFields f;
        f.service = server;
        f.device = quint32(controller);
        f.controller.type = 1;
        f.controller.channel = 1;
        f.controller.group = j;
        hardAddress(tma, sig::AddressProtocol::Controller, f);
        // The first three are also controllable: the same fields, changed only after their
        // HARD_TMA row is written, get kind '3' and the telecontrol type for TMA_TU; they also get
        // SHEMA value 1 and a place on diagram 1.
        if (j <= 3) {
            f.kind = QLatin1Char('3');
            f.controller.type = sig::ControllerTelecontrolType;
            iTu->row({tma, sig::encodeAddress(sig::AddressProtocol::Controller, f, true)});
        }
        iShema->row({0, tma, j <= 3 ? 1 : 0});
        if (j <= 3)
            iMnemo->row({1, tma});
        telesignals << tma;
    }
    struct Ti { const char16_t *name; int kind; };
    const Ti ti[] = {{u"P ввод Т-1", 101}, {u"Q ввод Т-1", 104}, {u"Ia ввод Т-1", 102}, {u"Uab секция 1", 103},
                     {u"P ввод Т-2", 101}, {u"Q ввод Т-2", 104}, {u"Ia ввод Т-2", 102}, {u"Uab секция 2", 103}};
    QList<QString> measures;
    // Type 2, groups 1..8; the first four belong to T-1 and the rest to T-2. measures keeps them
    // in order, so index 0 is P and index 1 Q of T-1, and index 4 is P of T-2.
    for (int j = 1; j <= 8; ++j) {
        const QString tma = newSignal(cp, ti[j - 1].kind, QString::fromUtf16(ti[j - 1].name) + QStringLiteral(" ") + shortName,
                                      int(j <= 4 ? bayT1 : bayT2));
        sig::AddressFields f;
        f.service = server;
        f.device = quint32(controller);
        f.controller.type = 2;
        f.controller.channel = 1;
        f.controller.group = j;
        hardAddress(tma, sig::AddressProtocol::Controller, f);
        measures << tma;
    }
    // signals without editable archive flags, derived signals
    newSignal(cp, 300, QStringLiteral("Температура масла Т-1 ") + shortName, int(bayT1));
    newSignal(cp, 300, QStringLiteral("Температура масла Т-2 ") + shortName, int(bayT2));
    // The derived signals all read measures: index 0 feeds the rate of change, and indexes 0 and 4
    // feed the two energy integrals and the 15-deep averages.
    const QString diff = newSignal(cp, 400, QStringLiteral("Скорость изменения P Т-1 ") + shortName, int(bayT1));
    iDiff->row({diff, measures.at(0)});
    for (int t = 0; t < 2; ++t) {
        const QString source = measures.at(t * 4);
        const QString integral = newSignal(cp, 600, QStringLiteral("Энергия по ТИ Т-%1 ").arg(t + 1) + shortName,
                                           int(t ? bayT2 : bayT1));
        iIntegral->row({integral, source});
        const QString average = newSignal(cp, 700, QStringLiteral("P Т-%1 средняя за 15 мин ").arg(t + 1) + shortName,
                                          int(t ? bayT2 : bayT1));
        iAverage->row({average, source, 15});
    }
    // the control point link state and the power transformer
    const QString cpLink = newSignal(cp, 910, QStringLiteral("Связь с КП ") + shortName, 0, QStringLiteral("9"), serverDigit);
    // The kind 910 link state of the control point, recorded in SIGNAL_RESPONCE under cp.
    iResponce->row({cpLink, cp});
    const QString trans = newSignal(cp, 500, QStringLiteral("Трансформатор Т-1 ") + shortName, int(bayT1));
    // The model and ratings follow the voltage class (16 and 115, or 6.3 and 36.75, with U_2 11);
    // the serial is 100000 + s * 13, and T-1's P and Q signals are attached.
    iTrans->row({trans, high ? QStringLiteral("ТДН-16000/110") : QStringLiteral("ТМН-6300/35"),
                 QStringLiteral("Тольяттинский трансформатор"), QStringLiteral("%1").arg(100000 + s * 13),
                 QDateTime(QDate(2008 + s % 10, 5, 1), QTime(0, 0)), QDateTime(QDate(2010 + s % 10, 9, 1), QTime(0, 0)),
                 high ? 16 : 6.3, high ? 115 : 36.75, 11, QStringLiteral("2"), 1, measures.at(0), measures.at(1)});
    iPassport->row({trans, QStringLiteral("Капитальный ремонт в 2019 г. Масло заменено в 2022 г.")});

    // metering points
    const QStringList &consumers = consumerNames();
    QList<QString> inputsAPlus, feedersAPlus;
    // The operator gives each section of a large substation its own second
    // sign; a busy substation's sections outgrow their serials.
    const int section = s % 50 == 7 ? 420 : 399;
    for (int p = 1; p <= m_meteringPoints; ++p) {
        const QString second = QString::number(2 + (p - 1) / section);
        QString pointName;
        if (p <= 2)
            pointName = QStringLiteral("Ввод Т-%1 10 кВ").arg(p);
        else if (p <= 4)
            pointName = QStringLiteral("ТСН-%1 0,4 кВ").arg(p - 2);
        else
            pointName = QStringLiteral("Ф-%1 ").arg(p - 4) + consumers.at((s * 7 + p) % consumers.size());
        const qint64 idPoint = m_nextPoint++;
        // the last point of a substation has no polling point
        iPoints->row({idPoint, pointName, cp, p == m_meteringPoints ? null() : QVariant(idQp), p});
        // Every third point uses profile 2, the others profile 1.
        iProfil->row({idPoint, p % 3 == 0 ? 2 : 1});
        const int version = kMeterVersions[p % 4];
        // Ratios by role: inputs CT 60 with VT 100, points 3 and 4 CT 200 with VT 1, feeders CT 40
        // with VT 100. The factors are {1, ct*vt, ct*vt, ct, vt}, so p = 1 gives {1, 6000, 6000,
        // 60, 100}.
        const int ctRatio = p <= 2 ? 60 : p <= 4 ? 200 : 40;
        const int vtRatio = p <= 4 && p >= 3 ? 1 : 100;
        const std::array<double, 5> factors{1.0, double(ctRatio * vtRatio), double(ctRatio * vtRatio), double(ctRatio),
                                            double(vtRatio)};
        // m_nextCount is read before newDevice() takes it as the id, so the number in the name is
        // 1020000 + 3 × the meter's id: id 12 gives №1020036. The link address is p.
        const qint64 meter = newDevice(version, m_versionShortName.value(version) + QStringLiteral(" №%1").arg(1020000 + m_nextCount * 3),
                                       QStringLiteral("Ячейка №%1, ").arg(p) + pointName, 1, p);
        QString linkTma;
        // Every tenth point's link gets a kind 905 link-state signal.
        if (p % 10 == 0)
            linkTma = newSignal(cp, 905, QStringLiteral("Связь со счетчиком ") + pointName, 0, QStringLiteral("9"), serverDigit);
        const qint64 idPc = newLink(idPoint, meter, factors, linkTma);
        // A+ and A- always, R+ on even points, and the event log only on every fifth point whose
        // version is 5 or 102. p = 20 has version 5 and gets all four; p = 10 has version 23 and
        // gets three.
        QList<int> params{PAPlus, PAMinus};
        if (p % 2 == 0)
            params << PRPlus;
        if (p % 5 == 0 && (version == 5 || version == 102))
            params << PAction;
        // Meters whose real type maps to no protocol get Modbus addresses.
        const sig::AddressProtocol protocol = sig::protocolForRealType(m_versionRealType.value(version));
        int object = 0;
        for (int par : params) {
            // Inputs hang on their transformer's bay, odd points on section 1 and even ones on
            // section 2; the name is the point name cut to 60 plus the parameter's short name.
            const QString tma = newSignal(cp, m_parameterKind.value(par),
                                          pointName.left(60) + QStringLiteral(" ") + m_parameterName.value(par),
                                          p <= 2 ? int(p == 1 ? bayT1 : bayT2) : int(p % 2 ? bayS1 : bayS2), {}, second);
            iParams->row({idPc, par, tma, QStringLiteral("T")});
            // Event-log signals get no HARD_TMA row. IEC meters use type 37, ASDU 1 + p and object
            // 100 + parameter id; the others a four-register block at 0x100 + 4 × parameter id, so
            // A- (id 2) starts at 0x108.
            if (par != PAction) {
                sig::AddressFields f;
                f.service = server;
                f.device = quint32(meter);
                if (protocol == sig::AddressProtocol::Iec) {
                    f.iec.type = 37;
                    f.iec.asdu = quint32(1 + p);
                    f.iec.objectAddress = quint32(100 + par);
                } else {
                    f.modbus.firstRegister = quint32(0x100 + par * 4);
                    f.modbus.dataLength = 4;
                }
                hardAddress(tma, protocol == sig::AddressProtocol::None ? sig::AddressProtocol::Modbus : protocol, f);
            }
            // A+ signals are collected for the balances: the two inputs on their own, all other
            // points as feeders.
            if (par == PAPlus)
                (p <= 2 ? inputsAPlus : feedersAPlus) << tma;
            ++object;
        }
        // a reserve meter on every tenth point (no parameters of its own)
        if (p % 10 == 5) {
            // Spares use the version after the point's own in kMeterVersions, log type 3 and link
            // address 100 + p, and share the point's factors; p % 10 == 5 puts them on points 5,
            // 15, 25 and so on.
            const qint64 spare = newDevice(kMeterVersions[(p + 1) % 4],
                                           QStringLiteral("Резервный счетчик №%1").arg(1020000 + m_nextCount * 3),
                                           QStringLiteral("Ячейка №%1, резерв").arg(p), 3, 100 + p);
            newLink(idPoint, spare, factors);
        }
        // Maps ASDU 1 + s of the gateway to ASDU 1 + p of each input meter.
        if (gateway && p <= 2)
            iRetr->row({gateway, 1 + s, meter, 1 + p});
        if (p <= 2) {
            // the input meters feed a cell of the controller, which has a signal of its own
            const QString cell =
                QStringLiteral("2%1%2").arg(controller, 5, 16, QLatin1Char('0')).arg(p, 4, 16, QLatin1Char('0')).toUpper();
            // The cell is "2", then the controller id in five hex digits and p in four, upper
            // case: controller 26 with p = 1 gives "2" + "0001A" + "0001". The meter's first
            // command writes it with INTERVALSEC 1800, and a kind 101 signal gets the same string
            // as its HARD_TMA.
            iHardCmd->row({meter, m_commandsOfVersion.value(version).value(0), cell,
                           QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1800, 0});
            const QString cellSignal = newSignal(cp, 101, QStringLiteral("Ячейка КП: A+ ") + pointName,
                                                 int(p == 1 ? bayT1 : bayT2));
            iHard->row({cellSignal, cell, 0});
        }
        // current transformers on every odd point, three phases on the inputs
        if (p % 2 == 1 || p <= 2) {
            // Inputs get three phases (type 2, A..C), other odd points one type 1 transformer on
            // phase A. A braced list is evaluated left to right, so the serial uses the id after
            // the increment: id 1 gives 500022.
            const int phases = p <= 2 ? 3 : 1;
            for (int ph = 1; ph <= phases; ++ph)
                iCurrent->row({m_nextCurrentTrans++, QString(QStringLiteral("ТТ ф.%1 ").arg(QChar(u'A' + ph - 1)) + pointName),
                               p <= 2 ? 2 : 1, idPoint, ph, QStringLiteral("%1").arg(500000 + m_nextCurrentTrans * 11),
                               QDateTime(QDate(2012 + p % 8, 1, 1), QTime(0, 0)), QDateTime(QDate(2014 + p % 8, 6, 1), QTime(0, 0)),
                               QDateTime(QDate(2022 + p % 3, 3, 15), QTime(0, 0)), ctRatio, 10, QStringLiteral("F"),
                               QStringLiteral("T")});
        }
        // Only the two inputs get voltage transformers, of type 1 or 2 by p and without a phase;
        // as above, the serial uses the incremented id, so id 1 gives 700034.
        if (p <= 2)
            iVoltage->row({m_nextVoltageTrans++, QString(QStringLiteral("ТН секции %1 ").arg(p) + shortName), p == 1 ? 1 : 2, idPoint,
                           null(), QStringLiteral("%1").arg(700000 + m_nextVoltageTrans * 17),
                           QDateTime(QDate(2011, 1, 1), QTime(0, 0)), QDateTime(QDate(2013, 6, 1), QTime(0, 0)),
                           QDateTime(QDate(2023, 4, 10), QTime(0, 0)), 100, 200, QStringLiteral("F"), QStringLiteral("T")});
    }
    // a transformer in stock (not assigned to a point)
    if (s % 2 == 0)
        iCurrent->row({m_nextCurrentTrans++, QString(QStringLiteral("ТТ на складе ") + shortName), 1, null(), null(),
                       QStringLiteral("%1").arg(900000 + s), QDateTime(QDate(2020, 1, 1), QTime(0, 0)), null(), null(), 40, 10,
                       QStringLiteral("F"), QStringLiteral("F")});

    // calculated signals: the sum of the inputs is a member of the balance
    auto balance = [&](const QString &tma, const QList<QPair<QString, QString>> &members, const QString &comment, int prior) {
        // Builds a formula such as "@a + @b": the first member's operator is left out of the
        // formula and stored as "+" in its BALANS row, and later members keep theirs. Members {+a,
        // -b} give "@a - @b" with rows (a, 0, "+") and (b, 1, "-").
        QString formula;
        int num = 0;
        for (const auto &m : members) {
            formula += (num ? QStringLiteral(" ") + m.first + QStringLiteral(" ") : QString()) + QStringLiteral("@") + m.second;
            iBalans->row({tma, m.second, null(), num, num ? m.first : QStringLiteral("+")});
            ++num;
        }
        iBalForm->row({tma, formula, comment, null(), null(), prior});
    };
    // The three sums are created before their formulas; the unbalance refers to the other two, and
    // PRIOR_ 1, 2, 3 places it last.
    const QString sumInputs = newSignal(cp, 800, QStringLiteral("Сумма вводов A+ ") + shortName, 0);
    const QString sumFeeders = newSignal(cp, 800, QStringLiteral("Отпуск по фидерам A+ ") + shortName, 0);
    const QString unbalance = newSignal(cp, 800, QStringLiteral("Небаланс A+ ") + shortName, 0);
    balance(sumInputs, {{QStringLiteral("+"), inputsAPlus.value(0)}, {QStringLiteral("+"), inputsAPlus.value(1)}},
            QStringLiteral("Поступление на шины 10 кВ"), 1);
    QList<QPair<QString, QString>> feeders;
    // At most six signals; feedersAPlus includes points 3 and 4, since only p <= 2 count as
    // inputs.
    for (int i = 0; i < qMin(6, int(feedersAPlus.size())); ++i)
        feeders << qMakePair(QStringLiteral("+"), feedersAPlus.at(i));
    balance(sumFeeders, feeders, QStringLiteral("Отпуск по первым фидерам"), 2);
    balance(unbalance, {{QStringLiteral("+"), sumInputs}, {QStringLiteral("-"), sumFeeders}},
            QStringLiteral("Небаланс подстанции"), 3);
}

// Checks the scale and that NAME_CP is empty, writes the reference data and users, creates the
// table inserters in the column orders that newSignal(), newDevice(), newLink() and substation()
// rely on, then builds the substations with batched commits and returns row counts per table.
Summary Builder::run()
{
    if (m_opt.scale < 1 || m_opt.scale > MaxScale)
        throw db::DbError(QStringLiteral("the scale must be between 1 and %1").arg(MaxScale));
    // Scale 7 gives 70 substations with 99 metering points each; from scale 100 on there are
    // always 1000 substations, each with scale - 1 points.
    m_substations = qMin(10 * m_opt.scale, 1000);
    m_meteringPoints = qMax(100, m_opt.scale) - 1;
    // Above 99 points the ids 1..m_substations are reserved, and substation() gives each
    // controller the id s + 1; otherwise controllers take counter ids like any other device.
    if (m_meteringPoints > 99)
        m_nextCount = m_substations + 1;   // 1 .. m_substations: the controllers
    {
        db::Query q(&m_s);
        q.setSql(QStringLiteral("SELECT COUNT(*) N FROM NAME_CP"));
        q.execute();
        // Refuses a database that already has substations, before anything is written.
        if (q.fieldAsInteger(0) > 0)
            throw db::DbError(QStringLiteral("the database already holds substations; the demo installation "
                                             "is written only into a new database"));
    }
    try {
        catalogues();
        devicesCatalogue();
        tariffs();
        users();
        reports();
        organisations();
        using P = QPair<QString, VarType>;
        // The value lists passed to row() must follow these column orders; a short list binds the
        // trailing columns as null without any error.
        iMain = &ins(QStringLiteral("MAIN"),
                     {P{"TMA", VarType::String}, P{"NAME", VarType::String}, P{"CP", VarType::String},
                      P{"H_CP", VarType::String}, P{"ID_OBJECT", VarType::Integer}, P{"KIND", VarType::Integer},
                      P{"SOFT_VAL", VarType::Float}, P{"HARD_VAL", VarType::Float}, P{"HARD_DATE_TIME", VarType::Date},
                      P{"QUALITY", VarType::Integer}, P{"SOFT_MIN", VarType::Float}, P{"SOFT_MAX", VarType::Float},
                      P{"HARD_MIN", VarType::Float}, P{"HARD_MAX", VarType::Float}, P{"U_MIN", VarType::Float},
                      P{"U_MAX", VarType::Float}, P{"F_WRITING", VarType::String}, P{"F_HOUR", VarType::String},
                      P{"F_DAY", VarType::String}, P{"ACTION_ON", VarType::Integer}, P{"ACTION_OFF", VarType::Integer},
                      P{"MAX_ON_OFF", VarType::Integer}, P{"COUNT_ON_OFF", VarType::Integer},
                      P{"DATE_BEGIN", VarType::Date}, P{"DATE_END", VarType::Date}});
        iHard = &ins(QStringLiteral("HARD_TMA"), {P{"TMA", VarType::String}, P{"H_TMA", VarType::String}, P{"IDFORMULA", VarType::Integer}});
        iTu = &ins(QStringLiteral("TMA_TU"), {P{"TMA", VarType::String}, P{"TU", VarType::String}});
        iCp = &ins(QStringLiteral("NAME_CP"), {P{"CP", VarType::String}, P{"NAME", VarType::String}, P{"DIVISION", VarType::String}});
        iObject = &ins(QStringLiteral("NAME_OBJECT"), {P{"ID_OBJECT", VarType::Integer}, P{"NAME", VarType::String}, P{"CP", VarType::String}});
        iPort = &ins(QStringLiteral("C_PORT"), {P{"ID_PORT", VarType::Integer}, P{"ID_PORT_TYPE", VarType::Integer},
                                                P{"PORT_PARAM", VarType::String}, P{"ID_SRV_PPD", VarType::Integer}});
        iQp = &ins(QStringLiteral("C_QUESTION_POINT"),
                   {P{"ID_QUESTION_POINT", VarType::Integer}, P{"NAME", VarType::String}, P{"TMA", VarType::String},
                    P{"MAXTIMEACTION", VarType::Float}, P{"MAXTIMECHECK", VarType::Float},
                    P{"INTERVALCOMMAND", VarType::Float}, P{"INTERVALDEVICE", VarType::Float}});
        iQpPort = &ins(QStringLiteral("C_QP_PORT"),
                       {P{"ID_QP_PORT", VarType::Integer}, P{"ID_QUESTION_POINT", VarType::Integer},
                        P{"ID_PORT", VarType::Integer}, P{"PORT_PRIORITY", VarType::Integer},
                        P{"REPETCOUNT", VarType::Float}, P{"INTERVALSEC", VarType::Float},
                        P{"COMMANDTIMEOUT", VarType::Float}, P{"QP_PARAM", VarType::String},
                        P{"QP_PARAM2", VarType::String}, P{"QP_STATUS", VarType::Float}, P{"DATE_STATUS", VarType::Date}});
        iPoints = &ins(QStringLiteral("C_POINTS"), {P{"ID_POINT", VarType::Integer}, P{"NAME", VarType::String}, P{"CP", VarType::String},
                                                    P{"ID_QUESTION_POINT", VarType::Integer}, P{"NUM_", VarType::Float}});
        iProfil = &ins(QStringLiteral("C_POINTS_PROFIL"), {P{"ID_POINT", VarType::Integer}, P{"ID_PROFIL_COMMAND", VarType::Integer}});
        iCounts = &ins(QStringLiteral("C_COUNTS"),
                       {P{"ID_COUNT", VarType::Integer}, P{"NAME", VarType::String}, P{"INSTALL_PLEACE", VarType::String},
                        P{"ID_COUNT_TYPE", VarType::Integer}, P{"ID_COUNT_REAL_TYPE", VarType::Integer},
                        P{"FACTORY_NUMBER", VarType::Integer}, P{"NUMBERACCESSION", VarType::Integer},
                        P{"UPPERNUMBERACCESSION", VarType::Float}, P{"CLIENTNUMBERACCESSION", VarType::Float},
                        P{"SIZE_LINK", VarType::Float}, P{"SIZE_COT", VarType::Float}, P{"SIZE_ASDU", VarType::Float},
                        P{"SIZE_IOA", VarType::Float}, P{"FACTORTRANSFORMATION", VarType::Float},
                        P{"PASSWORD_", VarType::String}, P{"DATE_INSTALL", VarType::Date}, P{"DATE_CONTROL", VarType::Date},
                        P{"CONDITION", VarType::Integer}, P{"LOG_TYPE", VarType::Integer}, P{"ID_PO", VarType::Float},
                        P{"T0", VarType::Float}, P{"T1", VarType::Float}, P{"T2", VarType::Float}, P{"T3", VarType::Float},
                        P{"REPEATCOUNT", VarType::Float}});
        iFactors = &ins(QStringLiteral("C_FACTORS"), {P{"ID_FACTOR", VarType::Integer}, P{"ID_PC", VarType::Integer}, P{"VALUE_", VarType::Float}});
        iLinks = &ins(QStringLiteral("C_POINTS_COUNTS"), {P{"ID_PC", VarType::Integer}, P{"ID_POINT", VarType::Integer},
                                                          P{"ID_COUNT", VarType::Integer}, P{"TMA", VarType::String}});
        iParams = &ins(QStringLiteral("C_POINTS_PARAMETERS"), {P{"ID_PC", VarType::Integer}, P{"ID_PARAMETERS", VarType::Integer},
                                                               P{"TMA", VarType::String}, P{"F_WRITE_RAW", VarType::String}});
        const QList<P> transCols = {P{"ID", VarType::Integer}, P{"NAME", VarType::String}, P{"TYPE", VarType::Integer},
                                    P{"ID_POINT", VarType::Integer}, P{"ID_PHASE", VarType::Integer},
                                    P{"NUMBER_SERIAL", VarType::String}, P{"DATE_ISSUE", VarType::Date},
                                    P{"DATE_INSTALL", VarType::Date}, P{"DATE_CONTROL", VarType::Date},
                                    P{"FACTORTRANSFORMATION", VarType::Float}, P{"MAX_LOAD", VarType::Float},
                                    P{"IS_STOLEN", VarType::String}, P{"IS_INSTALLED", VarType::String}};
        // Both transformer tables share this column list except the id and type column names, e.g.
        // ID_TRANS_CURRENT and ID_TRANS_CURRENT_TYPE.
        auto transFor = [&](const QString &table, const QString &what) {
            QList<P> cols = transCols;
            cols[0].first = QStringLiteral("ID_TRANS_") + what;
            cols[2].first = QStringLiteral("ID_TRANS_") + what + QStringLiteral("_TYPE");
            return &ins(table, cols);
        };
        iCurrent = transFor(QStringLiteral("C_TRANS_CURRENT"), QStringLiteral("CURRENT"));
        iVoltage = transFor(QStringLiteral("C_TRANS_VOLTAGE"), QStringLiteral("VOLTAGE"));
        iShema = &ins(QStringLiteral("SHEMA"), {P{"CODE", VarType::Integer}, P{"TMA", VarType::String}, P{"SOFT_VAL", VarType::Integer}});
        iMnemo = &ins(QStringLiteral("MNEMO"), {P{"IDMNEMO", VarType::Integer}, P{"TMA1", VarType::String}});
        iDiff = &ins(QStringLiteral("DIFFERENC_TMA"), {P{"TMA", VarType::String}, P{"D_TMA", VarType::String}});
        iIntegral = &ins(QStringLiteral("INTEGRAL_TMA"), {P{"TMA", VarType::String}, P{"I_TMA", VarType::String}});
        iAverage = &ins(QStringLiteral("AVERAGE_TMA"), {P{"TMA", VarType::String}, P{"A_TMA", VarType::String}, P{"DEPTH", VarType::Integer}});
        iBalForm = &ins(QStringLiteral("BAL_FORM"), {P{"BAL_CODE", VarType::String}, P{"FORMULA", VarType::String},
                                                     P{"COMMENT_", VarType::String}, P{"ERROR_", VarType::String},
                                                     P{"ERROR_DATE_TIME", VarType::Date}, P{"PRIOR_", VarType::Integer}});
        iBalans = &ins(QStringLiteral("BALANS"), {P{"BAL_CODE", VarType::String}, P{"TMA", VarType::String}, P{"DIGIT", VarType::Float},
                                                  P{"NUM", VarType::Integer}, P{"SIGN", VarType::String}});
        iResponce = &ins(QStringLiteral("SIGNAL_RESPONCE"), {P{"TMA", VarType::String}, P{"H_CP", VarType::String}});
        iTrans = &ins(QStringLiteral("TRANS"), {P{"TMA", VarType::String}, P{"MODEL", VarType::String}, P{"FACTORY", VarType::String},
                                                P{"F_NUMB", VarType::String}, P{"PROD_DATE", VarType::Date}, P{"INST_DATE", VarType::Date},
                                                P{"S_NOM", VarType::Float}, P{"U_1", VarType::Float}, P{"U_2", VarType::Float},
                                                P{"KIND", VarType::String}, P{"TARGET", VarType::Integer},
                                                P{"TMA_P1", VarType::String}, P{"TMA_Q1", VarType::String}});
        iPassport = &ins(QStringLiteral("PASSPORT"), {P{"TMA", VarType::String}, P{"PASSPORT_", VarType::String}});
        iStandby = &ins(QStringLiteral("C_QP_PORT_STANDBY"), {P{"ID_COUNT", VarType::Integer}, P{"ID_QP_PORT_MAIN", VarType::Integer},
                                                              P{"MAIN_BIT", VarType::Float}, P{"ID_QP_PORT_STANDBY", VarType::Integer},
                                                              P{"STANDBY_BIT", VarType::Float}});
        iRetr = &ins(QStringLiteral("RETR_ASDU"), {P{"ID_COUNT_FROM", VarType::Integer}, P{"ASDU_FROM", VarType::Integer},
                                                   P{"ID_COUNT_TO", VarType::Integer}, P{"ASDU_TO", VarType::Integer}});
        iPuPu = &ins(QStringLiteral("C_PU_PU"), {P{"ID_COUNT", VarType::Integer}, P{"NAME", VarType::String}, P{"NDIRECT", VarType::String}});
        iHardCmd = &ins(QStringLiteral("C_HARD_COUNTS_COMMANDER"),
                        {P{"ID_COUNT", VarType::Integer}, P{"ID_COMMANDER", VarType::Integer}, P{"H_TMA", VarType::String},
                         P{"PAR_DATE_TIME", VarType::Date}, P{"INTERVALSEC", VarType::Float}, P{"COMPLEXITY", VarType::Integer}});

        // a gate row of the notifications for every polling server
        exec(QStringLiteral("INSERT INTO ON_LINE (GATE_ID, RETURN_) SELECT '%1', '' FROM DUAL "
                            "WHERE NOT EXISTS (SELECT 1 FROM ON_LINE WHERE GATE_ID = '%1')").arg(SecondServer));

        // committed starts at the rows already written, so the reference rows count toward the
        // first batch. After each substation, once the rows since the last commit reach batchRows,
        // the session and the sink commit; with batchRows 10000 the commit follows the first
        // substation that lifts that figure to 10000 or more. batchRows 0 or below commits only at
        // the end.
        qint64 committed = m_rows;
        for (int s = 0; s < m_substations; ++s) {
            substation(s);
            if (m_opt.batchRows > 0 && m_rows - committed >= m_opt.batchRows) {
                m_s.commit();
                if (m_opt.sink)
                    m_opt.sink->commit();
                committed = m_rows;
            }
            // Reports substations done, the total and the rows so far, after any commit.
            if (m_opt.progress)
                m_opt.progress(Progress{s + 1, m_substations, m_rows});
        }
        m_s.commit();
        if (m_opt.sink)
            m_opt.sink->commit();
    } catch (...) {
        // On any failure the session rolls back only the rows since the last commit, and earlier
        // batches stay committed; an error from the rollback is dropped so the original exception
        // is rethrown.
        try {
            m_s.rollback();
        } catch (const db::DbError &) {
        }
        throw;
    }
    Summary sum;
    QHash<QString, qint64> byTable;
    QStringList order;
    // Tables are listed in the order of their first inserter, and the counts of several inserters
    // for one table add up.
    for (const auto &i : m_inserters) {
        if (!byTable.contains(i->table()))
            order << i->table();
        byTable[i->table()] += i->count();
    }
    // Users are not counted by inserters, so USER_PSW takes the size of the demo user list and
    // goes first.
    byTable[QStringLiteral("USER_PSW")] = demoUsers().size();
    order.insert(0, QStringLiteral("USER_PSW"));
    for (const QString &t : order) {
        sum.rows << qMakePair(t, byTable.value(t));
        sum.totalRows += byTable.value(t);
    }
    sum.substations = m_substations;
    // Points taken, including each substation's telemechanics point.
    sum.points = m_nextPoint - 1;
    sum.signalCount = m_signals;
    sum.adminName = DefaultAdminName;
    sum.password = m_opt.password;
    return sum;
}

} // namespace

// Seven users with tab numbers 1..7, rights given as numbers, the last one disabled; the first
// uses DefaultAdminName, which the summary reports as the administrator.
const QList<DemoUser> &demoUsers()
{
    static const QList<DemoUser> users = {
        {1, DefaultAdminName, QStringLiteral("Администратор системы"), QStringLiteral("ADMIN"), {10, 11, 14, 26}, true},
        {2, QStringLiteral("operator"), QStringLiteral("Иванов Иван Иванович"), QStringLiteral("OPER"), {10, 11}, true},
        {3, QStringLiteral("engineer"), QStringLiteral("Петров Пётр Петрович"), QStringLiteral("ENG"), {14, 26}, true},
        {4, QStringLiteral("viewer"), QStringLiteral("Сидорова Анна Сергеевна"), QStringLiteral("VIEW"), {}, true},
        {5, QStringLiteral("guest"), QStringLiteral("Гость с ограниченным доступом"), QStringLiteral("RESTR"), {10, 11, 14, 24, 26}, true},
        {6, QStringLiteral("report"), QStringLiteral("Смирнова Ольга Викторовна"), QStringLiteral("REP"), {26}, true},
        {7, QStringLiteral("blocked"), QStringLiteral("Кузнецов Андрей (уволен)"), QStringLiteral("OPER"), {10, 11}, false},
    };
    return users;
}

// Each call starts with a fresh Builder, so counters and address spaces begin empty; the NAME_CP
// check in run() makes a second call on the same database fail.
Summary buildDemo(db::Session &session, const Options &options)
{
    Builder builder(session, options);
    return builder.run();
}

} // namespace demo
