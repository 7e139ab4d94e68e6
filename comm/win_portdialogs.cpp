/*
 * Builds the serial, TCP/IP and modem dialogs and the radio-option group they use. Each dialog
 * maps its controls to and from a settings struct from portparams through settings() and
 * setSettings(). Parsing a stored string fills a struct, lets the struct parse it, and writes the
 * struct back to the controls. Building reads settings() and lets the struct produce the string.
 * The TCP and modem dialogs recheck their texts on every edit and enable OK from the struct's own
 * check. One instance of each dialog type is created on first request and held in a guarded
 * pointer, and a post routine deletes it when the application object is destroyed.
 */
#include "comm/win_portdialogs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace comm {

namespace {

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// Creates a named spin box. The range is set before the value so the value lands inside the new
// range. With the order reversed, QSpinBox's default 0..99 range would clamp a start value such as
// 2404 down to 99.
QSpinBox *spin(const QString &name, int min, int max, int value, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// The object name given here and in button() lets the dialogs' controls be found by name with
// findChild.
QLineEdit *edit(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Replaces the window flags with CustomizeWindowHint plus only the title and context-help hints.
// On platforms that honour the hints, the frame shows a help button but no close, minimise or
// maximise button, so the dialog is left through its own buttons or Esc.
void helpButtonOnly(QDialog *d)
{
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowContextHelpButtonHint
                      | Qt::CustomizeWindowHint);
}

} // namespace

// ---------------------------------------------------------------- options

TRadioGroup::TRadioGroup(const QString &name, const QString &title, const QStringList &items, int columns,
                         QWidget *parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this))
{
    // Each option's button id is its index in items, which is what itemIndex() and setItemIndex()
    // use. Options fill the grid column by column: rows = ceil(n / columns). For example, 7 items
    // in 2 columns give 4 rows, so item 5 goes to row 5 % 4 = 1 and column 5 / 4 = 1.
    setObjectName(name);
    auto *lay = new QGridLayout(this);
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items.at(i), this);
        r->setObjectName(name + QString::number(i));
        m_group->addButton(r, i);
        lay->addWidget(r, i % rows, i / rows);
    }
}

int TRadioGroup::itemIndex() const
{
    // QButtonGroup::checkedId() gives -1 while no button is checked, which is the "none selected"
    // value.
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    // A known index checks that button, and the exclusive group unchecks the others itself. Any
    // other index, -1 included, clears the group.
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // No option selected.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

QStringList TRadioGroup::items() const
{
    QStringList out;
    for (QAbstractButton *b : m_group->buttons())
        out << b->text();
    return out;
}

// ---------------------------------------------------------------- serial

TSelectCom::TSelectCom(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectCom"));
    setWindowTitle(QStringLiteral("Настройки RS232"));
    helpButtonOnly(this);
    // Only the speed group is laid out in two columns. The option lists come from the caption
    // functions in portparams, so a button's index matches the index the settings struct stores.
    rgSpeed = new TRadioGroup(QStringLiteral("rgSpeed"), QStringLiteral(" Скорость "), rateCaptions(), 2, this);
    rgDataBits = new TRadioGroup(QStringLiteral("rgDataBits"), QStringLiteral(" Биты данных "), dataBitsCaptions(), 1, this);
    rgParity = new TRadioGroup(QStringLiteral("rgParity"), QStringLiteral(" Четность "), parityCaptions(), 1, this);
    rgStopBits = new TRadioGroup(QStringLiteral("rgStopBits"), QStringLiteral("Стоповые биты"), stopBitsCaptions(), 1, this);
    rgHwHandshaking = new TRadioGroup(QStringLiteral("rgHwHandshaking"), QStringLiteral("Hw Handshaking"),
                                      hwHandshakeCaptions(), 1, this);
    rgSwHandshaking = new TRadioGroup(QStringLiteral("rgSwHandshaking"), QStringLiteral("Sw Handshaking"),
                                      swHandshakeCaptions(), 1, this);

    auto *gbPort = new QGroupBox(QStringLiteral("    Выбран ПОРТ №"), this);
    gbPort->setObjectName(QStringLiteral("gbPort"));
    lbPorts = new QListWidget(gbPort);
    lbPorts->setObjectName(QStringLiteral("lbPorts"));
    // The assigned port is kept in the range 1..255 and starts at 1.
    sePortNumber = spin(QStringLiteral("sePortNumber"), 1, 255, 1, gbPort);
    auto *portLay = new QGridLayout(gbPort);
    portLay->addWidget(label(QStringLiteral("Существующие порты на Вашем ПК:"), gbPort), 0, 0, 1, 2);
    portLay->addWidget(lbPorts, 1, 0, 1, 2);
    portLay->addWidget(label(QStringLiteral("Назначенный порт:"), gbPort), 2, 0);
    portLay->addWidget(sePortNumber, 2, 1);
    // Clicking a listed port copies its number into sePortNumber. Typing a number does not select
    // a row in the list.
    connect(lbPorts, &QListWidget::itemClicked, this, [this] { lbPortsClick(); });

    btOk = button(QStringLiteral("btOk"), QStringLiteral("OK"), this);
    btOk->setDefault(true);
    btCancel = button(QStringLiteral("btCancel"), QStringLiteral("Cancel"), this);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QGridLayout(this);
    lay->addWidget(gbPort, 0, 0, 3, 1);
    lay->addWidget(rgSpeed, 0, 1, 2, 1);
    lay->addWidget(rgDataBits, 0, 2);
    lay->addWidget(rgStopBits, 1, 2);
    lay->addWidget(rgParity, 0, 3);
    lay->addWidget(rgHwHandshaking, 2, 1);
    lay->addWidget(rgSwHandshaking, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    lay->addLayout(buttons, 3, 0, 1, 4);

    // Shows the struct's default choices before any string is parsed. FillPortList() has not run
    // yet, so no list row can match.
    setSettings(SerialPortSettings{});
}

void TSelectCom::FillPortList()
{
    // The widget and m_items are cleared and refilled together, so widget row i always corresponds
    // to m_items[i]. lbPortsClick() and setSettings() rely on this. m_items keeps the raw entry,
    // while the widget shows only the label derived from it.
    lbPorts->clear();
    m_items.clear();
    for (const SerialPortEntry &e : portSource())
        m_items << portListItem(e);
    for (const QString &item : std::as_const(m_items))
        lbPorts->addItem(portListItemLabel(item));
}

void TSelectCom::lbPortsClick()
{
    // Rows outside m_items are ignored. An entry whose number is below 1 leaves the spin box
    // unchanged.
    const int row = lbPorts->currentRow();
    if (row < 0 || row >= m_items.size())
        return;
    const int n = portListItemNumber(m_items.at(row));
    if (n >= 1)
        sePortNumber->setValue(n);
}

SerialPortSettings TSelectCom::settings() const
{
    // Values are read straight from the controls, so a group with nothing checked gives -1 in its
    // field.
    SerialPortSettings s;
    s.portNumber = sePortNumber->value();
    s.rateIndex = rgSpeed->itemIndex();
    s.dataBitsIndex = rgDataBits->itemIndex();
    s.parityIndex = rgParity->itemIndex();
    s.stopBitsIndex = rgStopBits->itemIndex();
    s.swHandshakeIndex = rgSwHandshaking->itemIndex();
    s.hwHandshakeIndex = rgHwHandshaking->itemIndex();
    return s;
}

void TSelectCom::setSettings(const SerialPortSettings &s)
{
    // The list row is chosen by the port number. If no listed port has that number, the selection
    // is cleared so no stale port stays highlighted. Radio indexes outside a group's options leave
    // that group empty.
    sePortNumber->setValue(s.portNumber);
    lbPorts->setCurrentRow(portListIndexOf(m_items, s.portNumber));
    if (lbPorts->currentRow() < 0)
        lbPorts->clearSelection();
    rgSpeed->setItemIndex(s.rateIndex);
    rgDataBits->setItemIndex(s.dataBitsIndex);
    rgParity->setItemIndex(s.parityIndex);
    rgStopBits->setItemIndex(s.stopBitsIndex);
    rgSwHandshaking->setItemIndex(s.swHandshakeIndex);
    rgHwHandshaking->setItemIndex(s.hwHandshakeIndex);
}

void TSelectCom::ParsePortParam(const QString &s)
{
    // The list is refilled first so that setSettings() can find the stored port among the ports
    // present now. The parse starts from a default struct, so fields the string lacks fall back to
    // defaults rather than to the dialog's earlier state.
    FillPortList();
    SerialPortSettings p;
    p.ParsePortParam(s);
    setSettings(p);
}

QString TSelectCom::BuildPortParam() const
{
    // rateIndex and parityIndex are passed on as read, -1 included. Only the four groups below are
    // given their first option.
    SerialPortSettings s = settings();
    // Groups without a selection write their first option.
    if (s.dataBitsIndex < 0) s.dataBitsIndex = 0;
    if (s.stopBitsIndex < 0) s.stopBitsIndex = 0;
    if (s.swHandshakeIndex < 0) s.swHandshakeIndex = 0;
    if (s.hwHandshakeIndex < 0) s.hwHandshakeIndex = 0;
    return s.BuildPortParam();
}

// ---------------------------------------------------------------- TCP/IP

TFSelectTCP::TFSelectTCP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSelectTCP"));
    setWindowTitle(QStringLiteral("Настройка TCP/IP."));
    helpButtonOnly(this);

    auto *gbPort = new QGroupBox(QStringLiteral("Настройка порта"), this);
    gbPort->setObjectName(QStringLiteral("gbPort"));
    edHost = edit(QStringLiteral("edHost"), QString(), gbPort);
    // The port starts at 2404 and the read timeout at 77 until a parsed string replaces them.
    sePort = spin(QStringLiteral("sePort"), 0, 80000, 2404, gbPort);
    seReadTimeout = spin(QStringLiteral("seReadTimeout"), 1, 80000, 77, gbPort);
    auto *pl = new QGridLayout(gbPort);
    pl->addWidget(label(QStringLiteral("TCP/IP адрес Hostname"), gbPort), 0, 0);
    pl->addWidget(edHost, 0, 1);
    pl->addWidget(label(QStringLiteral("Номер порта Port"), gbPort), 1, 0);
    pl->addWidget(sePort, 1, 1);
    pl->addWidget(label(QStringLiteral("Таймаут по чтению ReadTimeaut"), gbPort), 2, 0);
    pl->addWidget(seReadTimeout, 2, 1);

    auto *gbExtra = new QGroupBox(QStringLiteral("Дополнительно"), this);
    gbExtra->setObjectName(QStringLiteral("gbExtra"));
    auto *note = label(QStringLiteral("Если на ПК, где стоит программа обмена есть несколько TCP/IP адрес необходимо указать "
                                      "TCP/IP адрес для клиента или сервера, иначе адрес будет определен автоматически"),
                       gbExtra);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    // The note is disabled only so that it is drawn greyed out. It takes no input.
    note->setEnabled(false);
    edMainLocal = edit(QStringLiteral("edMainLocal"), QString(), gbExtra);
    edReserveLocal = edit(QStringLiteral("edReserveLocal"), QString(), gbExtra);
    auto *el = new QGridLayout(gbExtra);
    el->addWidget(note, 0, 0, 1, 2);
    el->addWidget(label(QStringLiteral("TCP/IP основного"), gbExtra), 1, 0);
    el->addWidget(edMainLocal, 1, 1);
    el->addWidget(label(QStringLiteral("TCP/IP резервного"), gbExtra), 2, 0);
    el->addWidget(edReserveLocal, 2, 1);

    btOk = button(QStringLiteral("btOk"), QStringLiteral("OK"), this);
    btOk->setDefault(true);
    btCancel = button(QStringLiteral("btCancel"), QStringLiteral("Отмена"), this);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each change to any of the three address texts reruns the check, so OK follows the text as it
    // is typed.
    for (QLineEdit *e : {edHost, edMainLocal, edReserveLocal})
        connect(e, &QLineEdit::textChanged, this, [this] { ValidateTcpAddresses(); });

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gbPort);
    lay->addWidget(gbExtra);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    lay->addLayout(buttons);
    // The note wraps: the window takes the height its lines need at its width.
    const int width = std::max(460, sizeHint().width());
    setMinimumWidth(width);
    resize(width, std::max(lay->totalHeightForWidth(width), 300));
}

TcpPortSettings TFSelectTCP::settings() const
{
    TcpPortSettings s;
    s.readTimeout = seReadTimeout->value();
    s.host = edHost->text();
    s.port = sePort->value();
    s.mainLocal = edMainLocal->text();
    s.reserveLocal = edReserveLocal->text();
    // The flag set by ParseTcpParam() travels with the struct, so its validation and its string
    // build know whether a host is required.
    s.hostRequired = m_hostRequired;
    return s;
}

void TFSelectTCP::setSettings(const TcpPortSettings &s)
{
    // Each setText() that changes a text emits textChanged and so revalidates part-way through.
    // The final state is checked by the caller.
    seReadTimeout->setValue(s.readTimeout);
    edHost->setText(s.host);
    sePort->setValue(s.port);
    edMainLocal->setText(s.mainLocal);
    edReserveLocal->setText(s.reserveLocal);
}

void TFSelectTCP::ParseTcpParam(const QString &s, bool hostRequired)
{
    // The flag is stored before settings() is read, so the struct used for parsing already carries
    // it.
    m_hostRequired = hostRequired;
    TcpPortSettings t = settings();   // fields not read keep their state
    t.ParseTcpParam(s, hostRequired);
    setSettings(t);
    // A separate check is needed because a change of hostRequired alone alters no text and emits
    // no textChanged signal.
    ValidateTcpAddresses();
}

QString TFSelectTCP::BuildTcpParam() const
{
    return settings().BuildTcpParam();
}

bool TFSelectTCP::ValidateTcpAddresses()
{
    // OK is enabled exactly when the struct accepts the current texts. The result is also returned
    // to the caller.
    const bool ok = settings().ValidateTcpAddresses();
    btOk->setEnabled(ok);
    return ok;
}

// ---------------------------------------------------------------- modem

TFModemRingSetting::TFModemRingSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FModemRingSetting"));
    setWindowTitle(QStringLiteral("Настройка модемного соединения с устройством (модем по дозвону)"));
    // A default struct supplies the initial text and timeout of every stored step.
    const ModemSettings d;

    auto *gbInit = new QGroupBox(QStringLiteral("Диалог инициации "), this);
    gbInit->setObjectName(QStringLiteral("gbInit"));
    edDial = edit(QStringLiteral("edDial"), d.dialString, gbInit);
    edConnectAnswer = edit(QStringLiteral("edConnectAnswer"), d.connectAnswer, gbInit);
    seConnectTimeout = spin(QStringLiteral("seConnectTimeout"), 0, 99999, d.connectTimeout, gbInit);
    lbNoConnect = new QListWidget(gbInit);
    lbNoConnect->setObjectName(QStringLiteral("lbNoConnect"));
    // These three answer words only list what means "no connection". settings() never reads them.
    lbNoConnect->addItems({QStringLiteral("NO DIAL TONE"), QStringLiteral("NO CARRIER"), QStringLiteral("ERROR")});
    lbNoConnect->setMaximumHeight(64);
    auto *il = new QGridLayout(gbInit);
    il->addWidget(label(QStringLiteral("Строка вызова"), gbInit), 0, 0);
    il->addWidget(label(QStringLiteral("Строка ответа"), gbInit), 0, 1);
    il->addWidget(label(QStringLiteral("ТаймАут"), gbInit), 0, 2);
    il->addWidget(edDial, 1, 0);
    il->addWidget(edConnectAnswer, 1, 1);
    il->addWidget(seConnectTimeout, 1, 2);
    il->addWidget(label(QStringLiteral("сек."), gbInit), 1, 3);
    il->addWidget(label(QStringLiteral("Подключились"), gbInit), 2, 1);
    il->addWidget(label(QStringLiteral("Нет подключения"), gbInit), 2, 0);
    il->addWidget(lbNoConnect, 3, 0);

    auto *gbEnd = new QGroupBox(QStringLiteral("Конец связи"), this);
    gbEnd->setObjectName(QStringLiteral("gbEnd"));
    edEscape = edit(QStringLiteral("edEscape"), d.escapeString, gbEnd);
    edAnswer1 = edit(QStringLiteral("edAnswer1"), d.answer1, gbEnd);
    seTimeout1 = spin(QStringLiteral("seTimeout1"), 0, 99999, d.timeout1, gbEnd);
    edHangup = edit(QStringLiteral("edHangup"), d.hangupString, gbEnd);
    edAnswer2 = edit(QStringLiteral("edAnswer2"), d.answer2, gbEnd);
    seTimeout2 = spin(QStringLiteral("seTimeout2"), 0, 99999, d.timeout2, gbEnd);
    auto *el = new QGridLayout(gbEnd);
    el->addWidget(label(QStringLiteral("Строка вызова"), gbEnd), 0, 0);
    el->addWidget(label(QStringLiteral("Строка ответа"), gbEnd), 0, 1);
    el->addWidget(label(QStringLiteral("ТаймАут"), gbEnd), 0, 2);
    el->addWidget(edEscape, 1, 0);
    el->addWidget(edAnswer1, 1, 1);
    el->addWidget(seTimeout1, 1, 2);
    el->addWidget(label(QStringLiteral("сек."), gbEnd), 1, 3);
    el->addWidget(edHangup, 2, 0);
    el->addWidget(edAnswer2, 2, 1);
    el->addWidget(seTimeout2, 2, 2);
    el->addWidget(label(QStringLiteral("сек."), gbEnd), 2, 3);

    // The modem's answer words, for reference only.
    auto *gbProfile = new QGroupBox(QStringLiteral("  Профиль модема  "), this);
    gbProfile->setObjectName(QStringLiteral("gbProfile"));
    auto *pl = new QGridLayout(gbProfile);
    const QStringList words{QStringLiteral("OK"), QStringLiteral("CONNECT"), QStringLiteral("RING"),
                            QStringLiteral("NO CARRIER"), QStringLiteral("ERROR"), QStringLiteral("NO DIAL TONE"),
                            QStringLiteral("NO ANSWER"), QStringLiteral("BUSY")};
    // Every answer word gets a label, but only row 1, CONNECT, also gets an edit. Neither that
    // edit nor the labels reach settings().
    for (int i = 0; i < words.size(); ++i) {
        pl->addWidget(label(words.at(i), gbProfile), i, 0);
        if (i == 1) {
            edProfileConnect = edit(QStringLiteral("edProfileConnect"), QStringLiteral("CONNECT 9600/RLP"), gbProfile);
            pl->addWidget(edProfileConnect, i, 1);
        }
    }

    btCancel = button(QStringLiteral("btCancel"), QStringLiteral("Отмена"), this);
    btOk = button(QStringLiteral("btOk"), QStringLiteral("OK"), this);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the six texts are watched. The timeouts are not part of the text check.
    for (QLineEdit *e : {edDial, edConnectAnswer, edEscape, edAnswer1, edHangup, edAnswer2})
        connect(e, &QLineEdit::textChanged, this, [this] { updateOk(); });

    auto *lay = new QGridLayout(this);
    lay->addWidget(gbInit, 0, 0);
    lay->addWidget(gbEnd, 1, 0);
    lay->addWidget(gbProfile, 0, 1, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btOk);
    lay->addLayout(buttons, 2, 0, 1, 2);
}

ModemSettings TFModemRingSetting::settings() const
{
    // Only the stored steps are read. lbNoConnect and edProfileConnect are left out.
    ModemSettings s;
    s.dialString = edDial->text();
    s.connectAnswer = edConnectAnswer->text();
    s.connectTimeout = seConnectTimeout->value();
    s.escapeString = edEscape->text();
    s.answer1 = edAnswer1->text();
    s.timeout1 = seTimeout1->value();
    s.hangupString = edHangup->text();
    s.answer2 = edAnswer2->text();
    s.timeout2 = seTimeout2->value();
    return s;
}

void TFModemRingSetting::setSettings(const ModemSettings &s)
{
    edDial->setText(s.dialString);
    edConnectAnswer->setText(s.connectAnswer);
    seConnectTimeout->setValue(s.connectTimeout);
    edEscape->setText(s.escapeString);
    edAnswer1->setText(s.answer1);
    seTimeout1->setValue(s.timeout1);
    edHangup->setText(s.hangupString);
    edAnswer2->setText(s.answer2);
    seTimeout2->setValue(s.timeout2);
}

void TFModemRingSetting::updateOk()
{
    // A "~" in a text would split its step: such texts are not accepted.
    btOk->setEnabled(settings().textsValid());
}

void TFModemRingSetting::ParseModemParams(const QString &p1, const QString &p2)
{
    ModemSettings s = settings();   // steps not read keep their state
    s.ParseModemParams(p1, p2);
    setSettings(s);
}

std::pair<QString, QString> TFModemRingSetting::BuildModemParams() const
{
    return settings().BuildModemParams();
}

// ---------------------------------------------------------------- kept dialogs

namespace {

// The guarded pointers become null if a dialog is deleted elsewhere, so kept() then creates a new
// one instead of returning a dangling pointer.
QPointer<TSelectCom> g_selectCom;
QPointer<TFSelectTCP> g_selectTcp;
QPointer<TFModemRingSetting> g_modem;

// The dialogs are created without a parent, so nothing else deletes them. Deleting a null pointer
// does nothing, so dialogs that were never opened are skipped.
void freeDialogs()
{
    delete g_selectCom.data();
    delete g_selectTcp.data();
    delete g_modem.data();
}

// The static flag belongs to each template instance, so freeDialogs is registered once per dialog
// type that was requested. It may therefore run up to three times at shutdown. After the first run
// the guarded pointers are null, so later runs delete nothing.
template <class D>
D *kept(QPointer<D> &slot)
{
    static bool registered = false;
    if (!registered) {
        qAddPostRoutine(freeDialogs);
        registered = true;
    }
    // A dialog is created on the first request, or again after it was deleted.
    if (!slot)
        slot = new D;
    return slot;
}

} // namespace

// Each accessor returns the same dialog each time, so a reopened dialog keeps the state it was
// left in.
TSelectCom *SelectCom() { return kept(g_selectCom); }
TFSelectTCP *FSelectTCP() { return kept(g_selectTcp); }
TFModemRingSetting *FModemRingSetting() { return kept(g_modem); }

} // namespace comm
