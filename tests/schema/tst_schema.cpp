// The schema: creation on a fresh file, refusal on an existing one, the
// catalogue rows, the statements of the client against the tables, and the
// indexes a large installation needs.

#include "platform/db/backend.h"
#include "platform/db/db.h"
#include "schema/schema.h"
#include "support/testdb.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sqlite3.h>

namespace {

// Reads the file with SQLite itself, past the dialect layer.
QStringList rawColumn(const QString &file, const QByteArray &sql)
{
    // Collects column 0 of every result row as text. A failed open or prepare yields the single
    // marker "<cannot open>" or "<error>", so the caller's comparison fails and prints the reason.
    QStringList values;
    sqlite3 *raw = nullptr;
    // A read-only open never creates the file. SQLite may hand back a handle even when opening
    // fails, so the handle is closed on that path too.
    if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_stmt *stmt = nullptr;
    // Length -1 reads the SQL up to its terminating zero, and only the first statement in it is
    // prepared.
    if (sqlite3_prepare_v2(raw, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    else
        values << QStringLiteral("<error>");
    // Finalizing a statement pointer left null by a failed prepare is harmless in SQLite.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return values;
}

} // namespace

// Tests for the schema module; each slot with a _data partner runs once per data row.
class TstSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statementsAreSeparated();
    void createsOnFreshFileAndRefusesTwice();
    void catalogueRows_data();
    void catalogueRows();
    void clientStatementsFindTheirColumns_data();
    void clientStatementsFindTheirColumns();
    void viewsFollowTheStructure();
    void shortNameFollowsLittleName();
    void dualHasOneRow();
    void archiveTables();
    void tableColumnsKnowTheSchema();
    void heavyColumnsAreIndexed_data();
    void heavyColumnsAreIndexed();
};

// Every DDL and catalogue statement must be runnable on its own: no trailing semicolon, no "--"
// comment text, and only CREATE or INSERT as its first word.
void TstSchema::statementsAreSeparated()
{
    const QStringList ddl = schema::ddlStatements();
    const QStringList cat = schema::catalogueStatements();
    // These are lower bounds rather than exact counts, so adding a table or a catalogue row does
    // not break the test.
    QVERIFY(ddl.size() > 100);
    QVERIFY(cat.size() > 30);
    // Concatenating the two lists checks both in one loop, and the failing statement is printed.
    for (const QString &s : ddl + cat) {
        QVERIFY2(!s.endsWith(QLatin1Char(';')), qPrintable(s));
        QVERIFY2(!s.contains(QLatin1String("--")), qPrintable(s));
        QVERIFY2(s.startsWith(QLatin1String("CREATE ")) || s.startsWith(QLatin1String("INSERT ")),
                 qPrintable(s));
    }
    // Order matters: the DDL list must open with the SRV table.
    QVERIFY(ddl.first().startsWith(QLatin1String("CREATE TABLE SRV")));
}

// Creates the schema on an empty file, then checks that a second createSchema throws and changes
// nothing, and that a new session on the file still sees the schema.
void TstSchema::createsOnFreshFileAndRefusesTwice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This makes an empty database file; logOn then finds it by logonDatabase relative to
    // baseDirectory.
    db::createSqliteFile(QDir(dir.path()).filePath(QStringLiteral("fresh.db")));
    db::Session session;
    session.baseDirectory = dir.path();
    session.logonDatabase = QStringLiteral("fresh.db");
    session.logOn();
    QVERIFY(!schema::hasSchema(session));
    schema::createSchema(session);
    QVERIFY(schema::hasSchema(session));
    // createSchema ends with no transaction open, which the second session below relies on to see
    // the tables.
    QVERIFY(!session.inTransaction());

    // A second run changes nothing and says why.
    db::Query count(&session);
    count.setSql(QStringLiteral("SELECT COUNT(*) N FROM C_STATE_COUNT"));
    count.execute();
    // This is the row count of C_STATE_COUNT before the second attempt; an equal count afterwards
    // shows that the refused run inserted nothing.
    const qint64 before = count.fieldAsInteger(0);
    QVERIFY_THROWS_EXCEPTION(db::DbError, schema::createSchema(session));
    try {
        // Called again only to read the message; the macro above has already proved that it
        // throws.
        schema::createSchema(session);
    } catch (const db::DbError &e) {
        QVERIFY(e.message.contains(QLatin1String("already")));
    }
    count.execute();
    QCOMPARE(count.fieldAsInteger(0), before);

    // The committed schema is there for a new session on the same file.
    session.logOff();
    db::Session again;
    again.baseDirectory = dir.path();
    again.logonDatabase = QStringLiteral("fresh.db");
    again.logOn();
    QVERIFY(schema::hasSchema(again));
}

void TstSchema::catalogueRows_data()
{
    QTest::addColumn<QString>("query");
    // For example, "0,1,0" is one row of three columns and "0;1;2;3;4;5" is six rows of one
    // column.
    QTest::addColumn<QString>("expected");   // rows joined with ";", columns with ","

    QTest::newRow("SRV") << "SELECT MAIN, SECOND, RO FROM SRV" << "0,1,0";
    QTest::newRow("ON_LINE gate") << "SELECT GATE_ID FROM ON_LINE" << "1";
    QTest::newRow("factor kinds")
        << "SELECT ID_FACTOR, NAME FROM C_KIND_FACTORS ORDER BY ID_FACTOR"
        << QString::fromUtf8("0,Коффициент отсутствует;1,Коэффициент энергии;2,Коэффициент мощности;"
                             "3,Коэффициент тока;4,Коэффициент напряжения");
    QTest::newRow("device roles")
        << "SELECT LOG_TYPE, NAME FROM C_STATE_COUNT ORDER BY LOG_TYPE"
        << QString::fromUtf8("0,<Неопределен>;1,Счетчик - основной;2,УТМ - основной;3,Счетчик - резервный;"
                             "4,УТМ - резервный;5,Счетчик - подчиненный;6,УТМ - подчиненный");
    // The CODE_ >= 0 filter leaves rows with negative codes out of the comparison.
    QTest::newRow("reactions")
        << "SELECT CODE_ FROM ALARM WHERE CODE_ >= 0 ORDER BY CODE_" << "0;1;2;3;4;5";
    QTest::newRow("first reaction")
        << "SELECT NAME_ FROM ALARM WHERE CODE_ = 0" << QString::fromUtf8("Игнорировать Данное Событие");
    QTest::newRow("port kinds")
        << "SELECT ID_PORT_TYPE FROM C_PORT_TYPE ORDER BY ID_PORT_TYPE" << "1;2;4;6;7";
    QTest::newRow("device types")
        << "SELECT ID_COUNT_REAL_TYPE FROM C_COUNT_REAL_TYPE ORDER BY ID_COUNT_REAL_TYPE"
        << "2;3;7;101;104;300;1011;1041";
    QTest::newRow("signal kinds")
        << "SELECT KIND, ID_TYPE FROM NAME_KND ORDER BY KIND" << "195,2;500,1;905,9;906,9;910,9";
    // The queries here that have no ORDER BY each expect a single row, so row order cannot matter.
    QTest::newRow("processing 0") << "SELECT ID FROM FORMULATMA" << "0";
    QTest::newRow("no users") << "SELECT COUNT(*) FROM USER_PSW" << "0";
    QTest::newRow("server not yet alive") << "SELECT COUNT(*) FROM C_ON_LINE" << "0";
}

// Runs the row's query on a fresh test database and flattens the result into the format of the
// data columns. One string comparison then catches a missing, extra or reordered row as well as a
// wrong value.
void TstSchema::catalogueRows()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Query q(&tdb.session());
    q.setSql(query);
    q.execute();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cols;
        for (int i = 0; i < q.fieldCount(); ++i)
            cols << q.fieldAsString(i);
        rows << cols.join(QLatin1Char(','));
    }
    // An empty result joins to an empty string.
    QCOMPARE(rows.join(QLatin1Char(';')), expected);
}

void TstSchema::clientStatementsFindTheirColumns_data()
{
    // Statements of the client that join several tables with unqualified
    // columns: a column added to the wrong table would make them ambiguous.
    QTest::addColumn<QString>("statement");
    QTest::newRow("state history")
        << " SELECT NAME C_NAME, C_POINTS_STAT.*                       FROM C_POINTS_COUNTS, C_COUNTS,  "
           "C_POINTS_STAT     WHERE C_POINTS_COUNTS.ID_COUNT=C_COUNTS.ID_COUNT    AND "
           "C_POINTS_COUNTS.ID_PC=C_POINTS_STAT.ID_PC      AND C_POINTS_STAT.PAR_DATE_TIME>=:DATEBEGIN        "
           "AND C_POINTS_STAT.PAR_DATE_TIME<=:DATEEND         ORDER BY C_POINTS_STAT.PAR_DATE_TIME DESC, "
           "C_POINTS_COUNTS.ID_PC";
    QTest::newRow("last exchange")
        << "SELECT PAR_DATE_TIME_C, NAME \nFROM C_POINTS_COUNTS, C_COUNTS\n"
           "WHERE C_POINTS_COUNTS.ID_COUNT=C_COUNTS.ID_COUNT\nORDER BY ID_PC \n";
    QTest::newRow("liveness") << "SELECT (SYSDATE-LAST_TIME)*24*3600 DELTA_SEC, LAST_TIME FROM C_ON_LINE";
    QTest::newRow("version parameters")
        << "SELECT NAME, SHORT_NAME, ID, KIND\nFROM C_COUNT_ALL_PARAMETERS, C_COUNT_TYPE_PARAMETERS\n"
           "WHERE ID_COUNT_PARAMETER=ID AND ID_COUNT_TYPE = (SELECT \nID_COUNT_TYPE FROM C_COUNTS WHERE ID_COUNT=1)";
    QTest::newRow("point devices")
        << "SELECT C_COUNTS.NAME N_C, INSTALL_PLEACE, FACTORY_NUMBER, ID_COUNT_REAL_TYPE,\n"
           " NUMBERACCESSION, C_COUNTS.ID_COUNT, C_COUNT_TYPE.NAME N_T,C_COUNT_CONDITIONS.CONDITION COND\n"
           "FROM C_POINTS_COUNTS, C_COUNTS, C_COUNT_TYPE,C_COUNT_CONDITIONS\n"
           "WHERE C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT AND\n"
           "C_COUNTS.ID_COUNT_TYPE = C_COUNT_TYPE.ID_COUNT_TYPE AND\n"
           "C_COUNTS.CONDITION = C_COUNT_CONDITIONS.ID AND\nC_POINTS_COUNTS.ID_POINT = 1";
    QTest::newRow("point parameters")
        << "SELECT C_COUNTS.NAME NC, C_POINTS_PARAMETERS.F_WRITE_RAW,\n"
           "       C_POINTS_PARAMETERS.PAR_DATE_TIME, C_POINTS_PARAMETERS.RAW_VALUE,\n"
           "       C_COUNT_ALL_PARAMETERS.NAME NP, C_POINTS_PARAMETERS.TMA\n"
           "  FROM C_POINTS_COUNTS, C_POINTS_PARAMETERS, C_COUNT_ALL_PARAMETERS,\n             C_COUNTS\n"
           " WHERE      (C_POINTS_COUNTS.ID_PC = C_POINTS_PARAMETERS.ID_PC)\n"
           "        AND (C_POINTS_PARAMETERS.ID_PARAMETERS = C_COUNT_ALL_PARAMETERS.ID)\n"
           "        AND (C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT)\n"
           "        AND ID_POINT=:ID_POINT\n ORDER BY  C_COUNT_ALL_PARAMETERS.ID";
    QTest::newRow("point data frame")
        << "SELECT C_TMA_POINT.* FROM  C_TMA_POINT, C_POINTS_PARAMETERS\n"
           " WHERE C_TMA_POINT.TMA=C_POINTS_PARAMETERS.TMA\n  AND C_TMA_POINT.ID_POINT = :MY_ID_POINT\n"
           "  AND C_POINTS_PARAMETERS.F_WRITE_RAW='T'\nORDER BY ID";
    QTest::newRow("nearest hourly value")
        << "SELECT PAR_VALUE, PAR_DATE_TIME FROM C_HOUR_RAW WHERE TMA=(SELECT TMA FROM C_TMA_PARAMETERS     "
           "WHERE ID_POINT=:IDP AND ID_PARAMETERS=:POWER AND ROWNUM<2) AND PAR_DATE_TIME>=:DTB AND "
           "PAR_DATE_TIME<=:DTE AND ROWNUM<2 ORDER BY PAR_DATE_TIME ";
    // Besides resolving its columns, this row needs DECODE, the (+) outer join and GETSTRQUALITY
    // to run, because execution must not throw.
    QTest::newRow("hour statement")
        << "SELECT PAR_DATE_TIME, PAR_VALUE, GETSTRQUALITY(QUALITY) QUALITY,\n"
           "       DECODE(F_HAND,0,' ',1,'x',2,'y',\n       4,'z','w')    F_HAND,\n"
           "       DECODE(ALLNAME,NULL,'  ', ALLNAME, ALLNAME) ALLNAME\nFROM   HOUR_REP, USER_PSW\n"
           "WHERE  TMA='10000001' AND\n       PAR_DATE_TIME > =  :DB  AND\n       PAR_DATE_TIME < =  :DE  AND\n"
           "       OPERATOR_TABNUM=TABNUM(+)\nORDER BY PAR_DATE_TIME";
    QTest::newRow("port list")
        << "SELECT ID_PORT, NAME   NAMECOM, PORT_PARAM,ID_SRV_PPD,\n              C_PORT.ID_PORT_TYPE\n"
           "  FROM C_PORT,C_PORT_TYPE\n    WHERE  C_PORT.ID_PORT_TYPE=C_PORT_TYPE.ID_PORT_TYPE";
    QTest::newRow("reservation paths")
        << "SELECT NAME||' - '||DECODE(PORT_PRIORITY,1,'a',0,'b') NAME_STATE, PORT_PARAM, ID_QP_PORT \n"
           "FROM  C_PORT, C_QP_PORT, C_QUESTION_POINT \nWHERE C_QP_PORT.ID_PORT=C_PORT.ID_PORT   AND "
           "C_QUESTION_POINT.ID_QUESTION_POINT=C_QP_PORT.ID_QUESTION_POINT";
    QTest::newRow("polling server of a point")
        << "SELECT ID_SRV_PPD FROM C_POINTS, C_QP_PORT, C_PORT\nWHERE C_POINTS.ID_POINT = :SELECTED_POINT\n"
           "AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT\nAND C_QP_PORT.ID_PORT = C_PORT.ID_PORT";
    QTest::newRow("hand replacement")
        << " SELECT SIGNAL||' '||NAME_CP.NAME||' '||MAIN.NAME NAME, TMA_FROM FROM MAIN, HAND_ALTER, NAME_CP "
           "WHERE TMA_TO='10000001' AND TMA_FROM = TMA AND MAIN.CP=NAME_CP.CP";
    QTest::newRow("dependent balances")
        << "SELECT NAME_CP.NAME nm_obj,MAIN.NAME nm,BAL_CODE,BALANS.TMA FROM BALANS,MAIN,NAME_CP WHERE "
           "(BALANS.TMA='10000001') AND(BALANS.BAL_CODE=MAIN.TMA) AND(NAME_CP.CP=MAIN.CP) ";
    // The derived table A carries TABNUM so that it can be joined to USER_PSW while ALLNAME stays
    // unqualified.
    QTest::newRow("last hand action")
        << "SELECT PAR_VALUE, PAR_DATE_TIME, ALLNAME\nFROM (\n"
           "      SELECT PAR_VALUE,  PAR_DATE_TIME, TABNUM FROM ACTION\n      WHERE TMA=:TMA\n"
           "      AND PAR_ACTION IN (-10,-14,-15)\n      ORDER BY PAR_DATE_TIME DESC\n"
           "      )  A,  USER_PSW  UP\nWHERE ROWNUM < 2\nAND A.TABNUM = UP.TABNUM";
    QTest::newRow("signal kinds tree")
        << "SELECT NAME, KIND FROM NAME_KND\nWHERE (KIND in\n(SELECT KIND FROM MAIN, NAME_CP, NAME_DIVISION\n"
           " WHERE  (MAIN.CP = NAME_CP.CP)\n   AND  (NAME_CP.DIVISION = NAME_DIVISION.DIVISION)))\nORDER BY KIND";
    QTest::newRow("meter bindings")
        << "SELECT DISTINCT\n  C_COUNTS.ID_COUNT,\n  NAME_CP.NAME || '->' || C_COUNTS.NAME NAME_COUNT,\n"
           "  C_COMMANDER.ID_COMMANDER,\n  C_COMMANDER.NAME NAME_COMMANDER,\n  C_HARD_COUNTS_COMMANDER.H_TMA,\n"
           "  C_HARD_COUNTS_COMMANDER.PAR_DATE_TIME,\n  C_HARD_COUNTS_COMMANDER.INTERVALSEC,\n"
           "  C_HARD_COUNTS_COMMANDER.COMPLEXITY\n"
           "FROM C_HARD_COUNTS_COMMANDER, C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, C_COMMANDER,  NAME_DIVISION\n"
           "WHERE C_HARD_COUNTS_COMMANDER.ID_COUNT = C_COUNTS.ID_COUNT\nAND C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT\n"
           "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT\nAND C_POINTS.CP = NAME_CP.CP\n"
           "AND C_HARD_COUNTS_COMMANDER.ID_COMMANDER = C_COMMANDER.ID_COMMANDER";
    QTest::newRow("transformers of a point")
        << " SELECT ID_TRANS_VOLTAGE, NAME, NUMBER_SERIAL, DATE_CONTROL,           NUMBER_ACCESSION, "
           "FACTORTRANSFORMATION,                              DECODE(ID_PHASE,NULL,'',(SELECT PHASE FROM C_PHASE"
           "                \t WHERE C_TRANS_VOLTAGE.ID_PHASE=C_PHASE.ID_PHASE)) PHASE,     "
           "DECODE(ID_TRANS_VOLTAGE_TYPE,NULL,'',                            \t  (SELECT NAME FROM "
           "C_TRANS_VOLTAGE_TYPE WHERE                          C_TRANS_VOLTAGE_TYPE.ID_TRANS_VOLTAGE_TYPE = "
           "C_TRANS_VOLTAGE.ID_TRANS_VOLTAGE_TYPE)) NAMET  FROM C_TRANS_VOLTAGE WHERE ID_POINT=1 ORDER BY NAME";
    QTest::newRow("live answer")
        << "SELECT PAR_DATE_TIME, PAR_VALUE FROM C_LIVE_RAW, C_COMMANDER\nWHERE C_LIVE_RAW.ID_LIVE_RAW = :SEL_ID\n"
           "AND C_LIVE_RAW.ID_COMMANDER = C_COMMANDER.ID_COMMANDER";
    QTest::newRow("archive tables")
        << "SELECT BASE_NUMBER FROM BASES\nWHERE DATE_BEG<=:DE AND DATE_END>:DB\nORDER BY DATE_BEG, DATE_END";
}

// Every bind variable found in the text is declared as Integer and left unset, whatever it names.
// No rows are read, so a row passes exactly when its statement runs without a database error and
// is seen as a SELECT.
void TstSchema::clientStatementsFindTheirColumns()
{
    QFETCH(QString, statement);
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Query q(&tdb.session());
    q.setSql(statement);
    for (const QString &name : db::bindVariableNames(statement))
        q.declareVariable(name, db::VarType::Integer);
    try {
        q.execute();
    } catch (const db::DbError &e) {
        // The database error message becomes the failure text for that row.
        QFAIL(qPrintable(e.message));
    }
    QVERIFY(q.isSelect());
}

// Worked example: link 3 joins point 7 to device 9, and parameter 5 with signal '20001001' hangs
// on link 3. Both views therefore show parameter 5 under point 7, and C_TMA_POINT also gives its
// LITTLE_NAME 'A+'.
void TstSchema::viewsFollowTheStructure()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    tdb.exec(QStringLiteral("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND) VALUES (5, 'Energy', 'A+', 195)"));
    tdb.exec(QStringLiteral("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 7, 9)"));
    tdb.exec(QStringLiteral("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA) VALUES (3, 5, '20001001')"));
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT LITTLE_NAME FROM C_TMA_POINT WHERE ID_POINT = 7 AND TMA = '20001001'"))
                 .toString(), QStringLiteral("A+"));
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT TMA FROM C_TMA_PARAMETERS WHERE ID_POINT = 7 AND ID_PARAMETERS = 5"))
                 .toString(), QStringLiteral("20001001"));
    // Moving the link to another point moves its parameters with it.
    tdb.exec(QStringLiteral("UPDATE C_POINTS_COUNTS SET ID_POINT = 8 WHERE ID_PC = 3"));
    // The rows are gone from point 7 and now appear under point 8, so the views reflect the
    // current links rather than copies made at insert.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TMA_POINT WHERE ID_POINT = 7")).toInt(), 0);
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TMA_PARAMETERS WHERE ID_POINT = 8")).toInt(), 1);
}

// SHORT_NAME is never written by the test, yet it equals LITTLE_NAME after the insert and again
// after LITTLE_NAME changes.
void TstSchema::shortNameFollowsLittleName()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    tdb.exec(QStringLiteral("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND) VALUES (1, 'x', 'U1', 1)"));
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT SHORT_NAME FROM C_COUNT_ALL_PARAMETERS WHERE ID = 1")).toString(),
             QStringLiteral("U1"));
    tdb.exec(QStringLiteral("UPDATE C_COUNT_ALL_PARAMETERS SET LITTLE_NAME = 'U2' WHERE ID = 1"));
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT SHORT_NAME FROM C_COUNT_ALL_PARAMETERS WHERE ID = 1")).toString(),
             QStringLiteral("U2"));
}

void TstSchema::dualHasOneRow()
{
    // The dialect layer drops "FROM DUAL"; the table is there for whatever
    // reads it directly.
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // Expects exactly one row whose DUMMY is 'X'. rawColumn bypasses the dialect layer, so the
    // real table is read.
    QCOMPARE(rawColumn(tdb.fileName(), "SELECT DUMMY FROM DUAL"), QStringList{QStringLiteral("X")});
}

// Numbers below 10 get a leading zero and longer ones are kept whole: 1 gives BASE_01, 12 gives
// BASE_12 and 123 gives BASE_123.
void TstSchema::archiveTables()
{
    QCOMPARE(schema::archiveTableName(1), QStringLiteral("BASE_01"));
    QCOMPARE(schema::archiveTableName(12), QStringLiteral("BASE_12"));
    QCOMPARE(schema::archiveTableName(123), QStringLiteral("BASE_123"));
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // BASE_01 exists and is empty in a fresh schema; BASE_02 appears only after its statements
    // from archiveTableStatements(2) are run one by one.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM BASE_01")).toInt(), 0);
    for (const QString &s : schema::archiveTableStatements(2))
        tdb.exec(s);
    tdb.exec(QStringLiteral("INSERT INTO BASE_02 (TMA, PAR_VALUE, QUALITY) VALUES ('10000001', 1.5, 0)"));
    // Reading 1.5 back shows that the new table accepts the TMA, PAR_VALUE and QUALITY columns.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT PAR_VALUE FROM BASE_02")).toDouble(), 1.5);
}

// tableColumns maps a table name to its column names. Constraint words such as PRIMARY are not
// counted as columns, SHORT_NAME is not listed for C_COUNT_ALL_PARAMETERS, and the view
// C_TMA_POINT has no entry. The NAME_OBJECT list is compared in full, order included.
void TstSchema::tableColumnsKnowTheSchema()
{
    const auto &tables = schema::tableColumns();
    QVERIFY(tables.value(QStringLiteral("MAIN")).contains(QStringLiteral("TMA")));
    QVERIFY(tables.value(QStringLiteral("C_LIVE_RAW")).contains(QStringLiteral("ID_LIVE_RAW")));
    QVERIFY(tables.value(QStringLiteral("USER_PSW")).contains(QStringLiteral("BMZKLTOP")));
    QVERIFY(tables.value(QStringLiteral("C_FACTORS")).contains(QStringLiteral("VALUE_")));
    QVERIFY(!tables.value(QStringLiteral("C_FACTORS")).contains(QStringLiteral("PRIMARY")));
    QVERIFY(!tables.value(QStringLiteral("C_COUNT_ALL_PARAMETERS")).contains(QStringLiteral("SHORT_NAME")));
    QVERIFY(!tables.contains(QStringLiteral("C_TMA_POINT")));   // a view
    QCOMPARE(tables.value(QStringLiteral("NAME_OBJECT")),
             (QStringList{QStringLiteral("ID_OBJECT"), QStringLiteral("NAME"), QStringLiteral("CP")}));
}

// Each row names a column the client joins or filters on; that column must lead an index of its
// table.
void TstSchema::heavyColumnsAreIndexed_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("MAIN.TMA") << "MAIN" << "TMA";
    QTest::newRow("MAIN.CP") << "MAIN" << "CP";
    QTest::newRow("points by substation") << "C_POINTS" << "CP";
    QTest::newRow("links by point") << "C_POINTS_COUNTS" << "ID_POINT";
    QTest::newRow("links by device") << "C_POINTS_COUNTS" << "ID_COUNT";
    QTest::newRow("parameters by link") << "C_POINTS_PARAMETERS" << "ID_PC";
    QTest::newRow("parameters by signal") << "C_POINTS_PARAMETERS" << "TMA";
    QTest::newRow("hourly raw values") << "C_HOUR_RAW" << "TMA";
    QTest::newRow("hourly statement") << "HOUR_REP" << "TMA";
    QTest::newRow("exchange history by time") << "C_POINTS_STAT" << "PAR_DATE_TIME";
    QTest::newRow("exchange history by link") << "C_POINTS_STAT" << "ID_PC";
    QTest::newRow("balance members") << "BALANS" << "TMA";
    QTest::newRow("integral sources") << "INTEGRAL_TMA" << "I_TMA";
    QTest::newRow("journal") << "ACTION" << "TMA";
    QTest::newRow("archive") << "BASE_01" << "TMA";
}

void TstSchema::heavyColumnsAreIndexed()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // Read the file's own catalogue: an index (or the primary key) must
    // lead with the column.
    const QStringList leading = rawColumn(
        tdb.fileName(), "SELECT UPPER(ii.name) FROM pragma_index_list('" + table.toUtf8()
                            + "') il, pragma_index_info(il.name) ii WHERE ii.seqno = 0");
    // On failure, the message lists every leading column found, and it is empty when the table has
    // no index.
    QVERIFY2(leading.contains(column), qPrintable(leading.join(QLatin1Char(','))));
}

QTEST_MAIN(TstSchema)
#include "tst_schema.moc"
