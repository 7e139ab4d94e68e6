// Registers the polling points and ports window with the main window.

#include "comm/win_qpport.h"
#include "structure/folv.h"

void registerCommWindows2()
{
    using structure::TFolv;
    TFolv::registerAction(QStringLiteral("miCommunications"), [](TFolv &w) { comm::openTFQP_Port(&w); });
}
