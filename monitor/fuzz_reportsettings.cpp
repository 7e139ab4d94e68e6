// libFuzzer target for the stored report settings string: any text must
// parse without fault, and what parses must survive a build/parse round.
//
// Not part of the library build. From the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -DQT_USE_QSTRINGBUILDER \
//     -I. $(pkg-config --cflags Qt6Core) monitor/fuzz_reportsettings.cpp \
//     monitor/reportsettings.cpp platform/ini/inifile.cpp platform/ini/cp1251.cpp $(pkg-config --libs Qt6Core) -o fuzz_reportsettings
//   ./fuzz_reportsettings -max_total_time=120 corpus/
#include "monitor/reportsettings.h"

#include <QtCore/QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    monitor::ReportSettings s;
    if (monitor::parseReportSettings(text, &s) != monitor::SettingsParse::Applied)
        return 0;
    for (const monitor::ReportFont &f : s.fonts)
        if (f.name.size() > monitor::ReportFontNameMax)
            return 0;
    monitor::ReportSettings back;
    if (monitor::parseReportSettings(monitor::buildReportSettings(s), &back) != monitor::SettingsParse::Applied
        || !(back == s))
        std::abort();
    const QDateTime now(QDate(2024, 1, 1), QTime(0, 0));
    monitor::expandTitle(s.title, s.footer, s.title, now);
    monitor::expandFooter(s.footer, s.title, s.footer, now);
    return 0;
}
