// libFuzzer target for the direct-request decoders: the answers written by
// the polling server, the hexadecimal frames, the device times and the
// command adjustment.
//
// Not part of the library build. From the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -DQT_USE_QSTRINGBUILDER \
//     -I. $(pkg-config --cflags Qt6Core) monitor/fuzz_liveanswer.cpp \
//     monitor/liveraw.cpp monitor/resultcodes.cpp platform/ini/cp1251.cpp $(pkg-config --libs Qt6Core) -o fuzz_liveanswer
//   ./fuzz_liveanswer -max_total_time=120 corpus/
#include "monitor/liveraw.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <cstdlib>

namespace {

class Names : public monitor::ILiveSignalNames {
public:
    std::optional<QString> hardSignalName(const QString &pattern) override
    {
        if (pattern.size() < 17 || pattern.size() > 21)
            std::abort();
        return pattern.endsWith(QLatin1Char('1')) ? std::optional<QString>(QStringLiteral("n")) : std::nullopt;
    }
    std::optional<QString> telecontrolName(const QString &pattern) override
    {
        return hardSignalName(pattern);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 4;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QDateTime now(QDate(2024, 1, 2), QTime(3, 4, 5));
    Names names;
    switch (mode) {
    case 0: {   // any text
        const monitor::LiveAnswer a = monitor::ParseLiveAnswer(QString::fromUtf8(payload), now, &names);
        if (!a.controller && a.rows.size() > payload.count('~'))
            std::abort();
        break;
    }
    case 1: {   // controller frames: bytes as hex, 0x7E splits frames
        QString text = QStringLiteral("#%1#").arg(payload.isEmpty() ? 0 : quint8(payload.at(0)));
        for (qsizetype i = 1; i < payload.size(); ++i) {
            const quint8 b = quint8(payload.at(i));
            if (b == 0x7E)
                text += QLatin1Char('~');
            else
                text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0'));
        }
        const monitor::LiveAnswer a = monitor::ParseLiveAnswer(text, now, &names);
        if (a.rows.size() > (payload.count('\x7e') + 1) * 2040)
            std::abort();
        break;
    }
    case 2: {   // command texts of any device type
        const QString text = QString::fromUtf8(payload);
        const int type = payload.isEmpty() ? 0 : quint8(payload.at(0));
        const monitor::LiveCommand c = monitor::AdjustCommand(text, type, qint64(payload.size()) * 37);
        if (c.days > qint64(payload.size()) * 37)
            std::abort();
        monitor::InsertDays(-qint64(payload.size()), text);
        monitor::AByte bytes;
        monitor::HexToBytes(text, bytes);
        break;
    }
    case 3: {   // device times at every offset and layout
        static const int layouts[] = {1, 2, 22, 0};
        for (int layout : layouts)
            for (int offset = -1; offset <= int(payload.size()); ++offset) {
                QDateTime t;
                if (monitor::DecodeDeviceTime(payload, offset, layout, &t) && !t.isValid())
                    std::abort();
            }
        QDateTime t;
        monitor::dayNumberToDateTime(QString::fromLatin1(payload), &t);
        break;
    }
    }
    return 0;
}
