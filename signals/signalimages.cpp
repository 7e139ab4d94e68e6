/*
 * Draws the tree and list pictures in code, one transparent 16x16 antialiased pixmap per image
 * index, and caches each index after its first painting. signalTreeIcon joins a normal and a
 * selected index into one icon.
 */
#include "signals/signalimages.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace sig {

namespace {

QPixmap paint(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The selected variants get stronger fills; this set has to match the selected indexes listed
    // in the header.
    const bool selected = index == 29 || index == 13 || index == 25 || (index >= 14 && index <= 23);
    const QColor edge(60, 60, 60);
    if (index == 28 || index == 29) { // enterprise: a building
        p.setPen(edge);
        p.setBrush(selected ? QColor(90, 140, 230) : QColor(150, 180, 230));
        p.drawRect(2, 5, 12, 10);
        p.setBrush(Qt::white);
        for (int x : {4, 8})
            for (int y : {7, 11})
                p.drawRect(x, y, 2, 2);
        p.setBrush(selected ? QColor(200, 60, 60) : QColor(220, 120, 120));
        QPainterPath roof;
        roof.moveTo(1, 5);
        roof.lineTo(8, 1);
        roof.lineTo(15, 5);
        roof.closeSubpath();
        p.drawPath(roof);
    } else if (index == 1 || index == 13) { // substation: a box with a bolt
        p.setPen(edge);
        p.setBrush(selected ? QColor(240, 160, 40) : QColor(250, 210, 140));
        p.drawRect(1, 2, 14, 12);
        p.setPen(QPen(QColor(160, 40, 0), 1.5));
        p.drawPolyline(QPolygonF({QPointF(9, 3), QPointF(6, 8), QPointF(10, 8), QPointF(7, 13)}));
    } else if (index == 24 || index == 25) { // signal kind: a folder
        p.setPen(edge);
        p.setBrush(selected ? QColor(240, 200, 60) : QColor(250, 230, 150));
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 2);
    } else if (index >= 2 && index <= 23) { // signal: its class digit
        const int digit = index >= 14 ? index - 14 : index - 2;
        static const QColor colours[10] = {QColor(60, 160, 60),
                                           QColor(40, 110, 210),
                                           QColor(170, 90, 30),
                                           QColor(120, 120, 120),
                                           QColor(150, 60, 170),
                                           QColor(100, 100, 100),
                                           QColor(30, 150, 150),
                                           QColor(90, 90, 200),
                                           QColor(200, 60, 60),
                                           QColor(60, 60, 60)};
        // qBound keeps the lookup inside the ten-entry colour table.
        const QColor c = colours[qBound(0, digit, 9)];
        p.setPen(c.darker(130));
        p.setBrush(selected ? c : c.lighter(170));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        p.setPen(selected ? Qt::white : Qt::black);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(digit));
    }
    // An index none of the branches handles, such as 0 or 26, comes back fully transparent.
    return pm;
}

} // namespace

QPixmap signalTreeImage(int index)
{
    // The cache lives for the whole process, so each index is painted once and later calls return
    // the stored pixmap.
    static QHash<int, QPixmap> cache;
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, paint(index));
    return *it;
}

QIcon signalTreeIcon(int normalIndex, int selectedIndex)
{
    QIcon icon(signalTreeImage(normalIndex));
    // The selected picture is used in QIcon::Selected mode; the normal picture serves the other
    // modes.
    icon.addPixmap(signalTreeImage(selectedIndex), QIcon::Selected);
    return icon;
}

} // namespace sig
