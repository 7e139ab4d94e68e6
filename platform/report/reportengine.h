#pragma once
// The banded report engine: lays a template and its data out on pages and
// paints them with QPainter onto any paged device (QPrinter for preview and
// printing, QPdfWriter for a PDF file).
//
// Layout rules:
// - Table columns (field objects, then the cells of the cross band) are as
//   wide as their widest text plus 8 pixels (pixels of a 96 dpi screen,
//   measured in the fonts of the rows); a row is one line high per text line
//   (the height of "яскцюуфФQqNЖРЇ" + 2 pixels).
// - A table wider than the page is scaled down as a whole (fonts, widths and
//   heights) to the page width; it never continues on a following page.
// - Rows move to the next page when they do not fit; the header rows of the
//   master band are printed again at the top of every page.
// - A picture larger than the space left on the page is scaled down in
//   proportion; a picture never continues on a following page.

#include "platform/report/reporttemplate.h"

#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QPainter;
class QPagedPaintDevice;
class QRectF;

namespace report {

// What the template's fields answer. Every function has an empty default.
class ReportData {
public:
    virtual ~ReportData() = default;

    // [FIELD] in text objects: the field's text; nullopt leaves "[FIELD]" as written.
    virtual std::optional<QString> text(const QString &field) const;
    // A style role of the template overridden by the data (fonts chosen by the user).
    virtual std::optional<TextStyle> style(const QString &role) const;

    // Master band: rows, the header rows first.
    virtual int rowCount() const;
    // Cross band: columns of a cells field, and the text of one cell.
    virtual int columnCount(const QString &field) const;
    virtual QString cell(const QString &field, int row, int column) const;
    // A field object: the text of one row.
    virtual QString rowText(const QString &field, int row) const;

    // Picture objects: the natural size in millimetres (empty: no picture)
    // and the drawing into a rectangle of the painter.
    virtual QSizeF pictureSizeMm(const QString &field) const;
    virtual void paintPicture(const QString &field, QPainter &painter, const QRectF &target) const;
};

// How the table was laid out (checks of the layout).
struct LayoutInfo {
    QList<double> columnWidths;   // printed columns, in pixels of a 96 dpi screen, before scaling
    double scale = 1;             // the table's scale to the page width
    double rowHeight = 0;         // a one-line data row, 96 dpi pixels, before scaling
};

struct RenderOptions {
    // When set, every non-empty text painted is appended (checks of what is printed).
    QStringList *trace = nullptr;
    LayoutInfo *info = nullptr;
};

// Paints the report on the device with the device's page layout; returns
// the number of pages (0 when the painter could not start on the device).
int render(const ReportTemplate &t, const ReportData &data, QPagedPaintDevice *device,
           const RenderOptions &options = {});

// Writes a PDF file with the template's page layout; returns the number of
// pages, 0 when the file could not be written.
int renderToPdf(const ReportTemplate &t, const ReportData &data, const QString &fileName,
                const RenderOptions &options = {});

// [PAGE], [PAGES] and the data's fields replaced in one pass (a value that
// holds brackets is printed as it is).
QString expandFields(const QString &text, const ReportData &data, int page, int pages);

} // namespace report
