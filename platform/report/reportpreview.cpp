/*
 * Shows a report in Qt's print preview dialog, which calls render again each time it needs pages.
 * A sink stored with setPreviewSink takes the dialog's place whenever it is non-empty, and it
 * receives the same template, data and printer.
 */
#include "platform/report/reportpreview.h"

#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtGui/QScreen>

namespace report {

namespace {
PreviewSink &sinkSlot()
{
    // The function-local static is built on first use, so preview and setPreviewSink share one
    // sink whatever the order of their first calls.
    static PreviewSink sink;
    return sink;
}
} // namespace

void applyTemplatePage(const ReportTemplate &t, QPrinter *printer)
{
    if (printer)
        printer->setPageLayout(t.pageLayout());
}

void preview(const ReportTemplate &t, const ReportData &data, QPrinter *printer, QWidget *parent)
{
    if (!printer)
        return;
    if (sinkSlot()) {
        sinkSlot()(t, data, printer);
        return;
    }
    QPrintPreviewDialog dialog(printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    // The dialog covers 3/4 of the screen's free width and 7/8 of its height, for example 1440 ×
    // 910 on a 1920 × 1040 area.
    if (const QScreen *screen = parent ? parent->screen() : QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog.resize(area.width() * 3 / 4, area.height() * 7 / 8);
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter *p) { render(t, data, p); });
    dialog.exec();
}

void setPreviewSink(PreviewSink sink)
{
    sinkSlot() = std::move(sink);
}

} // namespace report
