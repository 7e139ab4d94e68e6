#pragma once
// The three dialogs that edit the stored port strings: the serial port
// settings, the TCP/IP settings and the dial-up modem dialogue. Each is
// created on first use and kept until the client exits, so a dialog opened
// again starts from the state in which it was last left; parsing a string
// only overwrites the controls it reads.

#include "comm/portparams.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>

#include <functional>
#include <utility>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace comm {

// A titled group of exclusive options; index -1 = none selected.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &name, const QString &title, const QStringList &items, int columns,
                QWidget *parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QStringList items() const;

private:
    QButtonGroup *m_group;
};

class TSelectCom : public QDialog {
    Q_OBJECT
public:
    explicit TSelectCom(QWidget *parent = nullptr);

    TRadioGroup *rgSpeed, *rgDataBits, *rgParity, *rgStopBits, *rgHwHandshaking, *rgSwHandshaking;
    QListWidget *lbPorts;          // "Существующие порты на Вашем ПК:", items "number=label"
    QSpinBox *sePortNumber;        // "Назначенный порт:"
    QPushButton *btOk, *btCancel;

    void FillPortList();
    void ParsePortParam(const QString &s);
    QString BuildPortParam() const;
    SerialPortSettings settings() const;
    void setSettings(const SerialPortSettings &s);
    // Source of the machine's serial ports; tests replace it.
    std::function<QList<SerialPortEntry>()> portSource = systemSerialPorts;

private:
    void lbPortsClick();
    QStringList m_items;
};

class TFSelectTCP : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectTCP(QWidget *parent = nullptr);

    QLineEdit *edHost;             // "TCP/IP адрес Hostname"
    QSpinBox *sePort;              // "Номер порта Port"
    QSpinBox *seReadTimeout;       // "Таймаут по чтению ReadTimeaut"
    QLineEdit *edMainLocal;        // "TCP/IP основного"
    QLineEdit *edReserveLocal;     // "TCP/IP резервного"
    QPushButton *btOk, *btCancel;

    void ParseTcpParam(const QString &s, bool hostRequired);
    QString BuildTcpParam() const;
    // Enables OK exactly while the addresses are acceptable.
    bool ValidateTcpAddresses();
    TcpPortSettings settings() const;

private:
    void setSettings(const TcpPortSettings &s);
    bool m_hostRequired = false;
};

class TFModemRingSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFModemRingSetting(QWidget *parent = nullptr);

    QLineEdit *edDial, *edConnectAnswer;
    QSpinBox *seConnectTimeout;
    QListWidget *lbNoConnect;      // informative, not stored
    QLineEdit *edEscape, *edAnswer1;
    QSpinBox *seTimeout1;
    QLineEdit *edHangup, *edAnswer2;
    QSpinBox *seTimeout2;
    QLineEdit *edProfileConnect;   // informative, not stored
    QPushButton *btOk, *btCancel;

    void ParseModemParams(const QString &p1, const QString &p2);
    // {QP_PARAM, QP_PARAM2}
    std::pair<QString, QString> BuildModemParams() const;
    ModemSettings settings() const;

private:
    void setSettings(const ModemSettings &s);
    void updateOk();
};

// The kept dialogs.
TSelectCom *SelectCom();
TFSelectTCP *FSelectTCP();
TFModemRingSetting *FModemRingSetting();

} // namespace comm
