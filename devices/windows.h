#pragma once
// The device subsystem's windows in the main window. New device windows
// register here: an opener below and one line in registerWindows()
// (devices/windows.cpp). Each window is created on first use and kept
// (with the given parent) and shown modally.

#include <QtCore/QString>

class QWidget;
class TFEditCount;

namespace structure {
class IPointEditorFrame;
class TFolv;
}

namespace devices {

class TFAddPoint;
class TFAddCount;
class TFAddCountType;
class TFEditCountType;
class TFDelTypeCounter;
class TFAddParameters;

// Shows TFEditCount modally over the statement (the main window passes
// TFEditCount::MainWindowStatement; the point editor its own).
int openTFEditCount(QWidget *parent, const QString &statement);
int openTFEditCount(QWidget *parent); // the main window's statement
int openTFDelCounter(QWidget *parent);
int openTFEdit_Real_Type(QWidget *parent);
int openTFTrans_Voltage(QWidget *parent);
int openTFTrans_Current(QWidget *parent);
int openTFTypeTrans_Voltage(QWidget *parent);
int openTFTypeTrans_Current(QWidget *parent);
int openTFPhase(QWidget *parent);

// The kept TFEditCount (created when missing).
TFEditCount *editCountWindow(QWidget *parent);

// The kept creation and version windows (created when missing).
TFAddPoint *addPointWindow(QWidget *parent);
TFAddCount *addCountWindow(QWidget *parent);
TFAddCountType *addCountTypeWindow(QWidget *parent);
TFEditCountType *editCountTypeWindow(QWidget *parent);
TFDelTypeCounter *delTypeCounterWindow(QWidget *parent);
TFAddParameters *addParametersWindow(QWidget *parent);

// "Создать точку учета" and the tree's "Точку учёта": the point creation
// dialog, modal; on OK the main window shows and selects the new point.
void createPointFromMainWindow(structure::TFolv &w);

// The point editor frame of the main window's tab "Редактировать".
structure::IPointEditorFrame *createPointEditor(QWidget *parent);

// Registers the point editor frame and the openers with the main window's menu items
// (miEditCounts, miDeleteCount, miCountTypes, miTransVoltage,
// miTransCurrent, miTransVoltageTypes, miTransCurrentTypes, miPhases,
// miCreatePoint, miCreateCount, miCreateVersion, miCreateVersionParam,
// miEditVersion, miEditVersionParams, miDeleteVersion,
// miDeleteVersionParam).
void registerWindows();

} // namespace devices
