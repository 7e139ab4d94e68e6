#pragma once
// TGridForm: a window that edits the rows of one table in a grid: a tool
// bar with the navigator and a print button, the grid, an optional note
// under it and an exit button. On every activation the lookup lists and
// the rows are read again, returning to the row that was current, unless
// the user has an edit pending (a row in edit, or a cell editor open): an
// activation that follows one of the window's own messages or dialogs
// never throws the user's edit away. A failed read is shown once and not
// retried by the next activation (the refresh button retries).

#include "platform/grid/dbgrid.h"
#include "platform/grid/navigator.h"

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;
class QToolButton;

namespace grid {

class TGridForm : public QDialog {
    Q_OBJECT
public:
    explicit TGridForm(QWidget *parent = nullptr);

    TGridModel *model = nullptr;
    TDBGrid *grid = nullptr;
    TDBNavigator *navigator = nullptr;
    QToolButton *tbPrint = nullptr;
    QPushButton *btExit = nullptr;
    QLabel *lbNote = nullptr;       // hidden until it has a text

    // Reads the lookups and the rows again (unless an edit is pending).
    // Returns false when it did not read.
    virtual bool FormActivate();
    // Closes the rows and the lookup lists.
    virtual void FormClose();
    bool editPending() const;
    // Reads lookups and rows, back on the row that was current.
    bool reload();

    void setNote(const QString &text);
    void tbPrintClick();
    // Posts a pending edit and closes with OK; stays when the post fails.
    void btExitClick();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    bool m_loadFailed = false;
    bool m_activating = false;
    bool m_justShown = false;   // the activation that follows showing has nothing new to read
};

} // namespace grid
