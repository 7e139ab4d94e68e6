#pragma once
// Grid printer: prints the rows of a table model fitted to the page width,
// in colour, with rows stretched to their wrapped text, 2 mm margins, a page
// header "Page. &[Page]" over a double line and a title line naming the
// system. Printing goes to any QPrinter (a printer, or a PDF file);
// Preview opens Qt's print preview.

#include <QtCore/QString>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace structure {

class TGridPrinter {
public:
    QString Title = QStringLiteral("Настройка устройств");
    QString PageHeader = QStringLiteral("Page. &[Page]");   // &[Page] is the page number
    QString FontFamily = QStringLiteral("StylusImperialCyr");
    int FontPointSize = 9;
    double MarginMm = 2.0;
    bool FitToPageWidth = true;
    bool Colored = true;
    bool StretchRows = true;

    // Paints every row on the printer; returns the number of pages printed
    // (0 when the printer could not start).
    int Print(const QAbstractItemModel *model, QPrinter *printer) const;
    // Writes a PDF file; returns the number of pages.
    int PrintToPdf(const QAbstractItemModel *model, const QString &fileName) const;
    // Qt's print preview, from which the user prints to a printer or a file.
    void Preview(const QAbstractItemModel *model, QWidget *parent) const;

    // The header of page n.
    QString pageHeaderText(int page) const;
};

} // namespace structure
