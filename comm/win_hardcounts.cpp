/*
 * Shows a tree of structure nodes beside a list of meter-to-command bindings for the chosen node,
 * and lets the user add, edit, delete, refresh and check those bindings. Choosing a node reloads
 * the list through `LoadBindings`, which reads rows and stores their ids and date in item data.
 * Add and edit reuse one child dialog: `prepare()` fills it, `runModal` shows it, and the list is
 * reloaded only if `saved()` reports a write. The dialog loads the same tree from the owner's data
 * module and opens on the owner's node, which is found by its pre-order index. `hardCountsWindow`
 * keeps at most one live instance.
 */
#include "comm/win_hardcounts.h"

#include "app/erroraform.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/nodedata.h"

#include <QtCore/QPointer>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

using namespace comm;

namespace {

// An extra item role that holds the raw ids (columns 0 and 1) and the raw date (column 3) next to
// the displayed text.
constexpr int DataRole = Qt::UserRole + 20;

// List rows sort by the text of the clicked column, without regard to case.
class BindingItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares the texts in the column the tree is sorted by, or column 0 when the item is not in
    // a tree. For example, "abc" sorts before "ABD" because case is ignored.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
    }
};

// Walks every item in pre-order, including collapsed children. The position in this list
// identifies a node across `LoadTree` reloads, which works only while the rebuilt tree has the
// same shape.
QList<QTreeWidgetItem *> treeItems(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    return items;
}

// The node's kind, text and point id for the statements.
struct NodeArgs {
    int kind = 0;
    QString text;
    int idPoint = 0;
};

// Returns all-zero arguments with empty text when the item carries no node data. Kinds above
// `NodePoint` are reduced to 0, so they are queried the same way as kind 0.
NodeArgs nodeArgs(const QTreeWidgetItem *item)
{
    NodeArgs a;
    const std::optional<structure::TNodeData> d = structure::nodeData(item);
    if (!d)
        return a;
    a.kind = d->kind <= structure::NodePoint ? d->kind : 0;
    a.text = item->text(0);
    a.idPoint = d->pointId;
    return a;
}

// Without details, shows a plain error box. With details, shows the database error dialog instead.
void errorBox(QWidget *parent, const QString &text, const QString &details = {})
{
    if (details.isEmpty())
        ui::message(parent, OraDialogCaption(OraError), text, ui::Icon::Error);
    else
        ShowOraError(text, details);
}

} // namespace

// ---------------------------------------------------------------- binding window

TfHardCountsCommander::TfHardCountsCommander(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fHardCountsCommander"));
    setWindowTitle(QStringLiteral("Привязка данных со счетчиков к ячейке вельмар."));
    // Add and edit run the dialog through this callable rather than calling `exec()` directly, so
    // how the dialog is run can be swapped out.
    runModal = [](QDialog &d) { return d.exec(); };
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    buildToolbar();
    // `buildToolbar()` does not return the bar, so it is found here by its object name. Renaming
    // "ToolBar1" there would leave no toolbar in the layout.
    lay->addWidget(findChild<QToolBar *>(QStringLiteral("ToolBar1")));
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    TreeView1 = new QTreeWidget(split);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    ListView1 = new QTreeWidget(split);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Счетчик"), QStringLiteral("Команда"), QStringLiteral("Физ.адрес"),
                                QStringLiteral("Дата"), QStringLiteral("Интервал"), QStringLiteral("Сложность")});
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                            "border-bottom: 1px solid #d0d0d0; }"));
    // Six widths for the six header labels above, in the same order.
    const int widths[] = {290, 160, 100, 145, 70, 80};
    for (int i = 0; i < 6; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    ListView1->header()->setSectionsClickable(true);
    split->addWidget(TreeView1);
    split->addWidget(ListView1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({250, 870});
    lay->addWidget(split, 1);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
    // Pressing an item also records its index. This covers a press on the item that is already
    // current, which sends no `currentItemChanged`. The press disables edit and delete until a
    // list row is picked.
    connect(TreeView1, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) {
        updateButtons(false);
        m_nodeIndex = treeItems(TreeView1).indexOf(item);
    });
    connect(ListView1, &QTreeWidget::itemPressed, this, [this] { ListView1Clicked(); });
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            ListView1Clicked();
    });
    // Header clicks always sort ascending. The ordering comes from `BindingItem::operator<`.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1->sortItems(column, Qt::AscendingOrder); });
    resize(1120, 560);
    TTempTmp(this).RestoreBounds(40);
}

TfHardCountsCommander::~TfHardCountsCommander() = default;

// Must run before anything calls `updateButtons`, because that dereferences the button pointers
// created here. Refresh and check are never disabled.
void TfHardCountsCommander::buildToolbar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // Builds one text-beside-icon tool button on the bar and returns it, so the caller can connect
    // and enable it.
    const auto button = [this, bar](const char *name, const QString &text, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(ui::standardIcon(style(), icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(b);
        return b;
    };
    ToolButton5 = button("ToolButton5", QStringLiteral("Обновить"), QStringLiteral("Обновить список команд"),
                         QStyle::SP_BrowserReload);
    bar->addSeparator();
    ToolButton1 = button("ToolButton1", QStringLiteral("Добавить"), QStringLiteral("Добавить новую команду"),
                         QStyle::SP_FileDialogNewFolder);
    ToolButton4 = button("ToolButton4", QStringLiteral("Изменить"), QStringLiteral("Редактировать текущую команду"),
                         QStyle::SP_FileDialogDetailedView);
    ToolButton2 = button("ToolButton2", QStringLiteral("Удалить"), QStringLiteral("Удалить текущую команду"),
                         QStyle::SP_TrashIcon);
    bar->addSeparator();
    ToolButton8 = button("ToolButton8", QStringLiteral("Проверить"), QStringLiteral("Проверить физ.адреса на уникальность"),
                         QStyle::SP_DialogApplyButton);
    connect(ToolButton5, &QToolButton::clicked, this, &TfHardCountsCommander::ToolButton5Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TfHardCountsCommander::ToolButton1Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TfHardCountsCommander::ToolButton4Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TfHardCountsCommander::ToolButton2Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TfHardCountsCommander::ToolButton8Click);
    // The buttons start with edit and delete disabled, because no row is chosen yet.
    updateButtons(false);
}

bool TfHardCountsCommander::canEdit() const
{
    // Editing requires both the global write switch and the session user's configuration right.
    return WriteEnabled && SessionUser().HasRight(RightConfiguration);
}

// Add depends only on rights. Edit and delete also need a chosen row.
void TfHardCountsCommander::updateButtons(bool rowChosen)
{
    ToolButton1->setEnabled(canEdit());
    ToolButton2->setEnabled(canEdit() && rowChosen);
    ToolButton4->setEnabled(canEdit() && rowChosen);
}

// Uses the shared `Fdmzolv` module when it exists. Otherwise it creates a private one once, owned
// by this window, and the dialog borrows it through `m_owner`.
structure::TFdmzolv *TfHardCountsCommander::dataModule()
{
    if (structure::Fdmzolv)
        return structure::Fdmzolv;
    if (!m_ownModule)
        m_ownModule = new structure::TFdmzolv(this);
    return m_ownModule;
}

void TfHardCountsCommander::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show triggered by the program reloads the tree and list. A window-system show, such
    // as restoring from minimized, keeps the current state.
    if (!e->spontaneous())
        FormShow();
}

void TfHardCountsCommander::hideEvent(QHideEvent *e)
{
    // Saves bounds before the base handler runs, and only for non-spontaneous hides.
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

void TfHardCountsCommander::FormShow()
{
    {
        // Blocks tree signals so that changes of the current item during `LoadTree` do not trigger
        // one binding reload per change.
        QSignalBlocker block(TreeView1);
        dataModule()->LoadTree(TreeView1, true, false);
        if (QTreeWidgetItem *root = TreeView1->topLevelItem(0))
            root->setExpanded(true);
    }
    updateButtons(false);
    // With kind 0, `LoadBindings` passes empty text and point 0, whatever node is current.
    LoadBindings(0);
}

void TfHardCountsCommander::reloadForSelection()
{
    // With no current node, the list is read as kind 0.
    if (QTreeWidgetItem *item = TreeView1->currentItem())
        LoadBindings(nodeArgs(item).kind);
    else
        LoadBindings(0);
}

void TfHardCountsCommander::TreeView1Change()
{
    // Clearing the current item leaves the list as it was.
    if (QTreeWidgetItem *item = TreeView1->currentItem()) {
        m_nodeIndex = treeItems(TreeView1).indexOf(item);
        LoadBindings(nodeArgs(item).kind);
    }
}

// The requested kind must match the current node's kind. Otherwise the query uses that kind with
// empty text and point 0. Example: current node kind 2, "X", point 7. `LoadBindings(2)` reads (2,
// "X", 7), while `LoadBindings(0)` reads (0, "", 0). On a database error the list stays empty and
// the error is shown.
void TfHardCountsCommander::LoadBindings(int kind)
{
    // The list is cleared first and buttons reset, so a failed read never leaves stale rows
    // selectable.
    ListView1->clear();
    updateButtons(false);
    NodeArgs a = nodeArgs(TreeView1->currentItem());
    if (a.kind != kind)
        a = NodeArgs{kind, QString(), 0};
    QList<BindingRow> rows;
    try {
        rows = readBindings(a.kind, a.text, a.idPoint);
    } catch (const db::DbError &e) {
        errorBox(this, kMsgBindingListError, e.message + QStringLiteral("\n") + e.statement);
        return;
    }
    for (const BindingRow &r : rows) {
        auto *item = new BindingItem(ListView1);
        item->setText(0, r.meter);
        item->setText(1, r.command);
        item->setText(2, r.data.hTma);
        item->setText(3, r.data.parDateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        item->setText(4, QString::number(r.data.intervalSec));
        item->setText(5, QString::number(r.data.complexity));
        // The id and date are kept in `DataRole`, so `selectedBinding` gets exact values rather
        // than parsing the formatted text, which drops milliseconds.
        item->setData(0, DataRole, QVariant::fromValue(r.data.idCount));
        item->setData(1, DataRole, r.data.idCommander);
        item->setData(3, DataRole, r.data.parDateTime);
    }
}

void TfHardCountsCommander::ListView1Clicked()
{
    // Edit and delete are enabled only when the list has rows and a current item.
    updateButtons(ListView1->topLevelItemCount() > 0 && ListView1->currentItem());
}

// Rebuilds the binding from the current row. Ids and date come from `DataRole`, the address from
// its text, and interval and complexity are parsed from their displayed numbers.
std::optional<TComData> TfHardCountsCommander::selectedBinding() const
{
    const QTreeWidgetItem *item = ListView1->currentItem();
    if (!item)
        return std::nullopt;
    TComData d;
    d.idCount = item->data(0, DataRole).toInt();
    d.idCommander = item->data(1, DataRole).toInt();
    d.hTma = item->text(2);
    d.parDateTime = item->data(3, DataRole).toDateTime();
    d.intervalSec = item->text(4).toInt();
    d.complexity = item->text(5).toInt();
    return d;
}

// Created on first use and kept for the window's lifetime, so both add and edit reuse the same
// dialog and its saved bounds.
TfHCCf *TfHardCountsCommander::dialog()
{
    if (!m_dialog)
        m_dialog = new TfHCCf(this);
    return m_dialog;
}

void TfHardCountsCommander::ToolButton1Click()
{
    if (!canEdit())
        return;
    TfHCCf *d = dialog();
    // `std::nullopt` means a new binding, which gives blank defaults and no old row for
    // `writeBinding`.
    d->prepare(std::nullopt);
    runModal(*d);
    // `saved()` is true only after a successful write. Cancel or a failed save leaves the list
    // unchanged.
    if (d->saved())
        reloadForSelection();
}

void TfHardCountsCommander::ToolButton4Click()
{
    const std::optional<TComData> old = selectedBinding();
    if (!canEdit() || !old)
        return;
    TfHCCf *d = dialog();
    // The old values fill the form and are later passed to `writeBinding` as the row being
    // replaced.
    d->prepare(old);
    runModal(*d);
    if (d->saved())
        reloadForSelection();
}

void TfHardCountsCommander::ToolButton2Click()
{
    const std::optional<TComData> row = selectedBinding();
    if (!canEdit() || !row)
        return;
    // The default answer is No, and anything other than Yes aborts.
    if (ui::message(this, OraDialogCaption(OraConfirmation), kMsgBindingDeleteConfirm, ui::Icon::Question,
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;
    try {
        removeBinding(*row);
    } catch (const db::DbError &e) {
        // On a failed delete the list is not reloaded.
        errorBox(this, kMsgBindingDeleteError, e.message + QStringLiteral("\n") + e.statement);
        return;
    }
    reloadForSelection();
}

void TfHardCountsCommander::ToolButton5Click()
{
    // The node is remembered by its pre-order index, because the item pointers do not survive
    // `LoadTree`.
    QTreeWidgetItem *current = TreeView1->currentItem();
    const int index = current ? treeItems(TreeView1).indexOf(current) : -1;
    {
        QSignalBlocker block(TreeView1);
        dataModule()->LoadTree(TreeView1, true, false);
        if (QTreeWidgetItem *root = TreeView1->topLevelItem(0))
            root->setExpanded(true);
        const QList<QTreeWidgetItem *> items = treeItems(TreeView1);
        // If the rebuilt tree is shorter than the old index, no current item is set here.
        if (index >= 0 && index < items.size())
            TreeView1->setCurrentItem(items.at(index));
    }
    // The list is reloaded only if a node was selected before the refresh. `reloadForSelection`
    // falls back to kind 0 if none is current now.
    if (index >= 0)
        reloadForSelection();
}

void TfHardCountsCommander::ToolButton8Click()
{
    // Pairs each top-level row's meter name (column 0) with its address (column 2), in the list's
    // current display order.
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
        rows << qMakePair(item->text(0), item->text(2));
    }
    // `CheckAddressUniqueness` returns messages, and each one gets its own information box. An
    // empty result shows nothing.
    for (const QString &m : CheckAddressUniqueness(rows))
        ui::message(this, OraDialogCaption(OraInformation), m, ui::Icon::Information);
}

// ---------------------------------------------------------------- dialog

TfHCCf::TfHCCf(TfHardCountsCommander *owner) : QDialog(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("fHCCf"));
    setWindowTitle(QStringLiteral("Добавление/редактирование команды "));
    auto *split = new QHBoxLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    split->addWidget(TreeView1, 1);
    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    DBLookupComboboxEh1 = new QComboBox(this);
    DBLookupComboboxEh1->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    DBLookupComboboxEh1->setMinimumWidth(260);
    DBLookupComboboxEh2 = new QComboBox(this);
    DBLookupComboboxEh2->setObjectName(QStringLiteral("DBLookupComboboxEh2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The physical address is limited to 10 characters.
    Edit1->setMaxLength(10);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The interval box is editable, so a value outside the preset items can be typed.
    // `ComboBox1Change` checks each change.
    ComboBox1->addItems(bindingIntervalItems());
    DateTimePicker1 = new QDateTimeEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    DateTimePicker1->setCalendarPopup(true);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Complexity offers two choices, 0 and 1. `values()` maps index 1 to 1 and any other index to
    // 0.
    ComboBox2->addItems({QStringLiteral("0"), QStringLiteral("1")});
    form->addRow(QStringLiteral("Счетчик"), DBLookupComboboxEh1);
    form->addRow(QStringLiteral("Команда"), DBLookupComboboxEh2);
    form->addRow(QStringLiteral("Физический адрес"), Edit1);
    form->addRow(QStringLiteral("Интервал"), ComboBox1);
    form->addRow(QStringLiteral("Дата"), DateTimePicker1);
    form->addRow(QStringLiteral("Сложность"), ComboBox2);
    right->addLayout(form);
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(ui::standardIcon(style(), QStyle::SP_DialogApplyButton), QStringLiteral("Применить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(ui::standardIcon(style(), QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    right->addLayout(buttons);
    split->addLayout(right, 1);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
    connect(DBLookupComboboxEh1, &QComboBox::currentIndexChanged, this, [this] { DBLookupComboboxEh1Change(); });
    // `textEdited` fires only for user typing, so `setText` in `FormShow` does not trigger
    // validation.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    // `editTextChanged` also fires on programmatic `setEditText`, so the values set in `FormShow`
    // pass through `ComboBox1Change` too.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { ComboBox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfHCCf::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 420);
    TTempTmp(this).RestoreBounds(40);
}

void TfHCCf::showEvent(QShowEvent *e)
{
    // prepare() has filled the fields for this showing.
    QDialog::showEvent(e);
}

void TfHCCf::hideEvent(QHideEvent *e)
{
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

// Must be called before each `runModal`. It resets `m_saved`, so an earlier save does not count
// for this run.
void TfHCCf::prepare(const std::optional<TComData> &oldValues)
{
    m_old = oldValues;
    m_saved = false;
    FormShow();
}

void TfHCCf::FormShow()
{
    {
        // The tree signals are blocked while it is rebuilt and positioned, and `TreeView1Change`
        // is then called once by hand.
        QSignalBlocker block(TreeView1);
        m_owner->dataModule()->LoadTree(TreeView1, true, false);
        if (QTreeWidgetItem *root = TreeView1->topLevelItem(0))
            root->setExpanded(true);
        const QList<QTreeWidgetItem *> items = treeItems(TreeView1);
        const int index = m_owner->selectedNodeIndex();
        // Opens on the owner's node index if it is in range, otherwise on the first item.
        // `items.value(0)` gives null for an empty tree.
        TreeView1->setCurrentItem(index >= 0 && index < items.size() ? items.at(index) : items.value(0));
    }
    TreeView1Change();
    if (!m_old) {
        setWindowTitle(kCaptionCreateBinding);
        Edit1->clear();
        ComboBox1->setCurrentIndex(0);
        ComboBox1->setEditText(bindingIntervalItems().constFirst());
        // A new binding starts at midnight of the previous day. For example, opened on the 2nd, it
        // shows the 1st at 00:00:00.
        DateTimePicker1->setDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
        ComboBox2->setCurrentIndex(0);
        return;
    }
    setWindowTitle(kCaptionEditBinding);
    // Selecting the meter fires `currentIndexChanged`, which fills the command list. That is why
    // `selectCommand` must come after this call.
    if (!selectMeter(m_old->idCount)) {
        // The meter is outside the chosen node: offer it with the others.
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
        selectMeter(m_old->idCount);
    }
    selectCommand(m_old->idCommander);
    Edit1->setText(m_old->hTma);
    ComboBox1->setEditText(QString::number(m_old->intervalSec));
    DateTimePicker1->setDateTime(m_old->parDateTime);
    // Any complexity other than 1 shows as 0.
    ComboBox2->setCurrentIndex(m_old->complexity == 1 ? 1 : 0);
}

bool TfHCCf::selectMeter(int idCount)
{
    // Looks the meter up by the id stored as item data. It returns false and leaves the selection
    // unchanged if the id is absent.
    const int i = DBLookupComboboxEh1->findData(idCount);
    if (i < 0)
        return false;
    DBLookupComboboxEh1->setCurrentIndex(i);
    return true;
}

bool TfHCCf::selectCommand(int idCommander)
{
    const int i = DBLookupComboboxEh2->findData(idCommander);
    if (i < 0)
        return false;
    DBLookupComboboxEh2->setCurrentIndex(i);
    return true;
}

void TfHCCf::TreeView1Change()
{
    const NodeArgs a = nodeArgs(TreeView1->currentItem());
    // Blocks only the meter box, so clearing and refilling it does not load commands. The command
    // box is cleared directly.
    QSignalBlocker block(DBLookupComboboxEh1);
    DBLookupComboboxEh1->clear();
    DBLookupComboboxEh2->clear();
    try {
        m_meters = readMeters(a.kind, a.text, a.idPoint);
    } catch (const db::DbError &e) {
        // `m_meters` must match the combo items index for index, so on error both stay empty.
        m_meters.clear();
        ShowOraError(e.message, e.statement);
    }
    for (const MeterItem &m : std::as_const(m_meters))
        DBLookupComboboxEh1->addItem(m.name, m.idCount);
    // Index -1 leaves no meter chosen until the user picks one, or `selectMeter` does.
    DBLookupComboboxEh1->setCurrentIndex(-1);
}

void TfHCCf::DBLookupComboboxEh1Change()
{
    DBLookupComboboxEh2->clear();
    const int i = DBLookupComboboxEh1->currentIndex();
    // The combo index doubles as an index into `m_meters`. An index of -1 leaves the command list
    // empty.
    if (i < 0 || i >= m_meters.size())
        return;
    try {
        for (const CommandItem &c : readCommands(m_meters.at(i).idCountType))
            DBLookupComboboxEh2->addItem(c.name, c.idCommander);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
    DBLookupComboboxEh2->setCurrentIndex(-1);
}

void TfHCCf::Edit1Change()
{
    // Any text that `isAddressText` rejects clears the whole field, not just the last character
    // typed.
    if (isAddressText(Edit1->text()))
        return;
    ui::message(this, OraDialogCaption(OraError), kMsgInvalidChar, ui::Icon::Error);
    Edit1->clear();
}

void TfHCCf::ComboBox1Change()
{
    if (isIntervalText(ComboBox1->currentText()))
        return;
    ui::message(this, OraDialogCaption(OraError), kMsgInvalidChar, ui::Icon::Error);
    // `setEditText` emits `editTextChanged` again, and the blocker stops this handler from running
    // on its own clearing.
    QSignalBlocker block(ComboBox1);
    ComboBox1->setEditText(QString());
}

TComData TfHCCf::values() const
{
    TComData v;
    v.idCount = DBLookupComboboxEh1->currentData().toInt();
    v.idCommander = DBLookupComboboxEh2->currentData().toInt();
    v.hTma = Edit1->text();
    v.parDateTime = DateTimePicker1->dateTime();
    // Text that is not a number gives interval 0.
    v.intervalSec = ComboBox1->currentText().toInt();
    v.complexity = ComboBox2->currentIndex() == 1 ? 1 : 0;
    return v;
}

void TfHCCf::BitBtn1Click()
{
    BindingInput in;
    in.meterChosen = DBLookupComboboxEh1->currentIndex() >= 0;
    in.commandChosen = DBLookupComboboxEh2->currentIndex() >= 0;
    in.address = Edit1->text();
    in.interval = ComboBox1->currentText();
    in.date = DateTimePicker1->dateTime();
    // A refused or failed save keeps the dialog open with what was typed.
    if (!ValidateBinding(in)) {
        errorBox(this, kMsgBindingInvalid);
        return;
    }
    try {
        // For a new binding, `writeBinding` gets a null old row. For an edit, it gets the values
        // the dialog was prepared with.
        writeBinding(values(), m_old ? &*m_old : nullptr);
    } catch (const db::DbError &e) {
        errorBox(this, kMsgBindingSaveError, e.message + QStringLiteral("\n") + e.statement);
        return;
    }
    // Marked as saved only after a successful write. `accept()` then ends the modal run.
    m_saved = true;
    accept();
}

namespace comm {

TfHardCountsCommander *hardCountsWindow(QWidget *parent)
{
    // The `QPointer` becomes null when the window is destroyed, so the next call creates a new
    // one. `parent` is used only at creation.
    static QPointer<TfHardCountsCommander> window;
    if (!window)
        window = new TfHardCountsCommander(parent);
    return window;
}

} // namespace comm
