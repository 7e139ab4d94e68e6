#pragma once
// Grid windows of the polling settings: time-outs of polling points, time
// parameters of software versions, link reservation, ASDU retransmission
// and control-panel directions. Each edits one table in place; every
// posted row is written and committed at once.

#include "structure/tablegridform.h"

class TCommGridForm : public structure::TTableGridForm {
    Q_OBJECT
public:
    TCommGridForm(QWidget *parent, bool keepBounds);

protected:
    void restoreBounds();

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
