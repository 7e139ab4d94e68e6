// The direct data window on an embedded database, with the polling server
// simulator run step by step on its own session: the tree levels, the
// request row and its command text, the poll up to the final code and the
// decoded answer, refusals, withdrawing a request by selecting another node
// or closing the window, a failing key, a malformed answer, and pictures.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "monitor/resultcodes.h"
#include "monitor/win_liveraw.h"
#include "platform/ui/prompt.h"
#include "server/routines.h"
#include "server/sim/simulator.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <memory>

using monitor::LiveIcon;

namespace {

// Converts UTF-8 literals so that the Cyrillic tree texts and status texts compare as QString.
QString u(const char *s) { return QString::fromUtf8(s); }

// The seeded structure with a polling server (number 1) for the points of
// "ПС Берёзовая"; "Фидер Ю" has no polling point. Commands for version 1;
// device 13 is one that the simulated server refuses (queue full).
void seed(StructureDb &f)
{
    f.seedStructure();
    // Port 1 belongs to polling server 1 through ID_SRV_PPD, and question point 1 uses it. Point
    // CP '101' gets that question point, so requests from its devices carry server number 1.
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (1, 1, 'COM1', 1)");
    f.exec(u("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО Север')"));
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (1, 1, 1, 1, 0)");
    f.exec("UPDATE C_POINTS SET ID_QUESTION_POINT = 1 WHERE CP = '101'");
    // Device 13 is linked to point 2 through ID_PC 3, and the kRefused path reaches it. The
    // simulated server answers its requests with the queue-full code -3.
    f.exec(u("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE) VALUES (13, 'Меркурий', 1, 2)"));
    f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 2, 13)");
    // Two commands exist for device type 1. The first starts with 1 and leaves the day count off;
    // the second starts with 2 and enables it.
    f.exec(u("INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (1, 'Текущие значения', '1 03', 1)"));
    f.exec(u("INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (2, 'Профиль', '2 05', 1)"));
}

// The polling server on a session of its own, driven step by step.
struct Server {
    // Opens a second session on the same SQLite file as the window's database: its directory, plus
    // "sqlite:" and the file name. This lets the simulator read and write the rows the window
    // polls. Server number 1 matches the ID_SRV_PPD of the seeded port.
    explicit Server(StructureDb &f)
    {
        const QFileInfo file(f.db.fileName());
        session.baseDirectory = file.absolutePath();
        session.logonDatabase = QStringLiteral("sqlite:") + file.fileName();
        session.logOn();
        sim::Options o;
        o.serverNumber = 1;
        o.executionMs = 0;
        simulator = std::make_unique<sim::PollingSimulator>(session, o);
    }
    db::Session session;
    std::unique_ptr<sim::PollingSimulator> simulator;
};

// Returns the direct child with the given first-column text, or nullptr, also when the parent is
// null, so node() can chain lookups without checks.
QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// The node reached by texts from the root, expanding every level on the way.
QTreeWidgetItem *node(TLiveRawForm &w, const QStringList &path)
{
    // The single top-level item is the device list root; paths start below it.
    QTreeWidgetItem *at = w.pcTree->topLevelItem(0);
    for (const QString &text : path) {
        if (!at)
            return nullptr;
        // Each level is expanded before its children are searched, since expanding is what loads
        // them, and reloads them as treeAndControls shows.
        at->setExpanded(true);
        at = child(at, text);
    }
    return at;
}

QTreeWidgetItem *select(TLiveRawForm &w, const QStringList &path)
{
    QTreeWidgetItem *n = node(w, path);
    if (n)
        w.pcTree->setCurrentItem(n);
    return n;
}

// kCurrent ends at the first command of device 11 on a point served by server 1. kRefused ends at
// the same command on device 13, which the simulator refuses.
const QStringList kCurrent{u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2"), u("СЭТ-4ТМ"), u("Текущие значения")};
const QStringList kRefused{u("Восточные сети"), u("ПС Берёзовая"), u("Ввод 1"), u("Меркурий"), u("Текущие значения")};

// The request row as server, device, command id, command text and ERROR_, joined by |. ERROR_ -1
// is the state of a row still waiting for a server.
QStringList requestRow(StructureDb &f, qint64 id)
{
    return f.rows(QStringLiteral("SELECT ID_SRV_PPD, ID_COUNT, ID_COMMANDER, COMMANDA, ERROR_ FROM C_LIVE_RAW "
                                 "WHERE ID_LIVE_RAW = %1").arg(id));
}

// Finished and withdrawn requests are deleted, so this count shows whether a request was left
// behind.
int liveRows(StructureDb &f)
{
    return f.scalar("SELECT COUNT(*) FROM C_LIVE_RAW").toInt();
}

} // namespace

class TestWinLiveRaw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUserRights({RightConfiguration}); }

    void treeAndControls()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TLiveRawForm w;
        w.show();
        QCOMPARE(w.windowTitle(), u("Получение данных напрямую с аппаратуры"));
        QCOMPARE(w.pcTree->topLevelItem(0)->text(0), u("Список устройств"));
        QCOMPARE(w.tbRefresh->toolTip(), u("Обновить дерево устройств"));
        QCOMPARE(w.tbRun->toolTip(), u("Прочитать данные с устройства"));
        QCOMPARE(w.SpinEdit1->toolTip(), u("Количество дней, за которые необходимо получить данные"));
        QCOMPARE(w.SpinEdit1->value(), 1);
        QCOMPARE(w.SpinEdit1->maximum(), 2048);
        QCOMPARE(w.Label1->text(), u("  Частичное чтение графика нагрузки   "));
        QCOMPARE(w.CommandStatus->toolTip(), u("Произошедшие события"));
        QCOMPARE(w.CommandStatus->headerItem()->text(2), u("Результат"));

        // Points, devices (each with a placeholder) and commands of the version.
        QTreeWidgetItem *point = node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")});
        QVERIFY(point);
        // The point holds two devices. An unexpanded device has one placeholder child, "Fiction",
        // which expansion replaces by the device's commands.
        point->setExpanded(true);
        QCOMPARE(point->childCount(), 2);
        QTreeWidgetItem *device = child(point, u("СЭТ-4ТМ"));
        QVERIFY(device);
        QCOMPARE(device->child(0)->text(0), u("Fiction"));
        device->setExpanded(true);
        QCOMPARE(device->childCount(), 2);
        // A command node carries its text, its id, the device id 11 and device type 1. After
        // expansion child(1) is command 2 with the text "2 05".
        const auto cmd = monitor::liveNodeData(device->child(1));
        QVERIFY(cmd);
        QCOMPARE(cmd->kind, int(monitor::LiveKindCommand));
        QCOMPARE(cmd->command, u("2 05"));
        QCOMPARE(cmd->commandId, 2);
        QCOMPARE(cmd->deviceId, 11);
        QCOMPARE(cmd->deviceType, 1);

        // Run and the day count follow the selection.
        w.pcTree->setCurrentItem(device);
        // A device node cannot run. The first command (text starting with 1) runs without a day
        // count; the second (starting with 2) also enables the day count and its label.
        QVERIFY(!w.tbRun->isEnabled());
        QVERIFY(!w.SpinEdit1->isEnabled());
        w.pcTree->setCurrentItem(device->child(0));
        QVERIFY(w.tbRun->isEnabled());
        QVERIFY(!w.SpinEdit1->isEnabled());
        w.pcTree->setCurrentItem(device->child(1));
        QVERIFY(w.tbRun->isEnabled());
        QVERIFY(w.SpinEdit1->isEnabled());
        QVERIFY(w.Label1->isEnabled());

        // Expanding again reloads the level.
        f.exec(u("INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (3, 'Журнал', '3 01', 1)"));
        // Collapsing and expanding again reads the commands anew, so the command inserted just now
        // appears as a third child.
        device->setExpanded(false);
        device->setExpanded(true);
        QCOMPARE(device->childCount(), 3);
        w.close();
    }

    void requestAnsweredByTheServer()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        Server server(f);
        TLiveRawForm w;
        w.show();
        QVERIFY(select(w, kCurrent));
        // Running inserts a request row keyed by GET_NEXT_ID with ERROR_ -1, starts the 500 ms
        // poll timer and adds a status row on top.
        w.tbRun->click();

        // The key comes from GET_NEXT_ID and the row waits for a server.
        QCOMPARE(server::recordedCalls(f.base->ADatabase, "GET_NEXT_ID"),
                 (QList<QStringList>{{"C_LIVE_RAW", "ID_LIVE_RAW"}}));
        const qint64 id = w.CurrentLiveRawId;
        QVERIFY(id > 0);
        QCOMPARE(requestRow(f, id), QStringList{u("1|11|1|1 03|-1")});
        QVERIFY(w.tRun->isActive());
        QCOMPARE(w.tRun->interval(), 500);
        QCOMPARE(w.CommandStatus->topLevelItem(0)->text(0), u("Текущие значения"));
        QCOMPARE(w.topStatusText(), u("Поиск сервера обмена."));
        QCOMPARE(w.topStatusIcon(), LiveIcon::Waiting);

        // Run again while waiting: nothing.
        w.tbRun->click();
        // A second click while a request is pending adds no key, no row and no status row.
        QCOMPARE(w.CurrentLiveRawId, id);
        QCOMPARE(liveRows(f), 1);
        QCOMPARE(w.CommandStatus->topLevelItemCount(), 1);

        // Taken by the server.
        QCOMPARE(server.simulator->takeDirectRequests(QDateTime::currentDateTime()), 1);
        // tRunTimer is called directly, to poll without waiting for the timer.
        w.tRunTimer();
        QCOMPARE(w.topStatusText(), u("Команда на обработке."));
        QCOMPARE(w.topStatusIcon(), LiveIcon::InProgress);
        QVERIFY(w.tRun->isActive());

        // Answered: the window's own timer picks the final code up.
        QCOMPARE(server.simulator->finishDirectRequests(QDateTime::currentDateTime().addSecs(1)), 1);
        // QTRY runs the event loop, so the window's own 500 ms timer reads the final code; the
        // timer stops once a final code has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!w.tRun->isActive(), 3000);
        QCOMPARE(w.topStatusText(), u("Успешно."));
        QCOMPARE(w.topStatusIcon(), LiveIcon::Success);
        // Success loads the answer into valList as rows of time, parameter and value; this answer
        // gives a single row.
        QCOMPARE(w.valList->rowCount(), 1);
        QCOMPARE(w.valList->item(0, 1)->text(), u("STATE"));
        QCOMPARE(w.valList->item(0, 2)->text(), u("1"));
        QVERIFY(QDateTime::fromString(w.valList->item(0, 0)->text(), u("dd.MM.yyyy hh:mm:ss")).isValid());
        // The finished request is removed.
        QCOMPARE(w.CurrentLiveRawId, qint64(-1));
        QCOMPARE(liveRows(f), 0);
        // The simulator counts the request as answered.
        QCOMPARE(server.simulator->stats().requestsAnswered, 1);

        // A second request gets a new key and a new status row on top.
        w.tbRun->click();
        QVERIFY(w.CurrentLiveRawId > 0);
        QCOMPARE(w.CommandStatus->topLevelItemCount(), 2);
        QCOMPARE(w.topStatusText(), u("Поиск сервера обмена."));
        // The older status row has moved down to index 1 and keeps its final text.
        QCOMPARE(w.CommandStatus->topLevelItem(1)->text(2), u("Успешно."));
        w.close();
    }

    // No polling server takes the request: after a while the window says
    // so and offers to withdraw it; waiting on stays possible.
    void noPollingServer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("withdrawn") << true;
        QTest::newRow("kept waiting") << false;
    }
    void noPollingServer()
    {
        QFETCH(bool, cancel);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        // One scripted answer to the notice: Yes withdraws the request, No keeps waiting.
        prompts.answers << (cancel ? ui::Yes : ui::No);
        ui::PromptGuard guard(&prompts);
        TLiveRawForm w;
        // A zero delay makes the very first poll without a server raise the notice.
        w.NoServerNoticeMs = 0;
        w.show();
        QVERIFY(select(w, kCurrent));
        w.tbRun->click();
        const qint64 id = w.CurrentLiveRawId;
        QVERIFY(id > 0);
        // No Server object exists in this test, so nothing takes the request and ERROR_ stays -1.
        w.tRunTimer();
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(prompts.shown.first().text.contains(u("Ни один сервер опроса не принял запрос")));
        QVERIFY(prompts.shown.first().text.contains(u("Отменить запрос?")));
        if (cancel) {
            // Withdrawing stops polling, deletes the row and shows the cancelled status.
            QVERIFY(!w.tRun->isActive());
            QCOMPARE(liveRows(f), 0);
            QCOMPARE(w.topStatusText(), monitor::liveStatusText(monitor::LiveStateCancelled));
        } else {
            QVERIFY(w.tRun->isActive());
            QCOMPARE(liveRows(f), 1);
            w.tRunTimer();   // asked once only, the note stays
            QCOMPARE(prompts.shown.size(), 1);
            QVERIFY(w.topStatusText().startsWith(u("Поиск сервера обмена. Ни один сервер опроса")));
            // Once ERROR_ is set to -2, the note gives way to the in-progress text.
            f.exec(QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = -2 WHERE ID_LIVE_RAW = %1").arg(id));
            w.tRunTimer();
            QCOMPARE(w.topStatusText(), u("Команда на обработке."));
        }
        w.close();
    }

    void finalCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Each final code has its own text. -3 and -4 end the request even though they are
        // negative, unlike -1 and -2. 31, named impossible here, gets a fallback text.
        QTest::newRow("queue full") << -3 << u("Отказ (Переполнение очереди).");
        QTest::newRow("no process") << -4 << u("Отсутствует процесс обработки задания.");
        QTest::newRow("device silent") << 4 << u("Устройство не отвечает.");
        QTest::newRow("impossible") << 31 << u("Неможливий код помилка!");
    }
    void finalCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TLiveRawForm w;
        w.show();
        QVERIFY(select(w, kCurrent));
        w.tbRun->click();
        const qint64 id = w.CurrentLiveRawId;
        // PAR_VALUE is filled even for failure codes, to show that only success loads an answer.
        f.exec(QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = %1, PAR_VALUE = 'U=45000.5 220~' WHERE ID_LIVE_RAW = %2")
                   .arg(code).arg(id));
        // One poll reads the final code: failure icon, timer stopped, row deleted.
        w.tRunTimer();
        QCOMPARE(w.topStatusText(), text);
        QCOMPARE(w.topStatusIcon(), LiveIcon::Failure);
        QVERIFY(!w.tRun->isActive());
        QCOMPARE(w.valList->rowCount(), 0);   // only success loads the answer
        QCOMPARE(liveRows(f), 0);
        w.close();
    }

    void refusedByTheServer()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        Server server(f);
        TLiveRawForm w;
        w.show();
        // kRefused reaches device 13. The simulator refuses it as it takes the request, so one
        // poll after takeDirectRequests already sees the final code -3.
        QVERIFY(select(w, kRefused));
        w.tbRun->click();
        QCOMPARE(requestRow(f, w.CurrentLiveRawId), QStringList{u("1|13|1|1 03|-1")});
        QCOMPARE(server.simulator->takeDirectRequests(QDateTime::currentDateTime()), 1);
        w.tRunTimer();
        QCOMPARE(w.topStatusText(), u("Отказ (Переполнение очереди)."));
        QCOMPARE(w.topStatusIcon(), LiveIcon::Failure);
        QVERIFY(!w.tRun->isActive());
        QCOMPARE(liveRows(f), 0);
        w.close();
    }

    void withdrawn_data()
    {
        QTest::addColumn<int>("how");
        // Four ways to withdraw a request the server has taken: selecting another node, refreshing
        // the tree, closing the window or destroying it.
        QTest::newRow("another node") << 0;
        QTest::newRow("tree refreshed") << 1;
        QTest::newRow("window closed") << 2;
        QTest::newRow("client exits") << 3;
    }
    void withdrawn()
    {
        QFETCH(int, how);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        Server server(f);
        // Held by unique_ptr so that case 3 can destroy the window the way a client exit does.
        auto w = std::make_unique<TLiveRawForm>();
        w->show();
        QVERIFY(select(*w, kCurrent));
        w->tbRun->click();
        QCOMPARE(server.simulator->takeDirectRequests(QDateTime::currentDateTime()), 1);
        w->tRunTimer();
        QCOMPARE(w->topStatusText(), u("Команда на обработке."));

        switch (how) {
        case 0:
        case 1:
            if (how == 0)
                w->pcTree->setCurrentItem(w->pcTree->topLevelItem(0));
            else
                w->tbRefresh->click();
            // Both a node change and a refresh show the interrupted-by-user status with the
            // failure icon.
            QCOMPARE(w->topStatusText(), u("Прервано пользователем."));
            QCOMPARE(w->topStatusIcon(), LiveIcon::Failure);
            break;
        case 2:
            w->close();
            // Closing also clears both lists.
            QCOMPARE(w->CommandStatus->topLevelItemCount(), 0);
            QCOMPARE(w->valList->rowCount(), 0);
            break;
        case 3:
            // Destroying the window must delete the row too. w is null afterwards, so the checks
            // on the window below are skipped.
            w.reset();
            break;
        }
        if (w) {
            QVERIFY(!w->tRun->isActive());
            QCOMPARE(w->CurrentLiveRawId, qint64(-1));
        }
        QCOMPARE(liveRows(f), 0);
        // The server's answer finds no row and stays dropped.
        QCOMPARE(server.simulator->finishDirectRequests(QDateTime::currentDateTime().addSecs(1)), 1);
        QCOMPARE(server.simulator->stats().requestsLost, 1);
        QCOMPARE(liveRows(f), 0);
    }

    void commandText_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("daysShown");
        QTest::addColumn<QDateTime>("workDate");   // invalid: the time of the request
        // The day count goes into the command text in hexadecimal: 10 days become A, placed before
        // the last ~ for commands starting with 2.
        QTest::newRow("days before the last ~") << 5 << "2 01~ 05" << 10 << "2 01 A~ 05" << 10 << QDateTime();
        // Commands starting with 3 cap the count at 50, written as 32, and the spin box is set
        // back to 50.
        QTest::newRow("three, limited to 50") << 102 << "3 07~X" << 70 << "3 07 32~X" << 50 << QDateTime();
        // Without a ~, the count is appended after two spaces, so "2 44" becomes "2 44  A".
        QTest::newRow("days appended") << 23 << "2 44" << 10 << "2 44  A" << 10 << QDateTime();
        // Commands starting with 1 are sent unchanged whatever the count.
        QTest::newRow("one: unchanged") << 5 << "1 01~ 05" << 10 << "1 01~ 05" << 10 << QDateTime();
        // Device type 7 with a command ending in 0A opens TFLiveSelArchiv. With the third archive
        // button chosen, the text gains " 3 0 20".
        QTest::newRow("controller archive") << 7 << "01 60 0A" << 1 << "01 60 0A 3 0 20" << 1 << QDateTime();
        // A command ending in 0C opens TFLiveSelCountDate. Archive 2 and count 26 (1A) are
        // appended, and the chosen date and time become PAR_DATE_TIME instead of the request time.
        QTest::newRow("controller archive from a date") << 7 << "01 60 0C" << 1 << "01 60 0C 2 1A" << 1
                                                        << QDateTime(QDate(2024, 3, 1), QTime(13, 30));
    }
    void commandText()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, command);
        QFETCH(int, days);
        QFETCH(QString, sent);
        QFETCH(int, daysShown);
        QFETCH(QDateTime, workDate);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // Device 20 and command 20 share the row's device type and sit on point 3, so the path
        // through "Фидер Ю" reaches them.
        f.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (20, 'Dev', %1)").arg(deviceType));
        f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (20, 3, 20)");
        f.exec(QStringLiteral("INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (20, 'Cmd', '%1', %2)")
                   .arg(command).arg(deviceType));
        TLiveRawForm w;
        QStringList dialogs;   // name, caption and the defaults found
        // Stands in for the modal loop. It records the name, caption and defaults of whichever
        // selection dialog opens, sets the choices, clicks bApply and returns the dialog's result.
        w.runModal = [&](QDialog &d) -> int {
            if (auto *a = qobject_cast<TFLiveSelArchiv *>(&d)) {
                dialogs << d.objectName() << a->windowTitle() << QString::number(a->archiveIndex());
                a->findChild<QRadioButton *>("rbArchive3")->setChecked(true);
            } else if (auto *c = qobject_cast<TFLiveSelCountDate *>(&d)) {
                dialogs << d.objectName() << c->windowTitle() << QString::number(c->archiveIndex())
                        << QString::number(c->eventCount())
                        << QString::number(c->dtpDate->date().daysTo(QDate::currentDate()))
                        << c->dtpTime->time().toString();
                c->setArchiveIndex(2);
                c->seCount->setValue(26);
                c->dtpDate->setDate(QDate(2024, 3, 1));
                c->dtpTime->setTime(QTime(13, 30));
            }
            d.findChild<QToolButton *>("bApply")->click();
            return d.result();
        };
        w.show();
        QVERIFY(select(w, {u("Западные сети"), u("ПС Яблоневая"), u("Фидер Ю"), u("Dev"), u("Cmd")}));
        w.SpinEdit1->setValue(days);
        // One second of slack on each side lets the stored request time be checked against the
        // clock around the click.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w.tbRun->click();
        // The recorded defaults are archive index 0 and, for the date dialog, an event count of 1,
        // a date one day before today and midnight.
        if (command.endsWith(u("0A")))
            QCOMPARE(dialogs, (QStringList{u("FLiveSelArchiv"), u("Вибір архіву."), u("0")}));
        else if (command.endsWith(u("0C")))
            QCOMPARE(dialogs, (QStringList{u("FLiveSelCountDate"), u("Інформаці для перегляду архівів"), u("0"),
                                           u("1"), u("1"), u("00:00:00")}));
        else
            QVERIFY(dialogs.isEmpty());
        // No polling point: no server number.
        QCOMPARE(requestRow(f, w.CurrentLiveRawId), QStringList{u("-1|20|20|") + sent + u("|-1")});
        // After running, the spin box shows the count that was actually used, capped where the
        // command limits it.
        QCOMPARE(w.SpinEdit1->value(), daysShown);
        const QDateTime stored = f.scalar(QStringLiteral("SELECT PAR_DATE_TIME FROM C_LIVE_RAW WHERE ID_LIVE_RAW = %1")
                                              .arg(w.CurrentLiveRawId)).toDateTime();
        // Only the date dialog sets the stored time; otherwise it is the moment of the request.
        if (workDate.isValid())
            QCOMPARE(stored, workDate);
        else
            QVERIFY2(stored >= before && stored <= QDateTime::currentDateTime().addSecs(1), qPrintable(stored.toString()));
        w.close();
    }

    void keyNotCreated()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TLiveRawForm w;
        w.show();
        QVERIFY(select(w, kCurrent));
        // Without writes the stored function gives no key.
        WriteEnabled = false;
        w.tbRun->click();
        WriteEnabled = true;
        // The failure shows one prompt and leaves no key, no timer and no row, with the status
        // marked failed.
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, u("Ошибка создания ключа для запроса"));
        QCOMPARE(w.CurrentLiveRawId, qint64(-1));
        QVERIFY(!w.tRun->isActive());
        QCOMPARE(w.topStatusIcon(), LiveIcon::Failure);
        QCOMPARE(liveRows(f), 0);
        // The operator can try again.
        w.tbRun->click();
        QVERIFY(w.tRun->isActive());
        QCOMPARE(liveRows(f), 1);
        w.close();
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("error");
        // Each plain entry up to a ~ gives one row, named by the text before = and valued by the
        // text after the space.
        QTest::newRow("plain") << u("U=45000.5 220~I=45000.5 5~")
                               << QStringList{u("15.03.2023 12:00:00|U|220"), u("15.03.2023 12:00:00|I|5")} << QString()
                               << false;
        // A telesignal answer starting with #3# gives one row per signal, stamped with the clock
        // from w.now, and its raw text is kept in editS.
        QTest::newRow("telesignals") << u("#3#00 90 02 05 00~")
                                     << QStringList{u("10.04.2024 09:15:00|Група №2. ТС №1|ВКЛЮЧЕНО"),
                                                    u("10.04.2024 09:15:00|Група №2. ТС №2|Відключено"),
                                                    u("10.04.2024 09:15:00|Група №2. ТС №3|ВКЛЮЧЕНО")}
                                     << u("#3#00 90 02 05 00~") << false;
        // A bad entry raises one error prompt and keeps the rows parsed before it, and the status
        // still reads success.
        QTest::newRow("malformed keeps the rows before") << u("U=45000.5 220~I=x 5~")
                                                         << QStringList{u("15.03.2023 12:00:00|U|220")} << QString()
                                                         << true;
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);
        QFETCH(QString, raw);
        QFETCH(bool, error);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TLiveRawForm w;
        // Fixes the window's clock, which supplies the time of the telesignal rows.
        w.now = [] { return QDateTime(QDate(2024, 4, 10), QTime(9, 15)); };
        w.show();
        QVERIFY(select(w, kCurrent));
        w.tbRun->click();
        f.exec(QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = 0, PAR_VALUE = '%1' WHERE ID_LIVE_RAW = %2")
                   .arg(answer).arg(w.CurrentLiveRawId));
        w.tRunTimer();
        const QList<QStringList> shown = w.valueRows();
        // Only the leading rows are compared; more may follow them.
        QVERIFY(shown.size() >= rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(shown.at(i).join(u'|'), rows.at(i));
        QCOMPARE(w.editS->text(), raw);
        QCOMPARE(prompts.shown.size(), error ? 1 : 0);
        QCOMPARE(w.topStatusText(), u("Успешно."));
        w.close();
    }

    void printAndExport()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // The operator name becomes the second header of the printout, with a trailing \r.
        SessionUser().AllName = u("Иванов И.И.");
        QList<LiveListOutput> printed, exported;
        // Print and export handlers are static hooks that capture the local lists by reference.
        // The window lives in the inner block so that it is gone before the hooks are cleared.
        TLiveRawForm::setPrintHandler([&](QWidget *, const LiveListOutput &o) { printed << o; });
        TLiveRawForm::setExportHandler([&](QWidget *, const LiveListOutput &o) { exported << o; });
        {
            TLiveRawForm w;
            w.show();
            QVERIFY(select(w, kCurrent));
            QVERIFY(w.TBPrint->isEnabled());
            // Export stays disabled, and miXlAll does nothing, until the list has rows.
            QVERIFY(!w.TBXl->isEnabled());   // nothing to export yet
            w.miXlAll->trigger();
            QVERIFY(exported.isEmpty());
            w.tbRun->click();
            // The UPDATE needs no WHERE because only this request exists; the answer fills eight
            // rows.
            f.exec("UPDATE C_LIVE_RAW SET ERROR_ = 0, PAR_VALUE = '#3#0010010A00140800000000000000000000000000~'");
            w.tRunTimer();
            QVERIFY(w.TBXl->isEnabled());
            w.valList->selectRow(1);

            // TBPrint prints the whole list at once (printNow, not selected only). miPrintSelected
            // passes only the selection, and its mask marks row 1.
            w.TBPrint->click();
            w.miPrintSelected->trigger();
            QCOMPARE(printed.size(), 2);
            QCOMPARE(printed.at(0).title, u(" Текущая информация с точки учета Фидер 2  Текущие значения"));
            QCOMPARE(printed.at(0).secondHeader, u("Иванов И.И.\r"));
            QCOMPARE(printed.at(0).reportNumber, 502);
            QVERIFY(printed.at(0).printNow);
            QVERIFY(!printed.at(0).selectedOnly);
            QVERIFY(!printed.at(1).printNow);
            QVERIFY(printed.at(1).selectedOnly);
            QCOMPARE(printed.at(1).captions, (QStringList{u("Время"), u("Параметр"), u("Значение")}));
            QCOMPARE(printed.at(1).rows.size(), 8);
            QCOMPARE(printed.at(1).selected.count(true), 1);
            QVERIFY(printed.at(1).selected.at(1));

            w.miXlSelected->trigger();
            QCOMPARE(exported.size(), 1);
            // The export title carries a dot that the print title lacks.
            QCOMPARE(exported.at(0).title, u(" Текущая информация с точки учета. Фидер 2  Текущие значения"));
            QCOMPARE(exported.at(0).sheetName, u("АСУЭ"));
            QVERIFY(exported.at(0).selectedOnly);
            QVERIFY(!exported.at(0).showProgress);   // 8 rows * 3 columns
            w.close();
        }
        // Clearing the hooks keeps later tests from calling lambdas whose captured lists no longer
        // exist.
        TLiveRawForm::setPrintHandler({});
        TLiveRawForm::setExportHandler({});
        SessionUser().AllName.clear();
    }

    void pictures()
    {
        // Skipped before the database is touched unless ZOLV_SHOTS names a folder.
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (dir.isEmpty())
            QSKIP("set ZOLV_SHOTS to a folder to write the pictures");
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TLiveRawForm w;
        w.now = [] { return QDateTime(QDate(2024, 4, 10), QTime(9, 15)); };
        w.resize(960, 560);
        w.show();
        QVERIFY(select(w, kRefused));
        // Builds a status history for the picture: a refused request, a success, a Profile request
        // withdrawn by selecting another node, then a second success.
        w.tbRun->click();
        f.exec("UPDATE C_LIVE_RAW SET ERROR_ = -3");
        w.tRunTimer();
        QVERIFY(select(w, kCurrent));
        w.tbRun->click();
        f.exec("UPDATE C_LIVE_RAW SET ERROR_ = 0, PAR_VALUE = '#3#0010010A00140800000000000000000000000000~'");
        w.tRunTimer();
        select(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2"), u("СЭТ-4ТМ"), u("Профиль")});
        w.tbRun->click();
        w.pcTree->setCurrentItem(node(w, kCurrent));
        w.tbRun->click();
        f.exec("UPDATE C_LIVE_RAW SET ERROR_ = 0, PAR_VALUE = '#3#0010010A00140800000000000000000000000000~'");
        w.tRunTimer();
        QDir().mkpath(dir);
        QVERIFY(w.grab().save(QDir(dir).filePath(QStringLiteral("win_liveraw.png"))));
        w.close();

        TFLiveSelArchiv a;
        a.show();
        QVERIFY(a.grab().save(QDir(dir).filePath(QStringLiteral("win_liveselarchiv.png"))));
        // The date dialog gets a fixed date, just as w.now fixes the main window's clock.
        TFLiveSelCountDate c(nullptr, QDate(2024, 4, 10));
        c.show();
        QVERIFY(c.grab().save(QDir(dir).filePath(QStringLiteral("win_liveselcountdate.png"))));
    }
};

QTEST_MAIN(TestWinLiveRaw)
#include "tst_win_liveraw.moc"
