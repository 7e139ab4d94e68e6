#pragma once
// The polling points and ports window: the ports the polling servers open,
// the polling points, and the links saying which ports serve which
// polling point with which retry and time-out settings. Port parameters
// and modem dialogues are edited through the port dialogs.

#include "app/gridexec.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/navigator.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QPushButton;
class QToolButton;

class TFQP_Port : public QDialog {
    Q_OBJECT
public:
    explicit TFQP_Port(QWidget *parent = nullptr);
    ~TFQP_Port() override;

    // Links of polling points to ports.
    grid::TGridModel *qQP_Port = nullptr;
    grid::TDBGrid *gQP_Port = nullptr;
    grid::TDBNavigator *nvQP_Port = nullptr;
    QToolButton *btQpParam1 = nullptr;     // ellipsis of "Параметр 1"
    QToolButton *btQpParam2 = nullptr;     // ellipsis of "Параметр 2"
    // Ports.
    grid::TGridModel *qPort = nullptr;
    grid::TDBGrid *gPort = nullptr;
    grid::TDBNavigator *nvPort = nullptr;
    QToolButton *btPortParam = nullptr;    // ellipsis of "Параметры порта"
    // Polling points.
    grid::TGridModel *qQuestionPoint = nullptr;
    grid::TDBGrid *gQuestionPoint = nullptr;
    grid::TDBNavigator *nvQuestionPoint = nullptr;
    QPushButton *btExit = nullptr;

    // Closes the six queries and opens them again; false when a read failed.
    bool ReloadAll();
    void CloseAll();
    // Reads everything again unless an edit is pending.
    bool FormActivate();
    bool editPending() const;

    void btPortParamClick();
    void btQpParamClick();

    // Runs a modal dialog; tests replace it to answer the dialogs.
    std::function<int(QDialog &)> runModal = [](QDialog &d) { return d.exec(); };

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void updateButtons();
    void reloadLater();
    TNoteGridExecutor m_exec;
    std::shared_ptr<grid::LookupList> m_qpNames, m_portList, m_portTypes;
    bool m_activating = false;
    bool m_reloadQueued = false;
};
