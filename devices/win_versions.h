#pragma once
// Windows of device software versions and their parameters:
// TFAddCountType (new version), TFEditCountType (a version's parameters),
// TFDelTypeCounter (deleting versions), TFAddParameters (the common
// parameter list) and TFCount_Type (read-only overview). The statements
// and checks are in devices/versions.h.

#include "app/gridexec.h"
#include "devices/versions.h"
#include "platform/grid/gridform.h"

#include <QtWidgets/QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace devices {

class TFAddCountType : public QDialog {
    Q_OBJECT
public:
    explicit TFAddCountType(QWidget *parent = nullptr);
    QLineEdit *eNameType = nullptr;
    QTreeWidget *ListView = nullptr;
    QPushButton *tbAddType = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btViewAll = nullptr;

    void LoadAllParameters();
    void UpdateApply();
    // "Применить": true when the version was written (the window closes).
    bool tbAddTypeClick();
    QList<qint64> checkedIds() const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
};

class TFEditCountType : public QDialog {
    Q_OBJECT
public:
    explicit TFEditCountType(QWidget *parent = nullptr);
    QComboBox *lcbType = nullptr;
    QGroupBox *gbList = nullptr;
    QTreeWidget *ListView = nullptr;
    QPushButton *tbSaveType = nullptr;
    QPushButton *btExit = nullptr;
    QPushButton *btViewAll = nullptr;

    void FormActivate();
    void lcbTypeKeyValueChanged();
    // "Применить": true when the changes were written.
    bool tbSaveTypeClick();
    QList<VersionParameter> items() const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QList<VersionParameter> m_loaded;
};

class TFDelTypeCounter : public QDialog {
    Q_OBJECT
public:
    explicit TFDelTypeCounter(QWidget *parent = nullptr);
    QGroupBox *gbList = nullptr;
    QTreeWidget *ListView = nullptr;
    QPushButton *tbSaveType = nullptr;
    QPushButton *btExit = nullptr;

    enum { RoleId = Qt::UserRole, RoleHasDevices };
    void LoadList();
    void tbSaveTypeClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
};

class TFAddParameters : public grid::TGridForm {
    Q_OBJECT
public:
    explicit TFAddParameters(QWidget *parent = nullptr);

protected:
    void hideEvent(QHideEvent *e) override;

private:
    TNoteGridExecutor m_exec;
};

class TFCount_Type : public grid::TGridForm {
    Q_OBJECT
public:
    explicit TFCount_Type(QWidget *parent = nullptr);
    QComboBox *lcbType = nullptr;
    // The statement remembered at creation.
    QString BaseSql;
    bool FormActivate() override;
    void lcbTypeChange();

private:
    TNoteGridExecutor m_exec;
};

// Shows the overview of every version (kept, created on first use).
void showAllVersions(QWidget *parent);

} // namespace devices
