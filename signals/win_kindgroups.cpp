/*
 * Implements three signal-window components. TStrings2ListForm holds a KindGroupEditor that owns
 * the groups and kinds. The table row picks a group, and the checklist mirrors the editor's check
 * marks for that group. "Применить" calls the editor's apply before accepting, and EditKindGroups
 * then turns the editor's save statements into one plan through StoreKindGroups. TFCheckTree keeps
 * a CheckTreeModel and rebuilds every item from it after each fill or click, so the items only
 * carry indexes back into the model. TF_NewObj is a plain name prompt whose caller reads EdName
 * after exec.
 */
#include "signals/win_kindgroups.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/temptmp.h"
#include "signals/signalwrites.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace sig {

// ------------------------------------------------------------ kind groups

TStrings2ListForm::TStrings2ListForm(QList<KindGroup> groups, QList<KindItem> kinds, QWidget *parent)
    : QDialog(parent)
    , m_editor(std::move(groups), std::move(kinds))
{
    setObjectName(QStringLiteral("Strings2ListForm"));
    setWindowTitle(QStringLiteral("Виды сигналов"));
    resize(640, 480);
    auto *top = new QVBoxLayout(this);
    // The toggle state is restored from the settings before its toggled signal is connected, which
    // is why setTwoColumns sets the checked state itself.
    tb2Col = new QToolButton(this);
    tb2Col->setObjectName(QStringLiteral("tb2Col"));
    tb2Col->setText(QStringLiteral("Сигналы в две колонки"));
    tb2Col->setToolTip(QStringLiteral("Сигналы в две колонки"));
    tb2Col->setCheckable(true);
    top->addWidget(tb2Col, 0, Qt::AlignLeft);
    auto *split = new QSplitter(this);
    sgStrings = new QTableWidget(split);
    sgStrings->setObjectName(QStringLiteral("sgStrings"));
    sgStrings->setColumnCount(1);
    sgStrings->setHorizontalHeaderLabels({QStringLiteral("Группа")});
    sgStrings->horizontalHeader()->setStretchLastSection(true);
    sgStrings->verticalHeader()->hide();
    sgStrings->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgStrings->setSelectionMode(QAbstractItemView::SingleSelection);
    // Group names are read-only here; only the kind check marks of the current group are edited.
    sgStrings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each kind becomes a user-checkable item whose Qt::UserRole holds its kind number; list rows
    // line up with the editor's kinds list by index.
    clbKinds = new QListWidget(split);
    clbKinds->setObjectName(QStringLiteral("clbKinds"));
    split->addWidget(sgStrings);
    split->addWidget(clbKinds);
    split->setStretchFactor(1, 1);
    top->addWidget(split, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BApply = new QPushButton(QStringLiteral("Применить"), this);
    BApply->setObjectName(QStringLiteral("BApply"));
    BCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    buttons->addWidget(BApply);
    buttons->addWidget(BCancel);
    top->addLayout(buttons);

    // Rows are added in the editor's group order, so a table row index is the group index passed
    // to the editor.
    const QList<KindGroup> &gs = m_editor.groups();
    sgStrings->setRowCount(int(gs.size()));
    for (int i = 0; i < gs.size(); ++i)
        sgStrings->setItem(i, 0, new QTableWidgetItem(gs.at(i).name));
    for (const KindItem &k : m_editor.kinds()) {
        auto *item = new QListWidgetItem(k.name, clbKinds);
        item->setData(Qt::UserRole, k.kind);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    {
        // A stored splitter width of 0 or less means nothing was saved, and the splitter keeps its
        // default split.
        TTempTmp store(this);
        store.RestoreBounds(40);
        const int width = store.ReadInteger(QStringLiteral("sgStrings.Width"), 0);
        // The right pane keeps at least 100 pixels: a saved width of 200 in a dialog 640 wide
        // gives {200, 440}, while 600 gives {600, 100}.
        if (width > 0)
            split->setSizes({width, qMax(100, this->width() - width)});
        setTwoColumns(store.ReadBool(QStringLiteral("tb2Col.Down"), false));
    }

    // Any change of current row, including the programmatic one below, forwards the new row to the
    // editor and refreshes the check marks.
    connect(sgStrings, &QTableWidget::currentCellChanged, this, [this](int row) { selectGroup(row); });
    // m_filling is set while showKinds writes check states, so only user clicks reach the editor;
    // without it each refresh would write back into the editor.
    connect(clbKinds, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            setKindChecked(clbKinds->row(item), item->checkState() == Qt::Checked);
    });
    connect(tb2Col, &QToolButton::toggled, this, &TStrings2ListForm::setTwoColumns);
    connect(BApply, &QPushButton::clicked, this, &TStrings2ListForm::applyClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Selecting row 0 fires currentCellChanged and so selectGroup(0); with no groups no row is
    // selected and showKinds shows the editor's current marks.
    if (!gs.isEmpty())
        sgStrings->setCurrentCell(0, 0);
    showKinds();
}

// Saves under the keys the constructor reads: the window bounds, the width of the group table and
// the toggle state.
TStrings2ListForm::~TStrings2ListForm()
{
    TTempTmp store(this);
    store.SaveBounds();
    store.WriteInteger(QStringLiteral("sgStrings.Width"), sgStrings->width());
    store.WriteBool(QStringLiteral("tb2Col.Down"), tb2Col->isChecked());
}

// Copies the editor's checked flags onto the list by index, stopping at the shorter of the two
// lists.
void TStrings2ListForm::showKinds()
{
    m_filling = true;
    const QList<KindItem> &ks = m_editor.kinds();
    for (int i = 0; i < ks.size() && i < clbKinds->count(); ++i)
        clbKinds->item(i)->setCheckState(ks.at(i).checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

// Tells the editor first, then moves the table only when it is not already on that row. The move
// re-enters here through currentCellChanged with the same index, which then finds the row current
// and stops.
void TStrings2ListForm::selectGroup(int index)
{
    m_editor.selectGroup(index);
    if (sgStrings->currentRow() != index && index >= 0 && index < sgStrings->rowCount())
        sgStrings->setCurrentCell(index, 0);
    showKinds();
}

// The list is reread from the editor after the change, so it shows the editor's state rather than
// just the clicked box.
void TStrings2ListForm::setKindChecked(int kindIndex, bool checked)
{
    m_editor.setKindChecked(kindIndex, checked);
    showKinds();
}

// Keeps the button in step when called from code, then lays the kinds out in a wrapping grid of
// two cells per row when on.
void TStrings2ListForm::setTwoColumns(bool on)
{
    if (tb2Col->isChecked() != on)
        tb2Col->setChecked(on);
    clbKinds->setFlow(on ? QListView::TopToBottom : QListView::TopToBottom);
    clbKinds->setWrapping(on);
    clbKinds->setResizeMode(QListView::Adjust);
    // Cell width is half the viewport less 4, at least 120: a 400-pixel viewport gives 196, a
    // 200-pixel one 120. An empty QSize removes the grid for a single column.
    clbKinds->setGridSize(on ? QSize(qMax(120, clbKinds->viewport()->width() / 2 - 4), clbKinds->sizeHintForRow(0) + 2)
                             : QSize());
}

// The editor is applied before accept, so the caller of exec reads the applied state through
// editor().
void TStrings2ListForm::applyClick()
{
    m_editor.apply();
    accept();
}

// Each pair gives a group's name and tag with an empty kind list, which the first query fills
// through addTagKindRow from its ID1/ID2 columns. The second query lists every kind as an ID1
// number and an ID2 name, all unchecked.
bool EditKindGroups(QWidget *parent, const QList<QPair<QString, int>> &groupNames)
{
    QList<KindGroup> groups;
    for (const auto &g : groupNames)
        groups << KindGroup{g.first, g.second, {}};
    QList<KindItem> kinds;
    // The wait cursor is restored on both the error path and the normal path before any dialog is
    // shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TNoteDataSet q;
    try {
        q.setSql(tagKindStatement(groups));
        q.OpenMain();
        for (; !q.eof(); q.next())
            addTagKindRow(groups,
                          int(q.fieldAsInteger(QStringLiteral("ID1"))),
                          int(q.fieldAsInteger(QStringLiteral("ID2"))));
        q.setSql(kindListStatement());
        q.OpenMain();
        for (; !q.eof(); q.next())
            kinds << KindItem{int(q.fieldAsInteger(QStringLiteral("ID1"))),
                              q.fieldAsString(QStringLiteral("ID2")),
                              false};
    } catch (const db::DbError &e) {
        QApplication::restoreOverrideCursor();
        // The error is shown with the text of whichever of the two statements was running.
        ShowOraError(e.message, q.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    // The form is modal and local; its editor is read before the form is destroyed, and Cancel
    // writes nothing.
    TStrings2ListForm form(groups, kinds, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    return StoreKindGroups(form.editor());
}

// Each save statement becomes a plan step with no bound values. An empty list means nothing to
// write and returns false without running a plan; otherwise the result of runSignalPlan is
// returned.
bool StoreKindGroups(const KindGroupEditor &editor)
{
    QList<db::Statement> plan;
    for (const QString &s : editor.saveStatements())
        plan << db::Statement{s, {}};
    if (plan.isEmpty())
        return false;
    return runSignalPlan(plan);
}

// ------------------------------------------------------------ check tree

namespace {

// Draws the three check images once and caches them: 0 is an empty white box, 1 a white box with a
// green tick, 2 a grey box with a grey tick. Any other state gives an empty icon through
// QList::value.
QIcon checkImage(int state)
{
    static QList<QIcon> icons;
    if (icons.isEmpty()) {
        for (int s = 0; s < 3; ++s) {
            QPixmap pm(14, 14);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QColor(70, 70, 70));
            p.setBrush(s == 2 ? QColor(220, 220, 220) : Qt::white);
            p.drawRect(1, 1, 11, 11);
            if (s > 0) {
                p.setPen(QPen(s == 1 ? QColor(0, 110, 0) : QColor(110, 110, 110), 2));
                p.drawPolyline(QPolygon({QPoint(3, 7), QPoint(6, 10), QPoint(11, 3)}));
            }
            icons << QIcon(pm);
        }
    }
    return icons.value(state);
}

} // namespace

// Clicks and expansions are told apart: a mouse-driven expand or collapse sets m_expandClick, and
// the itemClicked that follows is dropped instead of toggling the node.
TFCheckTree::TFCheckTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("FCheckTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (m_expandClick) {
            m_expandClick = false;
            return;
        }
        clickItem(item);
    });
    // Expansion from the keyboard or from code leaves the flag untouched, since no mouse button is
    // down then.
    auto markExpansion = [this](QTreeWidgetItem *) {
        if (QApplication::mouseButtons() != Qt::NoButton)
            m_expandClick = true;
    };
    connect(this, &QTreeWidget::itemExpanded, this, markExpansion);
    connect(this, &QTreeWidget::itemCollapsed, this, markExpansion);
    // Starts with an empty model so the tree always has a root item.
    fillRows(QString(), {}, QString());
}

// Rows are collected until the query fails; the tree is filled even after a failure, with the rows
// read so far and the given checked codes.
bool TFCheckTree::FillCheckTree(const QString &statement, const QString &rootCaption, const QString &checkedCodes)
{
    QList<CheckRow> rows;
    TNoteDataSet q;
    q.setSql(statement);
    bool ok = true;
    try {
        q.OpenMain();
        for (; !q.eof(); q.next())
            rows << CheckRow{q.fieldAsString(QStringLiteral("ADR")),
                             q.fieldAsString(QStringLiteral("NAME")),
                             q.fieldAsString(QStringLiteral("PNAME"))};
    } catch (const db::DbError &e) {
        ShowOraError(e.message, statement);
        ok = false;
    }
    fillRows(rootCaption, rows, checkedCodes);
    return ok;
}

// The tree is rebuilt from the model and its root opened after every fill.
void TFCheckTree::fillRows(const QString &rootCaption, const QList<CheckRow> &rows, const QString &checkedCodes)
{
    m_model.fill(rootCaption, rows, checkedCodes);
    rebuild();
    if (topLevelItemCount() > 0)
        topLevelItem(0)->setExpanded(true);
}

// Recreates every item from the model. Expansion of group nodes is kept by position only when the
// group count is unchanged; otherwise the groups start collapsed and the root is opened.
void TFCheckTree::rebuild()
{
    QList<bool> expanded;
    QTreeWidgetItem *root = topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
    const bool rootExpanded = root && root->isExpanded();
    if (root)
        for (int i = 0; i < root->childCount(); ++i)
            expanded << root->child(i)->isExpanded();
    const bool sameShape = root && root->childCount() == m_model.groups().size();
    clear();
    root = new QTreeWidgetItem(this, {m_model.rootCaption()});
    // Item data: UserRole is the node type (0 root, 1 group, 2 entry), UserRole+1 the group index,
    // UserRole+2 the entry index, UserRole+3 the entry key.
    root->setData(0, Qt::UserRole, 0);
    const QList<CheckTreeModel::Group> &groups = m_model.groups();
    for (int g = 0; g < groups.size(); ++g) {
        auto *gi = new QTreeWidgetItem(root, {groups.at(g).name});
        gi->setData(0, Qt::UserRole, 1);
        gi->setData(0, Qt::UserRole + 1, g);
        // The group icon uses the model's state value as the image index, so a group can show the
        // grey image 2.
        gi->setIcon(0, checkImage(int(groups.at(g).state)));
        const auto &entries = groups.at(g).entries;
        for (int e = 0; e < entries.size(); ++e) {
            auto *ei = new QTreeWidgetItem(gi, {entries.at(e).name});
            ei->setData(0, Qt::UserRole, 2);
            ei->setData(0, Qt::UserRole + 1, g);
            ei->setData(0, Qt::UserRole + 2, e);
            ei->setData(0, Qt::UserRole + 3, entries.at(e).key);
            ei->setIcon(0, checkImage(entries.at(e).checked ? 1 : 0));
        }
        if (sameShape && g < expanded.size())
            gi->setExpanded(expanded.at(g));
    }
    root->setExpanded(rootExpanded || !sameShape);
}

// Only group and entry nodes change the model; null items and the root are ignored.
void TFCheckTree::clickItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int type = item->data(0, Qt::UserRole).toInt();
    const int group = item->data(0, Qt::UserRole + 1).toInt();
    if (type == 1)
        m_model.clickGroup(group);
    else if (type == 2)
        m_model.clickEntry(group, item->data(0, Qt::UserRole + 2).toInt());
    else
        return;
    // The entry index is read before rebuild, because rebuild clears the tree and deletes this
    // item.
    const int entry = item->data(0, Qt::UserRole + 2).toInt();
    rebuild();
    // The clicked node is found again in the rebuilt tree by its group and entry index and made
    // current.
    QTreeWidgetItem *g = topLevelItem(0)->child(group);
    setCurrentItem(type == 1 ? g : g->child(entry));
}

// ------------------------------------------------------------ connection name

TF_NewObj::TF_NewObj(QWidget *parent)
    : QDialog(parent)
{
    // EdName is capped at 100 characters, and the caller reads it after accept.
    setObjectName(QStringLiteral("F_NewObj"));
    setWindowTitle(QStringLiteral("Новое присоединоение"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Наименование:"), this));
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setMaxLength(100);
    EdName->setMinimumWidth(280);
    row->addWidget(EdName, 1);
    top->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BOk = new QPushButton(QStringLiteral("Применить"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    // As the default button, it lets Enter in the name field accept the dialog.
    BOk->setDefault(true);
    BCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    top->addLayout(buttons);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace sig
