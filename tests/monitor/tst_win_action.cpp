// The device event journal window on an embedded database: the events of
// the range decoded into names (known and unknown codes), the exchange
// filter, the whole end day, the caption and what printing and export get.

#include "app/sessionuser.h"
#include "monitor/eventjournal.h"
#include "monitor/win_action.h"
#include "monitor/windows.h"
#include "platform/ui/prompt.h"
#include "support/structuredb.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace {

// The day that the seeded events and the fixed clock refer to, and the TMA whose journal the
// window shows.
const QDate kDay(2024, 3, 5);
const QString kTma = QStringLiteral("50000001");

QString u(const char *s) { return QString::fromUtf8(s); }

// Inserts one raw event whose value is the event code, with its time parsed by TO_DATE from a
// year-month-day text.
void addEvent(StructureDb &f, const QString &tma, const char *when, qint64 code)
{
    f.exec(QStringLiteral("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, PAR_DATE_TIME) "
                          "VALUES ('%1', %2, TO_DATE('%3','YYYY-MM-DD HH24:MI:SS'))")
               .arg(tma).arg(code).arg(QString::fromLatin1(when)));
}

// Events of the 4th to the 6th of March, one of another signal.
void seed(StructureDb &f)
{
    // Events one second before the day and at the next midnight test which range ends the window
    // includes.
    addEvent(f, kTma, "2024-03-04 23:59:59", 0x2400);
    addEvent(f, kTma, "2024-03-05 00:00:00", 0x2400);   // "Исчезновение питания"
    addEvent(f, kTma, "2024-03-05 08:15:00", 0x3200);
    addEvent(f, kTma, "2024-03-05 09:00:00", 0x1234);   // not in the table
    addEvent(f, kTma, "2024-03-05 10:00:00", 0x2E00);
    addEvent(f, kTma, "2024-03-05 11:00:00", 0x3201);
    addEvent(f, kTma, "2024-03-05 12:00:00", 0x2B00);   // twice in the table
    addEvent(f, kTma, "2024-03-05 23:59:59", 0x2400);
    addEvent(f, kTma, "2024-03-06 00:00:00", 0x2400);
    // Same time, but another TMA, so it must never appear in this journal.
    addEvent(f, QStringLiteral("50000002"), "2024-03-05 13:00:00", 0x2400);
}

// Reads every cell of the list as text. A cell without an item is read as an empty string.
QList<QStringList> listRows(const TActionForm &w)
{
    QList<QStringList> out;
    for (int r = 0; r < w.ActionListView->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w.ActionListView->columnCount(); ++c)
            cells << (w.ActionListView->item(r, c) ? w.ActionListView->item(r, c)->text() : QString());
        out << cells;
    }
    return out;
}

// The expected row of a code as the lookup of the tree data module gives it.
QStringList expected(const QDateTime &when, qint64 code)
{
    // Uses the same decoder and lookup as the window, so the comparison checks row selection and
    // order rather than the table texts.
    const auto row = monitor::decodeJournalRow(when, double(code), false, monitor::deviceEventLookup());
    return {row->time, row->event, row->description};
}

} // namespace

class TestWinAction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears user rights before each test, so rights granted in one test cannot affect another.
    void init() { setUserRights({}); }

    void layout()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TActionForm w;
        // The clock is replaced so that the date fields and the date label take a fixed day.
        w.now = [] { return QDateTime(kDay, QTime(10, 0)); };
        w.FormCreate();
        QCOMPARE(w.objectName(), QStringLiteral("TActionForm"));
        QCOMPARE(w.windowTitle(), u("Просмотр журнала событий устройства"));
        QCOMPARE(w.lbDate->text(), u("На сегодня"));
        QCOMPARE(w.BegDate.date(), kDay);
        QCOMPARE(w.EndDate.date(), kDay);
        QCOMPARE(w.cbExclude->text(), u("Исключить обмен и сохранение данных"));
        QCOMPARE(w.ActionListView->horizontalHeaderItem(0)->text(), u("Дата/Время"));
        QCOMPARE(w.ActionListView->horizontalHeaderItem(1)->text(), u("Событие"));
        QCOMPARE(w.ActionListView->horizontalHeaderItem(2)->text(), u("Описание"));
        QVERIFY(w.ActionListView->showGrid());
    }

    void names()
    {
        // The table entries the window relies on.
        QString event, detail;
        QVERIFY(monitor::deviceEventLookup()(0x2400, &event, &detail));
        QCOMPARE(event, u("Исчезновение питания"));
        QVERIFY(monitor::deviceEventLookup()(0x2B00, &event, &detail));
        QCOMPARE(event, u("Конец измерений"));
        QVERIFY(!monitor::deviceEventLookup()(0x1234, &event, &detail));
    }

    void journal_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<QList<QTime>>("times");
        // One day: up to 23:59:59 of it, not the next midnight.
        QTest::newRow("one day") << kDay << kDay << false
                                 << QList<qint64>{0x2400, 0x3200, 0x1234, 0x2E00, 0x3201, 0x2B00, 0x2400}
                                 << QList<QTime>{QTime(0, 0), QTime(8, 15), QTime(9, 0), QTime(10, 0), QTime(11, 0),
                                                 QTime(12, 0), QTime(23, 59, 59)};
        // With exclude set, the 0x3200 and 0x2E00 events are hidden but 0x3201 stays. The filter
        // therefore does not match on the high byte alone.
        QTest::newRow("exchange hidden") << kDay << kDay << true
                                         << QList<qint64>{0x2400, 0x1234, 0x3201, 0x2B00, 0x2400}
                                         << QList<QTime>{QTime(0, 0), QTime(9, 0), QTime(11, 0), QTime(12, 0),
                                                         QTime(23, 59, 59)};
        // A day with no events gives an empty list, and the load still succeeds.
        QTest::newRow("empty day") << kDay.addDays(5) << kDay.addDays(5) << false << QList<qint64>{}
                                   << QList<QTime>{};
    }
    void journal()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, exclude);
        QFETCH(QList<qint64>, codes);
        QFETCH(QList<QTime>, times);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // The guard routes prompts to ScriptedPrompts, which records each message instead of
        // showing it. The checks below expect none.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TActionForm w;
        // setJournal gives the feeder name used in the caption and the TMA to read.
        w.setJournal(u("Фидер 2"), kTma);
        w.FormActivate();
        QCOMPARE(w.windowTitle(), u("Журнал. Фидер 2"));
        // Both ends are given at midnight, yet the day's last second is listed, so the window
        // extends the end date to the end of that day.
        w.BegDate = QDateTime(from, QTime(0, 0));
        w.EndDate = QDateTime(to, QTime(0, 0));
        w.cbExclude->setChecked(exclude);
        QVERIFY(w.LoadJournal());
        QList<QStringList> want;
        for (int i = 0; i < codes.size(); ++i)
            want << expected(QDateTime(from, times[i]), codes[i]);
        QCOMPARE(listRows(w), want);
        QVERIFY(prompts.shown.isEmpty());
        // Known and unknown codes as the operator sees them.
        const QList<QStringList> rows = listRows(w);
        for (int i = 0; i < codes.size(); ++i) {
            if (codes[i] == 0x1234)
                QCOMPARE(rows[i].mid(1), (QStringList{QStringLiteral("(1234)"), QString()}));
            if (codes[i] == 0x2400)
                QCOMPARE(rows[i][1], u("Исчезновение питания"));
            if (codes[i] == 0x2B00)
                QCOMPARE(rows[i][1], u("Конец измерений"));
        }
        // Reactivation clears the list; it is read again only on refresh.
        w.FormActivate();
        QCOMPARE(w.ActionListView->rowCount(), 0);
    }

    void readErrorShown()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // The index is dropped before its table. Without the table, the journal query fails.
        f.exec(QStringLiteral("DROP INDEX C_HOUR_RAW_TMA"));
        f.exec(QStringLiteral("DROP TABLE C_HOUR_RAW"));
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TActionForm w;
        w.setJournal(u("Фидер 2"), kTma);
        QVERIFY(!w.LoadJournal());
        QCOMPARE(prompts.shown.size(), 1);
        // The read failure shows exactly one prompt with this fixed text.
        QCOMPARE(prompts.shown.first().text, QStringLiteral("Error read magazine"));
    }

    void outputs()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // This user name goes into the printed subtitle.
        SessionUser().AllName = u("Иванов И.И.");
        QList<ActionListOutput> printed, exported;
        // The static handlers receive what print and export would send, so no printer or file is
        // used. They are reset to empty right after, so later tests do not call these lambdas.
        TActionForm::setPrintHandler([&](QWidget *, const ActionListOutput &o) { printed << o; });
        TActionForm::setExportHandler([&](QWidget *, const ActionListOutput &o) { exported << o; });
        TActionForm w;
        w.now = [] { return QDateTime(kDay, QTime(10, 0)); };
        w.setJournal(u("Фидер 2"), kTma);
        w.FormActivate();
        w.BegDate = w.EndDate = QDateTime(kDay, QTime(0, 0));
        QVERIFY(w.LoadJournal());
        // Row 2 is the event with the unknown code. Export with true takes only the selected rows,
        // so exactly that row goes out.
        w.ActionListView->selectRow(2);
        w.TBXlClick(true);
        // Printing takes all seven rows of the day, whatever is selected.
        w.TBPrintClick(false, true);
        TActionForm::setPrintHandler({});
        TActionForm::setExportHandler({});
        QCOMPARE(exported.size(), 1);
        // The export title joins the feeder name and the date label with two spaces and ends with
        // a space.
        QCOMPARE(exported[0].title, u("Журнал событий. Фидер 2  На сегодня "));
        QCOMPARE(exported[0].sheetName, u("АСУЭ"));
        QCOMPARE(exported[0].rows.size(), 1);
        QCOMPARE(exported[0].rows[0][1], QStringLiteral("(1234)"));
        QVERIFY(!exported[0].showProgress);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].rows.size(), 7);
        QCOMPARE(printed[0].reportNumber, 503);
        QVERIFY(printed[0].printNow);
        // The subtitle is built from the fixed clock and the user name set above.
        QCOMPARE(printed[0].secondHeader,
                 monitor::journalPrintSubtitle(QDateTime(kDay, QTime(10, 0)), u("Иванов И.И.")));
    }

    void shot()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TActionForm w;
        w.setJournal(u("Фидер 2"), kTma);
        w.FormActivate();
        w.BegDate = w.EndDate = QDateTime(kDay, QTime(0, 0));
        QVERIFY(w.LoadJournal());
        w.resize(760, 330);
        // The picture is written only when ZOLV_SHOTS names a folder. Otherwise the test skips
        // after the journal has loaded.
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (dir.isEmpty())
            QSKIP("set ZOLV_SHOTS to a folder to write the picture");
        QVERIFY(w.grab().save(dir + QStringLiteral("/win_action.png")));
    }
};

QTEST_MAIN(TestWinAction)
#include "tst_win_action.moc"
