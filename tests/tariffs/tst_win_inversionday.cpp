// The inverse days window on an embedded database: adding and removing
// dates, the one-date-in-one-list rule, saving the three lists in order in
// one transaction (and rolling back a failed save), the read-only mode, and
// a picture of the window.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "platform/ui/prompt.h"
#include "support/structuredb.h"
#include "tariffs/win_inversionday.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tariffs;

namespace {

// Types text into a widget key by key (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *w, const QString &text)
{
    // Each character is sent as its own key event with its text attached, so Cyrillic text reaches
    // the line edit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Seeds three named kinds of day and seven dates, inserted out of date order; the kind 5 row lies
// outside the three lists.
void seed(StructureDb &f)
{
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (0, 'Инверсные дни')"));
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (1, 'Праздничный день')"));
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (2, 'Предпраздничный день')"));
    const char *const rows[] = {
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (0, TO_DATE('08.03.2024','DD.MM.YYYY'))",
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (0, TO_DATE('01.01.2024','DD.MM.YYYY'))",
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (0, TO_DATE('27.04.2024','DD.MM.YYYY'))",
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (1, TO_DATE('09.05.2024','DD.MM.YYYY'))",
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (1, TO_DATE('01.05.2024','DD.MM.YYYY'))",
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (2, TO_DATE('30.04.2024','DD.MM.YYYY'))",
        "INSERT INTO C_INVERSIONDAY (KINDDAY, NDAY) VALUES (5, TO_DATE('02.02.2024','DD.MM.YYYY'))",
    };
    for (const char *sql : rows)
        f.exec(QString::fromUtf8(sql));
}

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// ROWID order reflects insertion order, so the test sees the order in which the window saved the
// rows.
const char *const kStoredSql = "SELECT KINDDAY, TO_CHAR(NDAY,'DD.MM.YYYY') FROM C_INVERSIONDAY ORDER BY ROWID";

void add(TFInversionDay &w, int list, const QDate &date)
{
    // The add button takes the date that is selected in the calendar.
    w.mc->setSelectedDate(date);
    QTest::mouseClick(w.sbAdd[size_t(list)], Qt::LeftButton);
}

} // namespace

class TestWinInversionDay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with configuration rights, and readOnlyUserChangesNothing removes them
    // itself.
    void init() { setUserRights({RightConfiguration}); }
    // Rights are cleared after the last test.
    void cleanupTestCase() { setUserRights({}); }

    void editSaveReload()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        // Every prompt is answered Ok and recorded in prompts.shown, and the guard installs this
        // script for the scope.
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);

        TFInversionDay w;
        w.show();
        // Loaded in date order; kinds other than 0..2 are left out.
        QCOMPARE(texts(w.lb), (QStringList{"01.01.2024", "08.03.2024", "27.04.2024"}));
        QCOMPARE(texts(w.lb2), (QStringList{"01.05.2024", "09.05.2024"}));
        QCOMPARE(texts(w.lb3), (QStringList{"30.04.2024"}));
        // The second name field shows the name stored under id 1.
        QCOMPARE(w.eDay2->text(), QStringLiteral("Праздничный день"));

        // Out of order; a date already in any list is refused.
        add(w, 1, QDate(2024, 2, 23));
        add(w, 0, QDate(2024, 11, 2));
        // 23.02.2024 is already in the second list, so this add is refused with a prompt.
        add(w, 0, QDate(2024, 2, 23));
        // 01.05.2024 is also in the second list, which makes the second refusal.
        add(w, 2, QDate(2024, 5, 1));
        add(w, 2, QDate(2024, 12, 31));
        add(w, 2, QDate(2024, 2, 22));
        // Only the two refusals were shown; accepted dates raise no prompt.
        QCOMPARE(prompts.shown.size(), 2);
        for (const ui::Prompt &p : prompts.shown) {
            QCOMPARE(p.text, QStringLiteral("Данная дата уже есть в одном из списков!"));
            QCOMPARE(p.icon, ui::Icon::Error);
            QCOMPARE(p.buttons, int(ui::Ok));
        }
        // Accepted dates are appended at the end of a list, unsorted.
        QCOMPARE(texts(w.lb2), (QStringList{"01.05.2024", "09.05.2024", "23.02.2024"}));
        QCOMPARE(texts(w.lb3), (QStringList{"30.04.2024", "31.12.2024", "22.02.2024"}));

        // "<" removes the selected date.
        w.lb->setCurrentRow(1);
        // Row 1 is 08.03.2024, and the remaining dates keep their order.
        QTest::mouseClick(w.sbDelete[0], Qt::LeftButton);
        QCOMPARE(texts(w.lb), (QStringList{"01.01.2024", "27.04.2024", "02.11.2024"}));
        w.eDay3->selectAll();
        typeText(w.eDay3, QStringLiteral("Сокращенный 'день'"));

        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        // A successful save adds no prompt and leaves no transaction open.
        QCOMPARE(prompts.shown.size(), 2);
        QVERIFY(!f.base->ADatabase.inTransaction());
        // Stored by kind, each kind in ascending order; the lists are sorted too.
        QCOMPARE(f.rows(QString::fromUtf8(kStoredSql)),
                 (QStringList{"0|01.01.2024", "0|27.04.2024", "0|02.11.2024", "1|23.02.2024", "1|01.05.2024",
                              "1|09.05.2024", "2|22.02.2024", "2|30.04.2024", "2|31.12.2024"}));
        // After saving, the list widgets also show the sorted order.
        QCOMPARE(texts(w.lb2), (QStringList{"23.02.2024", "01.05.2024", "09.05.2024"}));
        QCOMPARE(f.rows(QStringLiteral("SELECT ID, NAME FROM C_NAME_DAY ORDER BY ID")),
                 (QStringList{"0|Инверсные дни", "1|Праздничный день", "2|Сокращенный 'день'"}));

        // Activation reloads and drops what was not saved.
        QTest::mouseClick(w.sbDeleteAll[2], Qt::LeftButton);
        QVERIFY(texts(w.lb3).isEmpty());
        w.hide();
        // Showing the window again reloads from the database, which brings back the third list
        // that was cleared but not saved.
        w.show();
        QCOMPARE(texts(w.lb3), (QStringList{"22.02.2024", "30.04.2024", "31.12.2024"}));
        QCOMPARE(w.eDay3->text(), QStringLiteral("Сокращенный 'день'"));

        // "Сортировать" orders the lists without saving; "Обновить" reloads.
        add(w, 0, QDate(2023, 12, 30));
        // Sorting moves 30.12.2023 ahead of the 2024 dates in the widget only.
        QTest::mouseClick(w.btnSort, Qt::LeftButton);
        QCOMPARE(texts(w.lb).first(), QStringLiteral("30.12.2023"));
        QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
        // Refresh reloads from the database and drops the unsaved date.
        QCOMPARE(texts(w.lb), (QStringList{"01.01.2024", "27.04.2024", "02.11.2024"}));

        // Empty lists: every date goes, the names stay. "OK" closes.
        for (int i = 0; i < kDayLists; ++i)
            QTest::mouseClick(w.sbDeleteAll[size_t(i)], Qt::LeftButton);
        // Saving with every list empty deletes all date rows, and the name rows stay.
        QTest::mouseClick(w.btnSaveExit, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_INVERSIONDAY")).toInt(), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_NAME_DAY")).toInt(), 3);
    }

    void failedSaveRollsBack()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // The unique index makes a save fail whenever two kinds of day share a name.
        f.exec(QStringLiteral("CREATE UNIQUE INDEX C_NAME_DAY_NAME ON C_NAME_DAY (NAME)"));
        const QStringList before = f.rows(QString::fromUtf8(kStoredSql));
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        TFInversionDay w;
        w.show();
        add(w, 0, QDate(2024, 6, 12));
        QTest::mouseClick(w.sbDeleteAll[1], Qt::LeftButton);
        // Two kinds of day with one name cannot be stored.
        w.eDay3->selectAll();
        // This name equals the one stored under id 1, so inserting it for id 2 violates the index.
        typeText(w.eDay3, QStringLiteral("Праздничный день"));
        QTest::mouseClick(w.btnSaveExit, Qt::LeftButton);

        QCOMPARE(prompts.shown.size(), 1);
        // One error prompt is shown, and its details carry the text of the failing statement.
        QCOMPARE(prompts.shown.at(0).kind, QStringLiteral("error"));
        QCOMPARE(prompts.shown.at(0).details, QStringLiteral("INSERT INTO C_NAME_DAY(ID,NAME) VALUES(2,:NAME)"));
        QVERIFY(!f.base->ADatabase.inTransaction());
        // The rollback leaves the date rows as they were, undoing both the added date and the
        // cleared list.
        QCOMPARE(f.rows(QString::fromUtf8(kStoredSql)), before);
        QCOMPARE(f.scalar(QStringLiteral("SELECT NAME FROM C_NAME_DAY WHERE ID=2")).toString(),
                 QStringLiteral("Предпраздничный день"));
        // The window stays open with the edited lists.
        QVERIFY(w.isVisible());
        QVERIFY(texts(w.lb).contains(QStringLiteral("12.06.2024")));
        QVERIFY(texts(w.lb2).isEmpty());
    }

    void readOnlyUserChangesNothing()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // Rights are cleared after init granted them and before the window is created.
        setUserRights({});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        TFInversionDay w;
        w.show();
        const QStringList before = f.rows(QString::fromUtf8(kStoredSql));
        for (int i = 0; i < kDayLists; ++i) {
            QVERIFY(!w.sbAdd[size_t(i)]->isEnabled());
            QVERIFY(!w.sbDelete[size_t(i)]->isEnabled());
            QVERIFY(!w.sbDeleteAll[size_t(i)]->isEnabled());
            QVERIFY(w.nameEdit(i)->isReadOnly());
        }
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(!w.btnSaveExit->isEnabled());
        // These methods are called directly, bypassing the disabled buttons, and each must still
        // refuse.
        w.mc->setSelectedDate(QDate(2024, 7, 1));
        w.AddDate(0);
        w.lb->setCurrentRow(0);
        w.DeleteDate(0);
        w.DeleteAll(1);
        typeText(w.eDay, QStringLiteral("x"));
        // Save reports false and writes nothing.
        QVERIFY(!w.Save());
        QCOMPARE(texts(w.lb).size(), 3);
        QCOMPARE(texts(w.lb2).size(), 2);
        // Typing into the read-only field leaves the model's name unchanged.
        QCOMPARE(w.days().name(0), QStringLiteral("Инверсные дни"));
        QCOMPARE(f.rows(QString::fromUtf8(kStoredSql)), before);
        // The refused actions show no prompts.
        QVERIFY(prompts.shown.isEmpty());
    }

    void windowPicture()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TFInversionDay w;
        // The window is sized and exposed before grabbing, so the picture shows it laid out.
        w.resize(940, 440);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.mc->setSelectedDate(QDate(2024, 5, 9));
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        QVERIFY(!shot.isNull());
        // The picture is written only when ZOLV_SHOTS names a directory; otherwise the test only
        // checks that the grab succeeded.
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("tariffs_inversionday.png"))));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed for the Q_OBJECT class declared in this
// .cpp file.
QTEST_MAIN(TestWinInversionDay)
#include "tst_win_inversionday.moc"
