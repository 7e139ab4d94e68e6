#pragma once
// TDBNavigator: the row of buttons that moves through and edits the rows of
// a TDBGrid. Each button carries its hint; buttons are enabled by the
// state of the grid (no edit commands while read-only, post and cancel
// only while a row is in edit).

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QToolButton;

namespace grid {

class TDBGrid;

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        nbFirst = 0x1, nbPrior = 0x2, nbNext = 0x4, nbLast = 0x8,
        nbInsert = 0x10, nbDelete = 0x20, nbEdit = 0x40, nbPost = 0x80,
        nbCancel = 0x100, nbRefresh = 0x200,
        AllButtons = 0x3FF,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit TDBNavigator(QWidget *parent = nullptr);
    void setGrid(TDBGrid *grid);
    TDBGrid *grid() const { return m_grid; }
    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }

    QToolButton *button(Button b) const;
    static QString hint(Button b);

    void click(Button b);     // the button's action
    void updateButtons();

private:
    QPointer<TDBGrid> m_grid;
    Buttons m_visible = AllButtons;
    QList<QPair<Button, QToolButton *>> m_buttons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBNavigator::Buttons)

} // namespace grid
