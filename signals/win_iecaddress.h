#pragma once
// TfIECAddress ("Получение физического адреса для сигнала"): composes the
// physical address string of a signal from the device that delivers it,
// the service number of the polling server and the fields of the device's
// protocol (IEC 60870-5-101/104, MODBUS, or the controller protocol with
// optional relay through intermediate control points). It writes nothing;
// the caller takes the result.
//
//     sig::TfIECAddress *w = sig::IECAddressWindow();   // created once
//     w->setCaptionLine(kind + ".  " + cp + ".  " + name + ".");
//     w->PrepareAddress(fieldText, telecontrol, tma);
//     if (w->exec() == QDialog::Accepted)
//         field->setText(w->Result());
//
// EditAddress() does these steps in one call; the properties panel uses it
// for its "..." buttons.

#include "signals/address.h"

#include <QtWidgets/QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sig {

// A decimal edit and its hexadecimal twin.
struct TwinFields
{
    QLineEdit *dec = nullptr;
    QLineEdit *hex = nullptr;
};

class TfIECAddress : public QDialog
{
    Q_OBJECT
public:
    explicit TfIECAddress(QWidget *parent = nullptr);
    ~TfIECAddress() override;

    void PrepareAddress(const QString &Address, bool IsTelecontrol, const QString &TMA);
    void setCaptionLine(const QString &text);
    // The result field's text, without the leading '3' of a telecontrol address.
    QString Result() const;
    QString resultText() const; // as the result field shows it
    bool telecontrol() const { return m_telecontrol; }
    bool addressComplete() const;
    AddressProtocol visibleProtocol() const;

    // Selects the device node of a device id (expanding the tree); false when
    // the device is not in the tree.
    bool selectDevice(qint64 idCount);
    void RefreshList();

    QLabel *LbCaption = nullptr;
    QTreeWidget *TVDevices = nullptr;    // "Список устройств"
    QPushButton *BRefreshList = nullptr; // "Обновить список"
    QTabWidget *pcProtocols = nullptr;
    QWidget *tsIEC = nullptr, *tsModbus = nullptr, *tsTarvel = nullptr, *tsHelp = nullptr;
    QLabel *LbNoDevice = nullptr; // "Выберите устройство, ..."

    // IEC
    QComboBox *CBIecType = nullptr;
    TwinFields Asdu, Ioa;
    QGroupBox *GBSE = nullptr, *GBQU = nullptr;
    QButtonGroup *RGSE = nullptr, *RGQU = nullptr;
    // MODBUS
    TwinFields Register, TimeOffset, DataOffset, TimeLength, DataLength;
    QGroupBox *GBModbusTU = nullptr; // "Контроль телеуправления "
    QButtonGroup *RGModbusTU = nullptr;
    // controller protocol
    QComboBox *CBTarvelType = nullptr;
    TwinFields PulseTime, Channel, Group;
    QLabel *LbPulseTime = nullptr;
    QGroupBox *GBRelay = nullptr; // "  ОБМЕН ПУ-ПУ  "
    QSpinBox *SEIntermediate = nullptr, *SEDirection = nullptr, *SECpAddress = nullptr;
    QGroupBox *GBIntermediate = nullptr;
    QSpinBox *SEIntermediate1 = nullptr, *SEIntermediate2 = nullptr;
    QPlainTextEdit *MemoHelp = nullptr;
    // bottom panel
    QWidget *PnBottom = nullptr;
    QLineEdit *EdService = nullptr; // "Номер сервиса ППД"
    QLineEdit *EdResult = nullptr;
    QCheckBox *CBEdit = nullptr;    // "Редактировать"
    QPushButton *BSet = nullptr;    // "Установить"
    QPushButton *BCancel = nullptr; // "Отменить"

    // Regenerates the string from the fields (what every change does).
    void Generate();
    void PageCheck();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildIecPage();
    QWidget *buildModbusPage();
    QWidget *buildTarvelPage();
    TwinFields twin(QWidget *parent, const char *name, int decLength, int hexLength);
    void connectTwin(const TwinFields &t);
    void fillTree();
    void loadChildren(QTreeWidgetItem *item);
    QTreeWidgetItem *selectedDevice() const;
    AddressFields readFields() const;
    void writeFields(const AddressFields &f);
    void fillIecTypes();
    void updateRelayVisibility();
    void clearFields();

    bool m_telecontrol = false;
    bool m_relay = false;
    bool m_busy = false;
    QString m_tma;
};

// The window of this run, created on first use (component name
// "fIECAddress", owned by the application) and reused.
TfIECAddress *IECAddressWindow();

// Shows the window for one field; true and *result on "Установить".
bool EditAddress(QWidget *parent,
                 const QString &address,
                 bool telecontrol,
                 const QString &tma,
                 const QString &caption,
                 QString *result);

} // namespace sig
