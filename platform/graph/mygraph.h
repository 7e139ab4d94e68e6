#pragma once
// TMyGraph: the client's own line-graph control. A panel with a one-line
// status bar at the bottom and the plot area TGrid inside the margins; it
// draws up to ten series of (x, y) points over scaled axes with a dotted
// grid, captions and a legend, zooms with the mouse and can draw the same
// graph into any rectangle of a paint device for printing.
//
// Filling it (as the hand input window does):
//     auto &pts = graph->Grid()->Points();  pts = {...};
//     graph->Grid()->Series(0).Count = int(pts.size());
//     graph->Grid()->Series(1).Count = 0;   // only one series
//     graph->Grid()->Series(0).Name.clear(); // no legend
//     graph->setMinX(...); graph->setMaxX(...); ...   // repaints

#include "platform/graph/graphpainter.h"

#include <QtCore/QPoint>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

class QPaintDevice;
class QRubberBand;
class QStatusBar;
class TMyGraph;

namespace ini {
class IniFile;
}

// The plot area: holds the point list, the ten series slots and the view
// ranges, paints the plot and handles the mouse zoom.
class TGrid : public QWidget {
    Q_OBJECT
public:
    explicit TGrid(TMyGraph *owner);

    std::vector<QPointF> &Points() { return data_.points; }
    const std::vector<QPointF> &Points() const { return data_.points; }
    // Series slots 0..9 (series 1..10); out of range throws std::out_of_range.
    TGraphSeries &Series(int index) { return data_.series.at(size_t(index)); }
    const TGraphSeries &Series(int index) const { return data_.series.at(size_t(index)); }

    graph::Range ViewX() const { return data_.viewX; }
    graph::Range ViewY() const { return data_.viewY; }
    void SetView(graph::Range x, graph::Range y);

    QColor Background() const { return data_.background; }
    void SetBackground(const QColor &c);
    QColor FramePenColor() const { return data_.framePen; }
    void SetFramePenColor(const QColor &c);

    const graph::PlotData &Data() const { return data_; }
    graph::PlotData &Data() { return data_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *) override;

private:
    friend class TMyGraph;
    graph::Mapping mapping() const;
    void showCoordinates(QPointF pos);

    TMyGraph *owner_;
    graph::PlotData data_;
    QRubberBand *band_ = nullptr;
    QPoint pressed_;
    bool dragging_ = false;
};

class TMyGraph : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString CaptionTop READ CaptionTop WRITE setCaptionTop)
    Q_PROPERTY(QString CaptionBottom READ CaptionBottom WRITE setCaptionBottom)
    Q_PROPERTY(QString CaptionLeft READ CaptionLeft WRITE setCaptionLeft)
    Q_PROPERTY(int PenWidth READ PenWidth WRITE setPenWidth)
    Q_PROPERTY(bool AproxOk READ AproxOk WRITE setAproxOk)
    Q_PROPERTY(bool TimeOk READ TimeOk WRITE setTimeOk)
    Q_PROPERTY(QString TimeMin READ TimeMin WRITE setTimeMin)
    Q_PROPERTY(QString TimeMax READ TimeMax WRITE setTimeMax)
    Q_PROPERTY(int NumX READ NumX WRITE setNumX)
    Q_PROPERTY(int NumY READ NumY WRITE setNumY)
    Q_PROPERTY(int NumGridX READ NumGridX WRITE setNumGridX)
    Q_PROPERTY(int NumGridY READ NumGridY WRITE setNumGridY)
    Q_PROPERTY(int DecX READ DecX WRITE setDecX)
    Q_PROPERTY(int DecY READ DecY WRITE setDecY)
    Q_PROPERTY(int LenLeft READ LenLeft WRITE setLenLeft)
    Q_PROPERTY(int LenTop READ LenTop WRITE setLenTop)
    Q_PROPERTY(int LenRight READ LenRight WRITE setLenRight)
    Q_PROPERTY(int LenBottom READ LenBottom WRITE setLenBottom)
    Q_PROPERTY(double MaxX READ MaxX WRITE setMaxX)
    Q_PROPERTY(double MinX READ MinX WRITE setMinX)
    Q_PROPERTY(double MaxY READ MaxY WRITE setMaxY)
    Q_PROPERTY(double MinY READ MinY WRITE setMinY)
    Q_PROPERTY(QColor ColorGrid READ ColorGrid WRITE setColorGrid)
public:
    explicit TMyGraph(QWidget *parent = nullptr);
    ~TMyGraph() override;

    TGrid *Grid() const { return grid_; }
    QStatusBar *StatusBar() const { return status_; }
    QString StatusText() const;

    QString CaptionTop() const { return props_.captionTop; }
    void setCaptionTop(const QString &v);
    QString CaptionBottom() const { return props_.captionBottom; }
    void setCaptionBottom(const QString &v);
    QString CaptionLeft() const { return props_.captionLeft; }
    void setCaptionLeft(const QString &v);

    TPointType PointType() const { return props_.pointType; }
    void setPointType(TPointType v);
    int PointSize() const { return props_.pointSize; }
    void setPointSize(int v);                // marker radius; 0 follows the pen width
    bool ValueLabels() const { return props_.valueLabels; }
    void setValueLabels(bool v);             // each point labelled with its value
    int PenWidth() const { return props_.penWidth; }
    void setPenWidth(int v);                 // values <= 0 are refused
    bool AproxOk() const { return props_.aproxOk; }
    void setAproxOk(bool v);
    bool TimeOk() const { return props_.timeOk; }
    void setTimeOk(bool v);
    QString TimeMin() const { return timeMin_; }
    void setTimeMin(const QString &v);       // taken only with TimeOk and below MaxX
    QString TimeMax() const { return timeMax_; }
    void setTimeMax(const QString &v);       // taken only with TimeOk and above MinX; "24..." = 1

    int NumX() const { return props_.numX; }
    void setNumX(int v);                     // values < 0 are refused (as for the five below)
    int NumY() const { return props_.numY; }
    void setNumY(int v);
    int NumGridX() const { return props_.numGridX; }
    void setNumGridX(int v);
    int NumGridY() const { return props_.numGridY; }
    void setNumGridY(int v);
    int DecX() const { return props_.decX; }
    void setDecX(int v);
    int DecY() const { return props_.decY; }
    void setDecY(int v);

    int LenLeft() const { return props_.lenLeft; }
    void setLenLeft(int v);
    int LenTop() const { return props_.lenTop; }
    void setLenTop(int v);
    int LenRight() const { return props_.lenRight; }
    void setLenRight(int v);
    int LenBottom() const { return props_.lenBottom; }
    void setLenBottom(int v);

    // Ranges; setting one also sets the plot area's view. Non-finite values are refused.
    double MaxX() const;
    void setMaxX(double v);
    double MinX() const;
    void setMinX(double v);
    double MaxY() const;
    void setMaxY(double v);                  // equal to MinY: stored as MinY + 1
    double MinY() const;
    void setMinY(double v);                  // equal to MaxY: stored as MaxY - 1

    TGraphFont FontBottom() const { return props_.fontBottom; }
    void setFontBottom(const TGraphFont &f);
    TGraphFont FontLeft() const { return props_.fontLeft; }
    void setFontLeft(const TGraphFont &f);
    TGraphFont FontXY() const { return props_.fontXY; }
    void setFontXY(const TGraphFont &f);
    QColor ColorGrid() const { return grid_->data_.gridColor; }
    void setColorGrid(const QColor &c);

    // Convenience access to the plot area's data.
    std::vector<QPointF> &Points() { return grid_->Points(); }
    TGraphSeries &Series(int index) { return grid_->Series(index); }

    // Back to the ranges last set through the range properties (undoes zooms).
    void ResetZoom();
    // Repaint after the point list or the series slots were changed directly.
    void Refresh();

    // Draws the whole graph into the rectangle (left, top, width, height) of
    // the painter's device with the print options of `section` in the
    // settings file Temp.tmp of the working directory. The options read are
    // written back, so the section holds all eleven keys afterwards.
    void DrawTo(QPainter *canvas, int left, const QString &section, int height, int width, int top);
    // The same with a settings file the caller holds (saved afterwards).
    void DrawTo(QPainter *canvas, int left, ini::IniFile &settings, const QString &section,
                int height, int width, int top);
    // The same with options given directly.
    void DrawTo(QPainter *canvas, const QRect &rect, const graph::PrintOptions &options);

    // Reads "Print_Color" (default false) and "Pen_Width1".."Pen_Width10"
    // (default 2) from the section and writes them back (not saved).
    static graph::PrintOptions ReadPrintOptions(ini::IniFile &settings, const QString &section);

    // The properties and data as drawing sees them (for tests and printing).
    const graph::GraphProps &Props() const { return props_; }
    graph::Layout CurrentLayout() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    friend class TGrid;
    void changed();
    void relayout();
    void adoptTimeDecimals(graph::Range viewX);
    void zoomed();
    void setRangeEnd(bool xAxis, bool maxEnd, double v);

    graph::GraphProps props_;
    TGrid *grid_ = nullptr;
    QStatusBar *status_ = nullptr;
    QString timeMin_ = QStringLiteral("00:00:00");
    QString timeMax_ = QStringLiteral("24:00:00");
    graph::Range homeX_{-1, 1};
    graph::Range homeY_{-1, 1};
};
