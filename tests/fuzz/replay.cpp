// Runs a fuzz target without libFuzzer: every seed as it is, then a fixed
// number of mutants of each (bytes flipped, inserted, deleted, repeated,
// seeds spliced together), from a fixed random seed, so that a failure
// repeats. Every fuzz target is built with it into a test, so the targets
// keep compiling and their checks run under the sanitizers in every build;
// the long runs are libFuzzer's (-DZOLV_FUZZ=ON).
//
//   replay_<name> [--mutations N] [--records FILE]... [SEED FILE or DIR]...
//
// A records file holds many seeds separated by lines "----"; its lines
// starting with "# " are comments. A failing input is written to
// replay-failure-<name> in the working directory before the target aborts.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
// Present in sanitizer builds: called before a sanitizer ends the process.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

QByteArray g_current;
QByteArray g_name;

void saveCurrent()
{
    QFile f(QString::fromUtf8("replay-failure-" + g_name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(g_current);
    std::fprintf(stderr, "replay: the failing input (%lld bytes) is in %s\n", qlonglong(g_current.size()),
                 qPrintable(f.fileName()));
}

void onAbort(int)
{
    saveCurrent();
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void run(const QByteArray &input)
{
    g_current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

// xorshift64*: the same sequence on every machine.
struct Random {
    quint64 state = 0x9e3779b97f4a7c15ull;
    quint64 next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
};

// Bytes that tend to matter to text parsers.
const char *const kTokens[] = {"'", "\"", "(", ")", ",", ";", "=", "[", "]", "{", "}", ":", "\n", "\r\n", "\\",
                               "--", "/*", "*/", "||", "(+)", "\xd0\x96", "\xff", "\x00", "<", ">", "&amp;",
                               "0", "-1", "1e308", "NaN", "99999999999999999999", " ", "NULL"};

QByteArray mutate(const QByteArray &seed, const QList<QByteArray> &all, Random &rnd)
{
    QByteArray m = seed;
    const int steps = 1 + rnd.below(4);
    for (int s = 0; s < steps; ++s) {
        const int at = rnd.below(int(m.size()) + 1);
        switch (rnd.below(6)) {
        case 0:
            if (!m.isEmpty())
                m[std::min<qsizetype>(at, m.size() - 1)] ^= char(1 << rnd.below(8));
            break;
        case 1: {
            const char *t = kTokens[rnd.below(int(sizeof kTokens / sizeof *kTokens))];
            m.insert(at, t, qsizetype(std::max<size_t>(1, std::strlen(t))));
            break;
        }
        case 2:
            m.remove(at, 1 + rnd.below(16));
            break;
        case 3:
            m.insert(at, m.mid(rnd.below(int(m.size()) + 1), 1 + rnd.below(32)));
            break;
        case 4:
            if (!all.isEmpty()) {
                const QByteArray &other = all[rnd.below(int(all.size()))];
                m = m.left(at) + other.mid(rnd.below(int(other.size()) + 1));
            }
            break;
        default:
            m.truncate(at);
            break;
        }
    }
    return m;
}

QList<QByteArray> records(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    QList<QByteArray> out;
    QByteArray current;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed() == "----") {
            out.append(current);
            current.clear();
        } else if (!line.startsWith("# ")) {
            current += line + '\n';
        }
    }
    if (!current.trimmed().isEmpty())
        out.append(current);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    g_name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toUtf8();
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int mutations = 200;
    QList<QByteArray> seeds;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--mutations") && i + 1 < argc) {
            mutations = std::atoi(argv[++i]);
        } else if (arg == QLatin1String("--records") && i + 1 < argc) {
            seeds += records(QString::fromLocal8Bit(argv[++i]));
        } else {
            QStringList files;
            if (QFileInfo(arg).isDir()) {
                for (const QFileInfo &fi : QDir(arg).entryInfoList(QDir::Files, QDir::Name))
                    files.append(fi.filePath());
            } else {
                files.append(arg);
            }
            for (const QString &file : files) {
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(file));
                    return 2;
                }
                seeds.append(f.readAll());
            }
        }
    }
    seeds.prepend(QByteArray());
    std::signal(SIGABRT, onAbort);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(saveCurrent);

    Random rnd;
    qlonglong runs = 0;
    for (const QByteArray &seed : std::as_const(seeds)) {
        run(seed);
        ++runs;
        for (int m = 0; m < mutations; ++m, ++runs)
            run(mutate(seed, seeds, rnd));
    }
    std::printf("replay: %lld inputs from %lld seeds, no fault\n", runs, qlonglong(seeds.size()));
    return 0;
}
