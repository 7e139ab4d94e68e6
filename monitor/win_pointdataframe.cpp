// Registration of the point data frame with the main window; it lives with
// the monitoring windows because the frame opens the event journal.
#include "structure/pointdataframe.h"

#include "monitor/win_register2.h"

void registerPointDataFrame()
{
    structure::TParamsFrame::journalOpener() = [](QWidget *parent, const QString &pointName, const QString &tma) {
        monitor::showDeviceJournal(parent, pointName, tma);
    };
    structure::TFolv::registerPointDataFrameFactory(
        [](QWidget *parent) -> structure::IPointDataFrame * { return new structure::TParamsFrame(parent); });
}
