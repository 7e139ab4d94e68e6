/*
 * Wires the grid model of a one-table window to the note executor and installs two model hooks:
 * one that numbers and initialises each new row, one that can veto a delete. Each hook is a lambda
 * that captures this and the given names, so a second call of the same installer assigns a new
 * hook in place of the first.
 */
#include "structure/tablegridform.h"

#include "structure/routines.h"

namespace structure {

TTableGridForm::TTableGridForm(QWidget *parent)
    : grid::TGridForm(parent)
{
    model->setExecutor(&m_exec);
}

void TTableGridForm::newRowsNumbered(const QString &table, const QString &idField)
{
    model->onNewRecord = [this, table, idField](int row) {
        // When GetMaxId fails, its message has already been shown and the key is left unset rather
        // than given 1. On an empty table max is 0, so the first row gets 1.
        if (const std::optional<qint64> max = GetMaxId(table, idField))
            model->setValue(row, idField, *max + 1);
        for (const grid::Column &c : model->columns())
            if (c.kind == grid::Kind::Check)
                model->setValue(row, c.field, QStringLiteral("F"));
    };
}

void TTableGridForm::refuseDeleteWhileUsed(const QString &idField, const QList<UsageRef> &refs)
{
    model->beforeDelete = [this, idField, refs](int row) -> QString {
        // The check uses the stored value of the key, not an unsaved edit of it. An empty result
        // from FirstUserOf lets the delete go on; any other result makes the returned text refuse
        // it.
        const QString user = FirstUserOf(refs, model->originalValue(row, idField));
        if (user.isEmpty())
            return {};
        return QStringLiteral("Не могу удалить эту запись, так как ее использует ") + user
               + QStringLiteral(". Удалите сначала эту ссылку!");
    };
}

} // namespace structure
