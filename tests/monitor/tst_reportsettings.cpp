// The report settings string, the placeholders and the graph print options.
#include "monitor/reportsettings.h"
#include "platform/ini/inifile.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace monitor;

// Covers the stored report settings string in both directions, placeholder expansion in titles and
// footers, the signal kind labels, and graph print options kept in an ini file.
class TstReportSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildKnownString();
    void roundTrip_data();
    void roundTrip();
    void parseStored_data();
    void parseStored();
    void placeholders_data();
    void placeholders();
    void signalKinds();
    void graphOptions();
};

namespace {

// A fixed settings value with all five font areas filled, so the built string has a known form.
// The fifth number of each font entry is its alignment, as parseStored checks.
ReportSettings sample()
{
    ReportSettings s;
    s.fonts[AreaTitle] = {QStringLiteral("Arial"), 14, 2, 255, 10};
    s.fonts[AreaFooter] = {QStringLiteral("Times New Roman"), 8, 1, 0, 8};
    s.fonts[AreaTableText] = {QStringLiteral("Courier New"), 10, 0, -16777208, 9};
    s.fonts[AreaTableHeader] = {QStringLiteral("Courier New"), 10, 6, 0, 9};
    s.fonts[AreaSubtitle] = {QStringLiteral("Arial"), 12, 0, 8388608, 8};
    s.title = QStringLiteral("[Name]");
    s.footer = defaultFooterTemplate();
    return s;
}

} // namespace

void TstReportSettings::buildKnownString()
{
    // The built string has every font as tilde-separated fields in area order, then the title
    // length (6 for "[Name]"), then the title, and finally the footer with no length or separator
    // after it.
    QCOMPARE(buildReportSettings(sample()),
             QStringLiteral("~Arial~14~2~255~10~Times New Roman~8~1~0~8~Courier New~10~0~-16777208~9"
                            "~Courier New~10~6~0~9~Arial~12~0~8388608~8~6~[Name]")
                 + defaultFooterTemplate());
    // Pins the spacing of the default footer. The signature word starts 21 characters after the
    // date and time placeholders, which matches the 21 spaces in the expanded footer checked in
    // placeholders.
    QCOMPARE(defaultFooterTemplate().indexOf(QStringLiteral("Исполнитель")) - QStringLiteral("[Date] [Time]").size(),
             21);
}

void TstReportSettings::roundTrip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("footer");
    QTest::newRow("defaults") << defaultTitleTemplate() << defaultFooterTemplate();
    // The title is cut by its stated length, so tildes and digits inside the title or footer must
    // not be taken as field separators.
    QTest::newRow("tilde and digits in texts") << QStringLiteral("~12~ [Name] ~") << QStringLiteral("~3~x~");
    QTest::newRow("multi-line title") << QStringLiteral("Отчет\r\n[Name]") << QStringLiteral("[Date]\r\n");
    QTest::newRow("empty title") << QString() << QStringLiteral("only footer");
    QTest::newRow("both empty") << QString() << QString();
}

void TstReportSettings::roundTrip()
{
    QFETCH(QString, title);
    QFETCH(QString, footer);
    ReportSettings s = sample();
    s.title = title;
    s.footer = footer;
    ReportSettings back;
    // Building and then parsing must give back an equal value, even when the title, the footer or
    // both are empty.
    QCOMPARE(parseReportSettings(buildReportSettings(s), &back), SettingsParse::Applied);
    QCOMPARE(back, s);
}

void TstReportSettings::parseStored_data()
{
    QTest::addColumn<QString>("docum");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("footer");
    // Five complete font entries. Each case below adds a title length and text to them, or breaks
    // them.
    const QString fonts = QStringLiteral("~A~1~0~0~8~B~2~0~0~9~C~3~0~0~10~D~4~0~0~8~E~5~0~0~8");
    QTest::newRow("no row / empty") << QString() << int(SettingsParse::Empty) << QString() << QString();
    QTest::newRow("only the tilde") << QStringLiteral("~") << int(SettingsParse::Empty) << QString() << QString();
    // A length past the end of the text takes all the remaining text as the title and leaves the
    // footer empty.
    QTest::newRow("length beyond the text") << fonts + QStringLiteral("~40~abc") << int(SettingsParse::Applied)
                                            << QStringLiteral("abc") << QString();
    // A zero length gives an empty title, and all the remaining text becomes the footer.
    QTest::newRow("zero length") << fonts + QStringLiteral("~0~abc") << int(SettingsParse::Applied) << QString()
                                 << QStringLiteral("abc");
    // A negative length, a size that is not a number, a missing fifth font or a missing title
    // length are Invalid. An empty string or a lone tilde is Empty.
    QTest::newRow("negative length") << fonts + QStringLiteral("~-1~abc") << int(SettingsParse::Invalid) << QString()
                                     << QString();
    QTest::newRow("size not a number") << QStringLiteral("~A~x~0~0~8~") << int(SettingsParse::Invalid) << QString()
                                       << QString();
    QTest::newRow("four fonts only") << QStringLiteral("~A~1~0~0~8~B~2~0~0~9~C~3~0~0~10~D~4~0~0~8~3~abc")
                                     << int(SettingsParse::Invalid) << QString() << QString();
    QTest::newRow("no title length") << fonts << int(SettingsParse::Invalid) << QString() << QString();
}

void TstReportSettings::parseStored()
{
    QFETCH(QString, docum);
    QFETCH(int, result);
    QFETCH(QString, title);
    QFETCH(QString, footer);
    ReportSettings s = sample();
    const ReportSettings before = s;
    QString error;
    // The error text is filled only for Invalid. Empty leaves it empty, as the check in the else
    // branch requires.
    QCOMPARE(int(parseReportSettings(docum, &s, &error)), result);
    if (result == int(SettingsParse::Applied)) {
        QCOMPARE(s.title, title);
        QCOMPARE(s.footer, footer);
        QCOMPARE(s.fonts[AreaTableText].name, QStringLiteral("C"));
        QCOMPARE(s.fonts[AreaTableText].alignment, 10);
        // The stored alignment 10 maps to index 2.
        QCOMPARE(alignmentIndex(s.fonts[AreaTableText].alignment), 2);
    } else {
        // On Empty or Invalid the target keeps every field it had before the call.
        QCOMPARE(s, before);   // nothing applied from a bad string
        QCOMPARE(error.isEmpty(), result != int(SettingsParse::Invalid));
    }
}

void TstReportSettings::placeholders_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<bool>("isTitle");
    QTest::addColumn<QString>("expected");
    // expandTitle and expandFooter share Name, Date and Time, but each handles one placeholder the
    // other leaves alone, as the last two rows show.
    QTest::newRow("title name and date") << QStringLiteral("[Name] на [Date]") << true
                                         << QStringLiteral("Точка 1 на 07.03.2024");
    QTest::newRow("default footer") << defaultFooterTemplate() << false
                                    << QStringLiteral("07.03.2024 09:05                     Исполнитель Иванов И.И.");
    QTest::newRow("every occurrence") << QStringLiteral("[Name]/[Name]") << true
                                      << QStringLiteral("Точка 1/Точка 1");
    // In a title InfoData is removed and StatData is kept literally. In a footer it is the other
    // way round.
    QTest::newRow("InfoData only in title") << QStringLiteral("a[InfoData]b[StatData]") << true
                                            << QStringLiteral("ab[StatData]");
    QTest::newRow("StatData only in footer") << QStringLiteral("a[InfoData]b[StatData]") << false
                                             << QStringLiteral("a[InfoData]b");
}

void TstReportSettings::placeholders()
{
    QFETCH(QString, templ);
    QFETCH(bool, isTitle);
    QFETCH(QString, expected);
    // The seconds of this time are dropped in the expanded time.
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 30));
    const QString name = QStringLiteral("Точка 1");
    const QString user = QStringLiteral("Иванов И.И.");
    QCOMPARE(isTitle ? expandTitle(templ, name, user, now) : expandFooter(templ, name, user, now), expected);
}

void TstReportSettings::signalKinds()
{
    // Image indexes 0 to 12 map to short kind labels. Indexes 0, 1, 6 and 12 give an empty string.
    const QStringList expected{QString(), QString(), QStringLiteral("ТС"), QStringLiteral("ТИ"), QStringLiteral("Сч"),
                               QStringLiteral("ТУ"), QString(), QStringLiteral("Об"), QStringLiteral("Ин"),
                               QStringLiteral("Ср"), QStringLiteral("Рс"), QStringLiteral("Сл"), QString()};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(signalKindByImage(i), expected.at(i));
    // printedColumns returns the indexes of the true flags, in order.
    QCOMPARE(printedColumns({true, false, false, true}), (QList<int>{0, 3}));
}

void TstReportSettings::graphOptions()
{
    // The section is the base name of the program path, without directory or extension, then a dot
    // and the number. Dots in directory names do not count, and both kinds of path separator are
    // handled.
    QCOMPARE(graphOptionsSection(QStringLiteral("zolv.exe"), 301), QStringLiteral("zolv.301"));
    QCOMPARE(graphOptionsSection(QStringLiteral("/opt/v1.2/zolv"), 301), QStringLiteral("zolv.301"));
    QCOMPARE(graphOptionsSection(QStringLiteral("C:\\Prog.d\\zolv.exe"), 2), QStringLiteral("zolv.2"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Temp.tmp"));
    ini::IniFile file(path);
    GraphPrintOptions defaults;
    GraphPrintOptions read;
    // A non-default width set before load shows that loading a section the fresh file lacks resets
    // every field to its default instead of keeping old values.
    read.widthMm = 1;
    read.load(file, QStringLiteral("zolv.301"));
    QCOMPARE(read, defaults);
    QCOMPARE(read.pictureWidth(), 864);
    QCOMPARE(read.pictureHeight(), 612);

    GraphPrintOptions changed;
    // Pen widths are counted from 1 in the file: index 9 is written as Pen_Width10, as checked
    // below.
    changed.penWidths[9] = 1;
    changed.printColor = false;
    changed.widthMm = 101;
    changed.save(file, QStringLiteral("zolv.301"));
    // save on the options only fills the in-memory IniFile. file.save writes it to disk, and a
    // second IniFile reads it back from there.
    QVERIFY(file.save());
    ini::IniFile again(path);
    QVERIFY(again.load());
    QCOMPARE(again.readString(QStringLiteral("zolv.301"), QStringLiteral("Pen_Width10")), QStringLiteral("1"));
    GraphPrintOptions back;
    back.load(again, QStringLiteral("zolv.301"));
    QCOMPARE(back, changed);
    QCOMPARE(back.pictureWidth(), 363);   // 101 * 3.6 = 363.6, integer arithmetic
}

QTEST_MAIN(TstReportSettings)
#include "tst_reportsettings.moc"
