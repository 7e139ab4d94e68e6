// The channel control window on an embedded database: the tree, binding a
// link-state signal to a polling point or to a device's point, removing it,
// the refusals, the search for unbound nodes, and mirroring to a reserve.

#include "comm/win_chanelcontrol.h"
#include "support/gridtestfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

// Polling points 1 (port of server 3) and 2 (server 12, no points) and 3
// (no port); points 10 (two devices) and 11 at substation "5" under 1, point
// 12 (one device) under 3, point 13 with a polling point that does not
// exist, point 14 without a polling point.
void addNetwork(GridFixture &f, bool reserveToo)
{
    // run sends each statement to both servers when reserveToo is set, so mirroring tests start
    // with identical rows on main and reserve; otherwise only the main database gets it.
    const auto run = [&](const QString &sql) { reserveToo ? f.execBoth(sql) : f.exec(sql); };
    run("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (1, 1, 'COM1', 3)");
    run("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (2, 1, 'COM2', 12)");
    run("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО Север')");
    run("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (2, 'ТО Пустая')");
    run("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (3, 'ТО Юг')");
    // Only polling points 1 and 2 get a port, so polling point 3 has no server; the bindAndUnbind
    // row for "Счетчик В" expects server 0 in its prefix because of this.
    run("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (1, 1, 1, 1, 0)");
    run("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (2, 2, 2, 1, 0)");
    // Points 10 and 11 share substation '5' and polling point 1, so the tree shows both under "ТО
    // Север".
    run("INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (10, 'Ввод 1', '5', 1)");
    run("INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (11, 'Ввод 2', '5', 1)");
    run("INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (12, 'Фидер', '012', 3)");
    // Polling point 99 does not exist, so point 13 is expected under "Точки учета неопределены";
    // point 14, which has no devices, does not appear in the tree that treeAndPanel expects.
    run("INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (13, 'Сирота', '012', 99)");
    run("INSERT INTO C_POINTS (ID_POINT, NAME, CP, ID_QUESTION_POINT) VALUES (14, 'Ничья', '012', NULL)");
    run("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (100, 'Счетчик А', 5)");
    run("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (101, 'Счетчик Б', 5)");
    run("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (102, 'Счетчик В', 5)");
    run("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (103, 'Счетчик Г', 5)");
    // Each C_POINTS_COUNTS row links one device to one point and holds its own TMA; point 10 has
    // two links, so binding one of its devices writes both rows.
    run("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (1, 10, 100)");
    run("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (2, 10, 101)");
    run("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 12, 102)");
    run("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (4, 13, 103)");
}

// Walks the whole tree depth first and returns the first item whose first column equals text, or
// nullptr; the fixture's names are unique, so every lookup hits one node.
QTreeWidgetItem *findItem(TfChanelControl &w, const QString &text)
{
    for (QTreeWidgetItemIterator it(w.pcTree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// Flattens a subtree into one line per item, indented two spaces per level, so a whole tree
// compares as one QStringList; "Счетчик А" sits at depth 3 and gets six spaces.
QStringList treeText(const QTreeWidgetItem *item, int depth = 0)
{
    QStringList out{QString(depth * 2, QLatin1Char(' ')) + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out << treeText(item->child(i), depth + 1);
    return out;
}

// Ordering by TMA lets the main and reserve dumps compare row for row.
const char *kSignals = "SELECT TMA, NAME, CP, H_CP, KIND FROM MAIN ORDER BY TMA";
// Lists the TMA of every polling point (QP) and every link (PC), with '-' for none, sorted by kind
// and then id; joined with ';' the rows read like "PC|1|-;...;QP|3|-".
const char *kBound = "SELECT 'QP', ID_QUESTION_POINT, NVL(TMA, '-') FROM C_QUESTION_POINT "
                     "UNION ALL SELECT 'PC', ID_PC, NVL(TMA, '-') FROM C_POINTS_COUNTS ORDER BY 1, 2";

} // namespace

// Stops the test and reports the fixture's error text when f.ok() is false, before any row is
// inserted.
#define REQUIRE_FIXTURE(f) QVERIFY2((f).ok(), qPrintable((f).error))

class TestWinChanelControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void treeAndPanel();
    void bindAndUnbind_data();
    void bindAndUnbind();
    void refusals();
    void searchUnbound();
    void readOnlyWithoutRight();
};

void TestWinChanelControl::treeAndPanel()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addNetwork(f, false);
    TfChanelControl w;
    QCOMPARE(w.windowTitle(), QString("Контроль связи с точками опроса (канал) и устройствами."));
    // FormShow fills the tree from the database; no prompt may appear, even for point 13 whose
    // polling point is missing.
    w.FormShow();
    QCOMPARE(w.pcTree->topLevelItemCount(), 1);
    QCOMPARE(treeText(w.pcTree->topLevelItem(0)),
             (QStringList{"Точки опроса", "  ТО Север", "    Ввод 1", "      Счетчик А", "      Счетчик Б", "    Ввод 2",
                          "  ТО Пустая", "  ТО Юг", "    Фидер", "      Счетчик В", "  Точки учета неопределены",
                          "    Сирота", "      Счетчик Г"}));
    QVERIFY(f.prompts.shown.isEmpty());
    // The panel shows for polling points and devices only.
    w.pcTree->setCurrentItem(findItem(w, "Ввод 1"));
    QVERIFY(!w.pnTma->isVisibleTo(&w));
    w.pcTree->setCurrentItem(findItem(w, "Счетчик А"));
    QVERIFY(w.pnTma->isVisibleTo(&w));
    // A device without a TMA shows an empty field and offers binding.
    QCOMPARE(w._tma_->text(), QString());
    QCOMPARE(w.sbNewTMA->text(), QString("Привязать"));
    w.pcTree->setCurrentItem(findItem(w, "Точки учета неопределены"));
    QVERIFY(!w.pnTma->isVisibleTo(&w));
}

void TestWinChanelControl::bindAndUnbind_data()
{
    // Each row names the node to bind, the expected TMA prefix, the owners' TMAs afterwards, the
    // KIND written and, for devices, a sibling that should show the same TMA.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("prefix");        // of the generated TMA
    QTest::addColumn<QString>("bound");         // the owners' TMAs afterwards, "*" for the new one
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sameOn");        // another node that shows the TMA afterwards
    QTest::newRow("polling point, server 3, substation 5")
        << "ТО Север" << "93005" << "PC|1|-;PC|2|-;PC|3|-;PC|4|-;QP|1|*;QP|2|-;QP|3|-" << 906 << "";
    // "Счетчик А" and "Счетчик Б" both belong to point 10, so links 1 and 2 both receive the new
    // TMA and sameOn checks that "Счетчик Б" shows it.
    QTest::newRow("device: every link of its point")
        << "Счетчик А" << "93005" << "PC|1|*;PC|2|*;PC|3|-;PC|4|-;QP|1|-;QP|2|-;QP|3|-" << 905 << "Счетчик Б";
    // Polling point 3 has no C_QP_PORT row, so the server part is 0, and point 12's substation
    // '012' fills the next three digits: "90012".
    QTest::newRow("device without a port: server 0")
        << "Счетчик В" << "90012" << "PC|1|-;PC|2|-;PC|3|*;PC|4|-;QP|1|-;QP|2|-;QP|3|-" << 905 << "";
}

// Binding and removing through the window with mirroring on: both servers
// hold the same rows after each step.
void TestWinChanelControl::bindAndUnbind()
{
    QFETCH(QString, node);
    QFETCH(QString, prefix);
    QFETCH(QString, bound);
    QFETCH(int, kind);
    QFETCH(QString, sameOn);
    GridFixture f(true);
    REQUIRE_FIXTURE(f);
    // The mirroring checks below only mean something with MirrorWrites on, so the test stops here
    // if the fixture built with true leaves it off.
    QVERIFY(MirrorWrites);
    addNetwork(f, true);
    // A signal under the same prefix takes serial 000: the next is 001.
    f.execBoth(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES ('%1000', 'занят', '005', 906)").arg(prefix));
    TfChanelControl w;
    w.FormShow();
    w.pcTree->setCurrentItem(findItem(w, node));
    QCOMPARE(w.sbNewTMA->text(), QString("Привязать"));
    // Binding takes the first free serial under the prefix, writes the MAIN row and sets the
    // owners' TMA.
    w.sbNewTMA->click();
    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.shownTexts().join('\n')));
    const QString tma = prefix + "001";
    QCOMPARE(w._tma_->text(), tma);
    QCOMPARE(w.sbNewTMA->text(), QString("Удалить"));
    // No transaction may be left open on the main connection after the write.
    QVERIFY(!f.base->ADatabase.inTransaction());
    // NAME is the node's text and CP and H_CP are tma.mid(2, 3); for "93005001" that is "005", for
    // "90012001" it is "012".
    QCOMPARE(f.rows(QStringLiteral("SELECT NAME, CP, H_CP, KIND, F_HOUR, F_WRITING FROM MAIN WHERE TMA = '%1'").arg(tma)),
             QStringList{QStringLiteral("%1|%2|%2|%3|T|T").arg(node, tma.mid(2, 3)).arg(kind)});
    // The "*" placeholders become the new TMA, e.g. "QP|1|*" turns into "QP|1|93005001".
    QCOMPARE(f.rows(kBound).join(';'), QString(bound).replace("*", tma));
    // Both dumps must match on the reserve after binding.
    QCOMPARE(f.reserveRows(kBound), f.rows(kBound));
    QCOMPARE(f.reserveRows(kSignals), f.rows(kSignals));
    if (!sameOn.isEmpty()) {
        // Selecting the sibling and then the node again checks that the panel reads the TMA stored
        // on each link.
        w.pcTree->setCurrentItem(findItem(w, sameOn));
        QCOMPARE(w._tma_->text(), tma);
        w.pcTree->setCurrentItem(findItem(w, node));
    }

    // "No" keeps the signal; "Yes" removes it and clears the owners.
    f.prompts.answers = {ui::No};
    // With the answer No, the TMA stays in the field.
    w.sbNewTMA->click();
    QCOMPARE(w._tma_->text(), tma);
    f.prompts.answers = {ui::Yes};
    w.sbNewTMA->click();
    QCOMPARE(w._tma_->text(), QString());
    QCOMPARE(w.sbNewTMA->text(), QString("Привязать"));
    // After Yes, MAIN has no row for the TMA and no owner refers to it, on both servers.
    QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM MAIN WHERE TMA = '%1'").arg(tma)), QStringList{"0"});
    QVERIFY(!f.rows(kBound).join(';').contains(tma));
    QCOMPARE(f.reserveRows(kBound), f.rows(kBound));
    QCOMPARE(f.reserveRows(kSignals), f.rows(kSignals));
    QVERIFY(!f.base->ADatabase.inTransaction());
}

void TestWinChanelControl::refusals()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addNetwork(f, false);
    TfChanelControl w;
    w.FormShow();
    // A polling point without points has no substation.
    w.pcTree->setCurrentItem(findItem(w, "ТО Пустая"));
    w.sbNewTMA->click();
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.last().text, QString("Нет принадлежности к КП"));
    QCOMPARE(f.rows("SELECT COUNT(*) FROM MAIN"), QStringList{"0"});
    // A signal on a mnemonic diagram stays.
    w.pcTree->setCurrentItem(findItem(w, "ТО Север"));
    w.sbNewTMA->click();
    const QString tma = w._tma_->text();
    // Nothing occupies this prefix yet, so the first serial is 000.
    QCOMPARE(tma, QString("93005000"));
    // A reference from MNEMO.TMA1 alone is enough to block removal.
    f.exec(QStringLiteral("INSERT INTO MNEMO (IDMNEMO, TMA1) VALUES (1, '%1')").arg(tma));
    f.prompts.shown.clear();
    f.prompts.answers = {ui::Yes};
    w.sbNewTMA->click();
    // Two prompts appear: the confirmation answered Yes, then the refusal naming the TMA; the
    // signal and polling point 1's TMA both remain.
    QCOMPARE(f.prompts.shown.size(), 2);
    QCOMPARE(f.prompts.shown.last().text, tma + "- сигнал используется\r\nпри вычислениях и\\или находится на мнемосхемах");
    QCOMPARE(w._tma_->text(), tma);
    QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM MAIN WHERE TMA = '%1'").arg(tma)), QStringList{"1"});
    QCOMPARE(f.rows("SELECT TMA FROM C_QUESTION_POINT WHERE ID_QUESTION_POINT = 1"), QStringList{tma});
}

void TestWinChanelControl::searchUnbound()
{
    GridFixture f;
    REQUIRE_FIXTURE(f);
    addNetwork(f, false);
    // Only polling point 2 ("ТО Пустая") and link 2 ("Счетчик Б") stay without a TMA; points such
    // as "Ввод 1" are not searched.
    f.exec("UPDATE C_QUESTION_POINT SET TMA = '93005900' WHERE ID_QUESTION_POINT IN (1, 3)");
    f.exec("UPDATE C_POINTS_COUNTS SET TMA = '93005901' WHERE ID_PC IN (1, 3, 4)");
    TfChanelControl w;
    w.FormShow();
    // Gives an empty string when nothing is selected, so the comparisons fail cleanly instead of
    // dereferencing null.
    const auto current = [&] { return w.pcTree->currentItem() ? w.pcTree->currentItem()->text(0) : QString(); };
    // tbFind searches from the top of the tree and ToolButton1 continues past the current node, so
    // tree order decides that "Счетчик Б" comes before "ТО Пустая".
    w.tbFind->click();
    QCOMPARE(current(), QString("Счетчик Б"));
    w.ToolButton1->click();
    QCOMPARE(current(), QString("ТО Пустая"));
    // After the last one the search starts again from the top.
    w.ToolButton1->click();
    QCOMPARE(current(), QString("Счетчик Б"));
    QVERIFY(f.prompts.shown.isEmpty());
    // Once every owner has a TMA, a search shows a single message instead of moving the selection.
    f.exec("UPDATE C_QUESTION_POINT SET TMA = '93005902'");
    f.exec("UPDATE C_POINTS_COUNTS SET TMA = '93005903'");
    w.tbFind->click();
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.last().text, QString("Все элементы привязаны"));
}

void TestWinChanelControl::readOnlyWithoutRight()
{
    // These fixture arguments are expected to leave the user without the editing right, which the
    // disabled button below confirms.
    GridFixture f(false, 0, false);
    REQUIRE_FIXTURE(f);
    addNetwork(f, false);
    TfChanelControl w;
    w.FormShow();
    w.pcTree->setCurrentItem(findItem(w, "ТО Север"));
    QVERIFY(!w.sbNewTMA->isEnabled());
    // Calling the slot directly, past the disabled button, checks that the handler itself writes
    // nothing.
    w.sbNewTMAClick();
    QCOMPARE(f.rows("SELECT COUNT(*) FROM MAIN"), QStringList{"0"});
}

// QTEST_MAIN runs every private slot in declaration order, and the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestWinChanelControl)
#include "tst_win_chanelcontrol.moc"
