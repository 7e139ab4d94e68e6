#pragma once
// Drawing of the line graph with QPainter onto any paint device. The graph
// control paints its panel and its plot area through these functions, and
// draws the whole graph into a rectangle of a picture or a printer page.

#include "platform/graph/graphmath.h"

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <array>
#include <vector>

class QPainter;

enum TPointType { ptNone, ptEllipse, ptRectangle };

// One of the ten series slots of the plot area.
struct TGraphSeries {
    int Count = 0;              // points taken from the point list after the earlier series
    QColor Color = Qt::red;
    QString Name;               // legend line; empty: no legend line
    int LineMode = 0;           // 0: follow AproxOk, 1: steps, 2: straight segments
    bool Extend = false;        // continue the last value to the right edge
};

// A font with its colour (the colour belongs to the font, as captions have it).
struct TGraphFont {
    QFont Font;
    QColor Color = Qt::black;
};

namespace graph {

inline constexpr int kSeriesCount = 10;

// What the plot area holds.
struct PlotData {
    std::vector<QPointF> points;
    std::array<TGraphSeries, kSeriesCount> series;
    Range viewX{-1, 1};
    Range viewY{-1, 1};
    QColor background{192, 192, 192};   // silver
    QColor framePen{96, 96, 96};
    QColor gridColor{Qt::white};
};

// The control's properties that drawing needs.
struct GraphProps {
    QString captionTop;
    QString captionBottom;
    QString captionLeft;
    TPointType pointType = ptNone;
    int pointSize = 0;          // marker radius in pixels; 0: follows the pen width
    bool valueLabels = false;   // each point labelled with its value
    int penWidth = 1;
    bool aproxOk = false;
    bool timeOk = false;
    int numX = 2, numY = 2, numGridX = 10, numGridY = 10, decX = 0, decY = 0;
    int lenLeft = 50, lenTop = 30, lenRight = 20, lenBottom = 40;
    QFont titleFont;
    TGraphFont fontBottom, fontLeft, fontXY;
};

// How to draw: on screen, or for printing (white background, black frame,
// series in black or in colour, a line width per series).
struct RenderOptions {
    bool print = false;
    bool printColor = false;
    std::array<int, kSeriesCount> penWidths{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
};

// Options of a printed graph, kept in a section of the settings file.
struct PrintOptions {
    bool printColor = false;
    std::array<int, kSeriesCount> penWidths{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
};

struct Layout {
    QRect area;          // the whole drawing rectangle
    QRect plot;          // the plot area
    int legendLines = 0;
    int legendLineHeight = 0;
};

// Fonts in points are turned into pixel sizes at 96 pixels per inch, the
// resolution the drawing works in (printing scales the painter instead).
QFont pixelFont(const QFont &f);

// Number of series drawn: those before the first one whose count is 0.
int drawnSeriesCount(const PlotData &data);
// Points of series `index` (0-based): offset into the point list and count,
// both limited to the list.
std::pair<int, int> seriesSpan(const PlotData &data, int index);

Layout computeLayout(const GraphProps &props, const PlotData &data, QRect area);

// Label step of the x axis and the decimals it implies: on a time axis with
// both ends not negative the time rule (decimals 3, 2 or 1), else numbers.
struct XLabels {
    AxisStep step;
    bool time = false;
};
XLabels xLabelStep(const GraphProps &props, Range viewX);

// Everything outside the plot: title, axis labels and ticks, captions,
// legend, and the frame round the plot.
void drawDecoration(QPainter &p, const GraphProps &props, const PlotData &data,
                    const Layout &layout, const RenderOptions &opt);
// The plot: background, dotted grid, series and markers, clipped to `plot`.
void drawPlot(QPainter &p, const GraphProps &props, const PlotData &data, QRect plot,
              const RenderOptions &opt);

// The series colour and line width used for series `index`.
QColor seriesColor(const TGraphSeries &s, const RenderOptions &opt);
int seriesPenWidth(const GraphProps &props, int index, const RenderOptions &opt);

} // namespace graph
