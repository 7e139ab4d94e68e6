/*
 * Runs the command window's queries and group writes through TNoteDataSet and ExecutePlan. Key
 * allocation reads the current keys or their maximum. The usage check probes three tables in turn.
 * The group delete and paste pass the statement lists built by commandrules to ExecutePlan. Every
 * read opens a fresh dataset for its one statement.
 */
#include "comm/commandstore.h"

#include "app/notequery.h"
#include "app/writeunit.h"

namespace comm {

namespace {

TNoteDataSet &open(TNoteDataSet &q, const Statement &st)
{
    // Text and binds are applied before OpenMain, so the query opens with them in place.
    applyStatement(q, st);
    q.OpenMain();
    return q;
}

} // namespace

int nextCommandId()
{
    TNoteDataSet q;
    open(q, {kAllCommandsSql, {}});
    const int field = q.fieldIndex(QStringLiteral("ID_COMMANDER"));
    QList<int> ids;
    // The field index is looked up once and each row read through it; commands of every version
    // enter the allocation.
    for (; !q.eof(); q.next())
        ids << int(q.fieldAsInteger(field));
    return AllocateCommandId(ids);
}

int nextTelecontrolId()
{
    TNoteDataSet q;
    open(q, {kNextTelecontrolIdSql, {}});
    // No row gives -1, whereas nextProfileId gives 1; the decode in the SQL already turns an empty
    // table into 1.
    return q.eof() ? -1 : int(q.fieldAsInteger(0));
}

int nextProfileId()
{
    TNoteDataSet q;
    open(q, {QStringLiteral("select decode(max(ID_PROFIL_COMMAND), null, 0, max(ID_PROFIL_COMMAND)) + 1 NEXT_ID "
                            "from C_PROFIL_COMMAND"),
             {}});
    return q.eof() ? 1 : int(q.fieldAsInteger(0));
}

QString firstUserOfCommand(int idCommander, int idCountType)
{
    const Bind id{QStringLiteral("ID"), db::VarType::Integer, idCommander};
    struct Use {
        Statement statement;
        QString what;
    };
    // Probes in order: meter bindings, profile tools, then formulas of the command under another
    // version. NVL shows the key as text when the name row is missing. NVL(ID_COUNT_TYPE, -1)
    // makes a formula with no version count as another version.
    const QList<Use> uses{
        {{QStringLiteral("SELECT NVL((SELECT NAME FROM C_COUNTS WHERE C_COUNTS.ID_COUNT = H.ID_COUNT), "
                         "TO_CHAR(H.ID_COUNT)) NAME\n"
                         "FROM C_HARD_COUNTS_COMMANDER H WHERE H.ID_COMMANDER = :ID"),
          {id}},
         QStringLiteral("привязка данных счетчика")},
        {{QStringLiteral("SELECT NVL((SELECT NAME FROM C_PROFIL_COMMAND P WHERE P.ID_PROFIL_COMMAND = "
                         "T.ID_PROFIL_COMMAND), TO_CHAR(T.ID_PROFIL_COMMAND)) NAME\n"
                         "FROM C_PROFIL_TOOLS T WHERE T.ID_COMMANDER = :ID"),
          {id}},
         QStringLiteral("профиль опроса")},
        {{QStringLiteral("SELECT PARMETER || ' (версия ' || TO_CHAR(ID_COUNT_TYPE) || ')' NAME FROM C_COM_FORMULA\n"
                         "WHERE IDCOMMAND = :ID AND NVL(ID_COUNT_TYPE, -1) <> :VER"),
          {id, Bind{QStringLiteral("VER"), db::VarType::Integer, idCountType}}},
         QStringLiteral("формула параметра")},
    };
    for (const Use &u : uses) {
        TNoteDataSet q;
        open(q, u.statement);
        // The first row of the first probe that has rows wins, giving for example профиль опроса
        // "name".
        if (!q.eof())
            return u.what + QStringLiteral(" \"") + q.fieldAsString(0) + QLatin1Char('"');
    }
    return {};
}

QString commandInUseMessage(const QString &user)
{
    return QStringLiteral("Не могу удалить эту команду, так как ее использует ") + user
           + QStringLiteral(". Удалите сначала эту ссылку!");
}

void deleteCommandWithFormulas(int idCommander, int idCountType)
{
    // The formula delete runs before the command delete, as built by DeleteCommandWithFormulas.
    ExecutePlan(DeleteCommandWithFormulas(idCommander, idCountType));
}

void pasteFormulas(const FormulaBuffer &buffer, int targetCommand)
{
    ExecutePlan(buffer.PasteFormulas(targetCommand));
}

} // namespace comm
