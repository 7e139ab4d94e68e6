#pragma once
// TFdmzolv: the object tree data module. Owns the shared tree images and
// the point datasets, fills tree views with the metering structure
// (organisations, substations, points, devices), writes a point's name,
// substation, polling point and processing command, and offers the period
// picker on the calendar dialog. Created first among the long-lived objects
// and published as Fdmzolv.

#include "structure/datasetmodel.h"
#include "structure/eventnames.h"
#include "platform/grid/gridprinter.h"
#include "structure/nodedata.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtGui/QPixmap>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure {

class TFdmzolv : public QObject {
    Q_OBJECT
public:
    explicit TFdmzolv(QObject *parent = nullptr);
    ~TFdmzolv() override;

    // Image lists (pictures drawn once; only the index positions matter).
    const QList<QPixmap> &NormalTreeImages() const;
    const QList<QPixmap> &TreeStateImages() const;

    // Parameters of one point (:ID_POINT); its data source is the model itself.
    TDataSetModel *odsPointParameters = nullptr;
    TDataSetModel *dsPointParameters() const { return odsPointParameters; }
    TDataSetModel *odsPHASE = nullptr;     // "select * from C_PHASE"
    TDataSetModel *odsPoints = nullptr;    // points in display order
    grid::TGridPrinter PrintDBGridEh1;

    // Rebuilds the whole structure tree under the view's first node (a root
    // is created when the view is empty). Substations get a "Fiction"
    // placeholder unless loadPoints.
    void LoadTree(QTreeWidget *view, bool loadPoints, bool loadDevices);
    // Adds the points of a substation; false after a database error (shown).
    bool LoadPoints(QTreeWidgetItem *node, QTreeWidget *view, bool loadDevices, bool addPlaceholders);
    bool LoadDevices(QTreeWidgetItem *node, QTreeWidget *view);
    // Loads the points of a substation whose children are not loaded yet
    // (replaces its placeholder). For itemExpanded handlers.
    void ExpandLazy(QTreeWidgetItem *node, QTreeWidget *view, bool loadDevices = false);

    // Node makers with the record, text and images of each kind.
    // Display only: the substation name of every point (point id -> name),
    // so that lists can tell points of the same name apart.
    static QHash<qint32, QString> PointSubstationNames();
    // "name (substation)", or the name alone without a substation.
    static QString PointDisplayName(const QString &name, const QString &substation);

    static QTreeWidgetItem *AddRootNode(QTreeWidget *view);
    static QTreeWidgetItem *AddDivisionNode(QTreeWidgetItem *parent, const QString &code, const QString &name);
    static QTreeWidgetItem *AddCpNode(QTreeWidgetItem *parent, const QString &code, const QString &name,
                                      bool childrenLoaded);
    static QTreeWidgetItem *AddPointNode(QTreeWidgetItem *parent, qint32 pointId, const QString &name);
    static QTreeWidgetItem *AddDeviceNode(QTreeWidgetItem *parent, const TNodeData &device, const QString &name);
    static QTreeWidgetItem *AddGroupNode(QTreeWidgetItem *parent, const QString &name);
    // Icon of a node by its kind (its image and selected image).
    static void ApplyAppearance(QTreeWidgetItem *item, int kind);
    // Indices in NormalTreeImages and TreeStateImages of a node kind; -1 none.
    static int ImageIndex(int kind);
    static int SelectedIndex(int kind);
    static int StateIndex(int kind);

    // Writes a point's name and, when given, substation and polling point.
    // Values are bound, not put into the text. No commit.
    bool UpdatePoint(qint32 pointId, const QString &name, const QString &pollingPoint, const QString &cp);
    // Replaces the point's processing command (empty: none). No commit.
    bool SetPointProfile(qint32 pointId, const QString &command);

    static void EventName(qint32 code, QString &event, QString &detail) { structure::EventName(code, event, detail); }
    static QString LoadProfileStatusName(qint32 code) { return structure::LoadProfileStatusName(code); }

    // Period picker on TF_Calendar: from and to become the chosen period,
    // cut to whole days; label shows the choice. True when applied.
    bool PickPeriod(QLabel *label, QDateTime &from, QDateTime &to);

    // Opens odsPointParameters for a point (closes it first).
    bool OpenPointParameters(qint32 pointId);
};

// The data module of the running client (the last one created).
extern TFdmzolv *Fdmzolv;

} // namespace structure
