#pragma once
// A dataset read into memory and shown as a table model: the statement and
// its variables are those of a TNoteDataSet, Open reads every row on the
// main session, Close empties it. Grids show it read-only.

#include "app/notequery.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <vector>

namespace structure {

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);

    TNoteDataSet &query() { return m_query; }
    void setSql(const QStringList &lines);
    // Column captions by field name (upper case); fields without one show
    // their name.
    void setCaption(const QString &field, const QString &caption);

    void Open();           // throws db::DbError
    bool NoteOpen();       // errors turned into false (LastError of the query)
    void Close();
    bool active() const { return m_active; }

    QStringList fieldNames() const { return m_fields; }
    QVariant value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TNoteDataSet m_query;
    QStringList m_fields;
    std::vector<bool> m_isDate;
    std::vector<QVariantList> m_rows;
    QHash<QString, QString> m_captions;
    bool m_active = false;
};

} // namespace structure
