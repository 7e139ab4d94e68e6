/*
 * Draws the line graph with QPainter in two passes over one Layout: computeLayout turns the
 * margins, the legend lines and the width the y labels need into the plot rectangle;
 * drawDecoration then paints everything around that rectangle, and drawPlot paints inside it. Both
 * drawing passes build a Mapping from the PlotData view ranges and take their label and grid steps
 * from the graphmath rules. Series slots are read in order up to the first one without points,
 * each slicing the shared point list after the counts of the earlier slots. Print options swap
 * screen colours for black or white and the global pen width for one width per series.
 */
#include "platform/graph/graphpainter.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

namespace graph {

namespace {

constexpr int kTick = 3;          // tick length below / left of the plot
constexpr int kLabelGap = 2;      // between a tick and its label
constexpr int kMinGridSpacing = 3;   // denser grid lines are left out

// Clamping before lround keeps the result inside int even for a position far outside the plot,
// e.g. 3.7e12 becomes 1000000.
int toPixel(double v)
{
    // Only called for positions inside the view, so the value is small.
    return int(std::lround(std::clamp(v, -1e6, 1e6)));
}

// computeLayout and the legend drawing both take the font from here, so the reserved line height
// matches the drawn text.
QFont legendFont(const GraphProps &props) { return pixelFont(props.fontBottom.Font); }

// The box sits at the origin and callers move it into place; the overlap tests between labels
// compare these boxes.
QRect textRect(const QFontMetrics &fm, const QString &text)
{
    return QRect(0, 0, fm.horizontalAdvance(text), fm.height());
}

// The labels the control draws on an axis: as many as fit without
// crowding (the wanted count at least) and decimals that tell them apart.
struct AxisLabels {
    AxisStep step;
    bool time = false;
    int decimals = 0;
};

// Each label claims three line heights, so with 15-pixel lines a label needs 45 pixels and
// labelIntervals may raise numY while such labels still fit the plot height.
AxisLabels yAxisLabels(const GraphProps &props, Range viewY, int plotHeight, const QFontMetrics &fm)
{
    AxisLabels r;
    r.step = axisStep(viewY, labelIntervals(props.numY, plotHeight, fm.height() * 3), false);
    r.decimals = labelDecimals(r.step.step, props.decY);
    return r;
}

AxisLabels xAxisLabels(const GraphProps &props, Range viewX, int plotWidth, const QFontMetrics &fm)
{
    AxisLabels r;
    // Time labels only when timeOk and neither view end is negative; otherwise the x axis shows
    // plain numbers.
    r.time = props.timeOk && viewX.min >= 0 && viewX.max >= 0;
    const int sample = r.time ? fm.horizontalAdvance(QStringLiteral("00.00.00"))
                              : std::max(fm.horizontalAdvance(numberLabel(viewX.min, props.decX + 2)),
                                         fm.horizontalAdvance(numberLabel(viewX.max, props.decX + 2)));
    // Label room is the sample text plus four average character widths of gap; numbers are
    // measured at both view ends with two extra decimals.
    r.step = axisStep(viewX, labelIntervals(props.numX, plotWidth, sample + 4 * fm.averageCharWidth()), r.time);
    // Hours that divide the day, so that a label falls on every midnight
    // and shows the date there.
    if (r.time && r.step.unit == TimeUnit::Hour) {
        // The step is raised to the first hour count that divides a day, e.g. 5 h becomes 6 h and
        // 10 h becomes 12 h; the 1e-9 tolerance keeps an exact 4 h step from climbing to 6 h
        // through rounding.
        for (int hours : {1, 2, 3, 4, 6, 8, 12, 24})
            if (hours * kHour >= r.step.step - 1e-9) {
                r.step.step = hours * kHour;
                break;
            }
    }
    // Decimals follow the final step, after the hour snapping.
    r.decimals = labelDecimals(r.step.step, props.decX);
    return r;
}

// y labels are always plain numbers; time formatting applies only to the x axis.
QString yLabelText(const AxisLabels &yl, double v) { return numberLabel(v, yl.decimals); }

// Width of the widest y label.
int yLabelsWidth(const AxisLabels &yl, Range viewY, const QFontMetrics &fm)
{
    int widest = 0;
    if (!yl.step.valid())
        return widest;
    // Every label position is measured, the range ends included, so the margin also fits labels
    // that drawDecoration later skips for overlap.
    for (double v : labelPositions(viewY, yl.step.step))
        widest = std::max(widest, fm.horizontalAdvance(yLabelText(yl, v)));
    return widest;
}

} // namespace

QFont pixelFont(const QFont &f)
{
    QFont r = f;
    // Only a font with no pixel size and a positive point size is converted, e.g. 9 pt gives 9 *
    // 96 / 72 = 12 pixels, never less than 1; a pixel-sized font is returned unchanged.
    if (f.pixelSize() <= 0 && f.pointSizeF() > 0)
        r.setPixelSize(std::max(1, int(std::lround(f.pointSizeF() * 96.0 / 72.0))));
    return r;
}

int drawnSeriesCount(const PlotData &data)
{
    int n = 0;
    // Counting stops at the first slot whose Count is not positive; later slots are ignored even
    // when they hold points.
    while (n < kSeriesCount && data.series[n].Count > 0)
        ++n;
    return n;
}

std::pair<int, int> seriesSpan(const PlotData &data, int index)
{
    // The list length is capped at 2^30 so that offsets and counts fit an int; earlier counts are
    // summed in 64 bits with negatives taken as 0.
    const int total = int(std::min<size_t>(data.points.size(), size_t(1) << 30));
    qint64 offset = 0;
    for (int k = 0; k < index && k < kSeriesCount; ++k)
        offset += std::max(0, data.series[k].Count);
    if (index < 0 || index >= kSeriesCount || offset >= total)
        return {int(std::min<qint64>(offset, total)), 0};
    // The count is cut at the list end, e.g. counts 5 and 3 over six points give series 1 offset 5
    // and count 1; a bad index or an offset past the end gives count 0.
    const qint64 count = std::min<qint64>(std::max(0, data.series[index].Count), total - offset);
    return {int(offset), int(count)};
}

Layout computeLayout(const GraphProps &props, const PlotData &data, QRect area)
{
    Layout l;
    l.area = area;
    const int drawn = drawnSeriesCount(data);
    for (int k = 0; k < drawn; ++k) {
        if (!data.series[k].Name.isEmpty())
            ++l.legendLines;
    }
    l.legendLineHeight = QFontMetrics(legendFont(props)).height();
    const int w = area.width() - props.lenLeft - props.lenRight;
    // One legend line is reserved for each named series among the drawn ones, below the plot.
    const int h = area.height() - props.lenTop - props.lenBottom - l.legendLines * l.legendLineHeight;
    l.plot = QRect(area.left() + props.lenLeft, area.top() + props.lenTop, std::max(0, w),
                   std::max(0, h));
    // The left margin widens when the value labels (and the caption beside
    // them) need more room, so that no label is cut off.
    if (l.plot.height() > 0) {
        const QFontMetrics fmXY(pixelFont(props.fontXY.Font));
        const Range y = usableRange(data.viewY);
        // This mirrors drawDecoration: labels end at plot.left() - 2 - kTick - kLabelGap, and the
        // left caption sits four more pixels to their left.
        int need = yLabelsWidth(yAxisLabels(props, y, l.plot.height(), fmXY), y, fmXY) + 2 + kTick + kLabelGap + 4;
        if (!props.captionLeft.trimmed().isEmpty())
            need += QFontMetrics(pixelFont(props.fontLeft.Font)).height() + 2;
        if (need > props.lenLeft) {
            // The widening is capped at half the plot width, e.g. lenLeft 50, need 80 and plot
            // width 40 move the left edge by 20, not 30.
            const int extra = std::min(need - props.lenLeft, l.plot.width() / 2);
            l.plot.setLeft(l.plot.left() + extra);
        }
    }
    return l;
}

XLabels xLabelStep(const GraphProps &props, Range viewX)
{
    XLabels r;
    r.time = props.timeOk && viewX.min >= 0 && viewX.max >= 0;
    // numX intervals are taken as given, unlike xAxisLabels, which raises the count to fit the
    // width and snaps hour steps.
    r.step = axisStep(viewX, props.numX, r.time);
    return r;
}

QColor seriesColor(const TGraphSeries &s, const RenderOptions &opt)
{
    if (!opt.print)
        return s.Color;
    if (!opt.printColor)
        return Qt::black;
    // Screen: the series colour; print in black: black; print in colour: the series colour with
    // white replaced by cyan.
    return s.Color == QColor(Qt::white) ? QColor(Qt::cyan) : s.Color;   // white would vanish on paper
}

int seriesPenWidth(const GraphProps &props, int index, const RenderOptions &opt)
{
    // The per-series width applies only when printing with a valid index; any width ends up within
    // 1 .. 50.
    const int w = opt.print && index >= 0 && index < kSeriesCount ? opt.penWidths[index]
                                                                    : props.penWidth;
    return std::clamp(w, 1, 50);
}

void drawDecoration(QPainter &p, const GraphProps &props, const PlotData &data,
                    const Layout &layout, const RenderOptions &opt)
{
    const QRect area = layout.area;
    const QRect plot = layout.plot;
    p.save();
    p.setClipRect(area);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // Title, centred in the top margin.
    QFont title = props.titleFont;
    if (opt.print) {
        title.setBold(true);
        // The print title is forced to bold 10 pt before the pixel conversion, so it comes out 13
        // pixels high.
        title.setPointSize(10);
    }
    title = pixelFont(title);
    p.setFont(title);
    p.setPen(Qt::black);
    p.drawText(QRect(area.left(), area.top(), area.width(), props.lenTop),
               Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, props.captionTop);

    // Without room for a plot only the title is drawn.
    if (plot.width() <= 0 || plot.height() <= 0) {
        p.restore();
        return;
    }

    // Frame round the plot.
    const QRect fr = plot.adjusted(-1, -1, 0, 0);   // one pixel outside on every side
    if (opt.print) {
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(fr);
    } else {
        // On screen a bevel: grey on the top and left, white on the bottom and right, drawn at
        // fr.right() + 1 and fr.bottom() + 1 because QRect's right and bottom are its last pixels.
        p.setPen(QPen(QColor(128, 128, 128), 0));
        p.drawLine(fr.left(), fr.top(), fr.right() + 1, fr.top());
        p.drawLine(fr.left(), fr.top(), fr.left(), fr.bottom() + 1);
        p.setPen(QPen(Qt::white, 0));
        p.drawLine(fr.left(), fr.bottom() + 1, fr.right() + 1, fr.bottom() + 1);
        p.drawLine(fr.right() + 1, fr.top(), fr.right() + 1, fr.bottom() + 1);
    }

    // Mapping works in pixels relative to the plot's top-left corner, so plot.left() or plot.top()
    // is added to every result.
    const Mapping map(data.viewX, data.viewY, plot.width(), plot.height());
    const QFont xyFont = pixelFont(props.fontXY.Font);
    const QFontMetrics fmXY(xyFont);
    p.setFont(xyFont);
    const QColor axisColor = opt.print ? QColor(Qt::black) : props.fontXY.Color;
    const QPen tickPen(opt.print ? QColor(Qt::black) : QColor(64, 64, 64), 0);

    // y labels, right-aligned left of the plot.
    int yLabelWidth = 0;
    // The same rule computeLayout measured with, so the widened margin fits these labels.
    const AxisLabels yl = yAxisLabels(props, map.y(), plot.height(), fmXY);
    if (yl.step.valid()) {
        QRect last;
        for (double v : labelPositions(map.y(), yl.step.step)) {
            const int py = plot.top() + toPixel(map.yToPixel(v));
            const QString text = yLabelText(yl, v);
            QRect r = textRect(fmXY, text);
            r.moveRight(plot.left() - 2 - kTick - kLabelGap);
            r.moveTop(py - r.height() / 2);
            // A label sticking out of the area above or below is dropped together with its tick.
            if (r.top() < area.top() || r.bottom() > area.bottom())
                continue;
            p.setPen(tickPen);
            p.drawLine(plot.left() - 1 - kTick, py, plot.left() - 2, py);
            // A label overlapping the last drawn one (one pixel of padding above and below) is
            // skipped but keeps the tick just drawn.
            if (!last.isNull() && r.adjusted(0, -1, 0, 1).intersects(last))
                continue;
            p.setPen(axisColor);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
            // Only drawn labels count, because this width places the left caption.
            yLabelWidth = std::max(yLabelWidth, r.width());
            last = r;
        }
    }

    // x labels, centred under their ticks.
    const int labelTop = plot.bottom() + 2 + kTick + kLabelGap;
    const AxisLabels xl = xAxisLabels(props, map.x(), plot.width(), fmXY);
    if (xl.step.valid()) {
        QRect last;
        for (double v : labelPositions(map.x(), xl.step.step)) {
            const int px = plot.left() + toPixel(map.xToPixel(v));
            const QString text = xl.time ? axisTimeLabel(v, xl.step.unit, map.x()) : numberLabel(v, xl.decimals);
            QRect r = textRect(fmXY, text);
            r.moveLeft(px - r.width() / 2);
            r.moveTop(labelTop);
            p.setPen(tickPen);
            // Every x position gets its tick before the checks, even when its label is left out.
            p.drawLine(px, plot.bottom() + 2, px, plot.bottom() + 1 + kTick);
            if (r.left() < area.left() || r.right() > area.right())
                continue;
            // Labels need four pixels of gap to the last drawn label on each side.
            if (!last.isNull() && r.adjusted(-4, 0, 4, 0).intersects(last))
                continue;
            p.setPen(axisColor);
            p.drawText(r, Qt::AlignCenter, text);
            last = r;
        }
    }

    // Bottom caption under the x labels, then the legend.
    int y = labelTop + fmXY.height() + 1;
    const QFont bottomFont = pixelFont(props.fontBottom.Font);
    const QFontMetrics fmB(bottomFont);
    if (!props.captionBottom.trimmed().isEmpty()) {
        p.setFont(bottomFont);
        p.setPen(opt.print ? QColor(Qt::black) : props.fontBottom.Color);
        p.drawText(QRect(plot.left(), y, plot.width(), fmB.height()),
                   Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, props.captionBottom);
        y += fmB.height();
    }
    if (layout.legendLines > 0) {
        const QFont lf = legendFont(props);
        const QFontMetrics fmL(lf);
        p.setFont(lf);
        constexpr int sample = 24, gap = 6;
        int widest = 0;
        const int drawn = drawnSeriesCount(data);
        for (int k = 0; k < drawn; ++k)
            widest = std::max(widest, fmL.horizontalAdvance(data.series[k].Name));
        // The legend block (24-pixel sample line, 6-pixel gap, widest name) is centred under the
        // plot; all lines share x0, so the names line up.
        const int x0 = plot.left() + std::max(0, (plot.width() - sample - gap - widest) / 2);
        for (int k = 0; k < drawn; ++k) {
            const TGraphSeries &s = data.series[k];
            // Unnamed series take no line, matching the legendLines that computeLayout counted.
            if (s.Name.isEmpty())
                continue;
            const QColor c = seriesColor(s, opt);
            const int mid = y + layout.legendLineHeight / 2;
            p.setPen(QPen(c, seriesPenWidth(props, k, opt), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(x0, mid, x0 + sample, mid);
            p.setPen(c);
            p.drawText(QRect(x0 + sample + gap, y, widest + 2, layout.legendLineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s.Name);
            y += layout.legendLineHeight;
        }
    }

    // Left caption, turned by 90 degrees, left of the y labels.
    if (!props.captionLeft.trimmed().isEmpty()) {
        const QFont lf = pixelFont(props.fontLeft.Font);
        const QFontMetrics fmLeft(lf);
        // The caption's right edge lies four pixels left of the widest drawn y label; x, its left
        // edge, never goes left of area.left() + 1.
        const int right = plot.left() - 2 - kTick - kLabelGap - yLabelWidth - 4;
        const int x = std::max(area.left() + 1, right - fmLeft.height());
        p.setFont(lf);
        p.setPen(opt.print ? QColor(Qt::black) : props.fontLeft.Color);
        p.save();
        p.translate(x, plot.top() + plot.height() / 2.0);
        // After the turn, local x runs up the screen and local y to the right, so the box is
        // centred on the plot's middle and spans x .. x + font height.
        p.rotate(-90);
        const int len = std::max(plot.height(), fmLeft.horizontalAdvance(props.captionLeft));
        p.drawText(QRect(-len / 2, 0, len, fmLeft.height()),
                   Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, props.captionLeft);
        p.restore();
    }
    p.restore();
}

void drawPlot(QPainter &p, const GraphProps &props, const PlotData &data, QRect plot,
              const RenderOptions &opt)
{
    const int w = plot.width(), h = plot.height();
    if (w <= 0 || h <= 0)
        return;
    p.save();
    p.setClipRect(plot);
    // From here on coordinates are plot pixels 0 .. w-1 and 0 .. h-1.
    p.translate(plot.topLeft());
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = opt.print ? QColor(Qt::white) : data.background;
    p.fillRect(QRect(0, 0, w, h), background);

    const Mapping map(data.viewX, data.viewY, w, h);

    // Dotted grid.
    QColor gridColor = data.gridColor;
    // A grid in the background colour would vanish, so it becomes grey.
    if (gridColor == background)   // e.g. a white grid on paper
        gridColor = QColor(170, 170, 170);
    QPen gridPen(gridColor, 0, Qt::DotLine);
    p.setPen(gridPen);
    const AxisStep gx = axisStep(map.x(), props.numGridX, props.timeOk);
    // step * (w - 1) / span is the pixel distance between grid lines, e.g. span 100, step 1 and w
    // 201 give 2 pixels, so no x grid is drawn.
    if (gx.valid() && gx.step * (w - 1) / map.x().span() >= kMinGridSpacing) {
        for (double v : gridPositions(map.x(), gx.step)) {
            const int px = toPixel(map.xToPixel(v));
            p.drawLine(px, 0, px, h - 1);
        }
    }
    const AxisStep gy = axisStep(map.y(), props.numGridY, false);
    if (gy.valid() && gy.step * (h - 1) / map.y().span() >= kMinGridSpacing) {
        for (double v : gridPositions(map.y(), gy.step)) {
            const int py = toPixel(map.yToPixel(v));
            p.drawLine(0, py, w - 1, py);
        }
    }
    // Only on screen; a printed graph has the black frame drawDecoration draws.
    if (!opt.print) {
        p.setPen(QPen(data.framePen, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, w - 1, h - 1));
    }

    // Series, until the first empty slot.
    const int drawn = drawnSeriesCount(data);
    for (int k = 0; k < drawn; ++k) {
        const TGraphSeries &s = data.series[k];
        const auto [offset, count] = seriesSpan(data, k);
        // A point list shorter than the counts stops the remaining series here.
        if (count <= 0)
            break;
        // LineMode 2 is always straight and 1 always steps; any other value follows aproxOk.
        const bool straight = s.LineMode == 2 || (s.LineMode != 1 && props.aproxOk);
        const SeriesGeometry g =
            seriesGeometry(data.points.data() + offset, count, straight, s.Extend, map);
        const QColor c = seriesColor(s, opt);
        const int pw = seriesPenWidth(props, k, opt);
        p.save();
        if (straight) {
            // Smooth slopes; the half-pixel shift keeps level lines on one pixel row.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(0.5, 0.5);
            p.setPen(QPen(c, pw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else {
            p.setPen(QPen(c, pw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        }
        for (const QLineF &l : g.lines)
            p.drawLine(l);
        if (props.pointType != ptNone) {
            // Without a pointSize the radius is pen width + 1, at least 2, e.g. pen 3 gives a
            // radius of 4 and an 8 x 8 box.
            const double r = props.pointSize > 0 ? props.pointSize : std::max(2, pw + 1);
            p.setPen(QPen(c, 1));
            p.setBrush(c);
            for (const QPointF &m : g.markers) {
                const QRectF box(m.x() - r, m.y() - r, 2 * r, 2 * r);
                if (props.pointType == ptEllipse)
                    p.drawEllipse(box);
                else
                    p.drawRect(box);
            }
        }
        if (props.valueLabels) {
            p.setPen(QPen(c, 1));
            const QFont font = pixelFont(props.fontXY.Font);
            p.setFont(font);
            const QFontMetrics fm(font);
            // Value labels read the raw points, not the clipped geometry; only points mapping to
            // finite pixels inside the plot are labelled.
            for (int i = 0; i < count; ++i) {
                const QPointF v = data.points[size_t(offset + i)];
                const QPointF px(map.xToPixel(v.x()), map.yToPixel(v.y()));
                if (!std::isfinite(px.x()) || !std::isfinite(px.y()) || px.x() < 0 || px.x() > w - 1 || px.y() < 0 ||
                    px.y() > h - 1)
                    continue;
                const QString text = QString::number(v.y(), 'g', 15);   // as the value table shows it
                // The text is centred on the point with its baseline raised by the descent plus
                // four pixels.
                p.drawText(QPointF(px.x() - fm.horizontalAdvance(text) / 2.0, px.y() - fm.descent() - 4), text);
            }
        }
        p.restore();
    }
    p.restore();
}

} // namespace graph
