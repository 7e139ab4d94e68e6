/*
 * Builds the SQL statements and message texts of the signal properties panel but runs none of
 * them. Each statement is SQL text plus named binds, so values reach the database only through
 * binds such as :TMA, :ID, :CP, :NAME and :CODE. Small helpers join SQL lines with LF and attach
 * the TMA or id bind. The lookup-entry helpers pack and split "code=name" strings. The connection
 * and transformer texts are the questions and warnings shown around the statements the panel runs.
 */
#include "signals/tmaprop.h"

namespace sig {

namespace {

// Multi-line statements reach the database as their lines joined by LF.
const QString LF = QStringLiteral("\n");

// Every per-signal read goes through here, binding :TMA as a string value.
db::Statement withTma(const QStringList &lines, const QString &tma)
{
    return db::Statement{lines.join(LF), {db::Bind{QStringLiteral("TMA"), db::VarType::String, tma}}};
}

db::Statement plain(const QStringList &lines)
{
    return db::Statement{lines.join(LF), {}};
}

// Connection ids always travel as an integer bind named ID.
db::Bind idBind(qint64 id)
{
    return db::Bind{QStringLiteral("ID"), db::VarType::Integer, id};
}

} // namespace

db::Statement cpLookupStatement()
{
    return plain({QStringLiteral("SELECT CP, NAME FROM NAME_CP ORDER BY NAME")});
}

db::Statement formulaTmaLookupStatement()
{
    return plain({QStringLiteral("SELECT ID, CMNT FROM FORMULATMA"), QStringLiteral("ORDER BY ID")});
}

db::Statement kindLookupStatement()
{
    return plain({QStringLiteral("SELECT KIND, NAME FROM NAME_KND ORDER BY NAME")});
}

db::Statement alarmLookupStatement()
{
    // ALARM is ordered by code, while the other lookups are ordered by name, or by id for
    // FORMULATMA.
    return plain({QStringLiteral("SELECT CODE_, NAME_ FROM  ALARM ORDER by CODE_")});
}

QStringList defaultReactionNames()
{
    return {QStringLiteral("Игнорировать Данное Событие"),
            QStringLiteral("Записать в Журнал Событий"),
            QStringLiteral("Записать в Журнал и вывести на Экран"),
            QStringLiteral("Записать в Журнал, вывести на Экран и Звук1"),
            QStringLiteral("Записать в Журнал, вывести на Экран и Звук2"),
            QStringLiteral("Записать в Журнал, вывести на Экран и Звук3")};
}

QString lookupEntry(const QString &code, const QString &name)
{
    return code + QLatin1Char('=') + name;
}

QString lookupCode(const QString &entry)
{
    // The split is at the first '=', so a name may itself contain '=': "12=a=b" gives code "12"
    // and name "a=b"; an entry with no '=' is all code.
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

QString lookupName(const QString &entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    // Without an '=' the name is empty.
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

db::Statement signalKindStatement(const QString &tma)
{
    return withTma({QStringLiteral(" SELECT KIND FROM MAIN WHERE TMA=:TMA")}, tma);
}

db::Statement telecontrolStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT * FROM TMA_TU"), QStringLiteral("WHERE TMA=:TMA")}, tma);
}

db::Statement indicatorStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT * FROM KVIT_IN"), QStringLiteral("WHERE TMA=:TMA")}, tma);
}

db::Statement indicatorControlStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT * FROM KVIT_OUT"), QStringLiteral("WHERE TMA=:TMA")}, tma);
}

db::Statement passportStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT PASSPORT_ FROM PASSPORT "), QStringLiteral("WHERE TMA=:TMA")}, tma);
}

db::Statement signalRowStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT * FROM MAIN "), QStringLiteral("WHERE TMA=:TMA")}, tma);
}

db::Statement hardwareAddressStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT * FROM HARD_TMA"), QStringLiteral("WHERE TMA=:TMA")}, tma);
}

db::Statement normalSchemeStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT * FROM SHEMA"), QStringLiteral("WHERE (TMA=:TMA) and (CODE=0)")}, tma);
}

db::Statement derivedOfStatement(DerivedKind kind, const QString &tma)
{
    // Finds the signals derived from this one, that is, the rows whose source column equals the
    // TMA; Averaged has no return of its own and reaches the AVERAGE_TMA query after the switch.
    switch (kind) {
    case DerivedKind::Differentiated:
        return withTma({QStringLiteral("SELECT TMA FROM DIFFERENC_TMA WHERE D_TMA = :TMA")}, tma);
    case DerivedKind::Integrated:
        return withTma({QStringLiteral("SELECT TMA FROM INTEGRAL_TMA WHERE I_TMA = :TMA")}, tma);
    case DerivedKind::Averaged:
        break;
    }
    return withTma({QStringLiteral("SELECT TMA FROM AVERAGE_TMA WHERE A_TMA = :TMA")}, tma);
}

QString derivedSourceColumn(DerivedKind kind)
{
    switch (kind) {
    case DerivedKind::Differentiated:
        return QStringLiteral("D_TMA");
    case DerivedKind::Integrated:
        return QStringLiteral("I_TMA");
    case DerivedKind::Averaged:
        break;
    }
    return QStringLiteral("A_TMA");
}

db::Statement derivedSourceStatement(DerivedKind kind, const QString &tma)
{
    // Reads in the other direction: the row keyed by this derived signal's own TMA, joined to MAIN
    // for the source's NAME, with DEPTH added for averaging.
    switch (kind) {
    case DerivedKind::Differentiated:
        return withTma({QStringLiteral("SELECT  D_TMA, NAME FROM DIFFERENC_TMA, MAIN"),
                        QStringLiteral("WHERE (DIFFERENC_TMA.TMA=:TMA) AND (DIFFERENC_TMA.D_TMA=MAIN.TMA) ")},
                       tma);
    case DerivedKind::Integrated:
        return withTma({QStringLiteral("SELECT  I_TMA, NAME FROM INTEGRAL_TMA, MAIN"),
                        QStringLiteral("WHERE (INTEGRAL_TMA.TMA=:TMA) AND (INTEGRAL_TMA.I_TMA=MAIN.TMA) ")},
                       tma);
    case DerivedKind::Averaged:
        break;
    }
    return withTma({QStringLiteral("SELECT   A_TMA, NAME, DEPTH FROM AVERAGE_TMA, MAIN"),
                    QStringLiteral("WHERE (AVERAGE_TMA.TMA=:TMA) AND (AVERAGE_TMA.A_TMA=MAIN.TMA)")},
                   tma);
}

db::Statement signalResponceStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT H_CP FROM SIGNAL_RESPONCE WHERE TMA=:TMA")}, tma);
}

db::Statement controlPointTreeStatement()
{
    // Rows are sorted by enterprise code and then by substation name, so the control points of one
    // enterprise come together; ADR is the substation code, NAME its name and PNAME the enterprise
    // name.
    return db::Statement{QStringLiteral("SELECT NAME_CP.CP ADR, NAME_CP.NAME NAME, NAME_DIVISION.NAME PNAME\r\n"
                                        "FROM NAME_CP,NAME_DIVISION\r\n"
                                        "WHERE NAME_CP.DIVISION=NAME_DIVISION.DIVISION\r\n"
                                        "ORDER BY NAME_DIVISION.DIVISION, NAME_CP.NAME"),
                         {}};
}

db::Statement transformerStatement(const QString &tma)
{
    return withTma({QStringLiteral("SELECT TRANS.*, ROWID"),
                    QStringLiteral("FROM TRANS"),
                    QStringLiteral("WHERE TMA=:TMA")},
                   tma);
}

db::Statement insertTransformerStatement(const QString &tma)
{
    // A new passport row starts with S_NOM and U_1 set to 1; no other column is given a value
    // here.
    return withTma({QStringLiteral("INSERT INTO TRANS (TMA,S_NOM,U_1) VALUES(:TMA,1,1)")}, tma);
}

db::Statement deleteTransformerStatement(const QString &tma)
{
    return withTma({QStringLiteral("DELETE FROM TRANS WHERE TMA=:TMA")}, tma);
}

const QList<TransField> &transformerFields()
{
    // Each entry is column, caption and unit, with an empty unit for fields such as the model, the
    // dates and the TMA references.
    static const QList<TransField> fields = {
        {"MODEL", "Тип :", ""},
        {"FACTORY", "Завод-изготовитель :", ""},
        {"F_NUMB", "Заводской номер :", ""},
        {"PROD_DATE", "Дата изготовления :", ""},
        {"INST_DATE", "Дата установки :", ""},
        {"KIND", "Число обмоток :", ""},
        {"TARGET", "Расчётная обмотка :", ""},
        {"S_NOM", "Sном :", "МВА"},
        {"U_1", "U ВН :", "кВ"},
        {"U_2", "U СН :", "кВ"},
        {"U_3", "U НН :", "кВ"},
        {"I_1", "I ВН :", "А"},
        {"I_2", "I СН :", "А"},
        {"I_3", "I НН :", "А"},
        {"I_0", "Iхх :", "%"},
        {"DPK_12", "ΔPк ВН-СН :", "кВт"},
        {"DPK_13", "ΔPк ВН-НН :", "кВт"},
        {"DPK_23", "ΔPк СН-НН :", "кВт"},
        {"UK_12", "Uк ВН-СН :", "%"},
        {"UK_13", "Uк ВН-НН :", "%"},
        {"UK_23", "Uк СН-НН :", "%"},
        {"C_HIGH", "Регулирование ВН :", "%"},
        {"C_LOW", "Регулирование СН :", "%"},
        {"DQT", "ΔQхх :", "квар"},
        {"DP_0", "ΔPхх :", "кВт"},
        {"RT", "Rт :", "Ом"},
        {"RT1", "Rт ВН :", "Ом"},
        {"RT2", "Rт СН :", "Ом"},
        {"RT3", "Rт НН :", "Ом"},
        {"XT1", "Xт ВН :", "Ом"},
        {"XT2", "Xт СН :", "Ом"},
        {"XT3", "Xт НН :", "Ом"},
        {"TMA_P1", "P ВН (ТМА) :", ""},
        {"TMA_P2", "P СН (ТМА) :", ""},
        {"TMA_P3", "P НН (ТМА) :", ""},
        {"TMA_Q1", "Q ВН (ТМА) :", ""},
        {"TMA_Q2", "Q СН (ТМА) :", ""},
        {"TMA_Q3", "Q НН (ТМА) :", ""},
    };
    return fields;
}

db::Statement connectionListStatement(const QString &cp)
{
    return db::Statement{QStringLiteral("SELECT ID_OBJECT, NAME FROM NAME_OBJECT WHERE CP=:CP  ORDER BY NAME"),
                         {db::Bind{QStringLiteral("CP"), db::VarType::String, cp}}};
}

db::Statement maxConnectionStatement()
{
    return plain({QStringLiteral("SELECT MAX(ID_OBJECT) FROM NAME_OBJECT")});
}

db::Statement insertConnectionStatement(qint64 id, const QString &name, const QString &cp)
{
    // VALUES has no column list, so the columns of NAME_OBJECT must be, in table order, the id,
    // the name and the CP.
    return db::Statement{QStringLiteral("INSERT INTO NAME_OBJECT VALUES(:ID,:NAME,:CP)"),
                         {idBind(id),
                          db::Bind{QStringLiteral("NAME"), db::VarType::String, name},
                          db::Bind{QStringLiteral("CP"), db::VarType::String, cp}}};
}

db::Statement updateConnectionStatement(qint64 id, const QString &name, const QString &cp)
{
    return db::Statement{QStringLiteral("UPDATE NAME_OBJECT SET NAME=:NAME, CP=:CP WHERE ID_OBJECT =:ID"),
                         {db::Bind{QStringLiteral("NAME"), db::VarType::String, name},
                          db::Bind{QStringLiteral("CP"), db::VarType::String, cp},
                          idBind(id)}};
}

db::Statement deleteConnectionStatement(qint64 id)
{
    return db::Statement{QStringLiteral("DELETE FROM NAME_OBJECT WHERE ID_OBJECT =:ID"), {idBind(id)}};
}

db::Statement connectionUseStatement(qint64 id)
{
    // A nonzero count means signals in MAIN still point at the connection.
    return db::Statement{QStringLiteral("SELECT COUNT(*) FROM MAIN WHERE ID_OBJECT=:ID"), {idBind(id)}};
}

qint64 nextConnectionId(const QVariant &maximum)
{
    // MAX over an empty table gives NULL, which starts the ids at 1, and a value that is not a
    // number also gives 1; a maximum of 41 yields 42.
    if (maximum.isNull() || !maximum.isValid())
        return 1;
    bool ok = false;
    const qint64 m = maximum.toLongLong(&ok);
    return ok ? m + 1 : 1;
}

QString deleteConnectionQuestion(const QString &id, const QString &name)
{
    // The id and name go on the line after the prompt.
    return QStringLiteral("Вы действительно хотите удалить\r\n") + id + QLatin1Char(' ') + name + QLatin1Char('?');
}

QString connectionInUseText(const QString &id, const QString &name, qint64 signalCount)
{
    return QStringLiteral("Присоединение ") + id + QLatin1Char(' ') + name
           + QStringLiteral("\r\nиспользуется сигналами (%1) и не может быть удалено.").arg(signalCount);
}

QString addTransformerQuestion(const QString &objectName, const QString &signalName)
{
    return QStringLiteral("Добавить хранение дополнительной информации\n\rдля ") + objectName + QLatin1Char('/')
           + signalName + QStringLiteral(" ?");
}

QString deleteTransformerQuestion(const QString &objectName, const QString &signalName)
{
    return QStringLiteral("Удалить дополнительную информацию\n\rдля ") + objectName + QLatin1Char('/') + signalName
           + QStringLiteral(" ?");
}

QString transformerFailureText(const QString &question)
{
    QString q = question;
    // "Удалить ... ?" becomes "Не могу Удалить ..."; a text without the trailing " ?" is kept
    // whole.
    if (q.endsWith(QStringLiteral(" ?")))
        q.chop(2);
    return QStringLiteral("Не могу ") + q;
}

db::Statement alarmSoundStatement(int code)
{
    // The reaction code is bound as an integer.
    return db::Statement{QStringLiteral("SELECT MESSEG_ FROM ALARM\nWHERE CODE_=:CODE"),
                         {db::Bind{QStringLiteral("CODE"), db::VarType::Integer, code}}};
}

} // namespace sig
