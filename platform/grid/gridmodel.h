#pragma once
// TGridModel: the rows of one query shown as a table that edits them in
// place, the way a data-aware grid over a dataset does. Rows are read in
// batches as the view needs them. One row at a time is in edit (or a new
// row in insert); moving to another row posts it. A post writes that row
// through the Executor (insert, or update / delete found by key columns,
// or by the original values of a table without a key) and commits at once;
// when the database rejects it the row stays in edit and the database's
// message is shown with the statement.
//
//     auto types = std::make_shared<grid::LookupList>("SELECT * FROM C_PHASE", "ID_PHASE", "PHASE");
//     model.setExecutor(&executor);
//     model.setSql("SELECT C_TRANS_VOLTAGE.*, C_TRANS_VOLTAGE.ROWID FROM C_TRANS_VOLTAGE ORDER BY NAME");
//     model.setTable("C_TRANS_VOLTAGE", {"ID_TRANS_VOLTAGE"});
//     model.setColumns({grid::Column::text("NAME", "Название|Трансформатора", 60),
//                       grid::Column::lookupOf("ID_PHASE", "Фаза", types), ...});
//     model.onNewRecord = [&](int row) { model.setValue(row, "ID_TRANS_VOLTAGE", nextId()); };
//     model.openWithLookups();

#include "platform/grid/gridcolumn.h"
#include "platform/grid/gridexecutor.h"
#include "platform/grid/gridstatements.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace grid {

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TGridModel(QObject *parent = nullptr);
    ~TGridModel() override;

    // Set-up.
    void setExecutor(Executor *executor) { m_exec = executor; }
    Executor *executor() const { return m_exec; }
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    // Bind variables of the query, declared and set at every open.
    void setVariables(const QList<Bind> &binds) { m_vars = binds; }
    const QList<Bind> &variables() const { return m_vars; }
    // The table that posts write to, and its key columns (none: rows are
    // found by all their original values).
    void setTable(const QString &table, const QStringList &keyFields = {});
    QString table() const { return m_table; }
    QStringList keyFields() const { return m_keys; }
    // Table columns written by a post; default: every field read except ROWID.
    void setTableFields(const QStringList &fields);
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    const Column &column(int c) const { return m_columns.at(c); }
    int columnOfField(const QString &field) const;    // first column showing it, -1
    int columnOfTitle(const QString &title) const;    // -1 when absent
    // Lookup lists of the columns, each once.
    QList<std::shared_ptr<LookupList>> lookups() const;

    // Editing rights: the grid edits only when the executor can write and
    // the grid is not read-only.
    void setReadOnly(bool on);
    bool isReadOnly() const;          // effective
    void setAllowInsert(bool on) { m_allowInsert = on; emit stateChanged(); }
    void setAllowDelete(bool on) { m_allowDelete = on; emit stateChanged(); }
    bool canEdit() const { return !isReadOnly() && isActive(); }
    bool canInsert() const { return canEdit() && m_allowInsert; }
    bool canDelete() const { return canEdit() && m_allowDelete && !m_rows.empty(); }
    void setFetchBatch(int rows) { m_batch = rows > 0 ? rows : 1; }
    int fetchBatch() const { return m_batch; }
    // Parent of the messages the model shows.
    void setMessageParent(QWidget *w) { m_parentWidget = w; }
    bool confirmDelete = true;        // ask "Удалить запись?" before a delete

    // Hooks of the window.
    std::function<bool()> beforeInsert;                   // false refuses a new row (the hook says why)
    std::function<void(int row)> onNewRecord;             // defaults of a new row (keys...)
    std::function<bool(int row)> discardOnPost;           // true: the post drops the row silently
    std::function<QString(int row)> beforePost;           // non-empty text refuses the post
    std::function<QString(int row)> beforeDelete;         // non-empty text refuses the delete
    std::function<void(int row)> afterPost;

    // Dataset operations.
    void open();                      // throws db::DbError
    void loadLookups();               // throws db::DbError
    // Lookups, then the rows; a failure is shown and gives false.
    bool openWithLookups();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    // Reads the rows again (a pending edit is posted first); false when
    // the post or the read failed.
    bool refresh();
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    int editRow() const { return m_editRow; }
    bool edit(int row);
    bool insertRecord(int beforeRow = -1);   // -1: append at the end
    bool deleteRecord(int row);
    bool post();
    void cancel();
    // Posts a pending edit; true when nothing is pending any more.
    bool checkBrowseMode() { return isEditing() ? post() : true; }

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    QVariant originalValue(int row, const QString &field) const;
    // Stores a value as it is (no conversion); starts editing the row.
    bool setValue(int row, const QString &field, const QVariant &value);
    bool allFetched() const { return !m_query; }
    void fetchAll();
    // First row whose field equals the value (reads further rows as needed).
    int findRow(const QString &field, const QVariant &value);
    // Identity of a row for finding it again after a refresh.
    QVariantList rowKey(int row) const;
    int findRowByKey(const QVariantList &key);
    QString lastMessage() const { return m_lastMessage; }
    // Details of a failed statement as shown to the user: the text and
    // the bound values, passwords masked.
    QString describe(const Statement &s) const;

    // QAbstractItemModel.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

Q_SIGNALS:
    void stateChanged();
    void rowsReloaded();

private:
    struct Row {
        QVariantList values;
        QVariantList original;
    };
    RowImage image(int row) const;
    bool beginRowEdit(int row);
    bool runWrites(const QList<Statement> &plan, bool expectRow);
    void message(const QString &text, int icon);
    bool refuseReadOnly();
    void applyDeclaredRanges();   // number columns kept within the table's declared precision
    void setState(State s, int row);
    int fetchRows(int count);
    QVariant readField(int i) const;
    db::VarType bindType(int field, const QVariant &v) const;

    Executor *m_exec = nullptr;
    QString m_sql, m_table;
    QList<Bind> m_vars;
    QStringList m_keys, m_tableFieldsWanted;
    QList<Column> m_columns;
    QVector<int> m_colField;           // field index of each column, -1 none
    QStringList m_fields;              // fields of the query
    QVector<bool> m_dateField;
    QVector<int> m_tableFields;        // indexes into m_fields
    std::vector<Row> m_rows;
    std::unique_ptr<db::Query> m_query;   // open while rows remain to be read
    State m_state = State::Inactive;
    int m_editRow = -1;
    Row m_saved;                       // the row before the edit began
    bool m_readOnly = false;
    bool m_allowInsert = true;
    bool m_allowDelete = true;
    int m_batch = 64;
    QPointer<QWidget> m_parentWidget;
    QString m_lastMessage;
};

} // namespace grid
