#pragma once
// The structure subsystem's windows in the main window. New structure
// windows register here: their registerAction line (or frame factory) in
// registerWindows() (structure/windows.cpp).

namespace structure {

// Registers the point data frame ("Данные т.у." tab) with the main window.
// Call before the main window is created.
void registerWindows();

} // namespace structure
