#pragma once
// The metering groups window TFGroup: composes a named list of metering
// points, each with a plus or minus sign. The composition lives only in the
// window and is lost when it closes. TFAddGroup asks for the group's name
// and limit.

#include <QtWidgets/QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure {

class TFdmzolv;

class TFAddGroup : public QDialog {
    Q_OBJECT
public:
    explicit TFAddGroup(QWidget *parent = nullptr);
    QLineEdit *eName = nullptr;
    QLineEdit *eLimit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    void FormActivate();   // empties both fields

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateOk();
};

class TFGroup : public QDialog {
    Q_OBJECT
public:
    explicit TFGroup(TFdmzolv *dataModule, QWidget *parent = nullptr);
    ~TFGroup() override;

    std::function<int(QDialog &)> runModal;

    QTabWidget *PageControl1 = nullptr;
    QTreeWidget *tvPoint = nullptr;
    QComboBox *cbGroup = nullptr;
    QTreeWidget *lv = nullptr;
    QToolButton *IncludeBtn = nullptr;
    QToolButton *ExcludeBtn = nullptr;
    QToolButton *tbznak = nullptr;
    QToolButton *tbAddGroup = nullptr;
    QMenu *pmZnak = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    enum Sign { Plus = 0, Minus = 1 };   // image index of a member
    static Sign memberSign(const QTreeWidgetItem *member);

    void IncludeBtnClick();
    void ExcludeBtnClick();
    void tbznakClick();               // toggles the sign
    void SetSign(Sign sign);          // "Знак плюс" / "Знак минус"
    void tbAddGroupClick();

private:
    void setMemberSign(QTreeWidgetItem *member, Sign sign);
    TFdmzolv *m_dm;
};

inline const QString MsgNoPointOrGroup = QStringLiteral("Не выделена точка или группа учета!");

} // namespace structure
