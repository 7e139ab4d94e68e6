/*
 * Builds a horizontal strip of tool buttons, one for each entry of a fixed table, and turns each
 * click into the matching TDBGrid call. setGrid subscribes to the grid's current-row signal and to
 * its model's state, reset, insert and remove signals, so updateButtons recomputes which buttons
 * are enabled whenever position or edit state may have changed. click refreshes the buttons itself
 * afterwards. Visibility is set separately and never changes enabling, and with no grid every
 * button is disabled.
 */
#include "platform/grid/navigator.h"

#include "platform/grid/dbgrid.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace grid {

namespace {
struct ButtonDef {
    TDBNavigator::Button id;
    const char *name;
    const char *glyph;
    const char *hint;
};
// The order here is the left-to-right order of the buttons. name becomes the button's objectName,
// and hint becomes its tooltip and is what hint() returns.
const ButtonDef kButtons[] = {
    {TDBNavigator::nbFirst, "nbFirst", "|◀", "Первая запись"},
    {TDBNavigator::nbPrior, "nbPrior", "◀", "Предыдущая запись"},
    {TDBNavigator::nbNext, "nbNext", "▶", "Следующая запись"},
    {TDBNavigator::nbLast, "nbLast", "▶|", "Последняя запись"},
    {TDBNavigator::nbInsert, "nbInsert", "+", "Вставить запись"},
    {TDBNavigator::nbDelete, "nbDelete", "−", "Удалить запись"},
    {TDBNavigator::nbEdit, "nbEdit", "▲", "Редактировать запись"},
    {TDBNavigator::nbPost, "nbPost", "✔", "Сохранить изменения"},
    {TDBNavigator::nbCancel, "nbCancel", "✘", "Отменить изменения"},
    {TDBNavigator::nbRefresh, "nbRefresh", "↻", "Обновить данные"},
};
} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    for (const ButtonDef &s : kButtons) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setText(QString::fromUtf8(s.glyph));
        b->setToolTip(QString::fromUtf8(s.hint));
        b->setAutoRaise(false);
        b->setMinimumSize(26, 24);
        lay->addWidget(b);
        const Button id = s.id;
        // click() re-checks the enabled state, so a button that is disabled at the moment of the
        // signal does nothing.
        connect(b, &QToolButton::clicked, this, [this, id] { click(id); });
        m_buttons << qMakePair(id, b);
    }
    lay->addStretch(1);
    // At construction there is no grid yet, so this leaves every button disabled.
    updateButtons();
}

// Static linear search of the table; an id that is not in it, such as AllButtons or a combination
// of flags, gives an empty string.
QString TDBNavigator::hint(Button b)
{
    for (const ButtonDef &s : kButtons)
        if (s.id == b)
            return QString::fromUtf8(s.hint);
    return {};
}

QToolButton *TDBNavigator::button(Button b) const
{
    for (const auto &p : m_buttons)
        if (p.first == b)
            return p.second;
    return nullptr;
}

// Hiding a button does not disable it: click() on a hidden button still runs its action when
// updateButtons has enabled it.
void TDBNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (const auto &p : m_buttons)
        p.second->setVisible(buttons.testFlag(p.first));
    updateButtons();
}

void TDBNavigator::setGrid(TDBGrid *grid)
{
    m_grid = grid;
    if (grid) {
        connect(grid, &TDBGrid::currentRowChanged, this, &TDBNavigator::updateButtons);
        // The model signals cover edit-state and row-count changes, which the grid's current-row
        // signal alone would not report.
        if (TGridModel *m = grid->gridModel()) {
            connect(m, &TGridModel::stateChanged, this, &TDBNavigator::updateButtons);
            connect(m, &QAbstractItemModel::modelReset, this, &TDBNavigator::updateButtons);
            connect(m, &QAbstractItemModel::rowsInserted, this, &TDBNavigator::updateButtons);
            connect(m, &QAbstractItemModel::rowsRemoved, this, &TDBNavigator::updateButtons);
        }
    }
    updateButtons();
}

void TDBNavigator::click(Button b)
{
    // The same rules apply to programmatic calls as to the UI: nothing happens without a grid, for
    // an id that has no button, or while the button is disabled.
    if (!m_grid || !button(b) || !button(b)->isEnabled())
        return;
    switch (b) {
    case nbFirst: m_grid->first(); break;
    case nbPrior: m_grid->prior(); break;
    case nbNext: m_grid->next(); break;
    case nbLast: m_grid->last(); break;
    case nbInsert: m_grid->insertRecord(); break;
    case nbDelete: m_grid->deleteRecord(); break;
    case nbEdit: m_grid->editRecord(); break;
    case nbPost: m_grid->postRecord(); break;
    case nbCancel: m_grid->cancelRecord(); break;
    case nbRefresh: m_grid->refreshData(); break;
    default: break;
    }
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    TGridModel *m = m_grid ? m_grid->gridModel() : nullptr;
    const bool active = m && m->isActive();
    const bool editing = active && m->isEditing();
    // With no current row this is -1, which makes atFirst true and disables Delete and Edit.
    const int row = m_grid ? m_grid->currentRow() : -1;
    const int rows = active ? m->rowCount() : 0;
    const bool atFirst = row <= 0;
    // A model that can still fetch rows is never at the last row. For example, with 50 rows
    // loaded, row 49 current and canFetchMore true, Next and Last stay enabled so that they can
    // pull in more rows.
    const bool atLast = row >= rows - 1 && !(active && m->canFetchMore());
    for (const auto &p : m_buttons) {
        bool on = false;
        switch (p.first) {
        case nbFirst: case nbPrior: on = active && rows > 0 && !atFirst; break;
        case nbNext: case nbLast: on = active && rows > 0 && !atLast; break;
        case nbInsert: on = active && m->canInsert(); break;
        case nbDelete: on = active && m->canDelete() && row >= 0; break;
        // Edit is offered only outside edit mode, and Post and Cancel only inside it.
        case nbEdit: on = active && m->canEdit() && !editing && row >= 0; break;
        case nbPost: case nbCancel: on = editing; break;
        case nbRefresh: on = active; break;
        default: break;
        }
        p.second->setEnabled(on);
    }
}

} // namespace grid
