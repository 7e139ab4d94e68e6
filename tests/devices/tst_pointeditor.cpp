// The metering point editor on the main window's tab "Редактировать":
// one save of many edits lands exactly on both servers, each of its
// statements failing in turn leaves both servers as they were and the
// edits on screen, a change from another workstation is not overwritten,
// a signal that others use is not deleted, and without the configuration
// right nothing can be changed.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "creationfixture.h"
#include "devices/lookupcombo.h"
#include "devices/win_editpoints.h"
#include "devices/windows.h"
#include "platform/db/faultswitch.h"
#include "platform/ui/prompt.h"
#include "structure/dependency.h"
#include "structure/folv.h"
#include "structure/nodedata.h"
#include "support/allornothing.h"
#include "support/demodb.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

using namespace devices;

namespace {

// Point 3 "Фидер Ю" at substation 201 with device 21 (link 3, an impulse
// device) taking parameters 1 and 2, and device 22 (link 4) taking
// nothing; polling points 1 and 2, commands 1 and 2; an existing signal
// 12101500 at substation 101.
template<class Db>
void seedEditedPoint(Db &f)
{
    // Seeds point 3 with its devices, parameters and signals, then drives the point editor as an
    // operator would, through TFolv's tree and the TFrEditPoints frame or through PointEditor
    // directly. It checks the rows on one server (StructureDb) or on both (MirroredDb, read with
    // rows and reserveRows). ScriptedPrompts under a PromptGuard answers every question with a set
    // button and records what was shown, while runModal, selectSignal and openDeviceWindow are
    // replaced by lambdas so no real dialog opens. makeEdits applies one fixed set of edits,
    // editsKept reports the first of them lost from the editor, and readImage snapshots the stored
    // point to show that refused saves write nothing.
    f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО Север')");
    f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (2, 'ТО Юг')");
    f.exec("INSERT INTO C_PROFIL_COMMAND (ID_PROFIL_COMMAND, NAME) VALUES (1, 'Часовые')");
    f.exec("INSERT INTO C_PROFIL_COMMAND (ID_PROFIL_COMMAND, NAME) VALUES (2, 'Получасовые')");
    // Point 3 starts at polling point 1; makeEdits moves it to 2.
    f.exec("UPDATE C_POINTS SET ID_QUESTION_POINT=1 WHERE ID_POINT=3");
    // Gives device 21 real type 300; saveThroughMainWindow expects the impulse binding button to
    // be visible for this point.
    f.exec("UPDATE C_COUNTS SET ID_COUNT_REAL_TYPE=300 WHERE ID_COUNT=21");
    f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 3, 21)");
    f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (4, 3, 22)");
    // Links 3 and 4 each get factors 0–4, all with value 1.
    for (int pc = 3; pc <= 4; ++pc)
        for (int k = 0; k < 5; ++k)
            f.exec(QStringLiteral("INSERT INTO C_FACTORS (ID_FACTOR, ID_PC, VALUE_) VALUES (%1, %2, 1)").arg(k).arg(pc));
    // Signals of parameters 1 and 2 at substation 201; 12101500 at 101 belongs to no point, and
    // makeEdits binds it.
    f.exec("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND) VALUES ('22201000', 'Фидер Ю A+', '201', '201', 195)");
    f.exec("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND) VALUES ('22201001', 'Фидер Ю R+', '201', '201', 195)");
    f.exec("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND) VALUES ('12101500', 'Импульсный вход', '101', '101', 500)");
    // Parameter 1 writes raw (T) and parameter 2 does not (F); ExpectedParameters and
    // takeOverKeepsSignal show these flags carried over.
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (3, 1, '22201000', 'T')");
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (3, 2, '22201001', 'F')");
}

template<class Db>
void seedAll(Db &f)
{
    f.seedStructure();
    seedParameters(f);
    seedVersion(f);
    seedFreeDevices(f, 4);
    seedEditedPoint(f);
}

// Index of a device's parameter in the editor's list, or -1; the tree rows and the tests find
// parameters by this index.
int paramIndex(const PointEditor &e, qint64 idCount, qint64 idParameter)
{
    const QList<TPointParamItem> &p = e.params;
    for (int i = 0; i < p.size(); ++i)
        if (p.at(i).idCount == idCount && p.at(i).idParameter == idParameter)
            return i;
    return -1;
}

int paramIndex(const TFrEditPoints &w, qint64 idCount, qint64 idParameter)
{
    return paramIndex(w.editor(), idCount, idParameter);
}

// Each parameter row keeps its index into params as user data of column 0, so the row is found by
// comparing that data with paramIndex; returns nullptr if no row matches.
QTreeWidgetItem *propItem(TFrEditPoints &w, qint64 idCount, qint64 idParameter)
{
    const int i = paramIndex(w, idCount, idParameter);
    for (int r = 0; r < w.lvProp->topLevelItemCount(); ++r)
        if (w.lvProp->topLevelItem(r)->data(0, Qt::UserRole).toInt() == i)
            return w.lvProp->topLevelItem(r);
    return nullptr;
}

// Device rows keep the device id as user data; returns nullptr if the device is not listed.
QTreeWidgetItem *countItem(TFrEditPoints &w, qint64 idCount)
{
    for (int r = 0; r < w.lvCount->topLevelItemCount(); ++r)
        if (w.lvCount->topLevelItem(r)->data(0, Qt::UserRole).toLongLong() == idCount)
            return w.lvCount->topLevelItem(r);
    return nullptr;
}

// Grid rows follow the order of the editor's factors list, so the matching row's column 3 receives
// the text as if it had been typed.
void setFactor(TFrEditPoints &w, qint64 idCount, int idFactor, const QString &text)
{
    const QList<EditorFactor> &f = w.editor().factors;
    for (int r = 0; r < f.size(); ++r)
        if (f.at(r).idCount == idCount && f.at(r).idFactor == idFactor)
            w.gridFactor->item(r, 3)->setText(text);
}

// The edits of the road: rename, move, polling point and command,
// a factor, two new parameters, one released, one bound to an existing
// signal, a device removed.
void makeEdits(TFrEditPoints &w)
{
    w.ename->setText(u8("Фидер 'Новый'"));
    setLookupKey(w.lcbcp, "102");
    setLookupKey(w.lcbQuest, 2);
    setLookupKey(w.lcbpc, 1);
    setFactor(w, 21, 1, QStringLiteral("2.5"));
    propItem(w, 21, 3)->setCheckState(0, Qt::Checked);
    propItem(w, 21, 5)->setCheckState(0, Qt::Checked);
    propItem(w, 21, 2)->setCheckState(0, Qt::Unchecked);
    propItem(w, 21, 4)->setCheckState(0, Qt::Checked);
    // The binding button acts on the current parameter row, so (21, 4) is made current first.
    w.lvProp->setCurrentItem(propItem(w, 21, 4));
    // The signal picker is replaced; the spaces around the address are there because the editor
    // trims them, and editsKept expects plain 12101500.
    w.selectSignal = [](const QString &, QString *tma) {
        *tma = QStringLiteral(" 12101500 ");
        return true;
    };
    w.sbImpulsClick();
    // Device 22 takes no parameters, so unticking it is accepted; the refused test shows that a
    // device with parameters is not.
    countItem(w, 22)->setCheckState(0, Qt::Unchecked);
}

// Returns an empty string while every edit of makeEdits is still in the editor, otherwise a short
// reason naming the first one lost; failed saves must keep the edits.
QString editsKept(TFrEditPoints &w)
{
    if (w.ename->text() != u8("Фидер 'Новый'"))
        return QStringLiteral("name lost");
    if (lookupKey(w.lcbcp).value_or(QVariant()).toString() != QLatin1String("102"))
        return QStringLiteral("substation lost");
    const PointEditor &e = w.editor();
    if (!e.devices.at(e.deviceIndex(22)).removed)
        return QStringLiteral("device removal lost");
    for (qint64 p : {3, 4, 5})
        if (!e.params.at(paramIndex(w, 21, p)).checked)
            return QStringLiteral("parameter %1 lost").arg(p);
    if (e.params.at(paramIndex(w, 21, 2)).checked)
        return QStringLiteral("release lost");
    if (e.params.at(paramIndex(w, 21, 4)).boundTma != QLatin1String("12101500"))
        return QStringLiteral("binding lost");
    return {};
}

// Rows after makeEdits: parameter 1 keeps its signal and flag, parameter 2 is gone, 3 and 5 get
// new addresses at the new substation 102 with F, and 4 is bound to 12101500 with T.
const QStringList ExpectedParameters{"3|1|22201000|T", "3|3|12102000|F", "3|4|12101500|T", "3|5|42102000|F"};
const char *const ParametersSql
    = "SELECT ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW FROM C_POINTS_PARAMETERS ORDER BY 1, 2";
const char *const SignalsSql = "SELECT TMA, NAME, CP, KIND FROM MAIN ORDER BY TMA";

// Null when the main window's editor frame is not a TFrEditPoints.
TFrEditPoints *editorOf(structure::TFolv &w)
{
    return dynamic_cast<TFrEditPoints *>(w.EditorFrame);
}

// Walks every item of the tree and returns the node of the given point, or nullptr; the tests
// expand the substations before looking.
QTreeWidgetItem *pointNode(structure::TFolv &w, qint32 pointId)
{
    for (QTreeWidgetItemIterator it(w.tvPoint); *it; ++it) {
        const std::optional<structure::TNodeData> d = structure::nodeData(*it);
        if (d && d->kind == structure::NodePoint && d->pointId == pointId)
            return *it;
    }
    return nullptr;
}

} // namespace

class TestPointEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, so every TFolv built in a test gets its point editor frame from this
    // factory.
    void init() { structure::TFolv::registerPointEditorFactory(createPointEditor); }

    // The whole road through the main window on both servers: the edits
    // land exactly, the node moves, and once the devices are gone the
    // point can be deleted from the tree.
    void saveThroughMainWindow()
    {
        MirroredDb sdb;
        QVERIFY2(sdb.ok(), qPrintable(sdb.error()));
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        // Yes answers every question, including the one about releasing parameter 2 and dropping
        // its signal.
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);

        structure::TFolv main(nullptr);
        main.show();
        QTreeWidgetItem *cp201 = main.findCpNode(QStringLiteral("201"));
        QVERIFY(cp201);
        cp201->setExpanded(true);
        QTreeWidgetItem *node = pointNode(main, 3);
        QVERIFY(node);
        main.pcParameters->setCurrentWidget(main.tsEditPoint);
        main.tvPoint->setCurrentItem(node);
        TFrEditPoints *w = editorOf(main);
        QVERIFY(w);
        QCOMPARE(w->ename->text(), u8("Фидер Ю"));
        QCOMPARE(w->lvCount->topLevelItemCount(), 2);
        // CountIdList is the point's device id list in SQL form; it is used later to filter the
        // device window.
        QCOMPARE(w->CountIdList, QStringLiteral("(21,22)"));
        // The impulse binding button shows for this point because of device 21's real type.
        QVERIFY(w->sbImpuls->isVisibleTo(w));

        makeEdits(*w);
        QVERIFY(w->tbSaveClick());

        // The same checks run on the main server and on the reserve server, so the save must have
        // landed identically on both.
        for (const auto &rows :
             {std::function<QStringList(const char *)>([&](const char *s) { return sdb.rows(s); }),
              std::function<QStringList(const char *)>([&](const char *s) { return sdb.reserveRows(s); })}) {
            QCOMPARE(rows("SELECT ID_POINT, NAME, CP, ID_QUESTION_POINT FROM C_POINTS WHERE ID_POINT=3"),
                     QStringList{u8("3|Фидер 'Новый'|102|2")});
            QCOMPARE(rows("SELECT ID_POINT, ID_PROFIL_COMMAND FROM C_POINTS_PROFIL"), QStringList{"3|1"});
            // Device 22 was removed, so its link and its five factors are gone, while link 3 now
            // has factor 1 = 2.5.
            QCOMPARE(rows("SELECT ID_PC, ID_COUNT FROM C_POINTS_COUNTS WHERE ID_POINT=3"), QStringList{"3|21"});
            QCOMPARE(rows("SELECT ID_PC, ID_FACTOR, VALUE_ FROM C_FACTORS WHERE ID_PC IN (3, 4) ORDER BY 1, 2"),
                     (QStringList{"3|0|1", "3|1|2.5", "3|2|1", "3|3|1", "3|4|1"}));
            QCOMPARE(rows(ParametersSql), ExpectedParameters);
            // Signal 22201001 of the released parameter is deleted, the new P and N signals take
            // the new name and substation 102, and the bound 12101500 is untouched.
            QCOMPARE(rows(SignalsSql),
                     (QStringList{u8("12101500|Импульсный вход|101|500"),
                                  u8("12102000|Фидер 'Новый' P|102|500"),
                                  u8("22201000|Фидер Ю A+|201|195"),
                                  u8("42102000|Фидер 'Новый' N|102|999")}));
            QCOMPARE(rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR"});
        }
        // The node is under its new substation with its new name.
        node = pointNode(main, 3);
        QVERIFY(node);
        QCOMPARE(node->text(0), u8("Фидер 'Новый'"));
        QCOMPARE(structure::nodeData(node->parent())->code, QStringLiteral("102"));
        QCOMPARE(w->lvCount->topLevelItemCount(), 1);

        // A point with devices cannot be deleted from the tree.
        main.DeleteNode();
        QCOMPARE(sdb.rows("SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=3"), QStringList{"1"});

        // Release everything (the bound signal is only let go), take the
        // last device off, save; then the point goes from the tree.
        w->miCheckClick(false);
        w->lvProp->setCurrentItem(propItem(*w, 21, 4));
        w->sbImpulsClick();
        // With no parameters left, device 21 may be taken off.
        countItem(*w, 21)->setCheckState(0, Qt::Unchecked);
        QVERIFY(w->tbSaveClick());
        QCOMPARE(sdb.rows("SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE ID_POINT=3"), QStringList{"0"});
        QCOMPARE(sdb.rows(ParametersSql), QStringList{});
        // Only the independent signal is left; 22201000 and the created signals are deleted with
        // their parameters.
        QCOMPARE(sdb.rows(SignalsSql), QStringList{u8("12101500|Импульсный вход|101|500")});
        QCOMPARE(sdb.rows("SELECT ID_PC FROM C_FACTORS WHERE ID_PC IN (3, 4)"), QStringList{});
        QCOMPARE(w->CountIdList, QStringLiteral("()"));
        // Each save appends one REFR to ON_LINE, so two saves give ",REFR,REFR".
        QCOMPARE(sdb.reserveRows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR,REFR"});
        main.tvPoint->setCurrentItem(pointNode(main, 3));
        // With no devices left, the point is deleted on both servers and its node leaves the tree.
        main.DeleteNode();
        QCOMPARE(sdb.rows("SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=3"), QStringList{"0"});
        QCOMPARE(sdb.reserveRows("SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=3"), QStringList{"0"});
        QVERIFY(!pointNode(main, 3));
    }

    // Edits not saved survive a look at another tab; choosing another
    // point asks whether to save them.
    void unsavedEditsKeptOrSaved_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("saveFails");
        // Yes saves the new name and No drops it; when the first write fails, the stored name
        // stays as read and the edits wait for the point's next turn.
        QTest::newRow("saved") << int(ui::Yes) << u8("Фидер новый") << false;
        QTest::newRow("dropped") << int(ui::No) << u8("Фидер Ю") << false;
        QTest::newRow("save failed: kept for the point's next turn") << int(ui::Yes) << u8("Фидер Ю") << true;
    }
    void unsavedEditsKeptOrSaved()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(bool, saveFails);
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Button(answer);
        ui::PromptGuard guard(&prompts);
        structure::TFolv main(nullptr);
        main.findCpNode(QStringLiteral("201"))->setExpanded(true);
        main.findCpNode(QStringLiteral("101"))->setExpanded(true);
        main.pcParameters->setCurrentWidget(main.tsEditPoint);
        main.tvPoint->setCurrentItem(pointNode(main, 3));
        TFrEditPoints *w = editorOf(main);
        w->ename->setText(u8("Фидер новый"));
        // Switching tabs and back neither asks a question nor loses the typed name.
        main.pcParameters->setCurrentWidget(main.tsData);
        main.pcParameters->setCurrentWidget(main.tsEditPoint);
        QCOMPARE(w->ename->text(), u8("Фидер новый"));
        QVERIFY(prompts.shown.isEmpty());
        // Makes the first write statement of the save fail.
        if (saveFails)
            db::testing::failWriteStatement(FOracleBase->ADatabase, 1);
        // Choosing point 1 asks about point 3's unsaved edits under its stored name, then shows
        // point 1 whatever the answer.
        main.tvPoint->setCurrentItem(pointNode(main, 1));
        // The failure is cleared at once, so later saves in this test write normally.
        db::testing::clearFailure(FOracleBase->ADatabase);
        QCOMPARE(prompts.shown[0].text, TFrEditPoints::unsavedQuestion(u8("Фидер Ю")));
        QCOMPARE(prompts.shown.size(), saveFails ? 2 : 1); // the question, then the error
        QCOMPARE(w->ename->text(), u8("Фидер 2"));
        QCOMPARE(sdb.rows("SELECT NAME FROM C_POINTS WHERE ID_POINT=3"), QStringList{stored});
        if (saveFails) {
            // Returning to point 3 brings back the failed edits and says so; saving them now
            // succeeds.
            main.tvPoint->setCurrentItem(pointNode(main, 3));
            QCOMPARE(w->ename->text(), u8("Фидер новый"));
            QCOMPARE(prompts.shown.last().text, TFrEditPoints::RestoredEditsText.arg(u8("Фидер Ю")));
            QVERIFY(w->tbSaveClick());
            QCOMPARE(sdb.rows("SELECT NAME FROM C_POINTS WHERE ID_POINT=3"), QStringList{u8("Фидер новый")});
        }
    }

    void everyStatementFailedInTurn()
    {
        MirroredDb sdb;
        QVERIFY2(sdb.ok(), qPrintable(sdb.error()));
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);

        // The frame is built without the main window; the point id and edit permission are set
        // before activate, as in every frame-only test here.
        TFrEditPoints w;
        w.setPointId(3);
        w.setEditable(true);
        w.activate();
        makeEdits(w);
        // r.statements is the number of write statements the save issued; pinning it below means
        // any extra or missing statement is noticed.
        const AllOrNothing r = checkAllOrNothing(
            sdb, [&] { w.tbSaveClick(); }, [&] { return editsKept(w); });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Header, command (delete, insert), factor, release (signal, point
        // parameter), binding (delete, insert), two new parameters (signal,
        // point parameter), device (factors, link), notification.
        QCOMPARE(r.statements, 1 + 2 + 1 + 2 + 2 + 4 + 2 + 1);
        // After the check the save has gone through on both servers.
        QCOMPARE(sdb.rows(ParametersSql), ExpectedParameters);
        QCOMPARE(sdb.reserveRows(ParametersSql), ExpectedParameters);
    }

    // Another workstation changed the point after it was read: the save
    // says so and writes nothing.
    void concurrentChange_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("expected");
        // Each row is one change another workstation makes after the point was loaded and edited;
        // check and expected show that the change survives the refused save.
        QTest::newRow("renamed") << "UPDATE C_POINTS SET NAME='Чужое имя' WHERE ID_POINT=3" << MsgPointChangedElsewhere
                                 << "SELECT NAME FROM C_POINTS WHERE ID_POINT=3" << QStringList{u8("Чужое имя")};
        QTest::newRow("deleted") << "DELETE FROM C_POINTS WHERE ID_POINT=3" << MsgPointDeletedElsewhere
                                 << "SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=3" << QStringList{"0"};
        QTest::newRow("factor") << "UPDATE C_FACTORS SET VALUE_=7 WHERE ID_PC=3 AND ID_FACTOR=1"
                                << MsgPointChangedElsewhere
                                << "SELECT VALUE_ FROM C_FACTORS WHERE ID_PC=3 AND ID_FACTOR=1" << QStringList{"7"};
        // A new point parameter on link 4 counts as a change to the point, even though the point's
        // own rows are untouched.
        QTest::newRow("parameter taken")
            << "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA) VALUES (4, 3, '12201000')"
            << MsgPointChangedElsewhere << "SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE ID_PC=4" << QStringList{"1"};
        QTest::newRow("device added") << "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (9, 3, 23)"
                                      << MsgPointChangedElsewhere
                                      << "SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE ID_POINT=3" << QStringList{"3"};
    }

    void concurrentChange()
    {
        QFETCH(QString, other);
        QFETCH(QString, message);
        QFETCH(QString, check);
        QFETCH(QStringList, expected);
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);

        TFrEditPoints w;
        w.setPointId(3);
        w.setEditable(true);
        w.activate();
        makeEdits(w);
        // Runs after makeEdits, so the editor holds an outdated image of the point.
        sdb.exec(other);
        QVERIFY(!w.tbSaveClick());
        QVERIFY(!prompts.shown.isEmpty());
        QCOMPARE(prompts.shown.last().text, message);
        QCOMPARE(sdb.rows(check), expected);
        // MAIN still has only the three seeded signals: no new one was made, and 22201001 was not
        // deleted.
        QCOMPARE(sdb.rows("SELECT COUNT(*) FROM MAIN"), QStringList{"3"});
        // No refresh notice was written either; the column reads as "<null>".
        QCOMPARE(sdb.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{"<null>"});
        QCOMPARE(editsKept(w), QString());
    }

    // Refusals before anything is written.
    void refused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expectedText");
        // A balance or diagram that uses 22201001 must block releasing parameter 2; "no" declines
        // the release question, and the last three rows need no setup.
        QTest::newRow("signal in a balance") << "INSERT INTO BALANS (BAL_CODE, TMA) VALUES ('72201009', '22201001')"
                                             << "dependency";
        QTest::newRow("signal on a diagram") << "INSERT INTO MNEMO (IDMNEMO, TMA1) VALUES (1, '22201001')"
                                             << "dependency";
        QTest::newRow("release declined") << ""
                                          << "no";
        QTest::newRow("same parameter twice") << ""
                                              << "duplicate";
        QTest::newRow("device with parameters") << ""
                                                << "device";
    }

    void refused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expectedText);
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        if (!setup.isEmpty())
            sdb.exec(setup);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        // Only the "no" row declines; the others answer Yes, so the refusal comes from the
        // editor's own checks.
        prompts.defaultAnswer = expectedText == QLatin1String("no") ? ui::No : ui::Yes;
        ui::PromptGuard guard(&prompts);

        TFrEditPoints w;
        w.setPointId(3);
        w.setEditable(true);
        w.activate();
        QStringList shownDialogs;
        // Dialogs are not run: each one's object name is recorded and it is accepted. A dependency
        // form is shown briefly to check that its not-removed warning is visible and that its
        // first root names 22201001.
        w.runModal = [&](QDialog &d) {
            QString seen = d.objectName();
            if (auto *f = qobject_cast<structure::TDependencyForm *>(&d)) {
                f->show();
                if (!f->lNotRemoved->isVisible() || !f->DependView->topLevelItem(0)
                    || !f->DependView->topLevelItem(0)->text(0).contains(QLatin1String("22201001")))
                    seen += QStringLiteral(" without its warning or root");
                f->hide();
            }
            shownDialogs << seen;
            return int(QDialog::Accepted);
        };
        // Snapshot of the stored point, compared at the end to show that nothing was written.
        const QString image = PointEditor::readImage(3);
        if (expectedText == QLatin1String("duplicate")) {
            // Device 22 has the same version: parameter 1 on both.
            propItem(w, 22, 1)->setCheckState(0, Qt::Checked);
            QVERIFY(!w.tbSaveClick());
            QVERIFY(prompts.shown.last().text.startsWith(u8("Нельзя снимать одинаковые данные")));
            QVERIFY(prompts.shown.last().text.endsWith(u8("Инв. № счетчиков: Счетчик 1,Счетчик 2")));
        } else if (expectedText == QLatin1String("device")) {
            // Unticking a device that still takes parameters is undone at once with a message, and
            // the device is not marked removed.
            countItem(w, 21)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(prompts.shown.last().text, PointEditor::MsgDeviceHasParameters);
            QCOMPARE(countItem(w, 21)->checkState(0), Qt::Checked);
            QVERIFY(!w.editor().devices.at(w.editor().deviceIndex(21)).removed);
        } else {
            // Releasing parameter 2 asks first; with a dependency the form is shown and the save
            // is still refused, and with "no" no dialog follows.
            propItem(w, 21, 2)->setCheckState(0, Qt::Unchecked);
            QVERIFY(!w.tbSaveClick());
            QVERIFY(
                prompts.shown.first().text.startsWith(u8("Вы больше не хотите иметь данные с параметра\rРеактивная")));
            QCOMPARE(shownDialogs,
                     expectedText == QLatin1String("dependency") ? QStringList{"DependencyForm"} : QStringList{});
        }
        QCOMPARE(PointEditor::readImage(3), image);
        // In every case the signal 22201001 is kept.
        QCOMPARE(sdb.rows("SELECT COUNT(*) FROM MAIN WHERE TMA='22201001'"), QStringList{"1"});
    }

    // Moving a parameter from one device to another keeps its signal.
    void takeOverKeepsSignal()
    {
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        TFrEditPoints w;
        w.setPointId(3);
        w.setEditable(true);
        w.activate();
        // Parameter 2 leaves device 21 and is ticked on device 22 in the same save, so its signal
        // and its F flag move to link 4.
        propItem(w, 21, 2)->setCheckState(0, Qt::Unchecked);
        propItem(w, 22, 2)->setCheckState(0, Qt::Checked);
        QVERIFY(w.tbSaveClick());
        QCOMPARE(sdb.rows(ParametersSql), (QStringList{"3|1|22201000|T", "4|2|22201001|F"}));
        QCOMPARE(sdb.rows("SELECT COUNT(*) FROM MAIN"), QStringList{"3"});
        // No question: the signal is not dropped.
        QVERIFY(prompts.shown.isEmpty());
    }

    // Added devices and their factors are written by the save.
    void addedDevice()
    {
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        TFrEditPoints w;
        w.setPointId(3);
        w.setEditable(true);
        w.activate();
        PointDevice d;
        d.idCount = 23;
        d.name = u8("Счетчик 3");
        d.factors[0] = QStringLiteral("10");
        d.factors[1] = QStringLiteral("20");
        d.factors[2] = QStringLiteral("30");
        d.factors[3] = QStringLiteral("40");
        // A second add of the same id is refused because the device is listed already.
        QVERIFY(w.addDevice(d));
        QVERIFY(!w.addDevice(d)); // listed already
        // The new device's parameter 3 gets signal 12201000: sign 1 for P, substation 201, serial
        // 000.
        propItem(w, 23, 3)->setCheckState(0, Qt::Checked);
        QVERIFY(w.tbSaveClick());
        QCOMPARE(sdb.rows("SELECT ID_PC, ID_COUNT FROM C_POINTS_COUNTS WHERE ID_POINT=3 ORDER BY 1"),
                 (QStringList{"3|21", "4|22", "5|23"}));
        // Factor 0 is stored as 1, and factors 1–4 take the device's texts.
        QCOMPARE(sdb.rows("SELECT ID_FACTOR, VALUE_ FROM C_FACTORS WHERE ID_PC=5 ORDER BY 1"),
                 (QStringList{"0|1", "1|10", "2|20", "3|30", "4|40"}));
        QCOMPARE(sdb.rows("SELECT ID_PC, TMA FROM C_POINTS_PARAMETERS WHERE ID_PARAMETERS=3"),
                 QStringList{"5|12201000"});
        QCOMPARE(w.CountIdList, QStringLiteral("(21,22,23)"));
        // "Редактировать устройства" shows the point's devices only.
        QString statement;
        // The device window opener is replaced to capture the SQL it would receive; its filter
        // comes from CountIdList.
        w.openDeviceWindow = [&](const QString &sql) { statement = sql; };
        w.sbEddCountClick();
        QVERIFY2(statement.contains(QLatin1String("where c_counts.ID_COUNT in(21,22,23)")), qPrintable(statement));
    }

    // Another workstation takes the address or the link key the save
    // planned: the save plans again from fresh reads and stores the point
    // whole.
    void keyTakenMeanwhile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("expected");
        // With 12201000 taken the retry gives 12201001; with link key 5 taken the new link gets 6.
        QTest::newRow("address") << "INSERT INTO MAIN (TMA, NAME, CP) VALUES ('12201000', 'Чужой', '201')"
                                 << "SELECT ID_PC, TMA FROM C_POINTS_PARAMETERS WHERE ID_PARAMETERS=3"
                                 << QStringList{"5|12201001"};
        QTest::newRow("link key") << "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (5, 1, 24)"
                                  << "SELECT ID_PC, TMA FROM C_POINTS_PARAMETERS WHERE ID_PARAMETERS=3"
                                  << QStringList{"6|12201000"};
    }
    void keyTakenMeanwhile()
    {
        QFETCH(QString, other);
        QFETCH(QString, check);
        QFETCH(QStringList, expected);
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // PointEditor is used without a frame; save takes a callback that gets the attempt number.
        PointEditor e;
        e.load(3);
        PointDevice d;
        d.idCount = 23;
        d.name = u8("Счетчик 3");
        // An empty TFactorValues is enough to add the device here.
        QVERIFY(e.addDevice(d, structure::TFactorValues{}));
        e.params[paramIndex(e, 23, 3)].checked = true;
        // The callback disturbs only attempt 1; the save then succeeds on attempt 2 from fresh
        // reads.
        const EditorSaveOutcome out = e.save([&](int attempt) {
            if (attempt == 1)
                sdb.exec(other);
        });
        QVERIFY2(out.ok, qPrintable(out.error));
        QCOMPARE(out.attempts, 2);
        QCOMPARE(sdb.rows(check), expected);
        // A key clash is resolved without any message.
        QVERIFY(prompts.shown.isEmpty());
    }

    // In read-only operation of the session the save says so and writes nothing.
    void writesDisabled()
    {
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        TFrEditPoints w;
        w.setPointId(3);
        w.setEditable(true);
        w.activate();
        makeEdits(w);
        const QString image = PointEditor::readImage(3);
        // The flag is saved and restored right after the save, before any check can return early
        // and leave it off.
        const bool was = WriteEnabled;
        WriteEnabled = false;
        const bool saved = w.tbSaveClick();
        WriteEnabled = was;
        QVERIFY(!saved);
        QCOMPARE(prompts.shown.last().text, MsgWriteDisabled);
        QCOMPARE(PointEditor::readImage(3), image);
        QCOMPARE(editsKept(w), QString());
    }

    void readOnlyWithoutRight()
    {
        StructureDb sdb;
        REQUIRE_DB(sdb);
        seedAll(sdb);
        // No rights at all: the editor must open read-only.
        setUserRights({});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        structure::TFolv main(nullptr);
        main.findCpNode(QStringLiteral("201"))->setExpanded(true);
        main.pcParameters->setCurrentWidget(main.tsEditPoint);
        main.tvPoint->setCurrentItem(pointNode(main, 3));
        TFrEditPoints *w = editorOf(main);
        QVERIFY(w);
        QCOMPARE(w->ename->text(), u8("Фидер Ю"));
        QVERIFY(w->ename->isReadOnly());
        // Every button and lookup that could change the point is disabled.
        for (QWidget *c : std::initializer_list<QWidget *>{
                 w->SpeedButton1, w->sbAddCount, w->sbEddCount, w->sbImpuls, w->lcbcp, w->lcbQuest, w->lcbpc, w->Eznak})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        // Tree rows cannot be ticked, and factor cells cannot be edited.
        QVERIFY(!(countItem(*w, 22)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!(propItem(*w, 21, 3)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!(w->gridFactor->item(1, 3)->flags() & Qt::ItemIsEditable));
        QCOMPARE(w->gridFactor->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Even reached directly, nothing changes.
        const QString image = PointEditor::readImage(3);
        // Calling the setters directly still changes nothing in the editor or on the server.
        countItem(*w, 22)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!w->editor().devices.at(w->editor().deviceIndex(22)).removed);
        w->ename->setText(QStringLiteral("X"));
        QVERIFY(!w->tbSaveClick());
        QCOMPARE(PointEditor::readImage(3), image);
        QCOMPARE(sdb.rows("SELECT NAME FROM C_POINTS WHERE ID_POINT=3"), QStringList{u8("Фидер Ю")});
    }

    // A demonstration point with two devices gets a third (a check meter
    // of the same version) through the editor, as the operator does it
    // (ZOLV_SHOTS=<dir> keeps pictures of the editor and the main window).
    void demoPointGetsThirdDevice()
    {
        // The demonstration database has a reserve server too, as reserveRows and execBoth show;
        // shownTexts collects any message shown.
        DemoDb demo(true);
        QVERIFY2(demo.ok(), qPrintable(demo.error()));
        // Picks the point with the lowest id that has exactly two device links, ignoring points
        // named "Телемеханика…".
        const QStringList points = demo.rows(u8(
            "SELECT C_POINTS.ID_POINT FROM C_POINTS_COUNTS, C_POINTS WHERE C_POINTS.ID_POINT=C_POINTS_COUNTS.ID_POINT "
            "AND C_POINTS.NAME NOT LIKE 'Телемеханика%' GROUP BY C_POINTS.ID_POINT HAVING COUNT(*)=2 "
            "ORDER BY C_POINTS.ID_POINT"));
        QVERIFY(!points.isEmpty());
        const qint32 pointId = points.first().toInt();
        // Type, real type and condition of the point's lowest-id device, split from the "a|b|c"
        // row, so the new meter matches its version.
        const QStringList meter = demo.rows(QStringLiteral(
                                                "SELECT ID_COUNT_TYPE, ID_COUNT_REAL_TYPE, CONDITION FROM C_COUNTS "
                                                "WHERE ID_COUNT=(SELECT MIN(ID_COUNT) FROM C_POINTS_COUNTS "
                                                "WHERE ID_POINT=%1)")
                                                .arg(pointId))
                                      .value(0)
                                      .split(u'|');
        // The new device id is one above the highest.
        const qint64 newId = demo.scalar("SELECT MAX(ID_COUNT) FROM C_COUNTS").toLongLong() + 1;
        // Inserted on both servers, so the reserve comparison after the save sees the device as
        // well.
        demo.execBoth(
            QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, INSTALL_PLEACE, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE, "
                           "CONDITION, NUMBERACCESSION, FACTORY_NUMBER) VALUES (%1, 'Контрольный счетчик', "
                           "'Ячейка контроля', %2, %3, %4, 777001, 990001)")
                .arg(newId)
                .arg(meter.value(0), meter.value(1), meter.value(2)));

        structure::TFolv main(nullptr);
        main.resize(1100, 720);
        main.show();
        const QString cp = demo.rows(QStringLiteral("SELECT CP FROM C_POINTS WHERE ID_POINT=%1").arg(pointId)).value(0);
        QTreeWidgetItem *cpNode = main.findCpNode(cp);
        QVERIFY(cpNode);
        // The substation's parent is expanded first, then the substation, before the point node is
        // looked for.
        cpNode->parent()->setExpanded(true);
        cpNode->setExpanded(true);
        main.pcParameters->setCurrentWidget(main.tsEditPoint);
        main.tvPoint->setCurrentItem(pointNode(main, pointId));
        TFrEditPoints *w = editorOf(main);
        QVERIFY(w);
        QCOMPARE(w->lvCount->topLevelItemCount(), 2);
        PointDevice d;
        d.idCount = newId;
        d.name = u8("Контрольный счетчик");
        // All four factors are set to 1.
        for (QString &f : d.factors)
            f = QStringLiteral("1");
        QVERIFY(w->addDevice(d));
        // Parameters the point takes before the save; the new device adds none, so the grid keeps
        // this count.
        const int taken = int(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE ID_PC IN "
                                                         "(SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=%1)")
                                              .arg(pointId))
                                  .toLongLong());
        QVERIFY(w->tbSaveClick());
        QCOMPARE(w->lvCount->topLevelItemCount(), 3);
        // Five factor rows per device, for three devices.
        QCOMPARE(w->gridFactor->rowCount(), 15);
        QCOMPARE(w->gridPointParams->rowCount(), taken);
        QCOMPARE(demo.reserveRows(QStringLiteral("SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE ID_POINT=%1").arg(pointId)),
                 QStringList{"3"});
        QVERIFY2(demo.shownTexts().isEmpty(), qPrintable(demo.shownTexts().join(u'\n')));
        // Pictures are saved only when ZOLV_SHOTS names a directory: the editor's main page, then
        // pages 1 and 2 of pcEdit.
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (!dir.isEmpty()) {
            main.grab().save(dir + QStringLiteral("/editor_main.png"));
            w->pcEdit->setCurrentIndex(1);
            main.grab().save(dir + QStringLiteral("/editor_devices.png"));
            w->pcEdit->setCurrentIndex(2);
            main.grab().save(dir + QStringLiteral("/editor_transformers.png"));
        }
    }
};

QTEST_MAIN(TestPointEditor)
#include "tst_pointeditor.moc"
