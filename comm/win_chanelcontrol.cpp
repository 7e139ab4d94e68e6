/*
 * A dialog that shows the channel tree of question points, points and devices. A user allowed to
 * configure can bind or unbind the TMA logical address of the selected question point or device,
 * and can search for the next node without one. Each tree item carries its ChannelNode in item
 * data roles, which node() reads back. A selection change runs pcTreeChange, which reads the bound
 * TMA into the read-only edit and shows the bottom panel; the edit's changes then drive
 * _tma_Change, which sets the button's caption, colour and enabled state. The dialog is kept and
 * reused through chanelControlWindow, so each programmatic show resets the panel and search and
 * reloads the tree.
 */
#include "comm/win_chanelcontrol.h"

#include "app/erroraform.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "comm/channelcontrol.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"

#include <QtCore/QPointer>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

using namespace comm;

namespace {

// One role per ChannelNode field, starting at Qt::UserRole; node() treats an item without KindRole
// data as carrying no node.
enum Role { KindRole = Qt::UserRole, QpRole, PointRole, CountRole, CpRole };

// Adds src and, recursively, all its children depth-first; a null parent makes a top-level item.
// Kinds not listed in the switch get the folder icon.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, QTreeWidget *tree, const ChannelTreeItem &src, QStyle *style)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, src.text);
    item->setData(0, KindRole, src.node.kind);
    item->setData(0, QpRole, src.node.idQuestionPoint);
    item->setData(0, PointRole, src.node.idPoint);
    item->setData(0, CountRole, src.node.idCount);
    item->setData(0, CpRole, src.node.cp);
    QStyle::StandardPixmap icon = QStyle::SP_DirIcon;
    switch (src.node.kind) {
    case ChannelQuestionPoint: icon = QStyle::SP_DriveNetIcon; break;
    case ChannelPoint: icon = QStyle::SP_FileIcon; break;
    case ChannelDevice: icon = QStyle::SP_ComputerIcon; break;
    default: break;
    }
    item->setIcon(0, ui::standardIcon(style, icon));
    for (const ChannelTreeItem &c : src.children)
        addItem(item, tree, c, style);
    return item;
}

} // namespace

TfChanelControl::TfChanelControl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fChanelControl"));
    setWindowTitle(QStringLiteral("Контроль связи с точками опроса (канал) и устройствами."));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    buildToolbar();
    // The toolbar is found by the object name buildToolbar gives it, so buildToolbar must run
    // first and keep that name.
    lay->addWidget(findChild<QToolBar *>(QStringLiteral("ToolBar1")));
    pcTree = new QTreeWidget(this);
    pcTree->setObjectName(QStringLiteral("pcTree"));
    pcTree->setHeaderHidden(true);
    pcTree->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(pcTree, 1);
    buildPanel();
    lay->addWidget(pnTma);
    // All three signals re-read the TMA, so clicking the already current item refreshes it too.
    connect(pcTree, &QTreeWidget::currentItemChanged, this, [this] { pcTreeChange(); });
    connect(pcTree, &QTreeWidget::itemClicked, this, [this] { pcTreeChange(); });
    connect(pcTree, &QTreeWidget::itemDoubleClicked, this, [this] { pcTreeChange(); });
    resize(520, 560);
    // Runs after the default resize, so any bounds it restores take precedence.
    TTempTmp(this).RestoreBounds(40);
}

void TfChanelControl::buildToolbar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Creates one named tool button with text, tooltip and icon and adds it to the bar.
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
    tbRefresh = button("tbRefresh", QStringLiteral("Обновить"), QStringLiteral("Обновить список"), QStyle::SP_BrowserReload);
    tbFind = button("tbFind", QStringLiteral("Поиск"), QStringLiteral("Поиск непривязанных данных"),
                    QStyle::SP_FileDialogContentsView);
    ToolButton1 = button("ToolButton1", QStringLiteral("Далее"), QStringLiteral("Найти далее"), QStyle::SP_ArrowForward);
    connect(tbRefresh, &QToolButton::clicked, this, &TfChanelControl::tbRefreshClick);
    connect(tbFind, &QToolButton::clicked, this, &TfChanelControl::tbFindClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TfChanelControl::ToolButton1Click);
}

void TfChanelControl::buildPanel()
{
    pnTma = new QWidget(this);
    pnTma->setObjectName(QStringLiteral("pnTma"));
    auto *h = new QHBoxLayout(pnTma);
    h->setContentsMargins(4, 4, 4, 4);
    lbTma = new QLabel(QStringLiteral("Логический адрес TMA"), pnTma);
    lbTma->setObjectName(QStringLiteral("Label1"));
    _tma_ = new QLineEdit(pnTma);
    _tma_->setObjectName(QStringLiteral("_tma_"));
    _tma_->setReadOnly(true);
    _tma_->setMaxLength(10);
    _tma_->setMinimumWidth(110);
    // The caption is also the state: sbNewTMAClick compares it with kCaptionBind to choose between
    // bind and unbind.
    sbNewTMA = new QPushButton(kCaptionBind, pnTma);
    sbNewTMA->setObjectName(QStringLiteral("sbNewTMA"));
    sbNewTMA->setMinimumWidth(100);
    h->addWidget(lbTma);
    h->addWidget(_tma_);
    h->addWidget(sbNewTMA);
    h->addStretch();
    // Every text change, including those made by bind and unbind, updates the button.
    connect(_tma_, &QLineEdit::textChanged, this, &TfChanelControl::_tma_Change);
    connect(sbNewTMA, &QPushButton::clicked, this, &TfChanelControl::sbNewTMAClick);
    // Stays hidden until a question point or device is selected.
    pnTma->hide();
}

ChannelNode TfChanelControl::node(const QTreeWidgetItem *item)
{
    ChannelNode n;
    // A null item or one without a kind yields a default ChannelNode.
    if (!item || !item->data(0, KindRole).isValid())
        return n;
    n.kind = item->data(0, KindRole).toInt();
    n.idQuestionPoint = item->data(0, QpRole).toInt();
    n.idPoint = item->data(0, PointRole).toInt();
    n.idCount = item->data(0, CountRole).toInt();
    n.cp = item->data(0, CpRole).toString();
    return n;
}

bool TfChanelControl::canEdit() const
{
    // Both the write flag and the session's configuration right are required.
    return WriteEnabled && SessionUser().HasRight(RightConfiguration);
}

void TfChanelControl::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows, such as a window-system restore, skip the reset; only a show from code
    // reloads the tree.
    if (!e->spontaneous())
        FormShow();
}

void TfChanelControl::hideEvent(QHideEvent *e)
{
    // Bounds are saved only on hides made from code, pairing with the restore in the constructor.
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

void TfChanelControl::FormShow()
{
    pnTma->hide();
    // Resetting the search makes the next "Далее" start from the top of the reloaded tree.
    m_search.reset();
    tbRefreshClick();
}

void TfChanelControl::tbRefreshClick()
{
    pnTma->hide();
    // The panel is hidden because the item it described is about to be deleted.
    pcTree->clear();
    QStringList errors;
    const ChannelTreeItem root = LoadChannelTree(&errors);
    {
        // Blocked so that filling the tree does not run pcTreeChange on every current-item change.
        // Load errors are reported only after whatever tree was loaded is shown.
        QSignalBlocker block(pcTree);
        addItem(nullptr, pcTree, root, style());
        pcTree->expandAll();
    }
    for (const QString &e : errors)
        error(e);
}

void TfChanelControl::error(const QString &text, const QString &details)
{
    // Without details a plain error box is shown; with details the database error form is used.
    if (details.isEmpty())
        ui::message(this, OraDialogCaption(OraError), text, ui::Icon::Error);
    else
        ShowOraError(text, details);
}

void TfChanelControl::pcTreeChange()
{
    QTreeWidgetItem *item = pcTree->currentItem();
    const ChannelNode n = node(item);
    std::optional<QString> tma;
    // Question points are looked up by idQuestionPoint and devices by idCount; any other node
    // hides the panel.
    if (n.kind == ChannelQuestionPoint)
        tma = ReadBoundTma(ChannelQuestionPoint, n.idQuestionPoint);
    else if (n.kind == ChannelDevice)
        tma = ReadBoundTma(ChannelDevice, n.idCount);
    else {
        pnTma->hide();
        return;
    }
    // A failed read is reported and then shown as an empty address, that is, as unbound.
    if (!tma) {
        error(kMsgReadTmaError);
        tma = QString();
    }
    {
        // Blocked because _tma_Change returns early while the panel is still hidden; it is called
        // explicitly once the panel is shown.
        QSignalBlocker block(_tma_);
        _tma_->setText(*tma);
    }
    pnTma->show();
    _tma_Change();
}

void TfChanelControl::_tma_Change()
{
    // Visibility relative to the dialog, so the check holds even while the dialog itself is not on
    // screen.
    if (!pnTma->isVisibleTo(this))
        return;
    const bool bound = !_tma_->text().isEmpty();
    sbNewTMA->setText(bound ? kCaptionUnbind : kCaptionBind);
    QPalette p = sbNewTMA->palette();
    // Red text while an address is bound; otherwise the dialog's own button text colour.
    p.setColor(QPalette::ButtonText, bound ? QColor(Qt::red) : palette().color(QPalette::ButtonText));
    sbNewTMA->setPalette(p);
    sbNewTMA->setEnabled(canEdit());
}

void TfChanelControl::sbNewTMAClick()
{
    if (!canEdit())
        return;
    QTreeWidgetItem *item = pcTree->currentItem();
    // The caption set by _tma_Change decides between binding and unbinding.
    if (sbNewTMA->text() == kCaptionBind)
        bind(item);
    else
        unbind(item);
}

void TfChanelControl::bind(QTreeWidgetItem *item)
{
    const ChannelNode n = node(item);
    ChannelResult r;
    // Also guards against the selection having been lost since the panel was shown.
    if (!item || !item->data(0, KindRole).isValid()) {
        error(kMsgLostOwner);
        return;
    }
    if (n.kind == ChannelQuestionPoint) {
        // A question point is bound with the cp of its first child, so one without children cannot
        // be bound.
        QTreeWidgetItem *first = item->child(0);
        if (!first) {
            error(kMsgNoOwner);
            return;
        }
        r = BindChannelSignal(ChannelQuestionPoint, n.idQuestionPoint, node(first).cp, item->text(0));
    } else if (n.kind == ChannelDevice) {
        // Devices bind with their idPoint and their own cp, not idCount, together with the item's
        // text.
        r = BindChannelSignal(ChannelDevice, n.idPoint, n.cp, item->text(0));
    } else {
        return;
    }
    if (!r.ok) {
        error(r.message, r.details);
        return;
    }
    // Setting the text runs _tma_Change, which switches the caption to unbinding.
    _tma_->setText(r.tma);
}

void TfChanelControl::unbind(QTreeWidgetItem *item)
{
    const ChannelNode n = node(item);
    const QString tma = _tma_->text();
    // "No" is the default answer; anything other than "Yes" cancels.
    if (ui::message(this, OraDialogCaption(OraConfirmation), kMsgConfirmUnbind, ui::Icon::Question, ui::Yes | ui::No,
                    ui::No) != ui::Yes)
        return;
    // An address still in use is not unbound; the message names it.
    if (IsSignalInUse(tma)) {
        error(signalInUseMessage(tma));
        return;
    }
    const ChannelResult r = UnbindChannelSignal(n.kind, tma);
    if (!r.ok) {
        error(r.message, r.details);
        return;
    }
    // Clearing runs _tma_Change, which switches the caption back to binding.
    _tma_->clear();
}

QList<QTreeWidgetItem *> TfChanelControl::itemsInOrder() const
{
    QList<QTreeWidgetItem *> items;
    // Pre-order walk, the tree's visual order, so indices match the kinds list built from it.
    for (QTreeWidgetItemIterator it(pcTree); *it; ++it)
        items << *it;
    return items;
}

void TfChanelControl::tbFindClick()
{
    m_search.reset();
    ToolButton1Click();
}

void TfChanelControl::ToolButton1Click()
{
    const QList<QTreeWidgetItem *> items = itemsInOrder();
    QList<int> kinds;
    // A list parallel to items: index i in kinds describes items[i].
    for (QTreeWidgetItem *i : items)
        kinds << node(i).kind;
    bool failed = false;
    // The callback reports whether the node at index has no address. A failed read sets failed and
    // returns false, so that node is not taken as unbound.
    const int found = m_search.FindNextUnbound(kinds, [&](int index) {
        const ChannelNode n = node(items.at(index));
        const std::optional<QString> tma =
            ReadBoundTma(n.kind, n.kind == ChannelQuestionPoint ? n.idQuestionPoint : n.idCount, true);
        if (!tma) {
            failed = true;
            return false;
        }
        return tma->isEmpty();
    });
    // One message after the search, however many reads failed.
    if (failed)
        error(kMsgReadTmaError);
    // A negative result gives the all-bound message, even when reads failed.
    if (found < 0) {
        ui::message(this, OraDialogCaption(OraInformation), kMsgAllBound, ui::Icon::Information);
        return;
    }
    // Making it current emits currentItemChanged, so pcTreeChange shows its address.
    pcTree->setCurrentItem(items.at(found));
    pcTree->scrollToItem(items.at(found));
}

namespace comm {

TfChanelControl *chanelControlWindow(QWidget *parent)
{
    // One dialog per process; the QPointer becomes null when the dialog is destroyed, and the next
    // call creates a new one. The parent is used only at creation.
    static QPointer<TfChanelControl> window;
    if (!window)
        window = new TfChanelControl(parent);
    return window;
}

} // namespace comm
