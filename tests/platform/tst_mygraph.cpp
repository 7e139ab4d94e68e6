// The graph control: properties and their guards, drawing into pictures,
// degenerate data, mouse zoom, print options in the settings file.

#include "platform/graph/graphmath.h"
#include "platform/graph/graphpainter.h"
#include "platform/graph/mygraph.h"
#include "platform/ini/inifile.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QTest>
#include <QtWidgets/QStatusBar>

#include <cmath>
#include <limits>

namespace {

// These values go to setters to check that they are refused, and into point data to check that
// drawing still stays inside the plot.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// countColour searches for these exact colours. The tests expect them to come only from the
// series.
const QColor kSeriesColor(0, 160, 0);
const QColor kSecondColor(200, 0, 200);

// Pixels of colour c inside and outside the rectangle.
struct ColourCount {
    int inside = 0;
    int outside = 0;
};

// Compares every pixel with the alpha byte forced to opaque, so alpha bits in the image format
// cannot spoil a match. Each match is tallied as inside or outside r. An empty r puts every match
// in outside.
ColourCount countColour(const QImage &img, const QRect &r, const QColor &c)
{
    ColourCount n;
    const QRgb want = c.rgb();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if ((img.pixel(x, y) | 0xff000000) == (want | 0xff000000))
                (r.contains(x, y) ? n.inside : n.outside)++;
        }
    }
    return n;
}

// Renders through DrawTo onto a white RGB32 image of the given size. When plot is given, the
// layout is computed again for the same rectangle so the caller can map data values to pixels.
QImage drawToImage(TMyGraph &g, QSize size, const graph::PrintOptions &o, QRect *plot = nullptr)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    g.DrawTo(&p, QRect(QPoint(0, 0), size), o);
    // Painting must end before the image is returned and inspected.
    p.end();
    if (plot)
        *plot = graph::computeLayout(g.Props(), g.Grid()->Data(), QRect(QPoint(0, 0), size)).plot;
    return img;
}

// Colour printing with every pen width set to width. All other options keep their PrintOptions
// defaults.
graph::PrintOptions colourOptions(int width = 1)
{
    graph::PrintOptions o;
    o.printColor = true;
    o.penWidths.fill(width);
    return o;
}

// One series of points, no legend, ranges as given.
void fill(TMyGraph &g, const std::vector<QPointF> &pts, graph::Range x, graph::Range y,
          QColor colour = kSeriesColor)
{
    // Only series 0 is used. Series 1's count is reset so earlier settings cannot add a second
    // series, and the empty name keeps series 0 out of the legend.
    g.Points() = pts;
    g.Series(0).Count = int(pts.size());
    g.Series(0).Color = colour;
    g.Series(0).Name.clear();
    g.Series(1).Count = 0;
    g.setMinX(x.min);
    g.setMaxX(x.max);
    g.setMinY(y.min);
    g.setMaxY(y.max);
}

// 25 points one hour apart from day to day + 1, with x counted in days so h / 24 is the fraction
// of the day. y is a sine over the day plus a ripple of (h % 5) * 3. For example, h = 6 gives 50 +
// 30 + 3 = 83.
std::vector<QPointF> hourlyDay(double day)
{
    std::vector<QPointF> pts;
    for (int h = 0; h <= 24; ++h)
        pts.emplace_back(day + h / 24.0, 50 + 30 * std::sin(h / 24.0 * 2 * M_PI) + (h % 5) * 3);
    return pts;
}

} // namespace

// Each slot builds its own TMyGraph, so no control state carries from one slot to the next.
class TestMyGraph : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueLabelsNotCut_data();
    void valueLabelsNotCut();
    void defaults();
    void guardedProperties_data();
    void guardedProperties();
    void yRangeNeverCollapses();
    void timeTexts_data();
    void timeTexts();
    void drawToDrawsSeries_data();
    void drawToDrawsSeries();
    void degenerateData_data();
    void degenerateData();
    void singlePointExtends();
    void legendTakesPlotHeight();
    void mouseZoom();
    void timeAxisSetsDecimals();
    void printOptionsInSettingsFile();
    void drawToPdf();
    void shots();
};

// Checks the state of a freshly built control, including the -1 to 1 ranges on both axes and all
// ten series slots.
void TestMyGraph::defaults()
{
    TMyGraph g;
    QCOMPARE(g.CaptionTop(), QStringLiteral("Graph"));
    QCOMPARE(g.CaptionBottom(), QStringLiteral("График"));
    QCOMPARE(g.CaptionLeft(), QStringLiteral("Значение"));
    QCOMPARE(g.PointType(), ptNone);
    QCOMPARE(g.PenWidth(), 1);
    QVERIFY(!g.AproxOk());
    QVERIFY(!g.TimeOk());
    QCOMPARE(g.TimeMin(), QStringLiteral("00:00:00"));
    QCOMPARE(g.TimeMax(), QStringLiteral("24:00:00"));
    QCOMPARE(g.NumX(), 2);
    QCOMPARE(g.NumY(), 2);
    QCOMPARE(g.NumGridX(), 10);
    QCOMPARE(g.NumGridY(), 10);
    QCOMPARE(g.DecX(), 0);
    QCOMPARE(g.DecY(), 0);
    QCOMPARE(g.LenLeft(), 50);
    QCOMPARE(g.LenTop(), 30);
    QCOMPARE(g.LenRight(), 20);
    QCOMPARE(g.LenBottom(), 40);
    QCOMPARE(g.MaxX(), 1.0);
    QCOMPARE(g.MinX(), -1.0);
    QCOMPARE(g.MaxY(), 1.0);
    QCOMPARE(g.MinY(), -1.0);
    QCOMPARE(g.ColorGrid(), QColor(Qt::white));
    QCOMPARE(g.FontBottom().Font.family(), QStringLiteral("Courier New Cyr"));
    QCOMPARE(g.FontBottom().Color, QColor(Qt::darkBlue));
    QVERIFY(g.FontBottom().Font.bold());
    QCOMPARE(g.FontLeft().Font.family(), QStringLiteral("Courier New Cyr"));
    QCOMPARE(g.FontXY().Font.family(), QStringLiteral("Arial Cyr"));
    QCOMPARE(g.FontXY().Font.pointSize(), 8);
    QCOMPARE(g.FontXY().Color, QColor(Qt::black));
    QCOMPARE(g.font().family(), QStringLiteral("Arial Cyr"));
    QVERIFY(g.font().bold());
    QCOMPARE(g.size(), QSize(150, 160));
    QCOMPARE(g.Grid()->Background(), QColor(192, 192, 192));
    // The ten series slots start empty and red, each named by its one-based index.
    for (int k = 0; k < 10; ++k) {
        const TGraphSeries &s = g.Series(k);
        QCOMPARE(s.Count, 0);
        QCOMPARE(s.Color, QColor(Qt::red));
        QCOMPARE(s.Name, QString::number(k + 1));
        QCOMPARE(s.LineMode, 0);
        QVERIFY(!s.Extend);
    }
    // Series(k) checks its index: 10 is one past the last slot and throws.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, g.Series(10));
}

// Each row sets a property by name and states what it must read back afterwards. A refused value
// leaves the default unchanged.
void TestMyGraph::guardedProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("PenWidth 0 refused") << "PenWidth" << QVariant(0) << QVariant(1);
    QTest::newRow("PenWidth -2 refused") << "PenWidth" << QVariant(-2) << QVariant(1);
    QTest::newRow("PenWidth 3") << "PenWidth" << QVariant(3) << QVariant(3);
    QTest::newRow("NumX -1 refused") << "NumX" << QVariant(-1) << QVariant(2);
    QTest::newRow("NumX 0 taken") << "NumX" << QVariant(0) << QVariant(0);
    QTest::newRow("NumY -1 refused") << "NumY" << QVariant(-1) << QVariant(2);
    QTest::newRow("NumGridX -5 refused") << "NumGridX" << QVariant(-5) << QVariant(10);
    QTest::newRow("NumGridY 0 taken") << "NumGridY" << QVariant(0) << QVariant(0);
    QTest::newRow("DecX -1 refused") << "DecX" << QVariant(-1) << QVariant(0);
    QTest::newRow("DecY 3") << "DecY" << QVariant(3) << QVariant(3);
    QTest::newRow("MaxX NaN refused") << "MaxX" << QVariant(kNaN) << QVariant(1.0);
    QTest::newRow("MinY inf refused") << "MinY" << QVariant(-kInf) << QVariant(-1.0);
    QTest::newRow("MinX below MaxX") << "MinX" << QVariant(-5.5) << QVariant(-5.5);
    // Equal X bounds are accepted as given, unlike Y, whose setters move a bound away from an
    // equal partner.
    QTest::newRow("MaxX equal to MinX is kept") << "MaxX" << QVariant(-1.0) << QVariant(-1.0);
}

// Goes through the Qt property system, so each name must be a registered property. setProperty
// returns true even when the setter refuses the value.
void TestMyGraph::guardedProperties()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    TMyGraph g;
    QVERIFY(g.setProperty(name.toLatin1().constData(), value));
    QCOMPARE(g.property(name.toLatin1().constData()), stored);
}

void TestMyGraph::yRangeNeverCollapses()
{
    TMyGraph g;
    g.setMinY(3);
    g.setMaxY(3);   // MinY is 3: stored as 4
    QCOMPARE(g.MaxY(), 4.0);
    g.setMinY(4);   // equal to MaxY: stored as 3
    QCOMPARE(g.MinY(), 3.0);
    // The grid child's view range follows each stored Y change.
    QCOMPARE(g.Grid()->ViewY().min, 3.0);
    QCOMPARE(g.Grid()->ViewY().max, 4.0);
}

// Times map to day fractions on the X axis: 06:00 gives 0.25 and 12:00 gives 0.5.
void TestMyGraph::timeTexts_data()
{
    QTest::addColumn<bool>("timeOk");
    QTest::addColumn<QString>("timeMin");
    QTest::addColumn<QString>("timeMax");
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    // The control starts at -1 .. 1; TimeMax is set first.
    QTest::newRow("ignored without TimeOk") << false << "06:00:00" << "18:00:00" << -1.0 << 1.0;
    QTest::newRow("whole day") << true << "00:00:00" << "24:00:00" << 0.0 << 1.0;
    QTest::newRow("morning") << true << "06:00:00" << "12:00:00" << 0.25 << 0.5;
    // TimeMax 12:00 is taken, giving MaxX 0.5. TimeMin 18:00 is then refused because it is not
    // below that, so MinX stays at -1.
    QTest::newRow("TimeMin not below TimeMax refused") << true << "18:00:00" << "12:00:00" << -1.0 << 0.5;
    // Neither text parses as a time, so both bounds keep their starting values.
    QTest::newRow("bad text refused") << true << "xx" << "30:00" << -1.0 << 1.0;
}

// setTimeOk is called first so the time texts are applied. The tolerance absorbs rounding when
// text is converted to a day fraction.
void TestMyGraph::timeTexts()
{
    QFETCH(bool, timeOk);
    QFETCH(QString, timeMin);
    QFETCH(QString, timeMax);
    QFETCH(double, minX);
    QFETCH(double, maxX);
    TMyGraph g;
    g.setTimeOk(timeOk);
    g.setTimeMax(timeMax);
    g.setTimeMin(timeMin);
    QVERIFY(std::fabs(g.MinX() - minX) < 1e-12);
    QVERIFY(std::fabs(g.MaxX() - maxX) < 1e-12);
}

// Rows vary colour printing, the series colour and the line mode. drawnColour is the colour that
// must appear on the line.
void TestMyGraph::drawToDrawsSeries_data()
{
    QTest::addColumn<bool>("printColor");
    QTest::addColumn<QColor>("seriesColour");
    QTest::addColumn<QColor>("drawnColour");
    QTest::addColumn<int>("lineMode");
    QTest::newRow("colour, steps") << true << kSeriesColor << kSeriesColor << 1;
    QTest::newRow("colour, straight") << true << kSeriesColor << kSeriesColor << 2;
    // Without colour printing the series is drawn black.
    QTest::newRow("black and white") << false << kSeriesColor << QColor(Qt::black) << 1;
    // A white series would vanish on the white print background, so it is drawn cyan instead.
    QTest::newRow("white becomes aqua") << true << QColor(Qt::white) << QColor(Qt::cyan) << 1;
}

void TestMyGraph::drawToDrawsSeries()
{
    QFETCH(bool, printColor);
    QFETCH(QColor, seriesColour);
    QFETCH(QColor, drawnColour);
    QFETCH(int, lineMode);
    TMyGraph g;
    // A level line at 2 from x = 0 to 6, then a level at 8 from 6 to 10.
    fill(g, {{0, 2}, {6, 2}, {6, 8}, {10, 8}}, {0, 10}, {0, 10}, seriesColour);
    g.Series(0).LineMode = lineMode;
    graph::PrintOptions o = colourOptions();
    o.printColor = printColor;
    QRect plot;
    const QImage img = drawToImage(g, {400, 300}, o, &plot);
    // Maps data coordinates into the plot rectangle computed for the same size, so at() reads the
    // pixel where a data point lands.
    const graph::Mapping m({0, 10}, {0, 10}, plot.width(), plot.height());
    auto at = [&](double x, double y) {
        return QColor(img.pixel(plot.left() + int(std::lround(m.xToPixel(x))),
                                plot.top() + int(std::lround(m.yToPixel(y)))));
    };
    // Both points lie on the level stretches, which every line mode passes through.
    QCOMPARE(at(3, 2), drawnColour);
    QCOMPARE(at(8, 8), drawnColour);
    QCOMPARE(at(3.5, 7.5), QColor(Qt::white));   // the background of a print is white
    // This point is below the upper level and to the right of the jump at x = 6, so it stays
    // background in both line modes.
    QCOMPARE(at(8.5, 2.5), QColor(Qt::white));
    if (drawnColour != QColor(Qt::black))
        QCOMPARE(countColour(img, plot, drawnColour).outside, 0);
}

// which selects a case in degenerateData's switch, and drawsInside says whether series pixels must
// appear in the plot. Cases with no usable x range, no points or no room for a plot expect nothing
// drawn.
void TestMyGraph::degenerateData_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("drawsInside");
    QTest::newRow("equal x range") << 0 << false;
    QTest::newRow("inverted x range") << 1 << false;
    QTest::newRow("zero grid and label counts") << 2 << true;
    QTest::newRow("NaN and inf values") << 3 << true;
    QTest::newRow("empty series") << 4 << false;
    QTest::newRow("count beyond the point list") << 5 << true;
    QTest::newRow("huge values") << 6 << true;
    QTest::newRow("tiny range") << 7 << true;
    QTest::newRow("NaN range") << 8 << false;
    QTest::newRow("huge grid counts") << 9 << true;
    QTest::newRow("margins larger than the picture") << 10 << false;
}

// In every case, series pixels may appear only inside the plot, both in a printed picture and in a
// screen grab.
void TestMyGraph::degenerateData()
{
    QFETCH(int, which);
    QFETCH(bool, drawsInside);
    TMyGraph g;
    g.resize(420, 320);
    g.setNumX(10);
    g.setNumY(5);
    std::vector<QPointF> pts;
    // 21 points at x = 0 to 20 with y cycling through 0, 2.5, 5 and 7.5, so the line spans the
    // whole 0..20 by 0..10 view.
    for (int i = 0; i <= 20; ++i)
        pts.emplace_back(i, (i % 4) * 2.5);
    graph::Range x{0, 20}, y{0, 10};
    switch (which) {
    case 0: x = {5, 5}; break;
    case 1: x = {20, 0}; break;
    case 2:
        g.setNumX(0);
        g.setNumY(0);
        g.setNumGridX(0);
        g.setNumGridY(0);
        break;
    case 3:
        pts[3].setY(kNaN);
        pts[7].setX(kInf);
        pts[9].setY(-kInf);
        pts[12] = QPointF(kNaN, kNaN);
        break;
    case 4: pts.clear(); break;
    case 5: break;   // count set below
    case 6:
        pts[5].setY(1e300);
        pts[6].setY(-1e300);
        pts[10].setX(1e300);
        break;
    case 7:
        // Ranges far narrower than one pixel, yet still valid, must still draw the series inside
        // the plot.
        x = {3, 3 + 1e-12};
        y = {7.5, 7.5 + 1e-13};
        break;
    case 8: x = {kNaN, kNaN}; break;
    case 9:
        g.setNumGridX(100000000);
        g.setNumGridY(100000000);
        g.setNumX(100000000);
        g.setNumY(100000000);
        break;
    case 10:
        // Margins wider than the 420 by 300 picture leave no area for a plot, so nothing may be
        // drawn.
        g.setLenLeft(5000);
        g.setLenBottom(5000);
        break;
    }
    fill(g, pts, x, y);
    // A count of 1000 against only 21 points. Drawing must still show the series and stay inside
    // the plot.
    if (which == 5)
        g.Series(0).Count = 1000;
    if (which == 8) {   // the setters refuse NaN; put it into the view directly
        g.Grid()->SetView({kNaN, kNaN}, {0, 10});
    }
    // Varies the drawing options across cases: even cases are smoothed, and multiples of 3 use
    // ellipse markers.
    g.setAproxOk(which % 2 == 0);
    g.setPointType(which % 3 == 0 ? ptEllipse : ptRectangle);

    // Into a picture.
    QRect plot;
    // Pen width 3 widens every line, and the outside count must still be zero.
    const QImage img = drawToImage(g, {420, 300}, colourOptions(3), &plot);
    const ColourCount n = countColour(img, plot, kSeriesColor);
    QCOMPARE(n.outside, 0);
    if (drawsInside)
        QVERIFY(n.inside > 0);

    // On screen: the grid child holds the plot.
    const QImage shot = g.grab().toImage();
    // A hidden grid gives an empty rectangle, so any series pixel on screen counts as outside.
    const QRect gridRect = g.Grid()->isHidden() ? QRect() : g.Grid()->geometry();
    const ColourCount s = countColour(shot, gridRect, kSeriesColor);
    QCOMPARE(s.outside, 0);
    if (drawsInside)
        QVERIFY(s.inside > 0);
}

// A single point draws nothing by itself. With Extend set, the series continues as a level line
// from its last point to the right edge of the plot.
void TestMyGraph::singlePointExtends()
{
    TMyGraph g;
    fill(g, {{2, 5}}, {0, 10}, {0, 10});
    QRect plot;
    QImage img = drawToImage(g, {300, 240}, colourOptions(), &plot);
    QCOMPARE(countColour(img, plot, kSeriesColor).inside, 0);   // a pair with itself shows nothing

    g.Series(0).Extend = true;
    img = drawToImage(g, {300, 240}, colourOptions(), &plot);
    const graph::Mapping m({0, 10}, {0, 10}, plot.width(), plot.height());
    const int row = plot.top() + int(std::lround(m.yToPixel(5)));
    const int from = plot.left() + int(std::lround(m.xToPixel(2)));
    // Every pixel on the row, from the point's x to the plot's right edge, must be series
    // coloured.
    for (int x = from; x <= plot.right(); ++x)
        QCOMPARE(QColor(img.pixel(x, row)), kSeriesColor);
    // Two pixels left of the point stay white, because the extension runs only to the right.
    QCOMPARE(QColor(img.pixel(from - 2, row)), QColor(Qt::white));
    // The inside count equals the row's length, so the extension is one pixel thick and nothing
    // else in the plot has the series colour.
    QCOMPARE(countColour(img, plot, kSeriesColor).inside, plot.right() - from + 1);
}

void TestMyGraph::legendTakesPlotHeight()
{
    TMyGraph g;
    g.resize(400, 300);
    fill(g, {{0, 1}, {1, 2}}, {0, 1}, {0, 3});
    // The baseline plot height with no legend, since fill cleared series 0's name.
    const int bare = g.CurrentLayout().plot.height();
    g.Series(0).Name = QStringLiteral("Активная энергия");
    g.Points().push_back({0, 2});
    g.Series(1).Count = 1;   // series 2 with its default name "2"
    // Refresh recomputes the layout after the series were changed directly.
    g.Refresh();
    const graph::Layout l = g.CurrentLayout();
    // Series 0's given name plus series 1's default name give two legend lines, each taking its
    // height away from the plot.
    QCOMPARE(l.legendLines, 2);
    QCOMPARE(l.plot.height(), bare - 2 * l.legendLineHeight);
    // The grid child is placed exactly on the layout's plot rectangle.
    QCOMPARE(g.Grid()->geometry(), l.plot);
    // Series after the first empty slot have no legend line even with a name.
    g.Series(1).Count = 0;
    g.Series(2).Count = 5;
    g.Refresh();
    // Series 2 has points but comes after the empty series 1, so only series 0 is listed.
    QCOMPARE(g.CurrentLayout().legendLines, 1);
}

// A left-button drag on the grid zooms. The status text shows coordinates during the drag and is
// cleared on release.
void TestMyGraph::mouseZoom()
{
    TMyGraph g;
    g.resize(500, 400);
    fill(g, hourlyDay(0), {0, 100}, {0, 100});
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    TGrid *grid = g.Grid();
    // Data units per pixel: the 0..100 view spans width - 1 pixels, so pixel 0 maps to 0 and the
    // last pixel maps to 100.
    const double sx = 100.0 / (grid->width() - 1), sy = 100.0 / (grid->height() - 1);
    // Pixel rows count down from the top, so a row's y value is (h1 - row) * sy.
    const int h1 = grid->height() - 1;

    // Right and down: zoom in to the rectangle.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(40, 30));
    QVERIFY(g.StatusText().startsWith(QStringLiteral(" ( ")));
    // This move does not set the corner; only the release point does.
    QTest::mouseMove(grid, QPoint(100, 90));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(200, 150));
    QVERIFY(g.StatusText().isEmpty());
    // Press (40, 30) and release (200, 150) give the x range 40*sx to 200*sx. Flipped, they give
    // the y range (h1-150)*sy to (h1-30)*sy.
    QVERIFY(std::fabs(g.MinX() - 40 * sx) < 1e-9);
    QVERIFY(std::fabs(g.MaxX() - 200 * sx) < 1e-9);
    QVERIFY(std::fabs(g.MinY() - (h1 - 150) * sy) < 1e-9);
    QVERIFY(std::fabs(g.MaxY() - (h1 - 30) * sy) < 1e-9);
    QCOMPARE(g.Grid()->ViewX().min, g.MinX());

    // Back to the ranges set by the caller.
    g.ResetZoom();
    // ResetZoom restores the ranges last set through the setters by fill, not the control's
    // defaults.
    QCOMPARE(g.MinX(), 0.0);
    QCOMPARE(g.MaxX(), 100.0);
    QCOMPARE(g.MinY(), 0.0);
    QCOMPARE(g.MaxY(), 100.0);

    // Left and up: zoom out.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(40, 30));
    // Each end moves outward by the corner's distance from that edge: MinX becomes 0 - 40*sx, and
    // MaxX becomes 100 + (100 - 200*sx).
    QVERIFY(std::fabs(g.MinX() - (0 - 40 * sx)) < 1e-9);
    QVERIFY(std::fabs(g.MaxX() - (100 + 100 - 200 * sx)) < 1e-9);
    // y widens as well; only the widening itself is checked.
    QVERIFY(g.MaxY() - g.MinY() > 100);
    g.ResetZoom();

    // The right button and a plain click leave the ranges alone.
    QTest::mousePress(grid, Qt::RightButton, {}, QPoint(40, 30));
    QTest::mouseRelease(grid, Qt::RightButton, {}, QPoint(200, 150));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(60, 60));
    QCOMPARE(g.MinX(), 0.0);
    QCOMPARE(g.MaxX(), 100.0);
    QCOMPARE(g.MinY(), 0.0);
    QCOMPARE(g.MaxY(), 100.0);

    // A drag narrower than 5 seconds on a time axis keeps the x range.
    g.setTimeOk(true);
    fill(g, hourlyDay(45000), {45000, 45000 + 2e-4}, {0, 100});
    // wx is days per pixel across the 2e-4-day view, and px is the pixel width of about 4 seconds.
    const double wx = 2e-4 / (grid->width() - 1);
    const int px = int(4 * graph::kSecond / wx);   // about 4 seconds wide
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(10 + px, 200));
    // The x range stays exactly as it was, because a drag this narrow is refused on the time axis
    // while y still follows it.
    QCOMPARE(g.MinX(), 45000.0);
    QCOMPARE(g.MaxX(), 45000 + 2e-4);
    QVERIFY(g.MaxY() < 100);   // y was zoomed

    // The status line shows the time under the mouse.
    QTest::mouseMove(grid, QPoint(0, 5));   // (0, 0) would mean the centre
    // The leftmost pixel maps to MinX 45000, a whole day count, so its time part reads 00:00:00.
    QVERIFY2(g.StatusText().startsWith(QStringLiteral(" ( 00:00:00 / ")), qPrintable(g.StatusText()));
}

// With a time axis the control chooses the label decimals itself. Over 10 labels, a one-hour range
// gives 2 and a one-minute range gives 3.
void TestMyGraph::timeAxisSetsDecimals()
{
    TMyGraph g;
    g.resize(500, 300);
    g.setTimeOk(true);
    g.setNumX(10);
    // grab() paints the control, and DecX is checked only after that painting.
    fill(g, hourlyDay(45000), {45000.5, 45000.5 + graph::kHour}, {0, 100});
    (void)g.grab();
    QCOMPARE(g.DecX(), 2);   // minutes
    fill(g, hourlyDay(45000), {45000.5, 45000.5 + 60 * graph::kSecond}, {0, 100});
    (void)g.grab();
    QCOMPARE(g.DecX(), 3);   // seconds
}

// This DrawTo overload reads print options from a section of an ini file. It writes back every
// option it uses, filling absent or zero entries with its own values.
void TestMyGraph::printOptionsInSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Temp.tmp"));
    const QString section = QStringLiteral("zolv.301");
    {
        ini::IniFile f(path);
        // Pen_Width3 holds a valid width, while Pen_Width4 holds 0, which DrawTo must replace.
        f.writeString(section, QStringLiteral("Pen_Width3"), QStringLiteral("5"));
        f.writeString(section, QStringLiteral("Pen_Width4"), QStringLiteral("0"));
        QVERIFY(f.save());
    }
    TMyGraph g;
    fill(g, {{0, 5}, {10, 5}}, {0, 10}, {0, 10});

    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        ini::IniFile f(path);
        f.load();
        QPainter p(&img);
        // The scope ends the painter and drops this IniFile object before the file is reread
        // below.
        g.DrawTo(&p, 0, f, section, 300, 400, 0);
    }
    ini::IniFile f(path);
    QVERIFY(f.load());
    // Eleven keys remain after drawing: Print_Color plus Pen_Width1 to Pen_Width10.
    QCOMPARE(f.keys(section).size(), 11);
    // Print_Color was absent, so DrawTo saved false. Absent widths got 2 and the stored 5 was
    // kept.
    QCOMPARE(f.readBool(section, QStringLiteral("Print_Color"), true), false);
    QCOMPARE(f.readInteger(section, QStringLiteral("Pen_Width1"), 0), 2);
    QCOMPARE(f.readInteger(section, QStringLiteral("Pen_Width3"), 0), 5);
    QCOMPARE(f.readInteger(section, QStringLiteral("Pen_Width4"), 0), 2);   // a zero width is mended
    QCOMPARE(f.readInteger(section, QStringLiteral("Pen_Width10"), 0), 2);
    // Without "Print_Color" the series is black.
    QCOMPARE(countColour(img, img.rect(), kSeriesColor).inside, 0);
    QVERIFY(countColour(img, img.rect(), Qt::black).inside > 0);

    // In colour, through the working directory's Temp.tmp.
    f.writeBool(section, QStringLiteral("Print_Color"), true);
    QVERIFY(f.save());
    // That overload opens Temp.tmp in the working directory, so the test switches into the
    // temporary folder and back again.
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        g.DrawTo(&p, 10, section, 280, 380, 10);
    }
    QDir::setCurrent(oldDir);
    // The plot for the 380 by 280 area at (10, 10), matching the area given to DrawTo.
    const QRect plot =
        graph::computeLayout(g.Props(), g.Grid()->Data(), QRect(10, 10, 380, 280)).plot;
    const ColourCount n = countColour(img, plot, kSeriesColor);
    QVERIFY(n.inside >= 2 * (plot.width() - 1));   // two pixels wide
    QCOMPARE(n.outside, 0);
}

// Draws onto a PDF held in memory at 600 dpi. The checks only require a PDF header and a
// non-trivial size.
void TestMyGraph::drawToPdf()
{
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TMyGraph g;
    g.setCaptionTop(QStringLiteral("Напряжение фазы A"));
    fill(g, hourlyDay(45000), {45000, 45001}, {0, 100});
    g.setTimeOk(true);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        QPainter p(&pdf);
        // 240 x 170 mm at 600 dpi
        g.DrawTo(&p, QRect(0, 0, 5669, 4016), colourOptions(3));
    }
    QVERIFY(buffer.data().startsWith("%PDF"));
    QVERIFY(buffer.data().size() > 2000);
}

// Pictures of typical graphs for looking at, written when ZOLV_SHOTS names a folder.
void TestMyGraph::shots()
{
    // Without the variable the slot is skipped, so ordinary runs write no files.
    const QString out = qEnvironmentVariable("ZOLV_SHOTS");
    if (out.isEmpty())
        QSKIP("set ZOLV_SHOTS to a folder to write the pictures");
    QDir().mkpath(out);
    const double day = 45000;   // 2023-03-15

    {   // Hourly data over a day, straight lines, the hand-input window's settings.
        TMyGraph g;
        g.resize(760, 420);
        g.setTimeOk(true);
        g.setAproxOk(true);
        g.setCaptionTop(QStringLiteral("Мощность активная, кВт"));
        g.setCaptionBottom(QStringLiteral(" "));
        g.setNumX(12);
        g.setNumGridX(48);
        g.setNumY(24);
        g.setDecY(1);
        g.setPointType(ptEllipse);
        auto pts = hourlyDay(day);
        fill(g, pts, {day, day + 1}, {10, 95}, QColor(Qt::blue));
        g.grab().save(out + QStringLiteral("/graph_hourly_day.png"));
    }
    {   // Steps with gaps, two series with a legend, the last value extended.
        TMyGraph g;
        g.resize(760, 460);
        g.setTimeOk(true);
        g.setCaptionTop(QStringLiteral("Состояние выключателя и ток"));
        g.setCaptionBottom(QStringLiteral("Время"));
        g.setCaptionLeft(QStringLiteral("Ток, А"));
        g.setNumX(8);
        g.setNumY(5);
        g.setPenWidth(2);
        std::vector<QPointF> pts;
        for (int i = 0; i < 30; ++i)
            pts.emplace_back(day + i * graph::kHour / 2, (i >= 9 && i <= 12) ? kNaN : 20 + (i * 7) % 23);
        for (int i = 0; i < 8; ++i)
            pts.emplace_back(day + i * graph::kHour * 2, (i % 2) * 10 + 5);
        g.Points() = pts;
        g.Series(0).Count = 30;
        g.Series(0).Color = QColor(200, 30, 30);
        g.Series(0).Name = QStringLiteral("Ток фазы A");
        g.Series(0).LineMode = 1;
        g.Series(0).Extend = true;
        g.Series(1).Count = 8;
        g.Series(1).Color = QColor(20, 90, 200);
        g.Series(1).Name = QStringLiteral("Положение (0 / 10)");
        g.Series(1).LineMode = 1;
        g.Series(1).Extend = true;
        g.Series(2).Count = 0;
        g.setMinX(day);
        g.setMaxX(day + 0.75);
        g.setMinY(0);
        g.setMaxY(50);
        g.grab().save(out + QStringLiteral("/graph_steps_gaps.png"));

        // The same zoomed with the mouse.
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // A drag right and down inside the grid zooms in, as in mouseZoom.
        QTest::mousePress(g.Grid(), Qt::LeftButton, {}, QPoint(100, 40));
        QTest::mouseRelease(g.Grid(), Qt::LeftButton, {}, QPoint(400, 250));
        g.grab().save(out + QStringLiteral("/graph_zoomed.png"));

        // Printed in colour.
        QImage img(864, 612, QImage::Format_RGB32);   // 240 x 170 mm at 3.6 pixels per mm
        img.fill(Qt::white);
        QPainter p(&img);
        // Reset first so the print shows the full range rather than the zoomed one.
        g.ResetZoom();
        g.DrawTo(&p, img.rect(), colourOptions(3));
        p.end();
        img.save(out + QStringLiteral("/graph_print.png"));

        // On a 300 dpi page: margins, lines and fonts keep their proportions.
        QImage fine(2000, 1400, QImage::Format_RGB32);
        // 300 dpi expressed in dots per metre: 300 / 0.0254 gives about 11811.
        fine.setDotsPerMeterX(int(300 / 0.0254));
        fine.setDotsPerMeterY(int(300 / 0.0254));
        fine.fill(Qt::white);
        QPainter pf(&fine);
        g.DrawTo(&pf, fine.rect(), colourOptions(2));
        pf.end();
        // Scaled to half size with smooth filtering for viewing.
        fine.scaled(1000, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(out + QStringLiteral("/graph_print_300dpi.png"));
    }
    {   // A month on a time axis.
        TMyGraph g;
        g.resize(760, 400);
        g.setTimeOk(true);
        g.setAproxOk(true);
        g.setCaptionTop(QStringLiteral("Суточное потребление, март"));
        g.setCaptionBottom(QStringLiteral("День месяца"));
        g.setCaptionLeft(QStringLiteral("кВт·ч"));
        g.setNumX(10);
        g.setNumGridX(31);
        g.setNumY(4);
        std::vector<QPointF> pts;
        const double first = day - 14;   // 2023-03-01
        // Four points a day, a quarter day apart, over 31 days.
        for (int i = 0; i < 31 * 4; ++i)
            pts.emplace_back(first + i * 0.25, 400 + 150 * std::sin(i / 9.0) + (i % 4) * 40);
        fill(g, pts, {first, first + 31}, {0, 800}, QColor(0, 128, 0));
        g.Series(0).Name = QStringLiteral("Точка учета 12");
        g.grab().save(out + QStringLiteral("/graph_month.png"));
    }
    {   // As created.
        TMyGraph g;
        // Three points on the default -1 to 1 ranges show the control as created.
        g.Points() = {{-1, -0.5}, {0, 0.5}, {1, 0}};
        g.Series(0).Count = 3;
        g.Series(1).Count = 0;
        // Refresh is needed after the points and counts were changed directly.
        g.Refresh();
        g.grab().save(out + QStringLiteral("/graph_default.png"));
    }
}

// Defines main, which runs every slot declared in the class, including the two defined after this
// line.
QTEST_MAIN(TestMyGraph)
// Value labels of any size keep inside the control: the left margin
// grows with them.
void TestMyGraph::valueLabelsNotCut_data()
{
    QTest::addColumn<double>("minY");
    QTest::addColumn<double>("maxY");
    QTest::newRow("empty chart") << 0.0 << 1.0;
    // Six- and seven-digit labels, one of them negative, need a wider left margin than short
    // labels.
    QTest::newRow("around 300,000") << 299000.0 << 301000.0;
    QTest::newRow("millions, negative") << -2500000.0 << 7500000.0;
}

void TestMyGraph::valueLabelsNotCut()
{
    QFETCH(double, minY);
    QFETCH(double, maxY);
    TMyGraph g;
    g.resize(400, 300);
    g.setMinY(minY);
    g.setMaxY(maxY);
    const QRect area(0, 0, 400, 300);
    // The layout is computed for the control's own size, so the plot's left edge is the width of
    // the left margin.
    const QRect plot = graph::computeLayout(g.Props(), g.Grid()->Data(), area).plot;
    const QFontMetrics fm(graph::pixelFont(g.Props().fontXY.Font));
    // Width of the wider of the labels for maxY and minY at 0 decimals, measured with the label
    // font in pixel size.
    const int need = std::max(fm.horizontalAdvance(graph::numberLabel(maxY, 0)), fm.horizontalAdvance(graph::numberLabel(minY, 0)));
    // The margin must be strictly wider than that label, and the plot must still keep more than
    // 150 of the 400 pixels.
    QVERIFY2(plot.left() - area.left() > need, qPrintable(QString::number(plot.left())));
    QVERIFY(plot.width() > 150);
}

#include "tst_mygraph.moc"
