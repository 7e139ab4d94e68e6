/*
 * Builds and edits the division → substation → point → device tree used by the structure views,
 * and holds table models for point parameters, phases and points. LoadTree clears a view down to
 * its root, reads the divisions and then each division's substations, and can descend into points
 * and devices. Nodes not read yet get a placeholder child and load on expansion through
 * ExpandLazy. Every node carries a TNodeData record set by setNodeData; its kind picks the icons
 * and its childrenLoaded flag stops repeat loads. The remaining methods write point edits and
 * profiles to the database and reopen the parameter model.
 */
#include "structure/fdmzolv.h"
#include "structure/pointsearch.h"

#include "platform/ui/naturalsort.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "structure/calendar.h"
#include "structure/treeimages.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>

namespace structure {

// Set by the constructor and reset by the destructor only if it still points at that instance.
TFdmzolv *Fdmzolv = nullptr;

namespace {

struct ImageSet {
    int normal;
    int selected;
    int state;   // -1: none
};

// An unknown kind gets -1 everywhere, which kindIcon and ApplyAppearance treat as no icon.
ImageSet imagesOf(int kind)
{
    switch (kind) {
    // Only the root, devices and points have a state value (0 or 1).
    case NodeRoot: return {ImgRoot, ImgRootSel, 0};
    case NodeDivision: return {ImgDivision, ImgDivisionSel, -1};
    case NodeCp: return {ImgCp, ImgCpSel, -1};
    case NodeGroup: return {ImgGroup, ImgGroupSel, -1};
    case NodeCount: return {ImgCount, ImgCountSel, 1};
    case NodePoint: return {ImgPoint, ImgPointSel, 1};
    default: return {-1, -1, -1};
    }
}

// Keeps the view from repainting while a level is filled.
class UpdatesOff {
public:
    // Remembers the view's previous setting, so a nested guard restores false instead of turning
    // updates back on too early.
    explicit UpdatesOff(QTreeWidget *v) : m_view(v), m_was(v && v->updatesEnabled())
    {
        if (m_view)
            m_view->setUpdatesEnabled(false);
    }
    ~UpdatesOff()
    {
        if (m_view)
            m_view->setUpdatesEnabled(m_was);
    }

private:
    QTreeWidget *m_view;
    bool m_was;
};

} // namespace

TFdmzolv::TFdmzolv(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Fdmzolv"));
    odsPointParameters = new TDataSetModel(this);
    odsPointParameters->setObjectName(QStringLiteral("odsPointParameters"));
    odsPointParameters->setSql({
        QStringLiteral("SELECT C_COUNTS.NAME NC, C_POINTS_PARAMETERS.F_WRITE_RAW,"),
        QStringLiteral("       C_POINTS_PARAMETERS.PAR_DATE_TIME, C_POINTS_PARAMETERS.RAW_VALUE,"),
        QStringLiteral("       C_COUNT_ALL_PARAMETERS.NAME NP, C_POINTS_PARAMETERS.TMA"),
        QStringLiteral("  FROM C_POINTS_COUNTS, C_POINTS_PARAMETERS, C_COUNT_ALL_PARAMETERS,"),
        QStringLiteral("             C_COUNTS"),
        QStringLiteral(" WHERE      (C_POINTS_COUNTS.ID_PC = C_POINTS_PARAMETERS.ID_PC)"),
        QStringLiteral("        AND (C_POINTS_PARAMETERS.ID_PARAMETERS = C_COUNT_ALL_PARAMETERS.ID)"),
        QStringLiteral("        AND (C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT)"),
        QStringLiteral("        AND ID_POINT=:ID_POINT"),
        QStringLiteral(" ORDER BY  C_COUNT_ALL_PARAMETERS.ID"),
    });
    odsPointParameters->query().declareVariable(QStringLiteral("ID_POINT"), db::VarType::Integer);
    odsPointParameters->setCaption(QStringLiteral("NC"), QStringLiteral("Устройство"));
    odsPointParameters->setCaption(QStringLiteral("F_WRITE_RAW"), QStringLiteral("Запись"));
    odsPointParameters->setCaption(QStringLiteral("PAR_DATE_TIME"), QStringLiteral("Время"));
    odsPointParameters->setCaption(QStringLiteral("RAW_VALUE"), QStringLiteral("Значение"));
    odsPointParameters->setCaption(QStringLiteral("NP"), QStringLiteral("Параметр"));
    odsPointParameters->setCaption(QStringLiteral("TMA"), QStringLiteral("ТМА"));

    odsPHASE = new TDataSetModel(this);
    odsPHASE->setObjectName(QStringLiteral("odsPHASE"));
    odsPHASE->setSql({QStringLiteral("select * from C_PHASE")});

    odsPoints = new TDataSetModel(this);
    odsPoints->setObjectName(QStringLiteral("odsPoints"));
    odsPoints->setSql({QStringLiteral("SELECT C_POINTS.NAME,  ID_POINT"), QStringLiteral("From  C_POINTS order by NUM_")});

    PrintDBGridEh1.Title = QStringLiteral("Настройка устройств");
    PrintDBGridEh1.FontFamily = QStringLiteral("StylusImperialCyr");
    Fdmzolv = this;
}

TFdmzolv::~TFdmzolv()
{
    if (Fdmzolv == this)
        Fdmzolv = nullptr;
}

const QList<QPixmap> &TFdmzolv::NormalTreeImages() const { return normalTreeImages(); }
const QList<QPixmap> &TFdmzolv::TreeStateImages() const { return treeStateImages(); }

// One icon per kind, made once (icons are shared, copying one is cheap).
const QIcon &kindIcon(int kind)
{
    // Built once on first use and covers kinds 0 through NodeGroup; any kind outside that range
    // returns the empty icon.
    static const QList<QIcon> icons = [] {
        QList<QIcon> l;
        for (int k = 0; k <= NodeGroup; ++k) {
            const ImageSet s = imagesOf(k);
            // A kind without a normal image gets a null QIcon, so the list index still equals the
            // kind.
            l << (s.normal >= 0 ? treeIcon(normalTreeImages(), s.normal, s.selected) : QIcon());
        }
        return l;
    }();
    static const QIcon none;
    return kind >= 0 && kind < icons.size() ? icons.at(kind) : none;
}

int TFdmzolv::ImageIndex(int kind) { return imagesOf(kind).normal; }
int TFdmzolv::SelectedIndex(int kind) { return imagesOf(kind).selected; }
int TFdmzolv::StateIndex(int kind) { return imagesOf(kind).state; }

void TFdmzolv::ApplyAppearance(QTreeWidgetItem *item, int kind)
{
    // A kind with no image leaves the item's icon untouched.
    if (imagesOf(kind).normal >= 0)
        item->setIcon(0, kindIcon(kind));
}

QTreeWidgetItem *TFdmzolv::AddRootNode(QTreeWidget *view)
{
    auto *root = new QTreeWidgetItem(view);
    TNodeData d;
    d.kind = NodeRoot;
    setNodeData(root, d);
    root->setText(0, RootText);
    ApplyAppearance(root, NodeRoot);
    return root;
}

QTreeWidgetItem *TFdmzolv::AddDivisionNode(QTreeWidgetItem *parent, const QString &code, const QString &name)
{
    // Filled before it joins the tree: one insertion, no change signals.
    auto *item = new QTreeWidgetItem;
    TNodeData d;
    d.kind = NodeDivision;
    d.code = code;
    // Marked loaded because LoadTree adds a division's substations directly, never through
    // ExpandLazy.
    d.childrenLoaded = true;
    setNodeData(item, d);
    item->setText(0, name);
    ApplyAppearance(item, NodeDivision);
    if (parent)
        parent->addChild(item);
    return item;
}

QTreeWidgetItem *TFdmzolv::AddCpNode(QTreeWidgetItem *parent, const QString &code, const QString &name,
                                     bool childrenLoaded)
{
    // Filled before it joins the tree: one insertion, no change signals.
    auto *item = new QTreeWidgetItem;
    TNodeData d;
    d.kind = NodeCp;
    d.code = code;
    // False when LoadTree skips points; ExpandLazy then loads them on the first expansion.
    d.childrenLoaded = childrenLoaded;
    setNodeData(item, d);
    item->setText(0, name);
    ApplyAppearance(item, NodeCp);
    if (parent)
        parent->addChild(item);
    return item;
}

QTreeWidgetItem *TFdmzolv::AddPointNode(QTreeWidgetItem *parent, qint32 pointId, const QString &name)
{
    // Filled before it joins the tree: one insertion, no change signals.
    auto *item = new QTreeWidgetItem;
    TNodeData d;
    d.kind = NodePoint;
    d.pointId = pointId;
    // Points always start unloaded; their devices come from LoadDevices either at once or later
    // through ExpandLazy.
    d.childrenLoaded = false;
    setNodeData(item, d);
    item->setText(0, name);
    ApplyAppearance(item, NodePoint);
    if (parent)
        parent->addChild(item);
    return item;
}

QTreeWidgetItem *TFdmzolv::AddDeviceNode(QTreeWidgetItem *parent, const TNodeData &device, const QString &name)
{
    // Filled before it joins the tree: one insertion, no change signals.
    auto *item = new QTreeWidgetItem;
    // Keeps the device fields read by LoadDevices and forces the kind and the loaded flag.
    TNodeData d = device;
    d.kind = NodeCount;
    d.childrenLoaded = true;
    setNodeData(item, d);
    item->setText(0, name);
    ApplyAppearance(item, NodeCount);
    if (parent)
        parent->addChild(item);
    return item;
}

QTreeWidgetItem *TFdmzolv::AddGroupNode(QTreeWidgetItem *parent, const QString &name)
{
    // Filled before it joins the tree: one insertion, no change signals.
    auto *item = new QTreeWidgetItem;
    TNodeData d;
    d.kind = NodeGroup;
    d.treeMark = GroupTreeMark;
    setNodeData(item, d);
    item->setText(0, name);
    ApplyAppearance(item, NodeGroup);
    if (parent)
        parent->addChild(item);
    return item;
}

void TFdmzolv::LoadTree(QTreeWidget *view, bool loadPoints, bool loadDevices)
{
    if (!view)
        return;
    UpdatesOff off(view);

    // The first node is the root; an empty view gets one. Every other node
    // goes, and with it its record.
    QTreeWidgetItem *root = view->topLevelItem(0);
    // Extra top-level items are removed from the end, so the root at index 0 stays in place.
    while (view->topLevelItemCount() > 1)
        delete view->takeTopLevelItem(view->topLevelItemCount() - 1);
    if (!root) {
        root = AddRootNode(view);
    } else {
        // An existing root is reused: its children are deleted and its record, text and icon are
        // reset, so nothing from before survives a reload.
        qDeleteAll(root->takeChildren());
        TNodeData d;
        d.kind = NodeRoot;
        setNodeData(root, d);
        root->setText(0, RootText);
        ApplyAppearance(root, NodeRoot);
    }

    // The levels are built apart from the view and join it in one insertion.
    struct Division {
        QTreeWidgetItem *node;
        QString code;
    };
    QList<Division> divisions;
    QList<QTreeWidgetItem *> top;
    {
        TNoteDataSet q;
        q.addLine(QStringLiteral("SELECT * FROM NAME_DIVISION "));
        q.addLine(QStringLiteral("ORDER BY NAME"));
        try {
            q.OpenMain();
            const int iCode = q.fieldIndex(QStringLiteral("DIVISION"));
            const int iName = q.fieldIndex(QStringLiteral("NAME"));
            for (; !q.eof(); q.next()) {
                const QString code = q.fieldAsString(iCode);
                QTreeWidgetItem *node = AddDivisionNode(nullptr, code, q.fieldAsString(iName));
                divisions.append({node, code});
                top << node;
            }
        } catch (const db::DbError &e) {
            // Divisions read before the failure are not in the tree yet, so they are freed here;
            // the root stays empty and expanded.
            qDeleteAll(top);
            root->setExpanded(true);
            ShowOraError(e.message, q.text());
            return;
        }
    }

    TNoteDataSet q;
    // One query serves every division; only the bound variable changes on each pass.
    q.setSql(QStringLiteral("SELECT * FROM NAME_CP WHERE DIVISION=:DIVISION ORDER BY NAME "));
    q.declareVariable(QStringLiteral("DIVISION"), db::VarType::String);
    QList<QPair<QString, QString>> failures;   // shown once the tree is in the view
    for (const Division &division : divisions) {
        QList<QTreeWidgetItem *> substations;
        try {
            q.setVariable(QStringLiteral("DIVISION"), division.code);
            q.OpenMain();
            const int iCode = q.fieldIndex(QStringLiteral("CP"));
            const int iName = q.fieldIndex(QStringLiteral("NAME"));
            for (; !q.eof(); q.next()) {
                // With loadPoints the substation is created as loaded; otherwise a placeholder
                // child lets it expand and load later.
                QTreeWidgetItem *cp = AddCpNode(nullptr, q.fieldAsString(iCode), q.fieldAsString(iName), loadPoints);
                if (!loadPoints)
                    addFiction(cp);
                substations << cp;
            }
            q.close();
        } catch (const db::DbError &e) {
            // A division whose substations fail stays with no children; the error is kept and
            // shown at the end.
            qDeleteAll(substations);
            failures.append({e.message, q.text()});
            continue;
        }
        // Sorted by ui::sortNaturally, then added to the division in one call.
        ui::sortNaturally(substations);
        division.node->addChildren(substations);
        // Points load after the substations have joined their division. The first LoadPoints
        // failure stops only the remaining substations of this division.
        if (loadPoints)
            for (QTreeWidgetItem *cp : substations)
                if (!LoadPoints(cp, view, loadDevices, false))
                    break;
    }
    // The divisions join the root last, so the whole tree enters the view in one insertion while
    // updates are off.
    ui::sortNaturally(top);
    root->addChildren(top);
    root->setExpanded(true);
    // Errors are shown only after the tree is in place.
    for (const auto &failure : failures)
        ShowOraError(failure.first, failure.second);
}

bool TFdmzolv::LoadPoints(QTreeWidgetItem *node, QTreeWidget *view, bool loadDevices, bool addPlaceholders)
{
    // The node's code selects the points; a node without a record loads nothing and returns false.
    const std::optional<TNodeData> d = nodeData(node);
    if (!d)
        return false;
    QList<QTreeWidgetItem *> points;
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT * FROM C_POINTS WHERE CP=:CP ORDER BY NAME"));
    q.declareVariable(QStringLiteral("CP"), db::VarType::String);
    q.setVariable(QStringLiteral("CP"), d->code);
    bool ok = true;
    try {
        q.OpenMain();
        const int iId = q.fieldIndex(QStringLiteral("ID_POINT"));
        const int iName = q.fieldIndex(QStringLiteral("NAME"));
        for (; !q.eof(); q.next()) {
            QTreeWidgetItem *p = AddPointNode(nullptr, qint32(q.fieldAsInteger(iId)), q.fieldAsString(iName));
            // With loadDevices each point gets its devices at once; with addPlaceholders it gets a
            // placeholder instead; with neither it stays a plain item.
            if (loadDevices)
                ok = LoadDevices(p, view);
            else if (addPlaceholders)
                addFiction(p);
            points << p;
            // A device failure stops reading further points; the point whose devices failed is
            // still kept.
            if (!ok)
                break;
        }
    } catch (const db::DbError &e) {
        // On this path the points already read are added without sorting.
        node->addChildren(points);   // the tree keeps what was read
        ShowOraError(e.message, q.text());
        return false;
    }
    ui::sortNaturally(points);
    node->addChildren(points);
    // False makes LoadTree stop loading points for the rest of the division.
    return ok;
}

bool TFdmzolv::LoadDevices(QTreeWidgetItem *node, QTreeWidget *view)
{
    const std::optional<TNodeData> d = nodeData(node);
    if (!d)
        return false;
    TNoteDataSet q;
    q.addLine(QStringLiteral(
        "SELECT C_COUNTS.ID_COUNT, C_COUNTS.ID_COUNT_TYPE, C_COUNTS.NAME, C_COUNTS.ID_COUNT_REAL_TYPE, C_COUNTS.ID_PO"));
    q.addLine(QStringLiteral("FROM C_POINTS_COUNTS, C_COUNTS"));
    q.addLine(QStringLiteral("WHERE C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT"));
    q.addLine(QStringLiteral("AND C_POINTS_COUNTS.ID_POINT = :CUR_ID_POINT"));
    q.addLine(QStringLiteral("ORDER BY NAME"));
    q.declareVariable(QStringLiteral("CUR_ID_POINT"), db::VarType::Integer);
    q.setVariable(QStringLiteral("CUR_ID_POINT"), d->pointId);
    QList<QTreeWidgetItem *> devices;
    try {
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            TNodeData dev;
            dev.kind = NodeCount;
            // Fields are read by position in SELECT order: 0 ID_COUNT, 1 ID_COUNT_TYPE, 3
            // ID_COUNT_REAL_TYPE, 4 ID_PO; 2 is the name.
            dev.deviceId = qint32(q.fieldAsInteger(0));
            dev.deviceVersion = qint32(q.fieldAsInteger(1));
            dev.deviceKind = qint32(q.fieldAsInteger(3));
            // A device counts as having software only when ID_PO is present and positive; NULL or
            // 0 gives false.
            dev.software = !q.fieldIsNull(4) && q.fieldAsInteger(4) > 0;
            devices << AddDeviceNode(nullptr, dev, q.fieldAsString(2));
        }
    } catch (const db::DbError &e) {
        // Devices read before the error still join the node, without sorting.
        node->addChildren(devices);
        ShowOraError(e.message, q.text());
        return false;
    }
    ui::sortNaturally(devices);
    node->addChildren(devices);
    return true;
}

// Loads at most once per node: childrenLoaded is saved before the load, so a failed load is not
// retried.
void TFdmzolv::ExpandLazy(QTreeWidgetItem *node, QTreeWidget *view, bool loadDevices)
{
    std::optional<TNodeData> d = nodeData(node);
    if (!d || d->childrenLoaded)
        return;
    // A substation loads its points whether or not a placeholder was removed.
    if (d->kind == NodeCp) {
        removeFictions(node);
        d->childrenLoaded = true;
        setNodeData(node, *d);
        LoadPoints(node, view, loadDevices, false);
    } else if (d->kind == NodePoint && removeFictions(node)) {
        d->childrenLoaded = true;
        setNodeData(node, *d);
        LoadDevices(node, view);
    }
}

// Builds the UPDATE from the fields given. NAME is always set; CP and ID_QUESTION_POINT are set
// only when non-empty, so an empty argument leaves that column unchanged.
bool TFdmzolv::UpdatePoint(qint32 pointId, const QString &name, const QString &pollingPoint, const QString &cp)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("UPDATE C_POINTS SET NAME=:NAME"));
    q.declareVariable(QStringLiteral("NAME"), db::VarType::String);
    q.setVariable(QStringLiteral("NAME"), name);
    if (!cp.isEmpty()) {
        q.addLine(QStringLiteral(", CP=:CP"));
        q.declareVariable(QStringLiteral("CP"), db::VarType::String);
        q.setVariable(QStringLiteral("CP"), cp);
    }
    if (!pollingPoint.isEmpty()) {
        bool ok = false;
        // The polling point must parse as an integer after trimming, e.g. " 12 " gives 12;
        // anything else is reported and nothing is written.
        const qint64 qp = pollingPoint.trimmed().toLongLong(&ok);
        if (!ok) {
            ShowOraError(QStringLiteral("Неверный номер точки опроса"),
                         QStringLiteral("ID_QUESTION_POINT=") + pollingPoint);
            return false;
        }
        q.addLine(QStringLiteral(", ID_QUESTION_POINT=:ID_QUESTION_POINT"));
        q.declareVariable(QStringLiteral("ID_QUESTION_POINT"), db::VarType::Integer);
        q.setVariable(QStringLiteral("ID_QUESTION_POINT"), qp);
    }
    // The point id goes into the statement text as a number rather than as a bound variable.
    q.addLine(QStringLiteral("WHERE ID_POINT=") + QString::number(pointId));
    try {
        q.ExecSQL();
        return true;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return false;
    }
}

// Replaces the point's profile: the old rows are deleted first, and an empty command stops there,
// leaving the point with no profile.
bool TFdmzolv::SetPointProfile(qint32 pointId, const QString &command)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("DELETE FROM C_POINTS_PROFIL"));
    q.addLine(QStringLiteral("WHERE ID_POINT=") + QString::number(pointId));
    try {
        q.ExecSQL();
        if (command.isEmpty())
            return true;
        bool ok = false;
        const qint64 id = command.trimmed().toLongLong(&ok);
        q.clear();
        q.addLine(QStringLiteral("INSERT INTO C_POINTS_PROFIL(ID_POINT, ID_PROFIL_COMMAND)"));
        q.addLine(QStringLiteral("VALUES(") + QString::number(pointId) + QStringLiteral(",:ID_PROFIL_COMMAND)"));
        q.declareVariable(QStringLiteral("ID_PROFIL_COMMAND"), db::VarType::Integer);
        // A command that is not an integer is raised as DbError after the DELETE has already run,
        // so the point is left with no profile and the shown text is the INSERT.
        if (!ok)
            throw db::DbError(QStringLiteral("Неверная команда обработки данных: ") + command, q.text());
        q.setVariable(QStringLiteral("ID_PROFIL_COMMAND"), id);
        q.ExecSQL();
        return true;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return false;
    }
}

// Maps point id to substation name; on a query error the map holds whatever was read before the
// error.
QHash<qint32, QString> TFdmzolv::PointSubstationNames()
{
    QHash<qint32, QString> out;
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT C_POINTS.ID_POINT, NAME_CP.NAME FROM C_POINTS, NAME_CP WHERE NAME_CP.CP = C_POINTS.CP"));
    try {
        q.OpenMain();
        for (; !q.eof(); q.next())
            out.insert(qint32(q.fieldAsInteger(0)), q.fieldAsString(1));
    } catch (const db::DbError &) {
        // The names only tell equal point names apart; lists work without.
    }
    return out;
}

QString TFdmzolv::PointDisplayName(const QString &name, const QString &substation)
{
    return pointDisplayName(name, substation);
}

// The chosen range is copied back into from and to even when the dialog is cancelled, and both
// times become midnight; the return value tells whether the dialog was accepted.
bool TFdmzolv::PickPeriod(QLabel *label, QDateTime &from, QDateTime &to)
{
    TF_Calendar dialog;
    dialog.Open(label, true, false, from.date(), to.date(), to.date());
    const bool applied = dialog.exec() == QDialog::Accepted;
    from = QDateTime(dialog.state().start, QTime(0, 0));
    to = QDateTime(dialog.state().end, QTime(0, 0));
    return applied;
}

// The model is closed before the new id is bound and then reopened; a failure is shown with the
// statement text and leaves the model inactive.
bool TFdmzolv::OpenPointParameters(qint32 pointId)
{
    odsPointParameters->Close();
    odsPointParameters->query().setVariable(QStringLiteral("ID_POINT"), pointId);
    if (!odsPointParameters->NoteOpen()) {
        ShowOraError(odsPointParameters->query().LastError, odsPointParameters->query().text());
        return false;
    }
    return true;
}

} // namespace structure
