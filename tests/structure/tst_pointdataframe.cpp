// The point data frame on an embedded database: the recorded parameters of a
// point, the hourly value table for a period (raw and processed), the
// re-read request and the journal button, and a picture of the frame.

#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "platform/graph/mygraph.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"
#include "structure/pointdataframe.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

using namespace structure;

namespace {

// Fixed day that every seeded hour and every expected row is placed around.
const QDate kDay(2026, 3, 10);

// Inserts one raw hourly value for an address. The value, factor and time are bound as typed
// variables; the factor is what processed output multiplies by.
void addHour(StructureDb &f, const QString &tma, double value, double factor, const QDateTime &t)
{
    db::Query q(&f.base->ADatabase);
    q.setSql("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME) VALUES (:T, :V, :F, :D)");
    q.declareVariable("T", db::VarType::String);
    q.declareVariable("V", db::VarType::Float);
    q.declareVariable("F", db::VarType::Float);
    q.declareVariable("D", db::VarType::Date);
    q.setVariable("T", tma);
    q.setVariable("V", value);
    q.setVariable("F", factor);
    q.setVariable("D", t);
    q.execute();
}

// Whole hour on kDay shifted by a number of days; for example, at(-1, 23) is 09.03.2026 23:00 and
// at(1, 0) is 11.03.2026 00:00.
QDateTime at(int day, int hour) { return QDateTime(kDay.addDays(day), QTime(hour, 0)); }

// Point 1 records A+, R+ and ACTION; U is taken but not recorded.
void seed(StructureDb &f)
{
    f.seedStructure();
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (1, 'Активная энергия прием', 'A+')");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (2, 'Реактивная энергия прием', 'R+')");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (3, 'Журнал событий', 'ACTION')");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (4, 'Напряжение', 'U')");
    // ACTION is inserted before A+, yet the listing expected for point 1 follows parameter ID 1,
    // 2, 3, so insertion order has no effect.
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 3, '10100003', 'T')");
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 1, '10100001', 'T')");
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (2, 2, '10100002', 'T')");
    // F_WRITE_RAW 'F' marks U as not recorded, so it is never listed even though the point has it
    // and it has a value.
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 4, '10100004', 'F')");
    addHour(f, "10100001", 1.5, 10, at(0, 1));
    addHour(f, "10100002", 2, 3, at(0, 1));
    addHour(f, "10100001", 3, 10, at(0, 2));
    addHour(f, "10100002", 4, 3, at(0, 3));
    // The ACTION value is shown as event text in the value table, not as a number.
    addHour(f, "10100003", 9216, 1, at(0, 3));
    addHour(f, "10100001", 7, 10, at(0, 23));
    addHour(f, "10100001", 99, 10, at(1, 0));    // next midnight: outside a one-day period
    addHour(f, "10100001", 98, 10, at(-1, 23));  // the day before
    addHour(f, "10100004", 230, 1, at(0, 1));    // not recorded, never listed
    // Commits the seed rows so the frame's own queries can read them.
    f.base->ADatabase.commit();
}

// Flattens each top-level row into its cells joined by '|', so a whole table can be compared as a
// list of strings.
QStringList tableRows(const QTreeWidget *view)
{
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < view->columnCount(); ++c)
            cells << view->topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    return rows;
}

// Checks the items whose first column, the short name, is in the list and unchecks all the others,
// so earlier checks never carry over.
void tick(TParamsFrame &frame, const QStringList &shortNames)
{
    for (int i = 0; i < frame.ParListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = frame.ParListView->topLevelItem(i);
        item->setCheckState(0, shortNames.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace

class TestPointDataFrame : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and grants right 14; with no rights, the re-read button starts
    // disabled, as reReadNeedsConfigurationRight shows.
    void init() { setUserRights({14}); }

    void parametersListed_data()
    {
        QTest::addColumn<int>("pointId");
        QTest::addColumn<QStringList>("items");
        // Each item reads short name|full name|address, with the address kept in the first
        // column's UserRole. After refresh every item is unchecked.
        QTest::newRow("recorded only, by ID")
            << 1 << QStringList{"A+|Активная энергия прием|10100001", "R+|Реактивная энергия прием|10100002",
                                "ACTION|Журнал событий|10100003"};
        QTest::newRow("point without devices") << 2 << QStringList{};
    }
    void parametersListed()
    {
        QFETCH(int, pointId);
        QFETCH(QStringList, items);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TParamsFrame frame;
        frame.refresh(pointId, "Фидер 2");
        QStringList got;
        for (int i = 0; i < frame.ParListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = frame.ParListView->topLevelItem(i);
            QCOMPARE(it->checkState(0), Qt::Unchecked);
            // Checks that nothing is ticked when the frame opens and collects each parameter as
            // short name|full name|address.
            got << it->text(0) + '|' + it->text(1) + '|' + it->data(0, Qt::UserRole).toString();
        }
        QCOMPARE(got, items);
    }

    void valuesForPeriod_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<bool>("processed");
        QTest::addColumn<int>("days");   // period length - 1
        QTest::addColumn<QStringList>("rows");
        // One row per time that has any ticked value; a parameter with no value in that hour
        // leaves an empty cell, for example 02:00 has A+ 3 and no R+.
        QTest::newRow("raw, one day, empty cells")
            << QStringList{"A+", "R+"} << false << 0
            << QStringList{"10.03.2026 01:00:00|1.5|2", "10.03.2026 02:00:00|3|", "10.03.2026 03:00:00||4",
                           "10.03.2026 23:00:00|7|"};
        // Processed values are value times factor: 1.5×10 = 15 and 2×3 = 6 at 01:00, and 4×3 = 12
        // at 03:00.
        QTest::newRow("processed multiplies by factor")
            << QStringList{"A+", "R+"} << true << 0
            << QStringList{"10.03.2026 01:00:00|15|6", "10.03.2026 02:00:00|30|", "10.03.2026 03:00:00||12",
                           "10.03.2026 23:00:00|70|"};
        // With days = 1 the end is 11.03 00:00, so the value 99 at that midnight is included,
        // while the one-day rows above leave it out. 09.03 23:00 stays outside in both cases.
        QTest::newRow("two days take the next midnight")
            << QStringList{"A+"} << false << 1
            << QStringList{"10.03.2026 01:00:00|1.5", "10.03.2026 02:00:00|3", "10.03.2026 23:00:00|7",
                           "11.03.2026 00:00:00|99"};
        QTest::newRow("action code as event name")
            << QStringList{"ACTION"} << false << 0 << QStringList{"10.03.2026 03:00:00|Исчезновение питания <>"};
    }
    void valuesForPeriod()
    {
        QFETCH(QStringList, ticked);
        QFETCH(bool, processed);
        QFETCH(int, days);
        QFETCH(QStringList, rows);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TParamsFrame frame;
        frame.refresh(1, "Фидер 2");
        tick(frame, ticked);
        frame.chbWokData->setChecked(processed);
        // Both ends are at midnight; with days = 0 they are equal, which means the single day
        // kDay.
        frame.BegDate = QDateTime(kDay, QTime(0, 0));
        frame.EndDate = QDateTime(kDay.addDays(days), QTime(0, 0));
        // While the guard lives, prompts are recorded in prompts.shown instead of being displayed;
        // a successful fill records none.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        frame.ShowValues();
        QVERIFY(prompts.shown.isEmpty());
        // The header is "Дата и время" followed by one column for each ticked short name, in the
        // order they were ticked.
        QStringList header{"Дата и время"};
        header << ticked;
        QCOMPARE(frame.ValListView->headerItem()->text(0), header[0]);
        QCOMPARE(frame.ValListView->columnCount(), header.size());
        QCOMPARE(tableRows(frame.ValListView), rows);
        // Wide enough for the whole date and time.
        QVERIFY(frame.ValListView->columnWidth(0)
                >= frame.ValListView->fontMetrics().horizontalAdvance(QStringLiteral("13.12.2026 00:00:00")));
        // Numeric parameters are charted, one series each.
        int charted = 0;
        // Adds up the point counts of the series for the ticked parameters; the chart's total
        // number of points must equal that sum.
        for (int i = 0; i < ticked.size(); ++i)
            charted += frame.ValChart->Series(i).Count;
        QCOMPARE(int(frame.ValChart->Points().size()), charted);
    }

    void noParameterTicked()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TParamsFrame frame;
        frame.refresh(1, "Фидер 2");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        frame.ShowValues();
        // With nothing ticked, ShowValues shows exactly one warning and leaves the value table
        // empty.
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].text, QString("Не выбраны параметры для просмотра!"));
        QCOMPARE(frame.ValListView->topLevelItemCount(), 0);
    }

    // The address list is one numbered bind per address: an address with a
    // quote never reaches the statement text.
    void tmaListQuotes()
    {
        const std::vector<PointParameter> ticked{{"10100001", "A+", ""}, {"1'2", "X", ""}};
        // Each address gets its own numbered bind, starting at 1 and following the list order, so
        // the quote in "1'2" stays inside a bound value.
        QCOMPARE(PointDataLogic::TmaList(ticked), QString(":T1,:T2"));
        TNoteDataSet q;
        PointDataLogic::PrepareValues(q, ticked, false, QDateTime(QDate(2024, 1, 1), QTime()),
                                      QDateTime(QDate(2024, 1, 2), QTime()));
        // The statement text holds no quote at all; the address with a quote is only found among
        // the bound variables.
        QVERIFY(!q.text().contains(u'\''));
        QCOMPARE(q.getVariable("T1").toString(), QString("10100001"));
        QCOMPARE(q.getVariable("T2").toString(), QString("1'2"));
    }

    void reReadMovesDateAndNotifies()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // Point 9's address must keep a null date after the re-read, while only the four seeded
        // addresses get the new date.
        f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (9, 1, '10900001', 'T')");
        f.exec("DELETE FROM ON_LINE");
        // The single ON_LINE row starts as ",OLD"; the re-read appends ",REFR" to it rather than
        // replacing it.
        f.exec("INSERT INTO ON_LINE (GATE_ID, RETURN_) VALUES ('1', ',OLD')");
        f.base->ADatabase.commit();
        TParamsFrame frame;
        // The button is already enabled before refresh, because the right is granted in init.
        QVERIFY(frame.bUpdate->isEnabled());
        frame.refresh(1, "Фидер 2");
        // Three days back: the expected date is today minus 3 at 00:00.
        frame.seCountDay->setValue(3);
        frame.bUpdate->click();
        const QStringList dates =
            f.rows("SELECT DISTINCT TMA FROM C_POINTS_PARAMETERS WHERE PAR_DATE_TIME IS NOT NULL ORDER BY TMA");
        QCOMPARE(dates, QStringList({"10100001", "10100002", "10100003", "10100004"}));
        db::Query q(&f.base->ADatabase);
        q.setSql("SELECT DISTINCT PAR_DATE_TIME FROM C_POINTS_PARAMETERS WHERE PAR_DATE_TIME IS NOT NULL");
        q.execute();
        // Exactly one distinct date must exist: the first fetch finds a row, and after next()
        // there is none left.
        QVERIFY(!q.eof());
        QCOMPARE(q.fieldAsDate(0), QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)));
        q.next();
        QVERIFY(q.eof());
        q.close();
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",OLD,REFR"});
    }

    void reReadNeedsConfigurationRight()
    {
        StructureDb f;
        REQUIRE_DB(f);
        setUserRights({});
        TParamsFrame frame;
        QVERIFY(!frame.bUpdate->isEnabled());
    }

    void journalButton_data()
    {
        QTest::addColumn<int>("pointId");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        // Point 1 has ACTION at 10100003, so the journal opens with the point name and that
        // address and no message is shown. Point 3 has no ACTION, so the opener is not called and
        // a message is shown instead.
        QTest::newRow("with ACTION") << 1 << "Фидер 2|10100003" << "";
        QTest::newRow("without ACTION") << 3 << "" << "Извините! Журнал со счетчика не считывается.";
    }
    void journalButton()
    {
        QFETCH(int, pointId);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        QString got;
        // journalOpener is a static hook; the test swaps in a lambda that records name|address,
        // and resets it to nullptr afterwards so later tests don't call a lambda whose captures
        // have gone.
        TParamsFrame::journalOpener() = [&](QWidget *, const QString &name, const QString &tma) {
            got = name + '|' + tma;
        };
        TParamsFrame frame;
        frame.refresh(pointId, "Фидер 2");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        frame.tbActionClick();
        TParamsFrame::journalOpener() = nullptr;
        QCOMPARE(got, opened);
        // When no prompt was shown, the message is compared as empty.
        QCOMPARE(prompts.shown.isEmpty() ? QString() : prompts.shown[0].text, message);
    }

    // The value table goes to the spreadsheet export: the whole table or
    // the selected rows, with the point and the period as its title; an
    // empty table is not exported.
    void exportTable_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<int>("calls");
        QTest::newRow("whole table") << QStringList{"A+", "R+"} << false << 1;
        QTest::newRow("selected rows") << QStringList{"A+"} << true << 1;
        QTest::newRow("empty table") << QStringList{} << false << 0;
    }
    void exportTable()
    {
        QFETCH(QStringList, ticked);
        QFETCH(bool, selectedOnly);
        QFETCH(int, calls);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        QList<TParamsFrame::ExportRequest> requests;
        // exporter is a static hook like journalOpener; it captures each request and is reset
        // after the click.
        TParamsFrame::exporter() = [&](TParamsFrame &, const TParamsFrame::ExportRequest &r) { requests << r; };
        TParamsFrame frame;
        frame.refresh(1, "Фидер 2");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // When no parameter is ticked, ShowValues is skipped and the table stays empty, which must
        // lead to no export call.
        if (!ticked.isEmpty()) {
            tick(frame, ticked);
            frame.BegDate = QDateTime(kDay, QTime(0, 0));
            frame.EndDate = frame.BegDate;
            frame.ShowValues();
            // One row is selected so the selected-only export has something to take.
            frame.ValListView->topLevelItem(0)->setSelected(true);
        }
        // The export button is enabled even for an empty table; the refusal to export happens
        // inside TBXlClick.
        QVERIFY(frame.TBXl->isEnabled());
        frame.TBXlClick(selectedOnly);
        TParamsFrame::exporter() = nullptr;
        QCOMPARE(requests.size(), calls);
        if (!calls)
            return;
        QCOMPARE(requests[0].selectedOnly, selectedOnly);
        QCOMPARE(requests[0].sheetName, QString("АСУЭ"));
        // The title is the point name, two blanks, the date label's text and a trailing blank.
        QCOMPARE(requests[0].title, QString("Фидер 2  ") + frame.LbDate->text() + " ");
        QCOMPARE(requests[0].showProgress, false);
    }

    // The chart buttons: value labels on and off, markers between sizes 2
    // and 1; a new fill starts again with markers of size 2 and no labels.
    void chartButtons()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TParamsFrame frame;
        frame.refresh(1, "Фидер 2");
        tick(frame, {"A+"});
        frame.BegDate = QDateTime(kDay, QTime(0, 0));
        frame.EndDate = frame.BegDate;
        frame.ShowValues();
        QCOMPARE(frame.ValChart->PointSize(), 2);
        QVERIFY(!frame.ValChart->ValueLabels());
        // Button 14 turns value labels on, and button 16 switches the markers from size 2 to 1.
        frame.ToolButton14Click();
        frame.ToolButton16Click();
        QVERIFY(frame.ValChart->ValueLabels());
        QVERIFY(frame.ToolButton14->isChecked());
        QCOMPARE(frame.ValChart->PointSize(), 1);
        // The picture with labels is kept so the next step can check that turning the labels off
        // changes what is drawn.
        const QImage labelled = frame.ValChart->grab().toImage();
        frame.ToolButton14Click();
        frame.ToolButton16Click();
        QVERIFY(!frame.ValChart->ValueLabels());
        QCOMPARE(frame.ValChart->PointSize(), 2);
        QVERIFY(frame.ValChart->grab().toImage() != labelled);
        // Labels are turned on again; a new fill must reset them to off and uncheck button 14.
        frame.ToolButton14Click();
        frame.ShowValues();
        QVERIFY(!frame.ValChart->ValueLabels());
        QVERIFY(!frame.ToolButton14->isChecked());
    }

    void picture()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TParamsFrame frame;
        // A fixed size makes the saved pictures the same size on every run.
        frame.resize(900, 600);
        frame.refresh(1, "Фидер 2");
        tick(frame, {"A+", "R+", "ACTION"});
        frame.BegDate = QDateTime(kDay, QTime(0, 0));
        frame.EndDate = frame.BegDate;
        frame.ShowValues();
        frame.show();
        // Lets the frame that was just shown lay out and paint before it is grabbed.
        QTest::qWait(50);
        // Pictures are saved only when ZOLV_SHOTS names a folder; otherwise the frame is only
        // rendered.
        const QString dir = QString::fromLocal8Bit(qgetenv("ZOLV_SHOTS"));
        if (!dir.isEmpty())
            QVERIFY(frame.grab().save(QDir(dir).filePath("pointdataframe.png")));
        frame.ToolButton14Click();
        if (!dir.isEmpty())
            QVERIFY(frame.grab().save(QDir(dir).filePath("pointdataframe_labels.png")));
    }
};

QTEST_MAIN(TestPointDataFrame)
#include "tst_pointdataframe.moc"
