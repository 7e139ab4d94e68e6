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

    // The columns shown (never PASSWORD_W), "select ... from c_counts".
    static const QString SelectList;
    // The statement the main window sets.
    static const QString MainWindowStatement;
    static const QString DefaultStatement;
    // The point editor's statement for the devices of its point.
    static QString PointStatement(const QList<qint64> &countIds);
    void setStatement(const QString &sql) { model->setSql(sql); }

    static const QString SetupNote;

private:
    TNoteGridExecutor m_exec;
};
