#pragma once
// TSelectTMAForm ("Выбор параметра"): finds a signal by browsing a tree of
// enterprises, substations, signal kinds and signals (two groupings), shows
// the chosen signal's properties on the right, and returns its TMA.
//
// The tree is read one level at a time, when a node is first expanded, so
// the dialog opens quickly however many signals the installation has.
//
// Calling it (the point editor's "Импульсный" button does this):
//
//     sig::TSelectTMAForm *f = sig::SelectTmaForm();      // created once, reused
//     f->PrepareSelection(tag, currentTma);               // tag: a TAG_KIND tag or ""
//     if (f->exec() == QDialog::Accepted) {
//         use(f->SelectedTMA, f->SelectedText);           // " " + substation + " " + signal name
//     }
//
// or in one call: sig::SelectSignal(parent, tag, currentTma, &choice).
// On Cancel the Selected* fields keep whatever the last choice left.

#include "signals/selecttma.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QProgressBar;

namespace sig {

class TTMAProp;

class TSelectTMAForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectTMAForm(QWidget *parent = nullptr);
    ~TSelectTMAForm() override;

    // Before showing: the kind filter (a tag as a decimal string, or empty)
    // and the TMA already bound (located when not empty).
    void PrepareSelection(const QString &Tag, const QString &CurrentTMA);

    // The result of "Выбрать" (modal result OK).
    QString SelectedTMA;
    QString SelectedText;
    QString SelectedName; // the signal's name
    QString SelectedCP;   // its substation code
    QString SelectedKind; // its kind code

    // Finds a signal and selects its node; false (with a warning) when it
    // is not in MAIN or lies outside the filter.
    bool LocateTMA(const QString &tma);
    // Rebuilds the tree in the current grouping and filter.
    void RebuildTree();
    void setGrouping(SelGrouping grouping);
    SelGrouping grouping() const { return m_grouping; }
    QString tag() const { return m_tag; }
    // Reads a node's children when it has not been read yet.
    void loadChildren(QTreeWidgetItem *item);
    // "Выбрать": chooses the current item of the tree or the list,
    // whichever has the focus (or the one given).
    bool chooseItem(QTreeWidgetItem *item);
    void BSelectClick();
    TSelTMARec record(const QTreeWidgetItem *item) const;

    QRadioButton *RBDivision = nullptr; // "По предприятиям"
    QRadioButton *RBKind = nullptr;     // "По параметрам"
    QCheckBox *CBAllSignals = nullptr;  // "Показывать все сигналы"
    QToolButton *TBRefresh = nullptr;   // "Обновить" (no action)
    QLineEdit *EdFindTMA = nullptr;     // a TMA to locate
    QToolButton *TBFind = nullptr;      // "Найти"
    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *ListView1 = nullptr; // "Название", "Адрес"
    QProgressBar *Animate1 = nullptr;
    TTMAProp *TMAProp = nullptr;
    QSplitter *Splitter = nullptr;
    QPushButton *BSelect = nullptr; // "Выбрать"
    QPushButton *BCancel = nullptr; // "Отменить"
    QMenu *PopupList = nullptr;     // view modes of the list

    // The list's view mode: 0 "&Крупные значки", 1 "&Мелкие значки",
    // 2 "Спис&ок", 3 "&Таблица".
    void setListViewMode(int mode);
    int listViewMode() const { return m_viewMode; }
    // Sorts the list by a column (1-based; negative = descending).
    void sortList(int column);
    int sortColumn() const { return m_sortColumn; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTools();
    void TreeView1Change(QTreeWidgetItem *item);
    void showNode(QTreeWidgetItem *item);
    void fillList(QTreeWidgetItem *item);
    SelPath pathOf(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, int type, const QString &text, const QString &key);
    QStringList tagKinds(const QString &tag);
    void saveSettings();

    SelGrouping m_grouping = SelGrouping::ByEnterprise;
    QString m_tag;
    int m_sortColumn = 1;
    int m_viewMode = 3;
    bool m_rebuilding = false;
};

// The dialog of this run, created on first use (component name
// "SelectTmaForm", owned by the application) and reused.
TSelectTMAForm *SelectTmaForm();

// One call for a caller: prepares, shows modally and on OK fills *tma and
// *text (either may be null). False on Cancel.
bool SelectSignal(QWidget *parent, const QString &tag, const QString &currentTma, QString *tma, QString *text = nullptr);

} // namespace sig
