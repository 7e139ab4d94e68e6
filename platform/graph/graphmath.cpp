/*
 * Numeric geometry for plots, keeping no state between calls. usableRange repairs degenerate
 * ranges, and axisStep picks a round tick step: numberStep for values, timeStep for times counted
 * in days with the time of day as the fraction. gridPositions and labelPositions lay ticks from
 * startValue. Mapping converts values to pixels and back, with y growing upwards in value but
 * downwards in pixels. seriesGeometry turns points into clipped pixel lines and markers through
 * clipLine. The label helpers format values and dates from day 1899-12-30, and zoomByDrag turns a
 * mouse drag into new axis ranges through zoomAxis.
 */
#include "platform/graph/graphmath.h"

#include <QtCore/QDate>

#include <algorithm>
#include <cmath>

namespace graph {

namespace {

// Comparisons of chosen steps with the raw step tolerate the rounding of
// products such as 2.5 * 0.1.
constexpr double kRelTol = 1e-9;

bool finite(double v) { return std::isfinite(v); }

double roundPixel(double v)
{
    // Pixels are whole numbers; values far outside any plot are left as they
    // are (clipping removes them) so that no integer conversion overflows.
    if (!finite(v) || std::fabs(v) > 1e9)
        return v;
    // Rounds to the nearest whole pixel.
    return std::round(v);
}

} // namespace

// Examples: {NaN, 5} gives {4, 5}, and {3, 3} or a reversed {5, 3} gives {3, 4}. NaN ends fail
// "r.max > r.min" and are handled the same way.
Range usableRange(Range r)
{
    if (!finite(r.min) && !finite(r.max))
        return {0, 1};
    if (!finite(r.min))
        return {r.max - 1, r.max};
    if (!finite(r.max) || !(r.max > r.min) || !finite(r.max - r.min))
        return {r.min, r.min + 1};
    // A span lost in the rounding of the ends is as good as none.
    if (r.min + (r.max - r.min) / 4 == r.min)
        return {r.min, r.min + 1};
    return r;
}

// The two guarded loops correct the rounding of log10 so that p <= raw <= 10p. The first of 1,
// 2.5, 5 or 10 times p that reaches raw wins. Example raw 0.3: p = 0.1, 0.1 and 0.25 fall short,
// so the result is 0.5. A result of 0 marks unusable input.
double numberStep(double raw)
{
    if (!finite(raw) || raw < 1e-300 || raw > 1e300)
        return 0;
    int k = int(std::floor(std::log10(raw)));
    double p = std::pow(10.0, k);
    for (int guard = 0; guard < 8 && p > raw; ++guard)
        p = std::pow(10.0, --k);
    for (int guard = 0; guard < 8 && 10 * p < raw; ++guard)
        p = std::pow(10.0, ++k);
    for (double f : {1.0, 2.5, 5.0, 10.0}) {
        if (f * p >= raw * (1 - kRelTol))
            return f * p;
    }
    return 10 * p;
}

// raw is in days; a day or more is taken as whole days. Below that the unit climbs from seconds to
// minutes to hours while 30 units stay short of raw. Example raw of 10 minutes: 30 s falls short,
// 30 min does not, so the unit is minutes and factor 10 gives {10 min, Minute}. Example raw of 20
// hours: factor 24 is reached and becomes one Day.
AxisStep timeStep(double raw)
{
    if (!finite(raw) || raw <= 0)
        return {};
    if (raw >= 1.0)
        return {std::floor(raw), TimeUnit::Day};
    double unit = kSecond;
    TimeUnit u = TimeUnit::Second;
    while (30 * unit < raw * (1 - kRelTol) && u != TimeUnit::Hour) {
        unit *= 60;
        u = (u == TimeUnit::Second) ? TimeUnit::Minute : TimeUnit::Hour;
    }
    for (int f : {1, 2, 4, 5, 6, 10, 12, 15, 24, 30}) {
        const double s = f * unit;
        if (s >= raw * (1 - kRelTol)) {
            // 24 hours is a whole day: label it as such.
            if (u == TimeUnit::Hour && f >= 24)
                return {1.0, TimeUnit::Day};
            return {s, u};
        }
    }
    return {30 * unit, u};
}

// The step aims at count intervals. Example: range 0..10 with count 4 gives raw 2.5, which
// numberStep keeps as 2.5.
AxisStep axisStep(Range r, int count, bool time)
{
    if (count <= 0 || !finite(r.min) || !finite(r.max) || !(r.max > r.min))
        return {};
    const double raw = (r.max - r.min) / count;
    if (time)
        return timeStep(raw);
    const double s = numberStep(raw);
    return s > 0 ? AxisStep{s, TimeUnit::None} : AxisStep{};
}

// Gives the largest multiple of step not above min. Example step 2.5: min 3.7 gives 2.5, and min
// 4.0 rounds to 5, which is above min, so it also gives 2.5.
double startValue(double min, double step)
{
    if (!(step > 0) || !finite(min) || !finite(step))
        return min;
    double s = step * std::round(min / step);
    if (s > min)
        s -= step;
    return s;
}

namespace {

std::vector<double> positions(Range r, double step, int firstK, bool includeEnds)
{
    std::vector<double> out;
    if (!(step > 0) || !finite(step) || !finite(r.min) || !finite(r.max) || !(r.max > r.min))
        return out;
    const double span = r.max - r.min;
    // Refuses steps that would need more than kMaxTicks ticks.
    if (span / step > kMaxTicks)
        return out;
    const double s = startValue(r.min, step);
    if (s + step == s)   // step below the resolution of the values
        return out;
    // The tolerance lets a tick that is off an end only by rounding still count as on it.
    const double eps = std::min(kEdgeEpsilon, span * 1e-6);
    // Example range 0..10, step 2.5: grid (k from 1, ends excluded) gives 2.5, 5, 7.5, and labels
    // (k from 0, ends included) give 0, 2.5, 5, 7.5, 10.
    for (int k = firstK; k <= kMaxTicks + 2; ++k) {
        const double v = s + k * step;
        if (includeEnds) {
            if (v > r.max + eps)
                break;
            if (v >= r.min - eps)
                out.push_back(v);
        } else {
            if (v > r.max - eps)
                break;
            out.push_back(v);
        }
    }
    return out;
}

} // namespace

std::vector<double> gridPositions(Range r, double step) { return positions(r, step, 1, false); }

std::vector<double> labelPositions(Range r, double step) { return positions(r, step, 0, true); }

// Negative sizes become 0, and both ranges pass through usableRange so that each has max above
// min.
Mapping::Mapping(Range x, Range y, int width, int height)
    : x_(usableRange(x)), y_(usableRange(y)), w_(std::max(0, width)), h_(std::max(0, height))
{
}

// Maps min to pixel 0 and max to w-1. Example: width 101, range 0..10, x = 5 gives 50. A width of
// 0 or 1 maps everything to 0.
double Mapping::xToPixel(double x) const
{
    if (w_ <= 1)
        return 0;
    return (x - x_.min) * (w_ - 1) / x_.span();
}

// Flipped: min lands on the bottom row h-1 and max on row 0.
double Mapping::yToPixel(double y) const
{
    if (h_ <= 1)
        return 0;
    return (h_ - 1) - (y - y_.min) * (h_ - 1) / y_.span();
}

// These are the inverses of the two mappings above, with the same guards for widths and heights of
// 0 or 1.
double Mapping::pixelToX(double px) const
{
    if (w_ <= 1)
        return x_.min;
    return x_.min + px * x_.span() / (w_ - 1);
}

double Mapping::pixelToY(double py) const
{
    if (h_ <= 1)
        return y_.min;
    return y_.min + ((h_ - 1) - py) * y_.span() / (h_ - 1);
}

// Gives nothing for non-finite ends, an inverted rectangle, or a line wholly outside it.
std::optional<QLineF> clipLine(QLineF line, double x0, double y0, double x1, double y1)
{
    double ax = line.x1(), ay = line.y1(), bx = line.x2(), by = line.y2();
    if (!finite(ax) || !finite(ay) || !finite(bx) || !finite(by) || x1 < x0 || y1 < y0)
        return std::nullopt;
    // Liang-Barsky.
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0, t1 = 1;
    // The entries are the left, right, top and bottom edges in that order. p == 0 means the line
    // runs parallel to that edge, and then q < 0 puts it outside. t0 grows at entering edges and
    // t1 shrinks at leaving ones.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return std::nullopt;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return std::nullopt;
            t1 = std::min(t1, t);
        }
    }
    QLineF out(ax + t0 * dx, ay + t0 * dy, ax + t1 * dx, ay + t1 * dy);
    // Keep the clipped ends exactly on the rectangle despite rounding.
    auto clampX = [&](double v) { return std::clamp(v, x0, x1); };
    auto clampY = [&](double v) { return std::clamp(v, y0, y1); };
    return QLineF(clampX(out.x1()), clampY(out.y1()), clampX(out.x2()), clampY(out.y2()));
}

SeriesGeometry seriesGeometry(const QPointF *points, int count, bool straight, bool extend,
                              const Mapping &map)
{
    // Markers are only the points that fall inside the plot. Lines are clipped to it and rounded,
    // and those of zero length are dropped.
    SeriesGeometry g;
    if (!points || count <= 0 || map.width() <= 0 || map.height() <= 0)
        return g;
    const double right = map.width() - 1, bottom = map.height() - 1;
    auto toPixel = [&](QPointF v) {
        return QPointF(roundPixel(map.xToPixel(v.x())), roundPixel(map.yToPixel(v.y())));
    };
    auto ok = [](QPointF p) { return finite(p.x()) && finite(p.y()); };
    auto inside = [&](QPointF p) {
        return ok(p) && p.x() >= 0 && p.x() <= right && p.y() >= 0 && p.y() <= bottom;
    };
    auto add = [&](QPointF a, QPointF b) {
        const auto c = clipLine(QLineF(a, b), 0, 0, right, bottom);
        if (!c)
            return;
        const QLineF r(std::round(c->x1()), std::round(c->y1()), std::round(c->x2()),
                       std::round(c->y2()));
        if (r.p1() != r.p2())   // a pair with itself shows nothing
            g.lines.push_back(r);
    };

    for (int i = 0; i < count; ++i) {
        const QPointF a = points[i];
        // The last point pairs with itself and yields only its marker.
        QPointF b = (i + 1 < count) ? points[i + 1] : a;
        if (!ok(a))
            continue;
        // A next point lying left of this one collapses the pair, so nothing is drawn back towards
        // the left.
        if (ok(b) && b.x() < a.x())
            b = a;
        const QPointF pa = toPixel(a);
        if (ok(pa) && inside(pa))
            g.markers.push_back(pa);
        if (!ok(b))
            continue;
        const QPointF pb = toPixel(b);
        if (!ok(pa) || !ok(pb))
            continue;
        if (straight) {
            add(pa, pb);
        } else {
            // Stepped mode: first horizontal at the old value, then vertical to the new one.
            add(pa, QPointF(pb.x(), pa.y()));
            add(QPointF(pb.x(), pa.y()), pb);
        }
    }
    // Extends the last point horizontally to the right edge when it lies inside the plot.
    if (extend) {
        const QPointF last = points[count - 1];
        if (ok(last)) {
            const QPointF pl = toPixel(last);
            if (inside(pl) && pl.x() < right)
                g.lines.emplace_back(pl, QPointF(right, pl.y()));
        }
    }
    return g;
}

QString numberLabel(double value, int decimals)
{
    // Example: -0.004 with 2 decimals is below 0.005 and prints "0.00", not "-0.00".
    decimals = std::clamp(decimals, 0, 15);
    // A value within rounding of zero is shown without a minus sign.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    return QString::asprintf("%.*f", decimals, value);
}

namespace {

struct DayTime {
    qint64 day = 0;
    int sec = 0;   // second of the day
};

// Rounds to the nearest second. A negative remainder is moved into the previous day: -0.25 gives
// total -21600, which becomes day -1, second 64800. Non-finite values and values beyond 1e7 days
// give day 0, second 0.
DayTime splitDayValue(double v)
{
    if (!finite(v) || std::fabs(v) > 1e7)
        return {};
    const qint64 total = std::llround(v * 86400.0);
    qint64 day = total / 86400;
    qint64 sec = total % 86400;
    if (sec < 0) {
        sec += 86400;
        --day;
    }
    return {day, int(sec)};
}

} // namespace

// Day gives the two-digit day of the month; Hour gives the bare hour; Minute gives "h:mm";
// anything else gives "h:mm:ss".
QString timeLabel(double v, TimeUnit unit)
{
    const DayTime t = splitDayValue(v);
    const int h = t.sec / 3600, m = t.sec / 60 % 60, s = t.sec % 60;
    switch (unit) {
    case TimeUnit::Day:
        return QString::asprintf("%02d", QDate(1899, 12, 30).addDays(t.day).day());
    case TimeUnit::Hour:
        return QString::number(h);
    case TimeUnit::Minute:
        return QString::asprintf("%d:%02d", h, m);
    case TimeUnit::Second:
    case TimeUnit::None:
        break;
    }
    return QString::asprintf("%d:%02d:%02d", h, m, s);
}

// Gives the fewest decimals, from wanted up to 10, that show step exactly within a relative 1e-6.
// Example step 2.5 with wanted 0: 2.5 is not whole and 25 is, so 1. A wanted value above 10 comes
// back as it is.
int labelDecimals(double step, int wanted)
{
    int d = std::clamp(wanted, 0, 15);
    if (!(step > 0) || !std::isfinite(step))
        return d;
    while (d < 10) {
        const double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled))
            break;
        ++d;
    }
    return d;
}

QString axisTimeLabel(double v, TimeUnit unit, Range range)
{
    const DayTime t = splitDayValue(v);
    const QDate date = QDate(1899, 12, 30).addDays(t.day);
    // The year is shown once the range spans more than 330 days.
    const bool withYear = range.span() > 330;
    // Day steps and midnight ticks show the date rather than the time.
    if (unit == TimeUnit::Day || t.sec == 0)
        return date.toString(withYear ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM"));
    const int h = t.sec / 3600, m = t.sec / 60 % 60, s = t.sec % 60;
    if (unit == TimeUnit::Second)
        return QString::asprintf("%02d:%02d:%02d", h, m, s);
    return QString::asprintf("%02d:%02d", h, m);
}

// Never fewer than wanted, and at most 24 unless wanted is larger. Example: wanted 5, length 600,
// label 40 gives 15; a length of 2000 would give 50, cut to 24.
int labelIntervals(int wanted, int length, int labelLength)
{
    const int fit = labelLength > 0 ? length / labelLength : 0;
    return std::clamp(std::max(wanted, fit), std::max(wanted, 1), std::max(wanted, 24));
}

int timeDecimals(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Second: return 3;
    case TimeUnit::Minute: return 2;
    case TimeUnit::Hour: return 1;
    default: return 0;
    }
}

// On a time axis only the time of day of x is shown; the date is dropped.
QString statusText(double x, double y, bool timeAxis)
{
    if (!timeAxis)
        return QString::asprintf(" ( %f / %f ) ", x, y);
    const DayTime t = splitDayValue(x);
    return QString::asprintf(" ( %02d:%02d:%02d ", t.sec / 3600, t.sec / 60 % 60, t.sec % 60)
         + QString::asprintf("/ %f ) ", y);
}

std::optional<double> parseTimeOfDay(const QString &text)
{
    const QString t = text.trimmed();
    // Any text starting with "24", "24:30" included, is the whole day 1.0.
    if (t.startsWith(QLatin1String("24")))
        return 1.0;
    // The forms are "h", "h:m" or "h:m:s". Each part is a non-negative number and may have a
    // fraction, with h below 24 and m and s below 60. Example "6:30" gives 23400 / 86400 ≈ 0.2708.
    const QStringList parts = t.split(QLatin1Char(':'));
    if (t.isEmpty() || parts.size() > 3)
        return std::nullopt;
    double v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || v[i] < 0)
            return std::nullopt;
    }
    if (v[0] >= 24 || v[1] >= 60 || v[2] >= 60)
        return std::nullopt;
    return (v[0] * 3600 + v[1] * 60 + v[2]) / 86400.0;
}

std::optional<Range> zoomAxis(Range view, double low, double high, bool zoomIn)
{
    if (low > high)
        std::swap(low, high);
    // low and high are offsets from view.min. Example view 0..100, low 20, high 60: zooming in
    // gives 20..60; zooming out gives -20..140, so the old view would shrink back into the dragged
    // span.
    Range r = zoomIn ? Range{view.min + low, view.min + high}
                     : Range{view.min - low, view.max + view.span() - high};
    if (!finite(r.min) || !finite(r.max) || !(r.max - r.min > kMinZoomSpan))
        return std::nullopt;
    return r;
}

ZoomResult zoomByDrag(const Mapping &map, QPointF pressed, QPointF released)
{
    ZoomResult z{map.x(), map.y()};
    const int w = map.width(), h = map.height();
    if (w <= 1 || h <= 1)
        return z;
    // Drag ends are clamped into the plot, and non-finite coordinates become 0.
    auto clampPt = [&](QPointF p) {
        return QPointF(std::clamp(finite(p.x()) ? p.x() : 0.0, 0.0, double(w - 1)),
                       std::clamp(finite(p.y()) ? p.y() : 0.0, 0.0, double(h - 1)));
    };
    pressed = clampPt(pressed);
    released = clampPt(released);

    const double sx = map.x().span() / (w - 1);
    const double left = std::min(pressed.x(), released.x()) * sx;
    const double right = std::max(pressed.x(), released.x()) * sx;
    // A rightward drag zooms in, a leftward one zooms out. A click without movement gives a zero
    // span, which zoomAxis refuses, so the range and its flag stay as they were.
    if (auto r = zoomAxis(map.x(), left, right, released.x() >= pressed.x())) {
        z.x = *r;
        z.xChanged = true;
    }
    // Offsets upwards from the bottom of the plot.
    const double sy = map.y().span() / (h - 1);
    const double low = (h - 1 - std::max(pressed.y(), released.y())) * sy;
    const double high = (h - 1 - std::min(pressed.y(), released.y())) * sy;
    // Pixel y grows downwards, so a downward drag zooms in on y.
    if (auto r = zoomAxis(map.y(), low, high, released.y() >= pressed.y())) {
        z.y = *r;
        z.yChanged = true;
    }
    return z;
}

} // namespace graph
