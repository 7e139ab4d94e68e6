/*
 * Builds the accounting group dialog and its small "add group" dialog. TFAddGroup asks for a group
 * name and a limit and keeps OK disabled until both are filled in; it clears them each time it is
 * shown. TFGroup shows the structure tree from the data module on the left, loading children
 * lazily as nodes expand. Include copies the selected point into the member list on the right.
 * Each member keeps a copy of the point's node data and a plus or minus sign, held in an item role
 * and mirrored by an icon. New group names come from TFAddGroup, run through the replaceable
 * runModal, and are added to the group combo.
 */
#include "structure/groups.h"

#include "app/windowbounds.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/nodedata.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace structure {

namespace {

// The member's sign is stored here as an int; memberSign reads it back.
constexpr int SignRole = Qt::UserRole + 10;

// The icon is a 16x16 circle, green with a plus or red with a minus, drawn in code.
QIcon signIcon(bool plus)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(plus ? QColor(0, 140, 60) : QColor(200, 40, 40));
    g.drawEllipse(QRectF(1, 1, 14, 14));
    g.setPen(QPen(Qt::white, 2.2));
    g.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    if (plus)
        g.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
    return QIcon(p);
}

} // namespace

TFAddGroup::TFAddGroup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddGroup"));
    setWindowTitle(QStringLiteral("Добавить группу"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    eName = new QLineEdit(this);
    eName->setObjectName(QStringLiteral("eName"));
    eLimit = new QLineEdit(this);
    eLimit->setObjectName(QStringLiteral("eLimit"));
    form->addRow(QStringLiteral("Название группы"), eName);
    form->addRow(QStringLiteral("Лимит"), eLimit);
    root->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Also on a change of the limit, so that typing the limit last enables OK.
    connect(eName, &QLineEdit::textChanged, this, &TFAddGroup::updateOk);
    connect(eLimit, &QLineEdit::textChanged, this, &TFAddGroup::updateOk);
    updateOk();
}

// Clearing both fields on every show means a reused dialog starts empty with OK disabled.
void TFAddGroup::FormActivate()
{
    eName->clear();
    eLimit->clear();
    updateOk();
}

void TFAddGroup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Any non-empty text counts, so a name made only of spaces still enables OK.
void TFAddGroup::updateOk()
{
    OKBtn->setEnabled(!eName->text().isEmpty() && !eLimit->text().isEmpty());
}

TFGroup::TFGroup(TFdmzolv *dataModule, QWidget *parent)
    : QDialog(parent), m_dm(dataModule)
{
    setObjectName(QStringLiteral("FGroup"));
    setWindowTitle(QStringLiteral("Создание и изменение групп учета"));
    resize(640, 440);
    // Tests replace runModal to answer TFAddGroup without showing it.
    runModal = [](QDialog &d) { return d.exec(); };

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Выбор группы учета для редактирования"), this));
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setMinimumWidth(200);
    top->addWidget(cbGroup, 1);
    tbAddGroup = new QToolButton(this);
    tbAddGroup->setObjectName(QStringLiteral("tbAddGroup"));
    tbAddGroup->setText(QStringLiteral("Создать"));
    top->addWidget(tbAddGroup);
    root->addLayout(top);

    auto *middle = new QHBoxLayout;
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tvPoint = new QTreeWidget(PageControl1);
    tvPoint->setObjectName(QStringLiteral("tvPoint"));
    tvPoint->setHeaderHidden(true);
    // No menu is shown. A right-click only makes the item under the cursor current, so Include
    // then acts on that node.
    tvPoint->setContextMenuPolicy(Qt::CustomContextMenu);
    PageControl1->addTab(tvPoint, QStringLiteral("Точки учета"));
    middle->addWidget(PageControl1, 1);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    const auto tool = [this, arrows](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        arrows->addWidget(b);
        return b;
    };
    IncludeBtn = tool("IncludeBtn", QStringLiteral(">"), QStringLiteral("Взять выбраный элемент"));
    ExcludeBtn = tool("ExcludeBtn", QStringLiteral("<"), QStringLiteral("Удалить выбраный элемент"));
    tool("ExAllBtn", QStringLiteral("<<"), QString());   // no action
    arrows->addStretch();
    middle->addLayout(arrows);

    auto *right = new QVBoxLayout;
    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setColumnCount(1);
    lv->setHeaderLabels({QStringLiteral("Точка или группа учета")});
    lv->setRootIsDecorated(false);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(lv, 1);
    auto *signs = new QHBoxLayout;
    tbznak = new QToolButton(this);
    tbznak->setObjectName(QStringLiteral("tbznak"));
    tbznak->setText(QStringLiteral("Знак(+/-)"));
    pmZnak = new QMenu(this);
    pmZnak->setObjectName(QStringLiteral("pmZnak"));
    QAction *plus = pmZnak->addAction(QStringLiteral("Знак плюс"));
    plus->setObjectName(QStringLiteral("miPlus"));
    QAction *minus = pmZnak->addAction(QStringLiteral("Знак минус"));
    minus->setObjectName(QStringLiteral("miMinus"));
    tbznak->setMenu(pmZnak);
    tbznak->setPopupMode(QToolButton::MenuButtonPopup);
    signs->addWidget(tbznak);
    signs->addStretch();
    right->addLayout(signs);
    middle->addLayout(right, 1);
    root->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    for (const auto &[name, caption] : {std::pair{"bDelete", QStringLiteral("Удалить")},
                                        std::pair{"bChange", QStringLiteral("Изменить")},
                                        std::pair{"bApply", QStringLiteral("Применить")}}) {
        auto *b = new QPushButton(caption, this);   // no action
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
    }
    bottom->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    root->addLayout(bottom);

    connect(IncludeBtn, &QToolButton::clicked, this, &TFGroup::IncludeBtnClick);
    connect(ExcludeBtn, &QToolButton::clicked, this, &TFGroup::ExcludeBtnClick);
    connect(tbznak, &QToolButton::clicked, this, &TFGroup::tbznakClick);
    connect(plus, &QAction::triggered, this, [this] { SetSign(Plus); });
    connect(minus, &QAction::triggered, this, [this] { SetSign(Minus); });
    connect(tbAddGroup, &QToolButton::clicked, this, &TFGroup::tbAddGroupClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvPoint, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = tvPoint->itemAt(pos))
            tvPoint->setCurrentItem(item);
    });
    // Children are loaded only when a node expands. Without a data module, neither this nor the
    // initial LoadTree runs, and the tree stays empty.
    connect(tvPoint, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (m_dm)
            m_dm->ExpandLazy(item, tvPoint, false);
    });

    KeepWindowBounds(this);
    if (m_dm)
        m_dm->LoadTree(tvPoint, false, false);
}

TFGroup::~TFGroup() = default;

// A null member, or any stored value other than Minus, reads as Plus.
TFGroup::Sign TFGroup::memberSign(const QTreeWidgetItem *member)
{
    return member && member->data(0, SignRole).toInt() == Minus ? Minus : Plus;
}

// The role and the icon are set together so the list's picture always matches the stored sign;
// member must not be null.
void TFGroup::setMemberSign(QTreeWidgetItem *member, Sign sign)
{
    member->setData(0, SignRole, int(sign));
    member->setIcon(0, signIcon(sign == Plus));
}

// Only nodes of kind NodePoint can be included; anything else gets a warning and leaves the list
// unchanged. Each accepted click appends a new member, even for a point already listed.
void TFGroup::IncludeBtnClick()
{
    QTreeWidgetItem *node = tvPoint->currentItem();
    if (nodeKind(node) != NodePoint) {
        ui::message(this, windowTitle(), MsgNoPointOrGroup, ui::Icon::Warning, ui::Ok, ui::Ok);
        return;
    }
    auto *member = new QTreeWidgetItem(lv);
    member->setText(0, node->text(0));
    // The node data is copied only when the tree node has any; the text is always copied and every
    // new member starts as Plus.
    if (const std::optional<TNodeData> d = nodeData(node))
        setNodeData(member, *d);
    setMemberSign(member, Plus);
}

void TFGroup::ExcludeBtnClick()
{
    // With no current member, this deletes a null pointer, which does nothing.
    delete lv->currentItem();
}

// The main part of the split button flips the sign, while its menu sets a fixed sign through
// SetSign.
void TFGroup::tbznakClick()
{
    if (QTreeWidgetItem *member = lv->currentItem())
        setMemberSign(member, memberSign(member) == Plus ? Minus : Plus);
}

void TFGroup::SetSign(Sign sign)
{
    if (QTreeWidgetItem *member = lv->currentItem())
        setMemberSign(member, sign);
}

// Only an accepted dialog adds the typed name to the combo and selects it; the limit field is not
// read here.
void TFGroup::tbAddGroupClick()
{
    TFAddGroup dialog(this);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    cbGroup->addItem(dialog.eName->text());
    cbGroup->setCurrentIndex(cbGroup->count() - 1);
    FreeListItemsData(lv);
}

} // namespace structure
