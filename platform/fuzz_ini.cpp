// Fuzz target for the initialisation-file reader (libFuzzer). Build:
// configure with -DZOLV_FUZZ=ON (clang) and build target fuzz_ini.
//
// Any bytes load (UTF-8 or Windows-1251); what was read survives a save and
// a second load unchanged: the same sections, keys and values.

#include "platform/ini/inifile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Entry {
    QString section, key, value;
    bool operator==(const Entry &) const = default;
};

QList<Entry> contents(const ini::IniFile &f)
{
    QList<Entry> out;
    for (const QString &s : f.sections())
        for (const QString &k : f.keys(s))
            out.append({s, k, f.readString(s, k)});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ini::IniFile first(path);
    first.load();
    const QList<Entry> read = contents(first);
    // Lookups by any section and key the file holds must find them again.
    for (const Entry &e : read)
        if (!first.valueExists(e.section, e.key))
            std::abort();

    // A value written and read back is the value (keys and values are
    // plain text: a line break cannot be kept and is not offered here).
    ini::IniFile copy(path);
    copy.load();
    copy.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("значение=1"));
    if (!copy.save())
        std::abort();
    ini::IniFile again(path);
    again.load();
    if (again.readString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QStringLiteral("значение=1"))
        std::abort();
    QList<Entry> back = contents(again);
    const auto written = [](const Entry &e) {
        return e.section.compare(QLatin1String("Fuzz"), Qt::CaseInsensitive) == 0
               && e.key.compare(QLatin1String("Key"), Qt::CaseInsensitive) == 0;
    };
    back.removeIf(written);
    QList<Entry> expected = read;
    expected.removeIf(written);
    if (back != expected)
        std::abort();
    return 0;
}
