/*
 * Tests the xlsx writer through its public calls. A Worksheet is filled with text, numbers, dates,
 * merges, outlines and widths, and is then either queried directly through effectiveStyle and
 * columnWidth, or saved by a Workbook so the written package can be inspected. Single package
 * members are read by running the external unzip tool, and the content checks are skipped when
 * that tool is not found. The error cases check both the returned message and that the target
 * folder holds no files afterwards.
 */
#include "platform/xlsx/workbook.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// The text of one member of the written package, or a null string when
// unzip is not installed.
QString zipMember(const QString &file, const QString &member)
{
    // With no unzip on PATH this returns a null string, which savesPackage takes as the signal to
    // skip rather than fail.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return QString();
    QProcess p;
    // The -p option writes the member's bytes to standard output without extracting anything to
    // disk.
    p.start(unzip, {QStringLiteral("-p"), file, member});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the first n bytes of the file, or an empty array when the file cannot be opened.
QByteArray head(const QString &file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT
private slots:
    void outlineEdges_data();
    void outlineEdges();
    void autoFitMeasuresWidestCell();
    void savesPackage();
    void saveErrors_data();
    void saveErrors();
};

void TestXlsx::outlineEdges_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");
    // outline B2:D4 medium; the header cell C2 has a thin box of its own
    QTest::newRow("top-left corner") << 2 << 2 << 2 << 2 << 0 << 0;
    // C2 lies on the outline's top edge, so its top becomes medium (2); its left, right and bottom
    // are not outline edges and keep the thin box (1).
    QTest::newRow("own box keeps inner edges") << 2 << 3 << 1 << 2 << 1 << 1;
    QTest::newRow("bottom-right corner") << 4 << 4 << 0 << 0 << 2 << 2;
    QTest::newRow("inside") << 3 << 3 << 0 << 0 << 0 << 0;
    QTest::newRow("outside") << 5 << 2 << 0 << 0 << 0 << 0;
    // The one-cell range at A7 is its own corner on every side, so all four of its edges are
    // medium.
    QTest::newRow("single-row range") << 7 << 1 << 2 << 2 << 2 << 2;
}

void TestXlsx::outlineEdges()
{
    QFETCH(int, row);
    QFETCH(int, column);
    xlsx::Worksheet ws(QStringLiteral("Лист"));
    xlsx::Style boxed;
    boxed.box(xlsx::Border::Thin);
    ws.setText(2, 3, QStringLiteral("x"), boxed);
    ws.outline({2, 2, 4, 4}, xlsx::Border::Medium);
    ws.outline({7, 1, 7, 1}, xlsx::Border::Medium);
    const xlsx::Style s = ws.effectiveStyle(row, column);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, right);
    QFETCH(int, bottom);
    QCOMPARE(int(s.left), left);
    QCOMPARE(int(s.top), top);
    QCOMPARE(int(s.right), right);
    QCOMPARE(int(s.bottom), bottom);
}

void TestXlsx::autoFitMeasuresWidestCell()
{
    xlsx::Worksheet ws(QStringLiteral("Лист"));
    ws.setText(1, 1, QStringLiteral("Кор"));
    ws.setText(2, 1, QStringLiteral("Значительно длиннее"));
    ws.setNumber(1, 2, 1.5);
    ws.merge({3, 1, 3, 2}, QString(60, QLatin1Char('z')));   // merged titles are not measured
    ws.autoFitColumns();
    // The longer text has 19 characters, so the width is at least 19; staying under 30 shows that
    // the 60-character merged title was ignored.
    QVERIFY(ws.columnWidth(1) >= 19);
    QVERIFY(ws.columnWidth(1) < 30);
    // The value 1.5 takes three characters.
    QVERIFY(ws.columnWidth(2) >= 3);
    QVERIFY(ws.columnWidth(2) < ws.columnWidth(1));
    // Column 3 holds no cell, so its width stays zero.
    QCOMPARE(ws.columnWidth(3), 0.0);
}

void TestXlsx::savesPackage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    xlsx::Workbook book;
    xlsx::Style bold;
    bold.bold = true;
    xlsx::Worksheet &first = book.addWorksheet(QStringLiteral("АСУЭ 1"));
    first.setText(1, 1, QStringLiteral("Время"), bold);
    first.setNumber(2, 1, 12.25);
    first.setDate(3, 1, QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    first.outline({1, 1, 3, 1}, xlsx::Border::Medium);
    first.setColumnWidth(1, 20);
    book.addWorksheet(QStringLiteral("Второй")).merge({1, 1, 1, 3}, QStringLiteral("Заголовок"));
    const QString file = dir.filePath(QStringLiteral("книга.xlsx"));
    QString error;
    QVERIFY2(book.save(file, &error), qPrintable(error));
    // A zip archive starts with the bytes PK.
    QCOMPARE(head(file, 2), QByteArray("PK"));
    const QString strings = zipMember(file, QStringLiteral("xl/sharedStrings.xml"));
    // The save itself has already been checked; only the member checks need unzip.
    if (strings.isNull())
        QSKIP("unzip is not installed");
    QVERIFY(strings.contains(QStringLiteral("Время")));
    QVERIFY(strings.contains(QStringLiteral("Заголовок")));
    const QString workbook = zipMember(file, QStringLiteral("xl/workbook.xml"));
    QVERIFY(workbook.contains(QStringLiteral("name=\"АСУЭ 1\"")));
    QVERIFY(workbook.contains(QStringLiteral("name=\"Второй\"")));
    const QString sheet1 = zipMember(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet1.contains(QStringLiteral("<v>12.25</v>")));
    // The closing quote is left out so that a width written with decimals still matches.
    QVERIFY(sheet1.contains(QStringLiteral("width=\"20")));
    // The range {1,1,1,3} is row 1, columns 1 to 3, which is A1:C1.
    QVERIFY(zipMember(file, QStringLiteral("xl/worksheets/sheet2.xml")).contains(QStringLiteral("mergeCell ref=\"A1:C1\"")));
    QVERIFY(zipMember(file, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("style=\"medium\"")));
}

void TestXlsx::saveErrors_data()
{
    QTest::addColumn<QString>("relativeFile");
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("missing folder") << "нет/такой/папки/a.xlsx" << "Лист" << "не существует";
    // "." resolves to the temporary folder itself, so the save path names a folder.
    QTest::newRow("folder in place of the file") << "." << "Лист" << "Не удалось записать файл";
    QTest::newRow("sheet name with a colon") << "b.xlsx" << "a:b" << "Недопустимое имя листа";
}

void TestXlsx::saveErrors()
{
    QFETCH(QString, relativeFile);
    QFETCH(QString, sheetName);
    QFETCH(QString, reasonPart);
    QTemporaryDir dir;
    xlsx::Workbook book;
    book.addWorksheet(sheetName).setText(1, 1, QStringLiteral("x"));
    QString error;
    QVERIFY(!book.save(dir.filePath(relativeFile), &error));
    QVERIFY2(error.contains(reasonPart), qPrintable(error));
    // nothing half-written is left behind
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"
