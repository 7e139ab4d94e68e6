/*
 * Turns report settings and table or graph content into the report engine's data. tableReportData
 * and graphReportData both start from baseData, which fills the title, the footer and one text
 * style per area. The styles come from reportStyle, which converts a stored ReportFont.
 * reportFontOf goes the other way, from a Qt font to a ReportFont. reportSettingsSavePlan wraps
 * the settings string from buildReportSettings into a delete and an insert statement.
 */
#include "monitor/reportjob.h"

#include <QtGui/QPainter>

namespace monitor {

QString reportRole(ReportArea area)
{
    switch (area) {
    case AreaTitle: return QStringLiteral("title");
    case AreaFooter: return QStringLiteral("footer");
    case AreaTableText: return QStringLiteral("tableText");
    case AreaTableHeader: return QStringLiteral("tableHeader");
    case AreaSubtitle: return QStringLiteral("subtitle");
    case ReportAreaCount: break;
    }
    return QString();
}

report::TextStyle reportStyle(const ReportFont &font)
{
    report::TextStyle s;
    if (!font.name.trimmed().isEmpty())
        s.font.family = font.name;
    // A size of zero or below falls back to 10 points. The style bits map 1 to italic, 2 to bold
    // and 4 to underline, so a style of 6 gives bold underlined text.
    s.font.size = font.size > 0 ? font.size : 10;
    s.font.italic = font.style & 1;
    s.font.bold = font.style & 2;
    s.font.underline = font.style & 4;
    // The low byte is red and the third byte is blue. For example, 0x00FF0000 gives QColor(0, 0,
    // 255), which is pure blue.
    s.font.color = QColor(font.color & 0xFF, (font.color >> 8) & 0xFF, (font.color >> 16) & 0xFF);
    // Code 9 gives index 1 (right) and code 10 gives index 2 (centre). Code 8 and any other value
    // give left.
    switch (alignmentIndex(font.alignment)) {
    case 1: s.align = Qt::AlignRight; break;
    case 2: s.align = Qt::AlignHCenter; break;
    default: s.align = Qt::AlignLeft; break;
    }
    return s;
}

ReportFont reportFontOf(const QFont &font, int color, int alignment)
{
    ReportFont f;
    f.name = font.family().left(ReportFontNameMax);
    // pointSize() is -1 for a pixel-sized font, and such a font is stored as 10 points.
    f.size = font.pointSize() > 0 ? font.pointSize() : 10;
    f.style = (font.italic() ? 1 : 0) | (font.bold() ? 2 : 0) | (font.underline() ? 4 : 0);
    f.color = color;
    f.alignment = alignment;
    return f;
}

namespace {

std::unique_ptr<report::TableData> baseData(const ReportSettings &settings, const QString &title,
                                            const QString &footer)
{
    auto data = std::make_unique<report::TableData>();
    data->texts.insert(QStringLiteral("STRTITLE"), title);
    data->texts.insert(QStringLiteral("STRBOTTOM"), footer);
    // Each area index becomes a ReportArea, so every role string gets the style of its own font
    // record.
    for (int area = 0; area < ReportAreaCount; ++area)
        data->styles.insert(reportRole(ReportArea(area)), reportStyle(settings.fonts[size_t(area)]));
    return data;
}

} // namespace

std::unique_ptr<report::TableData> tableReportData(const ReportTable &table, const QList<int> &columns,
                                                   const ReportSettings &settings, const QString &title,
                                                   const QString &footer)
{
    auto data = baseData(settings, title, footer);
    data->columns = int(columns.size());
    QStringList header;
    for (int c : columns)
        header << table.captions.value(c).trimmed();
    data->rows.reserve(table.rows.size() + 1);
    data->rows << header;
    // The empty first entry belongs to the caption row, which keeps ICONTMA's index equal to the
    // row index in rows.
    QStringList kinds{QString()};
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        QStringList cells;
        cells.reserve(columns.size());
        for (int c : columns)
            cells << row.value(c).trimmed();
        data->rows << cells;
        // A row without an image entry gets an empty kind, as does an image index that
        // signalKindByImage does not know.
        kinds << (r < table.images.size() ? signalKindByImage(table.images.at(r)) : QString());
    }
    data->rowTexts.insert(QStringLiteral("ICONTMA"), kinds);
    return data;
}

std::unique_ptr<report::TableData> graphReportData(const ReportSettings &settings, const QString &title,
                                                   const QString &footer, const QSizeF &sizeMm,
                                                   std::function<void(QPainter &, const QRect &)> paint)
{
    auto data = baseData(settings, title, footer);
    // An empty size or an empty paint function leaves the data without a GRAPH picture.
    if (sizeMm.isEmpty() || !paint)
        return data;
    data->pictures.insert(QStringLiteral("GRAPH"),
                          report::Picture{sizeMm, [paint](QPainter &p, const QRectF &target) {
                              // toAlignedRect gives the smallest integer rectangle that covers the
                              // engine's fractional target.
                              paint(p, target.toAlignedRect());
                          }});
    return data;
}

QList<db::Statement> reportSettingsSavePlan(int number, const ReportSettings &settings)
{
    // The delete is listed before the insert.
    return {
        db::Statement{reportSettingsDeleteSql(number), {}},
        db::Statement{reportSettingsInsertSql(number),
                      {db::Bind{QStringLiteral("S"), db::VarType::String, buildReportSettings(settings)}}},
    };
}

} // namespace monitor
