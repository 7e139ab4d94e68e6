#pragma once
// TZoneGrid: one zone grid of the tariff zones window (dg1 ... dg4), for
// one kind of day: its title, the letters A-D with the tariff colours to
// the left of the four rows, the 48 half-hour columns, and the hour axis
// below. A press on a cell, or moving over cells with a button held,
// paints the zone of that column with the tariff of that row in the
// current season. The hint over a cell names its half hour.

#include "tariffs/tariffschedule.h"

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;

namespace tariffs {

// Tariff colour (1..4, 0 = none) as a Qt colour.
QColor tariffQColor(int tariff);
// "A" ... "D" for rows 0..3.
QString tariffLetter(int row);

class TZoneGrid : public QWidget {
    Q_OBJECT
public:
    TZoneGrid(TariffSchedule *schedule, int kindOfDay, QWidget *parent = nullptr);

    int kindOfDay() const { return m_kind; }
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // Painting allowed (configuration right).
    void setEditable(bool editable) { m_editable = editable; }
    bool editable() const { return m_editable; }

    // Geometry: the rectangle of cell (zone, row), and the cell under a
    // point; false outside the cells.
    QRect cellRect(int zone, int row) const;
    bool cellAt(const QPoint &pos, int &zone, int &row) const;
    // ZoneHint of the column under the point; empty outside the cells.
    QString hintAt(const QPoint &pos) const;

    // Mouse handlers shared by the four grids; true when a zone changed.
    bool dg1MouseDown(const QPoint &pos);
    bool dg1MouseMove(const QPoint &pos, Qt::MouseButtons buttons);
    void dg1DrawCell(QPainter &painter, int zone, int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A zone was painted by the mouse.
    void zonePainted(int kindOfDay, int zone, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool paintAt(const QPoint &pos);
    void DrawZoneHeader(QPainter &painter) const;
    int titleHeight() const;
    QRect cellsRect() const;
    double columnWidth() const;

    TariffSchedule *m_schedule;
    int m_kind;
    QString m_title;
    bool m_editable = true;
};

} // namespace tariffs
