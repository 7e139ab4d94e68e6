// Every window of the structure subsystem that the main window opens is
// registered here: new structure windows add their registerAction line
// below. Windows of higher subsystems that structure windows use (the
// device journal of the point data frame) are connected by those
// subsystems' own registerWindows().

#include "structure/windows.h"

#include "structure/folv.h"
#include "structure/pointdataframe.h"

namespace structure {

void registerWindows()
{
    TFolv::registerPointDataFrameFactory([](QWidget *parent) -> IPointDataFrame * { return new TParamsFrame(parent); });
}

} // namespace structure
