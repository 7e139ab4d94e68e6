#pragma once
// Arithmetic of the line-graph control: axis steps, grid and label
// positions, value <-> pixel mapping, series geometry, time labels, mouse
// zoom and the status-line text. Nothing here touches a widget, so every
// rule can be checked with plain tables of numbers.
//
// Date-times are day numbers (fractions of a day, day 0 = 1899-12-30).

#include <QtCore/QLineF>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace graph {

inline constexpr double kSecond = 1.0 / 86400.0;
inline constexpr double kMinute = 60.0 * kSecond;
inline constexpr double kHour = 3600.0 * kSecond;
// A zoom narrower than this is refused (on both axes, the same constant).
inline constexpr double kMinZoomSpan = 5.0 * kSecond;
// Grid lines closer to the maximum than this are not drawn (the frame is there).
inline constexpr double kEdgeEpsilon = 1e-9;
// Upper bound of positions one axis can produce; protects against absurd counts.
inline constexpr int kMaxTicks = 10000;

enum class TimeUnit { None, Second, Minute, Hour, Day };

struct AxisStep {
    double step = 0;              // 0: no grid / no labels
    TimeUnit unit = TimeUnit::None;
    bool valid() const { return step > 0; }
};

struct Range {
    double min = -1;
    double max = 1;
    double span() const { return max - min; }
    bool operator==(const Range &o) const { return min == o.min && max == o.max; }
};

// The range that drawing uses: equal or inverted ends and non-finite values
// become a usable range (min .. min + 1, 0 .. 1) so nothing divides by zero.
Range usableRange(Range r);

// Step of a plain number axis for the raw step (max - min) / count:
// p = 10^k with p <= raw <= 10p, then the first of p, 2.5p, 5p, 10p not below raw.
double numberStep(double rawStep);
// Step of a time axis (days): a raw step of a day or more is truncated to whole
// days; a smaller one is the first of 1,2,4,5,6,10,12,15,24,30 units (second,
// minute or hour, the unit grown by 60 until 30 units reach the raw step).
AxisStep timeStep(double rawStep);
// Step for a range cut into `count` intervals; invalid when count <= 0 or
// the range is empty, inverted or not finite.
AxisStep axisStep(Range r, int count, bool time);

// First position: step * round(min / step), lowered by one step when above min.
double startValue(double min, double step);
// Grid positions: start + step, start + 2 step, ... not above max - epsilon.
std::vector<double> gridPositions(Range r, double step);
// Label positions: as the grid, but the ends of the range are included.
std::vector<double> labelPositions(Range r, double step);

// Value <-> pixel inside a plot of width x height pixels (0 .. w-1, 0 .. h-1,
// y growing downwards). Results are not rounded and may lie outside the plot.
class Mapping {
public:
    Mapping(Range x, Range y, int width, int height);
    double xToPixel(double x) const;
    double yToPixel(double y) const;
    double pixelToX(double px) const;
    double pixelToY(double py) const;
    int width() const { return w_; }
    int height() const { return h_; }
    Range x() const { return x_; }
    Range y() const { return y_; }

private:
    Range x_, y_;
    int w_, h_;
};

// Clips the segment to [x0, x1] x [y0, y1]; nullopt when nothing is left.
std::optional<QLineF> clipLine(QLineF line, double x0, double y0, double x1, double y1);

enum class LineMode { Default = 0, Steps = 1, Straight = 2 };

struct SeriesGeometry {
    std::vector<QLineF> lines;     // plot pixels, rounded, inside the plot
    std::vector<QPointF> markers;  // points inside the plot
};

// The drawing of one series: each point with its successor (the last with
// itself; a successor to the left is replaced by the point), as straight
// segments or as steps, clipped to the plot; with `extend`, a horizontal line
// from the last point to the right edge when that point lies in the plot.
// Pairs with a non-finite coordinate are left out.
SeriesGeometry seriesGeometry(const QPointF *points, int count, bool straight, bool extend,
                              const Mapping &map);

// Formats of the axis labels.
QString numberLabel(double value, int decimals);          // "%.<dec>f"
QString timeLabel(double dayValue, TimeUnit unit);        // "h:nn:ss", "h:nn", "h" or "dd"
int timeDecimals(TimeUnit unit);                          // 3, 2, 1 (0 for days)
QString statusText(double x, double y, bool timeAxis);    // " ( %f / %f ) " or " ( hh:nn:ss / %f ) "

// Readable axis labels (what the control draws; the formats above are the
// label rule's own and stay for callers that ask for them):
// Decimals that tell labels `step` apart: at least `wanted`, more when the
// step has a fraction ("0", "0.5", "1" rather than "0", "1", "1").
int labelDecimals(double step, int wanted);
// A time axis label: the date ("13.12", with the year when the range is
// longer than about a year) on a day step or at midnight, otherwise the
// time "hh:mm" ("hh:mm:ss" on a step of seconds).
QString axisTimeLabel(double dayValue, TimeUnit unit, Range range);
// Label intervals on an axis `length` pixels long whose labels need
// `labelLength` pixels each (gap included): `wanted` at least, more while
// they fit, at most 24.
int labelIntervals(int wanted, int length, int labelLength);

// Time of day from "hh:nn:ss" (seconds and minutes optional); "24..." is 1.
std::optional<double> parseTimeOfDay(const QString &text);

// Zoom of one axis. `low` and `high` are the rectangle's edges as offsets from
// the view minimum in axis units (low <= high). Zooming in gives
// (min + low, min + high), zooming out (min - low, max + span - high).
// nullopt when the result is not wider than kMinZoomSpan or not finite.
std::optional<Range> zoomAxis(Range view, double low, double high, bool zoomIn);

struct ZoomResult {
    Range x, y;
    bool xChanged = false;
    bool yChanged = false;
};
// Zoom by a mouse drag from `pressed` to `released` (plot pixels, clamped to
// the plot). Dragging right zooms x in, left out; dragging down zooms y in, up out.
ZoomResult zoomByDrag(const Mapping &map, QPointF pressed, QPointF released);

} // namespace graph
