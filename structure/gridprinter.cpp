/*
 * Prints a table model as a paginated grid on any QPrinter, with PDF output and Qt's print preview
 * both going through Print. Print first measures every column from its bold header and its widest
 * cell, scales the widths to the printable width, and works out header and row heights, wrapping
 * text when StretchRows is set. It then paints page after page. Each page starts with the numbered
 * header over a double rule and the column headers, and the first page also gets the title. Rows
 * go in with every second one shaded, and a new page starts whenever the next row would pass the
 * bottom edge.
 */
#include "structure/gridprinter.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <vector>

namespace structure {

// Every "&[Page]" in PageHeader becomes the number, so the default header on page 3 reads "Page.
// 3".
QString TGridPrinter::pageHeaderText(int page) const
{
    QString t = PageHeader;
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    return t;
}

int TGridPrinter::Print(const QAbstractItemModel *model, QPrinter *printer) const
{
    // A null model or printer, or a painter that cannot begin, prints nothing and reports 0 pages.
    if (!model || !printer)
        return 0;
    printer->setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer))
        return 0;

    QFont font(FontFamily);
    // If the configured family is not installed, the system's fixed-pitch font is used at the same
    // point size.
    if (!QFontDatabase::families().contains(FontFamily))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(FontPointSize);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(font);

    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const double W = page.width();
    const double H = page.height();
    const QFontMetricsF fm(font, printer);
    const QFontMetricsF fmBold(bold, printer);
    const double pad = fm.averageCharWidth() * 0.5;
    const double lineH = fm.lineSpacing();

    const int cols = model->columnCount();
    const int rows = model->rowCount();

    // Natural widths, then fitted to the page width.
    std::vector<double> width(size_t(std::max(cols, 0)), 0.0);
    for (int c = 0; c < cols; ++c) {
        double w = fmBold.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < rows; ++r)
            w = std::max(w, fm.horizontalAdvance(model->index(r, c).data().toString()));
        width[size_t(c)] = w + 2 * pad;
    }
    double total = 0;
    for (double w : width)
        total += w;
    // Scaling keeps the columns' proportions: natural widths 300 and 100 on an 800-wide page
    // become 600 and 200. With FitToPageWidth off, the widths are only shrunk when the total
    // exceeds the page.
    if (total > 0 && (FitToPageWidth || total > W))
        for (double &w : width)
            w *= W / total;

    const auto cellHeight = [&](const QString &text, double w, const QFontMetricsF &m) {
        if (!StretchRows)
            return lineH + 2 * pad;
        // The tall measuring box leaves the height unlimited, and the width floor of 1 keeps a
        // very narrow column from giving a zero or negative wrap width.
        const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, w - 2 * pad), 1e6),
                                        Qt::TextWordWrap | Qt::AlignLeft, text);
        return std::max(lineH, r.height()) + 2 * pad;
    };
    const auto rowHeight = [&](int r) {
        double h = lineH + 2 * pad;
        for (int c = 0; c < cols; ++c)
            h = std::max(h, cellHeight(model->index(r, c).data().toString(), width[size_t(c)], fm));
        return h;
    };
    double headH = lineH + 2 * pad;
    for (int c = 0; c < cols; ++c)
        headH = std::max(headH, cellHeight(model->headerData(c, Qt::Horizontal).toString(), width[size_t(c)], fmBold));

    const QColor headFill = Colored ? QColor(210, 222, 240) : QColor(Qt::white);
    const QColor altFill = Colored ? QColor(244, 247, 252) : QColor(Qt::white);

    int pageNo = 0;
    double y = 0;
    // Only the second and later pages call newPage, because the painter already stands on page one
    // after begin.
    const auto startPage = [&]() {
        if (pageNo > 0)
            printer->newPage();
        ++pageNo;
        y = 0;
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y, W, lineH), Qt::AlignRight | Qt::AlignVCenter, pageHeaderText(pageNo));
        y += lineH + 2;
        p.drawLine(QPointF(0, y), QPointF(W, y));
        p.drawLine(QPointF(0, y + 3), QPointF(W, y + 3));
        y += 3 + lineH * 0.5;
        if (pageNo == 1 && !Title.isEmpty()) {
            p.setFont(bold);
            p.drawText(QRectF(0, y, W, lineH * 1.5), Qt::AlignHCenter | Qt::AlignVCenter, Title);
            y += lineH * 1.5 + lineH * 0.5;
        }
        // Column headers on every page.
        p.setFont(bold);
        double x = 0;
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x, y, width[size_t(c)], headH);
            p.fillRect(cell, headFill);
            p.drawRect(cell);
            p.drawText(cell.adjusted(pad, pad, -pad, -pad), Qt::TextWordWrap | Qt::AlignCenter,
                       model->headerData(c, Qt::Horizontal).toString());
            x += width[size_t(c)];
        }
        y += headH;
        p.setFont(font);
    };

    // Called once before the loop, so a model with no rows still prints one page of headers and
    // returns 1.
    startPage();
    for (int r = 0; r < rows; ++r) {
        // A row's height is capped at half the printable height, so a single very tall row cannot
        // claim more than half a page.
        const double h = std::min(rowHeight(r), H / 2);
        if (y + h > H)
            startPage();
        double x = 0;
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x, y, width[size_t(c)], h);
            // Odd indices are shaded, so the second, fourth, and following rows get altFill. With
            // Colored off, that fill is white.
            if (r % 2 == 1)
                p.fillRect(cell, altFill);
            p.drawRect(cell);
            p.drawText(cell.adjusted(pad, pad, -pad, -pad), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                       model->index(r, c).data().toString());
            x += width[size_t(c)];
        }
        y += h;
    }
    p.end();
    return pageNo;
}

int TGridPrinter::PrintToPdf(const QAbstractItemModel *model, const QString &fileName) const
{
    // Print runs in the high-resolution printer's pixel units, and the return value is Print's
    // page count.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    return Print(model, &printer);
}

void TGridPrinter::Preview(const QAbstractItemModel *model, QWidget *parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    // The preview dialog asks for repaints through this lambda each time it needs pages, and the
    // page count is discarded.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this, model](QPrinter *pr) { Print(model, pr); });
    dialog.exec();
}

} // namespace structure
