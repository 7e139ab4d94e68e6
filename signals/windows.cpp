// Every window of the signal subsystem that the main window opens is
// registered here: new signal windows add their registerAction line below.

#include "signals/windows.h"

namespace sig {

void registerWindows() {}

} // namespace sig
