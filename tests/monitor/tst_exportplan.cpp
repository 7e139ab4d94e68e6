// Spreadsheet export: column names, file names and the sheet layout.
#include "monitor/exportplan.h"

#include <QtTest/QTest>

using namespace monitor;

// Each data-driven slot is paired with a _data slot that lists rows of inputs and expected
// results. QtTest runs the slot once per row, and QFETCH reads that row's columns.
class TstExportPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnLetters_data();
    void columnLetters();
    void fileName_data();
    void fileName();
    void texts();
    void layout_data();
    void layout();
    void cellsTrimmedAndPadded();
    void cellValues_data();
    void cellValues();
};

// Column numbers are 1-based and map to letters that have no zero digit. So 27 = 1·26 + 1 gives
// AA, 52 = 1·26 + 26 gives AZ rather than B0, 702 = 26·26 + 26 gives ZZ, and 703 rolls over to
// AAA.
void TstExportPlan::columnLetters_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("letters");
    // Zero and negative numbers have no column, and the expected result for them is an empty
    // string.
    QTest::newRow("0") << qint64(0) << QString();
    QTest::newRow("-5") << qint64(-5) << QString();
    QTest::newRow("1") << qint64(1) << QStringLiteral("A");
    QTest::newRow("26") << qint64(26) << QStringLiteral("Z");
    QTest::newRow("27") << qint64(27) << QStringLiteral("AA");
    QTest::newRow("52") << qint64(52) << QStringLiteral("AZ");
    QTest::newRow("53") << qint64(53) << QStringLiteral("BA");
    QTest::newRow("702") << qint64(702) << QStringLiteral("ZZ");
    QTest::newRow("703") << qint64(703) << QStringLiteral("AAA");
    // 16384 = 24·676 + 6·26 + 4, so its letters are X, F and D. 18278 = 26·676 + 26·26 + 26 is the
    // largest number that fits in three letters.
    QTest::newRow("16384") << qint64(16384) << QStringLiteral("XFD");
    QTest::newRow("18278") << qint64(18278) << QStringLiteral("ZZZ");
}

void TstExportPlan::columnLetters()
{
    QFETCH(qint64, n);
    QFETCH(QString, letters);
    QCOMPARE(ColumnLetters(n), letters);
}

// kind picks the extension: 1 gives .xlsx and 2 gives .doc in these rows. The extension is
// appended only when the last path part has none. A dot inside a folder name does not count, with
// either backslash or slash separators, and an existing .xlsx is left as it is.
void TstExportPlan::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << QStringLiteral("C:\\data\\report") << 1 << QStringLiteral("C:\\data\\report.xlsx");
    QTest::newRow("document kind") << QStringLiteral("report") << 2 << QStringLiteral("report.doc");
    QTest::newRow("has extension") << QStringLiteral("C:\\data\\report.xlsx") << 1
                                   << QStringLiteral("C:\\data\\report.xlsx");
    QTest::newRow("dot only in folder") << QStringLiteral("C:\\v1.2\\report") << 1
                                        << QStringLiteral("C:\\v1.2\\report.xlsx");
    QTest::newRow("unix folder with dot") << QStringLiteral("/home/a.b/report") << 1
                                          << QStringLiteral("/home/a.b/report.xlsx");
    // An empty chosen name stays empty rather than becoming a bare extension.
    QTest::newRow("nothing chosen") << QString() << 1 << QString();
}

void TstExportPlan::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(workbookFileName(chosen, kind), name);
}

// The prompt texts are compared character for character, including the \n\r pair between the two
// sentences, so any change of wording or line break fails here.
void TstExportPlan::texts()
{
    QCOMPARE(workbookNotFoundQuestion(QStringLiteral("a.xls")),
             QStringLiteral("Файл a.xls не найден !!!\n\rСоздать новый файл под таким названием ?"));
    QCOMPARE(workbookBusyText(QStringLiteral("a.xls")),
             QStringLiteral("Файл a.xls занят другим приложением !\n\rНовые данные не будут в нем сохранены !"));
    // With true and 0 the sheet number is 1, and with false and 2 it is 3. The sheet name joins
    // the prefix and the number with one space.
    QCOMPARE(worksheetName(QStringLiteral("АСУЭ"), newSheetNumber(true, 0)), QStringLiteral("АСУЭ 1"));
    QCOMPARE(worksheetName(QStringLiteral("АСУЭ"), newSheetNumber(false, 2)), QStringLiteral("АСУЭ 3"));
    // These two pairs sit on either side of the point where the export starts showing progress.
    QVERIFY(!exportShowsProgress(50, 4));
    QVERIFY(exportShowsProgress(67, 3));
}

// A non-empty title takes row 1 and moves the header row to 2. The border covers the header row
// and every exported row across the three captions; for example, header 1 plus 3 rows gives A1:C4.
// With selectedOnly set, only rows flagged true in selected are exported, in their original order,
// and with none flagged only the header row is bordered (A2:C2). With selectedOnly false, an empty
// selected list still exports all rows.
void TstExportPlan::layout_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("selectedOnly");
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QStringList>("firstColumn");   // data cells of column A in order
    QTest::newRow("no title, all rows") << QString() << false << QList<bool>{} << 1 << 3 << QStringLiteral("A1:C4")
                                        << QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")};
    QTest::newRow("title, all rows") << QStringLiteral("Журнал") << false << QList<bool>{} << 2 << 3
                                     << QStringLiteral("A2:C5")
                                     << QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")};
    QTest::newRow("selected rows") << QString() << true << QList<bool>{false, true, true} << 1 << 2
                                   << QStringLiteral("A1:C3") << QStringList{QStringLiteral("r2"), QStringLiteral("r3")};
    QTest::newRow("selected, none") << QStringLiteral("T") << true << QList<bool>{false, false, false} << 2 << 0
                                    << QStringLiteral("A2:C2") << QStringList{};
}

void TstExportPlan::layout()
{
    QFETCH(QString, title);
    QFETCH(bool, selectedOnly);
    QFETCH(QList<bool>, selected);
    QFETCH(int, headerRow);
    QFETCH(int, rowCount);
    QFETCH(QString, border);
    QFETCH(QStringList, firstColumn);
    const QStringList captions{QStringLiteral("Дата/Время"), QStringLiteral("Событие"), QStringLiteral("Описание")};
    const QList<QStringList> rows{{QStringLiteral("r1"), QStringLiteral("a"), QStringLiteral("b")},
                                  {QStringLiteral("r2"), QStringLiteral("c"), QStringLiteral("d")},
                                  {QStringLiteral("r3"), QStringLiteral("e"), QStringLiteral("f")}};
    // All three rows are passed every time, and planExport itself drops the unselected ones.
    const ExportSheetPlan plan = planExport(captions, rows, selected, selectedOnly, title);
    QCOMPARE(plan.headerRow, headerRow);
    QCOMPARE(plan.rowCount, rowCount);
    QCOMPARE(plan.borderRange, border);
    // There is one cell per caption for the header and for each exported row, so 3 rows give 12
    // cells and the empty selection gives 3.
    QCOMPARE(plan.cells.size(), 3 * (rowCount + 1));
    QStringList col;
    for (const ExportCell &c : plan.cells) {
        if (c.header) {
            QCOMPARE(c.row, headerRow);
            // Columns are 1-based, so column 1 holds caption 0.
            QCOMPARE(c.text, captions.at(c.column - 1));
        } else {
            // Data rows follow the header row directly, with no gap.
            QVERIFY(c.row > headerRow && c.row <= headerRow + rowCount);
            if (c.column == 1)
                col << c.text;
        }
    }
    QCOMPARE(col, firstColumn);
}

// Captions and cell texts are trimmed of blanks, and a row with fewer cells than captions is
// padded with empty cells. Cells come header row first, left to right, so index 3 is row 2 column
// 1 and index 5 is the padding cell in row 2 column 3.
void TstExportPlan::cellsTrimmedAndPadded()
{
    const ExportSheetPlan plan =
        planExport({QStringLiteral("  Время "), QStringLiteral("Параметр"), QStringLiteral("Значение")},
                   {{QStringLiteral(" 01.01.2024 "), QStringLiteral("U")}}, {}, false, QString());
    QCOMPARE(plan.cells.at(0).text, QStringLiteral("Время"));
    QCOMPARE(plan.cells.at(3), (ExportCell{2, 1, QStringLiteral("01.01.2024"), false}));
    QCOMPARE(plan.cells.at(5), (ExportCell{2, 3, QString(), false}));
}

// Only text that reads as a plain number with a point decimal becomes a double. Texts with a
// leading zero, 16 digits or a comma stay strings and keep their exact characters. Dates in
// dd.MM.yyyy, optionally followed by hh:mm or hh:mm:ss, become date-times with a matching number
// format, while an impossible date such as 31 February stays text. Only dates carry a number
// format.
void TstExportPlan::cellValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    // Builds the expected date-time; omitted time parts are zero, so a plain date means midnight.
    const auto dt = [](int y, int mo, int d, int h = 0, int mi = 0, int sec = 0) {
        return QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, sec)));
    };
    QTest::newRow("whole number") << "300000" << QVariant(300000.0) << QString();
    QTest::newRow("decimal") << "12.5" << QVariant(12.5) << QString();
    QTest::newRow("negative") << "-0.25" << QVariant(-0.25) << QString();
    QTest::newRow("zero") << "0" << QVariant(0.0) << QString();
    QTest::newRow("code with leading zero stays text") << "007" << QVariant(QStringLiteral("007")) << QString();
    QTest::newRow("16-digit serial stays text") << "1234567890123456" << QVariant(QStringLiteral("1234567890123456"))
                                                << QString();
    QTest::newRow("comma is not a separator") << "1,5" << QVariant(QStringLiteral("1,5")) << QString();
    QTest::newRow("date") << "13.12.2026" << dt(2026, 12, 13) << "dd.mm.yyyy";
    QTest::newRow("date and minutes") << "13.12.2026 01:30" << dt(2026, 12, 13, 1, 30) << "dd.mm.yyyy hh:mm";
    QTest::newRow("date and seconds") << "13.12.2026 23:59:58" << dt(2026, 12, 13, 23, 59, 58)
                                      << "dd.mm.yyyy hh:mm:ss";
    QTest::newRow("no such day") << "31.02.2026" << QVariant(QStringLiteral("31.02.2026")) << QString();
    QTest::newRow("text") << "Ввод 1" << QVariant(QStringLiteral("Ввод 1")) << QString();
    // Empty text yields an empty string value, not an invalid variant.
    QTest::newRow("empty") << "" << QVariant(QString()) << QString();
}

void TstExportPlan::cellValues()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    const ExportValue v = exportValue(text);
    // The type is checked on its own first, so a string cell holding the same digits as an
    // expected number cannot pass.
    QCOMPARE(v.value.typeId(), value.typeId());
    QCOMPARE(v.value, value);
    QCOMPARE(v.numberFormat, format);
}

QTEST_MAIN(TstExportPlan)
#include "tst_exportplan.moc"
