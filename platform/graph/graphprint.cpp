// Printing options of the graph control from the settings file. Kept apart
// from the control so that code that never prints does not need the file store.

#include "platform/graph/mygraph.h"
#include "platform/ini/inifile.h"

#include <QtCore/QDir>

namespace {
const int kDefaultPenWidth = 2;
}

graph::PrintOptions TMyGraph::ReadPrintOptions(ini::IniFile &settings, const QString &section)
{
    graph::PrintOptions o;
    o.printColor = settings.readBool(section, QStringLiteral("Print_Color"), false);
    settings.writeBool(section, QStringLiteral("Print_Color"), o.printColor);
    for (int k = 0; k < graph::kSeriesCount; ++k) {
        const QString key = QStringLiteral("Pen_Width") + QString::number(k + 1);
        int w = settings.readInteger(section, key, kDefaultPenWidth);
        if (w <= 0)   // a width of nothing would hide the line
            w = kDefaultPenWidth;
        o.penWidths[size_t(k)] = w;
        settings.writeInteger(section, key, w);
    }
    return o;
}

void TMyGraph::DrawTo(QPainter *canvas, int left, ini::IniFile &settings, const QString &section,
                      int height, int width, int top)
{
    const graph::PrintOptions o = ReadPrintOptions(settings, section);
    settings.save();
    DrawTo(canvas, QRect(left, top, width, height), o);
}

void TMyGraph::DrawTo(QPainter *canvas, int left, const QString &section, int height, int width,
                      int top)
{
    ini::IniFile settings(QDir::current().filePath(QStringLiteral("Temp.tmp")));
    settings.load();
    DrawTo(canvas, left, settings, section, height, width, top);
}
