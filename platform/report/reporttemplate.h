#pragma once
// Report templates of the banded report engine: the page, the bands and the
// objects in them. A template is kept as JSON text (format "zolv-report",
// version 1; platform/report/README.md describes it field by field) so that
// a person can read and edit it in the database.
//
// Bands, in the order they appear on paper:
//   pageHeader     top of every page
//   reportTitle    once, at the top of the first page (under the page header)
//   masterData     one line per row of the data; its first headerRows rows
//                  are the table header, repeated on every page
//   reportSummary  once, after the last row
//   pageFooter     bottom of every page
// Objects:
//   text      a text with [FIELD] references (values from the data; [PAGE]
//             and [PAGES] are the page number and the page count)
//   picture   a picture the data draws (a graph), kept in proportion
//   field     master band only: one column holding a per-row value
//   cells     master band only: the cross band, one column per data column

#include <QtCore/QList>
#include <QtCore/QMarginsF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPageLayout>

namespace report {

inline constexpr int kFormatVersion = 1;
QString formatName();   // "zolv-report"

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    QFont font() const;
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

// A font with its colour and the horizontal alignment of the text.
struct TextStyle {
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

enum class ObjectType { Text, Picture, Field, Cells };
enum class BandType { PageHeader, ReportTitle, MasterData, ReportSummary, PageFooter };

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString text;             // text: the text with [FIELD] references
    QString field;            // picture, field, cells: the field the data answers
    // Style role the data may override ("title", "tableText", ...); empty: the template's style.
    QString role;
    TextStyle style;
    // cells and field objects: the style of the header rows.
    QString headerRole;
    TextStyle headerStyle;
    bool frame = false;       // cells and field: grid lines round every cell
    bool hideEmpty = false;   // field: the column is left out when no row has a value
    friend bool operator==(const ReportObject &, const ReportObject &) = default;
};

struct Band {
    BandType type = BandType::ReportTitle;
    QList<ReportObject> objects;
    double spaceAfterMm = 0;  // blank space under the band
    int headerRows = 1;       // masterData: leading rows that form the table header
    bool repeatHeader = true; // masterData: the header rows again at the top of every page
    friend bool operator==(const Band &, const Band &) = default;
};

struct ReportTemplate {
    QString name;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{15, 10, 10, 10};   // left, top, right, bottom
    QList<Band> bands;

    QPageLayout pageLayout() const;
    const Band *band(BandType type) const;   // nullptr when the template has none
    friend bool operator==(const ReportTemplate &, const ReportTemplate &) = default;
};

// Reads a template. On failure returns false, leaves *out as it was and
// says why in *error (the JSON path of the fault where there is one).
bool parseTemplate(const QString &text, ReportTemplate *out, QString *error = nullptr);
// The template as indented JSON text that parseTemplate reads back.
QString templateText(const ReportTemplate &t);

QString bandTypeName(BandType type);
QString objectTypeName(ObjectType type);

} // namespace report
