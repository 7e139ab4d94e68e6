// Pictures of the graph control as the operator sees it: hourly values of a
// day and of seventeen days on a time axis, one series in steps and one in
// straight segments, drawn into a picture (as for printing) and grabbed from
// the widget, and the seventeen days zoomed with the mouse. The pictures are
// checked for the series inside the plot, the geometry of steps and lines,
// the axis labels and the zoomed range; with ZOLV_SHOTS naming a folder they
// are also written there as PNG files for looking at.

#include "platform/graph/mygraph.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include <cmath>

namespace {

const QColor kStepColour(200, 0, 0);     // series 1, steps
const QColor kLineColour(0, 90, 220);    // series 2, straight segments
const QDate kFirstDay(2024, 3, 1);

double dayNumber(QDate d) { return double(QDate(1899, 12, 30).daysTo(d)); }

// Where the pixels of one colour are inside a rectangle.
struct ColourSpread {
    int count = 0;
    QRect box;   // bounding box, in image coordinates
};

ColourSpread spread(const QImage &img, const QRect &r, const QColor &c)
{
    ColourSpread s;
    const QRgb want = c.rgb() | 0xff000000;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if ((img.pixel(x, y) | 0xff000000) == want) {
                ++s.count;
                s.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return s;
}

// Checks the shape of one series at the middle of every hour in view whose
// value changes noticeably: a stepped series still shows the hour's own
// value there, a straight one the mean of the hour's two values. Returns the
// number of hours checked.
int checkShape(const QImage &img, const QRect &plot, const graph::Mapping &map,
               const std::vector<QPointF> &pts, const QColor &c, bool stepped, int tol)
{
    const QRgb want = c.rgb() | 0xff000000;
    int checked = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const double y0 = map.yToPixel(pts[i].y()), y1 = map.yToPixel(pts[i + 1].y());
        if (std::fabs(y1 - y0) < 4 * tol)
            continue;
        const double x0 = map.xToPixel(pts[i].x()), x1 = map.xToPixel(pts[i + 1].x());
        const int column = int(std::lround((x0 + x1) / 2));
        if (column < tol || column > map.width() - 1 - tol)
            continue;
        const int x = plot.left() + column;
        double sum = 0;
        int n = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            if ((img.pixel(x, y) | 0xff000000) == want) {
                sum += y - plot.top();
                ++n;
            }
        }
        if (n == 0)
            continue;   // the other series, drawn later, covers it here
        // A steep segment covers several rows of a column; its pixels are
        // rounded, so allow half a column's worth of its slope.
        const double slope = (y1 - y0) / (x1 - x0);
        const double expected = stepped ? y0 : y0 + slope * (column - x0);
        if (std::fabs(sum / n - expected) > tol + (stepped ? 0 : std::fabs(slope) / 2)) {
            qWarning("%s series at x %d: rows around %.1f, expected %.1f", stepped ? "stepped" : "straight", x,
                     sum / n, expected);
            return -1;
        }
        ++checked;
    }
    return checked;
}

// Hourly values from the first hour of `first` over `days` days (24 * days + 1
// points): a load profile with a morning and an evening peak for the stepped
// series, a value swinging by 30 from hour to hour for the straight one.
struct Hourly {
    std::vector<QPointF> steps, lines;
};

Hourly hourlyValues(double first, int days)
{
    Hourly h;
    for (int i = 0; i <= 24 * days; ++i) {
        const double x = first + i / 24.0;
        const int hour = i % 24;
        const double peak = std::exp(-std::pow((hour - 9) / 2.5, 2)) + 0.8 * std::exp(-std::pow((hour - 19) / 2.0, 2));
        h.steps.emplace_back(x, std::round(20 + 55 * peak + 4 * std::sin(i * 0.7)));
        h.lines.emplace_back(x, 35 + (i % 2 ? 30 : 0) + 5 * std::sin(i / 24.0));
    }
    return h;
}

// A graph of hourly values over `days` days, sized as the data windows show it.
void setUp(TMyGraph &g, int days, int numX, int numGridX)
{
    const double first = dayNumber(kFirstDay);
    const Hourly h = hourlyValues(first, days);
    g.resize(820, 480);
    g.setTimeOk(true);
    g.setCaptionTop(QStringLiteral("Мощность активная, кВт"));
    g.setCaptionBottom(days == 1 ? QStringLiteral("Час суток") : QStringLiteral("День месяца"));
    g.setCaptionLeft(QStringLiteral("кВт"));
    g.setNumX(numX);
    g.setNumGridX(numGridX);
    g.setNumY(5);
    g.setNumGridY(10);
    g.setPenWidth(2);
    std::vector<QPointF> pts = h.steps;
    pts.insert(pts.end(), h.lines.begin(), h.lines.end());
    g.Points() = pts;
    g.Series(0).Count = int(h.steps.size());
    g.Series(0).Color = kStepColour;
    g.Series(0).Name = QStringLiteral("Ввод 1 (ступени)");
    g.Series(0).LineMode = 1;
    g.Series(1).Count = int(h.lines.size());
    g.Series(1).Color = kLineColour;
    g.Series(1).Name = QStringLiteral("Ввод 2 (отрезки)");
    g.Series(1).LineMode = 2;
    g.Series(2).Count = 0;
    g.setMinX(first);
    g.setMaxX(first + days);
    g.setMinY(0);
    g.setMaxY(100);
}

void save(const QImage &img, const QString &name)
{
    const QString out = qEnvironmentVariable("ZOLV_SHOTS");
    if (out.isEmpty())
        return;
    QDir().mkpath(out);
    QVERIFY2(img.save(QDir(out).filePath(name)), qPrintable(name));
}

// The series lie inside the plot (`plot`, in picture coordinates), over the
// pixels their values map to; with `shapes` (hours wide enough to tell)
// the stepped series is drawn in steps and the other in straight segments.
void checkSeries(const QImage &img, const QRect &plot, const graph::Mapping &map, double first, int days,
                 int penWidth, bool shapes)
{
    const Hourly h = hourlyValues(first, days);
    const struct {
        const std::vector<QPointF> *pts;
        QColor colour;
    } series[] = {{&h.steps, kStepColour}, {&h.lines, kLineColour}};
    for (const auto &s : series) {
        const ColourSpread in = spread(img, plot, s.colour);
        QVERIFY2(in.count > plot.width(), qPrintable(QStringLiteral("%1 pixels of %2").arg(in.count).arg(s.colour.name())));
        double lo = 1e300, hi = -1e300;
        for (const QPointF &p : *s.pts) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
        // Within the pen width (and the one-pixel rounding) of the mapped extremes.
        const int tol = penWidth + 1;
        const int top = plot.top() + int(std::lround(map.yToPixel(hi)));
        const int bottom = plot.top() + int(std::lround(map.yToPixel(lo)));
        QVERIFY2(std::abs(in.box.top() - top) <= tol, qPrintable(QStringLiteral("top %1, want %2").arg(in.box.top()).arg(top)));
        QVERIFY2(std::abs(in.box.bottom() - bottom) <= tol,
                 qPrintable(QStringLiteral("bottom %1, want %2").arg(in.box.bottom()).arg(bottom)));
        QVERIFY2(in.box.left() - plot.left() <= tol, qPrintable(QStringLiteral("left %1").arg(in.box.left())));
        QVERIFY2(plot.right() - in.box.right() <= tol, qPrintable(QStringLiteral("right %1").arg(in.box.right())));
    }
    if (shapes) {
        const int tol = penWidth + 2;
        const int steps = checkShape(img, plot, map, h.steps, kStepColour, true, tol);
        const int lines = checkShape(img, plot, map, h.lines, kLineColour, false, tol);
        QVERIFY2(steps >= 8, qPrintable(QString::number(steps)));
        QVERIFY2(lines >= 20, qPrintable(QString::number(lines)));
    }
}

// Labels of the x axis as drawn for the current view.
QStringList xLabels(const TMyGraph &g, graph::TimeUnit *unit)
{
    const graph::XLabels xl = graph::xLabelStep(g.Props(), g.Grid()->ViewX());
    *unit = xl.step.unit;
    QStringList texts;
    if (!xl.time || !xl.step.valid())
        return texts;
    for (double v : graph::labelPositions(g.Grid()->ViewX(), xl.step.step))
        texts << graph::timeLabel(v, xl.step.unit);
    return texts;
}

} // namespace

class TestGraphShots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
    void zoomSeventeenDays();
};

void TestGraphShots::render_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("numX");
    QTest::addColumn<int>("numGridX");
    QTest::addColumn<int>("labelUnit");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("name");

    QTest::newRow("one day") << 1 << 12 << 24 << int(graph::TimeUnit::Hour)
                             << QStringList{"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20", "22", "0"}
                             << QStringLiteral("graph_day");
    QStringList days;
    for (int d = 1; d <= 18; ++d)
        days << QString::asprintf("%02d", d);
    QTest::newRow("seventeen days") << 17 << 17 << 34 << int(graph::TimeUnit::Day) << days
                                    << QStringLiteral("graph_17days");
}

void TestGraphShots::render()
{
    QFETCH(int, days);
    QFETCH(int, numX);
    QFETCH(int, numGridX);
    QFETCH(int, labelUnit);
    QFETCH(QStringList, labels);
    QFETCH(QString, name);
    const double first = dayNumber(kFirstDay);

    TMyGraph g;
    setUp(g, days, numX, numGridX);

    // The axis is labelled in the unit the range calls for.
    graph::TimeUnit unit;
    QCOMPARE(xLabels(g, &unit), labels);
    QCOMPARE(int(unit), labelUnit);

    // Drawn into a picture, as the report window prints it (in colour).
    {
        QImage img(1000, 620, QImage::Format_RGB32);
        img.fill(Qt::white);
        graph::PrintOptions o;
        o.printColor = true;
        o.penWidths.fill(2);
        QPainter p(&img);
        g.DrawTo(&p, img.rect(), o);
        p.end();
        save(img, name + QStringLiteral("_drawto.png"));
        const QRect plot = graph::computeLayout(g.Props(), g.Grid()->Data(), img.rect()).plot;
        QVERIFY(!plot.isEmpty());
        const graph::Mapping map(g.Grid()->ViewX(), g.Grid()->ViewY(), plot.width(), plot.height());
        checkSeries(img, plot, map, first, days, 2, days == 1);
        if (QTest::currentTestFailed())
            return;
    }

    // Grabbed from the widget.
    {
        const QImage img = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
        save(img, name + QStringLiteral("_grab.png"));
        QCOMPARE(img.size(), g.size());
        const QRect plot = g.Grid()->geometry();
        QVERIFY(!plot.isEmpty());
        const graph::Mapping map(g.Grid()->ViewX(), g.Grid()->ViewY(), plot.width(), plot.height());
        checkSeries(img, plot, map, first, days, g.PenWidth(), days == 1);
        if (QTest::currentTestFailed())
            return;
        // Nothing of the series beside or above the plot (below it are the
        // legend lines, written in the series' colours).
        const QRect besideAndAbove(0, 0, img.width(), plot.bottom() + 1);
        for (const QColor &c : {kStepColour, kLineColour})
            QCOMPARE(spread(img, besideAndAbove, c).count, spread(img, plot, c).count);
        if (unit != graph::TimeUnit::Day)
            QCOMPARE(g.DecX(), 1);   // hours: the labels carry no minutes
    }
}

void TestGraphShots::zoomSeventeenDays()
{
    const double first = dayNumber(kFirstDay);
    TMyGraph g;
    setUp(g, 17, 17, 34);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    // Drag from the 5th to the 8th of the month, over the whole height (so y stays).
    TGrid *grid = g.Grid();
    const graph::Mapping before(grid->ViewX(), grid->ViewY(), grid->width(), grid->height());
    const int x1 = int(std::lround(before.xToPixel(first + 4)));
    const int x2 = int(std::lround(before.xToPixel(first + 7)));
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(x1, 0));
    QTest::mouseMove(grid, QPoint((x1 + x2) / 2, grid->height() / 2));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(x2, grid->height() - 1));

    const double pixel = 17.0 / (grid->width() - 1);
    QVERIFY(std::fabs(g.MinX() - before.pixelToX(x1)) < 1e-9);
    QVERIFY(std::fabs(g.MaxX() - before.pixelToX(x2)) < 1e-9);
    QVERIFY(std::fabs(g.MinX() - (first + 4)) <= pixel);
    QVERIFY(std::fabs(g.MaxX() - (first + 7)) <= pixel);
    QCOMPARE(g.MinY(), 0.0);
    QCOMPARE(g.MaxY(), 100.0);

    // Three days in 17 label intervals: the labels turn to hours.
    const QImage img = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
    save(img, QStringLiteral("graph_17days_zoomed.png"));
    graph::TimeUnit unit;
    const QStringList labels = xLabels(g, &unit);
    QCOMPARE(int(unit), int(graph::TimeUnit::Hour));
    QVERIFY2(labels.size() >= 10, qPrintable(labels.join(u' ')));
    QCOMPARE(g.DecX(), 1);

    // Both series still fill the zoomed plot from edge to edge.
    const QRect plot = grid->geometry();
    const graph::Mapping map(grid->ViewX(), grid->ViewY(), plot.width(), plot.height());
    for (const QColor &c : {kStepColour, kLineColour}) {
        const ColourSpread s = spread(img, plot, c);
        QVERIFY(s.count > plot.width());
        QVERIFY(s.box.left() - plot.left() <= 3);
        QVERIFY(plot.right() - s.box.right() <= 3);
    }
    // Now an hour is wide enough to see the steps and the straight segments.
    const Hourly h = hourlyValues(first, 17);
    QVERIFY(checkShape(img, plot, map, h.steps, kStepColour, true, g.PenWidth() + 2) >= 20);
    QVERIFY(checkShape(img, plot, map, h.lines, kLineColour, false, g.PenWidth() + 2) >= 60);
}

QTEST_MAIN(TestGraphShots)
#include "tst_graphshots.moc"
