#pragma once
// The long-lived objects of the structure subsystem, created at start-up
// in this order: the object tree data module, then the main window on it.

class QObject;

namespace structure {

QObject *createDataModule();   // TFdmzolv, published as Fdmzolv
QObject *createMainWindow();   // TFolv on Fdmzolv (created when missing)

} // namespace structure
