// The banded report engine: the template format, field replacement, and
// reports written to PDF and read back with pdftotext.

#include "platform/report/reportengine.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/tabledata.h"
#include "support/pdftext.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QtTest>

using namespace report;

namespace {

// Builds a QString from the UTF-8 literals used for the Cyrillic test data.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A table report as the client's templates are built: title, a framed
// table with an optional kind column, the footer text as summary and the
// page number at the bottom of every page.
const char *const kTable = R"({
  "format": "zolv-report",
  "version": 1,
  "name": "Таблица",
  "page": {"size": "A4", "orientation": "portrait",
           "margins": {"left": 15, "top": 10, "right": 10, "bottom": 10}},
  "bands": [
    {"band": "reportTitle", "spaceAfter": 4,
     "objects": [{"type": "text", "text": "[STRTITLE]", "role": "title",
                  "font": {"family": "DejaVu Sans", "size": 12, "bold": true}, "align": "center"}]},
    {"band": "masterData", "headerRows": 1, "repeatHeader": true, "spaceAfter": 4,
     "objects": [{"type": "field", "field": "ICONTMA", "hideEmpty": true, "frame": true,
                  "font": {"family": "DejaVu Sans", "size": 9}},
                 {"type": "cells", "field": "CELLS", "role": "tableText", "headerRole": "tableHeader",
                  "frame": true, "font": {"family": "DejaVu Sans", "size": 9},
                  "headerFont": {"family": "DejaVu Sans", "size": 9, "bold": true}}]},
    {"band": "reportSummary",
     "objects": [{"type": "text", "text": "[STRBOTTOM]", "role": "footer",
                  "font": {"family": "DejaVu Sans", "size": 9}}]},
    {"band": "pageFooter",
     "objects": [{"type": "text", "text": "Лист [PAGE] из [PAGES]", "align": "right",
                  "font": {"family": "DejaVu Sans", "size": 8}}]}
  ]
})";

// A text object that carries the table-only keys frame, hideEmpty, headerRole and headerFont. Its
// text "[S" has no closing bracket.
const char *const kTextWithTableKeys = R"({"format": "zolv-report", "version": 1, "bands": [
  {"band": "reportTitle", "objects": [{"type": "text", "text": "[S", "frame": true, "hideEmpty": true,
   "headerRole": "h", "headerFont": {"size": 9, "bold": true}}]}]})";

// Most tests share this template, so a parse failure stops the whole run through qFatal rather
// than failing a single test.
ReportTemplate tableTemplate()
{
    ReportTemplate t;
    QString error;
    if (!parseTemplate(QString::fromUtf8(kTable), &t, &error))
        qFatal("test template: %s", qPrintable(error));
    return t;
}

// Row 0 is the header row and the data rows follow it. The hour is i % 24, padded to two digits.
// For example, i = 500 gives 500 − 480 = 20, so "20:00", which longTable looks for.
TableData journal(int rows)
{
    TableData d;
    d.texts.insert(QStringLiteral("STRTITLE"), u("Журнал событий. Фидер 2"));
    d.texts.insert(QStringLiteral("STRBOTTOM"), u("Исполнитель Иванов И.И."));
    d.columns = 3;
    d.rows << QStringList{u("Дата/Время"), u("Событие"), u("Описание")};
    for (int i = 1; i <= rows; ++i)
        d.rows << QStringList{QStringLiteral("13.12.2026 %1:00").arg(i % 24, 2, 10, QLatin1Char('0')),
                              u("Событие %1").arg(i), u("Исчезновение питания")};
    return d;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before the other tests and fails early when pdftotext cannot be found, since the PDF
    // checks read the text back with it.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is missing: run tools/setup.sh");
    }

    // The margins map left, top, right, bottom into QMarginsF in that order, and "center" becomes
    // Qt::AlignHCenter. Writing the template with templateText and parsing it again must give an
    // equal template.
    void templateRoundTrip()
    {
        const ReportTemplate t = tableTemplate();
        QCOMPARE(t.bands.size(), 4);
        QCOMPARE(t.band(BandType::MasterData)->objects.size(), 2);
        QCOMPARE(t.band(BandType::ReportTitle)->objects[0].style.align, Qt::AlignHCenter);
        QCOMPARE(t.marginsMm, QMarginsF(15, 10, 10, 10));
        ReportTemplate again;
        QString error;
        QVERIFY2(parseTemplate(templateText(t), &again, &error), qPrintable(error));
        QCOMPARE(again, t);
    }

    // Keys of table objects on a text object mean nothing: they are not
    // read, so the template written back is the template read.
    void tableKeysOnTextObject()
    {
        const QString text = QString::fromUtf8(kTextWithTableKeys);
        ReportTemplate t;
        QString error;
        QVERIFY2(parseTemplate(text, &t, &error), qPrintable(error));
        // "frame": true is present in the JSON but reads as false, and headerRole stays empty,
        // because these keys are not read for text objects.
        QVERIFY(!t.bands[0].objects[0].frame);
        QVERIFY(t.bands[0].objects[0].headerRole.isEmpty());
        ReportTemplate again;
        QVERIFY2(parseTemplate(templateText(t), &again, &error), qPrintable(error));
        QCOMPARE(again, t);
    }

    // Each row pairs a faulty template with a piece of text its error must contain, mostly the
    // JSON path of the faulty key, such as "template.bands[0].band".
    void templateFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("not json") << "{\"format\": " << "character";
        QTest::newRow("other format") << R"({"format": "fr3", "version": 1, "bands": []})" << "template.format";
        QTest::newRow("newer version") << R"({"format": "zolv-report", "version": 2, "bands": []})"
                                       << "version 2 is newer";
        QTest::newRow("no bands") << R"({"format": "zolv-report", "version": 1})" << "template.bands";
        QTest::newRow("unknown band")
            << R"({"format": "zolv-report", "version": 1, "bands": [{"band": "detail"}]})"
            << "template.bands[0].band";
        QTest::newRow("second title")
            << R"({"format": "zolv-report", "version": 1, "bands": [{"band": "reportTitle"}, {"band": "reportTitle"}]})"
            << "a second reportTitle band";
        QTest::newRow("cells outside the master band")
            << R"({"format": "zolv-report", "version": 1, "bands": [{"band": "reportTitle",
                 "objects": [{"type": "cells", "field": "CELLS"}]}]})"
            << "template.bands[0].objects[0].type";
        QTest::newRow("cells without field")
            << R"({"format": "zolv-report", "version": 1, "bands": [{"band": "masterData",
                 "objects": [{"type": "cells"}]}]})"
            << "objects[0].field";
        QTest::newRow("bad colour")
            << R"({"format": "zolv-report", "version": 1, "bands": [{"band": "reportTitle",
                 "objects": [{"type": "text", "font": {"color": "greenish"}}]}]})"
            << "font.color";
        // A font size given as a JSON string is rejected even though it holds a number.
        QTest::newRow("font size text")
            << R"({"format": "zolv-report", "version": 1, "bands": [{"band": "reportTitle",
                 "objects": [{"type": "text", "font": {"size": "10"}}]}]})"
            << "font.size";
        QTest::newRow("bad page")
            << R"({"format": "zolv-report", "version": 1, "page": {"size": "B9"}, "bands": []})"
            << "template.page.size";
    }

    // Parsing starts on a filled template, so the final comparison shows that a failed parse
    // leaves the target unchanged.
    void templateFaults()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        ReportTemplate t = tableTemplate();
        const ReportTemplate before = t;
        QString error;
        QVERIFY(!parseTemplate(text, &t, &error));
        QVERIFY2(error.contains(fault), qPrintable(error));
        QCOMPARE(t, before);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field") << "[STRTITLE]" << u("Журнал");
        QTest::newRow("page numbers") << u("Лист [PAGE] из [PAGES]") << u("Лист 2 из 7");
        QTest::newRow("unknown kept") << "a [X] b" << "a [X] b";
        // The value of LOOP is inserted as it stands and is not expanded again, so "[STRTITLE]"
        // stays literal.
        QTest::newRow("value not read again") << "[LOOP]" << "[STRTITLE]";
        QTest::newRow("open bracket") << "a [b" << "a [b";
        // Only the inner "[PAGE]" is a field. It becomes 2, and the outer brackets stay as plain
        // text, giving "[2]".
        QTest::newRow("nested") << "[[PAGE]]" << "[2]";
    }

    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TableData d;
        d.texts.insert(QStringLiteral("STRTITLE"), u("Журнал"));
        d.texts.insert(QStringLiteral("LOOP"), QStringLiteral("[STRTITLE]"));
        // Fields are expanded as page 2 of 7, which fills [PAGE] and [PAGES].
        QCOMPARE(expandFields(text, d, 2, 7), expected);
    }

    // 500 rows run over several pages; every page repeats the table header
    // and carries its number; Cyrillic survives the PDF.
    void longTable()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("journal.pdf"));
        // renderToPdf returns the number of pages it wrote, and this must match what is read back
        // from the file.
        const int pages = renderToPdf(tableTemplate(), journal(500), pdf);
        QVERIFY(pages >= 5);
        QCOMPARE(pdfPageCount(pdf), pages);
        for (int page = 1; page <= pages; ++page) {
            const QString text = squeezeBlanks(pdfText(pdf, page));
            // Texts are compared after squeezeBlanks, with single spaces between cells. The header
            // must appear on every page, not only the first.
            QVERIFY2(text.contains(u("Дата/Время Событие Описание")), qPrintable(text.left(300)));
            QVERIFY2(text.contains(u("Лист %1 из %2").arg(page).arg(pages)), qPrintable(text.right(200)));
            // The reportTitle band appears only on page 1.
            QCOMPARE(text.contains(u("Журнал событий. Фидер 2")), page == 1);
        }
        const QString all = pdfText(pdf);
        QVERIFY(all.contains(u("Исчезновение питания")));
        // The last row is row 500, and its hour is 500 % 24 = 20.
        QVERIFY(squeezeBlanks(all).contains(u("13.12.2026 20:00 Событие 500 Исчезновение питания")));
        // Rows in order, each once.
        QCOMPARE(all.count(u("Событие 250 ")), 1);
        QVERIFY(all.indexOf(u("Событие 249 ")) < all.indexOf(u("Событие 250 ")));
        // The reportSummary band comes after the data, on the last page.
        QVERIFY(squeezeBlanks(pdfText(pdf, pages)).contains(u("Исполнитель Иванов И.И.")));
        // Only when ZOLV_SHOTS names a directory is the PDF also written as PNG images there, with
        // 80 as the last argument.
        const QString shots = qEnvironmentVariable("ZOLV_SHOTS");
        if (!shots.isEmpty())
            QVERIFY(pdfToPng(pdf, shots + QStringLiteral("/report-journal"), 80));
    }

    // Columns are as wide as their widest text + 8 pixels; an empty kind
    // column is left out, a filled one printed.
    void columnWidths()
    {
        // Row 2 is the second data row. Its long description should make column 2 the width of
        // that text.
        TableData d = journal(3);
        d.rows[2][2] = u("Очень длинное описание события");
        LayoutInfo info;
        RenderOptions options;
        options.info = &info;
        QTemporaryDir dir;
        // options.info receives the layout the engine used. A scale of 1.0 means the table fit
        // without shrinking.
        QVERIFY(renderToPdf(tableTemplate(), d, dir.filePath(QStringLiteral("w.pdf")), options) == 1);
        QCOMPARE(info.columnWidths.size(), 3);
        QCOMPARE(info.scale, 1.0);
        // The writer is used only for font metrics at 300 dpi. Advances are converted to 96 per
        // inch, then 8 is added. For example, a 300-pixel advance gives 96 + 8 = 104.
        QPdfWriter device(dir.filePath(QStringLiteral("m.pdf")));
        device.setResolution(300);
        const auto widthOf = [&](const QFont &font, const QString &text) {
            return QFontMetricsF(font, &device).horizontalAdvance(text) * 96 / 300 + 8;
        };
        FontSpec body{QStringLiteral("DejaVu Sans"), 9};
        FontSpec head = body;
        head.bold = true;
        QVERIFY(qAbs(info.columnWidths[0] - widthOf(body.font(), QStringLiteral("13.12.2026 01:00"))) < 0.5);
        // A column is as wide as its widest cell, so the bold header "Событие" competes with the
        // body texts "Событие 1" to "Событие 3".
        double eventWidth = widthOf(head.font(), u("Событие"));
        for (int i = 1; i <= 3; ++i)
            eventWidth = qMax(eventWidth, widthOf(body.font(), u("Событие %1").arg(i)));
        QVERIFY(qAbs(info.columnWidths[1] - eventWidth) < 0.5);
        QVERIFY(qAbs(info.columnWidths[2] - widthOf(body.font(), d.rows[2][2])) < 0.5);
        // The expected row height is the body font height at 96 per inch plus 2.
        QVERIFY(qAbs(info.rowHeight - (QFontMetricsF(body.font(), &device).height() * 96 / 300 + 2)) < 0.5);

        // There is one kind entry per row, with index 0 for the header row. Because some entries
        // are filled, the hideEmpty column is printed, and "ТИ" appears before the first data
        // row's date.
        d.rowTexts.insert(QStringLiteral("ICONTMA"), {QString(), u("ТИ"), QString(), u("ТС")});
        QVERIFY(renderToPdf(tableTemplate(), d, dir.filePath(QStringLiteral("k.pdf")), options) == 1);
        QCOMPARE(info.columnWidths.size(), 4);
        QVERIFY(squeezeBlanks(pdfText(dir.filePath(QStringLiteral("k.pdf")))).contains(u("ТИ 13.12.2026 01:00")));
    }

    // A row wider than the page is scaled down to the page width as a whole.
    void wideTable()
    {
        TableData d;
        // Fourteen long columns cannot fit A4 portrait. The whole row must shrink below 0.8 while
        // the first and last columns still print.
        d.columns = 14;
        QStringList head, row;
        for (int c = 0; c < d.columns; ++c) {
            head << u("Параметр %1").arg(c + 1);
            row << u("значение-%1-длинное").arg(c + 1);
        }
        d.rows << head << row << row;
        LayoutInfo info;
        RenderOptions options;
        options.info = &info;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
        QCOMPARE(renderToPdf(tableTemplate(), d, pdf, options), 1);
        QVERIFY(info.scale < 0.8);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(u("Параметр 1")));
        QVERIFY(text.contains(u("значение-14-длинное")));
    }

    // A picture keeps its proportions, shrinks to the room on the page and
    // moves to the next page when it would shrink below half.
    void picture()
    {
        // A4 landscape with 10 mm margins leaves 210 − 20 = 190 mm of height for the title, the
        // 185 mm picture and the caption.
        ReportTemplate t;
        QString error;
        QVERIFY2(parseTemplate(QStringLiteral(R"({"format": "zolv-report", "version": 1,
            "page": {"size": "A4", "orientation": "landscape",
                     "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
            "bands": [{"band": "reportTitle", "objects": [{"type": "text", "text": "[STRTITLE]"}]},
                      {"band": "reportSummary", "objects": [
                          {"type": "picture", "field": "GRAPH", "align": "center"},
                          {"type": "text", "text": "[STRBOTTOM]"}]}]})"),
                               &t, &error),
                 qPrintable(error));
        TableData d;
        d.texts.insert(QStringLiteral("STRTITLE"), u("График"));
        d.texts.insert(QStringLiteral("STRBOTTOM"), u("Подпись"));
        QList<QRectF> targets;
        QSizeF deviceSize;
        // The draw callback records each target rectangle and the device size. It must be called
        // exactly once per render.
        d.pictures.insert(QStringLiteral("GRAPH"), Picture{QSizeF(260, 185), [&](QPainter &p, const QRectF &r) {
                              targets << r;
                              deviceSize = QSizeF(p.device()->width(), p.device()->height());
                              p.drawRect(r);
                          }});
        QTemporaryDir dir;
        QCOMPARE(renderToPdf(t, d, dir.filePath(QStringLiteral("g.pdf"))), 1);
        QCOMPARE(targets.size(), 1);
        const QRectF r = targets[0];
        // The 260:185 proportion is kept to within 0.01.
        QVERIFY(qAbs(r.width() / r.height() - 260.0 / 185.0) < 0.01);
        QVERIFY(r.bottom() <= deviceSize.height());
        // At 300 dpi, 260 mm is 260 × 300 / 25.4 ≈ 3071 pixels. The picture must be narrower than
        // that but wider than 80 % of it, about 2457 pixels.
        QVERIFY(r.width() < 260 * 300 / 25.4);   // shrunk: 185 mm + title + caption do not fit 190 mm
        QVERIFY(r.width() > 0.8 * 260 * 300 / 25.4);
        // "align": "center" puts the picture's centre within 2 pixels of the page centre.
        QVERIFY(qAbs(r.center().x() - deviceSize.width() / 2) < 2);
        QVERIFY(squeezeBlanks(pdfText(dir.filePath(QStringLiteral("g.pdf")))).contains(u("Подпись")));

        // A huge title leaves less than half the room: the picture goes on page 2.
        d.texts.insert(QStringLiteral("STRTITLE"), QString(u("Строка\n")).repeated(30));
        targets.clear();
        QCOMPARE(renderToPdf(t, d, dir.filePath(QStringLiteral("g2.pdf"))), 2);
        QCOMPARE(targets.size(), 1);
        QVERIFY(targets[0].width() > 0.8 * 260 * 300 / 25.4);
    }

    // An empty report is one page; a report with nothing but a header row prints the header.
    void emptyData()
    {
        QTemporaryDir dir;
        // With zero data rows, only the header row remains, and it still prints on the single
        // page.
        TableData d = journal(0);
        const QString pdf = dir.filePath(QStringLiteral("e.pdf"));
        QCOMPARE(renderToPdf(tableTemplate(), d, pdf), 1);
        QVERIFY(squeezeBlanks(pdfText(pdf)).contains(u("Дата/Время Событие Описание")));
        // Even a default template with empty data gives one page.
        QCOMPARE(renderToPdf(ReportTemplate(), TableData(), dir.filePath(QStringLiteral("n.pdf"))), 1);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
