// Every save of the communication windows that writes more than one
// statement, failed at each of its statements in turn with mirroring on:
// both servers keep what they held and the window keeps the user's input.
// Binding and removing a link-state signal, the group insert and the group
// delete of formulas, and the binding dialog's save.

#include "app/sessionuser.h"
#include "comm/win_chanelcontrol.h"
#include "comm/win_countform.h"
#include "comm/win_hardcounts.h"
#include "platform/ui/prompt.h"
#include "support/allornothing.h"
#include "support/structuredb.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

// Decodes a source literal as UTF-8, so the Cyrillic names typed here compare equal to the texts
// the tree, the grids and the database return.
QString u(const char *s) { return QString::fromUtf8(s); }

// The seeded structure polled through "ТО Север" (server 3); version 1 with
// two commands, the first with three formulas.
void seed(MirroredDb &db)
{
    // seedStructure runs first: the later UPDATE of C_POINTS only takes effect if a point with CP
    // '101' is already present, and that point is what the tree shows under the polling point.
    db.seedStructure();
    // The statements run in order because each row references an earlier one by a fixed ID: the
    // port names server 3, C_QP_PORT ties the port to polling point 1, and formulas N_ID 1 to 3
    // hang on command 1 while command 2 has none, which groupPaste relies on.
    for (const char *sql : {
             "INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (1, 'СЭТ-4ТМ.03')",
             "INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (1, 1, 'COM1', 3)",
             "INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО Север')",
             "INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (1, 1, 1, 1, 0)",
             "UPDATE C_POINTS SET ID_QUESTION_POINT = 1 WHERE CP = '101'",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (1, 'Текущие', '1 03', 1)",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (2, 'Мощность', '5 PWR', 1)",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE) VALUES (1, 'A+', 'D[0..3]', 1, 1)",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE) VALUES (1, 'A-', 'D[4..7]', 2, 1)",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE) VALUES (1, 'R+', 'D[8..11]', 3, 1)",
         })
        db.exec(u(sql));
}

// Walks the whole tree in display order and returns the first item whose column 0 matches, so a
// repeated name resolves to the upper node; returns nullptr when nothing matches.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

} // namespace


// Every slot builds and seeds its own MirroredDb and its own window, so no database or widget
// state passes from one test to the next.
class TestCommAllOrNothing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts from the same rights,
    // which the windows need in order to save.
    void init() { setUserRights({RightConfiguration}); }
    void bindLinkState_data();
    void bindLinkState();
    void unbindLinkState();
    void groupPaste();
    void groupDelete();
    void bindingDialog();
};

// The same binding is tried from a polling-point node and from a device node; both rows expect the
// identical TMA 93101000 afterwards.
void TestCommAllOrNothing::bindLinkState_data()
{
    QTest::addColumn<QString>("node");
    QTest::newRow("polling point") << u("ТО Север");
    QTest::newRow("device") << u("Альфа");
}

// The new signal and its binding: two statements.
void TestCommAllOrNothing::bindLinkState()
{
    QFETCH(QString, node);
    MirroredDb db;
    REQUIRE_DB(db);
    seed(db);
    // Every question the save asks is answered Yes, so a confirmation dialog cannot block the
    // injected runs.
    ui::ScriptedPrompts prompts;
    prompts.defaultAnswer = ui::Yes;
    ui::PromptGuard guard(&prompts);
    TfChanelControl w;
    // The tree is filled by FormShow, so it must run before findItem can select a node.
    w.FormShow();
    w.pcTree->setCurrentItem(findItem(w.pcTree, node));
    // After each injected failure the check must find the field still empty and the button still
    // offering to bind; it returns an empty string on success, and any text becomes r.error.
    const AllOrNothing r = checkAllOrNothing(
        db, [&] { w.sbNewTMA->click(); },
        [&] {
            return w._tma_->text().isEmpty() && w.sbNewTMA->text() == u("Привязать") ? QString()
                                                                                      : QStringLiteral("the field shows a TMA");
        });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 2);
    // 93101000 is the first sign 9, server digit 3 from the seeded port and substation code 101,
    // followed by 000.
    QCOMPARE(w._tma_->text(), QString("93101000"));
    // Exactly one signal: the failed runs left no partial row, and the final full run added one.
    QCOMPARE(db.rows("SELECT COUNT(*) FROM MAIN WHERE TMA = '93101000'"), QStringList{"1"});
}

// Clearing the owner and deleting the signal: two statements.
void TestCommAllOrNothing::unbindLinkState()
{
    MirroredDb db;
    REQUIRE_DB(db);
    seed(db);
    // A signal in MAIN plus the same TMA on the polling point give a node that is already bound,
    // so the click unbinds instead of binding.
    db.exec("INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES ('93101000', 'ТО Север', '101', 906)");
    db.exec("UPDATE C_QUESTION_POINT SET TMA = '93101000' WHERE ID_QUESTION_POINT = 1");
    ui::ScriptedPrompts prompts;
    prompts.defaultAnswer = ui::Yes;
    ui::PromptGuard guard(&prompts);
    TfChanelControl w;
    w.FormShow();
    w.pcTree->setCurrentItem(findItem(w.pcTree, u("ТО Север")));
    // If the window had not read the bound TMA, the click below would bind a new signal and the
    // statement count would not match.
    QCOMPARE(w._tma_->text(), QString("93101000"));
    const AllOrNothing r = checkAllOrNothing(
        db, [&] { w.sbNewTMA->click(); },
        [&] { return w._tma_->text() == u("93101000") ? QString() : QStringLiteral("the field lost the TMA"); });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 2);
    QCOMPARE(w._tma_->text(), QString());
    QCOMPARE(db.rows("SELECT COUNT(*) FROM MAIN WHERE TMA = '93101000'"), QStringList{"0"});
}

// Three copied formulas inserted under another command: three statements.
void TestCommAllOrNothing::groupPaste()
{
    MirroredDb db;
    REQUIRE_DB(db);
    seed(db);
    ui::ScriptedPrompts prompts;
    prompts.defaultAnswer = ui::Yes;
    ui::PromptGuard guard(&prompts);
    TCountTForm_ w;
    // QVERIFY fails the test here if version 1 cannot be chosen, before any copy is attempted.
    QVERIFY(w.chooseVersion(1));
    // Row 0 is command 1, so the copy collects its three seeded formulas into the buffer.
    w.DBGridEh4->setCurrentRow(0);
    w.CopyFormulas();
    QCOMPARE(w.formulaBuffer().count(), 3);
    // The row is looked up by ID_COMMANDER in the dataset, so the selection does not depend on the
    // order of the grid.
    w.DBGridEh3->setCurrentRow(w.odsCommander->findRow("ID_COMMANDER", 2));
    QCOMPARE(w.currentCommand(), 2);
    // A failed paste must keep both the buffer and the target command, so the user can paste again
    // without copying again.
    const AllOrNothing r = checkAllOrNothing(
        db, [&] { w.PasteFormulas(); },
        [&] { return w.formulaBuffer().count() == 3 && w.currentCommand() == 2 ? QString() : QStringLiteral("buffer or command lost"); });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 3);
    // Ordering by N_ID gives back A+, A-, R+, the same order as the source formulas.
    QCOMPARE(db.rows("SELECT PARMETER FROM C_COM_FORMULA WHERE IDCOMMAND = 2 ORDER BY N_ID"), (QStringList{"A+", "A-", "R+"}));
}

// The formulas of the command, then the command: two statements.
void TestCommAllOrNothing::groupDelete()
{
    MirroredDb db;
    REQUIRE_DB(db);
    seed(db);
    ui::ScriptedPrompts prompts;
    prompts.defaultAnswer = ui::Yes;
    ui::PromptGuard guard(&prompts);
    TCountTForm_ w;
    QVERIFY(w.chooseVersion(1));
    // Command 1 is current right after loading, so it is the one deleted along with its three
    // formulas.
    QCOMPARE(w.currentCommand(), 1);
    const AllOrNothing r = checkAllOrNothing(
        db, [&] { w.DeleteCommandWithFormulas(); },
        [&] { return w.odsCommander->findRow("ID_COMMANDER", 1) >= 0 ? QString() : QStringLiteral("the command is gone from the grid"); });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 2);
    QCOMPARE(db.rows("SELECT COUNT(*) FROM C_COM_FORMULA WHERE IDCOMMAND = 1"), QStringList{"0"});
    // Command 2 remains, so the delete touched only the current command.
    QCOMPARE(db.rows("SELECT ID_COMMANDER FROM C_COMMANDER"), QStringList{"2"});
}

// The dialog's save is one statement; a failure keeps the dialog and what
// was typed.
void TestCommAllOrNothing::bindingDialog()
{
    MirroredDb db;
    REQUIRE_DB(db);
    seed(db);
    ui::ScriptedPrompts prompts;
    prompts.defaultAnswer = ui::Yes;
    ui::PromptGuard guard(&prompts);
    TfHardCountsCommander w;
    w.FormShow();
    // std::nullopt gives the dialog no existing binding; the check at the end expects the single
    // row this save creates.
    TfHCCf *d = w.dialog();
    d->prepare(std::nullopt);
    QVERIFY(d->selectMeter(11));
    QVERIFY(d->selectCommand(1));
    // Eight hexadecimal characters fall within the 8-to-10 length that ValidateBinding accepts.
    d->Edit1->setText(u("2000AB01"));
    const AllOrNothing r = checkAllOrNothing(
        db, [&] { d->BitBtn1->click(); },
        [&] { return d->Edit1->text() == u("2000AB01") && !d->saved() ? QString() : QStringLiteral("the dialog lost the input"); });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 1);
    // rows joins the columns of a row with '|', giving meter 11, command 1 and the typed address.
    QCOMPARE(db.rows("SELECT ID_COUNT, ID_COMMANDER, H_TMA FROM C_HARD_COUNTS_COMMANDER"), QStringList{"11|1|2000AB01"});
}

QTEST_MAIN(TestCommAllOrNothing)
#include "tst_allornothing.moc"
#include "support/testdb.h"
