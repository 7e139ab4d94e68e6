#pragma once
// What the report window hands to the report engine, without widgets: the
// table or graph to print, the styles of the five text areas and the
// statements that read the template and read and write the settings.

#include "monitor/reportsettings.h"
#include "platform/db/statement.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/tabledata.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace monitor {

// A table to print: the column captions and the rows (only those to print).
struct ReportTable {
    QStringList captions;
    QList<QStringList> rows;
    QList<int> images;      // per row: the item's image index for ICONTMA; empty: none
};

// Style roles of the templates, in the order of the text areas.
QString reportRole(ReportArea area);   // "title", "footer", "tableText", "tableHeader", "subtitle"

// A font record as the engine's style; colour is a Windows colour value (0x00BBGGRR).
report::TextStyle reportStyle(const ReportFont &font);
ReportFont reportFontOf(const QFont &font, int color, int alignment);

// The data of a table report: STRTITLE, STRBOTTOM, the ticked columns of
// every row as CELLS (row 0 the captions, texts trimmed), the signal kind as
// ICONTMA, the five styles by role.
std::unique_ptr<report::TableData> tableReportData(const ReportTable &table, const QList<int> &columns,
                                                   const ReportSettings &settings, const QString &title,
                                                   const QString &footer);

// The data of a graph report: STRTITLE, STRBOTTOM and the picture GRAPH of
// the given size in millimetres, drawn by paint into the rectangle of the
// page the engine gives it (device pixels).
std::unique_ptr<report::TableData> graphReportData(const ReportSettings &settings, const QString &title,
                                                   const QString &footer, const QSizeF &sizeMm,
                                                   std::function<void(QPainter &, const QRect &)> paint);

// SaveSettings as a write plan: the delete and the insert of PRINTTITLE.
QList<db::Statement> reportSettingsSavePlan(int number, const ReportSettings &settings);

} // namespace monitor
