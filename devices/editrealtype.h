#pragma once
// TFEdit_Real_Type ("Создание, редактирование, удаление типов устройств"):
// the device types (C_COUNT_REAL_TYPE) as a checked list; unchecked types
// are deleted by "Применить" unless devices are of that type; a new type
// is added by name.

#include "platform/ui/activationdialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TFEdit_Real_Type : public ui::ActivationDialog {
    Q_OBJECT
public:
    explicit TFEdit_Real_Type(QWidget *parent = nullptr);

    QGroupBox *gbList = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QGroupBox *gbAdd = nullptr;
    QLabel *lbName = nullptr;
    QLineEdit *EName = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btApply = nullptr;
    QPushButton *btExit = nullptr;

    // Clears the name and loads the list, unless the user has something
    // pending (a typed name, unchecked types).
    bool FormActivate() override;
    void LoadList();
    // Up to nine device names of the type, by name, joined with ",".
    static QString FindTypeDevices(qint64 idType);
    void btAddClick();
    void btApplyClick();
    bool hasPendingChanges() const;

protected:

private:
    bool m_busy = false;
};
