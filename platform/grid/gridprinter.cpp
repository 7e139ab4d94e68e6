/*
 * Turns a data grid, or any item model, into a report engine table and prints it, saves it as PDF
 * or previews it. Each public entry point first builds a report::TableData (the first row holds
 * the column titles, then one row of display texts per model row, plus a TITLE text) and picks the
 * font family. A private print, toPdf or preview then renders it with the template from
 * reportTemplate. The template and the data share the names TITLE and CELLS, so changing one means
 * changing the other.
 */
#include "platform/grid/gridprinter.h"

#include "platform/grid/dbgrid.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "platform/report/tabledata.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QGuiApplication>
#include <QtPrintSupport/QPrinter>

#include <algorithm>

namespace grid {

namespace {

// Multi-level titles: one level per line; the levels a column shares with
// the column before it are left blank, so a group title stands once.
QStringList headerCells(const QList<QStringList> &levels)
{
    // For column i, a leading title level is blanked while it equals the same level of the
    // previous column's unblanked titles. The last level is never blanked. Example:
    // "Название|Трансформатора" followed by "Название|Фаза" gives "Название\nТрансформатора" and
    // "\nФаза".
    QStringList out;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        QStringList lines = levels.at(i);
        if (i > 0) {
            const QStringList &before = levels.at(i - 1);
            // The loop stops at the first level that differs, so only a shared prefix is blanked.
            // The k + 1 bounds keep each column's own last level.
            for (qsizetype k = 0; k + 1 < lines.size() && k + 1 < before.size() && lines.at(k) == before.at(k); ++k)
                lines[k].clear();
        }
        out << lines.join(QLatin1Char('\n'));
    }
    // Titles of fewer levels sit on the last line.
    qsizetype depth = 1;
    for (const QStringList &l : levels)
        depth = std::max(depth, l.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].prepend(QString(depth - levels.at(i).size(), QLatin1Char('\n')));
    return out;
}

} // namespace

QString TGridPrinter::pageHeaderText(int page) const
{
    QString t = PageHeader;
    // Every occurrence is replaced, so a header may show the page number more than once.
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    return t;
}

report::ReportTemplate TGridPrinter::reportTemplate(const QString &fontFamily) const
{
    using namespace report;
    ReportTemplate t;
    t.name = QStringLiteral("grid");
    t.orientation = Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    t.marginsMm = QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm);
    FontSpec font;
    font.family = fontFamily;
    font.size = FontPointSize;
    FontSpec bold = font;
    bold.bold = true;

    Band header{BandType::PageHeader};
    header.spaceAfterMm = 1;
    ReportObject page;
    // Swaps &[Page] for the [PAGE] token, so the header is drawn with the page number put in per
    // page, as pageHeaderText shows.
    page.text = QString(PageHeader).replace(QStringLiteral("&[Page]"), QStringLiteral("[PAGE]"));
    page.style = TextStyle{font, Qt::AlignRight};
    header.objects << page;
    t.bands << header;

    // The title band exists only for a non-empty Title. Its [TITLE] token is filled from the TITLE
    // text that gridData and modelData store.
    if (!Title.isEmpty()) {
        Band title{BandType::ReportTitle};
        title.spaceAfterMm = 2;
        ReportObject text;
        text.text = QStringLiteral("[TITLE]");
        FontSpec big = bold;
        // The title is bold, three points larger than the body font.
        big.size = FontPointSize + 3;
        text.style = TextStyle{big, Qt::AlignHCenter};
        title.objects << text;
        t.bands << title;
    }

    Band table{BandType::MasterData};
    ReportObject cells;
    cells.type = ObjectType::Cells;
    // The cells read the rows of the table data. The first row is the header built by headerCells,
    // drawn with the bold centred headerStyle.
    cells.field = QStringLiteral("CELLS");
    cells.frame = true;
    cells.style = TextStyle{font, Qt::AlignLeft};
    cells.headerStyle = TextStyle{bold, Qt::AlignHCenter};
    table.objects << cells;
    t.bands << table;
    return t;
}

int TGridPrinter::print(const report::TableData &data, const QString &family, QPrinter *printer) const
{
    // With no printer nothing is rendered, and 0 pages are reported.
    if (!printer)
        return 0;
    const report::ReportTemplate t = reportTemplate(family);
    // The page orientation and margins go on the printer before rendering, so the layout uses the
    // template's page size.
    report::applyTemplatePage(t, printer);
    report::RenderOptions options;
    options.trace = trace;
    return report::render(t, data, printer, options);
}

int TGridPrinter::toPdf(const report::TableData &data, const QString &family, const QString &fileName) const
{
    report::RenderOptions options;
    options.trace = trace;
    return report::renderToPdf(reportTemplate(family), data, fileName, options);
}

void TGridPrinter::preview(const report::TableData &data, const QString &family, QWidget *parent) const
{
    // A local high-resolution printer supplies the page geometry for the preview. The user prints
    // from the preview dialog.
    QPrinter printer(QPrinter::HighResolution);
    const report::ReportTemplate t = reportTemplate(family);
    report::applyTemplatePage(t, &printer);
    report::preview(t, data, &printer, parent);
}

namespace {

QString familyOf(const QString &chosen, const QWidget *widget)
{
    // An explicit FontFamily wins. Otherwise the grid widget's font is used, or the application
    // font when there is no widget.
    if (!chosen.isEmpty())
        return chosen;
    return widget ? widget->font().family() : QGuiApplication::font().family();
}

report::TableData gridData(const TDBGrid *grid, const QString &title)
{
    report::TableData d;
    d.texts.insert(QStringLiteral("TITLE"), title);
    TGridModel *model = grid ? grid->gridModel() : nullptr;
    // Without a grid or model, the data holds only the title and no rows.
    if (!model)
        return d;
    // Reads every remaining batch first; otherwise rowCount covers only the rows fetched so far.
    model->fetchAll();
    // Printed columns: visible ones, never passwords.
    QList<int> cols;
    QList<QStringList> levels;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Column indexes stay model indexes, so a hidden column in the middle is skipped and the
        // others keep their data.
        if (grid->isColumnHidden(c) || model->column(c).isSecret())
            continue;
        cols << c;
        levels << titleLevels(model->column(c).title);
    }
    d.columns = int(cols.size());
    d.rows << headerCells(levels);
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c : cols) {
            const QModelIndex ix = model->index(r, c);
            // Check columns print "Да" when checked and an empty cell otherwise, since their
            // display text is not used.
            if (model->column(c).kind == Kind::Check)
                row << (ix.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("Да") : QString());
            else
                row << ix.data().toString();
        }
        d.rows << row;
    }
    return d;
}

// Unlike gridData, every column is printed, with titles taken from headerData as single-level
// text.
report::TableData modelData(const QAbstractItemModel *model, const QString &title)
{
    report::TableData d;
    d.texts.insert(QStringLiteral("TITLE"), title);
    if (!model)
        return d;
    d.columns = model->columnCount();
    QStringList header;
    for (int c = 0; c < d.columns; ++c)
        header << model->headerData(c, Qt::Horizontal).toString();
    d.rows << header;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < d.columns; ++c)
            row << model->index(r, c).data().toString();
        d.rows << row;
    }
    return d;
}

} // namespace

int TGridPrinter::Print(const TDBGrid *grid, QPrinter *printer) const
{
    // Returns 0 without building data when there is no grid or model.
    if (!grid || !grid->gridModel())
        return 0;
    return print(gridData(grid, Title), familyOf(FontFamily, grid), printer);
}

int TGridPrinter::Print(const QAbstractItemModel *model, QPrinter *printer) const
{
    if (!model)
        return 0;
    return print(modelData(model, Title), familyOf(FontFamily, nullptr), printer);
}

int TGridPrinter::PrintToPdf(const TDBGrid *grid, const QString &fileName) const
{
    if (!grid || !grid->gridModel())
        return 0;
    return toPdf(gridData(grid, Title), familyOf(FontFamily, grid), fileName);
}

int TGridPrinter::PrintToPdf(const QAbstractItemModel *model, const QString &fileName) const
{
    if (!model)
        return 0;
    return toPdf(modelData(model, Title), familyOf(FontFamily, nullptr), fileName);
}

void TGridPrinter::Preview(const TDBGrid *grid, QWidget *parent) const
{
    // No null check is needed here: gridData gives title-only data for a missing grid or model.
    preview(gridData(grid, Title), familyOf(FontFamily, grid), parent);
}

void TGridPrinter::Preview(const QAbstractItemModel *model, QWidget *parent) const
{
    preview(modelData(model, Title), familyOf(FontFamily, nullptr), parent);
}

} // namespace grid
