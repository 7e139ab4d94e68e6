/*
 * Draws and edits the zone grid for one kind of day over a shared TariffSchedule. columnWidth,
 * cellsRect and cellRect turn the widget width into rounded column edges, and cellAt maps a point
 * back onto those same edges, so hit tests match what paintEvent draws. Presses and button-held
 * moves go through paintAt, which writes one zone of the current season into the schedule and
 * emits zonePainted. Tooltips name the half hour of the column under the pointer. With a null
 * schedule, cells draw empty and nothing can be painted.
 */
#include "tariffs/win_zonegrid.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace tariffs {

namespace {

// Cells start kLeft pixels in and kRight pixels stay free on the right, so the columns share
// width() - 36.
constexpr int kLeft = 24;        // room for the row letters
constexpr int kRight = 12;       // room for the last hour number
constexpr int kRowHeight = 18;
constexpr int kLongTick = 7;
constexpr int kShortTick = 4;
// Columns never get narrower than this. Below a widget width of 36 + 10 * kZones the cells run
// past the right edge, and minimumSizeHint asks for exactly that width.
constexpr int kMinColumn = 10;

// Bold 10-point face for the title and the row letters, falling back through the family list to
// the widget's own family.
QFont titleFont(const QFont &base)
{
    QFont f(base);
    f.setFamilies({QStringLiteral("Arial Cyr"), QStringLiteral("Arial"), base.family()});
    f.setPointSize(10);
    f.setBold(true);
    return f;
}

QFont axisFont(const QFont &base)
{
    QFont f(base);
    f.setPointSize(8);
    return f;
}

} // namespace

// Sets the alpha byte to 0xFF, so the 24-bit value from tariffColor becomes an opaque colour;
// tariff 0 is the colour of an empty cell.
QColor tariffQColor(int tariff)
{
    return QColor(QRgb(0xFF000000u | tariffColor(tariff)));
}

// Row 0 gives A and row 3 gives D; rows outside the tariff range give an empty string.
QString tariffLetter(int row)
{
    if (row < 0 || row >= kTariffCount)
        return {};
    return QString(QChar(u'A' + row));
}

TZoneGrid::TZoneGrid(TariffSchedule *schedule, int kindOfDay, QWidget *parent)
    : QWidget(parent), m_schedule(schedule), m_kind(kindOfDay)
{
    // Kind of day 0 is named dg1, and so on up to dg4 for kind 3.
    setObjectName(QStringLiteral("dg%1").arg(kindOfDay + 1));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TZoneGrid::setTitle(const QString &title)
{
    m_title = title;
    update();
}

// Title band height is the title font's line height plus 6 pixels; the cells start right below it.
int TZoneGrid::titleHeight() const
{
    return QFontMetrics(titleFont(font())).height() + 6;
}

// Example: a 600-pixel widget with 48 zones gives (600 - 24 - 12) / 48 = 11.75 pixels per column.
// The fraction is kept so the grid fills the width.
double TZoneGrid::columnWidth() const
{
    return std::max(double(kMinColumn), double(width() - kLeft - kRight) / kZones);
}

QRect TZoneGrid::cellsRect() const
{
    const int w = int(std::lround(columnWidth() * kZones));
    return QRect(kLeft, titleHeight(), w, kRowHeight * kTariffCount);
}

QRect TZoneGrid::cellRect(int zone, int row) const
{
    if (zone < 0 || zone >= kZones || row < 0 || row >= kTariffCount)
        return {};
    const QRect area = cellsRect();
    const double cw = columnWidth();
    // Both edges are rounded from the exact column position, so neighbours share an edge and
    // widths differ by a pixel. At 11.75 px, zone 1 spans 36..48 and zone 2 spans 48..59.
    const int x0 = area.left() + int(std::lround(zone * cw));
    const int x1 = area.left() + int(std::lround((zone + 1) * cw));
    return QRect(x0, area.top() + row * kRowHeight, x1 - x0, kRowHeight);
}

bool TZoneGrid::cellAt(const QPoint &pos, int &zone, int &row) const
{
    const QRect area = cellsRect();
    if (!area.contains(pos))
        return false;
    // Column edges are rounded: take the column whose drawn rectangle holds
    // the point, not the plain quotient.
    const double cw = columnWidth();
    const int dx = pos.x() - area.left();
    // The quotient is only a first guess, and the two loops move it onto the rounded edges. At
    // 11.75 px, dx = 35 gives quotient 2, but zone 3 starts at lround(35.25) = 35, so the second
    // loop picks zone 3.
    int z = std::clamp(int(dx / cw), 0, kZones - 1);
    while (z > 0 && dx < int(std::lround(z * cw)))
        --z;
    while (z < kZones - 1 && dx >= int(std::lround((z + 1) * cw)))
        ++z;
    zone = z;
    row = std::min(kTariffCount - 1, (pos.y() - area.top()) / kRowHeight);
    return true;
}

QString TZoneGrid::hintAt(const QPoint &pos) const
{
    int zone = 0, row = 0;
    if (!cellAt(pos, zone, row))
        return {};
    return ZoneHint(zone);
}

bool TZoneGrid::paintAt(const QPoint &pos)
{
    if (!m_editable || !m_schedule)
        return false;
    int zone = 0, row = 0;
    if (!cellAt(pos, zone, row))
        return false;
    // Cells hold the tariff as row + 1. Passing over a cell that already has this row's tariff
    // returns early, with no repaint and no zonePainted.
    if (m_schedule->cell(m_schedule->CurrentSeason(), m_kind, zone) == row + 1)
        return false;
    // The schedule may refuse the change; the widget then stays as it is.
    if (!m_schedule->PaintZone(m_kind, zone, row))
        return false;
    update();
    Q_EMIT zonePainted(m_kind, zone, row);
    return true;
}

bool TZoneGrid::dg1MouseDown(const QPoint &pos)
{
    return paintAt(pos);
}

bool TZoneGrid::dg1MouseMove(const QPoint &pos, Qt::MouseButtons buttons)
{
    // Moving paints only while the left or right button is held, so a drag paints a run of zones;
    // both buttons paint the same way.
    if (!(buttons & (Qt::LeftButton | Qt::RightButton)))
        return false;
    return paintAt(pos);
}

void TZoneGrid::dg1DrawCell(QPainter &painter, int zone, int row) const
{
    const QRect r = cellRect(zone, row);
    const bool filled = m_schedule && m_schedule->cellFilled(m_kind, zone, row);
    // A filled cell shows its row's tariff colour; any other cell shows the colour of tariff 0.
    painter.fillRect(r, filled ? tariffQColor(row + 1) : tariffQColor(0));
}

void TZoneGrid::DrawZoneHeader(QPainter &painter) const
{
    const QRect area = cellsRect();

    // Title, centred over the cells.
    painter.setFont(titleFont(font()));
    painter.setPen(Qt::black);
    painter.drawText(QRect(area.left(), 0, area.width(), titleHeight()), Qt::AlignCenter, m_title);

    // Row letters on the tariff colour.
    QFont letters = titleFont(font());
    letters.setPointSize(9);
    painter.setFont(letters);
    for (int row = 0; row < kTariffCount; ++row) {
        const QRect box(2, area.top() + row * kRowHeight + 1, kLeft - 6, kRowHeight - 2);
        painter.fillRect(box, tariffQColor(row + 1));
        painter.setPen(QColor(80, 80, 80));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // Letters are white on rows A and B and black on C and D.
        painter.setPen(row < 2 ? Qt::white : Qt::black);
        painter.drawText(box, Qt::AlignCenter, tariffLetter(row));
    }

    // Hour axis: a tick at every zone boundary, the longer ones on the hours.
    painter.setFont(axisFont(font()));
    painter.setPen(Qt::black);
    const QFontMetrics fm(painter.font());
    const int base = area.bottom() + 1;
    const double cw = columnWidth();
    for (int b = 0; b <= kZones; ++b) {
        // Boundary 48 would land one pixel past area.right(), so the last tick is clamped onto the
        // border.
        const int x = std::min(area.right(), area.left() + int(std::lround(b * cw)));
        const bool hour = b % 2 == 0;
        painter.drawLine(x, base, x, base + (hour ? kLongTick : kShortTick));
        if (hour) {
            // Even boundaries are hours: b = 0, 2, ..., 48 are labelled 0 to 24, each centred
            // under its long tick.
            const QString text = QString::number(b / 2);
            const int tw = fm.horizontalAdvance(text);
            painter.drawText(x - tw / 2, base + kLongTick + 1 + fm.ascent(), text);
        }
    }
}

void TZoneGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect area = cellsRect();
    for (int row = 0; row < kTariffCount; ++row)
        for (int zone = 0; zone < kZones; ++zone)
            dg1DrawCell(painter, zone, row);

    // Cell lines: light between half hours, darker on the hours.
    const double cw = columnWidth();
    // Only interior boundaries are drawn here; the outer ones come from the border rectangle.
    for (int b = 1; b < kZones; ++b) {
        const int x = area.left() + int(std::lround(b * cw));
        painter.setPen(b % 2 == 0 ? QColor(120, 120, 120) : QColor(200, 200, 200));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    painter.setPen(QColor(160, 160, 160));
    for (int row = 1; row < kTariffCount; ++row)
        painter.drawLine(area.left(), area.top() + row * kRowHeight, area.right(), area.top() + row * kRowHeight);
    painter.setPen(Qt::black);
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    DrawZoneHeader(painter);
}

void TZoneGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        dg1MouseDown(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void TZoneGrid::mouseMoveEvent(QMouseEvent *event)
{
    dg1MouseMove(event->position().toPoint(), event->buttons());
    QWidget::mouseMoveEvent(event);
}

bool TZoneGrid::event(QEvent *event)
{
    // The tooltip is answered here, not through setToolTip, because its text depends on the cell
    // under the pointer.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString hint = hintAt(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
            // Outside the cells any shown hint is hidden, and the event still counts as handled.
            event->ignore();
        } else {
            // The hint area is the cell, so the hint changes from cell to cell.
            int zone = 0, row = 0;
            cellAt(help->pos(), zone, row);
            QToolTip::showText(help->globalPos(), hint, this, cellRect(zone, row));
        }
        return true;
    }
    return QWidget::event(event);
}

QSize TZoneGrid::sizeHint() const
{
    const int h = titleHeight() + kRowHeight * kTariffCount + kLongTick + 3 + QFontMetrics(axisFont(font())).height();
    // Preferred width gives 15 px per column, 36 + 15 * 48 = 756 for 48 zones. Height covers the
    // title band, the rows, the long tick, 3 px and one line of axis numbers.
    return QSize(kLeft + kRight + 15 * kZones, h);
}

QSize TZoneGrid::minimumSizeHint() const
{
    // Minimum width is where columns reach kMinColumn: 36 + 10 * 48 = 516.
    return QSize(kLeft + kRight + kMinColumn * kZones, sizeHint().height());
}

} // namespace tariffs
