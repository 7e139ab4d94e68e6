// The device command window on an embedded database: the version choice,
// commands numbered by the first gap over all versions, formulas, profile
// commands with their times, telecontrol keys, rows discarded at post, the
// group copy, insert and delete, and the refusal to delete a used command
// or profile; with mirroring on, both servers hold the same rows.

#include "comm/win_countform.h"
#include "support/gridtestfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

namespace {

// Seeds the catalogue on both servers through execBoth. It adds three versions (5, 102 and 7) and
// commands 1 and 2 under version 5 and 4 under version 102, which leaves 3 as the first gap. It
// adds three formulas, all on command 1 of version 5, and two profiles. Profile 1 links command 1
// (version 5) and command 4 (version 102). The one telecontrol key is 3, under version 7. The
// tests below rely on these exact keys.
void addCatalogue(GridFixture &f)
{
    for (const char *sql : {
             "INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (5, 'Меркурий 230')",
             "INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (102, 'СЭТ-4ТМ')",
             "INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (7, 'КТМС-М')",
             "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND) VALUES (1, 'Энергия активная прием', 'A+', 195)",
             "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND) VALUES (2, 'Энергия активная отдача', 'A-', 195)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (1, 'Текущие', '1 CUR', 5)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (2, 'Профиль', '2 LP~', 5)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (4, 'Текущие', '1 CUR', 102)",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, REZ, N_ID, ID_COUNT_TYPE) VALUES (1, 'A+', 'D[0..3]', 0, 1, 5)",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, REZ, N_ID, ID_COUNT_TYPE) VALUES (1, 'A-', 'D[4..7]', 0, 2, 5)",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, REZ, N_ID, ID_COUNT_TYPE) VALUES (1, 'R+', 'D[8..11]', 0, 3, 5)",
             "INSERT INTO C_PROFIL_COMMAND (ID_PROFIL_COMMAND, NAME) VALUES (1, 'Каждые 30 минут')",
             "INSERT INTO C_PROFIL_COMMAND (ID_PROFIL_COMMAND, NAME) VALUES (2, 'Сутки')",
             "INSERT INTO C_PROFIL_TOOLS (ID_PROFIL_COMMAND, ID_COMMANDER, T_SEC) VALUES (1, 1, '1')",
             "INSERT INTO C_PROFIL_TOOLS (ID_PROFIL_COMMAND, ID_COMMANDER, T_SEC) VALUES (1, 4, '2')",
             "INSERT INTO C_COMMANDER_TU (ID_C_COMMANDER_TU, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (3, 'Вкл', '0 C0 1 1 1', 7)",
         })
        f.execBoth(QString::fromUtf8(sql));
}

// Calls fetchAll first so that rowCount covers every row the model can load, then returns the
// field's text for each row in model order.
QStringList values(grid::TGridModel &m, const QString &field)
{
    QStringList out;
    m.fetchAll();
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.value(r, field).toString();
    return out;
}

// Each query has an ORDER BY, so the rows of the two servers can be compared list against list
// whatever order they are stored in.
const char *kTables[] = {
    "SELECT ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE FROM C_COMMANDER ORDER BY 1",
    "SELECT IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE FROM C_COM_FORMULA ORDER BY 1, 4, 5",
    "SELECT ID_PROFIL_COMMAND, ID_COMMANDER, T_SEC FROM C_PROFIL_TOOLS ORDER BY 1, 2",
    "SELECT ID_PROFIL_COMMAND, NAME FROM C_PROFIL_COMMAND ORDER BY 1",
    "SELECT ID_C_COMMANDER_TU, NAME, ID_COUNT_TYPE FROM C_COMMANDER_TU ORDER BY 1",
};

// For each catalogue table, requires the reserve connection to return exactly the rows of the main
// one; a mismatch in any table fails the calling test at that point.
void compareServers(GridFixture &f)
{
    for (const char *sql : kTables)
        QCOMPARE(f.reserveRows(QString::fromLatin1(sql)), f.rows(QString::fromLatin1(sql)));
}

} // namespace

// Ends the current test with the fixture's own error text when the fixture did not come up, so
// later steps never run on a broken database.
#define REQUIRE_FIXTURE(f) QVERIFY2((f).ok(), qPrintable((f).error))

// QtTest runs each private slot as a test function; groupDelete_data supplies the rows that
// groupDelete is run once for.
class TestWinCountForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutVersion();
    void versionChoice();
    void commandsAndFormulas();
    void profilesAndTelecontrol();
    void groupCopyAndPaste();
    void groupDelete_data();
    void groupDelete();
    void usedProfileNotDeleted();
};

// With no version chosen, the combo already lists the three seeded versions but selects none, and
// the command model is open but empty.
void TestWinCountForm::withoutVersion()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    TCountTForm_ w;
    QCOMPARE(w.windowTitle(), QString("Настойка команд и обработки данных для устройств"));
    QCOMPARE(w.DBLookupComboBox1->count(), 3);
    QCOMPARE(w.DBLookupComboBox1->currentIndex(), -1);
    QVERIFY(w.odsCommander->isActive());
    QCOMPARE(w.odsCommander->rowCount(), 0);
    // The two refusals each add one prompt, so the count of 2 checked after the telecontrol insert
    // proves that the third refusal showed nothing.
    QVERIFY(!w.DBGridEh3->insertRecord());
    QCOMPARE(f.prompts.shown.last().text, QString("Невозможно ввести данные не зная версии ПО"));
    QVERIFY(!w.DBGridEh4->insertRecord());
    QCOMPARE(f.prompts.shown.last().text, QString("Невозможно ввести формулу не зная версии ПО"));
    QCOMPARE(f.prompts.shown.size(), 2);
    QVERIFY(!w.DBGridEh5->insertRecord());
    QCOMPARE(f.prompts.shown.size(), 2);   // telecontrol: refused silently
}

// Choosing version 5 lists only its commands (1 and 2) but every profile, and makes the first
// profile and the first command current.
void TestWinCountForm::versionChoice()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(5));
    QCOMPARE(values(*w.odsCommander, "NAME"), (QStringList{"Текущие", "Профиль"}));
    QCOMPARE(values(*w.odsProfil, "NAME"), (QStringList{"Каждые 30 минут", "Сутки"}));
    QCOMPARE(w.currentProfile(), 1);
    // The profile's commands of this version only, named by the command.
    QCOMPARE(values(*w.odsProfilTools, "ID_COMMANDER"), QStringList{"1"});
    // Column 0 of the profile tools shows the command's name rather than its key 1.
    QCOMPARE(w.odsProfilTools->index(0, 0).data().toString(), QString("Текущие"));
    QCOMPARE(w.currentCommand(), 1);
    QCOMPARE(values(*w.odsFormula, "PARMETER"), (QStringList{"A+", "A-", "R+"}));
    // Column 1 of the formulas shows the full parameter name whose LITTLE_NAME matches the stored
    // 'A+'.
    QCOMPARE(w.odsFormula->index(0, 1).data().toString(), QString("Энергия активная прием"));
    // Profile 2 (row 1) has no links in the seed, so moving to it empties the tools.
    w.DBGridEh1->setCurrentRow(1);
    QCOMPARE(w.odsProfilTools->rowCount(), 0);
    // All seeded formulas belong to command 1, so moving to command 2 (row 1) empties the formula
    // list.
    w.DBGridEh3->setCurrentRow(1);
    QCOMPARE(w.odsFormula->rowCount(), 0);
    // Version 7 has no rows in C_COMMANDER, only the telecontrol key 3.
    QVERIFY(w.chooseVersion(7));
    QCOMPARE(w.odsCommander->rowCount(), 0);
    QCOMPARE(values(*w.odsCommanderTU, "NAME"), QStringList{"Вкл"});
    // None of these version or row changes shows a prompt.
    QVERIFY(f.prompts.shown.isEmpty());
}

// A new command takes the first free number over all versions; an empty
// one is not stored; its formulas follow it. Mirroring on.
void TestWinCountForm::commandsAndFormulas()
{
    GridFixture f(true);
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(102));
    grid::TGridModel &c = *w.odsCommander;
    QVERIFY(w.DBGridEh3->insertRecord());
    // Keys 1, 2 and 4 are taken across versions 5 and 102, so the proposed key is the gap 3,
    // although version 102 itself owns only 4.
    QCOMPARE(c.value(c.editRow(), "ID_COMMANDER").toInt(), 3);
    // Nothing typed: the post drops the row.
    QVERIFY(w.DBGridEh3->postRecord());
    // Only command 4 of version 102 is still listed, and the table still holds its 3 seeded rows.
    QCOMPARE(c.rowCount(), 1);
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COMMANDER"), QStringList{"3"});
    QVERIFY(w.DBGridEh3->insertRecord());
    // Only NAME and COMMANDA (columns 0 and 1) are typed; the stored row below shows that the
    // window fills in the key 3 and the chosen version 102.
    QVERIFY(c.setData(c.index(c.editRow(), 0), "Журнал"));
    QVERIFY(c.setData(c.index(c.editRow(), 1), "3 EVT~"));
    // On failure, prints every prompt shown so far so the reason for the refused post is visible.
    QVERIFY2(w.DBGridEh3->postRecord(), qPrintable(f.shownTexts().join('\n')));
    QCOMPARE(f.rows("SELECT ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE FROM C_COMMANDER WHERE ID_COMMANDER = 3"),
             QStringList{"3|Журнал|3 EVT~|102"});
    // The next one goes after the largest (1, 2, 3, 4 are taken).
    QVERIFY(w.DBGridEh3->insertRecord());
    // With 3 now used, keys 1 to 4 have no gap, so the proposal is the largest plus one: 4 + 1 =
    // 5.
    QCOMPARE(c.value(c.editRow(), "ID_COMMANDER").toInt(), 5);
    // Cancelled so that key 5 is never stored and the later server comparison sees only posted
    // rows.
    w.DBGridEh3->cancelRecord();
    // Formulas of the new command.
    w.DBGridEh3->setCurrentRow(c.findRow("ID_COMMANDER", 3));
    QCOMPARE(w.currentCommand(), 3);
    grid::TGridModel &fm = *w.odsFormula;
    // Columns 0, 2 and 3 take PARMETER, FORMULA_COUNT and N_ID; IDCOMMAND comes from the current
    // command 3 and the version from the chosen 102, as the stored row "3|A+|E[0..1]|1|102" shows.
    QVERIFY(w.DBGridEh4->insertRecord());
    QVERIFY(fm.setData(fm.index(fm.editRow(), 0), "A+"));
    QVERIFY(fm.setData(fm.index(fm.editRow(), 2), "E[0..1]"));
    QVERIFY(fm.setData(fm.index(fm.editRow(), 3), 1));
    QVERIFY(w.DBGridEh4->postRecord());
    // After the post, the lookup shows the full name for 'A+'.
    QCOMPARE(fm.index(0, 1).data().toString(), QString("Энергия активная прием"));
    QVERIFY(w.DBGridEh4->insertRecord());
    QVERIFY(w.DBGridEh4->postRecord());   // empty: dropped
    QCOMPARE(f.rows("SELECT IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE FROM C_COM_FORMULA WHERE IDCOMMAND = 3"),
             QStringList{"3|A+|E[0..1]|1|102"});
    // Edit and delete a formula.
    QVERIFY(fm.setData(fm.index(0, 2), "E[0..3]"));
    QVERIFY(w.DBGridEh4->postRecord());
    QCOMPARE(f.rows("SELECT FORMULA_COUNT FROM C_COM_FORMULA WHERE IDCOMMAND = 3"), QStringList{"E[0..3]"});
    w.DBGridEh4->setCurrentRow(0);
    // Unlike commands, formulas can be deleted from their grid.
    QVERIFY(w.DBGridEh4->deleteRecord());
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COM_FORMULA WHERE IDCOMMAND = 3"), QStringList{"0"});
    // Commands are not deleted from the grid.
    QVERIFY(!w.DBGridEh3->deleteRecord());
    // Every post and delete above has committed; no transaction is left open.
    QVERIFY(!f.base->ADatabase.inTransaction());
    compareServers(f);
}

void TestWinCountForm::profilesAndTelecontrol()
{
    GridFixture f(true);
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(5));
    // A profile command at 00:00:00 (or without a time) is stored with 1e-7 of a day.
    grid::TGridModel &t = *w.odsProfilTools;
    QVERIFY(w.DBGridEh2->insertRecord());
    // The new link takes the current profile 1 as its ID_PROFIL_COMMAND without it being typed.
    QCOMPARE(t.value(t.editRow(), "ID_PROFIL_COMMAND").toInt(), 1);
    QVERIFY(t.setData(t.index(t.editRow(), 0), 2));   // "Профиль"
    QVERIFY(t.setData(t.index(t.editRow(), 1), "00:00:00"));
    QVERIFY(t.setData(t.index(t.editRow(), 2), "00:30:00"));
    QVERIFY(t.setData(t.index(t.editRow(), 4), "2"));
    QVERIFY2(w.DBGridEh2->postRecord(), qPrintable(f.shownTexts().join('\n')));
    // Exactly one row of command 2 exists, so the query below reads the row just posted.
    const QStringList days = f.rows("SELECT TIME_OFFSET, TIME_INTERVAL, TIME_DELTA FROM C_PROFIL_TOOLS WHERE ID_COMMANDER = 2");
    QCOMPARE(days.size(), 1);
    {
        // The columns are read through a query on the main database as dates, so their day numbers
        // can be checked rather than their text.
        db::Query q(&f.base->ADatabase);
        q.setSql("SELECT TIME_OFFSET, TIME_INTERVAL, TIME_DELTA FROM C_PROFIL_TOOLS WHERE ID_COMMANDER = 2");
        q.execute();
        // 1e-7 of a day is bound; a date column keeps whole seconds, so the
        // row holds the first moment of the day rather than nothing.
        for (int i : {0, 2}) {
            QVERIFY(!q.fieldIsNull(i));
            const double d = db::toDayNumber(q.fieldAsDate(i));
            // The bound 2e-7 accepts both 0 (seconds truncated) and 1e-7; on failure the day
            // number is printed.
            QVERIFY2(d >= 0 && d < 2e-7, qPrintable(QString::number(d)));
        }
        // The 00:30:00 interval keeps its time of day.
        QCOMPARE(q.fieldAsDate(1).time(), QTime(0, 30));
    }
    // Without a command the row is dropped.
    QVERIFY(w.DBGridEh2->insertRecord());
    QVERIFY(w.DBGridEh2->postRecord());
    // Three rows are the two seeded links of profile 1 plus the one just posted, so the empty
    // insert stored nothing.
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_PROFIL_TOOLS"), QStringList{"3"});

    // A new profile is proposed the next number; number 0 is not stored.
    grid::TGridModel &p = *w.odsProfil;
    QVERIFY(w.DBGridEh1->insertRecord());
    // Profiles 1 and 2 exist, so 3 is proposed.
    QCOMPARE(p.value(p.editRow(), "ID_PROFIL_COMMAND").toInt(), 3);
    QVERIFY(p.setData(p.index(p.editRow(), 1), "Ночной"));
    QVERIFY(w.DBGridEh1->postRecord());
    QVERIFY(w.DBGridEh1->insertRecord());
    // The proposed key is overwritten with 0; the post still succeeds, but the list checked below
    // holds no row 0.
    QVERIFY(p.setData(p.index(p.editRow(), 0), 0));
    QVERIFY(p.setData(p.index(p.editRow(), 1), "Ноль"));
    QVERIFY(w.DBGridEh1->postRecord());
    // Key and name are joined into one text, and the rows are sorted by that text.
    QCOMPARE(f.rows("SELECT ID_PROFIL_COMMAND || NAME FROM C_PROFIL_COMMAND ORDER BY 1"),
             (QStringList{"1Каждые 30 минут", "2Сутки", "3Ночной"}));

    // Telecontrol commands: the next key over all versions.
    QVERIFY(w.chooseVersion(7));
    grid::TGridModel &u = *w.odsCommanderTU;
    QVERIFY(w.DBGridEh5->insertRecord());
    // 3 is the only telecontrol key, so 4 is proposed.
    QCOMPARE(u.value(u.editRow(), "ID_C_COMMANDER_TU").toInt(), 4);
    QVERIFY(u.setData(u.index(u.editRow(), 0), "Откл"));
    QVERIFY(u.setData(u.index(u.editRow(), 1), "0 C0 1 1 0"));
    QVERIFY(w.DBGridEh5->postRecord());
    QCOMPARE(f.rows("SELECT ID_C_COMMANDER_TU, NAME, ID_COUNT_TYPE FROM C_COMMANDER_TU ORDER BY 1"),
             (QStringList{"3|Вкл|7", "4|Откл|7"}));
    // With mirroring on, every table touched here must match on the reserve.
    compareServers(f);
}

// Copying from the second of three formulas buffers two; pasting them under
// a command of another version keeps the version they were copied with.
void TestWinCountForm::groupCopyAndPaste()
{
    GridFixture f(true);
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(5));
    // Earlier prompts are dropped so that last() can only be the reply to this paste.
    f.prompts.shown.clear();
    // The buffer is still empty, so the paste is refused with a message.
    w.PasteFormulas();
    QCOMPARE(f.prompts.shown.last().text, QString("Вы не можете выполнить групповую вставку из-за отсутствия записей"));
    // Row 1 is 'A-' (the order is A+, A-, R+), so copying from it takes 'A-' and 'R+'.
    w.DBGridEh4->setCurrentRow(1);
    w.CopyFormulas();
    QCOMPARE(w.formulaBuffer().count(), 2);
    // The copy leaves the cursor on the last row it buffered.
    QCOMPARE(w.DBGridEh4->currentRow(), 2);
    QVERIFY(w.chooseVersion(102));
    // Command 4 is the only command of version 102.
    QCOMPARE(w.currentCommand(), 4);
    // answers is queued replies to the window's questions; No declines the paste, so nothing is
    // written.
    f.prompts.answers = {ui::No};
    w.PasteFormulas();
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COM_FORMULA WHERE IDCOMMAND = 4"), QStringList{"0"});
    f.prompts.answers = {ui::Yes};
    // After Yes, both formulas are stored under command 4 with their own N_ID 2 and 3 and their
    // copied version 5, not the current 102.
    w.PasteFormulas();
    QCOMPARE(f.rows("SELECT IDCOMMAND, PARMETER, N_ID, ID_COUNT_TYPE FROM C_COM_FORMULA WHERE IDCOMMAND = 4 ORDER BY 3"),
             (QStringList{"4|A-|2|5", "4|R+|3|5"}));
    QCOMPARE(w.odsFormula->rowCount(), 0);   // version 5 rows are not listed under version 102
    QVERIFY(!f.base->ADatabase.inTransaction());
    compareServers(f);
}

// Each row gives one SQL statement that makes command 2 used, or none, and the refusal text
// expected for it.
void TestWinCountForm::groupDelete_data()
{
    QTest::addColumn<QString>("use");        // a row that still uses command 2, or none
    QTest::addColumn<QString>("message");    // the refusal, empty when deleted
    QTest::newRow("unused") << "" << "";
    // Links meter 10, seeded by groupDelete as 'Сч 10', to command 2; the refusal names that
    // meter.
    QTest::newRow("bound meter")
        << "INSERT INTO C_HARD_COUNTS_COMMANDER VALUES (10, 2, '20000A01', NULL, 60, 0)"
        << "Не могу удалить эту команду, так как ее использует привязка данных счетчика \"Сч 10\". Удалите сначала эту ссылку!";
    // Profile 2 'Сутки' links command 2, and the refusal names the profile.
    QTest::newRow("profile")
        << "INSERT INTO C_PROFIL_TOOLS (ID_PROFIL_COMMAND, ID_COMMANDER) VALUES (2, 2)"
        << "Не могу удалить эту команду, так как ее использует профиль опроса \"Сутки\". Удалите сначала эту ссылку!";
    // A formula of command 2 under version 102 counts as a use, unlike the version-5 formula
    // seeded in groupDelete, which is deleted with the command.
    QTest::newRow("formula of another version")
        << "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, N_ID, ID_COUNT_TYPE) VALUES (2, 'P', 1, 102)"
        << "Не могу удалить эту команду, так как ее использует формула параметра \"P (версия 102)\". Удалите сначала эту ссылку!";
}

void TestWinCountForm::groupDelete()
{
    QFETCH(QString, use);
    QFETCH(QString, message);
    GridFixture f(true);
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    // The meter that the "bound meter" row refers to, so the refusal can name it.
    f.execBoth("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (10, 'Сч 10', 5)");
    // A formula of command 2 under the chosen version 5; in the unused case it is deleted along
    // with the command.
    f.execBoth("INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, N_ID, ID_COUNT_TYPE) VALUES (2, 'A+', 1, 5)");
    if (!use.isEmpty())
        f.execBoth(use);
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(5));
    w.DBGridEh3->setCurrentRow(w.odsCommander->findRow("ID_COMMANDER", 2));
    QCOMPARE(w.currentCommand(), 2);
    f.prompts.shown.clear();
    // Yes answers the confirmation, so only the usage check can stop the delete.
    f.prompts.answers = {ui::Yes};
    w.DeleteCommandWithFormulas();
    // The first prompt is always the confirmation, whether the delete then goes ahead or not.
    QCOMPARE(f.prompts.shown.first().text, QString("Вы действительно команду и прилагающиеся к ней формулы обработки?"));
    if (message.isEmpty()) {
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COMMANDER WHERE ID_COMMANDER = 2"), QStringList{"0"});
        QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COM_FORMULA WHERE IDCOMMAND = 2"), QStringList{"0"});
        // The model is re-read and now lists only command 1 of version 5.
        QCOMPARE(values(*w.odsCommander, "ID_COMMANDER"), QStringList{"1"});
    } else {
        // The confirmation plus the one refusal.
        QCOMPARE(f.prompts.shown.size(), 2);
        QCOMPARE(f.prompts.shown.last().text, message);
        QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COMMANDER WHERE ID_COMMANDER = 2"), QStringList{"1"});
        // The version-5 formula is still there, so a refused delete removes neither the command
        // nor its formulas.
        QCOMPARE(f.rows("SELECT COUNT(*) FROM C_COM_FORMULA WHERE IDCOMMAND = 2 AND ID_COUNT_TYPE = 5"), QStringList{"1"});
    }
    QVERIFY(!f.base->ADatabase.inTransaction());
    // Holds for the deleted and the refused case alike.
    compareServers(f);
}

// Point 7 uses profile 2 through C_POINTS_PROFIL, which is written to the main server only.
void TestWinCountForm::usedProfileNotDeleted()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addCatalogue(f);
    f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (7, 'Ввод 1', '001')");
    f.exec("INSERT INTO C_POINTS_PROFIL (ID_POINT, ID_PROFIL_COMMAND) VALUES (7, 2)");
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(5));
    w.DBGridEh1->setCurrentRow(1);
    // Row 1 is profile 2; the delete is refused, and the message names the point.
    QVERIFY(!w.DBGridEh1->deleteRecord());
    QVERIFY2(f.prompts.shown.last().text.contains("точка учета \"Ввод 1\""), qPrintable(f.prompts.shown.last().text));
    // Both profiles remain.
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_PROFIL_COMMAND"), QStringList{"2"});
}

// Provides main() for this test object; the moc include is required because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestWinCountForm)
#include "tst_win_countform.moc"
