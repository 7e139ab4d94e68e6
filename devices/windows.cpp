// Every window of the device subsystem reaches the main window here: new
// device windows add their opener and their registerAction line below.

#include "devices/windows.h"

#include "devices/delcounter.h"
#include "devices/editcount.h"
#include "devices/editrealtype.h"
#include "devices/transformers.h"
#include "devices/win_addcount.h"
#include "devices/win_addpoint.h"
#include "devices/win_editpoints.h"
#include "devices/win_versions.h"
#include "structure/folv.h"

#include "platform/ui/keptwindow.h"

#include <QtCore/QPointer>

namespace devices {

namespace {

using ui::kept;

// Each kept window lives in one of these QPointer globals. A QPointer turns null once its widget
// is destroyed, so a window that was closed and deleted is created again on the next request
// rather than reached through a dangling pointer.
QPointer<TFEditCount> g_editCount;
QPointer<TFDelCounter> g_delCounter;
QPointer<TFEdit_Real_Type> g_realType;
QPointer<TFTrans_Voltage> g_transVoltage;
QPointer<TFTrans_Current> g_transCurrent;
QPointer<TFTypeTrans_Voltage> g_typeVoltage;
QPointer<TFTypeTrans_Current> g_typeCurrent;
QPointer<TFPhase> g_phase;
QPointer<TFAddPoint> g_addPoint;
QPointer<TFAddCount> g_addCount;
QPointer<TFAddCountType> g_addCountType;
QPointer<TFEditCountType> g_editCountType;
QPointer<TFDelTypeCounter> g_delTypeCounter;
QPointer<TFAddParameters> g_addParameters;

// A window shown without modality, brought to the front when open already.
void showKept(QWidget *w)
{
    // show() makes a hidden window visible. raise() then puts it above the other windows, and
    // activateWindow() gives it focus. Because none of these calls blocks, the caller returns at
    // once and the window stays open beside the main window.
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

TFEditCount *editCountWindow(QWidget *parent)
{
    return kept(g_editCount, parent);
}

// The same kept window serves every caller, so the statement is set again before each exec().
// exec() blocks until the dialog closes and returns its result code.
int openTFEditCount(QWidget *parent, const QString &statement)
{
    TFEditCount *w = editCountWindow(parent);
    w->setStatement(statement);
    return w->exec();
}

// The main window's menu path: the same kept window over TFEditCount::MainWindowStatement.
int openTFEditCount(QWidget *parent)
{
    return openTFEditCount(parent, TFEditCount::MainWindowStatement);
}

// Each of these openers fetches or creates its kept window with the given parent and shows it
// modally; the int is exec()'s result code.
int openTFDelCounter(QWidget *parent)
{
    return kept(g_delCounter, parent)->exec();
}
int openTFEdit_Real_Type(QWidget *parent)
{
    return kept(g_realType, parent)->exec();
}
int openTFTrans_Voltage(QWidget *parent)
{
    return kept(g_transVoltage, parent)->exec();
}
int openTFTrans_Current(QWidget *parent)
{
    return kept(g_transCurrent, parent)->exec();
}
int openTFTypeTrans_Voltage(QWidget *parent)
{
    return kept(g_typeVoltage, parent)->exec();
}
int openTFTypeTrans_Current(QWidget *parent)
{
    return kept(g_typeCurrent, parent)->exec();
}
int openTFPhase(QWidget *parent)
{
    return kept(g_phase, parent)->exec();
}

// These accessors only fetch or create the window, without showing it, so each caller picks modal
// (runModal) or modeless (showKept) display.
TFAddPoint *addPointWindow(QWidget *parent) { return kept(g_addPoint, parent); }
TFAddCount *addCountWindow(QWidget *parent) { return kept(g_addCount, parent); }
TFAddCountType *addCountTypeWindow(QWidget *parent) { return kept(g_addCountType, parent); }
TFEditCountType *editCountTypeWindow(QWidget *parent) { return kept(g_editCountType, parent); }
TFDelTypeCounter *delTypeCounterWindow(QWidget *parent) { return kept(g_delTypeCounter, parent); }
TFAddParameters *addParametersWindow(QWidget *parent) { return kept(g_addParameters, parent); }

void createPointFromMainWindow(structure::TFolv &w)
{
    TFAddPoint *d = addPointWindow(&w);
    // Any result other than Accepted, such as Cancel or closing the window, leaves the tree
    // unchanged.
    if (w.runModal(*d) != QDialog::Accepted)
        return;
    // The created id is narrowed to qint32 for the tree entry, together with the name and
    // CreatedCp read from the dialog after it closes.
    w.addPointToTree({qint32(d->CreatedPointId), d->CreatedName, d->CreatedCp});
}

structure::IPointEditorFrame *createPointEditor(QWidget *parent)
{
    // A new frame is built on every call and handed to its Qt parent. Its log value comes from the
    // main window when one exists and falls back to "2" otherwise.
    auto *frame = new TFrEditPoints(parent, structure::Folv ? structure::Folv->LogTma2 : QStringLiteral("2"));
    // The frame opens the shared TFEditCount over its own statement. The raw frame pointer is
    // captured, and the frame itself invokes the callback.
    frame->openDeviceWindow = [frame](const QString &statement) { openTFEditCount(frame, statement); };
    frame->onSaved = [] {
        // structure::Folv is checked when the save happens, not when the frame is created, so
        // saving without a main window does nothing.
        if (structure::Folv)
            structure::Folv->PointSaved();
    };
    return frame;
}

void registerWindows()
{
    using structure::TFolv;
    TFolv::registerPointEditorFactory(createPointEditor);
    TFolv::registerAction(QStringLiteral("miEditCounts"), [](TFolv &w) { openTFEditCount(&w); });
    TFolv::registerAction(QStringLiteral("miDeleteCount"), [](TFolv &w) { openTFDelCounter(&w); });
    TFolv::registerAction(QStringLiteral("miCountTypes"), [](TFolv &w) { openTFEdit_Real_Type(&w); });
    TFolv::registerAction(QStringLiteral("miTransVoltage"), [](TFolv &w) { openTFTrans_Voltage(&w); });
    TFolv::registerAction(QStringLiteral("miTransCurrent"), [](TFolv &w) { openTFTrans_Current(&w); });
    TFolv::registerAction(QStringLiteral("miTransVoltageTypes"), [](TFolv &w) { openTFTypeTrans_Voltage(&w); });
    TFolv::registerAction(QStringLiteral("miTransCurrentTypes"), [](TFolv &w) { openTFTypeTrans_Current(&w); });
    TFolv::registerAction(QStringLiteral("miPhases"), [](TFolv &w) { openTFPhase(&w); });
    TFolv::registerAction(QStringLiteral("miCreatePoint"), createPointFromMainWindow);
    // Creating a device is modeless. The three version windows below run modally through the main
    // window's runModal.
    TFolv::registerAction(QStringLiteral("miCreateCount"), [](TFolv &w) { showKept(addCountWindow(&w)); });
    TFolv::registerAction(QStringLiteral("miCreateVersion"), [](TFolv &w) { w.runModal(*addCountTypeWindow(&w)); });
    TFolv::registerAction(QStringLiteral("miEditVersion"), [](TFolv &w) { w.runModal(*editCountTypeWindow(&w)); });
    TFolv::registerAction(QStringLiteral("miDeleteVersion"), [](TFolv &w) { w.runModal(*delTypeCounterWindow(&w)); });
    // All three parameter menu items share one handler, which brings up the same kept
    // TFAddParameters window without modality.
    for (const char *name : {"miCreateVersionParam", "miEditVersionParams", "miDeleteVersionParam"})
        TFolv::registerAction(QString::fromLatin1(name), [](TFolv &w) { showKept(addParametersWindow(&w)); });
}

} // namespace devices
