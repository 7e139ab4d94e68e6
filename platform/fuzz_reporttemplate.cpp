// Fuzz target for report templates (libFuzzer). Build: configure with
// -DZOLV_FUZZ=ON (clang) and build target fuzz_reporttemplate. Templates
// are stored in the database and edited by hand, so any text may arrive.
//
// A refused template says why; an accepted one is written back to the same
// template, and it lays out and paints a small table onto a PDF without
// fault and on a bounded number of pages.

#include "platform/report/reportengine.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/tabledata.h"

#include <QtCore/QBuffer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPdfWriter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int args = 1;
    static char name[] = "fuzz_reporttemplate";
    static char *argvApp[] = {name, nullptr};
    static QGuiApplication app(args, argvApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    report::ReportTemplate t;
    QString error;
    if (!report::parseTemplate(text, &t, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    report::ReportTemplate back;
    if (!report::parseTemplate(report::templateText(t), &back) || !(back == t))
        std::abort();

    report::TableData table;
    table.texts.insert(QStringLiteral("TITLE"), QStringLiteral("Ведомость [PAGE]"));
    table.columns = 3;
    table.rows = {{QStringLiteral("Дата"), QStringLiteral("Час"), QStringLiteral("Значение")}};
    for (int r = 0; r < 60; ++r)
        table.rows.append({QStringLiteral("01.02.2024"), QString::number(r % 24), QString::number(r * 1.5)});
    table.rowTexts.insert(QStringLiteral("NAME"), QStringList(61, QStringLiteral("ТП-1")));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageLayout(t.pageLayout());
    const int pages = report::render(t, table, &pdf);
    // 61 rows of one line each never need more pages than rows, plus the
    // title and summary bands.
    if (pages > 64)
        std::abort();
    return 0;
}
