#pragma once
// The transformer windows: voltage and current transformers, their types,
// and the phases. Each edits one table in a grid; a new row takes the
// table's largest id + 1; every post and delete is committed at once. A
// type or a phase that transformers still use is not deleted.

#include "structure/tablegridform.h"

// Shared set-up of the family.
class TTransGridForm : public structure::TTableGridForm {
    Q_OBJECT
public:
    explicit TTransGridForm(QWidget *parent = nullptr);
    // The point list of a row's editor: at most this many points matching
    // the typed text.
    static constexpr int PointListLimit = 200;

protected:
    // Table, statement, key column (GetMaxId + 1 for new rows).
    void setupTable(const QString &table, const QString &sql, const QString &idField);
    // Refuse deleting a row still used by these tables (key = the key column).
    void refuseDeleteWhileUsed(const QList<UsageRef> &refs);

    QString m_idField;
};

class TFTrans_Voltage : public TTransGridForm {
    Q_OBJECT
public:
    explicit TFTrans_Voltage(QWidget *parent = nullptr);
};

class TFTrans_Current : public TTransGridForm {
    Q_OBJECT
public:
    explicit TFTrans_Current(QWidget *parent = nullptr);
};

class TFTypeTrans_Voltage : public TTransGridForm {
    Q_OBJECT
public:
    explicit TFTypeTrans_Voltage(QWidget *parent = nullptr);
};

class TFTypeTrans_Current : public TTransGridForm {
    Q_OBJECT
public:
    explicit TFTypeTrans_Current(QWidget *parent = nullptr);
};

class TFPhase : public TTransGridForm {
    Q_OBJECT
public:
    explicit TFPhase(QWidget *parent = nullptr);
};
