// Cost of the signal helpers the signal windows run on every edit:
//  - the formula checker (run before a calculated signal is saved) and the
//    evaluator, on a 2,000-character formula of the kind a large balance
//    signal has: 8-character TMA operands, arithmetic, function calls and
//    IF with a logical condition;
//  - the physical address codec (composition and decoding of the hardware
//    address strings) on 100,000 addresses of each protocol.
//
// Every benchmark reports "per_call" (CPU seconds per formula or per address;
// the address benchmarks' "Time" column is the codec's CPU time alone).
// The evaluator and the codec also report "ratio": their time divided by the
// raw computation measured in the same run (the formula computed by native
// C++ code; the address fields written and read as hexadecimal digits in a
// char buffer).
//
// Build and run (a Release build gives meaningful numbers):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLV_BENCH=ON -DZOLV_TESTS=OFF
//   cmake --build build-bench --target bench_signals -j2
//   ./build-bench/bench/bench_signals

#include "signals/address.h"
#include "signals/formula.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// CPU time of this thread: the machine running the benchmarks is shared, so
// wall-clock time would count the other processes too.
struct Clock {
    // Thread CPU time in seconds, with nanoseconds scaled by 1e-9. Only the difference between two
    // calls is meaningful.
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

// Setup checks call this: it prints the reason and aborts, so no benchmark runs on a formula or
// address set that failed its check.
[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "bench_signals: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// ------------------------------------------------------------------ formula

constexpr int kFormulaLength = 2000;
// Operands cycle through this many distinct signals.
constexpr int kSignals = 64;

using Values = std::vector<double>;   // value of signal i

// A calculated signal's formula with the same computation written in C++.
struct Formula {
    // The formula text that the checker and the evaluator receive.
    QString text;
    // Operand TMAs the checker accepts, written without the '@' the text puts before them.
    QSet<QString> known;
    // Signal values the evaluator's lookup returns, keyed like known.
    QHash<QString, double> values;
    // The same values by signal index, read by the native lambdas.
    Values byIndex;
    std::vector<std::function<double(const Values &)>> terms;   // signed terms of the sum
    // termTexts[i] is terms[i] as a standalone formula; subtracted terms are wrapped as "-(...)".
    // It is used only to find which term disagrees.
    QStringList termTexts;                                      // the same terms as formulas
};

// Eight characters: "110" then i + 1 zero-padded to five digits, so i = 0 gives "11000001".
QString tmaOf(int i)
{
    // class 1 (telemeasurements), then a running number
    return QStringLiteral("110%1").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// Scales by 10^digits, then rounds half away from zero or truncates toward zero, then scales back.
// For example roundTo(-1.239, 2, false) gives -123.9, truncated to -123, so -1.23.
double roundTo(double x, int digits, bool round)
{
    const double f = std::pow(10.0, digits);
    return (round ? std::round(x * f) : std::trunc(x * f)) / f;
}

Formula makeFormula()
{
    Formula f;
    // A fixed seed gives the same values, and so the same formula, on every run.
    std::mt19937 rng(20240517);
    std::uniform_real_distribution<double> value(-50.0, 400.0);
    for (int i = 0; i < kSignals; ++i) {
        f.known.insert(tmaOf(i));
        // Values are drawn from [-50, 400) and rounded to thousandths.
        const double v = std::round(value(rng) * 1000) / 1000;
        f.values.insert(tmaOf(i), v);
        f.byIndex.push_back(v);
    }

    int next = 0;
    // Round-robin over the signal indices 0..63.
    auto operand = [&]() { return next++ % kSignals; };
    // Operands appear in the text with an '@' prefix; known and values are keyed without it.
    auto at = [](int i) -> QString { return QLatin1Char('@') + tmaOf(i); };

    using Term = std::pair<QString, std::function<double(const Values &)>>;
    // The kinds of term such formulas are made of, in turn.
    auto term = [&](int kind) -> Term {
        // All four operands are drawn for every term, even when the kind uses fewer, so the
        // operand counter advances by 4 per term.
        const int a = operand(), b = operand(), c = operand(), d = operand();
        // The eight term shapes come in turn. Each pairs formula text with a lambda that captures
        // the operand indices by value. In the formula syntax ';' separates arguments, '&' is
        // logical and, and '~' is negation.
        switch (kind % 8) {
        case 0:
            return {QStringLiteral("(%1 + %2) * 0.5").arg(at(a), at(b)),
                    [=](const Values &v) { return (v[a] + v[b]) * 0.5; }};
        case 1:
            return {QStringLiteral("ABS(%1 - %2)").arg(at(a), at(b)),
                    [=](const Values &v) { return std::fabs(v[a] - v[b]); }};
        case 2:
            return {QStringLiteral("ROUND(%1 / 3.6; 2)").arg(at(a)),
                    [=](const Values &v) { return roundTo(v[a] / 3.6, 2, true); }};
        case 3:
            return {QStringLiteral("POWER(%1; 2) / 1000").arg(at(a)),
                    [=](const Values &v) { return std::pow(v[a], 2) / 1000; }};
        case 4:
            return {QStringLiteral("SQRT(ABS(%1 * %2))").arg(at(a), at(b)),
                    [=](const Values &v) { return std::sqrt(std::fabs(v[a] * v[b])); }};
        case 5:
            return {QStringLiteral("IF(%1 > 100 & ~(%2 < 0); %3 * 1.05; %4 - 2.5)").arg(at(a), at(b), at(c), at(d)),
                    [=](const Values &v) { return (v[a] > 100 && !(v[b] < 0)) ? v[c] * 1.05 : v[d] - 2.5; }};
        case 6:
            return {QStringLiteral("(TRUNC(%1 * 0.001; 3) + MOD(%2; 7))").arg(at(a), at(b)),
                    [=](const Values &v) { return roundTo(v[a] * 0.001, 3, false) + std::fmod(v[b], 7); }};
        default:
            return {QStringLiteral("SIN(%1) * COS(%2)").arg(at(a), at(b)),
                    [=](const Values &v) { return std::sin(v[a]) * std::cos(v[b]); }};
        }
    };

    // Terms are appended while the text plus the next piece plus 4 characters of reserve fits in
    // kFormulaLength. Every third term (k % 3 == 2) is subtracted, and its native lambda negates
    // the wrapped one.
    for (int k = 0;; ++k) {
        const bool minus = k % 3 == 2;
        Term t = term(k);
        // The first term gets no leading operator.
        const QString piece = (k == 0 ? QString() : QString::fromLatin1(minus ? " - " : " + ")) + t.first;
        if (f.text.size() + piece.size() + 4 > kFormulaLength)
            break;
        f.text += piece;
        f.termTexts << (minus ? QStringLiteral("-(%1)").arg(t.first) : t.first);
        auto fn = t.second;
        f.terms.push_back(minus ? std::function<double(const Values &)>([fn](const Values &v) { return -fn(v); }) : fn);
    }
    // Fill up to the exact length with a constant: " + 0.5", " + 0.55", ...
    const int rest = kFormulaLength - int(f.text.size());
    // The constant grows with '5' digits until its length reaches the remaining room. With 8
    // characters left it becomes " + 0.555", worth 0.555.
    QString constant = QStringLiteral(" + 0.");
    while (constant.size() < rest)
        constant += QLatin1Char('5');
    // mid(3) drops " + ", leaving the number that is both parsed here and listed as the last
    // term's text.
    const double c = constant.mid(3).toDouble();
    f.text += constant;
    f.termTexts << constant.mid(3);
    f.terms.push_back([c](const Values &) { return c; });
    return f;
}

// Built and validated once, before any timing. The checks are the exact length, the checker
// accepting the text with the known set, and the evaluator's result matching the native sum.
const Formula &formula()
{
    static const Formula f = [] {
        Formula made = makeFormula();
        if (made.text.size() != kFormulaLength)
            fail("formula length", QString::number(made.text.size()));
        const sig::FormulaCheck check = sig::checkFormula(made.text, made.known);
        if (!check.ok())
            fail("formula does not check clean:", check.message());
        QString error;
        const std::optional<double> r = sig::evaluateFormula(
            made.text, [&](const QString &tma) { return made.values.contains(tma) ? std::optional<double>(made.values.value(tma)) : std::nullopt; },
            &error);
        if (!r)
            fail("formula does not evaluate:", error);
        double native = 0;
        for (const auto &t : made.terms)
            native += t(made.byIndex);
        // Relative tolerance 1e-9, absolute below magnitude 1; a native sum of 2500 allows 2.5e-6.
        // On a mismatch every term is evaluated on its own and the deviating ones are printed
        // before aborting.
        if (std::fabs(*r - native) > 1e-9 * std::max(1.0, std::fabs(native))) {
            for (qsizetype i = 0; i < made.termTexts.size(); ++i) {
                const std::optional<double> part = sig::evaluateFormula(made.termTexts[i], [&](const QString &tma) {
                    return made.values.contains(tma) ? std::optional<double>(made.values.value(tma)) : std::nullopt;
                });
                const double want = made.terms[size_t(i)](made.byIndex);
                if (!part || std::fabs(*part - want) > 1e-9 * std::max(1.0, std::fabs(want)))
                    std::fprintf(stderr, "term %s: %.17g, native %.17g\n", qPrintable(made.termTexts[i]), part.value_or(NAN), want);
            }
            fail("evaluator and native code differ:", QString::number(*r, 'g', 17) + QLatin1Char(' ') + QString::number(native, 'g', 17));
        }
        return made;
    }();
    return f;
}

void perCall(benchmark::State &state, int callsPerIteration)
{
    // Items are iterations times calls per iteration.
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
    // An iteration-invariant rate counts callsPerIteration per iteration over the measured time;
    // inverting it gives seconds per call. Under manual time the measured time is the code under
    // test alone.
    state.counters["per_call"] = benchmark::Counter(double(callsPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CheckFormula(benchmark::State &state)
{
    const Formula &f = formula();
    for (auto _ : state) {
        sig::FormulaCheck c = sig::checkFormula(f.text, f.known);
        benchmark::DoNotOptimize(c);
    }
    perCall(state, 1);
    // Bytes are counted as formula characters (QChar units), 2000 per iteration.
    state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_CheckFormula)->Unit(benchmark::kMicrosecond);

// The operand list as a predicate, as the formula page calls it.
void BM_CheckFormulaPredicate(benchmark::State &state)
{
    const Formula &f = formula();
    // Same set lookup behind a predicate, so the gap to BM_CheckFormula is the cost of the
    // callback.
    const sig::TmaPredicate known = [&](const QString &tma) { return f.known.contains(tma); };
    for (auto _ : state) {
        sig::FormulaCheck c = sig::checkFormula(f.text, known);
        benchmark::DoNotOptimize(c);
    }
    perCall(state, 1);
}
BENCHMARK(BM_CheckFormulaPredicate)->Unit(benchmark::kMicrosecond);

void BM_EvaluateFormula(benchmark::State &state)
{
    const Formula &f = formula();
    // constFind performs a single hash lookup per operand.
    const auto valueOf = [&](const QString &tma) -> std::optional<double> {
        const auto it = f.values.constFind(tma);
        return it == f.values.cend() ? std::nullopt : std::optional<double>(*it);
    };
    double raw = 0, layer = 0;
    for (auto _ : state) {
        // The evaluator and then the native sum are timed on the thread CPU clock in each
        // iteration. Only the evaluator's span is reported as the iteration time, and
        // UseManualTime makes that the Time column.
        const double t0 = Clock::now();
        std::optional<double> r = sig::evaluateFormula(f.text, valueOf);
        benchmark::DoNotOptimize(r);
        const double t1 = Clock::now();
        double sum = 0;
        for (const auto &t : f.terms)
            sum += t(f.byIndex);
        benchmark::DoNotOptimize(sum);
        const double t2 = Clock::now();
        layer += t1 - t0;
        raw += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    perCall(state, 1);
    // Native CPU seconds per iteration, a plain average rather than a rate.
    state.counters["raw_per_call"] = raw / double(state.iterations());
    // Total evaluator time over total native time across all iterations; 0 if no native time was
    // measured.
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
}
BENCHMARK(BM_EvaluateFormula)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------------ address

constexpr int kAddresses = 100000;

// One address: the fields and flags passed to the encoder, plus the TMA the decoder receives.
struct AddressCase {
    sig::AddressFields fields;
    bool telecontrol = false;
    bool relay = false;
    QString tma;
};

struct AddressSet {
    sig::AddressProtocol protocol;
    std::vector<AddressCase> cases;
    std::vector<QString> encoded;
    // Byte copies of encoded, built once so that rawDecode does no conversion inside the timed
    // loop.
    std::vector<std::string> encodedRaw;   // the same strings as bytes, for the raw decoder
};

// Realistic field values: mostly inputs, one in four telecontrol.
AddressSet makeAddresses(sig::AddressProtocol protocol)
{
    AddressSet set{protocol, {}, {}, {}};
    // The seed depends on the protocol, so each protocol gets its own, reproducible, set of
    // values.
    std::mt19937 rng(unsigned(protocol) * 7919u + 17u);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // IEC type numbers are drawn from the input list or the command list, depending on
    // telecontrol.
    const QList<sig::TypeEntry> inputs = sig::iecTypeList(false);
    const QList<sig::TypeEntry> commands = sig::iecTypeList(true);
    set.cases.reserve(kAddresses);
    for (int i = 0; i < kAddresses; ++i) {
        AddressCase c;
        // Every fourth address (i % 4 == 3) is telecontrol.
        c.telecontrol = i % 4 == 3;
        sig::AddressFields &f = c.fields;
        // Kind '3' marks telecontrol; inputs get '0', '1' or '2'.
        f.kind = c.telecontrol ? QLatin1Char('3') : QLatin1Char('0' + uni(0, 2));
        f.service = uni(0, 15);
        f.device = quint32(uni(1, 0xFFFFF));
        // A first digit 0..2 followed by seven zero-padded digits: eight characters.
        c.tma = QStringLiteral("%1%2").arg(uni(0, 2)).arg(uni(0, 9999999), 7, 10, QLatin1Char('0'));
        switch (protocol) {
        case sig::AddressProtocol::Iec: {
            const QList<sig::TypeEntry> &list = c.telecontrol ? commands : inputs;
            f.iec.type = list.at(uni(0, int(list.size()) - 1)).number;
            f.iec.asdu = quint32(uni(1, 0xFFFF));
            f.iec.objectAddress = quint32(uni(1, 0xFFFFFF));
            f.iec.selectExecute = uni(0, 1);
            f.iec.qualifier = uni(0, 3);
            break;
        }
        case sig::AddressProtocol::Modbus:
            f.modbus.firstRegister = quint32(uni(0, 0xFFFF));
            f.modbus.timeOffset = uni(0, 255);
            f.modbus.dataOffset = uni(0, 255);
            f.modbus.timeLength = uni(0, 15);
            f.modbus.dataLength = uni(0, 15);
            f.modbus.telecontrolCheck = uni(0, 1);
            break;
        case sig::AddressProtocol::Controller:
            f.controller.type = c.telecontrol ? sig::ControllerTelecontrolType : uni(1, 3);
            if (!c.telecontrol)   // an input's type is the class of its signal: TMA "0...", "1..." or "2..."
                c.tma[0] = QLatin1Char('0' + f.controller.type - 1);
            f.controller.pulseTime = quint32(uni(0, 5000));
            f.controller.channel = uni(0, 255);
            f.controller.group = uni(0, 255);
            // A relay requires i % 8 == 7, which implies i % 4 == 3, so every eighth address and
            // half the telecontrol ones. All relay fields stay 0 on other addresses.
            c.relay = c.telecontrol && i % 8 == 7;
            f.controller.intermediateCount = c.relay ? uni(0, 2) : 0;
            f.controller.direction = c.relay ? uni(0, 3) : 0;
            f.controller.controlPointAddress = c.relay ? uni(0, 63) : 0;
            f.controller.intermediate1 = c.relay ? uni(0, 63) : 0;
            f.controller.intermediate2 = c.relay ? uni(0, 63) : 0;
            break;
        case sig::AddressProtocol::None:
            break;
        }
        set.cases.push_back(c);
    }
    // Encoding happens here, outside the decode benchmark, so that benchmark times decoding alone.
    set.encoded.reserve(kAddresses);
    for (const AddressCase &c : set.cases) {
        set.encoded.push_back(sig::encodeAddress(protocol, c.fields, c.telecontrol, c.relay));
        set.encodedRaw.push_back(set.encoded.back().toStdString());
    }
    // The codec must give back what it wrote.
    for (size_t i = 0; i < set.cases.size(); i += 97) {
        const AddressCase &c = set.cases[i];
        const sig::AddressFields back = sig::decodeAddress(set.encoded[i], c.telecontrol, c.tma);
        const QString again = sig::encodeAddress(protocol, back, c.telecontrol, c.relay);
        if (again != set.encoded[i])
            fail("address does not survive decoding:", set.encoded[i] + QStringLiteral(" -> ") + again);
    }
    return set;
}

const AddressSet &addresses(sig::AddressProtocol protocol)
{
    // All three sets are built on the first call, whichever protocol is asked for.
    static const AddressSet iec = makeAddresses(sig::AddressProtocol::Iec);
    static const AddressSet modbus = makeAddresses(sig::AddressProtocol::Modbus);
    static const AddressSet controller = makeAddresses(sig::AddressProtocol::Controller);
    switch (protocol) {
    case sig::AddressProtocol::Iec:
        return iec;
    case sig::AddressProtocol::Modbus:
        return modbus;
    // None, or any other value, yields the controller set.
    default:
        return controller;
    }
}

// Raw computation: the same digits written into and read from a char buffer.
struct RawWriter {
    // Output characters; n is the number written so far and is reset by rawEncode.
    char buf[32];
    int n = 0;
    void put(char c) { buf[n++] = c; }
    // Writes the low `digits` nibbles, most significant first, in uppercase: hex(0x2A, 4) gives
    // "002A".
    void hex(quint32 v, int digits)
    {
        static const char digit[] = "0123456789ABCDEF";
        for (int i = digits - 1; i >= 0; --i)
            buf[n++] = digit[(v >> (4 * i)) & 15];
    }
};

// Writes the kind character, the service (1 digit) and the device (5 digits), then the protocol's
// fields. Returns the length.
int rawEncode(sig::AddressProtocol protocol, const AddressCase &c, RawWriter &w)
{
    const sig::AddressFields &f = c.fields;
    w.n = 0;
    w.put(char(f.kind.unicode()));
    w.hex(quint32(f.service) & 15, 1);
    w.hex(f.device & 0xFFFFF, 5);
    switch (protocol) {
    case sig::AddressProtocol::Iec:
        w.hex(quint32(f.iec.type) & 0xFF, 2);
        w.hex(f.iec.asdu & 0xFFFF, 4);
        w.hex(f.iec.objectAddress & 0xFFFFFF, 6);
        if (c.telecontrol)
            w.hex(quint32(f.iec.selectExecute * 128 + f.iec.qualifier * 4) & 0xFF, 2);
        break;
    case sig::AddressProtocol::Modbus:
        // Modbus addresses carry two zero digits ahead of the first register.
        w.hex(0, 2);
        w.hex(f.modbus.firstRegister & 0xFFFF, 4);
        w.hex(quint32(f.modbus.timeOffset) & 0xFF, 2);
        w.hex(quint32(f.modbus.dataOffset) & 0xFF, 2);
        w.hex(quint32(f.modbus.timeLength) & 15, 1);
        w.hex(quint32(f.modbus.dataLength) & 15, 1);
        if (c.telecontrol)
            w.hex(quint32(f.modbus.telecontrolCheck) & 3, 2);
        break;
    default: {
        const sig::ControllerFields &k = f.controller;
        w.hex(quint32(k.type) & 0xFF, 2);
        w.hex(k.pulseTime & 0xFFFF, 4);
        // On a relay the count and the direction take one digit each; other addresses put "00" in
        // those two places.
        if (c.relay) {
            w.hex(quint32(k.intermediateCount) & 15, 1);
            w.hex(quint32(k.direction) & 15, 1);
        } else {
            w.hex(0, 2);
        }
        w.hex(quint32(k.channel) & 0xFF, 2);
        w.hex(quint32(k.group) & 0xFF, 2);
        if (c.relay) {
            w.hex(quint32(k.controlPointAddress) & 0xFF, 2);
            if (k.intermediateCount > 0)
                w.hex(quint32(k.intermediate1) & 0xFF, 2);
            if (k.intermediateCount > 1)
                w.hex(quint32(k.intermediate2) & 0xFF, 2);
        } else if (c.telecontrol) {
            w.hex(0, 2);
        }
        break;
    }
    }
    return w.n;
}

// Field at 1-based position `pos`, `len` hexadecimal digits; 0 past the end.
quint32 rawField(const std::string &s, int pos, int len)
{
    // Reads uppercase hex only. Any digit past the end makes the whole field 0: rawField("0A3", 2,
    // 2) is 0xA3, that is 163.
    quint32 v = 0;
    for (int i = pos - 1; i < pos - 1 + len; ++i) {
        if (i >= int(s.size()))
            return 0;
        const char c = s[size_t(i)];
        v = v * 16 + quint32(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
}

// Every field the codec reads, as the codec reads them (all protocols at once).
quint64 rawDecode(const std::string &s)
{
    // Each field is folded into a base-31 hash starting from the first byte. This keeps every read
    // live. The layout lists {position, length} pairs that overlap across protocols.
    quint64 sum = quint64(s.empty() ? 0 : s[0]);
    static const int layout[][2] = {{2, 1},  {3, 5},  {8, 2},  {10, 4}, {14, 6}, {20, 2}, {14, 2}, {16, 2}, {18, 1},
                                    {19, 1}, {21, 1}, {14, 1}, {15, 1}, {20, 2}, {22, 2}, {24, 2}, {18, 2}};
    for (const auto &field : layout)
        sum = sum * 31 + rawField(s, field[0], field[1]);
    return sum;
}

void BM_EncodeAddress(benchmark::State &state, sig::AddressProtocol protocol)
{
    const AddressSet &set = addresses(protocol);
    double raw = 0, layer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Each iteration encodes all 100,000 addresses with the codec, then writes them raw. Only
        // the codec span becomes the iteration time.
        for (const AddressCase &c : set.cases) {
            QString s = sig::encodeAddress(protocol, c.fields, c.telecontrol, c.relay);
            benchmark::DoNotOptimize(s);
        }
        const auto t1 = Clock::now();
        RawWriter w;
        for (const AddressCase &c : set.cases) {
            benchmark::DoNotOptimize(rawEncode(protocol, c, w));
            // Forces the buffer writes of each raw encoding to happen.
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        layer += t1 - t0;
        raw += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    // Per call means per address: kAddresses calls per iteration.
    perCall(state, kAddresses);
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
}

void BM_DecodeAddress(benchmark::State &state, sig::AddressProtocol protocol)
{
    const AddressSet &set = addresses(protocol);
    double raw = 0, layer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The decoder receives the stored string, the telecontrol flag and the TMA of each case.
        for (size_t i = 0; i < set.cases.size(); ++i) {
            sig::AddressFields f = sig::decodeAddress(set.encoded[i], set.cases[i].telecontrol, set.cases[i].tma);
            benchmark::DoNotOptimize(f);
        }
        const auto t1 = Clock::now();
        for (const std::string &s : set.encodedRaw)
            benchmark::DoNotOptimize(rawDecode(s));
        const auto t2 = Clock::now();
        layer += t1 - t0;
        raw += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    perCall(state, kAddresses);
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
}

// Registers one benchmark per protocol, named by the suffix, with manual time in milliseconds.
#define ZOLV_ADDRESS_BENCH(fn, name, protocol) \
    BENCHMARK_CAPTURE(fn, name, sig::AddressProtocol::protocol)->UseManualTime()->Unit(benchmark::kMillisecond)

ZOLV_ADDRESS_BENCH(BM_EncodeAddress, iec, Iec);
ZOLV_ADDRESS_BENCH(BM_EncodeAddress, modbus, Modbus);
ZOLV_ADDRESS_BENCH(BM_EncodeAddress, controller, Controller);
ZOLV_ADDRESS_BENCH(BM_DecodeAddress, iec, Iec);
ZOLV_ADDRESS_BENCH(BM_DecodeAddress, modbus, Modbus);
ZOLV_ADDRESS_BENCH(BM_DecodeAddress, controller, Controller);

} // namespace

// Benchmark's own main, which runs every benchmark registered above.
BENCHMARK_MAIN();
