#pragma once
// TFDelCounter ("Удалить устройство"): the devices as a checked list; the
// unchecked ones are deleted by "Применить" unless a point or another row
// of the configuration still uses them.

#include "platform/db/statement.h"
#include "platform/ui/activationdialog.h"

class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFDelCounter : public ui::ActivationDialog {
    Q_OBJECT
public:
    explicit TFDelCounter(QWidget *parent = nullptr);

    QGroupBox *gbList = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QPushButton *btApply = nullptr;
    QPushButton *btExit = nullptr;

    // Item data roles.
    enum { RoleId = Qt::UserRole, RoleInPoint, RolePointName };

    // Loads the list (unless items are unchecked and not yet applied).
    bool FormActivate() override;
    void LoadList();
    // FindDevicePoint: whether the device is in a point, and the first point's name.
    static bool FindDevicePoint(qint64 idCount, QString &pointName);
    // The first row outside points that still uses the device, or empty.
    static QString FindDeviceUser(qint64 idCount);
    void btApplyClick();
    bool hasPendingChanges() const;
    QTreeWidgetItem *itemOf(qint64 idCount) const;

protected:
    void hideEvent(QHideEvent *e) override;

private:
    bool m_busy = false;
};

// "DELETE FROM C_COUNTS WHERE ID_COUNT=" with the id bound.
db::Statement DeleteDeviceStatement(qint64 idCount);
