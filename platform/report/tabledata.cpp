/*
 * Answers the report engine's data queries from TableData's public containers. Missing texts and
 * styles come back as std::nullopt, so the caller can tell a missing value from an empty one.
 * Unknown fields, rows or columns give an empty string, an empty size or zero.
 */
#include "platform/report/tabledata.h"

namespace report {

std::optional<QString> TableData::text(const QString &field) const
{
    const auto it = texts.constFind(field);
    if (it == texts.cend())
        return std::nullopt;
    return *it;
}

std::optional<TextStyle> TableData::style(const QString &role) const
{
    const auto it = styles.constFind(role);
    if (it == styles.cend())
        return std::nullopt;
    return *it;
}

int TableData::rowCount() const
{
    return int(rows.size());
}

int TableData::columnCount(const QString &field) const
{
    // Only the field named by cellsField has columns; any other field reports 0.
    return field == cellsField ? columns : 0;
}

QString TableData::cell(const QString &field, int row, int column) const
{
    if (field != cellsField || row < 0 || row >= rows.size())
        return {};
    // QStringList::value gives an empty string past the end of a row, so a short row reads as
    // empty cells.
    return rows.at(row).value(column);
}

QString TableData::rowText(const QString &field, int row) const
{
    // An unknown field or a row past its list both give an empty string.
    return rowTexts.value(field).value(row);
}

QSizeF TableData::pictureSizeMm(const QString &field) const
{
    return pictures.value(field).sizeMm;
}

void TableData::paintPicture(const QString &field, QPainter &painter, const QRectF &target) const
{
    const auto it = pictures.constFind(field);
    // A picture without a callback draws nothing.
    if (it != pictures.cend() && it->paint)
        it->paint(painter, target);
}

} // namespace report
