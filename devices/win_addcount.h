#pragma once
// TFAddCount ("Добавить новое устройство"): a new device that belongs to
// no point yet; TFAddCondition ("Добавить состояние"): the name of a new
// device state. Rules and statements: devices/countcreation.h.

#include "devices/countcreation.h"

#include <QtWidgets/QDialog>

#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace devices {

class TFAddCondition : public QDialog {
    Q_OBJECT
public:
    explicit TFAddCondition(QWidget *parent = nullptr);
    QLineEdit *NameEdit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    void UpdateOk();

protected:
    void showEvent(QShowEvent *e) override;
};

class TFAddCount : public QDialog {
    Q_OBJECT
public:
    explicit TFAddCount(QWidget *parent = nullptr);

    QComboBox *lcbtc = nullptr;    // version
    QTreeWidget *ListView = nullptr;
    QLineEdit *eName = nullptr;
    QComboBox *lcrtc = nullptr;    // device type
    QLineEdit *nefn = nullptr;     // factory number
    QLineEdit *nein = nullptr;     // identifier
    QLineEdit *nef = nullptr;      // factor
    QLineEdit *ePassword = nullptr;
    QLineEdit *eip = nullptr;      // place
    QDateEdit *dtedi = nullptr;
    QDateEdit *dtedc = nullptr;
    QComboBox *lcbc = nullptr;     // state
    QComboBox *cbFictitious = nullptr;   // role
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *tbAddCount = nullptr;
    QPushButton *Button3 = nullptr;

    // The condition dialog, created on first use; tests answer it.
    TFAddCondition *conditionDialog();
    std::function<int(QDialog &)> runModal;

    void FormActivate();
    void lcbtcKeyValueChanged();
    void LoadVersionParameters(qint64 versionId);
    void lcbcChange();
    NewCountInput input() const;
    // "Применить": true when the device was written.
    bool tbAddCountClick();
    // New device state; true when one was written.
    bool SpeedButton1Click();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void reopenLists();
    TFAddCondition *m_condition = nullptr;
};

} // namespace devices
