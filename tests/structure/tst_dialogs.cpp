// The smaller structure windows on an embedded database: the new
// organisation and substation dialogs, the metering groups window and the
// signal dependencies view.

#include "app/oraclebase.h"
#include "platform/ui/prompt.h"
#include "structure/calendar.h"
#include "structure/dependency.h"
#include "structure/fdmzolv.h"
#include "structure/groups.h"
#include "structure/newcodeforms.h"
#include "support/structuredb.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace structure;

namespace {

// Converts UTF-8 literals to QString so the Cyrillic captions and messages below compare equal to
// the widgets' text.
QString u(const char *s) { return QString::fromUtf8(s); }

// Searches only the direct children of parent, matching column 0 exactly, and returns the first
// match; it returns nullptr if nothing matches or parent is null, so a chain of lookups down a
// missing branch ends in nullptr instead of crashing.
QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
{
    // Checking parent in the loop condition is what makes a null parent return nullptr.
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row lists the codes already stored and the proposal expected: with 000 to 002 taken the
    // next is 003; the non-numeric A1 occupies no number, so 000 is still free; with 000, 001 and
    // 003 taken the gap 002 is proposed before 004.
    void proposeCode_data()
    {
        QTest::addColumn<bool>("substation");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("organisations 000-002") << false << QStringList{"000", "001", "002"} << "003";
        QTest::newRow("organisation A1 blocks nothing") << false << QStringList{"A1", "001"} << "000";
        QTest::newRow("substations with gap") << true << QStringList{"000", "001", "003", "A12"} << "002";
    }
    void proposeCode()
    {
        QFETCH(bool, substation);
        QFETCH(QStringList, codes);
        QFETCH(QString, proposal);
        StructureDb f;
        REQUIRE_DB(f);
        // Substations are stored under organisation 001; organisations need only a code and a
        // name.
        for (const QString &c : codes)
            f.exec(substation ? QStringLiteral("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('%1', 'x', '001')").arg(c)
                              : QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('%1', 'x')").arg(c));
        // Holding the form through the TNewCodeForm base lets one body exercise both dialogs.
        std::unique_ptr<TNewCodeForm> form;
        if (substation)
            form = std::make_unique<TNewCpForm>();
        else
            form = std::make_unique<TNewDivisionForm>();
        form->ProposeCode();
        QCOMPARE(form->code(), proposal);
    }

    void proposeKeepsTextWhenAllTaken()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // The recursive query fills every code from 000 to 999, left-padding with SUBSTR('00' ||
        // i, -3, 3): i=5 gives '005' and i=42 gives '0042', cut to '042'.
        f.exec("INSERT INTO NAME_DIVISION (DIVISION, NAME) "
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
               "SELECT SUBSTR('00' || i, -3, 3), 'x' FROM n");
        TNewDivisionForm form;
        // With no free code left, the proposal must leave this typed text in place.
        form.AdrEdit->setText("5");
        form.ProposeCode();
        QCOMPARE(form.code(), QStringLiteral("5"));
    }

    void shortCodeRefused_data()
    {
        QTest::addColumn<bool>("substation");
        QTest::addColumn<QString>("message");
        // The two dialogs refuse a bad code with different wording, and only the organisation
        // message ends in an exclamation mark.
        QTest::newRow("organisation") << false << u("Неверный адрес организации!");
        QTest::newRow("substation") << true << u("Неверный адрес объекта");
    }
    void shortCodeRefused()
    {
        QFETCH(bool, substation);
        QFETCH(QString, message);
        StructureDb f;
        REQUIRE_DB(f);
        std::unique_ptr<TNewCodeForm> form;
        if (substation)
            form = std::make_unique<TNewCpForm>();
        else
            form = std::make_unique<TNewDivisionForm>();
        // A one-character code is expected to be refused before anything reaches the database.
        form->AdrEdit->setText("7");
        form->NameEdit->setText("x");
        ui::ScriptedPrompts prompts;
        // While the guard lives, prompts are recorded into prompts.shown instead of being
        // displayed, which lets the checks below read their text, icon and kind.
        ui::PromptGuard guard(&prompts);
        QVERIFY(!form->Insert());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, message);
        QCOMPARE(prompts.shown.first().icon, ui::Icon::Error);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        // Both tables are counted in one query to prove that neither received a row.
        QCOMPARE(f.scalar("SELECT (SELECT COUNT(*) FROM NAME_CP) + (SELECT COUNT(*) FROM NAME_DIVISION) FROM DUAL").toInt(), 0);
    }

    void insertStoresTypedTextAndGivenDivision()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TNewCpForm form;
        form.Division = QStringLiteral("004");
        form.AdrEdit->setText("012");
        // The name mixes double quotes, single quotes and a doubled quote, and it must be stored
        // exactly as typed.
        form.NameEdit->setText(u("ПС \"Заречная\" 'О''Нил'"));
        QVERIFY(form.Insert());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!f.base->ADatabase.inTransaction());   // committed
        // rows() returns each row as its columns joined by '|'.
        QCOMPARE(f.rows("SELECT CP, NAME, DIVISION FROM NAME_CP"), QStringList{u("012|ПС \"Заречная\" 'О''Нил'|004")});
        // The same code again fails on the key: error shown, dialog stays.
        TNewCpForm again;
        again.Division = QStringLiteral("004");
        again.AdrEdit->setText("012");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // The second insert has no name typed, and the test expects it to fail on the duplicate
        // code 012 and report an error.
        QVERIFY(!again.Insert());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().kind, QStringLiteral("error"));
        QCOMPARE(again.result(), int(QDialog::Rejected));
    }

    void groupsWindow()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFdmzolv dm;
        // The groups window reads its tree through the data module passed in.
        auto group = std::make_unique<TFGroup>(&dm);
        QTreeWidgetItem *root = group->tvPoint->topLevelItem(0);
        QTreeWidgetItem *division = child(root, u("Восточные сети"));
        QTreeWidgetItem *cp = child(division, u("ПС Берёзовая"));
        // The points under a substation are expanded on demand here, so Фидер 2 only exists after
        // this call.
        dm.ExpandLazy(cp, group->tvPoint);
        QTreeWidgetItem *point = child(cp, u("Фидер 2"));
        QVERIFY(point);

        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // Neither an organisation nor a substation can be included, and each attempt raises a
        // separate prompt, which gives two in all.
        for (QTreeWidgetItem *wrong : {division, cp}) {
            group->tvPoint->setCurrentItem(wrong);
            group->IncludeBtn->click();
        }
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown.first().text, u("Не выделена точка или группа учета!"));
        QCOMPARE(group->lv->topLevelItemCount(), 0);

        group->tvPoint->setCurrentItem(point);
        group->IncludeBtn->click();
        // Including is not deduplicated, so the same point can be a member twice.
        group->IncludeBtn->click();
        QCOMPARE(group->lv->topLevelItemCount(), 2);   // the same point twice
        QCOMPARE(group->lv->topLevelItem(0)->text(0), u("Фидер 2"));
        QCOMPARE(TFGroup::memberSign(group->lv->topLevelItem(0)), TFGroup::Plus);
        group->lv->setCurrentItem(group->lv->topLevelItem(1));
        // The sign button acts on the current member, the second one, and leaves the first as
        // Plus.
        group->tbznak->click();
        QCOMPARE(TFGroup::memberSign(group->lv->topLevelItem(1)), TFGroup::Minus);
        group->SetSign(TFGroup::Plus);
        QCOMPARE(TFGroup::memberSign(group->lv->topLevelItem(1)), TFGroup::Plus);
        // Exclude removes the current member, the second, so one row remains.
        group->ExcludeBtn->click();
        QCOMPARE(group->lv->topLevelItemCount(), 1);

        // Replacing runModal drives the add-group dialog without an event loop. OK must stay
        // disabled with only a name typed, and it must become enabled once a limit is entered as
        // well.
        group->runModal = [](QDialog &d) {
            auto &add = dynamic_cast<TFAddGroup &>(d);
            add.FormActivate();
            add.eName->setText(u("Баланс ПС"));
            if (add.OKBtn->isEnabled())
                return int(QDialog::Rejected);   // the limit is still empty
            add.eLimit->setText("100");
            return add.OKBtn->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        group->tbAddGroup->click();
        // The accepted group is added and selected, and the member list is emptied for it.
        QCOMPARE(group->cbGroup->count(), 1);
        QCOMPARE(group->cbGroup->currentText(), u("Баланс ПС"));
        QCOMPARE(group->lv->topLevelItemCount(), 0);

        // A new window starts empty.
        group = std::make_unique<TFGroup>(&dm);
        QCOMPARE(group->cbGroup->count(), 0);
        QCOMPARE(group->lv->topLevelItemCount(), 0);
    }

    void calendarDialog()
    {
        TF_Calendar cal;
        QLabel label;
        // With these arguments the start button shows and the shift radio button is hidden, as the
        // checks below confirm.
        cal.Open(&label, true, false, QDate(2004, 2, 1), QDate(2004, 2, 20), QDate(2004, 2, 20));
        QCOMPARE(cal.windowTitle(), u("Календарь"));
        QCOMPARE(cal.LabelMonth->text(), u("Февраль"));
        QCOMPARE(cal.LabelYear->text(), u("2004г."));
        QVERIFY(!cal.bStart->isHidden());
        QVERIFY(cal.rbShift1->isHidden());
        // Picking the 10th as start and then the 5th as end still yields the range 5 to 10: the
        // label and state() both keep the earlier date first.
        cal.selectDate(QDate(2004, 2, 10));
        cal.bStart->click();
        cal.selectDate(QDate(2004, 2, 5));
        cal.bEnd->click();
        QCOMPARE(label.text(), u("С 05 Февраля 2004г. по 10 Февраля 2004г."));
        cal.bApply->click();
        QCOMPARE(cal.result(), int(QDialog::Accepted));
        QCOMPARE(cal.state().start, QDate(2004, 2, 5));
        QCOMPARE(cal.state().end, QDate(2004, 2, 10));
        // Month and year navigation move from February 2004 to March 2004 and then to March 2003.
        cal.bNextMonth->click();
        QCOMPARE(cal.LabelMonth->text(), u("Март"));
        cal.bPrevYear->click();
        QCOMPARE(cal.LabelYear->text(), u("2003г."));
        // The grid starts the week on Monday: 1 February 2004 was a Sunday.
        cal.selectDate(QDate(2004, 2, 1));
        // Row 0, column 6 is Sunday. Columns 0 to 5 of that row hold no item at all, not even an
        // empty one.
        QCOMPARE(cal.Grid->item(0, 6)->text(), QStringLiteral("1"));
        QVERIFY(!cal.Grid->item(0, 0));
    }

    void dependencies()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // 71101000 is a balance over 21101000, 81101000 is a balance over that balance, 61101000
        // is an integral of 21101000, and diagram 5 (Схема ПС) shows 31101000.
        f.exec("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('101', 'ПС Берёзовая', '001')");
        f.exec("INSERT INTO MAIN (TMA, NAME, CP) VALUES ('21101000', 'A+ фидер', '101')");
        f.exec("INSERT INTO MAIN (TMA, NAME, CP) VALUES ('71101000', 'Баланс', '101')");
        f.exec("INSERT INTO MAIN (TMA, NAME, CP) VALUES ('81101000', 'Итог', '101')");
        f.exec("INSERT INTO MAIN (TMA, NAME, CP) VALUES ('61101000', 'Интеграл', '101')");
        f.exec("INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('71101000', '21101000', 1)");
        f.exec("INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('81101000', '71101000', 1)");
        f.exec("INSERT INTO INTEGRAL_TMA (TMA, I_TMA) VALUES ('61101000', '21101000')");
        f.exec("INSERT INTO MNEMO (IDMNEMO, TMA1) VALUES (5, '31101000')");
        f.exec("INSERT INTO MAP (IDMNEMO, MNM_NAME) VALUES (5, 'Схема ПС')");

        QVERIFY(HasDependents("21101000"));
        // A signal counts as having dependents even when its only use is on a diagram.
        QVERIFY(HasDependents("31101000"));   // only on a diagram
        QVERIFY(!HasDependents("99999999"));

        TDependencyForm onDiagram;
        // Prepare takes the signal code and the caption for the root node, and FormActivate then
        // builds the tree.
        onDiagram.Prepare("31101000", "root");
        onDiagram.FormActivate();
        QCOMPARE(onDiagram.DependView->topLevelItemCount(), 1);
        QCOMPARE(onDiagram.DependView->topLevelItem(0)->childCount(), 0);
        // Each diagram name appears in square brackets after the fixed prefix.
        QCOMPARE(onDiagram.lMnemoName->text(), u("Сигнал есть на схемах:  [Схема ПС] "));

        TDependencyForm form;
        form.Prepare("21101000", u("A+ фидер"));
        form.FormActivate();
        QTreeWidgetItem *root = form.DependView->topLevelItem(0);
        QCOMPARE(root->text(0), u("A+ фидер"));
        // The balance is listed before the integral, and each child caption adds its substation
        // name and signal code.
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), u("Баланс Подстанция: ПС Берёзовая ТМА: 71101000"));
        QCOMPARE(root->child(1)->text(0), u("Интеграл Подстанция: ПС Берёзовая ТМА: 61101000"));
        // The balance node uses image 9, and image 21 when it is selected.
        QCOMPARE(root->child(0)->data(0, ImageIndexRole).toInt(), 9);
        QCOMPARE(root->child(0)->data(0, SelectedIndexRole).toInt(), 21);
        QVERIFY(form.lMnemoName->text().isEmpty());
        // The balance is calculated: it expands to what depends on it.
        QTreeWidgetItem *balance = root->child(0);
        // The calculated balance starts with a placeholder child, so it can be expanded before its
        // own dependents are read.
        QVERIFY(isFiction(balance->child(0)));
        const int before = form.queriesRun();
        balance->setExpanded(true);
        // The first expansion runs three queries and replaces the placeholder with the total that
        // depends on the balance.
        QCOMPARE(form.queriesRun(), before + 3);
        QCOMPARE(balance->childCount(), 1);
        QCOMPARE(balance->child(0)->text(0), u("Итог Подстанция: ПС Берёзовая ТМА: 81101000"));
        balance->setExpanded(false);
        balance->setExpanded(true);
        QCOMPARE(form.queriesRun(), before + 3);   // no second query
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
