// The report window on an embedded database: every report kind written to
// PDF through the templates the schema stores, read back with pdftotext;
// the stored settings (first print without a row, "Сохранить" with and
// without the right); broken templates and settings.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "platform/graph/mygraph.h"
#include "monitor/reportjob.h"
#include "monitor/win_action.h"
#include "monitor/win_report.h"
#include "monitor/windows.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/prompt.h"
#include "structure/pointdataframe.h"
#include "support/allornothing.h"
#include "support/pdftext.h"
#include "support/structuredb.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>


using namespace monitor;

namespace {

// Turns a UTF-8 literal into a QString, so the Cyrillic texts in this file compare equal to what
// the windows and the PDF text give back.
QString u(const char *s) { return QString::fromUtf8(s); }

// Today's date as day, month and four-digit year joined by dots (for example 05.03.2026), the form
// the journal's title and footer checks look for.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

// The preview window replaced by a PDF file on the printer's page.
struct PdfSink {
    // Owns every PDF the sink writes; the files go away when the sink is destroyed.
    QTemporaryDir dir;
    // Path of the latest PDF only. Each call takes a new numbered name (report1.pdf, report2.pdf,
    // …), so a test that prints twice reads the second file.
    QString file;
    // Number of times the hook has run. Tests compare it with 0, 1 or 2 to tell whether a print
    // reached the sink at all.
    int calls = 0;
    // Page count returned by report::render, which journalReport checks against the pages actually
    // in the file.
    int pages = 0;
    // Filled by render through options.info; titleAndColumns reads the column widths from it.
    report::LayoutInfo info;
    // Copy of the printer's page layout, kept so tests can check the orientation the window chose.
    QPageLayout layout;
    // Installs a hook that captures this pointer, so the sink must stay alive and in place for as
    // long as the hook is set.
    PdfSink()
    {
        report::setPreviewSink([this](const report::ReportTemplate &t, const report::ReportData &d, QPrinter *p) {
            file = dir.filePath(QStringLiteral("report%1.pdf").arg(++calls));
            QPdfWriter writer(file);
            // 300 dpi, the same resolution titleAndColumns uses for its own measuring device, so
            // the widths it computes are comparable with the engine's.
            writer.setResolution(300);
            // The PDF takes the printer's layout, so the orientation and page set up by the window
            // carry into the file.
            writer.setPageLayout(p->pageLayout());
            layout = p->pageLayout();
            report::RenderOptions options;
            options.info = &info;
            pages = report::render(t, d, &writer, options);
        });
    }
    // Clears the hook so a later print cannot call into a sink that has been destroyed.
    ~PdfSink() { report::setPreviewSink({}); }
    // Runs the extracted text through squeezeBlanks before tests search it for phrases joined by
    // single spaces.
    QString text(int page = 0) const { return squeezeBlanks(pdfText(file, page)); }
    void shots(const QString &name) const
    {
        // Pictures are written only when ZOLV_SHOTS names a folder; otherwise nothing happens.
        const QString dirName = qEnvironmentVariable("ZOLV_SHOTS");
        if (!dirName.isEmpty())
            pdfToPng(file, dirName + QLatin1Char('/') + name, 70);
    }
};

// Inserts one raw event row. The TMA and code are pasted into the SQL text, so the TMA must
// contain no single quote. The time is formatted to match the TO_DATE mask.
void addEvent(StructureDb &f, const QString &tma, const QDateTime &when, qint64 code)
{
    f.exec(QStringLiteral("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, PAR_DATE_TIME) "
                          "VALUES ('%1', %2, TO_DATE('%3','YYYY-MM-DD HH24:MI:SS'))")
               .arg(tma)
               .arg(code)
               .arg(when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
}

// Two rows under four captions. The first cell has blanks on both sides, and the checks still find
// "Альфа Бета Гамма Дельта" in the read-back text.
ReportTable fourColumns()
{
    ReportTable t;
    t.captions = QStringList{u("Колонка 1"), u("Колонка 2"), u("Колонка 3"), u("Колонка 4")};
    t.rows << QStringList{u(" Альфа "), u("Бета"), u("Гамма"), u("Дельта")}
           << QStringList{u("Эпсилон"), u("Зета"), u("Эта"), u("Тета")};
    return t;
}

// Gives an empty string when report number has no PRINTTITLE row, and tests use isEmpty as "no
// row".
QString storedSettings(StructureDb &f, int number)
{
    return f.scalar(QStringLiteral("SELECT DOCUM FROM PRINTTITLE WHERE DOCN = %1").arg(number)).toString();
}

} // namespace

// Each slot opens its own database and prompt script, so no slot depends on another's data.
class TestWinReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fails the whole run at once if pdftotext is absent, since every PDF check reads text back
    // through it.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is missing: run tools/setup.sh");
        registerPrintHandlers();
    }
    // Clears the rights before each slot, so only slots that call setUserRights themselves may
    // save.
    void init() { setUserRights({}); }

    // A new database holds the templates of both kinds, readable by the engine.
    void storedTemplates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("table") << 1 << "CELLS" << false;
        QTest::newRow("graph") << 3 << "GRAPH" << true;
    }
    void storedTemplates()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(bool, landscape);
        StructureDb f;
        REQUIRE_DB(f);
        report::ReportTemplate t;
        QString error;
        // Reads the stored template text straight from REPORT_PRINT. A parse failure fails the row
        // and shows the parser's error.
        QVERIFY2(report::parseTemplate(
                     f.scalar(QStringLiteral("SELECT DOCUM FROM REPORT_PRINT WHERE DOCN=%1").arg(kind)).toString(), &t,
                     &error),
                 qPrintable(error));
        QCOMPARE(t.orientation == QPageLayout::Landscape, landscape);
        bool found = false;
        // Searches every object of every band for the row's field name.
        for (const report::Band &b : t.bands)
            for (const report::ReportObject &o : b.objects)
                found = found || o.field == field;
        QVERIFY(found);
        // The first object of the report-title band must carry the [STRTITLE] placeholder.
        QVERIFY(t.band(report::BandType::ReportTitle)->objects[0].text.contains(QStringLiteral("[STRTITLE]")));
    }

    // The journal's print button: 500 events over several pages, the header
    // on each, the subject and today's date in the title and footer.
    void journalReport()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // The executor name set here is the one the footer must show on the last page.
        SessionUser().AllName = u("Иванов И.И.");
        const QDate day(2026, 3, 5);
        const QString tma = QStringLiteral("50000001");
        // 500 events two minutes apart span 499 × 120 s, about 16.6 hours after midnight, so all
        // of them fall on the one day loaded below. The codes alternate row by row.
        for (int i = 0; i < 500; ++i)
            addEvent(f, tma, QDateTime(day, QTime(0, 0)).addSecs(i * 120), i % 2 ? 0x2400 : 0x3200);
        // Commits before the window runs its own query for the journal.
        f.base->ADatabase.commit();
        PdfSink sink;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TActionForm w;
        w.setJournal(u("Фидер 2"), tma);
        w.FormActivate();
        // Both bounds are set to the day's midnight, and LoadJournal still lists all 500 rows of
        // that day.
        w.BegDate = w.EndDate = QDateTime(day, QTime(0, 0));
        QVERIFY(w.LoadJournal());
        QCOMPARE(w.ActionListView->rowCount(), 500);
        // No modal runner is set and the sink is called once with no prompt, so this print never
        // showed the report window.
        w.TBPrintClick(false, true);
        QCOMPARE(sink.calls, 1);
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
        // At least five pages, meaning no more than about 100 of the 500 rows fit on a page.
        QVERIFY(sink.pages >= 5);
        QCOMPARE(pdfPageCount(sink.file), sink.pages);
        // pdfText pages are counted from 1, and every page must repeat the column header.
        for (int page = 1; page <= sink.pages; ++page)
            QVERIFY2(sink.text(page).contains(u("Дата/Время Событие Описание")), qPrintable(sink.text(page).left(300)));
        const QString first = sink.text(1);
        QVERIFY2(first.contains(u("Журнал событий. Фидер 2 На сегодня")), qPrintable(first.left(300)));
        QVERIFY(first.contains(u("Исчезновение питания")));
        const QString last = sink.text(sink.pages);
        QVERIFY2(last.contains(today() + QLatin1Char(' ')), qPrintable(last.right(300)));
        QVERIFY(last.contains(u("Исполнитель ") + today()));
        QVERIFY(last.contains(u("Исполнитель: Иванов И.И.")));
        sink.shots(QStringLiteral("win_report-journal"));

        // "Выделенные строки": the window shows first; "Просмотр" prints the selection.
        w.ActionListView->clearSelection();
        w.ActionListView->selectRow(7);
        int shown = 0;
        // Stands in for running the dialog: it clicks "Просмотр" and returns Rejected. The print
        // therefore comes from the button, not from the dialog's result.
        TReportForm::modalRunner() = [&](QDialog &d) {
            ++shown;
            static_cast<TReportForm &>(d).bPreview->click();
            return int(QDialog::Rejected);
        };
        w.TBPrintClick(true, false);
        // Reset so no later window runs a lambda that refers to this slot's local counter.
        TReportForm::modalRunner() = nullptr;
        QCOMPARE(shown, 1);
        QCOMPARE(sink.calls, 2);
        // A single selected row fits on one page.
        QCOMPARE(sink.pages, 1);
        const QString selected = sink.text();
        // Row 7's first cell must be printed and row 6's must not, so only the selection went to
        // the report.
        QVERIFY(selected.contains(w.ActionListView->item(7, 0)->text()));
        QVERIFY(!selected.contains(w.ActionListView->item(6, 0)->text()));
    }

    // [Name] and [Date] replaced; unticked columns 2 and 3 leave 1 and 4,
    // their widths fitted to their own texts.
    void titleAndColumns()
    {
        StructureDb f;
        REQUIRE_DB(f);
        PdfSink sink;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TReportForm w;
        // 503 is the report number, the DOCN under which PRINTTITLE keeps this report's settings.
        // The last argument is what [Name] becomes in the title.
        w.PrepareList(fourColumns(), 503, u("Петров"), u("Подстанция Берёзовая"));
        QCOMPARE(w.cbColumns.size(), 4);
        w.MemoTitle->setPlainText(u("Отчет: [Name] на [Date]"));
        w.PrintPreview();
        QCOMPARE(sink.calls, 1);
        QCOMPARE(sink.info.columnWidths.size(), 4);
        const QString all = sink.text();
        QVERIFY2(all.contains(u("Отчет: Подстанция Берёзовая на ") + today()), qPrintable(all));
        QVERIFY(all.contains(u("Альфа Бета Гамма Дельта")));

        // Indices 1 and 2 are the second and third columns, leaving the first and the fourth.
        w.cbColumns[1]->setChecked(false);
        w.cbColumns[2]->setChecked(false);
        w.PrintPreview();
        const QString two = sink.text();
        QVERIFY2(two.contains(u("Колонка 1 Колонка 4")), qPrintable(two));
        QVERIFY(two.contains(u("Альфа Дельта")));
        QVERIFY(two.contains(u("Эпсилон Тета")));
        QVERIFY(!two.contains(u("Бета")));
        QVERIFY(!two.contains(u("Колонка 3")));
        QCOMPARE(sink.info.columnWidths.size(), 2);
        const QFont body = reportStyle(w.Settings.fonts[AreaTableText]).font.font();
        const QFont head = reportStyle(w.Settings.fonts[AreaTableHeader]).font.font();
        QPdfWriter device(sink.dir.filePath(QStringLiteral("m.pdf")));
        device.setResolution(300);
        // Expected width: the text advance at 300 dpi scaled to 96 per inch, plus 8. For example,
        // 150 device pixels give 150 × 96 / 300 + 8 = 56.
        const auto width = [&](const QFont &font, const QString &text) {
            return QFontMetricsF(font, &device).horizontalAdvance(text) * 96 / 300 + 8;
        };
        // Each remaining column must be as wide as its widest text, header or cell, within half a
        // unit.
        QVERIFY(qAbs(sink.info.columnWidths[0]
                     - qMax(width(head, u("Колонка 1")), qMax(width(body, u("Альфа")), width(body, u("Эпсилон")))))
                < 0.5);
        QVERIFY(qAbs(sink.info.columnWidths[1]
                     - qMax(width(head, u("Колонка 4")), qMax(width(body, u("Дельта")), width(body, u("Тета")))))
                < 0.5);
        QVERIFY(prompts.shown.isEmpty());
    }

    // No PRINTTITLE row: the design fonts and default templates; "Сохранить"
    // creates the row and the next print uses it.
    void firstPrintThenSave()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // With right 26 the save button is visible (checked below). Without it, saveNeedsTheRight
        // shows it hidden.
        setUserRights({26});
        PdfSink sink;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // Precondition: no settings row yet for 503, so the window must fall back to the design
        // fonts and default templates.
        QVERIFY(storedSettings(f, 503).isEmpty());
        auto w = std::make_unique<TReportForm>();
        w->PrepareList(fourColumns(), 503, u("Петров"), u("Журнал событий. Фидер 2"));
        QCOMPARE(w->MemoTitle->toPlainText(), defaultTitleTemplate());
        QCOMPARE(w->MemoSummary->toPlainText(), defaultFooterTemplate());
        w->PrintPreview();
        QVERIFY(sink.text().contains(u("Журнал событий. Фидер 2")));
        QVERIFY(sink.text().contains(u("Исполнитель Петров")));
        QVERIFY(w->bSave->isVisibleTo(w.get()));

        w->MemoTitle->setPlainText(u("Сводка: [Name]"));
        // Button 1 of the title alignment group. The stored title alignment is then compared with
        // 9.
        w->rgTitle->button(1)->click();   // "Справа"
        w->bSave->click();
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
        ReportSettings stored;
        QCOMPARE(parseReportSettings(storedSettings(f, 503), &stored), SettingsParse::Applied);
        QCOMPARE(stored.title, u("Сводка: [Name]"));
        // The footer was not edited, so the saved default comes back unchanged.
        QCOMPARE(stored.footer, defaultFooterTemplate());
        QCOMPARE(stored.fonts[AreaTitle].alignment, 9);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM PRINTTITLE WHERE DOCN = 503")).toInt(), 1);

        // A second save replaces the row.
        w->bSave->click();
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM PRINTTITLE WHERE DOCN = 503")).toInt(), 1);

        // A new window, another report between: the stored row is used.
        w = std::make_unique<TReportForm>();
        // Loading report 502 first shows the default title. The settings are chosen by report
        // number, and the 503 row applies only when 503 is prepared again.
        w->PrepareList(fourColumns(), 502, QString(), u("Другое"));
        QCOMPARE(w->MemoTitle->toPlainText(), defaultTitleTemplate());
        w->PrepareList(fourColumns(), 503, u("Петров"), u("Журнал событий. Фидер 2"));
        QCOMPARE(w->MemoTitle->toPlainText(), u("Сводка: [Name]"));
        w->PrintPreview();
        QVERIFY(sink.text().contains(u("Сводка: Журнал событий. Фидер 2")));
    }

    // "Сохранить" writes a delete and an insert: failing either leaves both
    // servers as they were and the window holding the user's text.
    void saveAllOrNothing()
    {
        MirroredDb sdb;
        QVERIFY2(sdb.ok(), qPrintable(sdb.error()));
        ReportSettings old;
        old.title = u("Старый [Name]");
        old.footer = defaultFooterTemplate();
        // Old settings are stored in the window's own format, pasted into quotes, so the text must
        // hold no single quote. The window must read the title back from it.
        sdb.exec(QStringLiteral("INSERT INTO PRINTTITLE (DOCN, DOCUM) VALUES (503, '%1')").arg(buildReportSettings(old)));
        setUserRights({26});
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TReportForm w;
        w.PrepareList(fourColumns(), 503, QString(), u("Журнал"));
        QCOMPARE(w.MemoTitle->toPlainText(), old.title);
        w.MemoTitle->setPlainText(u("Новый [Name]"));
        // The second lambda must return an empty string after each run, meaning the window still
        // holds the edited title.
        const AllOrNothing r = checkAllOrNothing(sdb, [&] { w.bSaveClick(); }, [&] {
            return w.MemoTitle->toPlainText() == u("Новый [Name]") ? QString() : QStringLiteral("title lost");
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Exactly two statements were issued by the save.
        QCOMPARE(r.statements, 2);
        ReportSettings stored;
        QCOMPARE(parseReportSettings(sdb.scalar(QStringLiteral("SELECT DOCUM FROM PRINTTITLE WHERE DOCN = 503")).toString(),
                                     &stored),
                 SettingsParse::Applied);
        QCOMPARE(stored.title, u("Новый [Name]"));
        // reserveRows must list 503 alone, so the save left a single row there as well.
        QCOMPARE(sdb.reserveRows(QStringLiteral("SELECT DOCN FROM PRINTTITLE")), QStringList{QStringLiteral("503")});
        // The failed runs raised prompts, and the first begins with the message that the new
        // settings could not be stored.
        QVERIFY(prompts.shown.size() >= 2);
        QVERIFY(prompts.shown.first().text.startsWith(u("Не смогли запомнить новые уcтановки для печати ")));
    }

    void saveNeedsTheRight()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // Right 14 without 26: save is hidden from both the button and the menu, while restore
        // stays visible.
        setUserRights({14});
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TReportForm w;
        w.PrepareList(fourColumns(), 503, QString(), u("Журнал"));
        QVERIFY(!w.bSave->isVisibleTo(&w));
        QVERIFY(!w.miSave->isVisible());
        QVERIFY(w.bRestore->isVisibleTo(&w));
        // Calling the handler directly still writes no row, so the right is checked inside the
        // handler and not only by hiding the button.
        w.bSaveClick();
        QVERIFY(storedSettings(f, 503).isEmpty());
    }

    // A template or settings row that cannot be read: the message, no crash,
    // nothing printed from a broken template, nothing changed by broken settings.
    void faults_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("prints");
        QTest::newRow("template not JSON") << "UPDATE REPORT_PRINT SET DOCUM = '{\"format\": ' WHERE DOCN = 1"
                                           << u("Нет в базе FreeReport Stream образца") << false;
        QTest::newRow("template of a newer version")
            << "UPDATE REPORT_PRINT SET DOCUM = '{\"format\": \"zolv-report\", \"version\": 9, \"bands\": []}' "
               "WHERE DOCN = 1"
            << u("Нет в базе FreeReport Stream образца") << false;
        QTest::newRow("template missing") << "DELETE FROM REPORT_PRINT WHERE DOCN = 1"
                                          << u("Нет в базе FreeReport Stream образца") << false;
        // The settings row is unreadable but the table template is intact, so the report still
        // prints.
        QTest::newRow("settings corrupt") << "INSERT INTO PRINTTITLE (DOCN, DOCUM) VALUES (503, '~Arial~x~~')"
                                          << u("Не смогли прочитать старые утановки для печати ") << true;
    }
    void faults()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        QFETCH(bool, prints);
        StructureDb f;
        REQUIRE_DB(f);
        f.exec(statement);
        f.base->ADatabase.commit();
        PdfSink sink;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TReportForm w;
        // Snapshot of the settings before any row is read. After a failed read they must equal it
        // exactly.
        const ReportSettings design = w.Settings;
        w.PrepareList(fourColumns(), 503, QString(), u("Журнал"));
        // Exactly one message per fault row, shown while the report is prepared.
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY2(prompts.shown[0].text.startsWith(message), qPrintable(prompts.shown[0].text));
        QCOMPARE(w.Settings, design);
        w.PrintPreview();
        // A broken or absent template stops the print before the sink is reached.
        QCOMPARE(sink.calls, prints ? 1 : 0);
        if (prints)
            QVERIFY(sink.text().contains(u("Альфа")));
    }

    // A graph: the template's landscape page, the graph drawn into the
    // picture of the stored size, the options of the window.
    void graphReport()
    {
        StructureDb f;
        REQUIRE_DB(f);
        QTemporaryDir settingsDir;
        // Points the temporary-file directory at a fresh folder for this slot. The empty path at
        // the end resets it.
        SetTempTmpDirectory(settingsDir.path());
        PdfSink sink;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TMyGraph graph;
        graph.resize(400, 300);
        graph.setCaptionTop(u("Напряжение фидера"));
        auto &points = graph.Points();
        // 24 points with y from 220 to 224 fit inside the 215 to 230 range set below.
        for (int i = 0; i < 24; ++i)
            points.emplace_back(i, 220 + (i % 5));
        graph.Series(0).Count = 24;
        graph.Series(0).Name = u("Ua");
        graph.setMinX(0);
        graph.setMaxX(23);
        graph.setMinY(215);
        graph.setMaxY(230);
        TReportForm w;
        w.PrepareGraph(&graph, u("График. Фидер 2"), 301, u("Петров"));
        QVERIFY(w.gbGraph->isVisibleTo(&w));
        QVERIFY(!w.gbColumns->isVisibleTo(&w));
        QVERIFY(w.rbLandscape->isChecked());
        // PrepareGraph sets these sizes and the landscape choice from the stored template, not
        // from the 400×300 widget.
        QCOMPARE(w.seWidth->value(), 240);
        QCOMPARE(w.seHeight->value(), 170);
        w.PrintPreview();
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(sink.calls, 1);
        QCOMPARE(sink.pages, 1);
        QCOMPARE(sink.layout.orientation(), QPageLayout::Landscape);
        const QString text = sink.text();
        QVERIFY(text.contains(u("График. Фидер 2")));
        QVERIFY(text.contains(u("Напряжение фидера")));   // drawn by the graph itself
        sink.shots(QStringLiteral("win_report-graph"));
        SetTempTmpDirectory(QString());
    }

    // The point data frame prints its table (502) and its chart.
    void pointDataFrame()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // Parameter 1 with the short name "A+" is bound to point 1 through TMA 10100001, which the
        // hourly rows below use.
        f.exec(QStringLiteral("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (1, 'Активная энергия прием', 'A+')"));
        f.exec(QStringLiteral("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 1, '10100001', 'T')"));
        const QDate day = QDate::currentDate();
        // Hourly values 100 + h. The last hour gives 100 + 23 = 123, the number the table check
        // looks for.
        for (int h = 0; h < 24; ++h)
            f.exec(QStringLiteral("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME) VALUES "
                                  "('10100001', %1, 1, TO_DATE('%2','YYYY-MM-DD HH24:MI:SS'))")
                       .arg(100 + h)
                       .arg(QDateTime(day, QTime(h, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        f.base->ADatabase.commit();
        monitor::registerWindows();   // the frame prints through the report window
        QTemporaryDir settingsDir;
        SetTempTmpDirectory(settingsDir.path());
        PdfSink sink;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        structure::TParamsFrame frame;
        QVERIFY(frame.TBPrint->isEnabled());
        frame.refresh(1, u("Фидер 2"));
        // Ticks the first parameter so ShowValues lists its 24 hourly values.
        frame.ParListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
        frame.ShowValues();
        QCOMPARE(frame.ValListView->topLevelItemCount(), 24);
        frame.TBPrint->click();
        QCOMPARE(sink.calls, 1);
        const QString table = sink.text();
        QVERIFY2(table.contains(u("Точка учета Фидер 2 На сегодня")), qPrintable(table.left(300)));
        QVERIFY(table.contains(u("Дата и время A+")));
        QVERIFY(table.contains(QStringLiteral("123")));
        // The chart button makes a second print, on a landscape page.
        frame.tbPrintGraph->click();
        QCOMPARE(sink.calls, 2);
        QCOMPARE(sink.layout.orientation(), QPageLayout::Landscape);
        QVERIFY(sink.text().contains(u("Точка учета Фидер 2")));
        sink.shots(QStringLiteral("win_report-pointgraph"));
        SetTempTmpDirectory(QString());
    }

    void shot()
    {
        StructureDb f;
        REQUIRE_DB(f);
        setUserRights({26});
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TReportForm w;
        w.PrepareList(fourColumns(), 503, QString(), u("Журнал"));
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        // The slot builds the window before checking ZOLV_SHOTS, then skips when no folder is set.
        if (dir.isEmpty())
            QSKIP("set ZOLV_SHOTS to a folder to write the picture");
        w.show();
        QVERIFY(w.grab().save(dir + QStringLiteral("/win_report-table.png")));
        TMyGraph graph;
        // The same window is switched to graph options with an empty graph for the second picture.
        w.PrepareGraph(&graph, u("График"), 301, QString());
        QVERIFY(w.grab().save(dir + QStringLiteral("/win_report-graphoptions.png")));
    }
};

// Creates the application object and runs every private slot, each data-driven one once per data
// row.
QTEST_MAIN(TestWinReport)
#include "tst_win_report.moc"
#include "support/testdb.h"
