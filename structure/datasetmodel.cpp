/*
 * Loads the whole result of a TNoteDataSet query into memory and serves it as a flat Qt table.
 * Open runs the query, records upper-cased field names and a per-column date flag, copies every
 * row as a QVariantList and closes the query. After that, data and headerData read only these
 * copies. Close drops the rows but keeps the field names, so columnCount stays as it was. Both
 * Open and Close wrap their changes in a model reset so attached views refetch.
 */
#include "structure/datasetmodel.h"

namespace structure {

TDataSetModel::TDataSetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TDataSetModel::setSql(const QStringList &lines)
{
    // sql() is written through as a reference; the new statement is used at the next Open.
    m_query.sql() = lines;
}

void TDataSetModel::setCaption(const QString &field, const QString &caption)
{
    // Keyed upper case to match m_fields, so "nc" and "NC" name the same column.
    m_captions.insert(field.toUpper(), caption);
}

void TDataSetModel::Open()
{
    // Everything is cleared inside the reset, so a view never sees old rows paired with new
    // fields.
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_isDate.clear();
    m_active = false;
    // On any exception the reset is still ended before rethrowing, keeping begin and end paired;
    // rows read before the failure stay and m_active stays false.
    try {
        m_query.OpenMain();
        for (int i = 0; i < m_query.fieldCount(); ++i) {
            m_fields << m_query.fieldName(i).toUpper();
            m_isDate.push_back(m_query.fieldIsDate(i));
        }
        for (; !m_query.eof(); m_query.next()) {
            QVariantList row;
            row.reserve(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                row << (m_query.fieldIsNull(i) ? QVariant() : m_query.field(i));
            m_rows.push_back(std::move(row));
        }
        m_query.close();
        // Set only once every row has been read and the query closed.
        m_active = true;
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

bool TDataSetModel::NoteOpen()
{
    // Cleared first so a message from an earlier failure is not left behind after a success.
    m_query.LastError.clear();
    try {
        Open();
        return true;
    } catch (const db::DbError &e) {
        // Only db::DbError is turned into false; any other exception from Open still propagates.
        m_query.LastError = e.message;
        return false;
    }
}

void TDataSetModel::Close()
{
    beginResetModel();
    m_rows.clear();
    m_active = false;
    m_query.close();
    endResetModel();
}

QVariant TDataSetModel::value(int row, const QString &field) const
{
    // The name is upper-cased like the stored fields, so lookup ignores case; an unknown field or
    // out-of-range row yields an invalid QVariant.
    const int col = int(m_fields.indexOf(field.toUpper()));
    if (row < 0 || row >= int(m_rows.size()) || col < 0)
        return {};
    return m_rows[size_t(row)].value(col);
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_fields.size()))
        return {};
    const QVariant v = m_rows[size_t(index.row())].value(index.column());
    if (role == Qt::DisplayRole) {
        if (v.isNull() || !v.isValid())
            return QString();
        // A column the query flags as a date, or a value already holding a QDateTime, is formatted
        // by db::formatDateTime.
        if (m_isDate[size_t(index.column())] || v.metaType().id() == QMetaType::QDateTime)
            return db::formatDateTime(v.toDateTime());
        if (v.metaType().id() == QMetaType::Double)
            return db::formatNumber(v.toDouble());
        return v.toString();
    }
    // EditRole returns the raw value, e.g. a double without formatting.
    if (role == Qt::EditRole)
        return v;
    return {};
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_fields.size())
        return {};
    // Falls back to the field name when no caption was set.
    return m_captions.value(m_fields.at(section), m_fields.at(section));
}

} // namespace structure
