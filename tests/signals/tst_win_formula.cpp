// The formula page of a calculated signal on the demo installation:
// building a formula with the page's own tools, checking and saving it
// (mirrored, only when it passes), the error box, removing the last element,
// the hint, the live run on the server, the server's evaluation errors and
// the component tree.

#include "app/oraclebase.h"
#include "signals/formula.h"
#include "signals/win_formula.h"
#include "signals/win_tmaprop.h"
#include "support/demodb.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace sig;

// Stops the test with the fixture's own error text when the demo database could not be prepared.
#define REQUIRE_DEMO(f) QVERIFY2((f).ok(), qPrintable((f).error()))

namespace {

// Screenshots go to a png folder under the current directory, which is created if it is missing.
QString pngDir()
{
    const QString dir = QDir::current().filePath(QStringLiteral("png"));
    QDir().mkpath(dir);
    return dir;
}

// Runs a step while a modal dialog of the page is open.
void whenOpen(const std::function<void()> &step)
{
    // A zero timer fires only once an event loop runs. Here that is the modal dialog's own loop,
    // started by the click that follows, so whenOpen must be called before that click.
    QTimer::singleShot(0, step);
}

QAction *menuAction(QMenu *menu, const QString &text)
{
    // Searches submenus depth-first. The text must match exactly, including any padding spaces.
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *sub = menuAction(a->menu(), text))
                return sub;
    }
    return nullptr;
}

} // namespace

class TestWinFormula : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildCheckAndSave();
    void errorsInTableOrder_data();
    void errorsInTableOrder();
    void removeLastAndHint();
    void liveRun();
    void evaluationErrors();
    void componentTree();
};

void TestWinFormula::buildCheckAndSave()
{
    DemoDb f(true);
    REQUIRE_DEMO(f);
    // The lowest calculated code is loaded, and the first three codes starting with 1 that are not
    // kind 500 serve as operands.
    const QString calc = f.scalar("SELECT MIN(BAL_CODE) FROM BAL_FORM").toString();
    const QStringList ops = f.rows("SELECT TMA FROM MAIN WHERE TMA LIKE '1%' AND KIND <> 500 ORDER BY TMA").mid(0, 3);
    QCOMPARE(ops.size(), 3);
    TTMAProp p;
    p.resize(900, 640);
    p.LoadLookups();
    QVERIFY(p.LoadSignal(calc, 1));
    TFormulaPage *page = p.FormulaPage;
    QVERIFY(!page->MemoFormula->toPlainText().isEmpty());
    QVERIFY(page->TBAddParam->isEnabled());
    int picked = 0;
    // The picker replaces the operand dialog and hands out ops[0], ops[1] and ops[2] in turn.
    // Setting picked back to 0 restarts the cycle.
    page->setParameterPicker([&](QWidget *, QString *tma, QString *title) {
        *tma = ops.at(picked % 3);
        *title = QStringLiteral("Параметр %1").arg(picked % 3 + 1);
        ++picked;
        return true;
    });

    p.pcProp->setCurrentWidget(p.tsFormula);
    // Clearing empties both the text and the operand list, so the built formula can be compared in
    // full.
    page->TBClear->click();
    QVERIFY(page->MemoFormula->toPlainText().isEmpty());
    QCOMPARE(page->LVOperands->topLevelItemCount(), 0);
    // IF(
    whenOpen([page] {
        page->functionForm()->choose("IF");
        QVERIFY(page->functionForm()->LbTitle->text().startsWith("IF("));
        page->functionForm()->BApply->click();
    });
    page->TBAddFunction->click();
    page->TBAddParam->click(); // @op1
    page->TBAddSign->click();  // the sign window
    page->signForm()->button("+")->click();
    page->TBAddParam->click(); // @op2
    // The menu text is matched with its padding.
    menuAction(page->PMSigns, QStringLiteral("Больше                  >"))->trigger();
    page->TBAddParam->click(); // @op3
    page->signForm()->button(";")->click();
    picked = 0;
    page->TBAddParam->click(); // @op1
    page->signForm()->button(";")->click();
    page->TBAddParam->click(); // @op2
    menuAction(page->PMSigns, QStringLiteral("Умножить"))->trigger();
    // Apply starts disabled. Digit 2, point, point, digit 5 yields 2.5.
    whenOpen([page] {
        TNumberForm *n = page->numberForm();
        QVERIFY(!n->BApply->isEnabled());
        n->BDigits.at(2)->click();
        n->BPoint->click();
        n->BPoint->click(); // a second point is refused
        n->BDigits.at(5)->click();
        QCOMPARE(n->EdNumber->text(), QStringLiteral("2.5"));
        n->BApply->click();
    });
    page->TBAddNumber->click();
    page->signForm()->button(")")->click();
    p.pcProp->setCurrentWidget(p.tsCommon); // leaving the page closes the sign window
    QVERIFY(page->signForm()->isHidden());

    const QString built = page->MemoFormula->toPlainText();
    // Elements are joined with single spaces and ";" separates the IF arguments. The three
    // distinct operands give three list entries.
    QCOMPARE(built, "IF(@" + ops[0] + " + @" + ops[1] + " > @" + ops[2] + " ; @" + ops[0] + " ; @" + ops[1] + " * 2.5)");
    QCOMPARE(page->LVOperands->topLevelItemCount(), 3);

    // Clearing the recorded prompts leaves only the one produced by the check.
    f.prompts.shown.clear();
    page->TBCheck->click();
    QCOMPARE(f.shownTexts(), QStringList{"message:" + QStringLiteral("Ошибок в формуле не обнаружено.")});
    const QString checked = page->MemoFormula->toPlainText();
    // The check may rewrite the text into checkFormula's display form, and the rewritten text is
    // what gets saved.
    QCOMPARE(checked, checkFormula(built, page->operandTmas()).display);
    p.pcProp->setCurrentWidget(p.tsFormula);
    QVERIFY(p.grab().save(QDir(pngDir()).filePath("formula_checked.png")));

    p.BSave->click();
    const QString sql = "SELECT FORMULA FROM BAL_FORM WHERE BAL_CODE = '" + calc + "'";
    // Saving writes the checked text to both the main and the reserve copy, and leaves no
    // transaction open.
    QCOMPARE(f.rows(sql), QStringList{checked});
    QCOMPARE(f.reserveRows(sql), QStringList{checked});
    QVERIFY(!f.base->ADatabase.inTransaction());

    // a refused formula never reaches the database
    page->MemoFormula->setPlainText(checked + " +");
    // A trailing operator fails the check, so SaveFormula returns false and shows an error icon.
    QVERIFY(!page->SaveFormula());
    QCOMPARE(f.prompts.shown.last().icon, ui::Icon::Error);
    QCOMPARE(f.rows(sql), QStringList{checked});
    QCOMPARE(f.reserveRows(sql), QStringList{checked});
}

void TestWinFormula::errorsInTableOrder_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QList<int>>("kinds");
    // All errors go into one box in the order of the FormulaError table, not in text order. The
    // missing parenthesis is listed first even though the double operator comes earlier in the
    // text.
    QTest::newRow("two operators and a missing parenthesis")
        << "(2*-3" << QList<int>{int(FormulaError::MissingClosingParenthesis), int(FormulaError::TwoOperatorsInARow)};
    QTest::newRow("unknown operand and superfluous operator")
        << "@12345678+" << QList<int>{int(FormulaError::SuperfluousOperator), int(FormulaError::UnexpectedTma)};
    QTest::newRow("blank inside a token alone") << "SI N(1)" << QList<int>{int(FormulaError::BlankInsideToken)};
}

void TestWinFormula::errorsInTableOrder()
{
    QFETCH(QString, formula);
    QFETCH(QList<int>, kinds);
    DemoDb f;
    REQUIRE_DEMO(f);
    TFormulaPage page;
    page.MemoFormula->setPlainText(formula);
    page.TBCheck->click();
    QString expected;
    for (int k : kinds)
        expected += formulaErrorText(FormulaError(k));
    // Exactly one prompt is shown, holding the joined texts.
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.first().text, expected);
    QCOMPARE(f.prompts.shown.first().icon, ui::Icon::Error);
}

void TestWinFormula::removeLastAndHint()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    TFormulaPage page;
    // Operands are registered with their titles so the hint can name them.
    page.addOperand("11111111", QStringLiteral("ПС Один Ток"));
    page.addOperand("22222222", QStringLiteral("ПС Два Энергия"));
    page.MemoFormula->setPlainText("@11111111 + @22222222");
    // The hint depends on what the 0-based position falls in. Position 3 is inside the first
    // operand, 1 is inside SQRT, 32 is inside 1.5, and 40 is inside the unregistered @33333333.
    QCOMPARE(page.hintAt(3), QStringLiteral("ПС Один Ток"));
    page.MemoFormula->setPlainText("SQRT(@11111111) + @22222222 + 1.5 + @33333333");
    QCOMPARE(page.hintAt(1), findFunction("SQRT")->help);
    QCOMPARE(page.hintAt(32), QStringLiteral("Это просто число!"));
    QCOMPARE(page.hintAt(40), QStringLiteral("Неизвестный (неправильный) номер TMA."));
    page.MemoFormula->setPlainText("@11111111 + @22222222");
    page.TBDelLast->click(); // the operand and its entry
    // Removing an operand drops the "@" code and its list entry, but keeps the separator before
    // it, trailing space included.
    QCOMPARE(page.MemoFormula->toPlainText(), QStringLiteral("@11111111 + "));
    QCOMPARE(page.LVOperands->topLevelItemCount(), 1);
    QCOMPARE(page.LVOperands->topLevelItem(0)->text(0), QStringLiteral("11111111"));
    page.TBDelLast->click(); // one character that is not a letter or digit
    QCOMPARE(page.MemoFormula->toPlainText(), QStringLiteral("@11111111 +"));
    QCOMPARE(page.LVOperands->topLevelItemCount(), 1);
}

void TestWinFormula::liveRun()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString calc = f.scalar("SELECT MIN(BAL_CODE) FROM BAL_FORM").toString();
    const QString op
        = f.scalar("SELECT MIN(TMA) FROM BALANS WHERE BAL_CODE = '" + calc + "' AND TMA IS NOT NULL").toString();
    // The formula and the operand's value are written directly, so the result is known: 21.25 * 2
    // = 42.5, shown with three decimals.
    f.exec("UPDATE BAL_FORM SET FORMULA = '@" + op + " * 2' WHERE BAL_CODE = '" + calc + "'");
    f.exec("UPDATE MAIN SET SOFT_VAL = 21.25 WHERE TMA = '" + op + "'");
    TFormulaPage page;
    page.LoadFormula(calc);
    page.TBCount->click();
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Значение расчета = 42.500"));
    // the operands' values were read again
    QString shown;
    // Column 2 of the operand list holds the value read at the run.
    for (int i = 0; i < page.LVOperands->topLevelItemCount(); ++i)
        if (page.LVOperands->topLevelItem(i)->text(0) == op)
            shown = page.LVOperands->topLevelItem(i)->text(2);
    QCOMPARE(shown, QStringLiteral("21.250"));
    // a failing run shows the database's error, not a value
    f.exec("UPDATE BAL_FORM SET FORMULA = '@" + op + " / 0' WHERE BAL_CODE = '" + calc + "'");
    page.TBCount->click();
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("error"));
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Не могу посчитать текущий расчет!"));
    QVERIFY(f.prompts.shown.last().details.contains("COUNT_ONE_BALANS"));
}

void TestWinFormula::evaluationErrors()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString calc = f.scalar("SELECT MIN(BAL_CODE) FROM BAL_FORM").toString();
    TFormulaPage page;
    page.LoadFormula(calc);
    // With ERROR_ empty, the info button reports no errors with an information icon.
    f.exec("UPDATE BAL_FORM SET ERROR_ = NULL WHERE BAL_CODE = '" + calc + "'");
    page.TBInfo->click();
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Не было ошибок при вычислении даного расчёта!"));
    QCOMPARE(f.prompts.shown.last().icon, ui::Icon::Information);
    // The stored error code is shown as its text, followed by the time from ERROR_DATE_TIME as
    // DD.MM.YYYY, two spaces, "в" and HH:MM:SS.
    f.exec(
        "UPDATE BAL_FORM SET ERROR_ = 'NZ', ERROR_DATE_TIME = TO_DATE('05.03.2024 14:07:09', 'DD.MM.YYYY HH24:MI:SS') "
        "WHERE BAL_CODE = '"
        + calc + "'");
    page.TBInfo->click();
    QCOMPARE(f.prompts.shown.last().icon, ui::Icon::Error);
    QCOMPARE(f.prompts.shown.last().text,
             QStringLiteral("Деление на нуль\n\rОшибка при вычислении расчета! \n\rВремя записи последней ошибки : "
                            "05.03.2024  в 14:07:09."));
}

void TestWinFormula::componentTree()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString calc = f.scalar("SELECT MIN(BAL_CODE) FROM BAL_FORM").toString();
    // Operands are counted through a join with MAIN, so a BALANS row with no MAIN row is not
    // counted. The tree root must have that many children.
    const int operands
        = f.scalar("SELECT COUNT(*) FROM BALANS B, MAIN M WHERE B.BAL_CODE = '" + calc + "' AND M.TMA = B.TMA").toInt();
    TFormulaPage page;
    page.LoadFormula(calc);
    int children = -1;
    QString description;
    // Results are kept in locals and checked only after the dialog returns, because a failing
    // check inside the lambda would leave only the lambda.
    whenOpen([&] {
        TComponentsForm *c = page.componentsForm();
        QTreeWidgetItem *root = c->TVParts->topLevelItem(0);
        children = root->childCount();
        if (children > 0) {
            // describe shows a prompt for the item, and its text is read back from the recorded
            // prompts.
            c->describe(root->child(0));
            description = f.prompts.shown.isEmpty() ? QString() : f.prompts.shown.last().text;
        }
        // Accepting closes the dialog so that the click below returns.
        c->accept();
    });
    page.TBParts->click();
    QCOMPARE(children, operands);
    // The description of the first child starts with the chosen-element header and its name line.
    QVERIFY2(description.startsWith(QStringLiteral(" Выбран элемент :\n\rНазвание : ")), qPrintable(description));
}

QTEST_MAIN(TestWinFormula)
#include "tst_win_formula.moc"
