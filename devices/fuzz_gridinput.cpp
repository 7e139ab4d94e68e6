// Fuzz target for what grid cells accept from their editors (libFuzzer).
// Build: configure with -DZOLV_FUZZ=ON (clang) and build target fuzz_gridinput.
// (It sits here because fuzz targets are picked up one folder deep.)
//
// For every kind of cell: parsing either fails with a message or gives a
// value whose shown text parses back to a value shown the same way (numbers:
// to a value equal within the 15 digits shown), and flags are 'T' or 'F'.

#include "platform/grid/gridcolumn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace grid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const Column columns[] = {
        Column::text("T", "t", 10), Column::integer("I", "i"), Column::number("N", "n"),
        Column::date("D", "d"), Column::dateTime("DT", "dt"), Column::time("TM", "tm"),
        Column::check("C", "c"),
    };
    for (const Column &c : columns) {
        QVariant out;
        QString error;
        if (!parseInput(c, input, out, error)) {
            if (error.isEmpty())
                std::abort();
            continue;
        }
        const QString shown = displayText(c, out);
        if (c.kind == Kind::Check) {
            if (out.toString() != QLatin1String("T") && out.toString() != QLatin1String("F"))
                std::abort();
            continue;
        }
        QVariant again;
        if (!parseInput(c, shown, again, error))
            std::abort();
        if (c.kind == Kind::Number) {
            // Shown with 15 significant digits: the value comes back close.
            const double a = out.toDouble(), b = again.toDouble();
            if (std::fabs(a - b) > 1e-14 * std::max(std::fabs(a), 1.0))
                std::abort();
        } else if (displayText(c, again) != shown) {
            std::abort();
        }
        if (c.maxLength > 0 && out.toString().size() > c.maxLength)
            std::abort();
    }
    LookupList::keyText(input);
    titleLevels(input);
    return 0;
}
