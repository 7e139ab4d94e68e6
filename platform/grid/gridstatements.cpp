/*
 * Builds the SQL that writes one row image to a table: INSERT, UPDATE of changed fields, DELETE,
 * and a count of the rows matching the original values. A row is found by its key columns, or by
 * all its original values when no keys are given. Values go in as named binds, V1… for data and
 * W1… for the WHERE clause. rewriteDuplicates turns one write into delete-and-reinsert when
 * several keyless rows match the original.
 */
#include "platform/grid/gridstatements.h"

#include <QtCore/QDateTime>

namespace grid {

namespace {

bool isNull(const QVariant &v)
{
    // Both an invalid variant and a typed null count as null.
    return !v.isValid() || v.isNull();
}

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = isNull(a), nb = isNull(b);
    // Two nulls are equal; a null never equals a value.
    if (na || nb)
        return na && nb;
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return a.toString() == b.toString();
}

WriteBuilder::WriteBuilder(const QString &table, const QStringList &keyFields)
    : m_table(table)
{
    // Keys are upper-cased, and the contains check below is case-sensitive, so row field names
    // must be upper case to be treated as keys.
    for (const QString &k : keyFields)
        m_keys << k.toUpper();
}

QString WriteBuilder::whereClause(const RowImage &row, QList<Bind> &binds) const
{
    QStringList terms;
    int n = 0;
    for (int i = 0; i < row.fields.size(); ++i) {
        const QString &f = row.fields.at(i);
        if (hasKey() && !m_keys.contains(f))
            continue;
        const QVariant v = row.original.value(i);
        // "= NULL" never matches in SQL, so a null original becomes IS NULL and takes no bind.
        if (isNull(v)) {
            terms << f + QStringLiteral(" IS NULL");
            continue;
        }
        const QString name = QStringLiteral("W%1").arg(++n);
        terms << f + QStringLiteral(" = :") + name;
        // A missing type defaults to String.
        binds << Bind{name, row.types.value(i, db::VarType::String), v};
    }
    return terms.join(QStringLiteral(" AND "));
}

Statement WriteBuilder::insert(const RowImage &row) const
{
    Statement s;
    QStringList cols, vals;
    int n = 0;
    for (int i = 0; i < row.fields.size(); ++i) {
        const QVariant v = row.values.value(i);
        // Null values are left out of the column list.
        if (isNull(v))
            continue;
        const QString name = QStringLiteral("V%1").arg(++n);
        cols << row.fields.at(i);
        vals << QLatin1Char(':') + name;
        s.binds << Bind{name, row.types.value(i, db::VarType::String), v};
    }
    s.text = QStringLiteral("INSERT INTO %1 (%2)\nVALUES (%3)")
                 .arg(m_table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
    return s;
}

Statement WriteBuilder::update(const RowImage &row) const
{
    Statement s;
    QStringList sets;
    int n = 0;
    for (int i = 0; i < row.fields.size(); ++i) {
        const QVariant v = row.values.value(i);
        // Only changed fields are written; when none changed, an empty Statement is returned.
        if (sameValue(v, row.original.value(i)))
            continue;
        const QString name = QStringLiteral("V%1").arg(++n);
        sets << row.fields.at(i) + QStringLiteral(" = :") + name;
        s.binds << Bind{name, row.types.value(i, db::VarType::String), isNull(v) ? QVariant() : v};
    }
    if (sets.isEmpty())
        return {};
    // The WHERE binds come after the SET binds in the same list.
    const QString where = whereClause(row, s.binds);
    s.text = QStringLiteral("UPDATE %1\nSET %2\nWHERE %3").arg(m_table, sets.join(QStringLiteral(", ")), where);
    return s;
}

Statement WriteBuilder::remove(const RowImage &row) const
{
    Statement s;
    const QString where = whereClause(row, s.binds);
    s.text = QStringLiteral("DELETE FROM %1\nWHERE %2").arg(m_table, where);
    return s;
}

Statement WriteBuilder::countMatches(const RowImage &row) const
{
    Statement s;
    const QString where = whereClause(row, s.binds);
    s.text = QStringLiteral("SELECT COUNT(*) FROM %1\nWHERE %2").arg(m_table, where);
    return s;
}

QList<Statement> WriteBuilder::rewriteDuplicates(const RowImage &row, int matches, bool deleting) const
{
    QList<Statement> out;
    out << remove(row);
    RowImage copy = row;
    copy.values = row.original;
    // The delete removes every match, so matches - 1 copies of the original go back. Example: 3
    // equal rows on update means delete 3, insert 2 originals, insert the edited row.
    for (int i = 0; i < matches - 1; ++i)
        out << insert(copy);
    if (!deleting)
        out << insert(row);
    return out;
}

} // namespace grid
