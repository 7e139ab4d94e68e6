#pragma once
// Printing of a data grid: the visible columns of a TDBGrid fitted to the
// page width (in proportion to their widths on screen), multi-level titles
// repeated on every page, rows stretched to their wrapped text, a title
// line on the first page and on every page the header "Page. &[Page]"
// (the page number substituted) over a double line. Password columns are
// never printed. Output goes to any QPrinter (a printer or a PDF file);
// Preview opens Qt's print preview, from which the user prints.

#include <QtCore/QString>
#include <QtCore/QStringList>

class QPrinter;
class QWidget;

namespace grid {

class TDBGrid;

class TGridPrinter {
public:
    QString Title;
    QString PageHeader = QStringLiteral("Page. &[Page]");   // &[Page] is the page number
    int FontPointSize = 9;
    double MarginMm = 2.0;
    // When set, every text drawn is appended here (checks of what is printed).
    QStringList *trace = nullptr;

    int Print(const TDBGrid *grid, QPrinter *printer) const;   // pages printed, 0 on failure
    int PrintToPdf(const TDBGrid *grid, const QString &fileName) const;
    void Preview(const TDBGrid *grid, QWidget *parent) const;

    QString pageHeaderText(int page) const;
};

} // namespace grid
