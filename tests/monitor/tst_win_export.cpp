/*
 * Tests ExportListView, which asks for a workbook name through prompts, writes the list into a new
 * numbered sheet of an .xlsx file and can then offer to open the file or its folder.
 * ScriptedPrompts, installed by PromptGuard, supplies typed names and button answers in order and
 * records every prompt shown. Each test therefore fixes the exact sequence: the save dialog, the
 * create question for a missing file, and the report of where the data went. The opener set in
 * init only collects the paths that would be opened. Written files are checked as zip archives
 * and, when an unzip program is found, through their XML parts.
 */
#include "monitor/win_export.h"

#include "monitor/exportplan.h"
#include "platform/ui/prompt.h"
#include "platform/xlsx/workbook.h"

#include <QtCore/QDir>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

using namespace monitor;

namespace {

// Returns one member of a zip archive as UTF-8 text by running unzip with -p, which prints the
// member to standard output. A null result means no unzip program was found, and the callers turn
// that into a skip.
QString zipMember(const QString &file, const QString &member)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return QString();
    QProcess p;
    p.start(unzip, {QStringLiteral("-p"), file, member});
    // Waits at most ten seconds. Whatever was printed by then is returned.
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An .xlsx file is a zip archive, and those start with the two bytes PK.
bool isZip(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "PK";
}

// Three rows with only the middle one selected. The middle row has no value cell, the first value
// is a number with spaces around it, and the first caption is padded with spaces.
ExportList smallList()
{
    ExportList list;
    list.captions = {QStringLiteral(" Время "), QStringLiteral("Параметр"), QStringLiteral("Значение")};
    list.rows = {{QStringLiteral("10:00"), QStringLiteral("Активная энергия"), QStringLiteral(" 12.5 ")},
                 {QStringLiteral("11:00"), QStringLiteral("Реактивная энергия")},
                 {QStringLiteral("12:00"), QStringLiteral("Ток"), QStringLiteral("3")}};
    list.selected = {false, true, false};
    return list;
}

} // namespace

class TestWinExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesSheet_data();
    void writesSheet();
    void cancelledChoiceWritesNothing_data();
    void cancelledChoiceWritesNothing();
    void secondExportAddsNumberedSheet();
    void foreignFileIsNotOverwritten();
    void unwritableFileShowsWarning();
    void onlyWorkbooksWrittenAndOpened_data();
    void onlyWorkbooksWrittenAndOpened();
    void listOfTableWidget();
    void existingWorkbookOfAnotherRunGetsSheet();
    void folderOpenedOnRequest();
    void longExportShowsProgressAndCancels_data();
    void longExportShowsProgressAndCancels();

private:
    QTemporaryDir m_dir;
    QStringList m_opened;
};

// Each test starts with no remembered workbook and an empty list of opened paths. The opener only
// records paths, so no program is started.
void TestWinExport::init()
{
    setLastWorkbookFile(QString());
    m_opened.clear();
    setWorkbookOpener([this](const QString &f) { m_opened << f; });
}

void TestWinExport::writesSheet_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("selectedOnly");
    QTest::addColumn<QString>("border");     // the outlined range, from its corners
    QTest::addColumn<QString>("firstData");  // the cell of the first data row's caption
    // Without a title, the captions take row 1 and data start in row 2. A title takes row 1,
    // merged over three columns, and moves everything down one row. With only the selected row
    // written, the outline ends in row 2.
    QTest::newRow("all rows, no title") << QString() << false << "A1:C4" << "A2";
    QTest::newRow("all rows, title") << QStringLiteral("Точка 1 за 05.03.2024") << false << "A2:C5" << "A3";
    QTest::newRow("selected row") << QString() << true << "A1:C2" << "A2";
}

void TestWinExport::writesSheet()
{
    QFETCH(QString, title);
    QFETCH(bool, selectedOnly);
    QFETCH(QString, firstData);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    // Each data row writes its own file, named from the data tag with spaces replaced by
    // underscores.
    const QString chosen = m_dir.filePath(QStringLiteral("экспорт_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    prompts.inputs << chosen;                 // typed without an extension
    prompts.answers << ui::Ok << ui::Yes;     // the name, "create a new file?"
    QString written;
    QVERIFY(ExportListView(nullptr, smallList(), true, selectedOnly, false, title, QStringLiteral("АСУЭ"), &written));
    // .xlsx is added to a name typed without an extension, and that full name is remembered as the
    // last workbook.
    QCOMPARE(written, chosen + QStringLiteral(".xlsx"));
    QCOMPARE(lastWorkbookFile(), chosen + QStringLiteral(".xlsx"));
    // Three prompts in order: the save dialog with the workbook filter, the question about
    // creating the missing file, then the report.
    QCOMPARE(prompts.shown.size(), 3);
    QCOMPARE(prompts.shown.at(0).kind, QStringLiteral("saveFile"));
    QCOMPARE(prompts.shown.at(0).text, workbookDialogFilter());
    QCOMPARE(prompts.shown.at(1).text, workbookNotFoundQuestion(chosen + QStringLiteral(".xlsx")));
    // Where the file went, with the file opened on the default answer.
    QVERIFY(prompts.shown.at(2).text.contains(QDir::toNativeSeparators(written)));
    // The first export into a new file goes to the sheet name followed by 1.
    QVERIFY(prompts.shown.at(2).text.contains(QStringLiteral("«АСУЭ 1»")));
    // No answer is queued for the report, so its default button opens the written file itself.
    QCOMPARE(m_opened, QStringList{written});
    QVERIFY(isZip(written));
    const QString strings = zipMember(written, QStringLiteral("xl/sharedStrings.xml"));
    if (strings.isNull())
        QSKIP("unzip is not installed");
    // Captions are written trimmed, so the padded first caption appears without its spaces.
    for (const QString &h : {QStringLiteral(">Время<"), QStringLiteral(">Параметр<"), QStringLiteral(">Значение<")})
        QVERIFY2(strings.contains(h), qPrintable(h));
    QVERIFY(!strings.contains(QStringLiteral("12.5")));                       // a number, not a text
    QCOMPARE(strings.contains(QStringLiteral("Активная энергия")), !selectedOnly);
    QVERIFY(strings.contains(QStringLiteral("Реактивная энергия")));
    QCOMPARE(strings.contains(title.isEmpty() ? QStringLiteral("\u0001") : title), !title.isEmpty());
    QVERIFY(zipMember(written, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"АСУЭ 1\"")));
    const QString sheet = zipMember(written, QStringLiteral("xl/worksheets/sheet1.xml"));
    QFETCH(QString, border);
    const QString last = border.section(':', 1);
    // Only the bottom-right corner of the outlined range is looked for as a cell reference in the
    // sheet.
    QVERIFY2(sheet.contains(QStringLiteral("r=\"%1\"").arg(last)), qPrintable(last));   // bordered corner
    QVERIFY(sheet.contains(QStringLiteral("r=\"%1\" ").arg(firstData)));
    QCOMPARE(sheet.contains(QStringLiteral("mergeCell ref=\"A1:C1\"")), !title.isEmpty());
    QVERIFY(sheet.contains(QStringLiteral("<cols>")));                          // fitted widths
    // The padded value is stored as a plain number only when its row is written.
    QCOMPARE(sheet.contains(QStringLiteral("<v>12.5</v>")), !selectedOnly);
    const QString styles = zipMember(written, QStringLiteral("xl/styles.xml"));
    QVERIFY(styles.contains(QStringLiteral("style=\"medium\"")));               // the outlined range
    QVERIFY(styles.contains(QStringLiteral("val=\"Courier New\"")));            // the header font
}

void TestWinExport::onlyWorkbooksWrittenAndOpened_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // Only the name is rewritten. .xls becomes .xlsx, an .xlsx name in any letter case is kept,
    // and any other extension gets .xlsx appended, so the file under the typed name is never
    // created unless it is already a workbook name.
    QTest::newRow("old workbook") << "a.xls" << "a.xlsx";
    QTest::newRow("workbook") << "a.XLSX" << "a.XLSX";
    QTest::newRow("program") << "a.exe" << "a.exe.xlsx";
    QTest::newRow("script") << "run.bat" << "run.bat.xlsx";
    QTest::newRow("document") << "a.doc" << "a.doc.xlsx";
}

void TestWinExport::onlyWorkbooksWrittenAndOpened()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(workbookWriteName(typed), written);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    prompts.inputs << m_dir.filePath(typed);
    prompts.answers << ui::Ok << ui::Yes;
    QString file;
    QVERIFY(ExportListView(nullptr, smallList(), true, false, false, QString(), QStringLiteral("АСУЭ"), &file));
    QCOMPARE(file, m_dir.filePath(written));
    QVERIFY(isZip(file));
    // The typed name may exist only when it is the name actually written.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(typed)) || typed == written);
    QCOMPARE(m_opened, QStringList{file});
}

void TestWinExport::cancelledChoiceWritesNothing_data()
{
    QTest::addColumn<QList<int>>("answers");
    // Cancelling the save dialog and refusing to create the missing file both end the export with
    // false. The last prompt says no workbook was chosen, no file is made and nothing is opened.
    QTest::newRow("dialog cancelled") << QList<int>{ui::Cancel};
    QTest::newRow("new file refused") << QList<int>{ui::Ok, ui::No};
}

void TestWinExport::cancelledChoiceWritesNothing()
{
    QFETCH(QList<int>, answers);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    const QString chosen = m_dir.filePath(QStringLiteral("отказ.xls"));
    prompts.inputs << chosen;
    prompts.answers = answers;
    QVERIFY(!ExportListView(nullptr, smallList(), true, false, false, QString(), QStringLiteral("АСУЭ")));
    QCOMPARE(prompts.shown.last().text, workbookNotChosenText());
    // The typed .xls name would have been written as .xlsx, so that is the file that must not
    // exist.
    QVERIFY(!QFileInfo::exists(chosen + QLatin1Char('x')));
    QVERIFY(m_opened.isEmpty());
}

void TestWinExport::secondExportAddsNumberedSheet()
{
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    const QString chosen = m_dir.filePath(QStringLiteral("дважды.xls"));
    prompts.inputs << chosen << chosen;
    // The third argument is false in both calls, so no report is shown. The two exports show two
    // save dialogs and one create question, since the file exists the second time.
    prompts.answers << ui::Ok << ui::Yes << ui::Ok;   // the second time the file exists
    QString first, second;
    QVERIFY(ExportListView(nullptr, smallList(), false, false, false, QString(), QStringLiteral("АСУЭ"), &first));
    QVERIFY(ExportListView(nullptr, smallList(), false, true, false, QString(), QStringLiteral("АСУЭ"), &second));
    // Both exports go to the same file. The second adds a sheet numbered 2 and keeps the first
    // sheet's rows.
    QCOMPARE(second, first);
    QCOMPARE(prompts.shown.size(), 3);
    const QString workbook = zipMember(second, QStringLiteral("xl/workbook.xml"));
    if (workbook.isNull())
        QSKIP("unzip is not installed");
    QVERIFY(workbook.contains(QStringLiteral("name=\"АСУЭ 1\"")));
    QVERIFY(workbook.contains(QStringLiteral("name=\"АСУЭ 2\"")));
    // the first sheet keeps all rows
    QVERIFY(zipMember(second, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("Активная энергия")));
}

void TestWinExport::foreignFileIsNotOverwritten()
{
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    const QString chosen = m_dir.filePath(QStringLiteral("чужой.xls"));
    // A file at the .xlsx name that is not a workbook must stay unchanged. The export goes next to
    // it instead, under a name with " (2)" before the extension.
    QFile foreign(chosen + QLatin1Char('x'));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("user data");
    foreign.close();
    prompts.inputs << chosen;
    prompts.answers << ui::Ok;
    QString written;
    QVERIFY(ExportListView(nullptr, smallList(), false, false, false, QString(), QStringLiteral("АСУЭ"), &written));
    QCOMPARE(written, m_dir.filePath(QStringLiteral("чужой (2).xlsx")));
    QVERIFY(isZip(written));
    QVERIFY(foreign.open(QIODevice::ReadOnly));
    QCOMPARE(foreign.readAll(), QByteArray("user data"));
    const QString workbook = zipMember(written, QStringLiteral("xl/workbook.xml"));
    if (!workbook.isNull())
        QVERIFY(workbook.contains(QStringLiteral("name=\"АСУЭ 1\"")));
}

void TestWinExport::unwritableFileShowsWarning()
{
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    // The folder does not exist, so writing fails after the create question has been answered.
    const QString chosen = m_dir.filePath(QStringLiteral("нет_папки/файл.xls"));
    prompts.inputs << chosen;
    prompts.answers << ui::Ok << ui::Yes;
    QVERIFY(!ExportListView(nullptr, smallList(), true, false, false, QString(), QStringLiteral("АСУЭ")));
    QCOMPARE(prompts.shown.size(), 3);
    const ui::Prompt &warning = prompts.shown.at(2);
    QCOMPARE(warning.icon, ui::Icon::Warning);
    // The third prompt is a warning naming the .xlsx path with native separators, and its details
    // describe the failure.
    QCOMPARE(warning.text, workbookBusyText(QDir::toNativeSeparators(chosen + QLatin1Char('x'))));
    QVERIFY(!warning.details.isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TestWinExport::listOfTableWidget()
{
    // The captions come from the horizontal header and missing items read as empty strings. A row
    // with a selected item is marked as selected.
    QTableWidget table(2, 2);
    table.setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Событие")});
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("01.01.2024")));
    table.setItem(1, 1, new QTableWidgetItem(QStringLiteral("Связь")));
    table.item(1, 1)->setSelected(true);
    const ExportList list = exportListOf(&table);
    QCOMPARE(list.captions, (QStringList{QStringLiteral("Дата"), QStringLiteral("Событие")}));
    QCOMPARE(list.rows.at(0), (QStringList{QStringLiteral("01.01.2024"), QString()}));
    QCOMPARE(list.selected, (QList<bool>{false, true}));
}

// A workbook this run never wrote (another run, or the user's own file):
// the new sheet goes after its sheets, whose data come back unchanged.
void TestWinExport::existingWorkbookOfAnotherRunGetsSheet()
{
    const QString file = m_dir.filePath(QStringLiteral("месяц.xlsx"));
    {
        xlsx::Workbook other;
        xlsx::Worksheet &a = other.addWorksheet(QStringLiteral("АСУЭ 1"));
        // The merged title and cells of text, date and number kinds must all come back unchanged
        // after a later export into this file.
        a.merge(xlsx::Range{1, 1, 1, 3}, QStringLiteral("Ввод 1 за ноябрь"));
        a.setText(2, 1, QStringLiteral("Дата"));
        a.setDate(3, 1, QDateTime(QDate(2026, 11, 1), QTime(0, 30)));
        a.setNumber(3, 2, 300000.5);
        a.setText(3, 3, QStringLiteral("норма"));
        other.addWorksheet(QStringLiteral("Итог")).setNumber(1, 1, 42);
        QVERIFY(other.save(file));
    }
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    prompts.inputs << file;
    prompts.answers << ui::Ok << ui::Cancel;   // the file; "close" on the report
    ExportList list = smallList();
    list.rows << QStringList{QStringLiteral("13.12.2026 01:00"), QStringLiteral("Ток"), QStringLiteral("-3")};
    QString written;
    QVERIFY(ExportListView(nullptr, list, true, false, false, QString(), QStringLiteral("АСУЭ"), &written));
    QCOMPARE(written, file);
    QCOMPARE(prompts.shown.size(), 2);   // no "create?" question for an existing file
    // Cancel on the report closes it without opening anything.
    QVERIFY(m_opened.isEmpty());

    xlsx::Workbook back;
    QString error;
    QVERIFY2(back.load(file, &error), qPrintable(error));
    QCOMPARE(back.sheetCount(), 3);
    const xlsx::Worksheet &a = back.worksheets().at(0);
    QCOMPARE(a.name(), QStringLiteral("АСУЭ 1"));
    QCOMPARE(a.merges().size(), 1);
    QCOMPARE(a.merges().first().first, (xlsx::Range{1, 1, 1, 3}));
    QCOMPARE(a.cell(2, 1).value.toString(), QStringLiteral("Дата"));
    QCOMPARE(a.cell(3, 1).value, QVariant(QDateTime(QDate(2026, 11, 1), QTime(0, 30))));
    QCOMPARE(a.cell(3, 2).value, QVariant(300000.5));
    QCOMPARE(a.cell(3, 3).value.toString(), QStringLiteral("норма"));
    // Numbers come back as doubles, even when written from an integer.
    QCOMPARE(back.worksheets().at(1).cell(1, 1).value, QVariant(42.0));
    // The new sheet is numbered after the sheets already there.
    const xlsx::Worksheet &n = back.worksheets().at(2);
    // The file already holds two sheets, one under another name. The new number follows the sheet
    // count, not the highest number used with this name.
    QCOMPARE(n.name(), QStringLiteral("АСУЭ 3"));
    QCOMPARE(n.cell(1, 1).value.toString(), QStringLiteral("Время"));
    // No title here, so row 2 is the first data row. Its padded number text is stored as a number.
    QCOMPARE(n.cell(2, 3).value, QVariant(12.5));
    // A date-time text is stored as a date value, while a bare time such as the one in row 2 stays
    // text.
    QCOMPARE(n.cell(5, 1).value, QVariant(QDateTime(QDate(2026, 12, 13), QTime(1, 0))));
    QCOMPARE(n.cell(5, 3).value, QVariant(-3.0));
    QCOMPARE(n.cell(2, 1).value.toString(), QStringLiteral("10:00"));

    // A third export into the same file keeps all three.
    prompts.inputs << file;
    prompts.answers << ui::Ok << ui::Cancel;
    // Only the selected row this time. The old sheets still keep their values.
    QVERIFY(ExportListView(nullptr, list, true, true, false, QString(), QStringLiteral("АСУЭ"), &written));
    QVERIFY(back.load(file));
    QCOMPARE(back.sheetCount(), 4);
    QCOMPARE(back.worksheets().at(3).name(), QStringLiteral("АСУЭ 4"));
    QCOMPARE(back.worksheets().at(0).cell(3, 2).value, QVariant(300000.5));
}

void TestWinExport::folderOpenedOnRequest()
{
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    // reportWritten shows the report and hands its choice to the opener. No answer is queued, so
    // the default opens the file.
    reportWritten(nullptr, m_dir.filePath(QStringLiteral("a.xlsx")), QStringLiteral("АСУЭ 1"));
    QCOMPARE(m_opened, QStringList{m_dir.filePath(QStringLiteral("a.xlsx"))});   // default: the file
    m_opened.clear();
    // Answering No opens the folder that holds the file, and that button carries the folder label.
    prompts.answers << ui::No;
    reportWritten(nullptr, m_dir.filePath(QStringLiteral("a.xlsx")), QStringLiteral("АСУЭ 1"));
    QCOMPARE(m_opened, QStringList{QFileInfo(m_dir.filePath(QStringLiteral("a.xlsx"))).absolutePath()});
    QCOMPARE(prompts.shown.last().buttonTexts.value(ui::No), QStringLiteral("Открыть папку"));
}

// The test functions defined after this line are declared in the class, so QTEST_MAIN here still
// runs them all.
QTEST_MAIN(TestWinExport)
#include "tst_win_export.moc"

void TestWinExport::longExportShowsProgressAndCancels_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("runs to the end") << false;
    QTest::newRow("cancelled: nothing written") << true;
}

// A long export shows its progress window with a working cancel button.
void TestWinExport::longExportShowsProgressAndCancels()
{
    QFETCH(bool, cancel);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    const QString chosen = m_dir.filePath(cancel ? QStringLiteral("отмена.xls") : QStringLiteral("долго.xls"));
    prompts.inputs << chosen;
    prompts.answers << ui::Ok;
    ExportList list;
    list.captions = {QStringLiteral("N"), QStringLiteral("Значение")};
    // A thousand rows make the export long enough for the progress window to show and be polled.
    for (int r = 0; r < 1000; ++r) {
        list.rows << QStringList{QString::number(r), QStringLiteral("строка %1").arg(r)};
        list.selected << false;
    }
    QWidget parent;
    int seenValue = -1;
    bool pressed = false;
    // runs inside the export, when the progress window lets events through
    QTimer poll;
    // A zero interval fires on each pass of the event loop that the progress window runs during
    // the export.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The window is looked up among the children of parent, so ExportListView must create it
        // under the widget it is given.
        auto *progress = parent.findChild<TFcopyData *>();
        if (!progress || !progress->isVisible())
            return;
        seenValue = qMax(seenValue, progress->Indicator->value());
        const QString shots = qEnvironmentVariable("ZOLV_SHOTS");
        // The screenshot is taken only when ZOLV_SHOTS is set, on the run that is not cancelled,
        // once the indicator reaches 500.
        if (!shots.isEmpty() && !cancel && progress->Indicator->value() >= 500)
            progress->grab().save(QDir(shots).filePath(QStringLiteral("win_copydata.png")));
        // Cancel is clicked once, when the indicator reaches 300. The pressed flag stops further
        // clicks on later timer ticks.
        if (cancel && !pressed && progress->Indicator->value() >= 300) {
            pressed = true;
            progress->btCancel->click();
        }
    });
    poll.start();
    QString written;
    // The fifth argument turns on the progress window. The report is off, so only the save dialog
    // is answered.
    const bool ok = ExportListView(&parent, list, false, false, true, QString(), QStringLiteral("АСУЭ"), &written);
    poll.stop();
    QVERIFY(seenValue >= 100);   // the window was shown and moved on
    QCOMPARE(ok, !cancel);
    // A cancelled export leaves no file at the .xlsx name. A completed one writes it.
    QCOMPARE(QFileInfo::exists(chosen + QLatin1Char('x')), !cancel);
    // The progress window is gone after both a finished and a cancelled export.
    QVERIFY(!parent.findChild<TFcopyData *>());   // closed either way
    if (cancel)
        QVERIFY(written.isEmpty());
}
