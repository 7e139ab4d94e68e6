#include "platform/grid/gridprinter.h"

#include "platform/grid/dbgrid.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <vector>

namespace grid {

QString TGridPrinter::pageHeaderText(int page) const
{
    QString t = PageHeader;
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    return t;
}

int TGridPrinter::Print(const TDBGrid *grid, QPrinter *printer) const
{
    TGridModel *model = grid ? grid->gridModel() : nullptr;
    if (!model || !printer)
        return 0;
    model->fetchAll();

    // Printed columns: visible ones, never passwords.
    std::vector<int> cols;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && !model->column(c).isSecret())
            cols.push_back(c);

    printer->setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer))
        return 0;
    QFont font = grid->font();
    font.setPointSize(FontPointSize);
    QFont bold = font;
    bold.setBold(true);
    QFont titleFont = bold;
    titleFont.setPointSize(FontPointSize + 3);

    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const double W = page.width();
    const double H = page.height();
    const QFontMetricsF fm(font, printer);
    const QFontMetricsF fmBold(bold, printer);
    const double pad = fm.averageCharWidth() * 0.4;
    const double lineH = fm.lineSpacing();

    // Widths in proportion to the screen, fitted to the page.
    std::vector<double> width;
    double total = 0;
    for (int c : cols) {
        width.push_back(std::max(10, grid->columnWidth(c)));
        total += width.back();
    }
    if (total > 0)
        for (double &w : width)
            w *= W / total;

    const auto wrappedHeight = [&](const QString &text, double w, const QFontMetricsF &m) {
        const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, w - 2 * pad), 1e6),
                                        Qt::TextWordWrap | Qt::AlignLeft, text);
        return std::max(lineH, r.height()) + 2 * pad;
    };
    const auto cellText = [&](int r, int c) {
        const QModelIndex ix = model->index(r, c);
        if (model->column(c).kind == Kind::Check)
            return ix.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("Да") : QString();
        return ix.data().toString();
    };

    // Title levels.
    int depth = 1;
    std::vector<QStringList> levels;
    for (int c : cols) {
        levels.push_back(titleLevels(model->column(c).title));
        depth = std::max<int>(depth, int(levels.back().size()));
    }
    std::vector<double> levelH(size_t(depth), lineH + 2 * pad);
    for (size_t i = 0; i < cols.size(); ++i)
        for (int k = 0; k < int(levels[i].size()); ++k)
            levelH[size_t(k)] = std::max(levelH[size_t(k)], std::min(3 * lineH + 2 * pad, wrappedHeight(levels[i][k], width[i], fmBold)));
    double headH = 0;
    for (double h : levelH)
        headH += h;

    int pageNo = 0;
    double y = 0;
    const auto drawBox = [&](const QRectF &r, const QString &text, int align) {
        p.drawRect(r);
        p.drawText(r.adjusted(pad, pad, -pad, -pad), align | Qt::TextWordWrap, text);
        if (trace && !text.isEmpty())
            *trace << text;
    };
    const auto drawHeader = [&] {
        p.setFont(bold);
        p.setBrush(QColor(0xE8, 0xE8, 0xE8));
        double top = y;
        for (int k = 0; k < depth; ++k) {
            double x = 0;
            for (size_t i = 0; i < cols.size();) {
                const int last = int(levels[i].size()) - 1;
                if (k > last) { x += width[i]; ++i; continue; }
                if (k == last) {
                    double rest = 0;
                    for (int m = k; m < depth; ++m) rest += levelH[size_t(m)];
                    drawBox(QRectF(x, top, width[i], rest), levels[i][k], Qt::AlignCenter);
                    x += width[i];
                    ++i;
                    continue;
                }
                size_t j = i + 1;
                double w = width[i];
                while (j < cols.size() && int(levels[j].size()) - 1 > k && levels[j].mid(0, k + 1) == levels[i].mid(0, k + 1)) {
                    w += width[j];
                    ++j;
                }
                drawBox(QRectF(x, top, w, levelH[size_t(k)]), levels[i][k], Qt::AlignCenter);
                x += w;
                i = j;
            }
            top += levelH[size_t(k)];
        }
        p.setBrush(Qt::NoBrush);
        p.setFont(font);
        y += headH;
    };
    const auto startPage = [&] {
        if (pageNo > 0)
            printer->newPage();
        ++pageNo;
        y = 0;
        p.setFont(font);
        const QString head = pageHeaderText(pageNo);
        p.drawText(QRectF(0, 0, W, lineH), Qt::AlignRight | Qt::AlignVCenter, head);
        if (trace)
            *trace << head;
        y = lineH + 2;
        p.drawLine(QPointF(0, y), QPointF(W, y));
        p.drawLine(QPointF(0, y + 3), QPointF(W, y + 3));
        y += 3 + pad * 2;
        if (pageNo == 1 && !Title.isEmpty()) {
            p.setFont(titleFont);
            const double th = QFontMetricsF(titleFont, printer).lineSpacing();
            p.drawText(QRectF(0, y, W, th), Qt::AlignCenter, Title);
            if (trace)
                *trace << Title;
            y += th + pad * 2;
            p.setFont(font);
        }
        drawHeader();
    };

    p.setPen(QPen(Qt::black, 0));
    startPage();
    for (int r = 0; r < model->rowCount(); ++r) {
        double h = lineH + 2 * pad;
        std::vector<QString> texts;
        for (size_t i = 0; i < cols.size(); ++i) {
            texts.push_back(cellText(r, cols[i]));
            h = std::max(h, wrappedHeight(texts.back(), width[i], fm));
        }
        if (y + h > H && y > headH + 4 * lineH)
            startPage();
        double x = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
            const Kind k = model->column(cols[i]).kind;
            const int align = (k == Kind::Integer || k == Kind::Number) ? Qt::AlignRight | Qt::AlignVCenter
                            : k == Kind::Check ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
            drawBox(QRectF(x, y, width[i], h), texts[i], align);
            x += width[i];
        }
        y += h;
    }
    p.end();
    return pageNo;
}

int TGridPrinter::PrintToPdf(const TDBGrid *grid, const QString &fileName) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    return Print(grid, &printer);
}

void TGridPrinter::Preview(const TDBGrid *grid, QWidget *parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter *pr) { Print(grid, pr); });
    dlg.exec();
}

} // namespace grid
