/*
 * Implements the graph control as two widgets: TMyGraph, a frame that places a status bar along
 * its bottom edge and the TGrid plot area inside margins from graph::computeLayout, and TGrid,
 * which paints the plot and zooms by mouse drag. TGrid holds the PlotData (points, series, view
 * ranges), while TMyGraph holds the GraphProps and the home ranges that ResetZoom returns to; the
 * two are friends and read each other's fields directly. Property setters store a value and call
 * changed(), which redoes the layout and repaints both widgets. DrawTo sends the same drawing
 * functions to any painter and scales them for devices finer than 96 dpi.
 */
#include "platform/graph/mygraph.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtWidgets/QRubberBand>
#include <QtWidgets/QStatusBar>

#include <cmath>

namespace {

// The family list is the given family followed by the fallbacks, so Qt takes the first one
// present, e.g. "Arial Cyr", then "Arial", then "DejaVu Sans".
QFont makeFont(const QString &family, const QStringList &fallbacks, int points, bool bold)
{
    QFont f(family);
    QStringList families{family};
    families += fallbacks;
    f.setFamilies(families);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------
// TGrid

TGrid::TGrid(TMyGraph *owner) : QWidget(owner), owner_(owner)
{
    setObjectName(QStringLiteral("TGrid"));
    // Tracking makes mouseMoveEvent fire with no button held, so the status bar follows the
    // pointer.
    setMouseTracking(true);
    // Qt does not erase the widget before paintEvent, so each paint must cover the whole rect
    // passed to drawPlot.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Default series names are one-based, so slot 0 is named "1".
    for (int k = 0; k < graph::kSeriesCount; ++k)
        data_.series[size_t(k)].Name = QString::number(k + 1);
}

// Only the view changes, not TMyGraph's home ranges, so ResetZoom still returns to the ranges last
// set through the properties; only this widget is repainted, not the owner's decoration.
void TGrid::SetView(graph::Range x, graph::Range y)
{
    data_.viewX = x;
    data_.viewY = y;
    update();
}

void TGrid::SetBackground(const QColor &c)
{
    data_.background = c;
    update();
}

void TGrid::SetFramePenColor(const QColor &c)
{
    data_.framePen = c;
    update();
}

// The mapping ties the view ranges to this widget's pixel size; both the coordinate display and
// the drag zoom go through it.
graph::Mapping TGrid::mapping() const { return graph::Mapping(data_.viewX, data_.viewY, width(), height()); }

void TGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Default RenderOptions select screen drawing, unlike the print options DrawTo builds.
    graph::drawPlot(p, owner_->props_, data_, rect(), graph::RenderOptions{});
}

void TGrid::showCoordinates(QPointF pos)
{
    // Pixel positions become data values through the current view, then statusText formats them
    // with the owner's timeOk flag.
    const graph::Mapping m = mapping();
    owner_->status_->showMessage(
        graph::statusText(m.pixelToX(pos.x()), m.pixelToY(pos.y()), owner_->props_.timeOk));
}

void TGrid::mousePressEvent(QMouseEvent *e)
{
    pressed_ = e->position().toPoint();
    showCoordinates(e->position());
    // Every button shows coordinates, but only the left one starts a drag; the rubber band is
    // created on the first drag and reused after that.
    if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        if (!band_)
            band_ = new QRubberBand(QRubberBand::Rectangle, this);
        // An empty rectangle at the press point, so the band grows from there.
        band_->setGeometry(QRect(pressed_, QSize()));
        band_->show();
    }
}

void TGrid::mouseMoveEvent(QMouseEvent *e)
{
    showCoordinates(e->position());
    // normalized() keeps the band valid when the pointer moves above or left of the press point.
    if (dragging_ && (e->buttons() & Qt::LeftButton) && band_)
        band_->setGeometry(QRect(pressed_, e->position().toPoint()).normalized());
}

void TGrid::mouseReleaseEvent(QMouseEvent *e)
{
    // Other buttons, or a left release with no drag started in this widget, change nothing.
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    if (band_)
        band_->hide();
    // zoomByDrag reports each axis separately, and only an axis it marks as changed gets a new
    // view. The home ranges are left alone, so ResetZoom undoes the zoom.
    const graph::ZoomResult z = graph::zoomByDrag(mapping(), QPointF(pressed_), e->position());
    if (z.xChanged)
        data_.viewX = z.x;
    if (z.yChanged)
        data_.viewY = z.y;
    // The owner repaints as well, so the axis labels it draws follow the new view.
    owner_->zoomed();
    owner_->status_->clearMessage();
}

void TGrid::leaveEvent(QEvent *)
{
    // While dragging, the message stays after the pointer leaves; the release clears it.
    if (!dragging_)
        owner_->status_->clearMessage();
}

// ---------------------------------------------------------------------------
// TMyGraph

TMyGraph::TMyGraph(QWidget *parent) : QFrame(parent)
{
    const QStringList sans{QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    const QStringList captionFallbacks{QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans")};
    setFont(makeFont(QStringLiteral("Arial Cyr"), sans, 10, true));
    props_.captionTop = QStringLiteral("Graph");
    props_.captionBottom = QStringLiteral("График");
    props_.captionLeft = QStringLiteral("Значение");
    // The title font copies the widget font just set: Arial Cyr, 10 points, bold.
    props_.titleFont = font();
    props_.fontBottom = {makeFont(QStringLiteral("Courier New Cyr"), captionFallbacks, 9, true),
                         QColor(Qt::darkBlue)};
    // The left caption starts with the bottom caption's font and colour, dark blue.
    props_.fontLeft = props_.fontBottom;
    props_.fontXY = {makeFont(QStringLiteral("Arial Cyr"), sans, 8, false), QColor(Qt::black)};

    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    grid_ = new TGrid(this);
    // The plot starts at the home ranges, -1..1 on both axes.
    grid_->data_.viewX = homeX_;
    grid_->data_.viewY = homeY_;
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setSizeGripEnabled(false);
    QFont sf = font();
    sf.setBold(false);
    sf.setPointSize(8);
    status_->setFont(sf);
    // relayout is called here so the status bar and plot area are placed now, without waiting for
    // a resize event.
    resize(150, 160);
    relayout();
}

TMyGraph::~TMyGraph() = default;

// Holds the coordinates while the pointer is over the plot, and is empty after a release or after
// leaving the plot.
QString TMyGraph::StatusText() const { return status_->currentMessage(); }

void TMyGraph::changed()
{
    // The layout comes first, because captions, fonts and margins decide where the plot area goes;
    // the grid is then asked to repaint on its own as well.
    relayout();
    update();
    grid_->update();
}

void TMyGraph::Refresh() { changed(); }

graph::Layout TMyGraph::CurrentLayout() const
{
    // The area leaves out the status bar's hinted height, clamped at zero: a 150x160 control with
    // a 20-pixel bar gives a 150x140 area.
    const int sh = status_->sizeHint().height();
    const QRect area(0, 0, width(), std::max(0, height() - sh));
    return graph::computeLayout(props_, grid_->data_, area);
}

void TMyGraph::relayout()
{
    const int sh = status_->sizeHint().height();
    status_->setGeometry(0, std::max(0, height() - sh), width(), sh);
    const graph::Layout l = CurrentLayout();
    // Geometry is set only when it differs, because relayout also runs inside paintEvent, and each
    // setGeometry would move or resize the grid and repaint it again.
    if (grid_->geometry() != l.plot)
        grid_->setGeometry(l.plot);
    // Margins wider than the control leave an empty plot rect, and the grid is hidden.
    grid_->setVisible(!l.plot.isEmpty());
}

void TMyGraph::resizeEvent(QResizeEvent *) { relayout(); }

void TMyGraph::adoptTimeDecimals(graph::Range viewX)
{
    const graph::XLabels xl = graph::xLabelStep(props_, graph::usableRange(viewX));
    // With time labels and a valid step shorter than a day, decX is overwritten with the step's
    // decimals on every paint and print. Day steps keep DecX.
    if (xl.time && xl.step.valid() && xl.step.unit != graph::TimeUnit::Day)
        props_.decX = graph::timeDecimals(xl.step.unit);
}

void TMyGraph::paintEvent(QPaintEvent *)
{
    // The legend may have grown or shrunk since the last layout.
    relayout();
    adoptTimeDecimals(grid_->data_.viewX);
    QPainter p(this);
    const graph::Layout l = CurrentLayout();
    // Draws everything around the plot area; TGrid paints the plot itself.
    graph::drawDecoration(p, props_, grid_->data_, l, graph::RenderOptions{});
}

void TMyGraph::zoomed()
{
    // The control's ranges are the plot area's view ranges, so the axis labels follow.
    update();
    grid_->update();
}

void TMyGraph::ResetZoom()
{
    // Both axes return to the ranges last stored by setRangeEnd, and changed() redoes the layout
    // for labels that may now be wider or narrower.
    grid_->data_.viewX = homeX_;
    grid_->data_.viewY = homeY_;
    changed();
}

// --- properties -------------------------------------------------------------

void TMyGraph::setCaptionTop(const QString &v) { props_.captionTop = v; changed(); }
void TMyGraph::setCaptionBottom(const QString &v) { props_.captionBottom = v; changed(); }
void TMyGraph::setCaptionLeft(const QString &v) { props_.captionLeft = v; changed(); }
void TMyGraph::setPointType(TPointType v) { props_.pointType = v; changed(); }
void TMyGraph::setAproxOk(bool v) { props_.aproxOk = v; changed(); }
void TMyGraph::setTimeOk(bool v) { props_.timeOk = v; changed(); }

void TMyGraph::setPointSize(int v)
{
    // Zero is accepted; the header says it makes the marker follow the pen width.
    if (v < 0)
        return;
    props_.pointSize = v;
    changed();
}

void TMyGraph::setValueLabels(bool v)
{
    props_.valueLabels = v;
    changed();
}

void TMyGraph::setPenWidth(int v)
{
    if (v <= 0)
        return;
    props_.penWidth = v;
    changed();
}

namespace {
// A negative value is refused and the field is left unchanged; the return value lets the caller
// repaint only when something was stored.
bool setCount(int &field, int v)
{
    if (v < 0)
        return false;
    field = v;
    return true;
}
} // namespace

void TMyGraph::setNumX(int v) { if (setCount(props_.numX, v)) changed(); }
void TMyGraph::setNumY(int v) { if (setCount(props_.numY, v)) changed(); }
void TMyGraph::setNumGridX(int v) { if (setCount(props_.numGridX, v)) changed(); }
void TMyGraph::setNumGridY(int v) { if (setCount(props_.numGridY, v)) changed(); }
void TMyGraph::setDecX(int v) { if (setCount(props_.decX, v)) changed(); }
void TMyGraph::setDecY(int v) { if (setCount(props_.decY, v)) changed(); }

// Negative margins are clamped to 0 rather than refused: setLenLeft(-5) stores 0.
void TMyGraph::setLenLeft(int v) { props_.lenLeft = std::max(0, v); changed(); }
void TMyGraph::setLenTop(int v) { props_.lenTop = std::max(0, v); changed(); }
void TMyGraph::setLenRight(int v) { props_.lenRight = std::max(0, v); changed(); }
void TMyGraph::setLenBottom(int v) { props_.lenBottom = std::max(0, v); changed(); }

void TMyGraph::setFontBottom(const TGraphFont &f) { props_.fontBottom = f; changed(); }
void TMyGraph::setFontLeft(const TGraphFont &f) { props_.fontLeft = f; changed(); }
void TMyGraph::setFontXY(const TGraphFont &f) { props_.fontXY = f; changed(); }
// The grid colour lives in the plot data, not in props_.
void TMyGraph::setColorGrid(const QColor &c) { grid_->data_.gridColor = c; changed(); }

double TMyGraph::MaxX() const { return grid_->data_.viewX.max; }
double TMyGraph::MinX() const { return grid_->data_.viewX.min; }
double TMyGraph::MaxY() const { return grid_->data_.viewY.max; }
double TMyGraph::MinY() const { return grid_->data_.viewY.min; }

void TMyGraph::setRangeEnd(bool xAxis, bool maxEnd, double v)
{
    // NaN and infinities leave both the view and the home range unchanged.
    if (!std::isfinite(v))
        return;
    graph::Range &view = xAxis ? grid_->data_.viewX : grid_->data_.viewY;
    graph::Range &home = xAxis ? homeX_ : homeY_;
    if (maxEnd)
        view.max = v;
    else
        view.min = v;
    // The whole current view becomes the home range, so a zoom on that axis is kept apart from the
    // new end. With x zoomed to 2..5, setMaxX(10) makes both view and home 2..10.
    home = view;
    changed();
}

void TMyGraph::setMaxX(double v) { setRangeEnd(true, true, v); }
void TMyGraph::setMinX(double v) { setRangeEnd(true, false, v); }

// With MinY at 3, setMaxY(3) stores 4. X ends get no such adjustment.
void TMyGraph::setMaxY(double v)
{
    // The y range never collapses.
    if (v == MinY())
        v = MinY() + 1;
    setRangeEnd(false, true, v);
}

void TMyGraph::setMinY(double v)
{
    if (v == MaxY())
        v = MaxY() - 1;
    setRangeEnd(false, false, v);
}

void TMyGraph::setTimeMin(const QString &v)
{
    if (!props_.timeOk)
        return;
    // The parsed value is in the x axis's units (the header gives "24:00:00" as 1). Input that
    // fails to parse, or is not below MaxX, leaves everything unchanged.
    const auto t = graph::parseTimeOfDay(v);
    if (!t || !(*t < MaxX()))
        return;
    // The text is kept as typed for the TimeMin property; the number goes to MinX, which also
    // resets the home x range.
    timeMin_ = v;
    setMinX(*t);
}

void TMyGraph::setTimeMax(const QString &v)
{
    if (!props_.timeOk)
        return;
    const auto t = graph::parseTimeOfDay(v);
    if (!t || !(*t > MinX()))
        return;
    timeMax_ = v;
    setMaxX(*t);
}

// --- drawing into a rectangle ------------------------------------------------

void TMyGraph::DrawTo(QPainter *canvas, const QRect &rect, const graph::PrintOptions &options)
{
    // A null or inactive painter, or an empty rectangle, draws nothing.
    if (!canvas || !canvas->isActive() || rect.width() <= 0 || rect.height() <= 0)
        return;
    graph::RenderOptions opt;
    opt.print = true;
    opt.printColor = options.printColor;
    opt.penWidths = options.penWidths;

    // Pixel sizes (margins, line widths, fonts) are meant at 96 pixels per
    // inch; a finer device (a printer, a PDF) gets a scaled painter.
    double scale = 1.0;
    if (QPaintDevice *dev = canvas->device()) {
        const int dpi = dev->logicalDpiY();
        if (dpi > 0)
            scale = std::max(1.0, dpi / 96.0);
    }
    adoptTimeDecimals(grid_->data_.viewX);

    // The painter's transform and clip are saved first and restored at the end, leaving the
    // caller's painter unchanged.
    canvas->save();
    canvas->translate(rect.topLeft());
    canvas->scale(scale, scale);
    const QRect area(0, 0, int(rect.width() / scale), int(rect.height() / scale));
    canvas->setClipRect(area);
    canvas->fillRect(area, Qt::white);
    // A copy of props_, so the title can take the widget's current font without changing the
    // control.
    graph::GraphProps props = props_;
    props.titleFont = font();
    // The layout is worked out for the logical print area, not for the widget's own size, and both
    // drawing passes use the print options.
    const graph::Layout l = graph::computeLayout(props, grid_->data_, area);
    graph::drawPlot(*canvas, props, grid_->data_, l.plot, opt);
    graph::drawDecoration(*canvas, props, grid_->data_, l, opt);
    canvas->restore();
}
