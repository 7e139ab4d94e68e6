#pragma once
// A grid window over one table of the client: it reads and writes through
// the query wrappers (TNoteGridExecutor), numbers new rows with the table's
// largest key + 1 (GetMaxId) and refuses to delete a row that rows of other
// tables still use. The transformer and the polling-settings windows derive
// from it.

#include "app/gridexec.h"
#include "platform/grid/gridform.h"

namespace structure {

class TTableGridForm : public grid::TGridForm
{
    Q_OBJECT
public:
    explicit TTableGridForm(QWidget *parent = nullptr);

protected:
    // New rows take GetMaxId(table, idField) + 1; their flag columns start as 'F'.
    void newRowsNumbered(const QString &table, const QString &idField);
    // Refuses deleting a row whose idField is still used by one of refs.
    void refuseDeleteWhileUsed(const QString &idField, const QList<UsageRef> &refs);

    TNoteGridExecutor m_exec;
};

} // namespace structure
