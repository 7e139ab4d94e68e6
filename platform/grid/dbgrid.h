#pragma once
// TDBGrid: the table view of a TGridModel. Titles written "Group|Column"
// are drawn on several levels with the common groups merged; each kind of
// column gets its editor (lists for lookups, date and time editors, check
// boxes for 'T'/'F' flags, a hidden-text editor for passwords). Leaving a
// row posts its pending edit; a refused post keeps the cursor on the row.
// Keys: Insert inserts, Ctrl+Delete deletes, Escape cancels the edit.

#include "platform/grid/gridmodel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

class QPrinter;

namespace grid {

// Horizontal header with multi-level titles.
class TGroupHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGroupHeader(QWidget *parent = nullptr);
    int levels() const;          // deepest title
    QSize sizeHint() const override;
    // Height of each title level: the tallest of its cells, a title that
    // wraps in its width taking as many lines as it needs.
    QList<int> levelHeights() const;
    void setModel(QAbstractItemModel *model) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Section {
        int logical;
        int x;
        int w;
        QStringList lv;
    };
    QList<Section> visibleSections() const;
    QList<int> measureLevels(const QList<Section> &secs) const;
    // The heights measured last and what they were measured for (the
    // visible sections and their widths, the titles' generation): text is
    // laid out again only when a width or a title changed.
    mutable QList<int> m_heights;
    mutable QList<int> m_heightsKey;
    int m_titles = 0;   // bumped whenever the titles may have changed
    // Cells of one level: (text, width, last level of its column).
    template<typename F> void forEachCell(const QList<Section> &secs, int k, F &&f) const;
};

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Date and time editors get the width they need to show the whole value.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // The editor opened last (the open one while the grid edits a cell).
    mutable QPointer<QWidget> lastEditor;

private:
    QWidget *makeEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    void setGridModel(TGridModel *model);
    TGridModel *gridModel() const { return m_model; }
    // Widths from the column definitions, or fitted to titles and values.
    void fitColumns();

    int currentRow() const;
    // A cell editor is open.
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }
    // Hands the open cell editor's value to the model (the editor stays).
    void commitOpenEditor();
    void setCurrentRow(int row);

    // Navigator operations.
    void first();
    void prior();
    void next();
    void last();
    bool insertRecord();
    bool deleteRecord();
    bool editRecord();
    bool postRecord();
    void cancelRecord();
    // Reads the rows again and returns to the row that was current.
    bool refreshData();

    // Print title (first line of the first page); the page header of every
    // page is "Page. &[Page]" with the page number substituted.
    QString printTitle = QStringLiteral("Настройка устройств");
    int printTo(QPrinter *printer) const;          // pages printed
    int printToPdf(const QString &fileName) const;
    void printPreview();                           // Qt's print preview

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TGridModel *m_model = nullptr;
    TGroupHeader *m_header = nullptr;
    bool m_fitting = false;
    bool m_widthsSet = false;    // widths came from the user or the settings store
};

} // namespace grid
