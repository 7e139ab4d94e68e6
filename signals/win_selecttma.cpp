/*
 * Implements the modal signal picker. A lazily loaded tree on the left is grouped by enterprise or
 * by kind, and the right side shows either a list for the current node or, for a signal node, the
 * embedded property panel. Every item carries its node type, key and a loaded flag in item data
 * roles. Nodes other than signals start with a placeholder child so they can be expanded, and
 * loadChildren replaces it with rows of the level statement built from the grouping, the ancestor
 * records and the current tag. PrepareSelection sets the tag filter and may rebuild, LocateTMA
 * walks the tree to a signal, and chooseItem fills the Selected fields and accepts; SelectTmaForm
 * keeps one shared instance that SelectSignal reuses.
 */
#include "signals/win_selecttma.h"

#include "app/erroraform.h"
#include "app/format.h"
#include "app/notequery.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "platform/ui/prompt.h"
#include "signals/signalimages.h"
#include "signals/win_tmaprop.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sig {

namespace {

// Section of the stored settings that holds the splitter and column widths.
const QString kSettingsSection = QStringLiteral("SelectTMAForm");
// Text of the dummy child that gives an unloaded node its expand mark.
const QString kPlaceholder = QStringLiteral("Fiction");
// Item data roles shared by the tree and the list: node type, key, whether children were loaded,
// and the placeholder marker.
constexpr int RoleType = Qt::UserRole;
constexpr int RoleKey = Qt::UserRole + 1;
constexpr int RoleLoaded = Qt::UserRole + 2;
constexpr int RolePlaceholder = Qt::UserRole + 3;
// The tag assigned after the first build; the first PrepareSelection compares its kinds with those
// of the requested tag to decide on a rebuild.
const QString kInitialTag = QStringLiteral("1965");

// Every node starts unloaded; its icon pairs two images from selNodeImage, asked for with false
// and with true.
void setRecord(QTreeWidgetItem *item, int type, const QString &key)
{
    item->setData(0, RoleType, type);
    item->setData(0, RoleKey, key);
    item->setData(0, RoleLoaded, false);
    item->setIcon(0, signalTreeIcon(selNodeImage(type, key, false), selNodeImage(type, key, true)));
}

} // namespace

TSelectTMAForm::TSelectTMAForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectTmaForm"));
    setWindowTitle(QStringLiteral("Выбор параметра"));
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    resize(1000, 680);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    buildTools();
    auto *tools = new QHBoxLayout;
    tools->addWidget(RBDivision);
    tools->addWidget(RBKind);
    tools->addSpacing(12);
    tools->addWidget(CBAllSignals);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("ТМА :"), this));
    tools->addWidget(EdFindTMA);
    tools->addWidget(TBFind);
    tools->addStretch();
    tools->addWidget(Animate1);
    tools->addWidget(TBRefresh);
    top->addLayout(tools);

    Splitter = new QSplitter(this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    TreeView1 = new QTreeWidget(Splitter);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    auto *right = new QWidget(Splitter);
    right->setObjectName(QStringLiteral("PnRight"));
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    ListView1 = new QTreeWidget(right);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Адрес")});
    ListView1->header()->resizeSection(0, 320);
    ListView1->header()->setSectionsClickable(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TMAProp = new TTMAProp(right);
    TMAProp->setHostMode();
    // Each page of the property panel is given its own helpContext value.
    const QList<QPair<QWidget *, int>> help = {{TMAProp->tsCommon, 58460},
                                               {TMAProp->tsHard, 58480},
                                               {TMAProp->tsMetrology, 58500},
                                               {TMAProp->tsFormula, 58520},
                                               {TMAProp->tsLink, 58540}};
    for (const auto &h : help)
        h.first->setProperty("helpContext", h.second);
    // The property panel stays hidden until a signal node is shown; showNode switches between it
    // and the list.
    TMAProp->hide();
    rv->addWidget(ListView1);
    rv->addWidget(TMAProp);
    Splitter->addWidget(TreeView1);
    Splitter->addWidget(right);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({300, 700});
    top->addWidget(Splitter, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    BSelect->setObjectName(QStringLiteral("BSelect"));
    // Neither button takes focus, so when Выбрать is clicked the focus is still on the tree or
    // list the user was in, which BSelectClick uses to pick the source.
    BSelect->setFocusPolicy(Qt::NoFocus);
    BCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    BCancel->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(BSelect);
    buttons->addWidget(BCancel);
    top->addLayout(buttons);

    PopupList = new QMenu(this);
    PopupList->setObjectName(QStringLiteral("PopupList"));
    const QStringList modes = {QStringLiteral("&Крупные значки"),
                               QStringLiteral("&Мелкие значки"),
                               QStringLiteral("Спис&ок"),
                               QStringLiteral("&Таблица")};
    for (int i = 0; i < modes.size(); ++i) {
        QAction *a = PopupList->addAction(modes.at(i));
        a->setCheckable(true);
        // Each action carries its own index as the view mode.
        connect(a, &QAction::triggered, this, [this, i] { setListViewMode(i); });
    }

    // settings
    {
        TTempTmp store(this);
        store.RestoreBounds(40);
        // A stored tree width of 200 in a dialog 1000 wide gives {200, 800}; the right side keeps
        // at least 200 pixels.
        const int tree = store.readInteger(kSettingsSection, QStringLiteral("TreeView1Width"), 0);
        if (tree > 0)
            Splitter->setSizes({tree, qMax(200, width() - tree)});
        for (int c = 0; c < 2; ++c) {
            const int w = store.readInteger(kSettingsSection, QStringLiteral("DisplayWidth") + QString::number(c), 0);
            if (w > 0)
                ListView1->header()->resizeSection(c, w);
        }
    }

    // Expanding a node loads its children once; the loaded flag turns later expansions into
    // no-ops.
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &TSelectTMAForm::loadChildren);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { TreeView1Change(item); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { chooseItem(item); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { chooseItem(item); });
    // Sections are passed 1-based so that the sign of m_sortColumn can carry the direction.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int section) { sortList(section + 1); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PopupList->popup(ListView1->viewport()->mapToGlobal(p));
    });
    connect(RBDivision, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setGrouping(SelGrouping::ByEnterprise);
    });
    connect(RBKind, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setGrouping(SelGrouping::ByKind);
    });
    // Checking the box drops the tag filter and rebuilds; unchecking changes nothing until the
    // next PrepareSelection.
    connect(CBAllSignals, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_tag.isEmpty()) {
            m_tag.clear();
            RebuildTree();
        }
    });
    connect(TBFind, &QToolButton::clicked, this, [this] { LocateTMA(EdFindTMA->text().trimmed()); });
    connect(EdFindTMA, &QLineEdit::returnPressed, this, [this] { LocateTMA(EdFindTMA->text().trimmed()); });
    connect(BSelect, &QPushButton::clicked, this, &TSelectTMAForm::BSelectClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The first tree is built with no tag, then m_tag is set to the initial tag so the first
    // PrepareSelection compares against that tag's kinds.
    setListViewMode(3);
    m_tag.clear();
    RebuildTree();
    m_tag = kInitialTag;
}

// Settings are saved when the shared form is destroyed, under the keys the constructor reads.
TSelectTMAForm::~TSelectTMAForm()
{
    saveSettings();
}

void TSelectTMAForm::buildTools()
{
    RBDivision = new QRadioButton(QStringLiteral("По предприятиям"), this);
    RBDivision->setObjectName(QStringLiteral("RBDivision"));
    RBDivision->setChecked(true);
    RBKind = new QRadioButton(QStringLiteral("По параметрам"), this);
    RBKind->setObjectName(QStringLiteral("RBKind"));
    CBAllSignals = new QCheckBox(QStringLiteral("Показывать все сигналы"), this);
    CBAllSignals->setObjectName(QStringLiteral("CBAllSignals"));
    EdFindTMA = new QLineEdit(this);
    EdFindTMA->setObjectName(QStringLiteral("EdFindTMA"));
    EdFindTMA->setMaxLength(10);
    EdFindTMA->setMaximumWidth(100);
    EdFindTMA->setToolTip(QStringLiteral("Адрес ТМА для поиска в дереве"));
    TBFind = new QToolButton(this);
    TBFind->setObjectName(QStringLiteral("TBFind"));
    TBFind->setText(QStringLiteral("Найти"));
    TBRefresh = new QToolButton(this);
    TBRefresh->setObjectName(QStringLiteral("TBRefresh"));
    TBRefresh->setText(QStringLiteral("Обновить"));
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setMaximumWidth(80);
    // The progress bar is shown only while showNode runs.
    Animate1->hide();
}

void TSelectTMAForm::saveSettings()
{
    TTempTmp store(this);
    store.SaveBounds();
    store.writeInteger(kSettingsSection, QStringLiteral("TreeView1Width"), TreeView1->width());
    for (int c = 0; c < 2; ++c)
        store.writeInteger(kSettingsSection,
                           QStringLiteral("DisplayWidth") + QString::number(c),
                           ListView1->header()->sectionSize(c));
}

void TSelectTMAForm::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

// A null item gives a default record.
TSelTMARec TSelectTMAForm::record(const QTreeWidgetItem *item) const
{
    TSelTMARec r;
    if (!item)
        return r;
    r.NodeType = item->data(0, RoleType).toInt();
    r.Key = item->data(0, RoleKey).toString();
    r.Loaded = item->data(0, RoleLoaded).toBool();
    return r;
}

// Ancestors run from the parent upward and leave out the top-level root: a node directly under the
// root has none, and a node two levels down has only its parent.
SelPath TSelectTMAForm::pathOf(const QTreeWidgetItem *item) const
{
    SelPath p;
    p.node = record(item);
    for (const QTreeWidgetItem *i = item ? item->parent() : nullptr; i && i->parent(); i = i->parent())
        p.ancestors << record(i);
    return p;
}

// Nodes other than signals get a placeholder child, so the tree shows an expand mark before
// anything is read. With a null parent the caller inserts the item.
QTreeWidgetItem *TSelectTMAForm::addNode(QTreeWidgetItem *parent, int type, const QString &text, const QString &key)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    setRecord(item, type, key);
    if (type != SelSignal) {
        auto *placeholder = new QTreeWidgetItem(item, {kPlaceholder});
        placeholder->setData(0, RolePlaceholder, true);
    }
    if (parent)
        parent->addChild(item);
    return item;
}

// m_rebuilding hides the current-item changes caused by clear and setCurrentItem from
// TreeView1Change; showNode then runs once for the new root.
void TSelectTMAForm::RebuildTree()
{
    m_rebuilding = true;
    TreeView1->clear();
    ListView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {selectionRootText(m_grouping)});
    setRecord(root, SelRoot, QString());
    root->setIcon(0, signalTreeIcon(1, 13));
    loadChildren(root);
    root->setExpanded(true);
    TreeView1->setCurrentItem(root);
    m_rebuilding = false;
    showNode(root);
    // The property panel reloads its lookup lists on each rebuild.
    TMAProp->LoadLookups();
}

// An unchanged grouping returns before any rebuild. The radio buttons are set with their signals
// blocked, so a call from code does not re-enter through toggled.
void TSelectTMAForm::setGrouping(SelGrouping grouping)
{
    if (grouping == m_grouping)
        return;
    m_grouping = grouping;
    {
        const QSignalBlocker b1(RBDivision), b2(RBKind);
        RBDivision->setChecked(grouping == SelGrouping::ByEnterprise);
        RBKind->setChecked(grouping == SelGrouping::ByKind);
    }
    RebuildTree();
}

// Runs once per node: the flag is set before the query, so a node whose query failed stays without
// children until the tree is rebuilt.
void TSelectTMAForm::loadChildren(QTreeWidgetItem *item)
{
    if (!item || item->data(0, RoleLoaded).toBool())
        return;
    const SelPath path = pathOf(item);
    item->setData(0, RoleLoaded, true);
    // the placeholder goes; the real children replace it
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (item->child(i)->data(0, RolePlaceholder).toBool())
            delete item->takeChild(i);
    // No level for this path means a leaf, which stays empty once the placeholder is removed.
    const std::optional<SelLevel> level = treeLevel(m_grouping, path, m_tag);
    if (!level)
        return;
    QList<QTreeWidgetItem *> children;
    TNoteDataSet q;
    try {
        db::applyStatement(q, level->statement);
        q.OpenMain();
        for (; !q.eof(); q.next())
            children << addNode(nullptr, level->childType, q.fieldAsString(0), q.fieldAsString(1));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, level->statement.text);
    }
    item->addChildren(children);
}

// Ignored during RebuildTree, which shows the root itself.
void TSelectTMAForm::TreeView1Change(QTreeWidgetItem *item)
{
    if (m_rebuilding)
        return;
    showNode(item);
}

// Both panes are hidden while the node loads, and the animation runs around the load.
void TSelectTMAForm::showNode(QTreeWidgetItem *item)
{
    ListView1->hide();
    TMAProp->hide();
    ShowAnimation(Animate1, true);
    ListView1->clear();
    const TSelTMARec r = record(item);
    if (item && r.NodeType == SelSignal) {
        // The signal is loaded for the session user's TabNum.
        TMAProp->LoadSignal(r.Key, SessionUser().TabNum);
        TMAProp->show();
    } else {
        // Users with RightRestricted see an empty list for nodes other than signals.
        if (item && !SessionUser().HasRight(RightRestricted))
            fillList(item);
        ListView1->show();
    }
    ShowAnimation(Animate1, false);
}

// Reads the NAME and TMA columns by name. Each row shows name and address and is stored with the
// level's child type and the TMA as key, so double-click and Выбрать work from the list as from
// the tree.
void TSelectTMAForm::fillList(QTreeWidgetItem *item)
{
    const std::optional<SelLevel> level = listLevel(m_grouping, pathOf(item), m_tag);
    if (!level)
        return;
    QList<QTreeWidgetItem *> entries;
    TNoteDataSet q;
    try {
        db::applyStatement(q, level->statement);
        q.OpenMain();
        const int nameField = q.fieldIndex(QStringLiteral("NAME"));
        const int keyField = q.fieldIndex(QStringLiteral("TMA"));
        for (; !q.eof(); q.next()) {
            auto *e = new QTreeWidgetItem;
            const QString key = q.fieldAsString(keyField);
            e->setText(0, q.fieldAsString(nameField));
            e->setText(1, key);
            setRecord(e, level->childType, key);
            entries << e;
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, level->statement.text);
    }
    ListView1->addTopLevelItems(entries);
}

// No statement for the tag gives an empty list; a failed query gives the rows read before the
// failure.
QStringList TSelectTMAForm::tagKinds(const QString &tag)
{
    QStringList kinds;
    const std::optional<db::Statement> s = tagKindsStatement(tag);
    if (!s)
        return kinds;
    TNoteDataSet q;
    try {
        db::applyStatement(q, *s);
        q.OpenMain();
        for (; !q.eof(); q.next())
            kinds << q.fieldAsString(0);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s->text);
    }
    return kinds;
}

// With Показывать все сигналы checked the tag is ignored. The tree is rebuilt only when the kinds
// of the new tag differ from those of the previous one, so two tags with the same kinds keep the
// loaded tree.
void TSelectTMAForm::PrepareSelection(const QString &Tag, const QString &CurrentTMA)
{
    const QString previous = m_tag;
    const QString tag = CBAllSignals->isChecked() ? QString() : Tag.trimmed();
    m_tag = tag;
    if (joinTagKinds(tagKinds(tag)) != joinTagKinds(tagKinds(previous)))
        RebuildTree();
    // The current signal, if any, is then located in the tree.
    if (!CurrentTMA.trimmed().isEmpty())
        LocateTMA(CurrentTMA.trimmed());
}

// Runs two queries. The first checks that the TMA exists, and the second finds its division,
// control point and kind under the current tag. Each miss shows its own warning.
bool TSelectTMAForm::LocateTMA(const QString &tma)
{
    if (tma.isEmpty())
        return false;
    TNoteDataSet q;
    db::Statement s = locateExistsStatement(tma);
    QString division, cp, kind;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        if (q.eof()) {
            ui::message(this, QString(), locateMissingText(tma), ui::Icon::Warning, ui::Ok);
            return false;
        }
        s = locatePlaceStatement(tma, m_tag);
        db::applyStatement(q, s);
        q.OpenMain();
        if (q.eof()) {
            ui::message(this, QString(), locateExcludedText(tma), ui::Icon::Warning, ui::Ok);
            return false;
        }
        cp = q.fieldAsString(QStringLiteral("CP"));
        kind = q.fieldAsString(QStringLiteral("KIND"));
        division = q.fieldAsString(QStringLiteral("DIVISION"));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
        return false;
    }
    // The keys are matched level by level against the RoleKey of the children, starting under the
    // root and loading each level before it is searched.
    const QStringList keys = locateKeyPath(m_grouping, division, cp, kind, tma);
    QTreeWidgetItem *node = TreeView1->topLevelItem(0);
    if (!node)
        return false;
    loadChildren(node);
    node->setExpanded(true);
    for (int level = 0; level < keys.size(); ++level) {
        // A level with no children stops the walk with that node current.
        if (node->childCount() == 0) {
            TreeView1->setCurrentItem(node);
            return false;
        }
        QTreeWidgetItem *match = nullptr;
        QTreeWidgetItem *last = nullptr;
        for (int i = 0; i < node->childCount(); ++i) {
            last = node->child(i);
            if (last->data(0, RoleKey).toString() == keys.at(level)) {
                match = last;
                break;
            }
        }
        // Without a match, the last child examined becomes current and the search reports failure.
        if (!match) {
            TreeView1->setCurrentItem(last);
            return false;
        }
        // Only a match on the last key selects and scrolls to the node and returns true; an empty
        // key list returns false.
        if (level == keys.size() - 1) {
            TreeView1->setCurrentItem(match);
            TreeView1->scrollToItem(match);
            return true;
        }
        loadChildren(match);
        match->setExpanded(true);
        node = match;
    }
    return false;
}

// Only signal nodes can be chosen. SelectedText starts as ChosenTextUnknown and stays so when the
// query finds no row or fails; the other Selected fields then keep their earlier values, and the
// dialog is accepted either way.
bool TSelectTMAForm::chooseItem(QTreeWidgetItem *item)
{
    if (!item)
        return false;
    const TSelTMARec r = record(item);
    if (r.NodeType != SelSignal)
        return false;
    SelectedTMA = r.Key;
    SelectedText = ChosenTextUnknown;
    const db::Statement s = chosenSignalStatement(r.Key);
    TNoteDataSet q;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        if (!q.eof()) {
            SelectedName = q.fieldAsString(QStringLiteral("NAMETMA"));
            SelectedCP = q.fieldAsString(QStringLiteral("CP"));
            SelectedKind = q.fieldAsString(QStringLiteral("KIND"));
            SelectedText = chosenSignalText(q.fieldAsString(QStringLiteral("NAMECP")), SelectedName);
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
    accept();
    return true;
}

// The item comes from whichever view holds focus; with focus elsewhere nothing happens.
void TSelectTMAForm::BSelectClick()
{
    QWidget *focus = QApplication::focusWidget();
    QTreeWidget *source = nullptr;
    if (focus == TreeView1 || (focus && TreeView1->isAncestorOf(focus)))
        source = TreeView1;
    else if (focus == ListView1 || (focus && ListView1->isAncestorOf(focus)))
        source = ListView1;
    if (!source)
        return;
    chooseItem(source->currentItem());
}

// Mode is clamped to 0..3. Mode 0 uses 32-pixel icons and the others 16, and only mode 3 (Таблица)
// shows the header and the address column. The matching menu action is checked.
void TSelectTMAForm::setListViewMode(int mode)
{
    m_viewMode = qBound(0, mode, 3);
    const QList<QAction *> actions = PopupList->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions.at(i)->setChecked(i == m_viewMode);
    ListView1->setIconSize(m_viewMode == 0 ? QSize(32, 32) : QSize(16, 16));
    ListView1->setHeaderHidden(m_viewMode != 3);
    ListView1->setColumnHidden(1, m_viewMode != 3);
}

// column is 1-based. Clicking the sorted column again flips the sign: from 2, a click on 2 gives
// -2 (descending), while a click on 1 gives 1 (ascending).
void TSelectTMAForm::sortList(int column)
{
    if (column == 0)
        return;
    m_sortColumn = std::abs(m_sortColumn) == std::abs(column) ? -m_sortColumn : std::abs(column);
    const int c = std::abs(m_sortColumn) - 1;
    const QString caption = ListView1->headerItem()->text(c);
    // Items are taken out, stably sorted and put back, so equal values keep their order.
    QList<QTreeWidgetItem *> items;
    while (ListView1->topLevelItemCount() > 0)
        items << ListView1->takeTopLevelItem(0);
    const bool descending = m_sortColumn < 0;
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        // The name column compares with an empty caption; other columns pass their header caption
        // to compareListValues.
        const int r = c == 0 ? compareListValues(QString(), a->text(0), b->text(0))
                             : compareListValues(caption, a->text(c), b->text(c));
        return descending ? r > 0 : r < 0;
    });
    ListView1->addTopLevelItems(items);
}

// One instance without a parent. QPointer recreates it if it was deleted, and it is deleted when
// the application is about to quit.
TSelectTMAForm *SelectTmaForm()
{
    static QPointer<TSelectTMAForm> form;
    if (!form) {
        form = new TSelectTMAForm(nullptr);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return form;
}

// tma and text are optional outputs, written only on accept.
bool SelectSignal(QWidget *parent, const QString &tag, const QString &currentTma, QString *tma, QString *text)
{
    Q_UNUSED(parent);
    TSelectTMAForm *f = SelectTmaForm();
    f->PrepareSelection(tag, currentTma);
    if (f->exec() != QDialog::Accepted)
        return false;
    if (tma)
        *tma = f->SelectedTMA;
    if (text)
        *text = f->SelectedText;
    return true;
}

} // namespace sig
