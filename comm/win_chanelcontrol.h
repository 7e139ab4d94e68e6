#pragma once
// TfChanelControl: the link-state signals of polling points (channels) and
// devices. The tree of polling points, their metering points and devices;
// a polling point or a device shows its bound TMA with a button that binds
// a new signal or removes the bound one. Shown modally by the main window.

#include "comm/channelrules.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TfChanelControl : public QDialog {
    Q_OBJECT
public:
    explicit TfChanelControl(QWidget *parent = nullptr);

    QToolButton *tbRefresh = nullptr;
    QToolButton *tbFind = nullptr;
    QToolButton *ToolButton1 = nullptr;   // "Найти далее"
    QTreeWidget *pcTree = nullptr;
    QWidget *pnTma = nullptr;             // shown for polling points and devices
    QLabel *lbTma = nullptr;
    QLineEdit *_tma_ = nullptr;
    QPushButton *sbNewTMA = nullptr;

    void FormShow();
    void tbRefreshClick();                // LoadChannelTree
    void pcTreeChange();
    void _tma_Change();
    void sbNewTMAClick();
    void tbFindClick();
    void ToolButton1Click();              // FindNextUnbound

    // The node record of a tree item (kind 0 for group nodes and none).
    static comm::ChannelNode node(const QTreeWidgetItem *item);
    bool canEdit() const;
    comm::ChannelSearch &search() { return m_search; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void buildToolbar();
    void buildPanel();
    void bind(QTreeWidgetItem *item);
    void unbind(QTreeWidgetItem *item);
    void error(const QString &text, const QString &details = {});
    QList<QTreeWidgetItem *> itemsInOrder() const;

    comm::ChannelSearch m_search;
};

namespace comm {

// The kept window, created on first use; the opener checks the
// configuration right.
TfChanelControl *chanelControlWindow(QWidget *parent);

} // namespace comm
