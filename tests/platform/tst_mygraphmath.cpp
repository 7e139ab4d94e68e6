// Arithmetic of the graph control: axis steps, positions, mapping, clipping,
// series geometry, labels, time parsing and mouse zoom.

#include "platform/graph/graphmath.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

using namespace graph;

// Checks the pure arithmetic behind a graph control through Qt Test's data-driven slots. Each
// X_data slot fills a table of named rows, and the matching X slot fetches one row at a time and
// compares the graph function's result with the expected columns. Floating results go through
// near, and vector results become text through list or lines, so a failing row prints both sides
// readably. The rows share no state; the mapping, geometry and zoom tests each build a Mapping
// first and hand it to the code under test. Time values are day numbers, with kHour, kMinute and
// kSecond as fractions of a day.
Q_DECLARE_METATYPE(graph::TimeUnit)

namespace {
// Quiet NaN and infinity feed the rows that check how non-finite input is treated.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The tolerance is relative, 1e-9 times |b|, but never smaller than an absolute 1e-9 when |b| is
// at most 1. For b = 45000 the allowed difference is 4.5e-5. A NaN on either side makes the
// comparison false, so no row can expect NaN through near.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// Prints each value with 12 significant digits, separated by single spaces. 45000.25 stays
// "45000.25", and an empty vector gives the empty string that the "" rows expect.
QString list(const std::vector<double> &v)
{
    QStringList s;
    for (double d : v)
        s << QString::number(d, 'g', 12);
    return s.join(QLatin1Char(' '));
}

// Writes each segment as "x1,y1-x2,y2" and joins them with spaces. The expected strings in
// clip_data and geometry_data use exactly this form, in the order the segments come back.
QString lines(const std::vector<QLineF> &v)
{
    QStringList s;
    for (const QLineF &l : v)
        s << QStringLiteral("%1,%2-%3,%4").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2());
    return s.join(QLatin1Char(' '));
}
} // namespace

// Qt Test runs each private slot as a test function. A slot named X_data is taken as the data
// table for X and is not run on its own.
class TestMyGraphMath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberStep_data();
    void numberStep();
    void axisStep_data();
    void axisStep();
    void positions_data();
    void positions();
    void usableRange_data();
    void usableRange();
    void mapping_data();
    void mapping();
    void clip_data();
    void clip();
    void geometry_data();
    void geometry();
    void geometryStaysInPlot_data();
    void geometryStaysInPlot();
    void labels_data();
    void labels();
    void parseTime_data();
    void parseTime();
    void zoom_data();
    void zoom();
    void readableLabels_data();
    void readableLabels();
};

void TestMyGraphMath::numberStep_data()
{
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("step");
    // The expected steps are the smallest of 1, 2.5 or 5 times a power of ten that is not below
    // raw. For 0.7 the candidates are 0.1, 0.25, 0.5 and 1, so 1 is picked; 12 skips 10 and lands
    // on 25.
    QTest::newRow("0.7 -> 1 (p = 0.1)") << 0.7 << 1.0;
    QTest::newRow("exact power") << 0.1 << 0.1;
    QTest::newRow("exact 2.5p") << 0.25 << 0.25;
    QTest::newRow("just above 2.5p") << 0.26 << 0.5;
    QTest::newRow("3 -> 5") << 3.0 << 5.0;
    QTest::newRow("12 -> 25") << 12.0 << 25.0;
    QTest::newRow("one") << 1.0 << 1.0;
    QTest::newRow("1000") << 1000.0 << 1000.0;
    QTest::newRow("small") << 0.0013 << 0.0025;
    QTest::newRow("large") << 7e5 << 1e6;
    // Zero, negatives, NaN, infinity and even the positive denormal all expect 0, meaning no
    // usable step.
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative") << -1.0 << 0.0;
    QTest::newRow("NaN") << kNaN << 0.0;
    QTest::newRow("inf") << kInf << 0.0;
    QTest::newRow("denormal") << 1e-310 << 0.0;
}

void TestMyGraphMath::numberStep()
{
    QFETCH(double, raw);
    QFETCH(double, step);
    // The message repeats the call so a failing row shows the actual step; an expected 0 must be
    // met within 1e-9.
    QVERIFY2(near(graph::numberStep(raw), step), qPrintable(QString::number(graph::numberStep(raw))));
}

void TestMyGraphMath::axisStep_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("time");
    QTest::addColumn<double>("step");
    QTest::addColumn<TimeUnit>("unit");
    const TimeUnit N = TimeUnit::None;
    // Non-time rows follow numberStep of span/count: 7/10 = 0.7 becomes 1, and 2/2 = 1 stays 1.
    QTest::newRow("0..7 / 10") << 0.0 << 7.0 << 10 << false << 1.0 << N;
    QTest::newRow("-1..1 / 2") << -1.0 << 1.0 << 2 << false << 1.0 << N;
    // Time rows expect whole time units instead. One hour over 10 is exactly 6 minutes. 30 s over
    // 10 is 3 s but becomes 4 s, and 17 days over 10 is 1.7 days but becomes 1 day. 1 s over 10
    // still gives one second, the finest step these rows ask for.
    QTest::newRow("hour / 10 -> 6 min") << 0.5 << 0.5 + kHour << 10 << true << 6 * kMinute << TimeUnit::Minute;
    QTest::newRow("17 days / 10 -> 1 day") << 45000.0 << 45017.0 << 10 << true << 1.0 << TimeUnit::Day;
    QTest::newRow("month / 10 -> 3 days") << 45000.0 << 45031.0 << 10 << true << 3.0 << TimeUnit::Day;
    QTest::newRow("day / 24 -> 1 h") << 45000.0 << 45001.0 << 24 << true << kHour << TimeUnit::Hour;
    QTest::newRow("day / 4 -> 6 h") << 45000.0 << 45001.0 << 4 << true << 6 * kHour << TimeUnit::Hour;
    QTest::newRow("30 s / 10 -> 4 s") << 0.0 << 30 * kSecond << 10 << true << 4 * kSecond << TimeUnit::Second;
    QTest::newRow("2 min / 10 -> 12 s") << 0.0 << 2 * kMinute << 10 << true << 12 * kSecond << TimeUnit::Second;
    QTest::newRow("10 min / 10 -> 1 min") << 0.0 << 10 * kMinute << 10 << true << kMinute << TimeUnit::Minute;
    QTest::newRow("20 h / 1 -> a day") << 0.0 << 20 * kHour << 1 << true << 1.0 << TimeUnit::Day;
    QTest::newRow("1 s / 10 -> 1 s") << 0.0 << kSecond << 10 << true << kSecond << TimeUnit::Second;
    // Non-positive counts, empty or inverted ranges and non-finite ends all expect step 0 with
    // TimeUnit::None, whether or not time is set.
    QTest::newRow("count 0: none") << 0.0 << 7.0 << 0 << false << 0.0 << N;
    QTest::newRow("negative count: none") << 0.0 << 7.0 << -3 << false << 0.0 << N;
    QTest::newRow("equal ends: none") << 5.0 << 5.0 << 10 << false << 0.0 << N;
    QTest::newRow("inverted: none") << 7.0 << 0.0 << 10 << false << 0.0 << N;
    QTest::newRow("inverted time: none") << 1.0 << 0.0 << 10 << true << 0.0 << N;
    QTest::newRow("NaN end: none") << kNaN << 1.0 << 10 << false << 0.0 << N;
    QTest::newRow("inf end: none") << 0.0 << kInf << 10 << true << 0.0 << N;
}

void TestMyGraphMath::axisStep()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, count);
    QFETCH(bool, time);
    QFETCH(double, step);
    QFETCH(TimeUnit, unit);
    const AxisStep s = graph::axisStep({min, max}, count, time);
    // The message uses 15 significant digits because time steps such as 6 minutes are small
    // fractions of a day.
    QVERIFY2(near(s.step, step), qPrintable(QString::number(s.step, 'g', 15)));
    QCOMPARE(s.unit, unit);
}

void TestMyGraphMath::positions_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("labels");
    // Grid lines are the step multiples strictly inside the range, while labels are those within
    // it, ends included. For 0..7 the grid drops the 0 and 7 that the labels keep.
    QTest::newRow("0..7 step 1") << 0.0 << 7.0 << 1.0 << "1 2 3 4 5 6" << "0 1 2 3 4 5 6 7";
    QTest::newRow("-1..1 step 0.25") << -1.0 << 1.0 << 0.25 << "-0.75 -0.5 -0.25 0 0.25 0.5 0.75"
                                     << "-1 -0.75 -0.5 -0.25 0 0.25 0.5 0.75 1";
    // 0.6..2.9 has no multiple at either end, so grid and labels agree on 1 and 2. For -0.5..2
    // only the top end, 2, is a multiple, and it shows up among the labels alone.
    QTest::newRow("start rounded up is lowered") << 0.6 << 2.9 << 1.0 << "1 2" << "1 2";
    QTest::newRow("negative half") << -0.5 << 2.0 << 1.0 << "0 1" << "0 1 2";
    QTest::newRow("day numbers, 6 h") << 45000.1 << 45001.0 << 0.25 << "45000.25 45000.5 45000.75"
                                      << "45000.25 45000.5 45000.75 45001";
    // Empty or inverted ranges, and steps that are zero, negative or NaN, give no positions at
    // all.
    QTest::newRow("inverted: nothing") << 7.0 << 0.0 << 1.0 << "" << "";
    QTest::newRow("equal: nothing") << 3.0 << 3.0 << 1.0 << "" << "";
    QTest::newRow("zero step: nothing") << 0.0 << 7.0 << 0.0 << "" << "";
    QTest::newRow("negative step: nothing") << 0.0 << 7.0 << -1.0 << "" << "";
    QTest::newRow("NaN step: nothing") << 0.0 << 7.0 << kNaN << "" << "";
    // A step of 1e-9 over a span of 1 would ask for about a billion positions; the expected answer
    // is none.
    QTest::newRow("too many: nothing") << 0.0 << 1.0 << 1e-9 << "" << "";
    // Near 1e20 adjacent doubles lie 16384 apart, so adding a step of 1000 to a position leaves it
    // unchanged; the row expects an empty list.
    QTest::newRow("step below resolution: nothing") << 1e20 << 1e20 + 65536 << 1000.0 << "" << "";
}

void TestMyGraphMath::positions()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, step);
    QFETCH(QString, grid);
    QFETCH(QString, labels);
    // Both lists are compared as text, so a value off in the 12th significant digit already fails.
    QCOMPARE(list(gridPositions({min, max}, step)), grid);
    QCOMPARE(list(labelPositions({min, max}, step)), labels);
}

void TestMyGraphMath::usableRange_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("umin");
    QTest::addColumn<double>("umax");
    QTest::newRow("normal") << -1.0 << 1.0 << -1.0 << 1.0;
    // Each unusable range expects one unit next to the end that still makes sense. Equal or
    // inverted ends keep min and set max to min + 1, a NaN min becomes max - 1, and two NaNs give
    // 0..1.
    QTest::newRow("equal") << 5.0 << 5.0 << 5.0 << 6.0;
    QTest::newRow("inverted") << 7.0 << 2.0 << 7.0 << 8.0;
    QTest::newRow("NaN max") << 2.0 << kNaN << 2.0 << 3.0;
    QTest::newRow("NaN min") << kNaN << 2.0 << 1.0 << 2.0;
    QTest::newRow("both NaN") << kNaN << kNaN << 0.0 << 1.0;
    // Here max - min overflows to infinity and counts as unusable. -1e308 + 1 rounds back to
    // -1e308, so both expected ends are equal.
    QTest::newRow("span overflows") << -1e308 << 1e308 << -1e308 << -1e308 + 1;
    // 1e20 + 1 is the same double as 1e20, so the input is already an empty range and the expected
    // ends are equal too.
    QTest::newRow("span lost in rounding") << 1e20 << 1e20 + 1 << 1e20 << 1e20 + 1;
}

void TestMyGraphMath::usableRange()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, umin);
    QFETCH(double, umax);
    const Range r = graph::usableRange({min, max});
    QCOMPARE(r.min, umin);
    QCOMPARE(r.max, umax);
    // The rule every result keeps: max lies above min, unless min is so large that adding 1 does
    // not change it, as in the last two rows.
    QVERIFY(r.max > r.min || r.min + 1 == r.min);
}

void TestMyGraphMath::mapping_data()
{
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<double>("minY");
    QTest::addColumn<double>("maxY");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("px");
    QTest::addColumn<double>("py");
    // x 0..10 spans pixels 0..100 of a 101-wide plot, 0.1 per pixel. y is flipped, so -1 maps to
    // the bottom row 200 and 1 to row 0.
    QTest::newRow("origin") << 0.0 << 10.0 << -1.0 << 1.0 << 101 << 201 << 0.0 << -1.0 << 0.0 << 200.0;
    QTest::newRow("far corner") << 0.0 << 10.0 << -1.0 << 1.0 << 101 << 201 << 10.0 << 1.0 << 100.0 << 0.0;
    QTest::newRow("middle") << 0.0 << 10.0 << -1.0 << 1.0 << 101 << 201 << 5.0 << 0.0 << 50.0 << 100.0;
    // Values outside the ranges are not clamped: x 20 lands at pixel 200 and y -3 at row 400.
    QTest::newRow("outside") << 0.0 << 10.0 << -1.0 << 1.0 << 101 << 201 << 20.0 << -3.0 << 200.0 << 400.0;
    // With 241 pixels one day covers 240 columns, so noon is column 120. y 25 of 0..100 over 101
    // rows is row 75 from the top.
    QTest::newRow("day numbers") << 45000.0 << 45001.0 << 0.0 << 100.0 << 241 << 101 << 45000.5 << 25.0
                                 << 120.0 << 75.0;
    // The expected pixels fit the ends being widened to 5..6 as usableRange does: 5.5 is halfway,
    // column 5 of 0..10.
    QTest::newRow("equal x ends") << 5.0 << 5.0 << 0.0 << 1.0 << 11 << 11 << 5.5 << 0.5 << 5.0 << 5.0;
    // With one pixel or none there is no span to map onto, and every value expects pixel 0.
    QTest::newRow("one pixel wide") << 0.0 << 10.0 << 0.0 << 1.0 << 1 << 1 << 7.0 << 0.5 << 0.0 << 0.0;
    QTest::newRow("zero size") << 0.0 << 10.0 << 0.0 << 1.0 << 0 << 0 << 7.0 << 0.5 << 0.0 << 0.0;
}

void TestMyGraphMath::mapping()
{
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(double, minY);
    QFETCH(double, maxY);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, px);
    QFETCH(double, py);
    const Mapping m({minX, maxX}, {minY, maxY}, w, h);
    QVERIFY2(near(m.xToPixel(x), px), qPrintable(QString::number(m.xToPixel(x))));
    QVERIFY2(near(m.yToPixel(y), py), qPrintable(QString::number(m.yToPixel(y))));
    // The round trip back from pixels is only checked where the plot has at least two pixels each
    // way; smaller plots need only give finite values from the inverse.
    if (w > 1 && h > 1) {
        QVERIFY(near(m.pixelToX(px), x));
        QVERIFY(near(m.pixelToY(py), y));
    } else {
        QVERIFY(std::isfinite(m.pixelToX(px)) && std::isfinite(m.pixelToY(py)));
    }
}

void TestMyGraphMath::clip_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<QString>("clipped");   // empty: nothing left
    // Rectangle 0..10 x 0..10.
    QTest::newRow("inside") << QLineF(1, 1, 9, 9) << "1,1-9,9";
    // Segments reaching past the rectangle are cut at its edges. The diagonal enters and leaves
    // exactly through two corners.
    QTest::newRow("crossing horizontally") << QLineF(-5, 5, 15, 5) << "0,5-10,5";
    QTest::newRow("diagonal through corners") << QLineF(-10, -10, 20, 20) << "0,0-10,10";
    QTest::newRow("outside") << QLineF(11, 0, 20, 10) << "";
    QTest::newRow("vertical above") << QLineF(5, -20, 5, -1) << "";
    // A zero-length segment counts as a point and is kept only inside the rectangle.
    QTest::newRow("point inside") << QLineF(3, 3, 3, 3) << "3,3-3,3";
    QTest::newRow("point outside") << QLineF(30, 3, 30, 3) << "";
    // An end at 1e300 is still finite and is cut back to x 10, while an end that is NaN or
    // infinite drops the whole segment.
    QTest::newRow("huge") << QLineF(5, 5, 1e300, 5) << "5,5-10,5";
    QTest::newRow("NaN") << QLineF(kNaN, 5, 5, 5) << "";
    QTest::newRow("inf") << QLineF(0, 5, kInf, 5) << "";
}

void TestMyGraphMath::clip()
{
    QFETCH(QLineF, line);
    QFETCH(QString, clipped);
    const auto c = clipLine(line, 0, 0, 10, 10);
    // An empty result, tested through the conversion to bool, prints as an empty string to match
    // the "" rows.
    QCOMPARE(c ? lines({*c}) : QString(), clipped);
}

void TestMyGraphMath::geometry_data()
{
    // Plot 11 x 11 pixels over x 0..10, y 0..10: value v is pixel v across, 10 - v down.
    QTest::addColumn<QList<QPointF>>("points");
    // straight draws direct segments between points instead of steps, and extend continues the
    // last value to the right edge, as the rows below show.
    QTest::addColumn<bool>("straight");
    QTest::addColumn<bool>("extend");
    QTest::addColumn<QString>("lines");
    // The number of points drawn as markers. Points outside the plot or not finite get none.
    QTest::addColumn<int>("markers");
    const double n = kNaN;
    QTest::newRow("empty") << QList<QPointF>{} << false << true << "" << 0;
    QTest::newRow("one point") << QList<QPointF>{{3, 4}} << false << false << "" << 1;
    // The extension runs from the point's pixel (3, 6), level 10 - 4 = 6, to the right edge 10. A
    // point outside the plot gets neither line nor marker.
    QTest::newRow("one point extended") << QList<QPointF>{{3, 4}} << false << true << "3,6-10,6" << 1;
    QTest::newRow("one point outside, extended") << QList<QPointF>{{3, 40}} << false << true << "" << 0;
    // Steps draw a horizontal segment at the old level up to the next x, then a vertical one to
    // the new level: (0,0) to (5,10) gives 0,10-5,10 and 5,10-5,0.
    QTest::newRow("steps") << QList<QPointF>{{0, 0}, {5, 10}, {8, 4}} << false << false
                           << "0,10-5,10 5,10-5,0 5,0-8,0 8,0-8,6" << 3;
    QTest::newRow("straight") << QList<QPointF>{{0, 0}, {5, 10}, {8, 4}} << true << false
                              << "0,10-5,0 5,0-8,6" << 3;
    QTest::newRow("steps extended") << QList<QPointF>{{0, 0}, {5, 10}} << false << true
                                    << "0,10-5,10 5,10-5,0 5,0-10,0" << 2;
    // The segment from (6,2) back to (2,8) runs leftward and is left out. Both neighbouring
    // segments stay, and all four points keep their markers.
    QTest::newRow("successor to the left shows nothing")
        << QList<QPointF>{{0, 0}, {6, 2}, {2, 8}, {9, 9}} << true << false << "0,10-6,8 2,2-9,1" << 4;
    // The NaN point removes the segments on both its sides and its own marker, leaving two
    // separate pieces.
    QTest::newRow("NaN value leaves a gap")
        << QList<QPointF>{{0, 1}, {2, 1}, {4, n}, {6, 3}, {8, 3}} << false << false
        << "0,9-2,9 6,7-8,7" << 4;
    QTest::newRow("inf value leaves a gap")
        << QList<QPointF>{{0, 1}, {2, kInf}, {4, 1}, {6, 1}} << true << false << "4,9-6,9" << 3;
    // The straight line from pixel (0,5) to (4,-5) crosses the top edge halfway, at (2,0). Only
    // the first point is inside, hence one marker.
    QTest::newRow("clipped at the top") << QList<QPointF>{{0, 5}, {4, 15}} << true << false
                                        << "0,5-2,0" << 1;
    QTest::newRow("huge values clipped") << QList<QPointF>{{0, 5}, {1e200, 5}} << true << false
                                         << "0,5-10,5" << 1;
    QTest::newRow("left of the plot") << QList<QPointF>{{-20, 5}, {-10, 5}} << false << true << "" << 0;
    // With the last point clipped away nothing is extended, though extend is set. An end exactly
    // on the right edge is inside and keeps its marker, and only the one horizontal line is
    // expected.
    QTest::newRow("last point clipped: no extension") << QList<QPointF>{{0, 5}, {20, 5}} << true << true
                                                      << "0,5-10,5" << 1;
    QTest::newRow("last point at right edge") << QList<QPointF>{{0, 5}, {10, 5}} << false << true
                                              << "0,5-10,5" << 2;
}

void TestMyGraphMath::geometry()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(bool, straight);
    QFETCH(bool, extend);
    QFETCH(QString, lines);
    QFETCH(int, markers);
    const Mapping m({0, 10}, {0, 10}, 11, 11);
    const SeriesGeometry g = seriesGeometry(points.data(), int(points.size()), straight, extend, m);
    QCOMPARE(::lines(g.lines), lines);
    QCOMPARE(int(g.markers.size()), markers);
}

void TestMyGraphMath::geometryStaysInPlot_data()
{
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<double>("minY");
    QTest::addColumn<double>("maxY");
    QTest::newRow("normal") << 0.0 << 100.0 << -50.0 << 50.0;
    QTest::newRow("zoomed in") << 40.0 << 41.0 << -1.0 << 1.0;
    QTest::newRow("equal x") << 10.0 << 10.0 << -50.0 << 50.0;
    QTest::newRow("inverted x") << 100.0 << 0.0 << -50.0 << 50.0;
    QTest::newRow("NaN range") << kNaN << kNaN << kNaN << 1.0;
}

void TestMyGraphMath::geometryStaysInPlot()
{
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(double, minY);
    QFETCH(double, maxY);
    // 200 points step 0.5 in x from -10, with y cycling through -90..90 in steps of 30 and every
    // point whose i divides by 3 scaled by 1e6. A NaN x and an extreme point close the series.
    std::vector<QPointF> pts;
    for (int i = 0; i < 200; ++i)
        pts.emplace_back(i * 0.5 - 10, (i % 7 - 3) * 30.0 * (i % 3 ? 1 : 1e6));
    pts.emplace_back(kNaN, 1);
    pts.emplace_back(1e308, -1e308);
    // Both drawing modes run with extension on over a 57 x 33 plot. Every segment end must lie
    // within pixels 0..56 and 0..32, on whole pixels, whatever the ranges, including inverted,
    // equal and NaN ones.
    for (bool straight : {false, true}) {
        const Mapping m({minX, maxX}, {minY, maxY}, 57, 33);
        const SeriesGeometry g = seriesGeometry(pts.data(), int(pts.size()), straight, true, m);
        for (const QLineF &l : g.lines) {
            for (QPointF p : {l.p1(), l.p2()}) {
                QVERIFY2(p.x() >= 0 && p.x() <= 56 && p.y() >= 0 && p.y() <= 32,
                         qPrintable(::lines({l})));
                QCOMPARE(p.x(), std::round(p.x()));
                QCOMPARE(p.y(), std::round(p.y()));
            }
        }
    }
}

void TestMyGraphMath::labels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The texts are built while the table is filled, so labels only compares ready strings.
    QTest::newRow("number 0 dec") << numberLabel(2.4, 0) << "2";
    QTest::newRow("number 2 dec") << numberLabel(-0.126, 2) << "-0.13";
    // A tiny negative that rounds to zero prints as "0.0", without a minus sign.
    QTest::newRow("no negative zero") << numberLabel(-1e-12, 1) << "0.0";
    // Any decimal count above 15 is cut to 15 places.
    QTest::newRow("decimals above 15 are limited") << numberLabel(1.0, 40) << "1.000000000000000";
    // The fraction after the day number is the time of day, so .5 plus 5 s reads 12:00:05. Minute
    // labels show the hour without a leading zero, hour labels show the hour only, and day labels
    // show the day of month with two digits.
    QTest::newRow("seconds") << timeLabel(45000.5 + 5 * kSecond, TimeUnit::Second) << "12:00:05";
    QTest::newRow("minutes") << timeLabel(45000 + 9 * kHour + 30 * kMinute, TimeUnit::Minute) << "9:30";
    QTest::newRow("hours") << timeLabel(45000.75, TimeUnit::Hour) << "18";
    QTest::newRow("day of month") << timeLabel(45000.0, TimeUnit::Day) << "15";   // 2023-03-15
    QTest::newRow("day of month, first") << timeLabel(2.0, TimeUnit::Day) << "01";  // 1900-01-01
    // 0.99999999 of a day is under a millisecond before midnight, and the expected label rounds it
    // to the next midnight. Likewise the day label just before a boundary already shows the next
    // day.
    QTest::newRow("rounding just below midnight") << timeLabel(0.99999999, TimeUnit::Second) << "0:00:00";
    QTest::newRow("just below a day boundary") << timeLabel(45000.9999999, TimeUnit::Day) << "16";
    // NaN reads as midnight.
    QTest::newRow("NaN") << timeLabel(kNaN, TimeUnit::Minute) << "0:00";
    // The status text shows both coordinates with six decimals between brackets and a slash. With
    // the time flag the first one is shown as a time of day instead, here 18:00 plus 61 s.
    QTest::newRow("status numbers") << statusText(1.5, -2.25, false) << " ( 1.500000 / -2.250000 ) ";
    QTest::newRow("status time") << statusText(45000.75 + 61 * kSecond, 3, true)
                                 << " ( 18:01:01 / 3.000000 ) ";
}

void TestMyGraphMath::labels()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestMyGraphMath::parseTime_data()
{
    QTest::addColumn<QString>("text");
    // Refused input is marked -1 because every accepted time lies in 0..1.
    QTest::addColumn<double>("value");   // -1: refused
    QTest::newRow("midnight") << "00:00:00" << 0.0;
    // Results are fractions of a day: 24 hours is 1.0 and 06:30 is 6.5/24. Seconds and minutes may
    // be left out.
    QTest::newRow("24 is a whole day") << "24:00:00" << 1.0;
    QTest::newRow("24 with anything") << "24" << 1.0;
    QTest::newRow("noon") << "12:00:00" << 0.5;
    QTest::newRow("no seconds") << "06:30" << (6.5 / 24);
    QTest::newRow("hours only") << "18" << 0.75;
    // Surrounding spaces are accepted. Hours above 24, 60 minutes, letters, empty text, more than
    // three parts and a minus sign are refused.
    QTest::newRow("spaces") << " 01:00:00 " << (1.0 / 24);
    QTest::newRow("25 hours") << "25:00:00" << -1.0;
    QTest::newRow("60 minutes") << "12:60" << -1.0;
    QTest::newRow("letters") << "ab:cd" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("four parts") << "1:2:3:4" << -1.0;
    QTest::newRow("negative") << "-1:00" << -1.0;
}

void TestMyGraphMath::parseTime()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const auto t = parseTimeOfDay(text);
    // The optional result must be empty for refused rows and hold the expected fraction otherwise.
    if (value < 0) {
        QVERIFY(!t);
    } else {
        QVERIFY(t);
        QVERIFY(near(*t, value));
    }
}

void TestMyGraphMath::zoom_data()
{
    QTest::addColumn<double>("spanX");   // x and y both run 0 .. span over 101 pixels
    QTest::addColumn<QPointF>("pressed");
    QTest::addColumn<QPointF>("released");
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<double>("minY");
    QTest::addColumn<double>("maxY");
    // Both axes run 0..10 over 101 pixels, 0.1 per pixel, with y flipped. Dragging right and down
    // from (20,30) to (60,70) selects x 2..6 and y 3..7.
    QTest::newRow("right and down zooms in") << 10.0 << QPointF(20, 30) << QPointF(60, 70)
                                             << 2.0 << 6.0 << 3.0 << 7.0;
    // Dragging the other way zooms out. The box x 2..6 leaves gaps of 2 and 4 inside 0..10, and
    // the expected ends are the old ends pushed out by those gaps, giving -2..14; y 3..7 likewise
    // gives -3..13.
    QTest::newRow("left and up zooms out") << 10.0 << QPointF(60, 70) << QPointF(20, 30)
                                           << -2.0 << 14.0 << -3.0 << 13.0;
    // Each axis follows its own direction: right zooms x in, while up zooms y out.
    QTest::newRow("right and up") << 10.0 << QPointF(20, 70) << QPointF(60, 30)
                                  << 2.0 << 6.0 << -3.0 << 13.0;
    // A click with no movement leaves both ranges as they were.
    QTest::newRow("a click changes nothing") << 10.0 << QPointF(40, 40) << QPointF(40, 40)
                                             << 0.0 << 10.0 << 0.0 << 10.0;
    // The release at (500,500) counts as the bottom right pixel (100,100), giving x 5..10 and y
    // 0..5.
    QTest::newRow("released outside is clamped") << 10.0 << QPointF(50, 50) << QPointF(500, 500)
                                                 << 5.0 << 10.0 << 0.0 << 5.0;
    // One hour over 101 pixels: one pixel is 36 s.
    QTest::newRow("hour: 1 pixel is enough") << kHour << QPointF(10, 10) << QPointF(11, 11)
                                             << 10 * 36 * kSecond << 11 * 36 * kSecond
                                             << 89 * 36 * kSecond << 90 * 36 * kSecond;
    // 8.64 s over 101 pixels: half of it is below 5 s, so nothing changes.
    QTest::newRow("under 5 s refused") << 1e-4 << QPointF(0, 0) << QPointF(50, 50)
                                       << 0.0 << 1e-4 << 0.0 << 1e-4;
    // 70 pixels of 8.64 s cover about 6.05 s, over the 5 s limit, so the box is taken: x
    // 0..0.7e-4, and y from row 70 at 0.3e-4 up to row 0 at 1e-4.
    QTest::newRow("over 5 s taken") << 1e-4 << QPointF(0, 0) << QPointF(70, 70)
                                    << 0.0 << 0.7e-4 << 0.3e-4 << 1e-4;
}

void TestMyGraphMath::zoom()
{
    QFETCH(double, spanX);
    QFETCH(QPointF, pressed);
    QFETCH(QPointF, released);
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(double, minY);
    QFETCH(double, maxY);
    const Mapping m({0, spanX}, {0, spanX}, 101, 101);
    // The drag runs from pressed to released in pixel coordinates, and the result holds the new x
    // and y ranges.
    const ZoomResult z = zoomByDrag(m, pressed, released);
    QVERIFY2(near(z.x.min, minX) && near(z.x.max, maxX),
             qPrintable(QStringLiteral("%1 .. %2").arg(z.x.min).arg(z.x.max)));
    QVERIFY2(near(z.y.min, minY) && near(z.y.max, maxY),
             qPrintable(QStringLiteral("%1 .. %2").arg(z.y.min).arg(z.y.max)));
}

// QTEST_MAIN supplies main, which creates the test object and runs every private slot. The two
// slots defined after it are still run, since moc collects them from the class declaration.
QTEST_MAIN(TestMyGraphMath)
// The labels the control draws: distinct numbers for any step, dates and
// times a person reads for any period from an hour to a year.
void TestMyGraphMath::readableLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    const double day = 46369;   // 13.12.2026
    // labelDecimals gives just enough decimals to show the step: 0.5 needs one, 0.25 two, 2.5 one
    // and 50000 none. A step of 1 keeps the 2 decimals wanted.
    QTest::newRow("half steps get a decimal") << numberLabel(0.5, labelDecimals(0.5, 0)) << "0.5";
    QTest::newRow("quarter steps two") << numberLabel(0.25, labelDecimals(0.25, 0)) << "0.25";
    QTest::newRow("2.5 steps one") << numberLabel(7.5, labelDecimals(2.5, 0)) << "7.5";
    QTest::newRow("whole steps none") << numberLabel(300000, labelDecimals(50000, 0)) << "300000";
    QTest::newRow("wanted decimals kept") << numberLabel(2, labelDecimals(1, 2)) << "2.00";
    // Hour steps within a one-day range show day and month at midnight, and hours and minutes
    // elsewhere. The range end, one day later, already reads as the next date.
    QTest::newRow("midnight is the date") << axisTimeLabel(day, TimeUnit::Hour, {day, day + 1}) << "13.12";
    QTest::newRow("noon is the time") << axisTimeLabel(day + 0.5, TimeUnit::Hour, {day, day + 1}) << "12:00";
    QTest::newRow("end of the day is the next date") << axisTimeLabel(day + 1, TimeUnit::Hour, {day, day + 1})
                                                     << "14.12";
    // These axis labels pad hours to two digits, unlike timeLabel's "9:30", and second steps add
    // the seconds.
    QTest::newRow("minutes") << axisTimeLabel(day + 9 * kHour + 30 * kMinute, TimeUnit::Minute, {day, day + kHour})
                             << "09:30";
    QTest::newRow("seconds") << axisTimeLabel(day + 5 * kSecond + kHour, TimeUnit::Second, {day, day + kHour})
                             << "01:00:05";
    // Day steps show day and month over a few days and add a two-digit year over a year-long
    // range.
    QTest::newRow("days of a 3-day period") << axisTimeLabel(day + 1, TimeUnit::Day, {day, day + 3}) << "14.12";
    QTest::newRow("days of a year") << axisTimeLabel(day, TimeUnit::Day, {day - 365, day}) << "13.12.26";
}

void TestMyGraphMath::readableLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(label, expected);
}

#include "tst_mygraphmath.moc"
