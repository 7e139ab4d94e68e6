// Fuzz target for the Oracle statement translator and the statement
// classifier (libFuzzer). Build: configure with -DZOLV_FUZZ=ON (clang) and
// build target fuzz_dialect. The statement corpus of the dialect test is a
// good seed: tests/fuzz/replay.cpp reads it record by record.
//
// For any text: translation gives a statement or a DbError with a message,
// for both targets; the bind variables found are upper-case names; a text
// classified as reading translates, when it translates, to a query or a
// block (never to a write or DDL).

#include "platform/db/db.h"
#include "platform/db/dialect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Two tables are enough to reach the column-type paths (dates, numbers).
class FuzzSchema : public db::dialect::SchemaInfo {
public:
    FuzzSchema()
    {
        m_tables.insert(QStringLiteral("MAIN"), {{QStringLiteral("TMA"), QStringLiteral("VARCHAR2")},
                                                 {QStringLiteral("VAL"), QStringLiteral("NUMBER")},
                                                 {QStringLiteral("DT"), QStringLiteral("DATE")}});
        m_tables.insert(QStringLiteral("POINT"), {{QStringLiteral("ID"), QStringLiteral("NUMBER")},
                                                  {QStringLiteral("NAME"), QStringLiteral("VARCHAR2")},
                                                  {QStringLiteral("DT_CREATE"), QStringLiteral("DATE")}});
    }
    const QHash<QString, QString> *tableColumns(const QString &upperTable) override
    {
        const auto it = m_tables.constFind(upperTable);
        return it == m_tables.constEnd() ? nullptr : &it.value();
    }
    bool isColumnName(const QString &upperName) override
    {
        for (const auto &columns : std::as_const(m_tables))
            if (columns.contains(upperName))
                return true;
        return false;
    }

private:
    QHash<QString, QHash<QString, QString>> m_tables;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static FuzzSchema schema;

    for (const QString &name : db::bindVariableNames(text))
        if (name.isEmpty() || name != name.toUpper())
            std::abort();
    const bool reading = db::isReadingStatement(text);

    for (const db::dialect::Target target : {db::dialect::Target::Sqlite, db::dialect::Target::Postgres}) {
        try {
            const db::dialect::Translation t = db::dialect::translate(text, &schema, target);
            if (reading && t.kind != db::dialect::StatementKind::Select
                && t.kind != db::dialect::StatementKind::Block)
                std::abort();
        } catch (const db::DbError &e) {
            if (e.message.isEmpty())
                std::abort();
        }
    }
    return 0;
}
