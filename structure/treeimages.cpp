/*
 * Draws the tree's 16x16 pictures with QPainter on first use and keeps them in function-local
 * statics, so every later call returns the same lists. Each picture comes from draw(): it starts
 * from a transparent pixmap, adds a rounded highlight when the picture is for the selected state,
 * then runs a body function. A normal picture and its selected variant therefore differ only by
 * that highlight. normalTreeImages pairs each node body at its index and the next one,
 * signalKindImages places coloured digit badges, and treeIcon turns two indices of a list into a
 * QIcon.
 */
#include "structure/treeimages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

namespace structure {

namespace {

// Side of every pixmap in pixels.
constexpr int S = 16;

QPixmap blank()
{
    QPixmap p(S, S);
    // A new QPixmap's content is undefined, so it is filled with transparent before painting; list
    // slots that never get a body keep this empty picture.
    p.fill(Qt::transparent);
    return p;
}

void selectedBackground(QPainter &g)
{
    g.setPen(QColor(30, 90, 170));
    g.setBrush(QColor(190, 215, 245));
    // The 0.5 offsets put the one-pixel pen on pixel centres so the outline is not smeared over
    // two pixels.
    g.drawRoundedRect(QRectF(0.5, 0.5, S - 1, S - 1), 3, 3);
}

template <typename Draw>
QPixmap draw(bool selected, Draw &&body)
{
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The highlight is painted first so the body is drawn on top of it.
    if (selected)
        selectedBackground(g);
    body(g);
    return p;
}

void rootBody(QPainter &g)
{
    g.setPen(QPen(QColor(20, 60, 140), 1.2));
    g.setBrush(QColor(235, 240, 250));
    g.drawRect(QRectF(2.5, 2.5, 11, 11));
    // Three horizontal rules 3 px apart, at y 5.5, 8.5 and 11.5.
    for (int i = 0; i < 3; ++i)
        g.drawLine(QPointF(4.5, 5.5 + i * 3), QPointF(11.5, 5.5 + i * 3));
}

void divisionBody(QPainter &g)
{
    g.setPen(QPen(QColor(70, 70, 70), 1));
    g.setBrush(QColor(160, 110, 70));
    g.drawRect(QRectF(3.5, 4.5, 9, 10));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(250, 235, 150));
    // A grid of windows two wide and three high: columns at x 5 and 9, rows at y 6, 9 and 12.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            g.drawRect(QRectF(5 + c * 4, 6 + r * 3, 2, 1.8));
    g.setBrush(QColor(120, 30, 30));
    // The triangle is drawn last and reaches down to y 5, so it covers the top edge of the wall
    // rectangle, which starts at 4.5.
    g.drawPolygon(QPolygonF({QPointF(2.5, 5), QPointF(8, 1.5), QPointF(13.5, 5)}));
}

void cpBody(QPainter &g)
{
    g.setPen(QPen(QColor(90, 70, 0), 1));
    g.setBrush(QColor(255, 205, 0));
    // A single seven-point zigzag polygon, outlined and filled in one call.
    g.drawPolygon(QPolygonF({QPointF(9.5, 1), QPointF(3.5, 9), QPointF(7.5, 9), QPointF(6, 15),
                             QPointF(12.5, 6.5), QPointF(8.5, 6.5), QPointF(10.5, 1)}));
}

void groupBody(QPainter &g)
{
    g.setPen(QPen(QColor(40, 40, 90), 1));
    g.setBrush(QColor(140, 120, 220));
    g.drawEllipse(QPointF(5, 5), 2.6, 2.6);
    g.drawEllipse(QPointF(11, 5), 2.6, 2.6);
    g.drawEllipse(QPointF(8, 11), 2.6, 2.6);
}

void countBody(QPainter &g)
{
    g.setPen(QPen(QColor(40, 40, 40), 1));
    g.setBrush(QColor(210, 210, 215));
    g.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(4.5, 3.5, 7, 4));
    g.setPen(QPen(QColor(200, 0, 0), 1.2));
    g.drawLine(QPointF(8, 12), QPointF(10.5, 9.5));
    g.setPen(QPen(QColor(40, 40, 40), 1));
    g.setBrush(Qt::NoBrush);
    // The ring is drawn after the red line and with no brush, so the line stays visible inside it.
    g.drawEllipse(QPointF(8, 11.5), 2.2, 2.2);
}

void pointBody(QPainter &g)
{
    g.setPen(QPen(QColor(0, 100, 30), 1.2));
    g.setBrush(QColor(120, 210, 120));
    // Three concentric circles of radius 6, 3.2 and 1.2, each painted over the one before.
    g.drawEllipse(QPointF(8, 8), 6, 6);
    g.setBrush(Qt::white);
    g.drawEllipse(QPointF(8, 8), 3.2, 3.2);
    g.setBrush(QColor(0, 100, 30));
    g.drawEllipse(QPointF(8, 8), 1.2, 1.2);
}

QPixmap digitBadge(int digit, bool selected)
{
    // One colour per digit 0..9; digit indexes this array directly, so callers must pass a value
    // in that range.
    static const QColor colours[10] = {
        QColor(200, 60, 60), QColor(40, 120, 200), QColor(60, 160, 60), QColor(150, 100, 40),
        QColor(160, 60, 160), QColor(110, 110, 110), QColor(0, 140, 140), QColor(200, 120, 0),
        QColor(90, 60, 200), QColor(30, 30, 30)};
    return draw(selected, [&](QPainter &g) {
        g.setPen(Qt::NoPen);
        g.setBrush(colours[digit]);
        g.drawRoundedRect(QRectF(2, 2, 12, 12), 2.5, 2.5);
        // Starts from the painter's default font, set to 10 px bold so one digit fits the 12 px
        // square.
        QFont f = g.font();
        f.setPixelSize(10);
        f.setBold(true);
        g.setFont(f);
        g.setPen(Qt::white);
        g.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QString::number(digit));
    });
}

} // namespace

const QList<QPixmap> &normalTreeImages()
{
    static const QList<QPixmap> images = [] {
        QList<QPixmap> l;
        // All 15 slots start blank, so indices that get no body (0, 9 and 10) stay valid empty
        // pictures.
        for (int i = 0; i < 15; ++i)
            l << blank();
        // Writes the plain picture at index and the highlighted one at index + 1, matching the Sel
        // values of the enum; for example ImgCount fills 11 and 12.
        const auto pair = [&](int index, void (*body)(QPainter &)) {
            l[index] = draw(false, body);
            l[index + 1] = draw(true, body);
        };
        pair(ImgRoot, rootBody);
        pair(ImgDivision, divisionBody);
        pair(ImgCp, cpBody);
        pair(ImgGroup, groupBody);
        pair(ImgCount, countBody);
        pair(ImgPoint, pointBody);
        return l;
    }();
    return images;
}

const QList<QPixmap> &treeStateImages()
{
    static const QList<QPixmap> images = [] {
        QList<QPixmap> l;
        // Index 0 is a grey dot, index 1 a green tick; neither has a selected variant.
        l << draw(false, [](QPainter &g) {
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(150, 150, 150));
            g.drawEllipse(QPointF(8, 8), 3, 3);
        });
        l << draw(false, [](QPainter &g) {
            g.setPen(QPen(QColor(0, 130, 0), 2));
            g.drawLine(QPointF(3.5, 8.5), QPointF(6.5, 11.5));
            g.drawLine(QPointF(6.5, 11.5), QPointF(12.5, 4.5));
        });
        return l;
    }();
    return images;
}

const QList<QPixmap> &signalKindImages()
{
    static const QList<QPixmap> images = [] {
        QList<QPixmap> l;
        // All 24 slots start blank; indices 0, 1, 12 and 13 are never filled.
        for (int i = 0; i < 24; ++i)
            l << blank();
        // Digit 3, for example, goes to index 5 as normal and to index 17 as selected.
        for (int d = 0; d < 10; ++d) {
            l[d + 2] = digitBadge(d, false);
            l[d + 14] = digitBadge(d, true);
        }
        return l;
    }();
    return images;
}

QIcon treeIcon(const QList<QPixmap> &images, int normal, int selected)
{
    QIcon icon;
    // An index outside the list, such as -1, adds no pixmap for that mode, and the icon may end up
    // with no pixmap at all.
    if (normal >= 0 && normal < images.size())
        icon.addPixmap(images.at(normal), QIcon::Normal);
    if (selected >= 0 && selected < images.size())
        icon.addPixmap(images.at(selected), QIcon::Selected);
    return icon;
}

} // namespace structure
