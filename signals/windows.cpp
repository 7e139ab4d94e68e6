// Every window of the signal subsystem that the main window opens is
// registered here: new signal windows add their registerAction line below.
// The selection dialog (SelectTmaForm(), SelectSignal()), the properties
// panel inside it, the address window (EditAddress()) and the kind-group
// editor (EditKindGroups()) are opened by other windows, not from the menus.

#include "signals/windows.h"

namespace sig {

void registerWindows() {}

} // namespace sig
