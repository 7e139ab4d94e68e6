// Oracle's dialect on the embedded database: meaning of the constructs the
// client uses, loud failure of those it cannot run, and every statement text
// of the client translated and prepared against the real schema.

#include "platform/db/db.h"
#include "schema/schema.h"
#include "server/routines.h"
#include "support/testserver.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Checks how the database layer handles Oracle-style SQL on an embedded database, with each Qt
// Test data function feeding rows to the test of the same name. initTestCase must run first. It
// registers routines and builds two databases in one temporary directory: committed rows in tables
// T and U for the semantic checks, and the client's schema for preparing its statement texts.
// semantics runs each row's setup and query in one session and then rolls back, so every row sees
// the same committed rows. untranslatable, malformed and randomTokens require that unsupported or
// broken text ends in db::DbError. clientStatements reads statement texts from a data file,
// translates them and prepares them against the schema.
class TestDbDialect : public QObject {
    Q_OBJECT

private:
    // Holds both database files; QTemporaryDir removes the directory along with the test object,
    // so each run starts from fresh databases.
    QTemporaryDir m_dir;
    db::Session m_s;        // small tables T and U
    db::Session m_schema;   // the client's schema

    // Runs a statement only for its effect and discards the query; a db::DbError from execute is
    // not caught here, and semantics relies on it reaching the caller.
    void exec(db::Session &s, const QString &sql)
    {
        db::Query q(&s);
        q.setSql(sql);
        q.execute();
    }

    // Returns the first column of the first row as text; an empty result gives the marker "<no
    // row>", so a query that matches nothing cannot pass as a row whose value is an empty string.
    QString scalar(db::Session &s, const QString &sql)
    {
        db::Query q(&s);
        q.setSql(sql);
        q.execute();
        return q.eof() ? QStringLiteral("<no row>") : q.fieldAsString(0);
    }

    // One record of the statements file: line is the record's first line less its first two
    // characters and names the test row, and text is the statement itself.
    struct Statement {
        QString line;
        QString text;
    };

    // Splits the file on lines holding only ----; in each record the first line is the label and
    // the rest is the statement. For example the record "# a\nSELECT 1\n" gives label "a" and text
    // "SELECT 1". A record without a newline is skipped, and an unreadable file yields an empty
    // list, which the size check in clientStatements_data turns into a failure.
    static QList<Statement> statements()
    {
        QList<Statement> out;
        // QFINDTESTDATA looks in the tests folder.
        QFile f(QFINDTESTDATA("platform/data/statements.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QString all = QString::fromUtf8(f.readAll());
        for (const QString &record : all.split(QStringLiteral("\n----\n"))) {
            const qsizetype nl = record.indexOf(QLatin1Char('\n'));
            if (nl < 0)
                continue;
            QString text = record.mid(nl + 1);
            // The separator swallows the newline of every record but the last, so chopping one
            // trailing newline makes all texts end alike.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            out.append({record.left(nl).mid(2), text});
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        server::registerStandIns();
        db::registerRoutine(QStringLiteral("SEVEN"), [](db::Session &, const QVariantList &) { return QVariant(7); });
        // baseDirectory and logonDatabase must be set before logOn; the two sessions use separate
        // databases, named d and schema, in the same directory.
        m_s.baseDirectory = m_dir.path();
        m_s.logonDatabase = testserver::freshDatabase(m_dir.path(), QStringLiteral("d"));
        m_s.logOn();
        // T has a primary key and U does not; U.CNT defaults to 0, which the DEFAULT in DDL row
        // reads back.
        exec(m_s, QStringLiteral("CREATE TABLE T (ID NUMBER(10), NAME VARCHAR2(20), D DATE, PRIMARY KEY (ID))"));
        exec(m_s, QStringLiteral("CREATE TABLE U (ID NUMBER(10), V VARCHAR2(20), CNT NUMBER DEFAULT 0)"));
        // Row 1 has a time of day, row 2 a bare date, and row 3 no date and a Cyrillic name; the
        // date, TRUNC, ORDER BY and UPPER rows depend on exactly these three rows.
        exec(m_s, QStringLiteral("INSERT INTO T (ID, NAME, D) VALUES (1, 'Abc', TO_DATE('31.01.2024 10:30:00','DD.MM.YYYY HH24:MI:SS'))"));
        exec(m_s, QStringLiteral("INSERT INTO T (ID, NAME, D) VALUES (2, 'abd', TO_DATE('15.02.2024','DD.MM.YYYY'))"));
        exec(m_s, QStringLiteral("INSERT INTO T (ID, NAME, D) VALUES (3, 'Яблоко', NULL)"));
        // U gets only ID 1, so of T's three rows only row 1 finds a join partner.
        exec(m_s, QStringLiteral("INSERT INTO U (ID, V) VALUES (1, 'u1')"));
        // Committed so that the rollback after each semantics row returns to this state rather
        // than to empty tables.
        m_s.commit();

        m_schema.baseDirectory = m_dir.path();
        m_schema.logonDatabase = testserver::freshDatabase(m_dir.path(), QStringLiteral("schema"));
        m_schema.logOn();
        schema::createSchema(m_schema);   // holds the archive table BASE_01 as well
    }

    // Each case runs in a transaction that is rolled back afterwards.
    void semantics_data()
    {
        // setup runs before query and may be empty; an expected value starting with ORA- means
        // setup must fail with that error code, and query is then left empty.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("|| skips NULL") << "" << "SELECT 'a'||NULL||'b' FROM DUAL" << "ab";
        QTest::newRow("|| of NULLs is NULL") << "" << "SELECT NVL(NULL||'', 'null') FROM DUAL" << "null";
        QTest::newRow("|| with numbers") << "" << "SELECT 'n'||ID||'/'||2.5 FROM T WHERE ID=1" << "n1/2.5";
        // 1+2 is evaluated first to 3 and then concatenated with 'x', giving 3x; evaluating ||
        // first would instead try to add 1 to the text 2x.
        QTest::newRow("|| and + left to right") << "" << "SELECT 1+2||'x' FROM DUAL" << "3x";
        QTest::newRow("|| inside update") << "UPDATE U SET V=V||',REFR'" << "SELECT V FROM U" << "u1,REFR";
        QTest::newRow("DECODE matches NULL") << "" << "SELECT DECODE(NULL,NULL,'match','no') FROM DUAL" << "match";
        QTest::newRow("DECODE default") << "" << "SELECT DECODE(5,1,'one',2,'two','other') FROM DUAL" << "other";
        QTest::newRow("DECODE without default") << "" << "SELECT NVL(DECODE(5,1,'one'),'null') FROM DUAL" << "null";
        QTest::newRow("'' is NULL") << "" << "SELECT COUNT(*) FROM DUAL WHERE '' IS NULL" << "1";
        QTest::newRow("'' inserted is NULL") << "INSERT INTO U (ID, V) VALUES (9, '')" << "SELECT COUNT(*) FROM U WHERE V IS NULL" << "1";
        QTest::newRow("NVL2") << "" << "SELECT NVL2(NULL,'a','b')||NVL2(1,'a','b') FROM DUAL" << "ba";
        // 10/(24*60) of a day is ten minutes; the difference in days times 24*60 gives minutes,
        // and ROUND removes fractional error.
        QTest::newRow("SYSDATE-10/(24*60) is ten minutes") << "" << "SELECT ROUND((SYSDATE-(SYSDATE-10/(24*60)))*24*60) FROM DUAL" << "10";
        QTest::newRow("integer division") << "" << "SELECT 7/2 FROM DUAL" << "3.5";
        QTest::newRow("TRUNC(SYSDATE)") << "" << "SELECT TO_CHAR(TRUNC(SYSDATE),'HH24:MI:SS') FROM DUAL" << "00:00:00";
        QTest::newRow("TRUNC(SYSDATE) is today") << "" << "SELECT COUNT(*) FROM DUAL WHERE SYSDATE - TRUNC(SYSDATE) < 1 AND SYSDATE >= TRUNC(SYSDATE)" << "1";
        QTest::newRow("TRUNC(date,'MM')") << "" << "SELECT TRUNC(D,'MM') FROM T WHERE ID=1" << "01.01.2024 00:00:00";
        QTest::newRow("TRUNC(date,'HH')") << "" << "SELECT TRUNC(D,'HH') FROM T WHERE ID=1" << "31.01.2024 10:00:00";
        QTest::newRow("TRUNC(number,n)") << "" << "SELECT TRUNC(-2.789,1) FROM DUAL" << "-2.7";
        // Halves are rounded away from zero: 2.5 becomes 3, -2.5 becomes -3, and 1.005 becomes
        // 1.01 at two places.
        QTest::newRow("ROUND half away") << "" << "SELECT ROUND(2.5)||' '||ROUND(-2.5)||' '||ROUND(1.005,2) FROM DUAL" << "3 -3 1.01";
        // 1.5 days after 31.01.2024 10:30:00 is 01.02.2024 22:30:00, so the fractional half day
        // adds twelve hours.
        QTest::newRow("date + number") << "" << "SELECT D + 1.5 FROM T WHERE ID=1" << "01.02.2024 22:30:00";
        QTest::newRow("date - date") << "" << "SELECT TRUNC(D) - TO_DATE('01.01.2024','DD.MM.YYYY') FROM T WHERE ID=1" << "30";
        QTest::newRow("MAX of a date") << "" << "SELECT MAX(D) FROM T" << "15.02.2024 00:00:00";
        QTest::newRow("NVL of a date") << "" << "SELECT NVL(D, TO_DATE('01.01.2000','DD.MM.YYYY')) FROM T WHERE ID=3" << "01.01.2000 00:00:00";
        // One month after 31 January lands on the last day of February in the leap year 2024,
        // keeping the time of day.
        QTest::newRow("ADD_MONTHS end of month") << "" << "SELECT ADD_MONTHS(D,1) FROM T WHERE ID=1" << "29.02.2024 10:30:00";
        QTest::newRow("LAST_DAY") << "" << "SELECT LAST_DAY(D) FROM T WHERE ID=2" << "29.02.2024 00:00:00";
        QTest::newRow("TO_CHAR date") << "" << "SELECT TO_CHAR(D,'DD.MM.YYYY HH24:MI:SS') FROM T WHERE ID=1" << "31.01.2024 10:30:00";
        QTest::newRow("TO_CHAR number") << "" << "SELECT TO_CHAR(3.14159,'FM990.00')||'|'||TO_CHAR(7) FROM DUAL" << "3.14|7";
        QTest::newRow("TO_NUMBER") << "" << "SELECT TO_NUMBER(' 12.50 ') + 1 FROM DUAL" << "13.5";
        QTest::newRow("(+) partner missing") << "" << "SELECT NVL(U.V,'none') FROM T, U WHERE T.ID=U.ID(+) AND T.ID=2" << "none";
        // Only T's row 1 has a partner in U, so the outer join counts all 3 rows, whereas an inner
        // join would count 1.
        QTest::newRow("(+) keeps every row") << "" << "SELECT COUNT(*) FROM T, U WHERE (T.ID=U.ID(+))" << "3";
        QTest::newRow("(+) unqualified column") << "" << "SELECT COUNT(*) FROM T, U WHERE T.ID=CNT(+)" << "3";
        QTest::newRow("(+) after a plain join") << "" << "SELECT COUNT(*) FROM T, T T2, U WHERE T.ID=T2.ID AND T.ID=U.ID(+)" << "3";
        // The (+) on U.V keeps the filter inside the join condition, so no U row matches, yet all
        // 3 rows of T remain.
        QTest::newRow("(+) filter stays in join") << "" << "SELECT COUNT(*) FROM T, U WHERE T.ID=U.ID(+) AND U.V(+)='zz'" << "3";
        QTest::newRow("ROWNUM<2") << "" << "SELECT COUNT(*) FROM (SELECT ID FROM T WHERE ROWNUM<2)" << "1";
        QTest::newRow("ROWNUM<=2 with ORDER BY") << "" << "SELECT COUNT(*) FROM (SELECT ID FROM T WHERE ID>0 AND ROWNUM <= 2 ORDER BY ID)" << "2";
        QTest::newRow("ROWNUM=1 in a sub-select") << "" << "SELECT NAME FROM T WHERE ID=(SELECT ID FROM T WHERE ID>1 AND ROWNUM = 1 ORDER BY ID)" << "abd";
        QTest::newRow("ROWNUM only condition") << "" << "SELECT COUNT(*) FROM (SELECT * FROM T WHERE ROWNUM<3)" << "2";
        QTest::newRow("> = with a blank") << "" << "SELECT COUNT(*) FROM T WHERE ID > = 2 AND ID < = 3" << "2";
        QTest::newRow("BETWEEN") << "" << "SELECT COUNT(*) FROM (SELECT ID FROM T WHERE ID BETWEEN 2 AND 3 AND ROWNUM < 5)" << "2";
        QTest::newRow("DELETE without FROM") << "DELETE T WHERE ID=2" << "SELECT COUNT(*) FROM T" << "2";
        QTest::newRow("LIKE is case-sensitive") << "" << "SELECT COUNT(*) FROM T WHERE NAME LIKE 'a%'" << "1";
        QTest::newRow("UPPER of Cyrillic") << "" << "SELECT UPPER(NAME) FROM T WHERE ID=3" << "ЯБЛОКО";
        // the whole Russian alphabet and the signs of names, and texts
        // beyond them, as Qt's upper case gives them
        for (const char *text : {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
                                 "ѐђѓєѕіїјљњћќѝўџ", "ПС 110/10 кВ «Заречная-2» abc_xyz%", "№ 5 µ ǆ ґ"})
            QTest::newRow(qPrintable(QStringLiteral("UPPER as Qt: ") + QString::fromUtf8(text).left(12)))
                << "" << QStringLiteral("SELECT UPPER('%1') FROM DUAL").arg(QString::fromUtf8(text))
                << QString::fromUtf8(text).toUpper();
        QTest::newRow("SUBSTR from 0") << "" << "SELECT SUBSTR('abcdef',0,2)||SUBSTR('abcdef',-2) FROM DUAL" << "abef";
        QTest::newRow("INSTR") << "" << "SELECT INSTR('a~b~c','~',1,2) FROM DUAL" << "4";
        QTest::newRow("LPAD/RPAD/TRIM") << "" << "SELECT LPAD('7',3,'0')||RPAD('x',3,'.')||TRIM('  y  ')||LTRIM('xxz','x') FROM DUAL" << "007x..yz";
        // The five results 1, 2, -1, 2 and 3, concatenated, read 12-123.
        QTest::newRow("MOD/ABS/SIGN/FLOOR/CEIL") << "" << "SELECT MOD(7,3)||ABS(-2)||SIGN(-5)||FLOOR(2.7)||CEIL(2.1) FROM DUAL" << "12-123";
        QTest::newRow("GREATEST/LEAST") << "" << "SELECT GREATEST(1,5,3)||LEAST(4,2,8) FROM DUAL" << "52";
        // T's IDs 1, 2 and 3 minus U's ID 1 leave 2 rows.
        QTest::newRow("MINUS") << "" << "SELECT COUNT(*) FROM (SELECT ID FROM T MINUS SELECT ID FROM U)" << "2";
        QTest::newRow("FOR UPDATE") << "" << "SELECT NAME FROM T WHERE ID=1 FOR UPDATE NOWAIT" << "Abc";
        QTest::newRow("comment") << "" << "SELECT NAME -- , D\nFROM T WHERE ID=1 /* x */" << "Abc";
        QTest::newRow("ROWID") << "" << "SELECT COUNT(*) FROM T WHERE ROWID = (SELECT ROWID FROM T WHERE ID=2)" << "1";
        QTest::newRow("bare routine name") << "" << "SELECT SEVEN S FROM DUAL" << "7";
        QTest::newRow("DUAL table absent") << "" << "SELECT 1+1 FROM DUAL" << "2";   // this database has no DUAL
        QTest::newRow("TO_CHAR of a date without format") << "" << "SELECT TO_CHAR(D)||' / '||D FROM T WHERE ID=2" << "15.02.2024 00:00:00 / 15.02.2024 00:00:00";
        // ID 3 holds the NULL date, so it comes last ascending and first descending; the outer
        // ROWNUM<2 keeps only the first row.
        QTest::newRow("NULL sorts last ascending") << "" << "SELECT ID FROM (SELECT ID FROM T ORDER BY D) WHERE ROWNUM<2" << "1";
        QTest::newRow("NULL sorts first descending") << "" << "SELECT ID FROM (SELECT ID FROM T ORDER BY D DESC) WHERE ROWNUM<2" << "3";
        // With U gaining ID 2, the latest date in the view belongs to ID 2, and the join must keep
        // the view's order so that the first row's V is u2.
        QTest::newRow("top-N over a join keeps the view's order")
            << "INSERT INTO U (ID, V) VALUES (2, 'u2')"
            << "SELECT V FROM (SELECT ID, D FROM T WHERE D IS NOT NULL ORDER BY D DESC) A, U WHERE ROWNUM < 2 AND A.ID = U.ID" << "u2";
        // 4.6 stored in NUMBER(10), which has no scale, is rounded to 5.
        QTest::newRow("NUMBER(10) rounds what it stores") << "INSERT INTO T (ID, NAME) VALUES (4.6, 'r')" << "SELECT ID FROM T WHERE NAME='r'" << "5";
        QTest::newRow("NUMBER(10) refuses 11 digits") << "UPDATE T SET ID = 12345678901 WHERE ID = 1" << "" << "ORA-01438";
        // The name holds 21 letters, one more than VARCHAR2(20) allows; only the error code is
        // compared.
        QTest::newRow("VARCHAR2(20) refuses 21 characters") << "INSERT INTO T (ID, NAME) VALUES (7, 'абвгдеёжзийклмнопрсту')" << "" << "ORA-12899";
        QTest::newRow("CASE") << "" << "SELECT CASE WHEN ID=1 THEN 'one' ELSE 'many' END FROM T WHERE ID=1" << "one";
        QTest::newRow("DEFAULT in DDL") << "INSERT INTO U (ID) VALUES (5)" << "SELECT CNT FROM U WHERE ID=5" << "0";
    }

    void semantics()
    {
        QFETCH(QString, setup);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QString got;
        // setup and query run in the same transaction, so query sees setup's uncommitted changes.
        try {
            if (!setup.isEmpty())
                exec(m_s, setup);
            got = scalar(m_s, query);
        } catch (const db::DbError &e) {
            got = e.message;
            if (expected.startsWith(QLatin1String("ORA-")))   // the error code is what counts
                got.truncate(expected.size());
        }
        // Rolled back whether the row passed or threw, so the next row sees only the rows
        // committed in initTestCase.
        if (m_s.inTransaction())
            m_s.rollback();
        QCOMPARE(got, expected);
    }

    void dateColumnsAndNames()
    {
        db::Query q(&m_s);
        q.setSql(QStringLiteral("SELECT T.*, D + 1 NEXT_DAY_, TRUNC(SYSDATE), ID*2 FROM T WHERE ID=1"));
        q.execute();
        // T.* gives ID, NAME and D, and three expressions follow: 6 columns, with TRUNC(SYSDATE)
        // at index 4.
        QCOMPARE(q.fieldCount(), 6);
        QVERIFY(q.fieldIsDate(q.fieldIndex(QStringLiteral("D"))));
        // Lookup by name ignores case: next_day_ finds the alias NEXT_DAY_.
        QVERIFY(q.fieldIsDate(q.fieldIndex(QStringLiteral("next_day_"))));
        QCOMPARE(q.fieldIndex(QStringLiteral("TRUNC(SYSDATE)")), 4);   // Oracle's heading of an expression
        QVERIFY(q.fieldIsDate(4));
        QVERIFY(!q.fieldIsDate(q.fieldIndex(QStringLiteral("ID*2"))));
        // Row 1's D, 31.01.2024 10:30, plus one day.
        QCOMPARE(q.fieldAsDate(QStringLiteral("NEXT_DAY_")), QDateTime(QDate(2024, 2, 1), QTime(10, 30)));
        // a number read as a date is a day number
        QCOMPARE(q.fieldAsDate(QStringLiteral("ID")), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    }

    void untranslatable_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("construct");
        QTest::newRow("hierarchical") << "SELECT ID FROM T START WITH ID=1 CONNECT BY PRIOR ID=ID" << "hierarchical";
        QTest::newRow("ROWNUM >") << "SELECT ID FROM T WHERE ROWNUM > 1" << "ROWNUM";
        QTest::newRow("ROWNUM in list") << "SELECT ROWNUM, ID FROM T" << "ROWNUM";
        QTest::newRow("ROWNUM with aggregate") << "SELECT COUNT(*) FROM T WHERE ROWNUM < 3" << "ROWNUM";
        QTest::newRow("(+) under OR") << "SELECT 1 FROM T, U WHERE T.ID=U.ID(+) OR T.ID=1" << "(+)";
        QTest::newRow("sequence") << "SELECT S_ID.NEXTVAL FROM DUAL" << "sequence";
        QTest::newRow("unknown package routine") << "SELECT NO_PKG.NO_FN(1) FROM DUAL" << "NO_PKG.NO_FN";
        QTest::newRow("unknown block routine") << "BEGIN NO_SUCH_PROC(1); END;" << "NO_SUCH_PROC";
        QTest::newRow("database link") << "SELECT * FROM T@REMOTE" << "link";
    }

    void untranslatable()
    {
        QFETCH(QString, statement);
        QFETCH(QString, construct);
        try {
            // translate alone must throw; the message must name the construct, and e.statement
            // must equal the text as given.
            m_s.translate(statement);
            QFAIL("translated");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message.contains(construct), qPrintable(e.message));
            QCOMPARE(e.statement, statement);
        }
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("statement");
        // The list includes the empty string and a text holding two statements, so execute must
        // refuse both.
        for (const char *t : {"SELECT (", "SELECT )", "SELECT 'abc", "SELECT a ||", "|| a", "SELECT CASE WHEN",
                              "SELECT * FROM T WHERE ROWNUM", "SELECT * FROM T, U WHERE U.ID(+)", "DELETE", "INSERT",
                              "BEGIN", "BEGIN END;", "SELECT :", "SELECT \"abc", "/* ", "SELECT X FROM (SELECT",
                              "UPDATE T SET", "SELECT 1 FROM T WHERE (+)", "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", ""})
            QTest::newRow(t) << QString::fromLatin1(t);
    }

    // Broken text is reported as a database error, never run or crashed on.
    void malformed()
    {
        QFETCH(QString, statement);
        db::Query q(&m_s);
        q.setSql(statement);
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.execute());
    }

    // Random token soup: the translator either translates or raises DbError.
    void randomTokens()
    {
        // The tokens mix SQL words, Oracle-only constructs and fragments such as A.B.C and > =, so
        // random sequences reach the translator's error paths.
        static const char *const vocab[] = {"SELECT", "FROM", "WHERE", "AND", "OR", "T", "U", "ID", "T.ID", "U.ID", "(", ")",
                                            "(+)", "||", "+", "-", "/", "*", "=", "> =", "ROWNUM", "<", "2", "'x'", "''",
                                            ",", "DECODE", "NVL", "SYSDATE", "CASE", "WHEN", "THEN", "END", "ORDER BY",
                                            "GROUP BY", "UNION", "MINUS", ":V", "DUAL", "SEVEN", "PKG.F", "BEGIN", ";",
                                            "DELETE", "INSERT INTO", "VALUES", "BETWEEN", "NULL", "FOR UPDATE", "A.B.C"};
        const int n = int(sizeof(vocab) / sizeof(vocab[0]));
        // A fixed seed makes the 3000 texts the same on every run, so a failing text can be
        // reproduced.
        quint32 seed = 12345;
        // Each call takes a linear congruential step and drops the low 8 bits, the least random
        // ones, before taking the remainder.
        auto rnd = [&seed](int m) { seed = seed * 1664525u + 1013904223u; return int((seed >> 8) % quint32(m)); };
        for (int round = 0; round < 3000; ++round) {
            QStringList parts;
            // rnd(3) is nonzero two times in three, so most texts begin like a query and the rest
            // start with any token.
            if (rnd(3)) parts << QStringLiteral("SELECT");
            // Between 1 and 14 tokens follow.
            const int len = 1 + rnd(14);
            for (int k = 0; k < len; ++k)
                parts << QString::fromLatin1(vocab[rnd(n)]);
            const QString text = parts.join(QLatin1Char(' '));
            // A DbError is the accepted outcome for nonsense; any other exception fails, and QFAIL
            // returns from the test at the first one.
            try {
                m_s.translate(text);
            } catch (const db::DbError &) {
            } catch (...) {
                QFAIL(qPrintable(QStringLiteral("unexpected exception for: ") + text));
            }
        }
    }

    // Every statement text of the client translates, and prepares against
    // the schema with its variables unbound.
    void clientStatements_data()
    {
        QTest::addColumn<QString>("text");
        const QList<Statement> all = statements();
        // Requiring more than 200 records guards against a missing or unreadable file, which
        // statements() turns into an empty list that would otherwise pass with no rows.
        QVERIFY(all.size() > 200);
        for (const Statement &s : all)
            QTest::newRow(qPrintable(s.line)) << s.text;
    }

    void clientStatements()
    {
        QFETCH(QString, text);
        try {
            // Translation runs on the text with :TABLE replaced by the name of archive table 1,
            // the same table the query substitutes below.
            m_schema.translate(QString(text).replace(QLatin1String(":TABLE"), schema::archiveTableName(1)));
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(QStringLiteral("not translated: ") + e.message));
        }
        if (text.contains(QLatin1String("ZZ_NAME")))
            return;   // a table or column name is concatenated in at run time
        db::Query q(&m_schema);
        // PostgreSQL converts a literal when it parses the statement: the
        // placeholder 'X' of a value spliced in at run time becomes a value
        // that fits number columns too
        q.setSql(testserver::postgres() ? QString(text).replace(QLatin1String("'X'"), QLatin1String("'1'")) : text);
        q.setSubstitution(QStringLiteral("TABLE"), schema::archiveTableName(1));   // archive table chosen at run time
        try {
            // The statement is only prepared, never executed, and no variables are bound; a
            // DbError fails the row and shows the translation of the text for comparison.
            q.prepare();
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(QStringLiteral("not prepared: ") + e.message + QStringLiteral("\nas: ") + m_schema.translate(text)));
        }
    }
};

QTEST_MAIN(TestDbDialect)
#include "tst_db_dialect.moc"
