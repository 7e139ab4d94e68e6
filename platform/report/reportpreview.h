#pragma once
// The report on screen: Qt's print preview of the report, from which the
// user prints. Tests put a sink in its place to get the report without a
// modal window (for example to write it to a PDF file).

#include "platform/report/reportengine.h"

#include <functional>

class QPrinter;
class QWidget;

namespace report {

// The printer's page layout is the template's.
void applyTemplatePage(const ReportTemplate &t, QPrinter *printer);

// Shows the preview of the report on the printer (its page layout as the
// caller set it); returns when the user closes it.
void preview(const ReportTemplate &t, const ReportData &data, QPrinter *printer, QWidget *parent);

using PreviewSink = std::function<void(const ReportTemplate &, const ReportData &, QPrinter *)>;
// Replaces the preview window (an empty function brings it back).
void setPreviewSink(PreviewSink sink);

} // namespace report
