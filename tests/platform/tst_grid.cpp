// The data grid over an embedded database: statements of a post, reading
// in batches, editing, inserting and deleting rows, failures that keep the
// row in edit, tables without a key, read-only operation, cell kinds, the
// multi-level header and printing.

#include "platform/grid/dbgrid.h"
#include "platform/db/faultswitch.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridprinter.h"
#include "platform/grid/navigator.h"
#include "platform/ui/prompt.h"
#include "support/testdb.h"

#include <QtCore/QFile>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

using namespace grid;

namespace {

// Runs the statement on the session and returns each result row as its cells joined by '|', with
// NULL written as <null>. For example, the second transformer becomes "TN-2|<null>|2|F". An empty
// result gives an empty list, so expected tables can be compared as plain string lists.
QStringList rows(db::Session &s, const QString &sql)
{
    QStringList out;
    db::Query q(&s);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Members are constructed in declaration order, and that order matters. The executor takes the
// session of the database declared above it, and the guard takes the prompts declared above it.
// Moving a member above the one it uses would hand it an object not yet built.
struct Fixture {
    TestDb db;
    SessionExecutor exec{&db.session()};
    TGridModel model;
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard{&prompts};
    std::shared_ptr<LookupList> phases = std::make_shared<LookupList>(
        QStringLiteral("SELECT * FROM C_PHASE"), QStringLiteral("ID_PHASE"), QStringLiteral("PHASE"));

    Fixture()
    {
        // Any prompt without a scripted answer is answered Yes, so delete confirmations go through
        // unless a test scripts other answers, as the delete test does with No.
        prompts.defaultAnswer = ui::Yes;
        // The model needs its executor before it is opened, since opening, posting and deleting
        // all go through it.
        model.setExecutor(&exec);
    }
    // Voltage transformers with a phase lookup, a flag, dates and a time.
    void transformers()
    {
        // Row one fills every column the tests read. DATE_ISSUE sits on 30.12.1899, so only its
        // time of day carries meaning, and the time column stores on that same day. Row two leaves
        // the dates, MAX_LOAD and NUMBER_SERIAL NULL for the empty-cell tests.
        db.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'A')");
        db.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (2, 'B')");
        db.exec("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_PHASE, IS_STOLEN, DATE_CONTROL, DATE_ISSUE, MAX_LOAD) "
                "VALUES (1, 'TN-1', 1, 'T', TO_DATE('05.03.2021 00:00:00','DD.MM.YYYY HH24:MI:SS'), "
                "TO_DATE('30.12.1899 08:15:30','DD.MM.YYYY HH24:MI:SS'), 2.5)");
        db.exec("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_PHASE, IS_STOLEN) VALUES (2, 'TN-2', 2, 'F')");
        // Committed before the model opens, so later checks that no transaction is open see only
        // what a post left behind.
        db.session().commit();
        // ORDER BY NAME fixes row order: row 0 is TN-1 and row 1 is TN-2. Several tests rely on
        // this. A refresh after a rename reorders the rows, as the test that renames id 2 to AAA
        // shows.
        model.setSql("SELECT C_TRANS_VOLTAGE.*, C_TRANS_VOLTAGE.ROWID FROM C_TRANS_VOLTAGE ORDER BY NAME");
        // A key list makes writes find the row by key. The keyless tests call setTable with the
        // table name only.
        model.setTable("C_TRANS_VOLTAGE", {"ID_TRANS_VOLTAGE"});
        // The list order gives the model column indices the tests use: 0 name, 1 phase lookup, 2
        // flag, 3 date, 4 time, 5 number, 6 password, 7 id. A '|' in a title splits it into header
        // levels. The required-field message joins those levels with ". ".
        model.setColumns({Column::text("NAME", "Название|Трансформатора", 60).setRequired(),
                          Column::lookupOf("ID_PHASE", "Фаза", phases),
                          Column::check("IS_STOLEN", "Украден"),
                          Column::date("DATE_CONTROL", "Дата поверки"),
                          Column::time("DATE_ISSUE", "Время"),
                          Column::number("MAX_LOAD", "Допустимая нагрузка"),
                          Column::password("NUMBER_SERIAL", "Пароль|на чтение"),
                          Column::integer("ID_TRANS_VOLTAGE", "Номер").setReadOnly()});
        // The hook gives each new row the next id after the largest stored one. With ids 1 and 2
        // stored, it gives 3. An empty table yields NULL from MAX, which gives 1.
        model.onNewRecord = [this](int row) {
            db::Query q(&db.session());
            q.setSql("SELECT MAX(ID_TRANS_VOLTAGE) FROM C_TRANS_VOLTAGE");
            q.execute();
            model.setValue(row, "ID_TRANS_VOLTAGE", q.fieldIsNull(0) ? 1 : q.fieldAsInteger(0) + 1);
        };
        // Lookups are loaded before open, so the phase column can show names from its first
        // display.
        model.loadLookups();
        model.open();
    }
    QStringList table(const QString &sql) { return rows(db.session(), sql); }
};

// Fails the current test with the database's own error text when the test database could not be
// set up. Because QVERIFY2 returns from the function, this may only be used directly in a test
// slot.
#define REQUIRE(f) QVERIFY2((f).db.isValid(), qPrintable((f).db.errorString()))

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statements_data();
    void statements();
    void readsInBatches();
    void editPostsByKey();
    void insertTakesHookAndChecksRequired();
    void rejectedPostKeepsEdit();
    void cancelRestores();
    void deleteAsksAndMayBeRefused();
    void keylessRowsFoundByValues_data();
    void keylessRowsFoundByValues();
    void readOnlyDoesNotPretend();
    void cellKinds_data();
    void cellKinds();
    void parsedInput_data();
    void parsedInput();
    void passwordNeverHandedOut();
    void writePasswordMaskedInDetails();
    void lookupAcceptsListedKeysOnly();
    void lookupByKeyReadsShownNamesOnly();
    void viewPostsWhenLeavingRow();
    void editorsLeaveEmptyCellsEmpty();
    void navigatorHintsAndStates();
    void headerLevelsAndPrinting();
    void wrappedGroupTitleFitsItsLines();
};

void TestGrid::statements_data()
{
    // The row image behind every case has A=1 as key, B changed from 'x' to 'y', and C NULL before
    // and after. Inserts bind only non-null values, giving 2 binds. Updates set only the changed
    // column. Without a key, the WHERE clause matches every original value, with NULL written as
    // IS NULL and no bind: 1 set plus 2 compared values gives 3.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("binds");
    // Row: A=1 (key), B='x' -> 'y', C=NULL stays NULL.
    QTest::newRow("insert skips nulls") << QStringList{"A"} << "insert"
                                        << "INSERT INTO T (A, B)\nVALUES (:V1, :V2)" << 2;
    QTest::newRow("update by key") << QStringList{"A"} << "update"
                                   << "UPDATE T\nSET B = :V1\nWHERE A = :W1" << 2;
    QTest::newRow("update without key") << QStringList{} << "update"
                                        << "UPDATE T\nSET B = :V1\nWHERE A = :W1 AND B = :W2 AND C IS NULL" << 3;
    QTest::newRow("delete by key") << QStringList{"A"} << "delete" << "DELETE FROM T\nWHERE A = :W1" << 1;
    QTest::newRow("delete without key") << QStringList{} << "delete"
                                        << "DELETE FROM T\nWHERE A = :W1 AND B = :W2 AND C IS NULL" << 2;
}

void TestGrid::statements()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(int, binds);
    RowImage img;
    img.fields = {"A", "B", "C"};
    img.types = {db::VarType::Integer, db::VarType::String, db::VarType::Float};
    img.original = {1, "x", QVariant()};
    img.values = {1, "y", QVariant()};
    // An empty key list builds keyless statements that match a row by all its original values.
    const WriteBuilder b("T", keys);
    const Statement s = op == "insert" ? b.insert(img) : op == "update" ? b.update(img) : b.remove(img);
    QCOMPARE(s.text, text);
    QCOMPARE(s.binds.size(), binds);
    // None of the statements locate rows through the ROWID the select reads.
    QVERIFY(!s.text.contains("ROWID", Qt::CaseInsensitive));
    // Nothing changed: no statement.
    img.values = img.original;
    // An unchanged image yields empty text, so there is nothing to execute.
    QVERIFY(b.update(img).text.isEmpty());
}

void TestGrid::readsInBatches()
{
    Fixture f;
    REQUIRE(f);
    for (int i = 1; i <= 300; ++i)
        f.db.exec(QStringLiteral("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (%1, 'P%2')").arg(i).arg(i, 3, 10, QLatin1Char('0')));
    f.db.session().commit();
    f.model.setSql("SELECT C_PHASE.*, C_PHASE.ROWID FROM C_PHASE ORDER BY PHASE");
    f.model.setTable("C_PHASE", {"ID_PHASE"});
    f.model.setColumns({Column::text("PHASE", "Фаза")});
    f.model.setFetchBatch(64);
    f.model.open();
    // Opening reads only the first batch of 64.
    QCOMPARE(f.model.rowCount(), 64);
    QVERIFY(f.model.canFetchMore());
    f.model.fetchMore();
    QCOMPARE(f.model.rowCount(), 128);
    // With 128 rows read, the test expects findRow to reach P250 at row 249 anyway.
    QCOMPARE(f.model.findRow("PHASE", "P250"), 249);
    f.model.fetchAll();
    QCOMPARE(f.model.rowCount(), 300);
    QVERIFY(!f.model.canFetchMore());
    // A write while rows remain to be read does not lose them.
    f.model.setFetchBatch(10);
    f.model.open();
    QVERIFY(f.model.setData(f.model.index(0, 0), "first"));
    QVERIFY(f.model.post());
    f.model.fetchAll();
    QCOMPARE(f.model.rowCount(), 300);
}

void TestGrid::editPostsByKey()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    QCOMPARE(f.model.rowCount(), 2);
    QVERIFY(f.model.setData(f.model.index(0, 0), "TN-1a"));
    QCOMPARE(f.model.state(), TGridModel::State::Edit);
    // Column 5 is MAX_LOAD. The text "7.25" is parsed into a number before it is stored.
    QVERIFY(f.model.setData(f.model.index(0, 5), "7.25"));
    QVERIFY(f.model.post());
    QCOMPARE(f.model.state(), TGridModel::State::Browse);
    QCOMPARE(f.table("SELECT NAME, MAX_LOAD, ID_PHASE, IS_STOLEN FROM C_TRANS_VOLTAGE ORDER BY ID_TRANS_VOLTAGE"),
             (QStringList{"TN-1a|7.25|1|T", "TN-2|<null>|2|F"}));
    // A successful post commits at once, leaving no transaction open.
    QVERIFY(!f.db.session().inTransaction());   // committed at once
    QVERIFY(f.prompts.shown.isEmpty());
    // Refresh reads what the database holds.
    f.db.exec("UPDATE C_TRANS_VOLTAGE SET NAME = 'AAA' WHERE ID_TRANS_VOLTAGE = 2");
    f.db.session().commit();
    QVERIFY(f.model.refresh());
    // After the refresh, id 2 renamed AAA sorts first, so it is now row 0.
    QCOMPARE(f.model.index(0, 0).data().toString(), QString("AAA"));
    // The row was changed by someone else since it was read: not found, kept in edit.
    f.db.exec("DELETE FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 2");
    f.db.session().commit();
    QVERIFY(f.model.setData(f.model.index(0, 0), "BBB"));
    QVERIFY(!f.model.post());
    QCOMPARE(f.model.state(), TGridModel::State::Edit);
    QCOMPARE(f.prompts.shown.last().kind, QString("error"));
    QVERIFY(f.prompts.shown.last().details.startsWith("UPDATE C_TRANS_VOLTAGE"));
}

void TestGrid::insertTakesHookAndChecksRequired()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    QVERIFY(f.model.insertRecord());
    const int row = f.model.editRow();
    // insertRecord without a row appends after the two rows, and the hook has set the id to 3.
    QCOMPARE(row, 2);                            // appended
    QCOMPARE(f.model.value(row, "ID_TRANS_VOLTAGE").toInt(), 3);
    QVERIFY(!f.model.post());                    // nothing typed; the name is required
    // The message names the column by its title levels joined with ". ", not by its field name.
    QVERIFY2(f.prompts.shown.last().text.contains(QString("'Название. Трансформатора'")),
             qPrintable(f.prompts.shown.last().text));
    // Column 1 is the phase lookup, and 2 is a listed key (phase B). This starts the edit without
    // filling the required name.
    QVERIFY(f.model.setData(f.model.index(row, 1), 2));
    QVERIFY(!f.model.post());                    // something typed, the name still missing
    QCOMPARE(f.prompts.shown.last().text, QString("Поле 'Название. Трансформатора' должно иметь значение"));
    QCOMPARE(f.model.state(), TGridModel::State::Insert);
    QVERIFY(f.model.setData(f.model.index(row, 0), "TN-3"));
    QVERIFY(f.model.setData(f.model.index(row, 1), 2));
    QVERIFY(f.model.post());
    QCOMPARE(f.table("SELECT ID_TRANS_VOLTAGE, NAME, ID_PHASE FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 3"),
             QStringList{"3|TN-3|2"});
}

void TestGrid::rejectedPostKeepsEdit()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    QVERIFY(f.model.insertRecord());
    const int row = f.model.editRow();
    QVERIFY(f.model.setData(f.model.index(row, 0), "dup"));
    // Id 1 already exists, so the INSERT fails in the database rather than in the model's own
    // checks.
    f.model.setValue(row, "ID_TRANS_VOLTAGE", 1);   // a key that exists
    QVERIFY(!f.model.post());
    // The failed row stays in Insert on the same row, with the typed name still shown.
    QCOMPARE(f.model.state(), TGridModel::State::Insert);
    QCOMPARE(f.model.editRow(), row);
    QCOMPARE(f.model.index(row, 0).data().toString(), QString("dup"));
    const ui::Prompt &p = f.prompts.shown.last();
    QCOMPARE(p.kind, QString("error"));
    QVERIFY2(!p.text.isEmpty(), "the database's message");
    QVERIFY2(p.details.startsWith("INSERT INTO C_TRANS_VOLTAGE"), qPrintable(p.details));
    // Accepts the value either shown beside its bind name or inline in the statement.
    QVERIFY(p.details.contains(":V1 = 'dup'") || p.details.contains("'dup'"));
    // The failed write is rolled back, so the table still holds its two rows.
    QVERIFY(!f.db.session().inTransaction());       // rolled back
    QCOMPARE(f.table("SELECT COUNT(*) FROM C_TRANS_VOLTAGE"), QStringList{"2"});
    // Corrected, the same row posts.
    f.model.setValue(row, "ID_TRANS_VOLTAGE", 9);
    QVERIFY(f.model.post());
    QCOMPARE(f.table("SELECT NAME FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 9"), QStringList{"dup"});
}

void TestGrid::cancelRestores()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    QVERIFY(f.model.setData(f.model.index(1, 0), "changed"));
    // Cancel brings back the stored name TN-2.
    f.model.cancel();
    QCOMPARE(f.model.index(1, 0).data().toString(), QString("TN-2"));
    // A record inserted at row 0 shifts the others down. Cancel removes it again, and nothing
    // reaches the table.
    QVERIFY(f.model.insertRecord(0));
    QCOMPARE(f.model.rowCount(), 3);
    f.model.cancel();
    QCOMPARE(f.model.rowCount(), 2);
    QCOMPARE(f.table("SELECT COUNT(*) FROM C_TRANS_VOLTAGE"), QStringList{"2"});
}

void TestGrid::deleteAsksAndMayBeRefused()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    // The first prompt gets No, so the delete is refused after the confirmation.
    f.prompts.answers = {ui::No};
    QVERIFY(!f.model.deleteRecord(0));
    QCOMPARE(f.prompts.shown.last().text, QString("Удалить запись?"));
    // A non-empty text from the hook refuses the delete and is shown as the message.
    f.model.beforeDelete = [](int) { return QStringLiteral("занято"); };
    QVERIFY(!f.model.deleteRecord(0));
    QCOMPARE(f.prompts.shown.last().text, QString("занято"));
    f.model.beforeDelete = nullptr;
    // With the hook cleared and the default Yes answer, row 0 (TN-1) is deleted.
    QVERIFY(f.model.deleteRecord(0));
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(f.table("SELECT NAME FROM C_TRANS_VOLTAGE"), QStringList{"TN-2"});
}

void TestGrid::keylessRowsFoundByValues_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("update one of two equal rows") << false;
    QTest::newRow("delete one of two equal rows") << true;
}

void TestGrid::keylessRowsFoundByValues()
{
    QFETCH(bool, deleting);
    Fixture f;
    REQUIRE(f);
    // Two identical rows and one distinct row. Without a key, a write can only match rows by their
    // values, so both equal rows match the same WHERE clause. The test expects only one of them to
    // change or go.
    f.db.exec("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (1, 10, 2, 20)");
    f.db.exec("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (1, 10, 2, 20)");
    f.db.exec("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (3, 30, 4, 40)");
    f.db.session().commit();
    // The statement is written in a different letter case and spacing than the other tests. ORDER
    // BY ID_COUNT_TO puts the two equal rows at 0 and 1 and the distinct row at 2.
    f.model.setSql("select RETR_ASDU.*, RETR_ASDU.rowid   from RETR_ASDU\norder by ID_COUNT_TO");
    f.model.setTable("RETR_ASDU");
    // Only ASDU_FROM is shown, yet the WHERE clause still has to match the hidden columns too.
    f.model.setColumns({Column::integer("ASDU_FROM", "ASDU")});
    f.model.open();
    if (deleting) {
        QVERIFY(f.model.deleteRecord(0));
        // One of the two tens remains.
        QCOMPARE(f.table("SELECT ASDU_FROM FROM RETR_ASDU ORDER BY ASDU_FROM"), (QStringList{"10", "30"}));
    } else {
        QVERIFY(f.model.setData(f.model.index(0, 0), "11"));
        QVERIFY(f.model.post());
        // Only one of the equal rows became 11.
        QCOMPARE(f.table("SELECT ASDU_FROM FROM RETR_ASDU ORDER BY ASDU_FROM"), (QStringList{"10", "11", "30"}));
        // The single row: a plain update.
        QVERIFY(f.model.setData(f.model.index(2, 0), "31"));
        QVERIFY(f.model.post());
        QCOMPARE(f.table("SELECT ASDU_FROM FROM RETR_ASDU ORDER BY ASDU_FROM"), (QStringList{"10", "11", "31"}));
    }
}

// A password field the grid does not show (PASSWORD_W) is masked in the
// error details as well, where the keyless row is found by all its values.
void TestGrid::writePasswordMaskedInDetails()
{
    Fixture f;
    REQUIRE(f);
    f.db.exec("INSERT INTO C_COUNTS (ID_COUNT, NAME, PASSWORD_, PASSWORD_W) VALUES (1, 'A', 'rd-secret', 'wr-secret')");
    f.db.session().commit();
    f.model.setSql("SELECT C_COUNTS.*, C_COUNTS.ROWID FROM C_COUNTS");
    f.model.setTable("C_COUNTS");
    f.model.setColumns({Column::text("NAME", "Название", 40), Column::password("PASSWORD_", "Пароль", 20)});
    f.model.open();
    QVERIFY(f.model.setData(f.model.index(0, 0), "B"));
    // The fault switch makes the post fail so the error details are shown. It is cleared right
    // after so later statements on the session run normally.
    db::testing::failWriteStatement(f.db.session(), 1);
    QVERIFY(!f.model.post());
    db::testing::clearFailure(f.db.session());
    const QString details = f.prompts.shown.last().details;
    // The keyless WHERE clause lists PASSWORD_W although the grid never shows it, yet neither
    // stored password appears in the text.
    QVERIFY2(details.contains("PASSWORD_W = :"), qPrintable(details));
    QVERIFY2(!details.contains("wr-secret") && !details.contains("rd-secret"), qPrintable(details));
}

void TestGrid::readOnlyDoesNotPretend()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    // With the executor not writable, the model reports itself read-only.
    f.exec.writable = false;
    QVERIFY(f.model.isReadOnly());
    // No editable or checkable flags, so views offer no editor or check box.
    QVERIFY(!(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!(f.model.flags(f.model.index(0, 2)) & Qt::ItemIsUserCheckable));
    // A refused setData leaves the model in Browse rather than entering an edit it cannot post.
    QVERIFY(!f.model.setData(f.model.index(0, 0), "x"));
    QCOMPARE(f.model.state(), TGridModel::State::Browse);
    QVERIFY(!f.model.insertRecord());
    QVERIFY(!f.model.deleteRecord(0));
    // The refusal is explained with a read-only message.
    QVERIFY(f.prompts.shown.last().text.contains("только для чтения"));
    // Writes switched off while a row was in edit: the post refuses and the row stays.
    f.exec.writable = true;
    QVERIFY(f.model.setData(f.model.index(0, 0), "x"));
    f.exec.writable = false;
    QVERIFY(!f.model.post());
    QVERIFY(f.model.isEditing());
    QCOMPARE(f.table("SELECT NAME FROM C_TRANS_VOLTAGE ORDER BY NAME"), (QStringList{"TN-1", "TN-2"}));
}

void TestGrid::cellKinds_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("stored");
    // Row 0 holds phase 1 'A', flag 'T', date 05.03.2021, time 08:15:30 and load 2.5. The flag
    // shows no text, only a check state. A date is stored at midnight, and a time is stored on
    // 30.12.1899.
    QTest::newRow("lookup shows the name") << 1 << "A" << QVariant(2) << "2";
    QTest::newRow("check") << 2 << "" << QVariant(int(Qt::Unchecked)) << "F";
    QTest::newRow("date") << 3 << "05.03.2021" << QVariant("07.04.2022") << "07.04.2022 00:00:00";
    QTest::newRow("time of day") << 4 << "08:15:30" << QVariant("23:59:58") << "30.12.1899 23:59:58";
    QTest::newRow("number with a point") << 5 << "2.5" << QVariant("0.125") << "0.125";
}

void TestGrid::cellKinds()
{
    QFETCH(int, column);
    QFETCH(QString, display);
    QFETCH(QVariant, input);
    QFETCH(QString, stored);
    Fixture f;
    REQUIRE(f);
    f.transformers();
    const QModelIndex ix = f.model.index(0, column);
    QCOMPARE(ix.data().toString(), display);
    // Flag cells are set through the check-state role, all others through the edit role.
    const int role = f.model.column(column).kind == Kind::Check ? Qt::CheckStateRole : Qt::EditRole;
    if (role == Qt::CheckStateRole)
        QCOMPARE(ix.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(f.model.setData(ix, input, role));
    QVERIFY(f.model.post());
    const QString field = f.model.column(column).field;
    const QStringList got = f.table(QStringLiteral("SELECT %1 FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 1").arg(field));
    QCOMPARE(got, QStringList{stored});
    // Bad input is refused with a message, nothing changes.
    if (f.model.column(column).kind == Kind::Number) {
        QVERIFY(!f.model.setData(ix, "1,5"));
        QVERIFY(f.prompts.shown.last().text.contains("1,5"));
        QVERIFY(!f.model.isEditing());
    }
}

void TestGrid::parsedInput_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("input");
    // In this table the comma is refused, and so are nan, inf, fractions in integers, integers out
    // of range, 31 February and hour 25. Accepted dates get two-digit day and month, and times get
    // seconds.
    QTest::addColumn<QString>("shown");   // empty: refused
    const int I = int(Kind::Integer), N = int(Kind::Number), D = int(Kind::Date), T = int(Kind::Time);
    QTest::newRow("number") << N << "-12.75" << "-12.75";
    QTest::newRow("comma is no decimal separator") << N << "1,5" << "";
    QTest::newRow("not a number") << N << "nan" << "";
    QTest::newRow("infinite") << N << "inf" << "";
    QTest::newRow("integer") << I << "42" << "42";
    QTest::newRow("fraction in an integer") << I << "4.5" << "";
    QTest::newRow("integer out of range") << I << "1e30" << "";
    QTest::newRow("date") << D << "1.2.2024" << "01.02.2024";
    QTest::newRow("bad date") << D << "31.02.2024" << "";
    QTest::newRow("time") << T << "7:05" << "07:05:00";
    QTest::newRow("bad time") << T << "25:00:00" << "";
}

void TestGrid::parsedInput()
{
    QFETCH(int, kind);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    Column c;
    c.kind = Kind(kind);
    QVariant out;
    QString error;
    // The column carries only its kind here. On failure the error text must quote the input.
    const bool ok = parseInput(c, input, out, error);
    QCOMPARE(ok, !shown.isEmpty());
    if (ok)
        QCOMPARE(displayText(c, out), shown);
    else
        QVERIFY(error.contains(input));
}

void TestGrid::passwordNeverHandedOut()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    const int col = f.model.columnOfField("NUMBER_SERIAL");
    f.db.exec("UPDATE C_TRANS_VOLTAGE SET NUMBER_SERIAL = 'secret1' WHERE ID_TRANS_VOLTAGE = 1");
    f.db.session().commit();
    f.model.refresh();
    const QModelIndex ix = f.model.index(0, col);
    // The stored password is shown only as the mask. The edit role is empty, so an editor never
    // receives the stored text.
    QCOMPARE(ix.data().toString(), MaskedPassword);
    QCOMPARE(ix.data(Qt::EditRole).toString(), QString());
    // Row two has no password and shows an empty cell, not the mask.
    QCOMPARE(f.model.index(1, col).data().toString(), QString());   // none set
    // An empty editor means "unchanged", so the stored password stays and no edit starts.
    QVERIFY(!f.model.setData(ix, ""));                              // empty editor: unchanged
    QVERIFY(f.model.setData(ix, "newpass"));
    QVERIFY(f.model.post());
    QCOMPARE(f.table("SELECT NUMBER_SERIAL FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 1"), QStringList{"newpass"});
    // A failing post's details mask it too.
    f.model.setData(ix, "another");
    // Moving row 0 to key 2, which TN-2 already holds, is expected to make the post fail. Its
    // details must contain neither the new nor the stored password.
    f.model.setValue(0, "ID_TRANS_VOLTAGE", 2);
    QVERIFY(!f.model.post());
    QVERIFY(!f.prompts.shown.last().details.contains("another"));
    QVERIFY(!f.prompts.shown.last().details.contains("newpass"));
}

void TestGrid::lookupAcceptsListedKeysOnly()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    // 77 is not among the listed phase keys, so it is refused without starting an edit.
    QVERIFY(!f.model.setData(f.model.index(0, 1), 77));
    QVERIFY(!f.model.isEditing());
    // An empty value is accepted. It stores NULL and shows as an empty cell.
    QVERIFY(f.model.setData(f.model.index(0, 1), QVariant()));   // emptied
    QVERIFY(f.model.post());
    QCOMPARE(f.table("SELECT ID_PHASE FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 1"), QStringList{"<null>"});
    QCOMPARE(f.model.index(0, 1).data().toString(), QString());
}

void TestGrid::viewPostsWhenLeavingRow()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    TDBGrid view;
    view.setGridModel(&f.model);
    view.resize(600, 300);
    view.setCurrentIndex(f.model.index(0, 0));
    QVERIFY(f.model.setData(f.model.index(0, 0), "moved"));
    // Leaving the row in edit posts it, and the model returns to Browse.
    view.setCurrentIndex(f.model.index(1, 0));
    QCOMPARE(f.model.state(), TGridModel::State::Browse);
    QCOMPARE(f.table("SELECT NAME FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = 1"), QStringList{"moved"});
    // A post that fails keeps the cursor on the row in edit.
    QVERIFY(f.model.setData(f.model.index(1, 0), ""));
    QCOMPARE(f.model.editRow(), 1);
    view.setCurrentIndex(f.model.index(0, 0));
    QCOMPARE(view.currentRow(), 1);
    QVERIFY(f.model.isEditing());
    view.cancelRecord();
    QCOMPARE(f.model.index(1, 0).data().toString(), QString("TN-2"));
    // Refresh returns to the row that was current.
    view.setCurrentIndex(f.model.index(1, 3));
    QVERIFY(view.refreshData());
    QCOMPARE(f.model.index(view.currentRow(), 0).data().toString(), QString("TN-2"));   // now first by name
    QCOMPARE(view.currentRow(), 0);
    QCOMPARE(view.currentIndex().column(), 3);
    // A value typed into a cell editor goes with its row when the cursor leaves it ...
    view.show();
    // The id is taken before editing so the stored row can be found whatever its position.
    const QVariant id0 = f.model.value(0, "ID_TRANS_VOLTAGE");
    view.setCurrentIndex(f.model.index(0, 5));
    view.edit(f.model.index(0, 5));
    auto *editor = view.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The text is typed into the open editor but not committed. Moving the cursor must commit it
    // and post the row.
    editor->setText("9.5");
    view.setCurrentIndex(f.model.index(1, 5));
    QCOMPARE(view.currentRow(), 1);
    QVERIFY(!f.model.isEditing());
    QCOMPARE(f.table("SELECT MAX_LOAD FROM C_TRANS_VOLTAGE WHERE ID_TRANS_VOLTAGE = " + id0.toString()), QStringList{"9.5"});
    // ... and with the post button while the editor is still open.
    view.edit(f.model.index(1, 0));
    editor = nullptr;
    // More than one line edit may be a child of the viewport, so the visible one is taken.
    for (QLineEdit *e : view.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible()) editor = e;
    QVERIFY(editor);
    editor->setText("typed");
    // postRecord must first commit the open editor, then post and close it.
    QVERIFY(view.postRecord());
    QVERIFY(!view.isEditingCell());
    QCOMPARE(f.model.index(1, 0).data().toString(), QString("typed"));
    QCOMPARE(f.table("SELECT COUNT(*) FROM C_TRANS_VOLTAGE WHERE NAME = 'typed'"), QStringList{"1"});
}

void TestGrid::editorsLeaveEmptyCellsEmpty()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    TDBGrid view;
    view.setGridModel(&f.model);
    view.resize(700, 300);
    view.show();
    // Opening and leaving the date editor of an empty cell sets no date.
    const int row = f.model.findRow("NAME", "TN-2");
    const QModelIndex date = f.model.index(row, 3);
    view.setCurrentIndex(date);
    // Opening and closing the date editor on an empty cell must not write a default date.
    view.edit(date);
    QVERIFY(view.isEditingCell());
    QVERIFY(view.postRecord());
    QVERIFY(!f.model.isEditing());
    QCOMPARE(f.table("SELECT DATE_CONTROL FROM C_TRANS_VOLTAGE WHERE NAME = 'TN-2'"), QStringList{"<null>"});
    // A value stored more precisely than shown is not changed by an editor
    // that hands the shown text back.
    f.db.exec("UPDATE C_TRANS_VOLTAGE SET MAX_LOAD = 0.1 + 0.2, DATE_CONTROL = SYSDATE WHERE NAME = 'TN-2'");
    f.db.session().commit();
    QVERIFY(f.model.refresh());
    for (int col : {3, 5}) {
        const QModelIndex ix = f.model.index(row, col);
        QVERIFY(f.model.setData(ix, ix.data(Qt::EditRole)));
        QVERIFY(f.model.setData(ix, ix.data(Qt::DisplayRole)));
        QVERIFY2(!f.model.isEditing(), qPrintable(f.model.column(col).title));
    }
    // Delete empties a cell; flags keep their value.
    view.setCurrentIndex(f.model.index(row, 5));
    // The cell is given a value first, so that Delete below has something to empty.
    f.model.setData(f.model.index(row, 5), "3");
    QVERIFY(view.postRecord());
    // Delete starts an edit with the cell emptied, and the post stores NULL.
    QTest::keyClick(&view, Qt::Key_Delete);
    QVERIFY(f.model.isEditing());
    QVERIFY(view.postRecord());
    QCOMPARE(f.table("SELECT MAX_LOAD FROM C_TRANS_VOLTAGE WHERE NAME = 'TN-2'"), QStringList{"<null>"});
    view.setCurrentIndex(f.model.index(row, 2));
    // On the flag column, Delete changes nothing and starts no edit.
    QTest::keyClick(&view, Qt::Key_Delete);
    QVERIFY(!f.model.isEditing());
}

void TestGrid::navigatorHintsAndStates()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    TDBGrid view;
    view.setGridModel(&f.model);
    TDBNavigator nav;
    nav.setGrid(&view);
    const QStringList hints{"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись",
                            "Вставить запись", "Удалить запись", "Редактировать запись", "Сохранить изменения",
                            "Отменить изменения", "Обновить данные"};
    const TDBNavigator::Button ids[] = {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                        TDBNavigator::nbLast, TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                        TDBNavigator::nbEdit, TDBNavigator::nbPost, TDBNavigator::nbCancel,
                                        TDBNavigator::nbRefresh};
    // The ten hints are expected in the same order as the button ids above.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(nav.button(ids[i])->toolTip(), hints[i]);
    view.setCurrentIndex(f.model.index(0, 0));
    // In Browse on the first row, Post is off and Next is on.
    QVERIFY(!nav.button(TDBNavigator::nbPost)->isEnabled());
    QVERIFY(nav.button(TDBNavigator::nbNext)->isEnabled());
    nav.click(TDBNavigator::nbInsert);
    QVERIFY(nav.button(TDBNavigator::nbPost)->isEnabled());
    QVERIFY(nav.button(TDBNavigator::nbCancel)->isEnabled());
    nav.click(TDBNavigator::nbCancel);
    QCOMPARE(f.model.rowCount(), 2);
    nav.click(TDBNavigator::nbLast);
    // On the last row, Next turns off.
    QCOMPARE(view.currentRow(), 1);
    QVERIFY(!nav.button(TDBNavigator::nbNext)->isEnabled());
    // With writes off, the three buttons that would change data are disabled.
    f.exec.writable = false;
    f.model.setReadOnly(false);   // re-evaluates
    for (auto b : {TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit})
        QVERIFY(!nav.button(b)->isEnabled());
}

// A group title wider than its columns wraps, and its level takes the
// lines it needs; the header grows with it and shrinks when widened.
void TestGrid::wrappedGroupTitleFitsItsLines()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    // The shared text before '|' forms one group title over columns 1 and 2. The text after it
    // forms their own titles, giving two header levels.
    const QString group = QStringLiteral("Значение потерь напряжения от ТН до устройства|");
    f.model.setColumns({Column::text("NAME", "Название", 60), Column::number("ID_PHASE", group + "Допустимое"),
                        Column::number("ID_POINT", group + "Измеренное")});
    f.model.refresh();
    TDBGrid view;
    view.setGridModel(&f.model);
    auto *header = qobject_cast<TGroupHeader *>(view.horizontalHeader());
    // Height of a one-line level: one font line plus 6.
    const int line = view.fontMetrics().height() + 6;
    view.setColumnWidth(1, 80);
    view.setColumnWidth(2, 80);
    const QList<int> narrow = header->levelHeights();
    QCOMPARE(narrow.size(), 2);
    // At 80 pixels per column, the group title wraps to at least two lines, and the header's size
    // hint is the sum of its levels.
    QVERIFY2(narrow.at(0) >= 2 * view.fontMetrics().height() + 6, qPrintable(QString::number(narrow.at(0))));
    QCOMPARE(header->sizeHint().height(), narrow.at(0) + narrow.at(1));
    // Widened to 400 each, the title fits on one line again, and the level shrinks back.
    view.setColumnWidth(1, 400);
    view.setColumnWidth(2, 400);
    QCOMPARE(header->levelHeights().at(0), line);
    QVERIFY(header->minimumHeight() <= header->sizeHint().height());
}

// Records what the printer writes, to check texts without reading a PDF.
void TestGrid::headerLevelsAndPrinting()
{
    Fixture f;
    REQUIRE(f);
    f.transformers();
    // Every row gets a password, so any printed password text would show up in the checks.
    f.db.exec("UPDATE C_TRANS_VOLTAGE SET NUMBER_SERIAL = 'topsecret'");
    f.db.session().commit();
    f.model.refresh();
    TDBGrid view;
    view.setGridModel(&f.model);
    auto *header = qobject_cast<TGroupHeader *>(view.horizontalHeader());
    QVERIFY(header);
    QCOMPARE(header->levels(), 2);
    QVERIFY(header->sizeHint().height() >= 2 * view.fontMetrics().height());
    // The page header text for page 3 has this exact form.
    QCOMPARE(TGridPrinter().pageHeaderText(3), QString("Page. 3"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("grid.pdf");
    view.printTitle = "Трансформаторы";
    QCOMPARE(view.printToPdf(pdf), 1);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file only has to begin as a PDF. Its compressed content is not searched.
    QVERIFY(bytes.startsWith("%PDF"));
    // Qt writes page content compressed; the password text must not be in
    // the document even so (it is not printed at all): check the recorded texts.
    TGridPrinter printer;
    QStringList texts;
    printer.Title = "T";
    QPrinter out(QPrinter::HighResolution);
    out.setOutputFormat(QPrinter::PdfFormat);
    out.setOutputFileName(dir.filePath("again.pdf"));
    // The printer records each text it draws into this list, so the checks read plain strings.
    printer.trace = &texts;
    QCOMPARE(printer.Print(&view, &out), 1);
    QVERIFY(texts.contains("Page. 1"));
    QVERIFY(texts.contains("Трансформатора"));
    QVERIFY(texts.contains("TN-1"));
    // The set flag of TN-1 prints as the word "Да".
    QVERIFY(texts.contains("Да"));
    QVERIFY(!texts.join(' ').contains("topsecret"));
    // Neither the password column's lower title level, its value nor its mask is printed.
    QVERIFY(!texts.contains("на чтение"));
    QVERIFY(!texts.contains(MaskedPassword));
}

// A list read key by key: names of shown keys only, the whole list when an
// editor asks for it, and a reload forgets what was read.
void TestGrid::lookupByKeyReadsShownNamesOnly()
{
    TestDb db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    for (int i = 1; i <= 5; ++i)
        db.exec(QStringLiteral("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (%1, 'P%1')").arg(i));
    // Without ORDER BY a server may return an updated row last.
    LookupList list(QStringLiteral("SELECT * FROM C_PHASE ORDER BY ID_PHASE"), QStringLiteral("ID_PHASE"),
                    QStringLiteral("PHASE"));
    // Set before loading, so names are read per key as they are asked for, not as a whole list.
    list.byKey = true;
    list.load(db.session());
    QVERIFY(list.isLoaded());
    QCOMPARE(list.nameOf(3), QStringLiteral("P3"));
    // The key's text finds the same entry as the number. Absent and null keys both give an empty
    // name.
    QCOMPARE(list.nameOf(QStringLiteral("4")), QStringLiteral("P4"));   // the key's text finds it too
    QCOMPARE(list.nameOf(9), QString());                               // absent
    QCOMPARE(list.nameOf(QVariant()), QString());
    db.exec("UPDATE C_PHASE SET PHASE = 'changed' WHERE ID_PHASE = 3");
    // A name read once is kept, so the update is not seen yet.
    QCOMPARE(list.nameOf(3), QStringLiteral("P3"));                     // read once
    // Asking for the count reads the whole list in ID_PHASE order. That brings in the changed name
    // and puts key 5 at index 4.
    QCOMPARE(list.count(), 5);                                          // the editor's list: all of it
    QCOMPARE(list.nameOf(3), QStringLiteral("changed"));
    QCOMPARE(list.indexOfKey(5), 4);
    // A reload forgets the names already read, so the next lookup by key sees the latest value.
    list.load(db.session());                                            // a reload reads anew, by key
    db.exec("UPDATE C_PHASE SET PHASE = 'again' WHERE ID_PHASE = 3");
    QCOMPARE(list.nameOf(3), QStringLiteral("again"));
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
