#pragma once
// TFEditCount ("Изменить параметры устройства"): every column of the
// existing devices in a grid; rows are edited, never inserted or deleted
// here. The caller may replace the statement (the point editor restricts
// it to the devices of its point).

#include "app/gridexec.h"
#include "platform/grid/gridform.h"

class TFEditCount : public grid::TGridForm {
    Q_OBJECT
public:
    explicit TFEditCount(QWidget *parent = nullptr);
    ~TFEditCount() override;

    // The statement the main window sets.
    static const QString MainWindowStatement;
    static const QString DefaultStatement;
    // The point editor's statement for a list of device ids "(1,2,3)".
    static QString PointStatement(const QString &countIdList);
    void setStatement(const QString &sql) { model->setSql(sql); }

    static const QString SetupNote;

private:
    TNoteGridExecutor m_exec;
};
