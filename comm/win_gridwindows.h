#pragma once
// Grid windows of the polling settings: time-outs of polling points, time
// parameters of software versions, link reservation, ASDU retransmission
// and control-panel directions. Each edits one table in place; every
// posted row is written and committed at once.

#include "app/gridexec.h"
#include "platform/grid/gridform.h"

class QHideEvent;

class TCommGridForm : public grid::TGridForm {
    Q_OBJECT
public:
    TCommGridForm(QWidget *parent, bool keepBounds);

protected:
    void hideEvent(QHideEvent *e) override;
    void restoreBounds();
    // Refuse deleting a row whose key is still used.
    void refuseDeleteWhileUsed(const QString &idField, const QList<UsageRef> &refs);
    // New rows take the largest id + 1.
    void newRowsNumbered(const QString &table, const QString &idField);

    TNoteGridExecutor m_exec;
    bool m_keepBounds;
};

class TFTimeoutQP : public TCommGridForm {
    Q_OBJECT
public:
    explicit TFTimeoutQP(QWidget *parent = nullptr);
};

class TEdit_Temp_Params : public TCommGridForm {
    Q_OBJECT
public:
    explicit TEdit_Temp_Params(QWidget *parent = nullptr);
};

class TFStandby : public TCommGridForm {
    Q_OBJECT
public:
    explicit TFStandby(QWidget *parent = nullptr);
};

class TFRetrASDU : public TCommGridForm {
    Q_OBJECT
public:
    explicit TFRetrASDU(QWidget *parent = nullptr);
};

class TFDirectTarvel : public TCommGridForm {
    Q_OBJECT
public:
    explicit TFDirectTarvel(QWidget *parent = nullptr);
};
