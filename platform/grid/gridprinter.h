#pragma once
// Printing of a table, for the data grids and the tree data module: the
// columns (a grid's visible ones; password columns never) laid out by the
// report engine, as wide as their texts and scaled down to the page width
// when wider; the column titles (multi-level titles one level per line)
// repeated on every page; a title line on the first page and on every page
// the header "Page. &[Page]" (the page number substituted). Output goes to
// any QPrinter (a printer or a PDF file); Preview opens the print preview,
// from which the user prints.

#include "platform/report/reporttemplate.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace report { class TableData; }

namespace grid {

class TDBGrid;

class TGridPrinter {
public:
    QString Title;
    QString PageHeader = QStringLiteral("Page. &[Page]");   // &[Page] is the page number
    QString FontFamily;                                      // empty: the grid's font, or the application's
    int FontPointSize = 9;
    double MarginMm = 2.0;
    bool Landscape = true;
    // When set, every text drawn is appended here (checks of what is printed).
    QStringList *trace = nullptr;

    // Pages printed, 0 on failure.
    int Print(const TDBGrid *grid, QPrinter *printer) const;
    int Print(const QAbstractItemModel *model, QPrinter *printer) const;
    int PrintToPdf(const TDBGrid *grid, const QString &fileName) const;
    int PrintToPdf(const QAbstractItemModel *model, const QString &fileName) const;
    void Preview(const TDBGrid *grid, QWidget *parent) const;
    void Preview(const QAbstractItemModel *model, QWidget *parent) const;

    QString pageHeaderText(int page) const;
    // The report template the printer uses.
    report::ReportTemplate reportTemplate(const QString &fontFamily) const;

private:
    int print(const report::TableData &data, const QString &family, QPrinter *printer) const;
    int toPdf(const report::TableData &data, const QString &family, const QString &fileName) const;
    void preview(const report::TableData &data, const QString &family, QWidget *parent) const;
};

} // namespace grid
