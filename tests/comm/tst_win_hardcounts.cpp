// The meter data binding window and its dialog on an embedded database:
// the bindings listed for each node of the object tree, sorting, the
// uniqueness check, creating, editing and deleting through the dialog with
// mirroring on, the input checks, and a save that fails keeping the input.

#include "comm/win_hardcounts.h"
#include "comm/windows.h"
#include "structure/folv.h"
#include "support/gridtestfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

// Organisations "Сети" (substations "Южная" and "Северная") and "Завод"
// (substation "Цех"); one point with one meter at each substation; the
// meters of version 5 and 102 with their commands; three bindings.
void addStructure(GridFixture &f)
{
    // Each statement goes through execBoth, so the main and reserve tables start equal before the
    // mirrored test compares them. Meters 10 and 20 share the address '20000A01', which is the
    // pair the uniqueness check reports. Meters 10 and 20 are of version 5, which has commands 1
    // and 2; meter 30 is of version 102, which has only command 3.
    for (const char *sql : {
             "INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'Сети')",
             "INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('002', 'Завод')",
             "INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('011', 'Южная', '001')",
             "INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('012', 'Северная', '001')",
             "INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('021', 'Цех', '002')",
             "INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (1, 'Ввод Ю', '011', 1)",
             "INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (2, 'Ввод С', '012', 1)",
             "INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (3, 'Ввод Ц', '021', 1)",
             "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (10, 'сч Ю', 5)",
             "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (20, 'Сч С', 5)",
             "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (30, 'сч Ц', 102)",
             "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (1, 1, 10)",
             "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (2, 2, 20)",
             "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 3, 30)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (1, 'Текущие', '1 CUR', 5)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (2, 'Профиль', '2 LP~', 5)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (3, 'Текущие 102', '1 CUR', 102)",
             "INSERT INTO C_HARD_COUNTS_COMMANDER VALUES (10, 1, '20000A01', TO_DATE('01.01.2024','DD.MM.YYYY'), 60, 0)",
             "INSERT INTO C_HARD_COUNTS_COMMANDER VALUES (20, 2, '20000A01', TO_DATE('02.01.2024','DD.MM.YYYY'), 1800, 1)",
             "INSERT INTO C_HARD_COUNTS_COMMANDER VALUES (30, 3, '20000B01', TO_DATE('03.01.2024','DD.MM.YYYY'), 3600, 0)",
         })
        f.execBoth(QString::fromUtf8(sql));
}

// Walks the whole tree depth-first, not just the top level, and returns the first item whose
// column 0 text matches. It returns nullptr when nothing matches, so node texts used by the tests
// must be unique in the tree.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// Reads only top-level items, in their current display order, so after a header click it reflects
// the sort.
QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// One line per binding, ordered by address and then meter, with the date cut to minutes. The
// expected strings in the tests join these columns with "|".
const char *kRows = "SELECT ID_COUNT, ID_COMMANDER, H_TMA, TO_CHAR(PAR_DATE_TIME, 'DD.MM.YYYY HH24:MI'), INTERVALSEC, "
                    "COMPLEXITY FROM C_HARD_COUNTS_COMMANDER ORDER BY 3, 1";

} // namespace

// Stops the test with the fixture's own error text when the embedded database could not be
// prepared, instead of failing later on a missing table.
#define REQUIRE_FIXTURE(f) QVERIFY2((f).ok(), qPrintable((f).error))

// Each slot builds its own fixture and window, so no database state carries over between slots or
// data rows.
class TestWinHardCounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listedByNode_data();
    void listedByNode();
    void sortAndUniqueness();
    void createEditDelete();
    void inputChecks();
    void failedSaveKeepsInput();
    void readOnlyWithoutRight();
    void menuItem_data();
    void menuItem();
};

// Each row pairs a tree node's text with the "substation->meter" labels expected under it: the
// root lists all three, an organisation lists its substations' meters, and a point lists its one
// meter.
void TestWinHardCounts::listedByNode_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("meters");
    QTest::newRow("root") << "Список устройств" << QStringList{"Южная->сч Ю", "Северная->Сч С", "Цех->сч Ц"};
    QTest::newRow("organisation") << "Сети" << QStringList{"Южная->сч Ю", "Северная->Сч С"};
    QTest::newRow("substation") << "Цех" << QStringList{"Цех->сч Ц"};
    QTest::newRow("point") << "Ввод С" << QStringList{"Северная->Сч С"};
}

void TestWinHardCounts::listedByNode()
{
    QFETCH(QString, node);
    QFETCH(QStringList, meters);
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addStructure(f);
    TfHardCountsCommander w;
    QCOMPARE(w.windowTitle(), QString("Привязка данных со счетчиков к ячейке вельмар."));
    // Before any node is chosen, all three bindings are listed and the delete and edit buttons
    // stay disabled because no row is selected.
    w.FormShow();
    QCOMPARE(w.ListView1->topLevelItemCount(), 3);
    QVERIFY(!w.ToolButton2->isEnabled());
    QVERIFY(!w.ToolButton4->isEnabled());
    // Choosing a node refills the list. Both sides are sorted because the order is not under test
    // here.
    w.TreeView1->setCurrentItem(findItem(w.TreeView1, node));
    QStringList listed = column(w.ListView1, 0);
    listed.sort();
    meters.sort();
    QCOMPARE(listed, meters);
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestWinHardCounts::sortAndUniqueness()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addStructure(f);
    TfHardCountsCommander w;
    w.FormShow();
    // Sorted by the text of the clicked column, without regard to case.
    w.ListView1->header()->sectionClicked(0);
    QCOMPARE(column(w.ListView1, 0), (QStringList{"Северная->Сч С", "Цех->сч Ц", "Южная->сч Ю"}));
    // The sort is by text, not by number: "1800" < "3600" < "60".
    w.ListView1->header()->sectionClicked(4);
    QCOMPARE(column(w.ListView1, 4), (QStringList{"1800", "3600", "60"}));
    QCOMPARE(w.ListView1->headerItem()->text(3), QString("Дата"));
    // After the sort by interval, the first row is the 1800-second binding dated 02.01.2024; the
    // list shows seconds even though kRows cuts them off.
    QCOMPARE(column(w.ListView1, 3).first(), QString("02.01.2024 00:00:00"));
    // One message per pair with the same address, then the end.
    w.ToolButton8->click();
    QCOMPARE(f.prompts.shown.size(), 2);
    QVERIFY2(f.prompts.shown.at(0).text.startsWith("Найдены одинаковые адреса: 20000A01 : \""),
             qPrintable(f.prompts.shown.at(0).text));
    QCOMPARE(f.prompts.shown.at(1).text, QString("Проверка завершена"));
}

// Create, edit and delete as a user would, with mirroring on: the table on
// both servers follows each step, and the list is read again.
void TestWinHardCounts::createEditDelete()
{
    // The true argument turns mirroring on, as the MirrorWrites check that follows confirms.
    GridFixture f(true);
    REQUIRE_FIXTURE(f);
    QVERIFY(MirrorWrites);
    addStructure(f);
    // An address with "_" must not take "20000A01" with it when deleted.
    f.execBoth("INSERT INTO C_HARD_COUNTS_COMMANDER VALUES (10, 1, '20000_01', TO_DATE('05.01.2024','DD.MM.YYYY'), 60, 0)");
    TfHardCountsCommander w;
    w.FormShow();
    // The node chosen here is the one the dialog remembers. "Сети" holds meters 10 and 20, which
    // is why the meter box offers exactly two.
    w.TreeView1->setCurrentItem(findItem(w.TreeView1, "Сети"));
    int runs = 0;
    // The modal run is replaced so the dialog is driven in-process. The first call comes from the
    // create button and the second from the edit button. The dialog's result is returned as a real
    // modal run would return it.
    w.runModal = [&](QDialog &d) {
        ++runs;
        auto &dlg = static_cast<TfHCCf &>(d);
        if (runs == 1) {
            // Create: the remembered node offers the meters under it; a meter
            // offers the commands of its version.
            [&] {
                QCOMPARE(dlg.windowTitle(), QString("Создание команды"));
                QCOMPARE(dlg.DBLookupComboboxEh1->count(), 2);
                QCOMPARE(dlg.ComboBox1->currentText(), QString("60"));
                // A new binding defaults to yesterday's date and an interval of 60.
                QCOMPARE(dlg.DateTimePicker1->date(), QDate::currentDate().addDays(-1));
                QVERIFY(dlg.selectMeter(20));
                QCOMPARE(dlg.DBLookupComboboxEh2->count(), 2);
                QVERIFY(dlg.selectCommand(1));
                // A lower-case address of ten characters is stored exactly as typed.
                dlg.Edit1->setText("2abcdef012");
                dlg.ComboBox1->setEditText("300");
                dlg.DateTimePicker1->setDateTime(QDateTime(QDate(2025, 3, 1), QTime(6, 30)));
                // Index 1 of ComboBox2 becomes COMPLEXITY 1 in the saved row.
                dlg.ComboBox2->setCurrentIndex(1);
            }();
        } else {
            [&] {
                QCOMPARE(dlg.windowTitle(), QString("Редактирование команды"));
                QCOMPARE(dlg.Edit1->text(), QString("2abcdef012"));
                QCOMPARE(dlg.DBLookupComboboxEh1->currentData().toInt(), 20);
                QCOMPARE(dlg.DBLookupComboboxEh2->currentData().toInt(), 1);
                QCOMPARE(dlg.ComboBox1->currentText(), QString("300"));
                dlg.Edit1->setText("2ABCDEF099");
                dlg.ComboBox1->setEditText("600");
            }();
        }
        dlg.BitBtn1->click();
        return int(dlg.result());
    };
    w.ToolButton1->click();
    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.shownTexts().join('\n')));
    // The saved row holds meter 20, command 1, the address, the date to the minute, interval 300
    // and complexity 1.
    QVERIFY(f.rows(kRows).contains("20|1|2abcdef012|01.03.2025 06:30|300|1"));
    QCOMPARE(f.reserveRows(kRows), f.rows(kRows));
    // Under "Сети" there are now four rows: meter 10's two bindings, meter 20's original binding,
    // and the new one.
    QCOMPARE(w.ListView1->topLevelItemCount(), 4);   // under "Сети", read again

    // Edit the new row.
    QTreeWidgetItem *row = nullptr;
    // The new row is found by its address in column 2, since its position depends on the list
    // order.
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
        if (w.ListView1->topLevelItem(i)->text(2) == "2abcdef012")
            row = w.ListView1->topLevelItem(i);
    QVERIFY(row);
    w.ListView1->setCurrentItem(row);
    QVERIFY(w.ToolButton4->isEnabled());
    w.ToolButton4->click();
    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.shownTexts().join('\n')));
    // The edit rewrites the row in place: the new address is present and the old one is gone, so
    // no second row was added.
    QVERIFY(f.rows(kRows).contains("20|1|2ABCDEF099|01.03.2025 06:30|600|1"));
    QVERIFY(!f.rows(kRows).join(';').contains("2abcdef012"));
    QCOMPARE(f.reserveRows(kRows), f.rows(kRows));

    // Delete: "No" keeps the row, "Yes" removes exactly that row.
    w.TreeView1->setCurrentItem(findItem(w.TreeView1, "Южная"));
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
        if (w.ListView1->topLevelItem(i)->text(2) == "20000_01")
            w.ListView1->setCurrentItem(w.ListView1->topLevelItem(i));
    QCOMPARE(w.ListView1->currentItem()->text(2), QString("20000_01"));
    const QStringList before = f.rows(kRows);
    // The queued answer replies to the delete confirmation; "No" must leave the table untouched.
    f.prompts.answers = {ui::No};
    w.ToolButton2->click();
    QCOMPARE(f.rows(kRows), before);
    f.prompts.answers = {ui::Yes};
    w.ToolButton2->click();
    QCOMPARE(f.rows(kRows).size(), before.size() - 1);
    QVERIFY(!f.rows(kRows).join(';').contains("20000_01"));
    // The other binding of the same meter survives, so the delete matched the exact address and
    // not a pattern.
    QVERIFY(f.rows(kRows).join(';').contains("10|1|20000A01"));
    QCOMPARE(f.reserveRows(kRows), f.rows(kRows));
    QCOMPARE(column(w.ListView1, 2), QStringList{"20000A01"});
    // No transaction is left open after the mirrored writes.
    QVERIFY(!f.base->ADatabase.inTransaction());
}

void TestWinHardCounts::inputChecks()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addStructure(f);
    TfHardCountsCommander w;
    w.FormShow();
    // The window's dialog is prepared for creation (nullopt) without being run, so its fields can
    // be typed into directly.
    TfHCCf *d = w.dialog();
    d->prepare(std::nullopt);
    // Typing "G" empties the address.
    QTest::keyClicks(d->Edit1, "2A");
    QCOMPARE(d->Edit1->text(), QString("2A"));
    QTest::keyClicks(d->Edit1, "G");
    QCOMPARE(d->Edit1->text(), QString());
    QCOMPARE(f.prompts.shown.last().text, QString("Недопустимый символ"));
    // A non-digit in the interval clears the interval text.
    d->ComboBox1->setEditText("6x");
    QCOMPARE(d->ComboBox1->currentText(), QString());
    // Seven characters are refused; the dialog keeps what was typed.
    QVERIFY(d->selectMeter(10));
    QVERIFY(d->selectCommand(2));
    d->ComboBox1->setEditText("60");
    d->Edit1->setText("2000001");
    f.prompts.shown.clear();
    d->BitBtn1->click();
    // Exactly one message, and the row count stays at the three rows from addStructure.
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.last().text, QString("Данные не внесены из-за наличия ошибок в полях"));
    QVERIFY(!d->saved());
    QCOMPARE(d->Edit1->text(), QString("2000001"));
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_HARD_COUNTS_COMMANDER"), QStringList{"3"});
    // Eight characters pass where seven did not, and exactly one row with that address is written.
    d->Edit1->setText("20000001");
    d->BitBtn1->click();
    QVERIFY(d->saved());
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_HARD_COUNTS_COMMANDER WHERE H_TMA = '20000001'"), QStringList{"1"});
}

// An edit of a row changed meanwhile by someone else writes nothing, says
// so, and keeps the dialog with the input.
void TestWinHardCounts::failedSaveKeepsInput()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addStructure(f);
    TfHardCountsCommander w;
    w.FormShow();
    // "Цех" holds only meter 30's binding, so the first row is that binding.
    w.TreeView1->setCurrentItem(findItem(w.TreeView1, "Цех"));
    w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
    TfHCCf *d = w.dialog();
    // Preparing with the selected binding puts the dialog in edit mode for that row.
    d->prepare(w.selectedBinding());
    // The interval is changed behind the dialog's back, so the row no longer matches what the
    // dialog loaded.
    f.exec("UPDATE C_HARD_COUNTS_COMMANDER SET INTERVALSEC = 21600 WHERE ID_COUNT = 30");
    d->Edit1->setText("20000C01");
    d->BitBtn1->click();
    QVERIFY(!d->saved());
    QCOMPARE(f.prompts.shown.last().text, QString("Ошибка сохранения данных"));
    QCOMPARE(d->Edit1->text(), QString("20000C01"));
    // The concurrent interval change stays in place and the address is not overwritten.
    QCOMPARE(f.rows("SELECT H_TMA, INTERVALSEC FROM C_HARD_COUNTS_COMMANDER WHERE ID_COUNT = 30"),
             QStringList{"20000B01|21600"});
    QVERIFY(!f.base->ADatabase.inTransaction());
}

void TestWinHardCounts::readOnlyWithoutRight()
{
    // The third argument false withholds the configuration right, as in the data of menuItem.
    GridFixture f(false, 0, false);
    REQUIRE_FIXTURE(f);
    addStructure(f);
    TfHardCountsCommander w;
    w.FormShow();
    QCOMPARE(w.ListView1->topLevelItemCount(), 3);
    w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
    QVERIFY(!w.ToolButton1->isEnabled());
    QVERIFY(!w.ToolButton2->isEnabled());
    QVERIFY(!w.ToolButton4->isEnabled());
    // The slot is called directly, past the disabled button, and still deletes nothing.
    w.ToolButton2Click();
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_HARD_COUNTS_COMMANDER"), QStringList{"3"});
}

void TestWinHardCounts::menuItem_data()
{
    QTest::addColumn<bool>("config");
    QTest::newRow("with right 14") << true;
    QTest::newRow("without right 14") << false;
}

// The window has its own item next to "Профили опроса", with its caption,
// enabled with the configuration right.
void TestWinHardCounts::menuItem()
{
    QFETCH(bool, config);
    // config decides whether the fixture grants the configuration right.
    GridFixture f(false, 0, config);
    REQUIRE_FIXTURE(f);
    comm::registerWindows();
    structure::TFolv w(nullptr);
    QAction *item = w.action("miHardCounts");
    QVERIFY(item);
    QCOMPARE(item->text(), QString("Привязка данных со счетчиков к ячейке вельмар."));
    const QList<QAction *> items = w.miConfig->actions();
    // The item must sit directly after "Профили опроса" in the configuration menu.
    QCOMPARE(items.indexOf(item), items.indexOf(w.action("miProfiles")) + 1);
    QCOMPARE(item->isEnabled(), config);
    QCOMPARE(w.action("miProfiles")->isEnabled(), config);
    // The channel control button stays enabled whether or not the right is granted.
    QCOMPARE(w.tbControlChanel->isEnabled(), true);
    // The registry is static, so these actions are removed so the next data row and other tests
    // register them fresh.
    for (const char *name : {"miCommunications", "miTimeouts", "miTimeParams", "miStandby", "miRetrAsdu", "miDirections",
                             "tbControlChanel", "miProfiles", "miHardCounts"})
        structure::TFolv::unregisterAction(QString::fromLatin1(name));
}

QTEST_MAIN(TestWinHardCounts)
#include "tst_win_hardcounts.moc"
