#pragma once
// The signal windows in the main window. New signal windows register here:
// their registerAction line in registerWindows() (signals/windows.cpp).

namespace sig {

// Registers the signal windows with the main window.
void registerWindows();

} // namespace sig
