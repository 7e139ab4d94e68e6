/*
 * Lays out and paints a report template on a paged device: a page header and footer on every page,
 * then a report title, a master-data table whose rows come from ReportData, and a report summary.
 * Renderer measures the table once: column widths come from the cell texts, one scale factor
 * shrinks a table that is too wide to the page width, and row heights follow. It then runs the
 * same page layout twice, first with no painter only to count pages for [PAGES], then with a
 * painter to draw. Each step takes a painter that may be null and still advances m_y and the page
 * number, which keeps the two passes in step.
 */
#include "platform/report/reportengine.h"

#include <QtCore/QLineF>
#include <QtCore/QRectF>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTransform>

#include <algorithm>
#include <vector>

namespace report {

// With these defaults no name has text or a style and there are no rows, so every bracketed name
// stays literal and the table is skipped.
std::optional<QString> ReportData::text(const QString &) const { return std::nullopt; }
std::optional<TextStyle> ReportData::style(const QString &) const { return std::nullopt; }
int ReportData::rowCount() const { return 0; }
int ReportData::columnCount(const QString &) const { return 0; }
QString ReportData::cell(const QString &, int, int) const { return {}; }
QString ReportData::rowText(const QString &, int) const { return {}; }
QSizeF ReportData::pictureSizeMm(const QString &) const { return {}; }
void ReportData::paintPicture(const QString &, QPainter &, const QRectF &) const {}

// Replaces each [name] with its value. PAGE and PAGES take the numbers given, and other names take
// data.text. A name without a value leaves its '[' in place and scanning resumes just after it.
// Example: with x unknown and page 3, "a [x [PAGE]" first tries the name "x [PAGE", keeps "a [",
// then finds PAGE and gives "a [x 3".
QString expandFields(const QString &text, const ReportData &data, int page, int pages)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        // A '[' with no ']' after it ends the scan, and the rest is copied unchanged.
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        std::optional<QString> value;
        if (name == QLatin1String("PAGE"))
            value = QString::number(page);
        else if (name == QLatin1String("PAGES"))
            value = QString::number(pages);
        else
            value = data.text(name);
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            out += QLatin1Char('[');   // not a field: keep the bracket, read on after it
            i = open + 1;
        }
    }
    return out;
}

namespace {

// Characters at or above this code are never cached and send the whole text to exact measurement.
constexpr char16_t kCachedChars = 0x500;   // Latin and Cyrillic
// Its bounding box sets a font's minimum line height, so tall glyphs still get room when the
// nominal height is smaller.
const QString kSample = QStringLiteral("яскцюуфФQqNЖРЇ");

struct Font {
    QFont font;
    QColor color;
    double lineHeight = 0;   // device units: the sample's height
    double ascent = 0;
};

// One printed column. A Field object gives a single column read through rowText, and any other
// master object expands into one column for each data column of its field. width holds the widest
// text plus padding; zero means the column is left out.
struct Column {
    const ReportObject *object = nullptr;
    int sourceColumn = -1;   // cells: the data column; field: -1
    double width = 0;
    Qt::Alignment bodyAlign;
    Qt::Alignment headAlign;
    int bodyFont = 0;        // index into Layout::fonts
    int headFont = 0;
};

// A band laid out for one place: the objects' rectangles and texts.
struct PlacedObject {
    const ReportObject *object = nullptr;
    QRectF rect;             // relative to the band's top
    QString text;
    int font = 0;
};

class Renderer {
public:
    // Only references to the template and data are kept, so both must outlive the renderer;
    // render() builds it as a temporary.
    Renderer(const ReportTemplate &t, const ReportData &data, QPagedPaintDevice *device,
             const RenderOptions &options)
        : m_t(t), m_data(data), m_device(device), m_options(options)
    {
    }

    int run()
    {
        const QPageLayout layout = m_device->pageLayout();
        const QRect paint = layout.paintRectPixels(m_device->logicalDpiX());
        m_width = paint.width();
        m_height = paint.height();
        // Geometry is in device pixels of the paint rectangle. m_unit converts 96-dpi units and
        // m_mm converts millimetres; at 300 dpi m_unit is 3.125 and m_mm is about 11.81.
        m_unit = m_device->logicalDpiX() / 96.0;
        m_mm = m_device->logicalDpiX() / 25.4;
        measureTable();
        // First pass counts the pages for [PAGES], the second paints.
        m_pages = layoutPages(nullptr);
        QPainter painter;
        // If painting cannot begin, 0 is returned even though the counting pass has already run.
        if (!painter.begin(m_device))
            return 0;
        const int pages = layoutPages(&painter);
        painter.end();
        return pages;
    }

private:
    // A non-empty role lets the data replace the template's style; an empty role, or no answer
    // from the data, keeps the fallback.
    TextStyle styleOf(const QString &role, const TextStyle &fallback) const
    {
        if (!role.isEmpty())
            if (std::optional<TextStyle> s = m_data.style(role))
                return *s;
        return fallback;
    }

    // Interns font specs: equal specs share one index, and m_fontSpecs, m_fonts, m_metrics and
    // m_advances grow together so that the index is valid in all four.
    int fontIndex(const FontSpec &wanted)
    {
        for (size_t i = 0; i < m_fontSpecs.size(); ++i)
            if (m_fontSpecs[i] == wanted)
                return int(i);
        Font f;
        f.font = wanted.font();
        f.color = wanted.color;
        const QFontMetricsF fm(f.font, m_device);
        f.lineHeight = std::max(fm.height(), fm.boundingRect(kSample).height());
        f.ascent = fm.ascent();
        m_fontSpecs.push_back(wanted);
        m_fonts.push_back(f);
        m_metrics.emplace_back(f.font, m_device);
        // The advance cache is left empty and filled on the first estimateWidth for this font.
        m_advances.emplace_back();
        return int(m_fonts.size() - 1);
    }

    // Width of a one-line text as the sum of its characters' advances
    // (cached per font; no kerning): cheap enough for every cell. Texts with
    // characters outside the cache are measured exactly.
    double estimateWidth(int font, const QString &text)
    {
        std::vector<float> &cache = m_advances[size_t(font)];
        if (cache.empty())
            cache.assign(kCachedChars, -1.f);
        double w = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            // A newline also takes the exact path, because a multi-line width is its widest line,
            // not the sum of its characters.
            if (u >= kCachedChars || u == u'\n')
                return textWidth(font, text);
            float &a = cache[u];
            // -1 marks an unknown advance; a measured 0 is stored and not measured again.
            if (a < 0)
                a = float(m_metrics[size_t(font)].horizontalAdvance(ch));
            w += a;
        }
        return w;
    }

    // Exact width; multi-line text is as wide as its widest line.
    double textWidth(int font, const QString &text) const
    {
        if (text.isEmpty())
            return 0;
        const QFontMetricsF &fm = m_metrics[size_t(font)];
        if (!text.contains(QLatin1Char('\n')))
            return fm.horizontalAdvance(text);
        double w = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    }

    // Columns and row heights of the master band.
    void measureTable()
    {
        m_master = m_t.band(BandType::MasterData);
        // Without a master band m_rows stays 0, so paintTable draws nothing and info is not
        // filled.
        if (!m_master)
            return;
        m_rows = std::max(0, m_data.rowCount());
        // Header rows are the first rows of the same data, capped at the row count.
        m_headerRows = std::min(m_master->headerRows, m_rows);
        // Eight units in all, matching the 4-unit inset that cellX leaves on each side.
        const double pad = 8 * m_unit;
        for (const ReportObject &o : m_master->objects) {
            const TextStyle body = styleOf(o.role, o.style);
            const TextStyle head = styleOf(o.headerRole, o.headerStyle);
            Column c;
            c.object = &o;
            c.bodyAlign = body.align;
            c.headAlign = head.align;
            c.bodyFont = fontIndex(body.font);
            c.headFont = fontIndex(head.font);
            if (o.type == ObjectType::Field) {
                m_columns.push_back(c);
            } else {
                const int n = std::max(0, m_data.columnCount(o.field));
                for (int k = 0; k < n; ++k) {
                    c.sourceColumn = k;
                    m_columns.push_back(c);
                }
            }
        }
        const size_t cols = m_columns.size();
        // Texts are stored row-major at r * cols + c; with 3 columns, row 2 column 1 is at 7.
        m_texts.resize(size_t(m_rows) * cols);
        // Header rows are measured exactly; data rows first by estimate.
        std::vector<float> estimates(size_t(m_rows) * cols, 0.f);
        std::vector<double> widestEstimate(cols, 0.0);
        m_lines.assign(size_t(m_rows), 1);
        std::vector<bool> anyValue(cols, false);
        for (int r = 0; r < m_rows; ++r) {
            // Header texts set the width exactly and never count as a value for hideEmpty; body
            // texts only get an estimate here.
            const bool head = r < m_headerRows;
            for (size_t c = 0; c < cols; ++c) {
                const Column &col = m_columns[c];
                QString text = col.sourceColumn < 0 ? m_data.rowText(col.object->field, r)
                                                    : m_data.cell(col.object->field, r, col.sourceColumn);
                const size_t at = size_t(r) * cols + c;
                if (!text.isEmpty()) {
                    if (head) {
                        m_columns[c].width = std::max(m_columns[c].width, textWidth(col.headFont, text));
                    } else {
                        anyValue[c] = true;
                        estimates[at] = float(estimateWidth(col.bodyFont, text));
                        widestEstimate[c] = std::max(widestEstimate[c], double(estimates[at]));
                    }
                    // A row is as tall as its text with the most lines, in any column.
                    if (text.contains(QLatin1Char('\n')))
                        m_lines[size_t(r)] = std::max(m_lines[size_t(r)], int(text.count(QLatin1Char('\n'))) + 1);
                }
                m_texts[at] = std::move(text);
            }
        }
        // The exact width of every text that may be the widest of its column.
        for (int r = m_headerRows; r < m_rows; ++r) {
            for (size_t c = 0; c < cols; ++c) {
                const size_t at = size_t(r) * cols + c;
                // The estimate has no kerning, so every text within 3% minus two units of the
                // column's widest estimate is measured exactly. Widest estimate 200 at m_unit 1
                // puts the cut at 192. The widest text always passes, so each non-empty column
                // gets at least one exact body width.
                if (estimates[at] > 0 && estimates[at] >= widestEstimate[c] * 0.97 - 2 * m_unit)
                    m_columns[c].width =
                        std::max(m_columns[c].width, textWidth(m_columns[c].bodyFont, m_texts[at]));
            }
        }
        for (size_t c = 0; c < cols; ++c) {
            m_columns[c].width += pad;
            // A hideEmpty field whose body rows are all empty gets width 0 even after padding, and
            // every drawing loop skips columns of width 0.
            if (m_columns[c].object->type == ObjectType::Field && m_columns[c].object->hideEmpty && !anyValue[c])
                m_columns[c].width = 0;   // left out
        }
        double total = 0;
        for (const Column &c : m_columns)
            total += c.width;
        m_tableWidth = total;
        // The table only ever shrinks: a 3000-pixel table on a 2400-pixel page gets scale 0.8, and
        // a narrower table keeps 1.0.
        m_scale = total > m_width && total > 0 ? m_width / total : 1.0;
        double headLine = 0, bodyLine = 0;
        for (const Column &c : m_columns) {
            headLine = std::max(headLine, m_fonts[size_t(c.headFont)].lineHeight);
            bodyLine = std::max(bodyLine, m_fonts[size_t(c.bodyFont)].lineHeight);
        }
        m_rowHeights.resize(size_t(m_rows));
        // Each row takes its line count times the tallest head or body line height among all
        // columns, plus two units, all times the scale. Two body lines of 40 at unit 3.125 and
        // scale 0.8 give (80 + 6.25) × 0.8 = 69.
        for (int r = 0; r < m_rows; ++r)
            m_rowHeights[size_t(r)] =
                (m_lines[size_t(r)] * (r < m_headerRows ? headLine : bodyLine) + 2 * m_unit) * m_scale;
        // Reported in 96-dpi units: widths include padding and omit hidden columns, and rowHeight
        // is one unscaled body line.
        if (LayoutInfo *info = m_options.info) {
            info->columnWidths.clear();
            for (const Column &c : m_columns)
                if (c.width > 0)
                    info->columnWidths << c.width / m_unit;
            info->scale = m_scale;
            info->rowHeight = (bodyLine + 2 * m_unit) / m_unit;
        }
    }

    // A text or picture band for the space left; pictures shrink to fit.
    std::vector<PlacedObject> placeBand(const Band &band, double room, int page, double *height)
    {
        std::vector<PlacedObject> placed;
        double textHeight = 0;
        double pictureHeight = 0;
        for (const ReportObject &o : band.objects) {
            PlacedObject p;
            p.object = &o;
            if (o.type == ObjectType::Text) {
                const TextStyle s = styleOf(o.role, o.style);
                p.font = fontIndex(s.font);
                // In the counting pass m_pages still holds its initial 1, so [PAGES] there expands
                // to the current page number; the painting pass uses the counted total.
                p.text = expandFields(o.text, m_data, page, std::max(m_pages, page));
                // Trailing line breaks add no empty line to the height, and CR and CRLF become LF
                // before measuring.
                while (p.text.endsWith(QLatin1Char('\r')) || p.text.endsWith(QLatin1Char('\n')))
                    p.text.chop(1);
                p.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                p.text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                const QRectF r = m_metrics[size_t(p.font)].boundingRect(QRectF(0, 0, m_width, 1e9),
                                                                        int(s.align) | Qt::TextWordWrap, p.text);
                // Text is wrapped at the full page width and is at least one line tall; an empty
                // text takes no height.
                const double h = p.text.isEmpty() ? 0 : std::max(r.height(), m_fonts[size_t(p.font)].lineHeight);
                p.rect = QRectF(0, 0, m_width, h);
                textHeight += h;
            } else if (o.type == ObjectType::Picture) {
                const QSizeF mm = m_data.pictureSizeMm(o.field);
                // A picture with no size is not placed at all.
                if (mm.isEmpty())
                    continue;
                p.rect = QRectF(0, 0, mm.width() * m_mm, mm.height() * m_mm);
                pictureHeight += p.rect.height();
            }
            placed.push_back(p);
        }
        // Pictures shrink in proportion to the width and to the room left.
        double shrink = 1.0;
        for (const PlacedObject &p : placed)
            if (p.object->type == ObjectType::Picture && p.rect.width() > m_width)
                shrink = std::min(shrink, m_width / p.rect.width());
        const double widthShrink = shrink;
        // Text never shrinks; pictures all share one factor. Example: a 3000×1500 picture on a
        // 2400 width gives 0.8; with room 1000 and text 200 it becomes 800/1500 ≈ 0.53, and the
        // factor never goes below 0.05.
        if (pictureHeight > 0 && textHeight + pictureHeight * shrink > room)
            shrink = std::max(0.05, std::min(shrink, (room - textHeight) / pictureHeight));
        // Halving against the width-only factor marks the band as starved. With room 500 in the
        // example, 300/1500 = 0.2 is under 0.4, so the flag is set. paintOnce reads it right after
        // its own call, before startPage overwrites it.
        m_roomShrunk = shrink < widthShrink * 0.5;
        double y = 0;
        for (PlacedObject &p : placed) {
            if (p.object->type == ObjectType::Picture) {
                const QSizeF size = p.rect.size() * shrink;
                const TextStyle s = p.object->style;
                double x = 0;
                if (s.align & Qt::AlignHCenter)
                    x = (m_width - size.width()) / 2;
                else if (s.align & Qt::AlignRight)
                    x = m_width - size.width();
                p.rect = QRectF(QPointF(x, y), size);
            } else {
                p.rect.moveTop(y);
            }
            y += p.rect.height();
        }
        *height = y + band.spaceAfterMm * m_mm;
        return placed;
    }

    void paintBand(QPainter *p, const std::vector<PlacedObject> &placed, double top)
    {
        // A null painter means the counting pass: placement has already happened, and nothing is
        // drawn.
        if (!p)
            return;
        for (const PlacedObject &o : placed) {
            const QRectF r = o.rect.translated(0, top);
            if (o.object->type == ObjectType::Picture) {
                p->save();
                // The clip keeps a picture inside its shrunken rectangle, and restore removes the
                // clip again.
                p->setClipRect(r);
                m_data.paintPicture(o.object->field, *p, r);
                p->restore();
                continue;
            }
            if (o.text.isEmpty())
                continue;
            const Font &f = m_fonts[size_t(o.font)];
            p->setFont(f.font);
            p->setPen(f.color);
            const TextStyle s = styleOf(o.object->role, o.object->style);
            p->drawText(r, int(s.align) | Qt::AlignTop | Qt::TextWordWrap, o.text);
            if (m_options.trace)
                *m_options.trace << o.text;
        }
    }

    void startPage(QPainter *p)
    {
        // New pages are added only while painting, and never before the first page.
        if (m_page > 0 && p)
            m_device->newPage();
        ++m_page;
        m_y = 0;
        if (const Band *b = m_t.band(BandType::PageHeader)) {
            double h = 0;
            // Header and footer each get at most a third of the page as room for their pictures.
            const auto placed = placeBand(*b, m_height / 3, m_page, &h);
            paintBand(p, placed, 0);
            m_y = h;
        }
        m_bottom = m_height;
        if (const Band *b = m_t.band(BandType::PageFooter)) {
            double h = 0;
            const auto placed = placeBand(*b, m_height / 3, m_page, &h);
            // The footer is drawn first so that m_bottom marks where body content must stop.
            m_bottom = m_height - h;
            paintBand(p, placed, m_bottom);
        }
        // Content that starts at m_pageTop is never moved to a further page, which keeps a band
        // taller than the page from breaking pages without end.
        m_pageTop = m_y;
    }

    // Table rows are painted in unscaled table units under a scaling world
    // transform (set by tableTransform), so the whole table shrinks at once.
    void tableTransform(QPainter *p, bool on)
    {
        if (p)
            p->setWorldTransform(on ? QTransform::fromScale(m_scale, m_scale) : QTransform());
    }

    void paintRow(QPainter *p, int r)
    {
        const double h = m_rowHeights[size_t(r)];
        if (p) {
            const bool head = r < m_headerRows;
            const size_t cols = m_columns.size();
            // Rows are drawn in unscaled units under the scaling transform, so page positions are
            // divided by the scale.
            const double top = m_y / m_scale;
            const double unscaledH = h / m_scale;
            if (head) {
                double x = 0;
                for (const Column &c : m_columns) {
                    if (c.width > 0 && c.object->frame)
                        p->fillRect(QRectF(x, top, c.width, unscaledH), QColor(0xE8, 0xE8, 0xE8));
                    x += c.width;
                }
                // Forces the next cell to set its font and pen again.
                m_lastFont = -1;
            }
            double x = 0;
            for (size_t c = 0; c < cols; ++c) {
                const Column &col = m_columns[c];
                if (col.width <= 0)
                    continue;
                const size_t at = size_t(r) * cols + c;
                const QString &text = m_texts[at];
                if (!text.isEmpty()) {
                    const int fi = head ? col.headFont : col.bodyFont;
                    const Font &f = m_fonts[size_t(fi)];
                    // Font and pen change only when a cell's font differs from the last one drawn.
                    if (fi != m_lastFont) {
                        p->setFont(f.font);
                        p->setPen(f.color);
                        m_lastFont = fi;
                    }
                    const Qt::Alignment align = head ? col.headAlign : col.bodyAlign;
                    // One unit above the text plus one below make up the two units added to each
                    // row's height.
                    const double baseline = top + m_unit + f.ascent;
                    bool traceWhole = true;
                    if (m_lines[size_t(r)] == 1 || !text.contains(QLatin1Char('\n'))) {
                        // Left-aligned text needs no width, so the measurement is skipped.
                        const double w = (align & Qt::AlignLeft) ? 0 : textWidth(fi, text);
                        p->drawText(QPointF(cellX(x, col.width, w, align), baseline), text);
                    } else {
                        double line = baseline;
                        for (const QString &part : text.split(QLatin1Char('\n'))) {
                            p->drawText(QPointF(cellX(x, col.width, textWidth(fi, part), align), line), part);
                            line += f.lineHeight;
                            if (m_options.trace && !part.isEmpty())
                                *m_options.trace << part;
                        }
                        traceWhole = false;
                    }
                    if (m_options.trace && traceWhole)
                        *m_options.trace << text;
                }
                x += col.width;
            }
            if (m_framed)
                m_rules.emplace_back(QPointF(m_frameLeft, top + unscaledH), QPointF(m_frameRight, top + unscaledH));
        }
        // m_y also advances in the counting pass, so page breaks match between passes.
        m_y += h;
    }

    // With x 100, width 200, text 50 and pad 4: right gives 246, center gives 175 (centering
    // ignores the pad), and left gives 104.
    double cellX(double x, double width, double textWidth, Qt::Alignment align) const
    {
        const double pad = 4 * m_unit;
        if (align & Qt::AlignRight)
            return x + width - pad - textWidth;
        if (align & Qt::AlignHCenter)
            return x + (width - textWidth) / 2;
        return x + pad;
    }

    // Opens a stretch of table rows on the current page.
    void openSegment(QPainter *p)
    {
        m_segmentTop = m_y;
        tableTransform(p, true);
        m_lastFont = -1;
        m_rules.clear();
        if (m_framed)
            m_rules.emplace_back(QPointF(m_frameLeft, m_y / m_scale), QPointF(m_frameRight, m_y / m_scale));
    }

    // The vertical lines run along the framed columns: the left edge is drawn only where a framed
    // run starts, and the right edge of each framed column. Columns A, B framed, C not, D framed
    // give lines at the left of A, right of A, right of B, left of D and right of D. Zero-width
    // columns are skipped without breaking a run.
    void closeSegment(QPainter *p)
    {
        if (p && m_framed && m_y > m_segmentTop) {
            p->setPen(m_linePen);
            p->drawLines(m_rules.data(), int(m_rules.size()));
            // The line pen replaced the text pen, so the next cell must set its own again.
            m_lastFont = -1;
            const double top = m_segmentTop / m_scale;
            const double bottom = m_y / m_scale;
            double x = 0;
            bool previousFramed = false;
            for (const Column &c : m_columns) {
                if (c.width <= 0)
                    continue;
                if (c.object->frame) {
                    if (!previousFramed)
                        p->drawLine(QPointF(x, top), QPointF(x, bottom));
                    p->drawLine(QPointF(x + c.width, top), QPointF(x + c.width, bottom));
                }
                previousFramed = c.object->frame;
                x += c.width;
            }
        }
        tableTransform(p, false);
    }

    double headerHeight() const
    {
        double h = 0;
        for (int r = 0; r < m_headerRows; ++r)
            h += m_rowHeights[size_t(r)];
        return h;
    }

    void paintTable(QPainter *p)
    {
        if (!m_master || m_columns.empty() || m_rows == 0)
            return;
        m_framed = false;
        double x = 0;
        m_frameLeft = 0;
        m_frameRight = 0;
        // The frame rules span from the first to the last visible framed column.
        for (const Column &c : m_columns) {
            if (c.width > 0 && c.object->frame) {
                if (!m_framed)
                    m_frameLeft = x;
                m_framed = true;
                m_frameRight = x + c.width;
            }
            x += c.width;
        }
        const double head = headerHeight();
        const double firstRow = m_rows > m_headerRows ? m_rowHeights[size_t(m_headerRows)] : 0;
        // The header together with the first data row starts on a new page when it does not fit,
        // unless the page is still empty.
        if (m_y + head + firstRow > m_bottom && m_y > m_pageTop)
            startPage(p);
        openSegment(p);
        for (int r = 0; r < m_headerRows; ++r)
            paintRow(p, r);
        for (int r = m_headerRows; r < m_rows; ++r) {
            // A row moves on only if the segment already holds more than the repeated header.
            // Otherwise it is drawn past the bottom, which always lets the loop make progress.
            if (m_y + m_rowHeights[size_t(r)] > m_bottom && m_y > m_segmentTop + (m_master->repeatHeader ? head : 0)) {
                closeSegment(p);
                startPage(p);
                openSegment(p);
                if (m_master->repeatHeader)
                    for (int h = 0; h < m_headerRows; ++h)
                        paintRow(p, h);
            }
            paintRow(p, r);
        }
        closeSegment(p);
        m_y += m_master->spaceAfterMm * m_mm;
    }

    void paintOnce(QPainter *p, BandType type)
    {
        const Band *b = m_t.band(type);
        if (!b)
            return;
        double h = 0;
        auto placed = placeBand(*b, m_bottom - m_y, m_page, &h);
        // Text that does not fit, or a picture that would shrink to less than
        // half for want of room, goes to the next page.
        if ((m_y + h > m_bottom + 0.5 || m_roomShrunk) && m_y > m_pageTop) {
            startPage(p);
            placed = placeBand(*b, m_bottom - m_y, m_page, &h);
        }
        paintBand(p, placed, m_y);
        m_y += h;
    }

    static bool hasPicture(const Band &b)
    {
        return std::any_of(b.objects.begin(), b.objects.end(),
                           [](const ReportObject &o) { return o.type == ObjectType::Picture; });
    }

    // Each pass restarts at page 0 and returns the number of pages it used.
    int layoutPages(QPainter *p)
    {
        m_page = 0;
        startPage(p);
        paintOnce(p, BandType::ReportTitle);
        paintTable(p);
        paintOnce(p, BandType::ReportSummary);
        return m_page;
    }

    const ReportTemplate &m_t;
    const ReportData &m_data;
    QPagedPaintDevice *m_device;
    RenderOptions m_options;

    double m_width = 0, m_height = 0, m_unit = 1, m_mm = 1;
    std::vector<FontSpec> m_fontSpecs;
    std::vector<Font> m_fonts;
    std::vector<QFontMetricsF> m_metrics;

    const Band *m_master = nullptr;
    int m_rows = 0, m_headerRows = 0;
    std::vector<Column> m_columns;
    std::vector<QString> m_texts;
    std::vector<std::vector<float>> m_advances;   // per font: advance by character, -1 unknown
    std::vector<QLineF> m_rules;                    // row lines of the table on the current page
    std::vector<int> m_lines;
    std::vector<double> m_rowHeights;
    double m_tableWidth = 0, m_scale = 1;
    bool m_framed = false;
    int m_lastFont = -1;
    QPen m_linePen{Qt::black, 0};
    double m_frameLeft = 0, m_frameRight = 0;

    int m_pages = 1, m_page = 0;
    double m_y = 0, m_bottom = 0, m_pageTop = 0, m_segmentTop = 0;
    bool m_roomShrunk = false;
};

} // namespace

int render(const ReportTemplate &t, const ReportData &data, QPagedPaintDevice *device, const RenderOptions &options)
{
    // Without a device nothing is laid out and 0 pages are reported.
    if (!device)
        return 0;
    return Renderer(t, data, device, options).run();
}

int renderToPdf(const ReportTemplate &t, const ReportData &data, const QString &fileName, const RenderOptions &options)
{
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("zolv"));
    // The PDF uses the template's page layout at 300 dpi; the result is the page count, or 0 when
    // painting could not begin.
    writer.setPageLayout(t.pageLayout());
    return render(t, data, &writer, options);
}

} // namespace report
