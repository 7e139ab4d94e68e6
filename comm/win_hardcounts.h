#pragma once
// TfHardCountsCommander: the bindings of meter data to controller cells
// under the node chosen in the object tree, with a toolbar to add, edit,
// delete, refresh and check the addresses for uniqueness. TfHCCf: the
// dialog that creates or edits one binding. Both keep their bounds.

#include "comm/hardcounts.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure { class TFdmzolv; }

class TfHCCf;

class TfHardCountsCommander : public QDialog {
    Q_OBJECT
public:
    explicit TfHardCountsCommander(QWidget *parent = nullptr);
    ~TfHardCountsCommander() override;

    QToolButton *ToolButton5 = nullptr;   // refresh
    QToolButton *ToolButton1 = nullptr;   // new
    QToolButton *ToolButton2 = nullptr;   // delete
    QToolButton *ToolButton4 = nullptr;   // edit
    QToolButton *ToolButton8 = nullptr;   // uniqueness check
    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *ListView1 = nullptr;

    void FormShow();
    void TreeView1Change();
    void ListView1Clicked();              // ListView1MouseDown
    void ToolButton1Click();
    void ToolButton4Click();
    void ToolButton2Click();
    void ToolButton5Click();
    void ToolButton8Click();
    void LoadBindings(int kind);

    // The data of the selected list row.
    std::optional<comm::TComData> selectedBinding() const;
    int selectedNodeIndex() const { return m_nodeIndex; }
    structure::TFdmzolv *dataModule();
    // The dialog, created on the first new or edit; runs modally through this.
    TfHCCf *dialog();
    std::function<int(QDialog &)> runModal;
    bool canEdit() const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void buildToolbar();
    void reloadForSelection();
    void updateButtons(bool rowChosen);

    structure::TFdmzolv *m_ownModule = nullptr;
    TfHCCf *m_dialog = nullptr;
    int m_nodeIndex = -1;     // index of the node last clicked, in tree order
};

class TfHCCf : public QDialog {
    Q_OBJECT
public:
    explicit TfHCCf(TfHardCountsCommander *owner);

    QTreeWidget *TreeView1 = nullptr;
    QComboBox *DBLookupComboboxEh1 = nullptr;   // "Счетчик"
    QComboBox *DBLookupComboboxEh2 = nullptr;   // "Команда"
    QLineEdit *Edit1 = nullptr;                 // "Физический адрес"
    QComboBox *ComboBox1 = nullptr;             // "Интервал"
    QDateTimeEdit *DateTimePicker1 = nullptr;   // "Дата"
    QComboBox *ComboBox2 = nullptr;             // "Сложность"
    QPushButton *BitBtn1 = nullptr;             // "Применить"
    QPushButton *BitBtn2 = nullptr;             // "Отмена"

    // Create mode (no old values) or edit mode.
    void prepare(const std::optional<comm::TComData> &oldValues);
    void FormShow();
    void TreeView1Change();
    void DBLookupComboboxEh1Change();
    void Edit1Change();
    void ComboBox1Change();
    void BitBtn1Click();
    // What the fields hold.
    comm::TComData values() const;
    bool saved() const { return m_saved; }
    bool selectMeter(int idCount);
    bool selectCommand(int idCommander);

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    TfHardCountsCommander *m_owner;
    std::optional<comm::TComData> m_old;
    QList<comm::MeterItem> m_meters;
    bool m_saved = false;
};

namespace comm {

// The kept binding window, created on first use.
TfHardCountsCommander *hardCountsWindow(QWidget *parent);

} // namespace comm
