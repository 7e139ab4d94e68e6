// Software versions and their parameters: creating a version, changing
// its parameters while points take them, deleting versions that devices,
// commands or formulas still use, and the parameter list windows.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "creationfixture.h"
#include "devices/lookupcombo.h"
#include "devices/versions.h"
#include "devices/win_versions.h"
#include "platform/ui/prompt.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace devices;

namespace {

// Sets the check state of every top-level item whose first-column text equals the caption, so
// duplicate captions all change. A caption that matches nothing leaves the list as it was.
void check(QTreeWidget *list, const QString &caption, bool on)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == caption)
            list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

class TestVersions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The add button depends only on the name being non-empty. A single space still counts as a
    // name, so the name is not trimmed before the check.
    void applyEnabling_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("typed") << "Версия 1" << true;
        QTest::newRow("blank is a name") << " " << true;
    }
    void applyEnabling()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QCOMPARE(canApplyAddVersion(name), enabled);
        // Editing is enabled exactly when a version key is chosen, whatever that key is. These two
        // checks do not depend on the row, so every row repeats them.
        QCOMPARE(canApplyEditVersion(std::nullopt), false);
        QCOMPARE(canApplyEditVersion(7), true);
    }

    // Expected rows read "ID_COUNT_TYPE|ID_COUNT_PARAMETER" and are sorted by parameter id. They
    // do not follow the order in which captions are checked.
    void createVersionThroughWindow_data()
    {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no parameter") << QStringList{} << QStringList{};
        QTest::newRow("two of them, list order") << QStringList{u8("Мощность"), u8("Активная энергия +")}
                                                 << QStringList{"8|1", "8|3"};
    }
    // The single scripted Yes confirms the add. The new version receives id 8, the one after the
    // seeded version 7.
    void createVersionThroughWindow()
    {
        QFETCH(QStringList, checked);
        QFETCH(QStringList, rows);
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        seedVersion(f);
        ui::ScriptedPrompts prompts;
        prompts.answers = {ui::Yes};
        ui::PromptGuard guard(&prompts);
        TFAddCountType w;
        w.show();
        // ID 0 and below never appear.
        QCOMPARE(w.ListView->topLevelItemCount(), 5);
        QVERIFY(!w.tbAddType->isEnabled());
        w.eNameType->setText(u8("Альфа A1800 'new'"));
        QVERIFY(w.tbAddType->isEnabled());
        for (const QString &c : checked)
            check(w.ListView, c, true);
        // The click returns true only when the version was written. The confirmation text embeds
        // the typed name verbatim, quote marks included.
        QVERIFY(w.tbAddTypeClick());
        QCOMPARE(prompts.shown.value(0).text, u8("Вы действительно хотите добавить тип устройства Альфа A1800 'new' ?"));
        QCOMPARE(f.rows("SELECT ID_COUNT_TYPE, NAME FROM C_COUNT_TYPE WHERE ID_COUNT_TYPE=8"),
                 QStringList{u8("8|Альфа A1800 'new'")});
        QCOMPARE(f.rows("SELECT ID_COUNT_TYPE, ID_COUNT_PARAMETER FROM C_COUNT_TYPE_PARAMETERS WHERE ID_COUNT_TYPE=8 "
                        "ORDER BY ID_COUNT_PARAMETER"),
                 rows);
        // After a successful add the name field is cleared, and no database transaction is left
        // open.
        QVERIFY(w.eNameType->text().isEmpty());
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    // No version is seeded here, so a table count of zero proves that answering No wrote nothing.
    void answeringNoWritesNothing()
    {
        StructureDb f;
        REQUIRE_DB(f);
        ui::ScriptedPrompts prompts;
        prompts.answers = {ui::No};
        ui::PromptGuard guard(&prompts);
        TFAddCountType w;
        w.show();
        w.eNameType->setText("X");
        QVERIFY(!w.tbAddTypeClick());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNT_TYPE").toInt(), 0);
    }

    // Removing a parameter that a point takes from a device of the version
    // is refused naming the point; anything else is written as a diff.
    void editVersion_data()
    {
        QTest::addColumn<QStringList>("uncheck");
        QTest::addColumn<QStringList>("checkAgain");
        QTest::addColumn<QString>("refusalPoint");
        QTest::addColumn<QStringList>("rows");
        // All five parameters of version 7 stay in place whenever nothing is actually removed.
        const QStringList all{"1", "2", "3", "4", "5"};
        QTest::newRow("unused parameter removed") << QStringList{u8("Мощность")} << QStringList{} << ""
                                                  << QStringList{"1", "2", "4", "5"};
        // Two parameters are unchecked, but only one of them is in use. All five rows still
        // remain, so one refused parameter blocks the whole save, including the removal that would
        // otherwise be allowed.
        QTest::newRow("used parameter refused") << QStringList{u8("Реактивная энергия +"), u8("Мощность")} << QStringList{}
                                                << u8("Фидер 2") << all;
        // Unchecking and then re-checking the same parameter leaves no difference to write, so no
        // prompt appears.
        QTest::newRow("unchecked and checked again") << QStringList{u8("Мощность")} << QStringList{u8("Мощность")} << ""
                                                     << all;
    }
    void editVersion()
    {
        QFETCH(QStringList, uncheck);
        QFETCH(QStringList, checkAgain);
        QFETCH(QString, refusalPoint);
        QFETCH(QStringList, rows);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        seedParameters(f);
        seedVersion(f);
        // Point 1 takes parameter 2 from device 11 of version 7.
        f.exec("UPDATE C_COUNTS SET ID_COUNT_TYPE=7 WHERE ID_COUNT=11");
        f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA) VALUES (1, 2, '21101000')");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFEditCountType w;
        w.show();
        // Saving stays disabled until a version is picked in the lookup combo.
        QVERIFY(!w.tbSaveType->isEnabled());
        setLookupKey(w.lcbType, 7);
        QVERIFY(w.tbSaveType->isEnabled());
        QCOMPARE(w.ListView->topLevelItemCount(), 5);
        for (const QString &c : uncheck)
            check(w.ListView, c, false);
        for (const QString &c : checkAgain)
            check(w.ListView, c, true);
        w.tbSaveTypeClick();
        if (refusalPoint.isEmpty()) {
            QVERIFY(prompts.shown.isEmpty());
        } else {
            QCOMPARE(prompts.shown.size(), 1);
            // The expected refusal text is built by the same helper the code uses, taking the
            // point name and the caption of the parameter in use.
            QCOMPARE(prompts.shown[0].text, parameterInUseMessage(refusalPoint, u8("Реактивная энергия +")));
        }
        QCOMPARE(f.rows("SELECT ID_COUNT_PARAMETER FROM C_COUNT_TYPE_PARAMETERS WHERE ID_COUNT_TYPE=7 "
                        "ORDER BY ID_COUNT_PARAMETER"),
                 rows);
        // The list is read again from the database.
        int checkedItems = 0;
        for (int i = 0; i < w.ListView->topLevelItemCount(); ++i)
            checkedItems += w.ListView->topLevelItem(i)->checkState(0) == Qt::Checked;
        QCOMPARE(checkedItems, rows.size());
    }

    void editPlanIsADiff()
    {
        // Each entry is a parameter plus two flags, apparently the old and new checked states. An
        // entry whose flags agree yields no statement.
        VersionParameter same{{1, "a", "a"}, true, true};
        VersionParameter added{{2, "b", "b"}, false, true};
        VersionParameter removed{{3, "c", "c"}, true, false};
        // Only the two changed entries produce statements. With this input, the insert for
        // parameter 2 comes before the delete for parameter 3, and each statement spreads its SQL
        // over several lines.
        const QList<db::Statement> plan = editVersionPlan(7, {same, added, removed});
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan[0].text, QString("INSERT INTO C_COUNT_TYPE_PARAMETERS(ID_COUNT_TYPE,ID_COUNT_PARAMETER)\nVALUES(7,2)"));
        QCOMPARE(plan[1].text, QString("DELETE FROM C_COUNT_TYPE_PARAMETERS\nWHERE ID_COUNT_TYPE=7\nAND ID_COUNT_PARAMETER=3"));
    }

    // Each unchecked version is deleted by itself unless something uses it.
    void deleteVersions_data()
    {
        QTest::addColumn<QString>("user");       // a row that uses version 8
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("left");
        // With no extra user row, version 8 is deleted. Version 7 stays because device 41 belongs
        // to it, which leaves one version.
        QTest::newRow("unused") << "" << "" << 1;
        QTest::newRow("device") << "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (40, 'Прибор 40', 8)"
                                << u8("Не могу удалить Пустая, так как есть счетчики этой версии\rСчетчик - Прибор 40... "
                                      "Удалите сначала счетчики!")
                                << 2;
        QTest::newRow("command") << "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, ID_COUNT_TYPE) VALUES (1, 'Чтение', 8)"
                                 << u8("Не могу удалить Пустая, так как ее использует команда \"Чтение\". "
                                       "Удалите сначала эту ссылку!")
                                 << 2;
        QTest::newRow("formula") << "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, ID_COUNT_TYPE) VALUES (1, 'P1', 8)"
                                 << u8("Не могу удалить Пустая, так как ее использует формула параметра \"P1\". "
                                       "Удалите сначала эту ссылку!")
                                 << 2;
    }
    void deleteVersions()
    {
        QFETCH(QString, user);
        QFETCH(QString, message);
        QFETCH(int, left);
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        seedVersion(f);
        // Version 8 gets one parameter so the test can check that its parameter rows are deleted
        // along with it. Device 41 pins version 7 in every row.
        f.exec("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (8, 'Пустая')");
        f.exec("INSERT INTO C_COUNT_TYPE_PARAMETERS (ID_COUNT_TYPE, ID_COUNT_PARAMETER) VALUES (8, 1)");
        f.exec("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (41, 'Прибор 41', 7)");
        if (!user.isEmpty())
            f.exec(user);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFDelTypeCounter w;
        w.show();
        QCOMPARE(w.ListView->topLevelItemCount(), 2);
        // Ordered by name; the version with devices is black, the other blue.
        QCOMPARE(w.ListView->topLevelItem(0)->text(0), u8("Пустая"));
        QCOMPARE(w.ListView->topLevelItem(1)->foreground(0).color(), QColor(Qt::black));
        w.ListView->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        w.ListView->topLevelItem(1)->setCheckState(0, Qt::Unchecked);   // has a device
        // Both versions are unchecked before saving. Each one is judged separately, so the refusal
        // for version 7 does not stop version 8 from being deleted.
        w.tbSaveTypeClick();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNT_TYPE").toInt(), left);
        // The parameter row of version 8 disappears only when version 8 itself is deleted.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNT_TYPE_PARAMETERS WHERE ID_COUNT_TYPE=8").toInt(), left == 2 ? 1 : 0);
        QStringList texts;
        for (const ui::Prompt &p : prompts.shown)
            texts << p.text;
        // The refusal for "СЭТ v2" always comes last. When version 8 is also refused, its message
        // comes first, following the list's name order.
        QCOMPARE(texts.last(), u8("Не могу удалить СЭТ v2, так как есть счетчики этой версии\rСчетчик - Прибор 41... "
                                  "Удалите сначала счетчики!"));
        if (!message.isEmpty())
            QCOMPARE(texts.first(), message);
        // One prompt appears per refused version, and no confirmation is asked for the versions
        // that are deleted.
        QCOMPARE(texts.size(), message.isEmpty() ? 1 : 2);
        // The list is reloaded after saving, so it shows only the versions that remain.
        QCOMPARE(w.ListView->topLevelItemCount(), left);
    }

    void parameterListWindow()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        seedParameters(f);
        seedVersion(f);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        // A default Yes answers every prompt the window raises, including any confirmation of a
        // delete.
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        TFAddParameters w;
        w.show();
        QVERIFY(w.FormActivate());
        // A new row gets the next id and no factor.
        QVERIFY(w.model->insertRecord());
        // The inserted record is appended, so it sits in the last row.
        const int row = w.model->rowCount() - 1;
        QVERIFY(w.model->setValue(row, "NAME", u8("Напряжение фазы A")));
        QVERIFY(w.model->setValue(row, "LITTLE_NAME", "Ua"));
        QVERIFY(w.model->setValue(row, "KIND", 500));
        QVERIFY(w.model->post());
        // With five parameters seeded, the new one gets id 6. SHORT_NAME takes the LITTLE_NAME
        // value, and ID_FACTOR is stored as 0.
        QCOMPARE(f.rows("SELECT ID, NAME, LITTLE_NAME, SHORT_NAME, KIND, ID_FACTOR FROM C_COUNT_ALL_PARAMETERS WHERE ID=6"),
                 QStringList{u8("6|Напряжение фазы A|Ua|Ua|500|0")});
        // A parameter that a version delivers stays.
        const int used = w.model->findRow("ID", 3);
        QVERIFY(used >= 0);
        // Parameter 3 belongs to version 7, so the delete is refused, and the prompt names that
        // version.
        QVERIFY(!w.model->deleteRecord(used));
        QVERIFY(prompts.shown.last().text.contains(u8("версия п/о \"СЭТ v2\"")));
        // The new parameter 6 is delivered by no version, so deleting it goes through to the
        // database.
        QVERIFY(w.model->deleteRecord(w.model->findRow("ID", 6)));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNT_ALL_PARAMETERS WHERE ID=6").toInt(), 0);
    }

    void overviewFollowsTheChosenVersion()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        seedVersion(f);
        f.exec("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (8, 'Другая')");
        f.exec("INSERT INTO C_COUNT_TYPE_PARAMETERS (ID_COUNT_TYPE, ID_COUNT_PARAMETER) VALUES (8, 1)");
        TFCount_Type w;
        w.show();
        // Before any version is chosen, the model lists the parameters of every version: five for
        // version 7 plus one for version 8 gives 6 rows.
        QVERIFY(w.FormActivate());
        // Rows are counted only after fetchAll, so every row the query returns is included.
        w.model->fetchAll();
        QCOMPARE(w.model->rowCount(), 6);
        // Choosing version 8 appends a filter on its id to the model's SQL, which leaves one row.
        setLookupKey(w.lcbType, 8);
        w.model->fetchAll();
        QCOMPARE(w.model->rowCount(), 1);
        QVERIFY(w.model->sql().endsWith(" AND C_COUNT_TYPE_PARAMETERS.ID_COUNT_TYPE=8"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test. The moc include
// is needed because this class, declared with Q_OBJECT, lives in a .cpp file.
QTEST_MAIN(TestVersions)
#include "tst_versions.moc"
