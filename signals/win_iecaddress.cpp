/*
 * Implements a modal dialog that builds a signal's physical address string from a device picked in
 * a database-backed tree plus protocol-specific fields (IEC 60870-5-101/104, Modbus, or a
 * controller protocol). The tree is filled lazily: divisions and their CPs are loaded up front,
 * and points and devices are loaded only when a node is first expanded. `PrepareAddress` must run
 * before `exec`. It decodes the incoming address into the fields and selects its device while
 * `m_busy` holds off regeneration. Afterwards every edit funnels into `Generate`, which picks the
 * visible tab through `PageCheck` and rewrites `EdResult` from `readFields`. `EditAddress` drives
 * the single shared dialog and returns `Result()` when the operator accepts.
 */
#include "signals/win_iecaddress.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/temptmp.h"
#include "platform/ui/prompt.h"
#include "signals/devicetree.h"
#include "signals/signalimages.h"

#include <QtCore/QPointer>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace sig {

namespace {

constexpr int RoleType = Qt::UserRole;    // 1 organisation, 2 substation, 3 point, 4 device
constexpr int RoleKey = Qt::UserRole + 1; // division, CP, point id, device id
// Holds the device's ID_COUNT_REAL_TYPE value; `visibleProtocol` maps it to the tab that is shown.
constexpr int RoleRealType = Qt::UserRole + 2;
// True when the device row's ID_PO is above zero; `PageCheck` copies it into `m_relay` to decide
// whether the relay group is shown.
constexpr int RoleRelay = Qt::UserRole + 3;
// Set once a node's children are in the tree or the node can never have any; `loadChildren`
// returns early on nodes that carry it.
constexpr int RoleLoaded = Qt::UserRole + 4;
// Marks the dummy child that `treeNode` adds to expandable nodes, so `loadChildren` can find and
// delete it.
constexpr int RolePlaceholder = Qt::UserRole + 5;

// Creates a tree node with its type and key stored in item data. Expandable nodes get a
// placeholder child so Qt draws an expand arrow before any children exist. Other nodes are marked
// loaded at once.
QTreeWidgetItem *treeNode(QTreeWidgetItem *parent, int type, const QString &text, const QVariant &key, bool expandable)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    item->setData(0, RoleType, type);
    item->setData(0, RoleKey, key);
    // Indexed directly by `type`, so the callers' types 1 to 4 select a row and row 0 is never
    // used. The pair is passed unchanged to `signalTreeIcon`.
    static const int images[][2] = {{0, 0}, {28, 29}, {1, 13}, {24, 25}, {5, 17}};
    item->setIcon(0, signalTreeIcon(images[type][0], images[type][1]));
    if (expandable) {
        // The expand indicator depends on this child existing; `loadChildren` replaces it with
        // real rows on first expansion.
        auto *p = new QTreeWidgetItem(item, {QStringLiteral("Fiction")});
        p->setData(0, RolePlaceholder, true);
    } else {
        item->setData(0, RoleLoaded, true);
    }
    return item;
}

// The id given here is what `checkedId` later returns, and `readFields`/`writeFields` store and
// restore those ids directly.
QRadioButton *radio(QWidget *parent, QButtonGroup *group, const QString &text, int id, QLayout *layout)
{
    auto *r = new QRadioButton(text, parent);
    group->addButton(r, id);
    layout->addWidget(r);
    return r;
}

// Every spin box starts at 0 with a lower bound of 0, so `clearFields` resetting them to 0 is
// always in range.
QSpinBox *spin(QWidget *parent, const char *name, int max)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    return s;
}

// Whitespace-only text counts as empty, matching how `number` trims before converting.
bool emptyText(const QLineEdit *e)
{
    return e->text().trimmed().isEmpty();
}

// `toUInt` yields 0 for empty or unparsable text, e.g. "" gives 0 and " 12 " gives 12. Callers use
// `emptyText` when they must tell a blank field from a real 0.
quint32 number(const QLineEdit *e)
{
    return e->text().trimmed().toUInt();
}

} // namespace

// Builds the widget hierarchy and the signal wiring, restores the saved geometry, and fills the
// first two tree levels. No device is selected yet, so `PageCheck` leaves only the "no device"
// label visible.
TfIECAddress::TfIECAddress(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fIECAddress"));
    setWindowTitle(QStringLiteral("Получение физического адреса для сигнала"));
    resize(900, 560);
    auto *top = new QVBoxLayout(this);
    LbCaption = new QLabel(this);
    LbCaption->setObjectName(QStringLiteral("LbCaption"));
    QFont bold = LbCaption->font();
    bold.setBold(true);
    LbCaption->setFont(bold);
    top->addWidget(LbCaption);

    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new QLabel(QStringLiteral("Список устройств"), left));
    TVDevices = new QTreeWidget(left);
    TVDevices->setObjectName(QStringLiteral("TVDevices"));
    TVDevices->setHeaderHidden(true);
    lv->addWidget(TVDevices, 1);
    BRefreshList = new QPushButton(QStringLiteral("Обновить список"), left);
    BRefreshList->setObjectName(QStringLiteral("BRefreshList"));
    lv->addWidget(BRefreshList);

    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    pcProtocols = new QTabWidget(right);
    pcProtocols->setObjectName(QStringLiteral("pcProtocols"));
    // The page builders create their widgets with the dialog as parent; `addTab` below reparents
    // them into the tab widget.
    tsIEC = buildIecPage();
    tsModbus = buildModbusPage();
    tsTarvel = buildTarvelPage();
    tsHelp = new QWidget(right);
    tsHelp->setObjectName(QStringLiteral("tsHelp"));
    {
        auto *hv = new QVBoxLayout(tsHelp);
        MemoHelp = new QPlainTextEdit(tsHelp);
        MemoHelp->setObjectName(QStringLiteral("MemoHelp"));
        MemoHelp->setReadOnly(true);
        hv->addWidget(MemoHelp);
    }
    pcProtocols->addTab(tsIEC, QStringLiteral("IEC 60870 5-101, 104"));
    pcProtocols->addTab(tsModbus, QStringLiteral("MODBUS"));
    pcProtocols->addTab(tsTarvel, QStringLiteral("ТАРВЕЛ ТМ 1.1"));
    pcProtocols->addTab(tsHelp, QStringLiteral("Помощь"));
    rv->addWidget(pcProtocols, 1);
    // Shown in place of the tab widget whenever `PageCheck` finds no selected device.
    LbNoDevice = new QLabel(QStringLiteral("Выберите устройство, с которого будут сниматься данные!"), right);
    LbNoDevice->setObjectName(QStringLiteral("LbNoDevice"));
    LbNoDevice->setAlignment(Qt::AlignCenter);
    rv->addWidget(LbNoDevice);
    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({320, 580});
    top->addWidget(split, 1);

    PnBottom = new QWidget(this);
    PnBottom->setObjectName(QStringLiteral("PnBottom"));
    auto *bottom = new QGridLayout(PnBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    EdService = new QLineEdit(PnBottom);
    EdService->setObjectName(QStringLiteral("EdService"));
    // Only two digits are accepted, but `readFields` keeps just the low four bits of the number,
    // so 18 is read as 2.
    EdService->setMaxLength(2);
    EdService->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdService));
    EdService->setMaximumWidth(50);
    EdResult = new QLineEdit(PnBottom);
    EdResult->setObjectName(QStringLiteral("EdResult"));
    // Stays read-only until `CBEdit` is checked (see the toggle connection below).
    EdResult->setReadOnly(true);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    EdResult->setFont(mono);
    CBEdit = new QCheckBox(QStringLiteral("Редактировать"), PnBottom);
    CBEdit->setObjectName(QStringLiteral("CBEdit"));
    BSet = new QPushButton(QStringLiteral("Установить"), PnBottom);
    BSet->setObjectName(QStringLiteral("BSet"));
    BCancel = new QPushButton(QStringLiteral("Отменить"), PnBottom);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    bottom->addWidget(new QLabel(QStringLiteral("Номер сервиса ППД"), PnBottom), 0, 0);
    bottom->addWidget(EdService, 0, 1);
    bottom->addWidget(EdResult, 0, 2);
    bottom->addWidget(CBEdit, 0, 3);
    bottom->addWidget(BSet, 0, 4);
    bottom->addWidget(BCancel, 0, 5);
    bottom->setColumnStretch(2, 1);
    top->addWidget(PnBottom);

    // First expansion of a CP or point triggers the database query for its children.
    connect(TVDevices, &QTreeWidget::itemExpanded, this, &TfIECAddress::loadChildren);
    // Changing the selection reruns `Generate`, which in turn reruns `PageCheck` and switches the
    // protocol tab to match the new device.
    connect(TVDevices, &QTreeWidget::currentItemChanged, this, [this] { Generate(); });
    connect(BRefreshList, &QPushButton::clicked, this, &TfIECAddress::RefreshList);
    connect(EdService, &QLineEdit::textChanged, this, [this] { Generate(); });
    connect(CBEdit, &QCheckBox::toggled, this, [this](bool on) { EdResult->setReadOnly(!on); });
    // The page "Помощь", when the operator opens it, covers the bottom panel.
    connect(pcProtocols, &QTabWidget::tabBarClicked, this, [this](int index) {
        PnBottom->setVisible(pcProtocols->widget(index) != tsHelp);
    });
    // Accepting makes `exec` in `EditAddress` return `Accepted`, which is the only path that hands
    // `Result()` back to the caller.
    connect(BSet, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    {
        // The store object lives only for this block; `hideEvent` writes the bounds back with a
        // fresh instance.
        TTempTmp store(this);
        store.RestoreBounds(40);
    }
    fillTree();
    PageCheck();
    // Set stays disabled until `Generate` finds a complete address.
    BSet->setEnabled(false);
}

TfIECAddress::~TfIECAddress() = default;

// Runs on every hide, including accept and reject, so the geometry is saved after each use of the
// shared dialog.
void TfIECAddress::hideEvent(QHideEvent *event)
{
    TTempTmp store(this);
    store.SaveBounds();
    QDialog::hideEvent(event);
}

// Creates a decimal/hex field pair whose maximum lengths bound the value, e.g. Asdu allows 5
// decimal and 4 hex digits. Object names are built from `name`, so "Asdu" gives EdAsduDec and
// EdAsduHex. The validators accept only decimal digits and only hex digits respectively.
TwinFields TfIECAddress::twin(QWidget *parent, const char *name, int decLength, int hexLength)
{
    TwinFields t;
    t.dec = new QLineEdit(parent);
    t.dec->setObjectName(QStringLiteral("Ed%1Dec").arg(QLatin1String(name)));
    t.dec->setMaxLength(decLength);
    t.dec->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), t.dec));
    t.dec->setMaximumWidth(90);
    t.hex = new QLineEdit(parent);
    t.hex->setObjectName(QStringLiteral("Ed%1Hex").arg(QLatin1String(name)));
    t.hex->setMaxLength(hexLength);
    t.hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), t.hex));
    t.hex->setMaximumWidth(80);
    connectTwin(t);
    return t;
}

// Keeps each pair in sync. Editing one side converts its text and writes the result into the other
// side. Writing into the other field emits its own `textChanged`, and `m_busy` makes that nested
// call return at once instead of converting back. The lambdas capture `t` by value, which copies
// only the two widget pointers.
void TfIECAddress::connectTwin(const TwinFields &t)
{
    connect(t.dec, &QLineEdit::textChanged, this, [this, t] {
        if (m_busy)
            return;
        m_busy = true;
        const TwinUpdate u = twinFromDecimal(t.dec->text());
        // The normalised text is written back only when it differs, so an unchanged field is not
        // reset or re-emitted.
        if (u.source != t.dec->text())
            t.dec->setText(u.source);
        t.hex->setText(u.twin);
        m_busy = false;
        // `m_busy` is cleared first; otherwise `Generate` would return at once.
        Generate();
    });
    connect(t.hex, &QLineEdit::textChanged, this, [this, t] {
        if (m_busy)
            return;
        m_busy = true;
        // The conversion sees uppercase input, but the comparison below uses the raw text, so any
        // difference between `u.source` and what was typed is written back.
        const QString upper = t.hex->text().toUpper();
        const TwinUpdate u = twinFromHex(upper);
        if (u.source != t.hex->text())
            t.hex->setText(u.source);
        t.dec->setText(u.twin);
        m_busy = false;
        Generate();
    });
}

// Builds the IEC page: type combo, ASDU and information-object-address pairs, and the S/E and QU
// radio groups used only for telecontrol.
QWidget *TfIECAddress::buildIecPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsIEC"));
    auto *v = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    CBIecType = new QComboBox(page);
    CBIecType->setObjectName(QStringLiteral("CBIecType"));
    form->addRow(QStringLiteral("Тип :"), CBIecType);
    Asdu = twin(page, "Asdu", 5, 4);
    Ioa = twin(page, "Ioa", 8, 6);
    // Lays out one "decimal $ hex" row; the `$` label only marks the hex field.
    auto pair = [page](const TwinFields &t) {
        auto *h = new QHBoxLayout;
        h->addWidget(t.dec);
        h->addWidget(new QLabel(QStringLiteral("$"), page));
        h->addWidget(t.hex);
        h->addStretch();
        return h;
    };
    form->addRow(QStringLiteral("Адрес ASDU :"), pair(Asdu));
    form->addRow(QStringLiteral("Адрес объекта информации :"), pair(Ioa));
    v->addLayout(form);
    auto *groups = new QHBoxLayout;
    GBSE = new QGroupBox(QStringLiteral("S/E"), page);
    GBSE->setObjectName(QStringLiteral("GBSE"));
    RGSE = new QButtonGroup(this);
    auto *se = new QVBoxLayout(GBSE);
    // Ids 0 and 1 are what `readFields` stores; checking the first button makes 0 the default.
    radio(GBSE, RGSE, QStringLiteral("Исполнение"), 0, se)->setChecked(true);
    radio(GBSE, RGSE, QStringLiteral("Выбор"), 1, se);
    GBQU = new QGroupBox(QStringLiteral("QU"), page);
    GBQU->setObjectName(QStringLiteral("GBQU"));
    RGQU = new QButtonGroup(this);
    auto *qu = new QVBoxLayout(GBQU);
    radio(GBQU, RGQU, QStringLiteral("По умолчанию"), 0, qu)->setChecked(true);
    radio(GBQU, RGQU, QStringLiteral("Короткий импульс"), 1, qu);
    radio(GBQU, RGQU, QStringLiteral("Длинный импульс"), 2, qu);
    radio(GBQU, RGQU, QStringLiteral("Постоянный выход"), 3, qu);
    groups->addWidget(GBSE);
    groups->addWidget(GBQU);
    groups->addStretch();
    v->addLayout(groups);
    v->addStretch();
    connect(CBIecType, &QComboBox::currentIndexChanged, this, [this] { Generate(); });
    // `idToggled` fires for both the button turning off and the one turning on. Acting only on
    // `on` runs `Generate` once per change.
    connect(RGSE, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            Generate();
    });
    connect(RGQU, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            Generate();
    });
    return page;
}

// Builds the Modbus page: five decimal/hex pairs in a grid, plus the telecontrol-check radio group
// that `PrepareAddress` shows only for telecontrol.
QWidget *TfIECAddress::buildModbusPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsModbus"));
    auto *v = new QVBoxLayout(page);
    auto *g = new QGridLayout;
    Register = twin(page, "Register", 5, 4);
    TimeOffset = twin(page, "TimeOffset", 3, 2);
    DataOffset = twin(page, "DataOffset", 3, 2);
    TimeLength = twin(page, "TimeLength", 2, 1);
    DataLength = twin(page, "DataLength", 2, 1);
    // The list holds copies of the `TwinFields`, which point at the same widgets as the members,
    // so placing them here places the members' fields.
    const QList<QPair<QString, TwinFields>> rows = {{QStringLiteral("Первый регистр :"), Register},
                                                    {QStringLiteral("Смещение времени, байт :"), TimeOffset},
                                                    {QStringLiteral("Смещение данных, байт :"), DataOffset},
                                                    {QStringLiteral("Длина времени, байт :"), TimeLength},
                                                    {QStringLiteral("Длина данных, байт :"), DataLength}};
    for (int r = 0; r < rows.size(); ++r) {
        g->addWidget(new QLabel(rows.at(r).first, page), r, 0);
        g->addWidget(rows.at(r).second.dec, r, 1);
        g->addWidget(new QLabel(QStringLiteral("$"), page), r, 2);
        g->addWidget(rows.at(r).second.hex, r, 3);
    }
    g->setColumnStretch(4, 1);
    v->addLayout(g);
    GBModbusTU = new QGroupBox(QStringLiteral("Контроль телеуправления "), page);
    GBModbusTU->setObjectName(QStringLiteral("GBModbusTU"));
    RGModbusTU = new QButtonGroup(this);
    auto *tu = new QVBoxLayout(GBModbusTU);
    radio(GBModbusTU, RGModbusTU, QStringLiteral("Не котролироать"), 0, tu)->setChecked(true);
    radio(GBModbusTU, RGModbusTU, QStringLiteral("Контролировать прохождение"), 1, tu);
    v->addWidget(GBModbusTU);
    v->addStretch();
    connect(RGModbusTU, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            Generate();
    });
    return page;
}

// Builds the controller page: signal-type combo, pulse time, channel and group pairs, and the
// relay group with its intermediate-unit spin boxes.
QWidget *TfIECAddress::buildTarvelPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsTarvel"));
    auto *v = new QVBoxLayout(page);
    auto *g = new QGridLayout;
    CBTarvelType = new QComboBox(page);
    CBTarvelType->setObjectName(QStringLiteral("CBTarvelType"));
    for (const TypeEntry &e : controllerTypeEntries())
        CBTarvelType->addItem(e.text, e.number);
    // Index -1 leaves no type chosen. `readFields` then reports type -1, and `addressComplete`
    // stays false until one is picked.
    CBTarvelType->setCurrentIndex(-1);
    g->addWidget(new QLabel(QStringLiteral("Тип сигнала :"), page), 0, 0);
    g->addWidget(CBTarvelType, 0, 1, 1, 3);
    PulseTime = twin(page, "PulseTime", 5, 4);
    Channel = twin(page, "Channel", 8, 6);
    Group = twin(page, "Group", 8, 6);
    // Kept as a member because `PrepareAddress` hides it, together with the pulse-time fields, for
    // non-telecontrol signals.
    LbPulseTime = new QLabel(QStringLiteral("Время импульса ТУ, мс :"), page);
    const QList<QPair<QLabel *, TwinFields>> rows = {{LbPulseTime, PulseTime},
                                                     {new QLabel(QStringLiteral("Номер канала в группе :"), page),
                                                      Channel},
                                                     {new QLabel(QStringLiteral("Номер группы :"), page), Group}};
    for (int r = 0; r < rows.size(); ++r) {
        g->addWidget(rows.at(r).first, r + 1, 0);
        g->addWidget(rows.at(r).second.dec, r + 1, 1);
        auto *dollar = new QLabel(QStringLiteral("$"), page);
        // Only the pulse-time `$` label gets a name, so `PrepareAddress` can find it with
        // `findChild` and toggle it with its row.
        if (r == 0)
            dollar->setObjectName(QStringLiteral("LbPulseTimeHex"));
        g->addWidget(dollar, r + 1, 2);
        g->addWidget(rows.at(r).second.hex, r + 1, 3);
    }
    g->setColumnStretch(4, 1);
    v->addLayout(g);
    GBRelay = new QGroupBox(QStringLiteral("  ОБМЕН ПУ-ПУ  "), page);
    GBRelay->setObjectName(QStringLiteral("GBRelay"));
    auto *rg = new QFormLayout(GBRelay);
    // Ranges are 0 to 2 intermediate units, directions 0 to 3, and addresses 0 to 63.
    SEIntermediate = spin(GBRelay, "SEIntermediate", 2);
    SEDirection = spin(GBRelay, "SEDirection", 3);
    SECpAddress = spin(GBRelay, "SECpAddress", 63);
    rg->addRow(QStringLiteral("Количество промежуточных ПУ :"), SEIntermediate);
    rg->addRow(QStringLiteral("Номер направления :"), SEDirection);
    rg->addRow(QStringLiteral("Адрес устройства КП :"), SECpAddress);
    GBIntermediate = new QGroupBox(QStringLiteral("Промежуточные ПУ"), GBRelay);
    GBIntermediate->setObjectName(QStringLiteral("GBIntermediate"));
    auto *ig = new QFormLayout(GBIntermediate);
    SEIntermediate1 = spin(GBIntermediate, "SEIntermediate1", 63);
    SEIntermediate2 = spin(GBIntermediate, "SEIntermediate2", 63);
    ig->addRow(QStringLiteral("Первый :"), SEIntermediate1);
    ig->addRow(QStringLiteral("Второй :"), SEIntermediate2);
    rg->addRow(GBIntermediate);
    v->addWidget(GBRelay);
    v->addStretch();
    connect(CBTarvelType, &QComboBox::currentIndexChanged, this, [this] { Generate(); });
    // Any spin-box change also reruns `Generate`, which refreshes the intermediate-unit visibility
    // before rebuilding the address.
    for (QSpinBox *s : {SEIntermediate, SEDirection, SECpAddress, SEIntermediate1, SEIntermediate2})
        connect(s, &QSpinBox::valueChanged, this, [this] { Generate(); });
    return page;
}

// ------------------------------------------------------------ device tree

void TfIECAddress::fillTree()
{
    // Rebuilds the top two levels from scratch, so previously expanded points and devices are
    // dropped and will load again on expansion.
    TVDevices->clear();
    TNoteDataSet q;
    db::Statement s = deviceTreeDivisionsStatement();
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        // Division rows are copied out first because the same dataset `q` is reapplied below for
        // each division's CP query.
        QList<QPair<QString, QString>> divisions;
        for (; !q.eof(); q.next())
            divisions << qMakePair(q.fieldAsString(QStringLiteral("DIVISION")), q.fieldAsString(QStringLiteral("NAME")));
        for (const auto &d : divisions) {
            auto *dn = new QTreeWidgetItem(TVDevices, {d.second});
            // Built by hand with the same data that `treeNode` would set for a non-expandable
            // node. Its CPs are loaded right here, so it is marked loaded.
            dn->setData(0, RoleType, 1);
            dn->setData(0, RoleKey, d.first);
            dn->setData(0, RoleLoaded, true);
            dn->setIcon(0, signalTreeIcon(28, 29));
            // `s` is reassigned so the catch block reports the text of the query that actually
            // failed. On failure the tree keeps whatever was added before the error.
            s = deviceTreeCpsStatement(d.first);
            db::applyStatement(q, s);
            q.OpenMain();
            for (; !q.eof(); q.next())
                treeNode(dn, 2, q.fieldAsString(QStringLiteral("NAME")), q.fieldAsString(QStringLiteral("CP")), true);
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
}

// Loads a node's children on first expansion. CP nodes (type 2) get their points, and any other
// unloaded node, in practice a point, gets its devices. Points are expandable; devices are leaves
// carrying their real type and relay flag.
void TfIECAddress::loadChildren(QTreeWidgetItem *item)
{
    if (!item || item->data(0, RoleLoaded).toBool())
        return;
    // Marked loaded before querying, so a failed query is not retried on the next expansion; only
    // `RefreshList` rebuilds the tree.
    item->setData(0, RoleLoaded, true);
    // Walks backwards so removing a child does not shift the indices still to be visited.
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (item->child(i)->data(0, RolePlaceholder).toBool())
            delete item->takeChild(i);
    // CP keys are strings and point keys are integers, which is why the key is read with a
    // different conversion per branch.
    const int type = item->data(0, RoleType).toInt();
    const db::Statement s = type == 2 ? deviceTreePointsStatement(item->data(0, RoleKey).toString())
                                      : deviceTreeDevicesStatement(item->data(0, RoleKey).toLongLong());
    TNoteDataSet q;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            if (type == 2) {
                treeNode(item,
                         3,
                         q.fieldAsString(QStringLiteral("NAME")),
                         q.fieldAsInteger(QStringLiteral("ID_POINT")),
                         true);
            } else {
                QTreeWidgetItem *d = treeNode(item,
                                              4,
                                              q.fieldAsString(QStringLiteral("NAME")),
                                              q.fieldAsInteger(QStringLiteral("ID_COUNT")),
                                              false);
                d->setData(0, RoleRealType, q.fieldAsInteger(QStringLiteral("ID_COUNT_REAL_TYPE")));
                // ID_PO is read as a float, and any positive value marks the device as reached
                // through relay.
                d->setData(0, RoleRelay, q.fieldAsFloat(QStringLiteral("ID_PO")) > 0);
            }
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
}

// Finds a device's place in the tree and selects it, loading the point level and then the device
// level on the way. Returns false when the device has no row, the query fails, or any level is
// missing from the tree.
bool TfIECAddress::selectDevice(qint64 idCount)
{
    const db::Statement s = deviceTreePlaceStatement(idCount);
    QString division, cp;
    qint64 point = 0;
    TNoteDataSet q;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        // No row means the device id is not present, so nothing is selected.
        if (q.eof())
            return false;
        division = q.fieldAsString(0);
        cp = q.fieldAsString(1);
        point = q.fieldAsInteger(2);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
        return false;
    }
    // Matches children by the key stored under `RoleKey`. A null parent yields nullptr, which
    // covers a division that was not found.
    auto find = [](QTreeWidgetItem *parent, const QVariant &key) -> QTreeWidgetItem * {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->data(0, RoleKey) == key)
                return parent->child(i);
        return nullptr;
    };
    QTreeWidgetItem *d = nullptr;
    for (int i = 0; i < TVDevices->topLevelItemCount(); ++i)
        if (TVDevices->topLevelItem(i)->data(0, RoleKey).toString() == division)
            d = TVDevices->topLevelItem(i);
    QTreeWidgetItem *c = find(d, cp);
    if (!c)
        return false;
    // Forces the lazy load now, since the points must exist before they can be searched.
    loadChildren(c);
    QTreeWidgetItem *p = find(c, point);
    if (!p)
        return false;
    loadChildren(p);
    QTreeWidgetItem *dev = find(p, idCount);
    if (!dev)
        return false;
    // The nodes are already loaded, so the `itemExpanded` handler returns immediately here.
    d->setExpanded(true);
    c->setExpanded(true);
    p->setExpanded(true);
    // This emits `currentItemChanged`; during `PrepareAddress` the resulting `Generate` call
    // returns because `m_busy` is set.
    TVDevices->setCurrentItem(dev);
    TVDevices->scrollToItem(dev);
    return true;
}

// Selecting the first top-level item selects a division rather than a device, so `PageCheck` hides
// the protocol tabs until a device is chosen.
void TfIECAddress::RefreshList()
{
    fillTree();
    if (TVDevices->topLevelItemCount() > 0)
        TVDevices->setCurrentItem(TVDevices->topLevelItem(0));
    Generate();
}

// Only device nodes (type 4) count as a selection; organisations, substations and points give
// nullptr.
QTreeWidgetItem *TfIECAddress::selectedDevice() const
{
    QTreeWidgetItem *item = TVDevices->currentItem();
    return item && item->data(0, RoleType).toInt() == 4 ? item : nullptr;
}

// ------------------------------------------------------------ fields

void TfIECAddress::clearFields()
{
    // Empties both sides of every pair. Callers run this with `m_busy` set, so the sync lambdas do
    // not react.
    for (const TwinFields *t :
         {&Asdu, &Ioa, &Register, &TimeOffset, &DataOffset, &TimeLength, &DataLength, &PulseTime, &Channel, &Group}) {
        t->dec->clear();
        t->hex->clear();
    }
    EdService->clear();
    for (QSpinBox *s : {SEIntermediate, SEDirection, SECpAddress, SEIntermediate1, SEIntermediate2})
        s->setValue(0);
    // Dropping the selection makes `visibleProtocol` return None until a device is selected again.
    TVDevices->setCurrentItem(nullptr);
}

void TfIECAddress::fillIecTypes()
{
    // The list depends on `m_telecontrol`, so this must run after that flag is set, as
    // `PrepareAddress` does.
    CBIecType->clear();
    for (const TypeEntry &e : iecTypeList(m_telecontrol))
        CBIecType->addItem(e.text, e.number);
    CBIecType->setCurrentIndex(-1);
}

// Gathers all field values into one struct, whichever tab is visible. The service number is masked
// to 4 bits (18 gives 2) and the device id to 20 bits (0x123456 gives 0x23456). An unchecked radio
// group reads as 0 and an unselected combo as -1.
AddressFields TfIECAddress::readFields() const
{
    AddressFields f;
    f.service = emptyText(EdService) ? 0 : int(number(EdService) & 15);
    QTreeWidgetItem *dev = selectedDevice();
    f.device = dev ? quint32(dev->data(0, RoleKey).toLongLong()) & 0xFFFFF : 0;
    f.iec.type = CBIecType->currentIndex() < 0 ? -1 : CBIecType->currentData().toInt();
    f.iec.asdu = number(Asdu.dec);
    f.iec.objectAddress = number(Ioa.dec);
    f.iec.selectExecute = qMax(0, RGSE->checkedId());
    f.iec.qualifier = qMax(0, RGQU->checkedId());
    f.modbus.firstRegister = number(Register.dec);
    f.modbus.timeOffset = int(number(TimeOffset.dec));
    f.modbus.dataOffset = int(number(DataOffset.dec));
    f.modbus.timeLength = int(number(TimeLength.dec));
    f.modbus.dataLength = int(number(DataLength.dec));
    f.modbus.telecontrolCheck = qMax(0, RGModbusTU->checkedId());
    f.controller.type = CBTarvelType->currentIndex() < 0 ? -1 : CBTarvelType->currentData().toInt();
    f.controller.pulseTime = number(PulseTime.dec);
    f.controller.channel = int(number(Channel.dec));
    f.controller.group = int(number(Group.dec));
    f.controller.intermediateCount = SEIntermediate->value();
    f.controller.direction = SEDirection->value();
    f.controller.controlPointAddress = SECpAddress->value();
    f.controller.intermediate1 = SEIntermediate1->value();
    f.controller.intermediate2 = SEIntermediate2->value();
    return f;
}

// Pushes decoded values into the widgets. Each number goes through `twinFromDecimal` so both sides
// match what the operator would get by typing it. Combo values not present give index -1, and
// radio ids with no matching button leave the current choice unchanged.
void TfIECAddress::writeFields(const AddressFields &f)
{
    auto setTwin = [](const TwinFields &t, quint32 value) {
        const TwinUpdate u = twinFromDecimal(QString::number(value));
        t.dec->setText(u.source);
        t.hex->setText(u.twin);
    };
    EdService->setText(QString::number(f.service));
    setTwin(Asdu, f.iec.asdu);
    setTwin(Ioa, f.iec.objectAddress);
    CBIecType->setCurrentIndex(CBIecType->findData(f.iec.type));
    if (QAbstractButton *b = RGSE->button(f.iec.selectExecute))
        b->setChecked(true);
    if (QAbstractButton *b = RGQU->button(f.iec.qualifier))
        b->setChecked(true);
    setTwin(Register, f.modbus.firstRegister);
    setTwin(TimeOffset, quint32(f.modbus.timeOffset));
    setTwin(DataOffset, quint32(f.modbus.dataOffset));
    setTwin(TimeLength, quint32(f.modbus.timeLength));
    setTwin(DataLength, quint32(f.modbus.dataLength));
    if (QAbstractButton *b = RGModbusTU->button(f.modbus.telecontrolCheck))
        b->setChecked(true);
    CBTarvelType->setCurrentIndex(CBTarvelType->findData(f.controller.type));
    setTwin(PulseTime, f.controller.pulseTime);
    setTwin(Channel, quint32(f.controller.channel));
    setTwin(Group, quint32(f.controller.group));
    SEIntermediate->setValue(f.controller.intermediateCount);
    SEDirection->setValue(f.controller.direction);
    SECpAddress->setValue(f.controller.controlPointAddress);
    SEIntermediate1->setValue(f.controller.intermediate1);
    SEIntermediate2->setValue(f.controller.intermediate2);
}

// Shows only as many intermediate-unit fields as the count asks for: count 1 shows the first,
// count 2 shows both.
void TfIECAddress::updateRelayVisibility()
{
    GBIntermediate->setVisible(SEIntermediate->value() > 0);
    SEIntermediate1->setVisible(SEIntermediate->value() > 0);
    SEIntermediate2->setVisible(SEIntermediate->value() > 1);
}

// ------------------------------------------------------------ the call

void TfIECAddress::PrepareAddress(const QString &Address, bool IsTelecontrol, const QString &TMA)
{
    // Blocks `Generate` while fields are cleared, refilled and the device is reselected; otherwise
    // each signal would rebuild `EdResult` from half-filled fields.
    m_busy = true;
    clearFields();
    m_telecontrol = IsTelecontrol;
    m_tma = TMA;
    // A non-empty message is shown to the operator, but loading continues with `prepared.text`.
    const PreparedAddress prepared = prepareAddress(Address.trimmed(), IsTelecontrol);
    if (!prepared.message.isEmpty())
        ui::message(this, QString(), prepared.message, ui::Icon::Information);
    EdResult->setText(prepared.text);
    // Telecontrol addresses may reach 21 hex digits, others 19. A new validator is installed on
    // each call.
    EdResult->setValidator(
        new QRegularExpressionValidator(QRegularExpression(IsTelecontrol ? QStringLiteral("[0-9A-Fa-f]{0,21}")
                                                                         : QStringLiteral("[0-9A-Fa-f]{0,19}")),
                                        EdResult));
    fillIecTypes();
    // The fields are filled from the prepared text rather than from the raw `Address`.
    const AddressFields f = decodeAddress(prepared.text, IsTelecontrol, TMA);
    writeFields(f);
    // A device id of 0 means none, so no tree search is made.
    if (f.device != 0)
        selectDevice(f.device);
    // The controls below are hidden for non-telecontrol signals, and the controller signal type
    // can only be changed for them.
    CBTarvelType->setEnabled(!IsTelecontrol);
    LbPulseTime->setVisible(IsTelecontrol);
    if (auto *dollar = tsTarvel->findChild<QLabel *>(QStringLiteral("LbPulseTimeHex")))
        dollar->setVisible(IsTelecontrol);
    PulseTime.dec->setVisible(IsTelecontrol);
    PulseTime.hex->setVisible(IsTelecontrol);
    GBModbusTU->setVisible(IsTelecontrol);
    GBSE->setVisible(IsTelecontrol);
    GBQU->setVisible(IsTelecontrol);
    updateRelayVisibility();
    m_busy = false;
    // Set stays disabled after loading; `Generate` is not called here, so the prepared text stays
    // in `EdResult` until the operator changes something.
    BSet->setEnabled(false);
    PageCheck();
}

void TfIECAddress::setCaptionLine(const QString &text)
{
    LbCaption->setText(text);
}

QString TfIECAddress::resultText() const
{
    return EdResult->text();
}

QString TfIECAddress::Result() const
{
    // The stored value is converted from the edit's text. `resultText` gives the text unconverted.
    return addressForField(EdResult->text(), m_telecontrol);
}

// With no device selected the protocol is None, which hides every protocol tab.
AddressProtocol TfIECAddress::visibleProtocol() const
{
    QTreeWidgetItem *dev = selectedDevice();
    return dev ? protocolForRealType(dev->data(0, RoleRealType).toInt()) : AddressProtocol::None;
}

// Shows only the tab for the selected device's protocol and makes it current, or shows the "no
// device" label when there is none. The relay group appears only for controller devices, on
// telecontrol signals, whose relay flag is set.
void TfIECAddress::PageCheck()
{
    QTreeWidgetItem *dev = selectedDevice();
    const AddressProtocol p = visibleProtocol();
    m_relay = dev && dev->data(0, RoleRelay).toBool();
    pcProtocols->setTabVisible(pcProtocols->indexOf(tsIEC), p == AddressProtocol::Iec);
    pcProtocols->setTabVisible(pcProtocols->indexOf(tsModbus), p == AddressProtocol::Modbus);
    pcProtocols->setTabVisible(pcProtocols->indexOf(tsTarvel), p == AddressProtocol::Controller);
    if (p == AddressProtocol::Iec)
        pcProtocols->setCurrentWidget(tsIEC);
    else if (p == AddressProtocol::Modbus)
        pcProtocols->setCurrentWidget(tsModbus);
    else if (p == AddressProtocol::Controller)
        pcProtocols->setCurrentWidget(tsTarvel);
    pcProtocols->setVisible(p != AddressProtocol::None);
    LbNoDevice->setVisible(p == AddressProtocol::None);
    // The bottom panel is shown again here after the help tab hid it; nothing in this method hides
    // it.
    if (p != AddressProtocol::None)
        PnBottom->show();
    GBRelay->setVisible(p == AddressProtocol::Controller && m_telecontrol && m_relay);
}

// Enables Set only when the service number and the visible protocol's required fields are filled.
// Modbus checks the hex sides, the others the decimal sides; the twin sync normally fills both.
bool TfIECAddress::addressComplete() const
{
    if (emptyText(EdService))
        return false;
    switch (visibleProtocol()) {
    case AddressProtocol::Iec:
        return !emptyText(Asdu.dec) && !emptyText(Ioa.dec) && CBIecType->currentIndex() >= 0;
    case AddressProtocol::Modbus:
        return !emptyText(Register.hex) && !emptyText(DataOffset.hex) && !emptyText(DataLength.hex)
               && !emptyText(TimeOffset.hex) && !emptyText(TimeLength.hex);
    case AddressProtocol::Controller:
        return CBTarvelType->currentIndex() >= 0 && !emptyText(PulseTime.dec) && !emptyText(PulseTime.hex)
               && !emptyText(Channel.dec) && !emptyText(Channel.hex);
    case AddressProtocol::None:
        break;
    }
    return false;
}

// Central refresh run after every edit. `PageCheck` runs first so the relay group's visibility is
// current before it is read. An empty result disables Set and stops there. When
// `regenerateAddress` returns nothing, the existing text is kept.
void TfIECAddress::Generate()
{
    if (m_busy)
        return;
    PageCheck();
    if (EdResult->text().isEmpty()) {
        BSet->setEnabled(false);
        return;
    }
    // Refreshes the intermediate-unit fields only when the relay group is visible.
    if (!GBRelay->isHidden())
        updateRelayVisibility();
    const std::optional<QString> s
        = regenerateAddress(EdResult->text(), visibleProtocol(), readFields(), m_telecontrol, !GBRelay->isHidden());
    if (s)
        EdResult->setText(*s);
    BSet->setEnabled(addressComplete());
}

// Returns one shared dialog. The `QPointer` becomes null if the window is deleted, and a new one
// is then created. The window has no parent and is deleted when the application is about to quit.
TfIECAddress *IECAddressWindow()
{
    static QPointer<TfIECAddress> window;
    if (!window) {
        window = new TfIECAddress(nullptr);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return window;
}

// Runs the shared dialog modally for one address. `parent` is ignored, so the dialog has no owner
// window. Returns false on cancel; on accept it writes `Result()` into `result` when that pointer
// is not null.
bool EditAddress(QWidget *parent,
                 const QString &address,
                 bool telecontrol,
                 const QString &tma,
                 const QString &caption,
                 QString *result)
{
    Q_UNUSED(parent);
    TfIECAddress *w = IECAddressWindow();
    w->setCaptionLine(caption);
    // Must run before `exec` so the fields, tabs and device selection reflect this address rather
    // than the previous call's.
    w->PrepareAddress(address, telecontrol, tma);
    if (w->exec() != QDialog::Accepted)
        return false;
    if (result)
        *result = w->Result();
    return true;
}

} // namespace sig
