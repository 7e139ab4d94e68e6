// Fuzz target for the port parameter strings (libFuzzer).
// Build (from the source root):
//   clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -I. \
//     $(pkg-config --cflags Qt6Core) comm/fuzz_portparams.cpp comm/portparams.cpp \
//     $(pkg-config --libs Qt6Core) -o fuzz_portparams
// Without libFuzzer, define ZOLV_FUZZ_STANDALONE to get a main() that runs
// the files named on the command line, or random inputs when none are.
//
// The input is split at the first NUL byte into two strings (the modem
// dialogue needs two). Besides running without faults, every parser must
// be stable: what is built from a parsed string parses back to the same
// settings.

#include "comm/portparams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace comm;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString a = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString b = nul < 0 ? QString() : QString::fromUtf8(bytes.mid(nul + 1));

    // Token routines: each call shortens the source or leaves it unchanged.
    QString s = a;
    for (int guard = 0; guard <= a.size() + 1; ++guard) {
        const qsizetype before = s.size();
        const QString token = ExtractToken(s, QStringLiteral("~"));
        if (s.size() == before)
            break;
        check(s.size() == before - token.size() - 1);
    }
    s = a;
    for (int guard = 0; guard <= a.size() + 1; ++guard) {
        const qsizetype before = s.size();
        const int n = ExtractHexNumber(s);
        check(n >= -1);
        if (s.size() == before)
            break;
        check(s.size() < before);
    }

    SerialPortSettings serial;
    serial.ParsePortParam(a);
    const QString built = serial.BuildPortParam();
    SerialPortSettings again;
    again.ParsePortParam(built);
    check(again.BuildPortParam() == built);
    check(built.count(QLatin1Char('~')) == 6);

    TcpPortSettings tcp;
    tcp.ParseTcpParam(a, !b.isEmpty());
    const bool valid = tcp.ValidateTcpAddresses();
    const QString tcpText = tcp.BuildTcpParam();
    if (valid) {
        TcpPortSettings back;
        back.ParseTcpParam(tcpText, tcp.hostRequired);
        check(back.BuildTcpParam() == tcpText);
    }

    ModemSettings modem;
    modem.ParseModemParams(a, b);
    if (modem.textsValid()) {
        const auto [p1, p2] = modem.BuildModemParams();
        ModemSettings back;
        back.ParseModemParams(p1, p2);
        check(back == modem);
    }
    return 0;
}

#ifdef ZOLV_FUZZ_STANDALONE
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

int main(int argc, char **argv)
{
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            QFile f(QString::fromLocal8Bit(argv[i]));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray d = f.readAll();
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()));
            }
        }
        return 0;
    }
    // Random strings over the characters that matter to the parsers.
    const char alphabet[] = "~~~~ $0123456789ABCDEFabcdefxNOEMS.\t\0";
    QRandomGenerator rng(12345);
    for (int run = 0; run < 200000; ++run) {
        QByteArray d;
        const int len = int(rng.bounded(40));
        for (int i = 0; i < len; ++i)
            d.append(alphabet[rng.bounded(int(sizeof alphabet - 1))]);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()));
    }
    return 0;
}
#endif
