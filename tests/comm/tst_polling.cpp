// What the communication windows write, taken up by the polling server
// simulator run step by step on a session of its own: a command added in
// the command window answered as a direct request from the direct data
// window, link-state signals bound in the channel control window getting
// values within one pass over the devices, and meter data bound in the
// binding dialog appearing in the controller cell's signal.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "comm/win_chanelcontrol.h"
#include "comm/win_countform.h"
#include "comm/win_hardcounts.h"
#include "monitor/win_liveraw.h"
#include "platform/ui/prompt.h"
#include "server/sim/simulator.h"
#include "support/structuredb.h"

#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <memory>


namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// The seeded structure polled by server 1 through "ТО Север"; version 1
// with a current-values command; device 11 delivers "A+" into a signal.
void seed(StructureDb &f)
{
    f.seedStructure();
    for (const char *sql : {
             "INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (1, 'СЭТ-4ТМ.03')",
             "INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (1, 1, 'COM1', 1)",
             "INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО Север')",
             "INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (1, 1, 1, 1, 0)",
             "UPDATE C_POINTS SET ID_QUESTION_POINT = 1 WHERE CP = '101'",
             "INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (1, 'Текущие значения', '1 03', 1)",
             "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND) VALUES (1, 'Энергия активная прием', 'A+', 101)",
             "INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES ('41101000', 'Фидер 2 A+', '101', 101)",
             "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA) VALUES (1, 1, '41101000')",
             "INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE) VALUES (1, 'A+', 'D[0..3]', 1, 1)",
             // the controller cell 2000AB01 carries a signal of its own
             "INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES ('11101000', 'Ячейка КП', '101', 101)",
             "INSERT INTO HARD_TMA (TMA, H_TMA) VALUES ('11101000', '2000AB01')",
         })
        f.exec(u(sql));
    f.base->ADatabase.commit();
}

// The polling server on a session of its own, driven step by step.
struct Server {
    explicit Server(StructureDb &f)
    {
        const QFileInfo file(f.db.fileName());
        session.baseDirectory = file.absolutePath();
        session.logonDatabase = QStringLiteral("sqlite:") + file.fileName();
        session.logOn();
        sim::Options o;
        o.serverNumber = 1;
        o.executionMs = 0;
        o.backfillDays = 0;
        simulator = std::make_unique<sim::PollingSimulator>(session, o);
        simulator->loadConfiguration();
    }
    // One pass over every device link.
    void pollOnePass() { simulator->pollDevices(QDateTime::currentDateTime(), simulator->deviceLinkCount()); }
    db::Session session;
    std::unique_ptr<sim::PollingSimulator> simulator;
};

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// The live tree's node reached by texts, expanding every level on the way.
QTreeWidgetItem *liveNode(TLiveRawForm &w, const QStringList &path)
{
    QTreeWidgetItem *at = w.pcTree->topLevelItem(0);
    for (const QString &text : path) {
        if (!at)
            return nullptr;
        at->setExpanded(true);
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < at->childCount(); ++i)
            if (at->child(i)->text(0) == text)
                next = at->child(i);
        at = next;
    }
    return at;
}

} // namespace

class TestPolling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUserRights({RightConfiguration}); }
    void newCommandAnsweredAsDirectRequest();
    void linkStatesWithinOnePass();
    void boundMeterDataInCell();
};

void TestPolling::newCommandAnsweredAsDirectRequest()
{
    StructureDb f;
    REQUIRE_DB(f);
    seed(f);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    Server server(f);

    // The command and its formula, typed into the command window.
    TCountTForm_ c;
    QVERIFY(c.chooseVersion(1));
    grid::TGridModel &m = *c.odsCommander;
    QVERIFY(c.DBGridEh3->insertRecord());
    QVERIFY(m.setData(m.index(m.editRow(), 0), u("Мгновенная мощность")));
    QVERIFY(m.setData(m.index(m.editRow(), 1), u("5 PWR")));
    QVERIFY(c.DBGridEh3->postRecord());
    const int command = c.currentCommand();
    QCOMPARE(command, 2);
    grid::TGridModel &fm = *c.odsFormula;
    QVERIFY(c.DBGridEh4->insertRecord());
    QVERIFY(fm.setData(fm.index(fm.editRow(), 0), u("P")));
    QVERIFY(fm.setData(fm.index(fm.editRow(), 2), u("D[0..3]*K2")));
    QVERIFY(c.DBGridEh4->postRecord());
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));

    // Offered under the device in the direct data window, sent and answered.
    TLiveRawForm w;
    w.show();
    QTreeWidgetItem *node = liveNode(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2"), u("СЭТ-4ТМ"),
                                         u("Мгновенная мощность")});
    QVERIFY(node);
    w.pcTree->setCurrentItem(node);
    QVERIFY(w.tbRun->isEnabled());
    w.tbRun->click();
    QCOMPARE(f.rows("SELECT ID_COMMANDER, COMMANDA, ERROR_ FROM C_LIVE_RAW"), QStringList{u("2|5 PWR|-1")});
    QCOMPARE(server.simulator->takeDirectRequests(QDateTime::currentDateTime()), 1);
    w.tRunTimer();
    QCOMPARE(server.simulator->finishDirectRequests(QDateTime::currentDateTime().addSecs(1)), 1);
    w.tRunTimer();
    QCOMPARE(w.valList->rowCount(), 1);
    QCOMPARE(w.valList->item(0, 1)->text(), u("P"));
    bool number = false;
    w.valList->item(0, 2)->text().toDouble(&number);
    QVERIFY(number);
    QCOMPARE(w.CommandStatus->topLevelItem(0)->text(2), u("Успешно."));
    w.close();
}

// Signals bound to a polling point and to a device after the server read
// its configuration get values within one pass over the devices.
void TestPolling::linkStatesWithinOnePass()
{
    StructureDb f;
    REQUIRE_DB(f);
    seed(f);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    Server server(f);
    server.pollOnePass();

    TfChanelControl w;
    w.FormShow();
    for (const char *node : {"ТО Север", "Альфа"}) {
        w.pcTree->setCurrentItem(findItem(w.pcTree, u(node)));
        w.sbNewTMA->click();
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
    }
    const QString channel = f.scalar("SELECT TMA FROM C_QUESTION_POINT WHERE ID_QUESTION_POINT = 1").toString();
    const QString device = f.scalar("SELECT TMA FROM C_POINTS_COUNTS WHERE ID_PC = 2").toString();
    QCOMPARE(channel.size(), 8);
    QCOMPARE(device.size(), 8);
    const QString values = QStringLiteral("SELECT COUNT(*) FROM MAIN WHERE TMA IN ('%1', '%2') "
                                          "AND SOFT_VAL IN (0, 1) AND HARD_DATE_TIME IS NOT NULL").arg(channel, device);
    QCOMPARE(f.scalar(values).toInt(), 0);
    server.pollOnePass();
    QCOMPARE(f.scalar(values).toInt(), 2);
}

// A binding created in the dialog: the meter's data read by the bound
// command appear in the signal of the controller cell.
void TestPolling::boundMeterDataInCell()
{
    StructureDb f;
    REQUIRE_DB(f);
    seed(f);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    Server server(f);

    TfHardCountsCommander w;
    w.FormShow();
    w.runModal = [&](QDialog &d) {
        auto &dlg = static_cast<TfHCCf &>(d);
        dlg.selectMeter(11);
        dlg.selectCommand(1);
        dlg.Edit1->setText(u("2000ab01"));
        dlg.DateTimePicker1->setDateTime(QDateTime::currentDateTime().addDays(-1));
        dlg.BitBtn1->click();
        return int(dlg.result());
    };
    w.ToolButton1->click();
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
    QCOMPARE(f.rows("SELECT ID_COUNT, ID_COMMANDER, H_TMA FROM C_HARD_COUNTS_COMMANDER"), QStringList{u("11|1|2000ab01")});

    server.pollOnePass();
    QVERIFY(server.simulator->cellUpdates() >= 1);
    const QStringList meter = f.rows("SELECT SOFT_VAL FROM MAIN WHERE TMA = '41101000'");
    const QStringList cell = f.rows("SELECT SOFT_VAL FROM MAIN WHERE TMA = '11101000'");
    QVERIFY(meter.first() != u("<null>"));
    QCOMPARE(cell, meter);
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
#include "support/testdb.h"
