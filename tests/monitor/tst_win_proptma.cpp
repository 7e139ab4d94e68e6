// The hand input window of a signal on the demo installation: putting a
// signal on hand input and taking it off in every mode, who may do it, the
// carrying of a hand value into the hourly statement with the recomputation
// of nested balances, a recomputation failing half way, the saves all or
// nothing on both servers, the history table and graph and their printing.

#include "app/erroraform.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "monitor/hourrecalc.h"
#include "monitor/proptma.h"
#include "monitor/win_proptma.h"
#include "monitor/win_report.h"
#include "platform/db/faultswitch.h"
#include "platform/graph/mygraph.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "server/routines.h"
#include "server/sim/simulator.h"
#include "signals/win_tmaprop.h"
#include "structure/folv.h"
#include "support/allornothing.h"
#include "support/demodb.h"
#include "support/pdftext.h"
#include "support/structuredb.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>

#include <cmath>

using namespace monitor;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QString sqlTime(const QDateTime &t)
{
    return QStringLiteral("TO_DATE('%1','YYYY-MM-DD HH24:MI:SS')").arg(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// Yesterday 10:00, the hour the tests enter by hand.
QDateTime enteredHour()
{
    return QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0));
}

// A measured signal of the demo (class 1) and a second one of the same
// substation offered as its replacement ("+") and a third ("-").
struct Signals
{
    QString tma, plus, minus;
};

Signals measuredSignals(DemoDb &d)
{
    Signals s;
    s.tma = d.scalar(QStringLiteral("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%'")).toString();
    const QString cp = d.scalar(QStringLiteral("SELECT CP FROM MAIN WHERE TMA = '%1'").arg(s.tma)).toString();
    const QStringList others = d.rows(
        QStringLiteral("SELECT TMA FROM MAIN WHERE TMA LIKE '1%' AND CP = '%1' AND TMA <> '%2' "
                       "ORDER BY TMA")
            .arg(cp, s.tma));
    s.plus = others.value(0);
    s.minus = others.value(1);
    d.exec(QStringLiteral("INSERT INTO HAND_ALTER_LIST (TMA, TMA_LIST, SIGNAL) VALUES ('%1', '%2', '+')")
               .arg(s.tma, s.plus));
    d.exec(QStringLiteral("INSERT INTO HAND_ALTER_LIST (TMA, TMA_LIST, SIGNAL) VALUES ('%1', '%2', '-')")
               .arg(s.tma, s.minus));
    return s;
}

void choose(TFPropTMA &w, int mode)
{
    QRadioButton *b = mode == 1 ? w.rbConst : mode == 2 ? w.rbGraph : mode == 4 ? w.rbAlter : w.rbOff;
    b->setChecked(true);
    w.choiceClick();
}

// Puts the signal into the mode through the window as the operator would.
void applyMode(
    TFPropTMA &w, int mode, const QString &constant = QStringLiteral("42.5"), int graphIndex = 1, int alterIndex = 0)
{
    choose(w, mode);
    if (mode == 1)
        w.edConst->setText(constant);
    if (mode == 2)
        w.cbGraph->setCurrentIndex(graphIndex);
    if (mode == 4)
        w.cbAlter->setCurrentIndex(alterIndex);
    w.bApplyClick();
}

// The nested balances of the demo: an input meter signal is a member of
// the inner balance (priority 1, the sum of the inputs), which is a member
// of the outer one (priority 3, the unbalance) together with the sum of
// the feeders (priority 2).
struct Balances
{
    QString input1, input2, inner, feeders, outer;
    QStringList feederMembers;
};

Balances nestedBalances(DemoDb &d)
{
    Balances b;
    b.inner = d.scalar(QStringLiteral("SELECT MIN(I.BAL_CODE) FROM BAL_FORM I, BALANS B "
                                      "WHERE B.TMA = I.BAL_CODE AND I.PRIOR_ = 1"))
                  .toString();
    b.outer = d.scalar(QStringLiteral("SELECT BAL_CODE FROM BALANS WHERE TMA = '%1'").arg(b.inner)).toString();
    const QStringList inputs = d.rows(
        QStringLiteral("SELECT TMA FROM BALANS WHERE BAL_CODE = '%1' ORDER BY NUM").arg(b.inner));
    b.input1 = inputs.value(0);
    b.input2 = inputs.value(1);
    b.feeders
        = d.scalar(QStringLiteral("SELECT TMA FROM BALANS WHERE BAL_CODE = '%1' AND TMA <> '%2'").arg(b.outer, b.inner))
              .toString();
    b.feederMembers = d.rows(QStringLiteral("SELECT TMA FROM BALANS WHERE BAL_CODE = '%1' ORDER BY NUM").arg(b.feeders));
    return b;
}

// The hourly statement of the entered hour before the hand input:
// inputs 100 and 50, feeders 10 each, and the sums that follow.
void seedStatement(DemoDb &d, const Balances &b)
{
    const QDateTime h = enteredHour();
    auto put = [&](const QString &tma, double v) {
        d.exec(QStringLiteral("DELETE FROM HOUR_REP WHERE TMA = '%1'").arg(tma));
        d.exec(QStringLiteral(
                   "INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY, F_HAND) VALUES ('%1', %2, %3, 0, 0)")
                   .arg(tma, sqlTime(h))
                   .arg(v));
    };
    put(b.input1, 100);
    put(b.input2, 50);
    for (const QString &f : b.feederMembers)
        put(f, 10);
    put(b.inner, 150);
    put(b.feeders, 10.0 * b.feederMembers.size());
    put(b.outer, 150 - 10.0 * b.feederMembers.size());
}

double hourValue(DemoDb &d, const QString &tma)
{
    return d
        .scalar(QStringLiteral("SELECT PAR_VALUE FROM HOUR_REP WHERE TMA = '%1' AND PAR_DATE_TIME = %2")
                    .arg(tma, sqlTime(enteredHour())))
        .toDouble();
}

// The preview replaced by a PDF file.
struct PdfSink
{
    QTemporaryDir dir;
    QString file;
    int calls = 0;
    PdfSink()
    {
        report::setPreviewSink([this](const report::ReportTemplate &t, const report::ReportData &d, QPrinter *p) {
            file = dir.filePath(QStringLiteral("report%1.pdf").arg(++calls));
            QPdfWriter writer(file);
            writer.setResolution(300);
            writer.setPageLayout(p->pageLayout());
            report::render(t, d, &writer, report::RenderOptions());
        });
    }
    ~PdfSink() { report::setPreviewSink({}); }
};

} // namespace

class TestWinPropTma : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_settings.reset(new QTemporaryDir);
        SetTempTmpDirectory(m_settings->path());
    }
    void cleanupTestCase() { SetTempTmpDirectory(QString()); }

    void onAndOff_data();
    void onAndOff();
    void validation_data();
    void validation();
    void rights_data();
    void rights();
    void panelOpensWindow();
    void pollingServerAppliesModes_data();
    void pollingServerAppliesModes();
    void nestedBalancesRecomputed();
    void recalculationFailsHalfWay_data();
    void recalculationFailsHalfWay();
    void savesAllOrNothing_data();
    void savesAllOrNothing();
    void historyAndGraph();

private:
    std::unique_ptr<QTemporaryDir> m_settings;
};

// Every change of mode writes MAIN and the companion tables, calls
// REFRESH_TMA, journals what was taken off and put on, and the window's
// displays and record follow.
void TestWinPropTma::onAndOff_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("journal"); // PAR_ACTION/PAR_COLOR of the new entries
    QTest::newRow("off to constant") << 0 << 1 << QStringList{"-10/1"};
    QTest::newRow("constant to off") << 1 << 0 << QStringList{"-10/0"};
    QTest::newRow("off to graph") << 0 << 2 << QStringList{"-14/1"};
    QTest::newRow("graph to replacement") << 2 << 4 << QStringList{"-14/0", "-15/1"};
    QTest::newRow("replacement to constant") << 4 << 1 << QStringList{"-15/0", "-10/1"};
    QTest::newRow("replacement to off") << 4 << 0 << QStringList{"-15/0"};
}

void TestWinPropTma::onAndOff()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, journal);
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    const Signals s = measuredSignals(d);
    const QString measured
        = d.scalar(QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = '%1'").arg(s.tma)).toString();

    TFPropTMA w(nullptr, THandRecord{s.tma, {}, {}, 0, 0, 0});
    w.FormActivate();
    QVERIFY(w.bApply->isEnabled());
    QCOMPARE(w.cbGraph->count(), 2);
    QCOMPARE(w.cbAlter->count(), 2);
    if (from != 0)
        applyMode(w, from);
    QCOMPARE(w.record().mode, from);
    d.exec(QStringLiteral("DELETE FROM ACTION WHERE TMA = '%1'").arg(s.tma));

    applyMode(w, to, QStringLiteral(" -12.5 "));
    QCOMPARE(d.shownTexts(), QStringList());
    QCOMPARE(w.record().mode, to);
    QCOMPARE(d.scalar(QStringLiteral("SELECT F_HAND FROM MAIN WHERE TMA = '%1'").arg(s.tma)).toInt(), to);
    QCOMPARE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM HAND_GRAPH_TMA WHERE TMA = '%1'").arg(s.tma)).toInt(),
             to == 2 ? 1 : 0);
    QCOMPARE(d.rows(QStringLiteral("SELECT TMA_FROM, SIGNAL FROM HAND_ALTER WHERE TMA_TO = '%1'").arg(s.tma)),
             to == 4 ? QStringList{s.plus + QStringLiteral("|+")} : QStringList());
    // the replacing signal is marked only while it replaces
    QCOMPARE(d.scalar(QStringLiteral("SELECT F_ALTER FROM MAIN WHERE TMA = '%1'").arg(s.plus)).toString(),
             to == 4 ? QStringLiteral("T") : QStringLiteral("F"));
    if (to == 1) {
        QCOMPARE(d.scalar(QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = '%1'").arg(s.tma)).toDouble(), -12.5);
        QCOMPARE(w.edValue->text(), QStringLiteral("-12.5"));
        QCOMPARE(w.edSource->text(), QStringLiteral("-12.5"));
        QCOMPARE(w.edHand->text(), u("По константе"));
    } else if (from != 1) {
        QCOMPARE(d.scalar(QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = '%1'").arg(s.tma)).toString(), measured);
    }
    if (to == 0)
        QCOMPARE(w.edHand->text(), u("Не Ручник"));
    if (to == 2)
        QCOMPARE(w.edSource->text(), w.cbGraph->itemText(1));
    QCOMPARE(server::recordedCalls(d.base->ADatabase, QStringLiteral("REFRESH_TMA")).last(), QStringList{s.tma});

    QStringList written;
    for (const QString &r :
         d.rows(QStringLiteral("SELECT PAR_ACTION, PAR_COLOR, TABNUM, PAR_VALUE FROM ACTION WHERE TMA = '%1' "
                               "ORDER BY PAR_DATE_TIME, PAR_COLOR")
                    .arg(s.tma))) {
        const QStringList c = r.split(QLatin1Char('|'));
        QCOMPARE(c.value(2), QStringLiteral("1")); // the operator's tab number
        QCOMPARE(c.value(3), QStringLiteral("1"));
        written << c.value(0) + QLatin1Char('/') + c.value(1);
    }
    written.sort();
    journal.sort();
    QCOMPARE(written, journal);
    // "Поставлено/снято" shows the last entry and its executor
    QVERIFY(!w.edActionTime->text().isEmpty());
    QVERIFY(!w.edExecutor->text().isEmpty());
}

// A choice without its source is refused with its message; nothing is written.
void TestWinPropTma::validation_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("message");
    const QString badConstant = u("Значение константы введено неправильно в поле справа");
    QTest::newRow("not a number") << 1 << "12a" << badConstant;
    QTest::newRow("comma") << 1 << "1,5" << badConstant;
    QTest::newRow("statement text") << 1 << "1, F_ALTER='T'" << badConstant;
    QTest::newRow("infinite") << 1 << "1e999" << badConstant;
    QTest::newRow("no graph") << 2 << "" << u("Выберите сначала нужный график !");
    QTest::newRow("no replacement") << 4 << "" << u("Выберите сначала альтернативную замену");
}

void TestWinPropTma::validation()
{
    QFETCH(int, mode);
    QFETCH(QString, constant);
    QFETCH(QString, message);
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    const Signals s = measuredSignals(d);
    TFPropTMA w(nullptr, THandRecord{s.tma, {}, {}, 0, 0, 0});
    w.FormActivate();
    applyMode(w, mode, constant, -1, -1);
    QCOMPARE(d.prompts.shown.size(), 1);
    QCOMPARE(d.prompts.shown.first().text, message);
    QCOMPARE(d.scalar(QStringLiteral("SELECT F_HAND FROM MAIN WHERE TMA = '%1'").arg(s.tma)).toInt(), 0);
    QCOMPARE(server::recordedCalls(d.base->ADatabase, QStringLiteral("REFRESH_TMA")).size(), 0);
    QCOMPARE(w.record().mode, 0);
    if (mode == 1)
        QCOMPARE(w.edConst->text(), constant); // the input stays for correcting
}

// "Применить" follows the right of the signal's class, also after the timer ticks.
void TestWinPropTma::rights_data()
{
    QTest::addColumn<QString>("classDigit");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("measured, right 10") << "1" << 10 << true;
    QTest::newRow("measured, right 11") << "1" << 11 << false;
    QTest::newRow("discrete, right 11") << "0" << 11 << true;
    QTest::newRow("discrete, right 10") << "0" << 10 << false;
    QTest::newRow("calculated, right 10") << "8" << 10 << true;
    QTest::newRow("state, both") << "3" << 0 << false;
}

void TestWinPropTma::rights()
{
    QFETCH(QString, classDigit);
    QFETCH(int, right);
    QFETCH(bool, enabled);
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().Clear();
    SessionUser().TabNum = 1;
    if (right)
        SessionUser().SetRight(right);
    else {
        SessionUser().SetRight(RightHandValueAnalog);
        SessionUser().SetRight(RightHandValueDiscrete);
    }
    const QString tma
        = d.scalar(QStringLiteral("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '%1%'").arg(classDigit)).toString();
    QVERIFY(!tma.isEmpty());
    TFPropTMA w(nullptr, THandRecord{tma, {}, {}, 0, 0, 0});
    w.FormActivate();
    QCOMPARE(w.bApply->isEnabled(), enabled);
    w.tmRefreshTimer();
    QCOMPARE(w.bApply->isEnabled(), enabled);
    // the check holds at the click too
    w.bApply->setEnabled(true);
    applyMode(w, 1, QStringLiteral("5"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT F_HAND FROM MAIN WHERE TMA = '%1'").arg(tma)).toInt(), enabled ? 1 : 0);
}

// "Дополнительно >>" of the properties panel opens the window; the panel
// shows the mode it returns and the constant as the signal's value.
void TestWinPropTma::panelOpensWindow()
{
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    const Signals s = measuredSignals(d);
    sig::TTMAProp::setDefaultHandInputOpener(&openHandInput);
    structure::Folv = nullptr;
    sig::TTMAProp panel;
    panel.LoadLookups();
    QVERIFY(panel.LoadSignal(s.tma, 1));
    QVERIFY(panel.BHandInput->isEnabled());
    bool shown = false;
    // the window runs modally; the operator puts the constant on and leaves
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TFPropTMA *>(QApplication::activeModalWidget());
        QVERIFY(w);
        shown = true;
        QCOMPARE(w->edName->toolTip(), s.tma);
        applyMode(*w, 1, QStringLiteral("777"));
        w->bExit->click();
    });
    panel.BHandInputClick();
    QVERIFY(shown);
    QCOMPARE(panel.handMode(), 1);
    QVERIFY(panel.CBHand->isChecked());
    QCOMPARE(panel.EdValue->text(), QStringLiteral("777"));
    sig::TTMAProp::setDefaultHandInputOpener({});
}

// The polling server (the simulator's telemechanics cycle on the same
// database) shows the hand value in MAIN while the signal is on hand input,
// keeps the device's value as the hardware value, and shows the measured
// value again once the signal is taken off; the panel shows what MAIN holds.
void TestWinPropTma::pollingServerAppliesModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("constant") << 1;
    QTest::newRow("graph") << 2;
    QTest::newRow("replacement") << 4;
}

void TestWinPropTma::pollingServerAppliesModes()
{
    QFETCH(int, mode);
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    sim::Options options;
    options.stepBudgetMs = 1000000;
    options.backfillDays = 0;
    sim::PollingSimulator server(d.base->ADatabase, options);
    server.loadConfiguration();
    QDateTime now = QDateTime::currentDateTime();
    const auto cycle = [&] {
        now = now.addSecs(60);
        server.refreshTelemechanics(now, server.telemechanicsSignalCount());
        QCOMPARE(server.stats().errors, 0);
    };
    cycle();
    // a measured signal of the telemechanics (not read from a meter) and
    // another one of its substation to replace it, refreshed before it in
    // the server's cycle
    const QString source = d.scalar(QStringLiteral(
                                        "SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%' AND HARD_DATE_TIME IS NOT NULL "
                                        "AND TMA NOT IN (SELECT TMA FROM C_POINTS_PARAMETERS WHERE TMA IS NOT NULL)"))
                               .toString();
    QVERIFY(!source.isEmpty());
    const QString tma = d.scalar(QStringLiteral(
                                     "SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%' AND TMA > '%1' "
                                     "AND HARD_DATE_TIME IS NOT NULL AND CP = (SELECT CP FROM MAIN WHERE TMA = '%1') "
                                     "AND TMA NOT IN (SELECT TMA FROM C_POINTS_PARAMETERS WHERE TMA IS NOT NULL)")
                                     .arg(source))
                            .toString();
    QVERIFY(!tma.isEmpty());
    d.exec(
        QStringLiteral("INSERT INTO HAND_ALTER_LIST (TMA, TMA_LIST, SIGNAL) VALUES ('%1', '%2', '-')").arg(tma, source));
    const auto value = [&](const QString &t) {
        return d.scalar(QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = '%1'").arg(t)).toDouble();
    };
    const auto hardValue = [&] {
        return d.scalar(QStringLiteral("SELECT HARD_VAL FROM MAIN WHERE TMA = '%1'").arg(tma)).toDouble();
    };
    QCOMPARE(value(tma), hardValue());

    TFPropTMA w(nullptr, THandRecord{tma, {}, {}, 0, 0, 0});
    w.FormActivate();
    applyMode(w, mode, QStringLiteral("777"), 0, 0);
    QCOMPARE(d.shownTexts(), QStringList());
    cycle();
    const double expected = mode == 1   ? 777.0
                            : mode == 2 ? sim::PollingSimulator::handGraphValue(w.cbGraph->itemData(0).toInt(), now)
                                        : -value(source);
    QCOMPARE(value(tma), expected);
    QVERIFY(hardValue() != expected); // the device's value goes on arriving
    sig::TTMAProp panel;
    panel.LoadLookups();
    QVERIFY(panel.LoadSignal(tma, 1));
    QCOMPARE(panel.EdValue->text().toDouble(), expected);
    QVERIFY(panel.CBHand->isChecked());
    w.tmRefreshTimer();
    QCOMPARE(w.edValue->text().toDouble(), expected);

    applyMode(w, 0);
    cycle();
    QCOMPARE(value(tma), hardValue());
    QVERIFY(value(tma) != expected);
    QVERIFY(panel.LoadSignal(tma, 1));
    QCOMPARE(panel.EdValue->text().toDouble(), hardValue());
    QVERIFY(!panel.CBHand->isChecked());
}

// A constant entered "с " an hour of yesterday goes into the statement
// from that hour, and both nested balances are recomputed for it, the
// inner one first; the window's table shows the new sums.
void TestWinPropTma::nestedBalancesRecomputed()
{
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    const Balances b = nestedBalances(d);
    QVERIFY(!b.input1.isEmpty() && !b.outer.isEmpty() && b.feederMembers.size() > 1);
    seedStatement(d, b);
    const double feeders = 10.0 * b.feederMembers.size();
    QCOMPARE(hourValue(d, b.outer), 150 - feeders);

    TFPropTMA w(nullptr, THandRecord{b.input1, {}, {}, 0, 0, 0});
    w.FormActivate();
    choose(w, 1);
    w.edConst->setText(QStringLiteral("300"));
    w.rbFrom->setChecked(true);
    w.choiceClick();
    w.dtpFromDate->setDate(enteredHour().date());
    w.dtpFromTime->setTime(QTime(9, 20)); // rounded up to the hour: 10:00
    w.bApplyClick();
    QCOMPARE(d.shownTexts(), QStringList());

    QCOMPARE(hourValue(d, b.input1), 300.0);
    QCOMPARE(d.scalar(QStringLiteral("SELECT F_HAND FROM HOUR_REP WHERE TMA = '%1' AND PAR_DATE_TIME = %2")
                          .arg(b.input1, sqlTime(enteredHour())))
                 .toInt(),
             1);
    QCOMPARE(hourValue(d, b.inner), 350.0);
    QCOMPARE(hourValue(d, b.feeders), feeders);
    QCOMPARE(hourValue(d, b.outer), 350 - feeders);

    const QList<QStringList> hand = server::recordedCalls(d.base->ADatabase, QStringLiteral("HAND_INPUT_TO_HOUR"));
    QCOMPARE(hand.size(), 1);
    QCOMPARE(hand.first().mid(0, 4),
             (QStringList{b.input1, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("512")}));
    QCOMPARE(hand.first().value(4), enteredHour().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QStringList balances;
    for (const QStringList &c : server::recordedCalls(d.base->ADatabase, QStringLiteral("COUNT_BALANS_TO_HOUR")))
        balances << c.value(0);
    QCOMPARE(balances, (QStringList{b.inner, b.outer}));

    // the statement as the window's table shows it
    TFPropTMA o(nullptr, THandRecord{b.outer, {}, {}, 0, 0, 0});
    o.FormActivate();
    o.dtpBeginDate->setDate(enteredHour().date());
    o.dtpBeginTime->setTime(QTime(9, 0));
    o.pcMain->setCurrentWidget(o.tsTable);
    QCOMPARE(o.sgHistory->rowCount(), 1);
    QCOMPARE(o.sgHistory->item(0, 0)->text(), enteredHour().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    QCOMPARE(o.sgHistory->item(0, 1)->text(), QString::number(350 - feeders));
}

// The k-th call of the carry fails: the operator sees which step failed,
// and the statement is left as it was (the hand input itself stays).
void TestWinPropTma::recalculationFailsHalfWay_data()
{
    QTest::addColumn<QString>("failing"); // hand, inner, outer
    QTest::addColumn<QString>("message");
    QTest::newRow("hand input into the statement") << "hand"
                                                   << "Procedure HAND_INPUT_TO_HOUR";
    QTest::newRow("inner balance") << "inner" << u("Ошибка при пересчёте баланса в часовой ведомости");
    QTest::newRow("outer balance") << "outer" << u("Ошибка при пересчёте баланса в часовой ведомости");
}

void TestWinPropTma::recalculationFailsHalfWay()
{
    QFETCH(QString, failing);
    QFETCH(QString, message);
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    const Balances b = nestedBalances(d);
    seedStatement(d, b);
    const double feeders = 10.0 * b.feederMembers.size();

    // the writes of the carry, in order: the hand input, then per entry of
    // the recalculation list its balance, integral and average calls
    QStringList writes{QStringLiteral("HAND_INPUT_TO_HOUR")};
    {
        SessionRecalcCalls reads(&d.base->ADatabase);
        HourRecalc plan(reads, 1);
        const QList<TPriorBalans> list = plan.buildList(b.input1);
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0 && list.at(i).code.startsWith(QLatin1Char('8')))
                writes << QStringLiteral("BALANS ") + list.at(i).code;
            if (hasSignal(list.at(i).integral))
                writes << QStringLiteral("INTEGRAL ") + list.at(i).code;
            if (hasSignal(list.at(i).average))
                writes << QStringLiteral("AVERAGE ") + list.at(i).average;
        }
    }
    const QString target = failing == QLatin1String("hand")    ? writes.first()
                           : failing == QLatin1String("inner") ? QStringLiteral("BALANS ") + b.inner
                                                               : QStringLiteral("BALANS ") + b.outer;
    const int k = int(writes.indexOf(target)) + 1;
    QVERIFY2(k > 0, qPrintable(writes.join(QLatin1Char(','))));

    TFPropTMA w(nullptr, THandRecord{b.input1, {}, {}, 0, 0, 0});
    w.FormActivate();
    applyMode(w, 1, QStringLiteral("300")); // from now: nothing carried
    // the writes of one apply before its carry
    int applyWrites = 0;
    {
        db::testing::WriteCounter counter(d.base->ADatabase);
        w.bApplyClick();
        applyWrites = counter.count();
    }
    QCOMPARE(d.shownTexts(), QStringList());
    w.rbFrom->setChecked(true);
    w.choiceClick();
    w.dtpFromDate->setDate(enteredHour().date());
    w.dtpFromTime->setTime(QTime(10, 0));
    db::testing::failWriteStatement(d.base->ADatabase, applyWrites + k);
    w.bApplyClick();
    QVERIFY(db::testing::failureFired(d.base->ADatabase));
    db::testing::clearFailure(d.base->ADatabase);

    QCOMPARE(d.prompts.shown.size(), 1);
    QCOMPARE(d.prompts.shown.first().text, message);
    if (failing != QLatin1String("hand")) {
        const QString code = failing == QLatin1String("inner") ? b.inner : b.outer;
        QVERIFY2(d.prompts.shown.first().details.contains(QStringLiteral("COUNT_BALANS_TO_HOUR(") + code),
                 qPrintable(d.prompts.shown.first().details));
    }
    // nothing of the carry stayed: the statement holds the old values
    QCOMPARE(hourValue(d, b.input1), 100.0);
    QCOMPARE(hourValue(d, b.inner), 150.0);
    QCOMPARE(hourValue(d, b.outer), 150 - feeders);
    QVERIFY(!d.base->ADatabase.inTransaction());
    // the hand input itself was committed before
    QCOMPARE(d.scalar(QStringLiteral("SELECT F_HAND FROM MAIN WHERE TMA = '%1'").arg(b.input1)).toInt(), 1);
}

// Both saves of the window on a main and a reserve server: the mode change
// with REFRESH_TMA, and the carry with its recalculation.
void TestWinPropTma::savesAllOrNothing_data()
{
    QTest::addColumn<QString>("save");
    QTest::newRow("replacement to graph") << "apply";
    QTest::newRow("carry into the statement") << "carry";
}

void TestWinPropTma::savesAllOrNothing()
{
    QFETCH(QString, save);
    MirroredDb m;
    QVERIFY2(m.ok(), qPrintable(m.error()));
    m.seedStructure();
    SessionUser().SetRight(RightHandValueAnalog);
    SessionUser().TabNum = 1;
    const QDateTime h = enteredHour();
    for (const char *sql :
         {"INSERT INTO MAIN (TMA, CP, NAME, SOFT_VAL, F_HAND) VALUES ('10100001', '101', 'Ввод 1', 100, 4)",
          "INSERT INTO MAIN (TMA, CP, NAME, SOFT_VAL, F_HAND) VALUES ('10100002', '101', 'Ввод 2', 50, 0)",
          "INSERT INTO MAIN (TMA, CP, NAME, SOFT_VAL, F_ALTER) VALUES ('10100003', '101', 'Резерв', 7, 'T')",
          "INSERT INTO MAIN (TMA, CP, NAME) VALUES ('80000001', '101', 'Сумма вводов')",
          "INSERT INTO MAIN (TMA, CP, NAME) VALUES ('80000002', '101', 'Небаланс')",
          "INSERT INTO HAND_ALTER (TMA_TO, TMA_FROM, SIGNAL) VALUES ('10100001', '10100003', '+')",
          "INSERT INTO CAT_HAND_GRAPH (ID, NAME) VALUES (3, 'Зимний')",
          "INSERT INTO BAL_FORM (BAL_CODE, FORMULA, PRIOR_) VALUES ('80000001', '@10100001 + @10100002', 1)",
          "INSERT INTO BAL_FORM (BAL_CODE, FORMULA, PRIOR_) VALUES ('80000002', '@80000001 - @10100002', 2)",
          "INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('80000001', '10100001', 0)",
          "INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('80000001', '10100002', 1)",
          "INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('80000002', '80000001', 0)",
          "INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('80000002', '10100002', 1)"})
        m.exec(QString::fromUtf8(sql));
    for (const auto &[tma, v] : {std::pair{"10100001", 100}, {"10100002", 50}, {"80000001", 150}, {"80000002", 100}})
        m.exec(QStringLiteral("INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE) VALUES ('%1', %2, %3)")
                   .arg(QLatin1String(tma), sqlTime(h))
                   .arg(v));
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);

    AllOrNothing r;
    if (save == QLatin1String("apply")) {
        sig::HandApplyInput in;
        in.tma = QStringLiteral("10100001");
        in.oldMode = 4;
        in.newMode = 2;
        in.graphId = 3;
        const sig::HandApplyPlan plan = sig::planHandApply(in);
        r = checkAllOrNothing(m, [&] {
            if (const auto f = applyHandPlan(plan, in.tma))
                ShowOraError(f->message, f->statement);
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.statements, 6); // reset, delete, delete, insert, F_HAND, REFRESH_TMA
        QCOMPARE(m.reserveRows(QStringLiteral("SELECT TMA, ID FROM HAND_GRAPH_TMA")), QStringList{"10100001|3"});
        QCOMPARE(m.reserveRows(QStringLiteral("SELECT F_ALTER FROM MAIN WHERE TMA = '10100003'")), QStringList{"F"});
    } else {
        NoteRecalcCalls calls;
        HourRecalc recalc(calls, 1);
        r = checkAllOrNothing(m, [&] {
            qint64 result = 0;
            if (const auto f = carryIntoStatement(QStringLiteral("10100002"), 1, 1, h, recalc, &result))
                ShowOraError(f->message, f->statement);
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.statements, 3); // HAND_INPUT_TO_HOUR and the two balances
        // MAIN holds 50 for the signal: the statement's sums follow on both servers
        for (QStringList rows :
             {m.rows(QStringLiteral("SELECT TMA, PAR_VALUE FROM HOUR_REP WHERE PAR_DATE_TIME = %1 ORDER BY TMA")
                         .arg(sqlTime(h))),
              m.reserveRows(QStringLiteral("SELECT TMA, PAR_VALUE FROM HOUR_REP WHERE PAR_DATE_TIME = %1 "
                                           "ORDER BY TMA")
                                .arg(sqlTime(h)))})
            QCOMPARE(rows, (QStringList{"10100001|100", "10100002|50", "80000001|150", "80000002|100"}));
    }
}

// A day of history in the table and the graph, both printed; pictures of
// the window and the graph report go to ZOLV_SHOTS when it is set.
void TestWinPropTma::historyAndGraph()
{
    DemoDb d;
    REQUIRE_DB(d);
    SessionUser().SetRight(RightHandValueAnalog);
    SessionUser().AllName = u("Петров Пётр Петрович");
    registerPrintHandlers();
    const Signals s = measuredSignals(d);
    const QDateTime end = QDateTime(QDate::currentDate(), QTime(QTime::currentTime().hour(), 0));
    d.exec(QStringLiteral("DELETE FROM HOUR_REP WHERE TMA = '%1'").arg(s.tma));
    for (int i = 0; i < 24; ++i) {
        const QDateTime t = end.addSecs(-3600 * (23 - i));
        const double v = 220 + 8 * std::sin(i / 24.0 * 6.283) + (i % 3);
        d.exec(QStringLiteral("INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY, F_HAND, OPERATOR_TABNUM) "
                              "VALUES ('%1', %2, %3, %4, %5, %6)")
                   .arg(s.tma, sqlTime(t))
                   .arg(v, 0, 'f', 2)
                   .arg(i == 5 ? 1 : 0)
                   .arg(i >= 20 ? 1 : 0)
                   .arg(i >= 20 ? QStringLiteral("1") : QStringLiteral("NULL")));
    }

    TFPropTMA w(nullptr, THandRecord{s.tma, {}, {}, 0, 0, 0});
    w.resize(760, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    applyMode(w, 1, QStringLiteral("225"));
    const QString shots = qEnvironmentVariable("ZOLV_SHOTS");
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/proptma-change.png"));
    w.pcMain->setCurrentWidget(w.tsTable);
    QVERIFY(!w.bApply->isVisible());
    QCOMPARE(w.sgHistory->columnCount(), 5);
    QCOMPARE(w.sgHistory->rowCount(), 24);
    QCOMPARE(w.sgHistory->horizontalHeaderItem(0)->text(), u("Дата Время"));
    QCOMPARE(w.sgHistory->item(23, 3)->text(), u("По константе"));
    QVERIFY(!w.historyDirty());
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/proptma-table.png"));

    w.pcMain->setCurrentWidget(w.tsGraph);
    QCOMPARE(int(w.Graph->Points().size()), 24);
    QCOMPARE(w.Graph->CaptionTop(), w.signalName());
    QVERIFY(w.Graph->MinY() < 212 && w.Graph->MaxY() > 228);
    QCOMPARE(w.Graph->NumY(), 24);
    // the smoothing switch is kept for the next window
    const bool aprox = w.sbAprox->isChecked();
    w.sbAprox->click();
    QCOMPARE(w.Graph->AproxOk(), !aprox);
    {
        TFPropTMA again(nullptr, THandRecord{s.tma, {}, {}, 0, 0, 0});
        QCOMPARE(again.sbAprox->isChecked(), !aprox);
    }
    w.sbAprox->click();
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/proptma-graph.png"));

    // the retrospective: three columns
    w.pcMain->setCurrentWidget(w.tsTable);
    w.rbRetro->click();
    QCOMPARE(w.sgHistory->columnCount(), 3);
    w.rbHourRep->click();

    PdfSink sink;
    w.printTable(false, false);
    QCOMPARE(sink.calls, 1);
    QVERIFY(squeezeBlanks(pdfText(sink.file)).contains(w.signalName()));
    w.printGraph(false);
    QCOMPARE(sink.calls, 2);
    const QString text = squeezeBlanks(pdfText(sink.file));
    QVERIFY2(text.contains(w.signalName()), qPrintable(text));
    QVERIFY2(text.contains(u("Петров")), qPrintable(text));
    if (!shots.isEmpty()) {
        QFile::copy(sink.file, shots + QStringLiteral("/proptma-graph-report.pdf"));
        pdfToPng(sink.file, shots + QStringLiteral("/proptma-graph-report"), 70);
    }
    w.hide();
}

QTEST_MAIN(TestWinPropTma)
#include "tst_win_proptma.moc"
