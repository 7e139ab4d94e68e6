// A 10,000-row, 8-column table written to PDF by the report engine,
// against drawing the same texts with QPainter onto a QPdfWriter directly
// (same page, font, row height and page breaks; no measuring, no lines, no
// header rows). The ratio printed at the end is engine / direct.

#include "platform/report/reportengine.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/tabledata.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// 10,000 data rows plus one header row, so both paths draw 10,001 rows.
constexpr int kRows = 10000;
constexpr int kColumns = 8;

QTemporaryDir *g_dir = nullptr;
// Both globals are filled by prepare before any benchmark runs.
report::ReportTemplate g_template;
report::TableData g_data;

// A4 landscape with 10 mm margins. Cells from the CELLS field are drawn framed with one repeated
// header row, above a right-aligned page footer.
const char *const kTemplate = R"({
  "format": "zolv-report", "version": 1, "name": "bench",
  "page": {"size": "A4", "orientation": "landscape",
           "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "bands": [
    {"band": "masterData", "headerRows": 1, "repeatHeader": true,
     "objects": [{"type": "cells", "field": "CELLS", "frame": true,
                  "font": {"family": "DejaVu Sans", "size": 8},
                  "headerFont": {"family": "DejaVu Sans", "size": 8, "bold": true}}]},
    {"band": "pageFooter",
     "objects": [{"type": "text", "text": "Лист [PAGE] из [PAGES]", "align": "right",
                  "font": {"family": "DejaVu Sans", "size": 8}}]}
  ]
})";

void prepare()
{
    report::parseTemplate(QString::fromUtf8(kTemplate), &g_template);
    g_data.columns = kColumns;
    QStringList head;
    for (int c = 0; c < kColumns; ++c)
        head << QStringLiteral("Параметр %1").arg(c + 1);
    // The header row goes first, ahead of the data rows.
    g_data.rows << head;
    for (int r = 0; r < kRows; ++r) {
        QStringList row;
        // The first column's hour cycles from 00 to 23.
        row << QStringLiteral("13.12.2026 %1:00").arg(r % 24, 2, 10, QLatin1Char('0'));
        for (int c = 1; c < kColumns; ++c)
            row << QString::number((r * 7 + c * 13) % 10007 / 10.0, 'f', 1);
        g_data.rows << row;
    }
}

int engine()
{
    // The int from renderToPdf is what medianMs stores as the engine's page count.
    return report::renderToPdf(g_template, g_data, g_dir->filePath(QStringLiteral("engine.pdf")));
}

// The same texts at the same places a plain program would put them.
int direct()
{
    QPdfWriter writer(g_dir->filePath(QStringLiteral("direct.pdf")));
    writer.setResolution(300);
    writer.setPageLayout(g_template.pageLayout());
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    p.setFont(font);
    const QFontMetricsF fm(font, &writer);
    // Converts a 96-dpi unit to the writer's 300 dpi: 3.125 device pixels, so a column is 130 *
    // 3.125 = 406.25 pixels.
    const double unit = 300 / 96.0;
    const double rowHeight = fm.height() + 2 * unit;
    const double columnWidth = 130 * unit;
    const QRect page = writer.pageLayout().paintRectPixels(300);
    // A new page starts when the next row would pass this line, which leaves one row height free
    // at the bottom.
    const double bottom = page.height() - rowHeight;
    int pages = 1;
    double y = 0;
    for (const QStringList &row : g_data.rows) {
        if (y + rowHeight > bottom) {
            writer.newPage();
            ++pages;
            y = 0;
        }
        double x = 0;
        for (const QString &cell : row) {
            p.drawText(QPointF(x + 4 * unit, y + unit + fm.ascent()), cell);
            x += columnWidth;
        }
        y += rowHeight;
    }
    // The footer is drawn once, with fixed text, on the last page only.
    p.drawText(QPointF(page.width() - 200, page.height() - fm.descent()), QStringLiteral("Лист 1 из 1"));
    return pages;
}

void BM_EngineToPdf(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine());
}
// Exactly three iterations, since a single run takes long.
BENCHMARK(BM_EngineToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DirectQPainterToPdf(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(direct());
}
BENCHMARK(BM_DirectQPainterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Processor time of this thread: the machine may be shared, wall time is not fair.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs f `runs` times and sorts the CPU times; with 5 runs the median is t[2]. pages keeps the
// last run's count.
double medianMs(int (*f)(), int runs, int *pages)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        *pages = f();
        t.push_back(cpuMs() - start);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    prepare();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int enginePages = 0, directPages = 0;
    // Measured after the benchmark library has finished: direct first, then the engine.
    const double d = medianMs(direct, 5, &directPages);
    const double e = medianMs(engine, 5, &enginePages);
    std::printf("%d rows x %d columns to PDF, processor time: direct QPainter %.1f ms (%d pages), "
                "engine %.1f ms (%d pages); ratio %.2f (target <= 1.5)\n",
                kRows, kColumns, d, directPages, e, enginePages, e / d);
    return 0;
}
