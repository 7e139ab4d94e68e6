#pragma once
// TCountTForm_: per software version, the commands the polling server may
// send to its devices with the formulas that turn each answer into
// parameters, the telecontrol commands, and the polling profiles with the
// version's commands they run. Each grid edits its table in place.

#include "comm/commandrules.h"
#include "app/gridexec.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/navigator.h"

#include <QtWidgets/QDialog>

#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QTabWidget;
class QToolButton;

class TCountTForm_ : public QDialog {
    Q_OBJECT
public:
    explicit TCountTForm_(QWidget *parent = nullptr);
    ~TCountTForm_() override;

    QToolButton *ToolButton1 = nullptr;          // "Обновить данные с сервера"
    QComboBox *DBLookupComboBox1 = nullptr;      // "Версия ПО"
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;                // "Профиль"
    QWidget *TabSheet2 = nullptr;                // "Команды"
    QWidget *TabSheet3 = nullptr;                // "Настройка ТУ"

    grid::TGridModel *odsProfil = nullptr;       // profiles
    grid::TGridModel *odsProfilTools = nullptr;  // commands of the current profile
    grid::TGridModel *odsCommander = nullptr;    // commands of the version
    grid::TGridModel *odsFormula = nullptr;      // formulas of the current command
    grid::TGridModel *odsCommanderTU = nullptr;  // telecontrol commands
    grid::TDBGrid *DBGridEh1 = nullptr;          // profiles
    grid::TDBGrid *DBGridEh2 = nullptr;          // profile commands
    grid::TDBGrid *DBGridEh3 = nullptr;          // commands
    grid::TDBGrid *DBGridEh4 = nullptr;          // formulas
    grid::TDBGrid *DBGridEh5 = nullptr;          // telecontrol commands
    grid::TDBNavigator *DBNavigator1 = nullptr;
    grid::TDBNavigator *DBNavigator2 = nullptr;
    grid::TDBNavigator *DBNavigator3 = nullptr;
    grid::TDBNavigator *DBNavigator4 = nullptr;
    grid::TDBNavigator *DBNavigator5 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *miGroupCopy = nullptr;              // "Групповое копирование"
    QAction *miGroupPaste = nullptr;             // "Групповая вставка"
    QAction *miGroupDelete = nullptr;            // "Групповое удаление"

    // Handlers.
    void FormCreate();                           // opens versions and (empty) commands
    void ToolButton1Click();                     // refreshes every open query
    void versionChange();                        // the version chosen in the combo
    void profileChange();
    void commandChange();
    void CopyFormulas();
    void PasteFormulas();
    void DeleteCommandWithFormulas();

    // Chooses the version by its key; false when it is not listed.
    bool chooseVersion(int idCountType);
    int currentVersion() const { return m_version; }
    int currentProfile() const;
    int currentCommand() const;
    const comm::FormulaBuffer &formulaBuffer() const { return m_buffer; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QWidget *buildPage(QWidget *page, const QString &name, const QString &title, grid::TGridModel *&model,
                       grid::TDBGrid *&view, grid::TDBNavigator *&nav);
    void setUpProfiles();
    void setUpProfileTools();
    void setUpCommands();
    void setUpFormulas();
    void setUpTelecontrol();
    void loadVersions();
    void reopen(grid::TGridModel *model, const QList<grid::Bind> &binds);
    void refreshCommandNames();
    void updateMenu();

    TNoteGridExecutor m_exec;
    std::shared_ptr<grid::LookupList> m_commandNames;   // commands of the version, for profile commands
    std::shared_ptr<grid::LookupList> m_parameters;     // LITTLE_NAME -> NAME
    comm::FormulaBuffer m_buffer;
    int m_version = -1;
    int m_newCommandId = 0;
    int m_newTelecontrolId = -1;
};

namespace comm {

// The kept window, created on first use.
TCountTForm_ *countTFormWindow(QWidget *parent);

} // namespace comm
