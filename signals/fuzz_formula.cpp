// Fuzz target for the formula checker and evaluator (libFuzzer).
// Build, from the repository root:
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -I. \
//     $(pkg-config --cflags Qt6Core) signals/fuzz_formula.cpp signals/formula.cpp \
//     $(pkg-config --libs Qt6Core) -o fuzz_formula
//   ./fuzz_formula -max_len=4096 -max_total_time=120
// Any crash, sanitizer report or time-out is a fault. A refused formula
// must never evaluate to a value.

#include "signals/formula.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QSet<QString> known{QStringLiteral("11111111"), QStringLiteral("12345678")};
    const sig::FormulaCheck check = sig::checkFormula(text, known);
    (void)check.message();
    QString error;
    const std::optional<double> value = sig::evaluateFormula(
        text,
        [](const QString &tma) -> std::optional<double> {
            if (tma == QLatin1String("11111111"))
                return 3.0;
            if (tma == QLatin1String("12345678"))
                return 0.0;
            return std::nullopt;
        },
        &error);
    if (value && !check.ok())
        std::abort();
    if (!value && error.isEmpty())
        std::abort();
    (void)sig::removeLastElement(text, [](const QString &) { return true; });
    for (int pos = 0; pos < text.size(); pos += 7)
        (void)sig::formulaHint(text, pos, [](const QString &) { return std::optional<QString>(); });
    return 0;
}
