#pragma once
// Three small components of the signal windows:
//  - TStrings2ListForm ("Виды сигналов"): the editor of named groups of
//    signal kinds (TAG_KIND), reached through EditKindGroups();
//  - TFCheckTree: an embeddable tree of checkable entries under group
//    names (the control points of a link-state signal);
//  - TF_NewObj ("Новое присоединоение"): asks for the name of a connection.

#include "signals/kindgroups.h"

#include <QtCore/QPair>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace sig {

// ------------------------------------------------------------ kind groups

class TStrings2ListForm : public QDialog
{
    Q_OBJECT
public:
    TStrings2ListForm(QList<KindGroup> groups, QList<KindItem> kinds, QWidget *parent = nullptr);
    ~TStrings2ListForm() override;

    KindGroupEditor &editor() { return m_editor; }

    QTableWidget *sgStrings = nullptr; // the group names
    QListWidget *clbKinds = nullptr;   // the kinds as check boxes
    QToolButton *tb2Col = nullptr;     // "Сигналы в две колонки"
    QPushButton *BApply = nullptr;     // "Применить"
    QPushButton *BCancel = nullptr;    // "Отмена"

    void selectGroup(int index);
    void setKindChecked(int kindIndex, bool checked);
    void setTwoColumns(bool on);

private:
    void showKinds();
    void applyClick();
    KindGroupEditor m_editor;
    bool m_filling = false;
};

// Reads the kinds of the given groups (name and tag) and every kind, shows
// the editor modally and on "Применить" stores the groups that have kinds,
// all or nothing. True when something was written.
bool EditKindGroups(QWidget *parent, const QList<QPair<QString, int>> &groups);
// The write of the editor's groups (those that have kinds), all or nothing;
// false when nothing was written (nothing to write, or a failure, shown).
bool StoreKindGroups(const KindGroupEditor &editor);
// The group of kinds that may be operands of calculations.
inline const QString CalculationKindGroupName = QStringLiteral("Составляющие расчета");
constexpr int CalculationKindTag = -3;

// ------------------------------------------------------------ check tree

class TFCheckTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TFCheckTree(QWidget *parent = nullptr);

    // Runs the statement (columns ADR, NAME, PNAME, ordered by group) and
    // fills the tree under the root caption; checkedCodes holds codes each
    // followed by ",". False when the statement failed (shown).
    bool FillCheckTree(const QString &statement, const QString &rootCaption, const QString &checkedCodes);
    void fillRows(const QString &rootCaption, const QList<CheckRow> &rows, const QString &checkedCodes);
    // The codes of all checked entries, each followed by ",", in tree order.
    QString CheckedCodes() const { return m_model.checkedCodes(); }
    const CheckTreeModel &model() const { return m_model; }

    // A click on a node (what a mouse click does unless it ends an
    // expansion or a collapse).
    void clickItem(QTreeWidgetItem *item);

private:
    void rebuild();
    CheckTreeModel m_model;
    bool m_expandClick = false;
};

// ------------------------------------------------------------ connection name

class TF_NewObj : public QDialog
{
    Q_OBJECT
public:
    explicit TF_NewObj(QWidget *parent = nullptr);
    QLineEdit *EdName = nullptr;    // "Наименование:"
    QPushButton *BOk = nullptr;     // "Применить"
    QPushButton *BCancel = nullptr; // "Отмена"
};

} // namespace sig
