#pragma once
// Report window logic without widgets: the settings string stored in
// PRINTTITLE.DOCUM, the title and footer placeholders, the signal kind
// column of list reports and the graph print options kept in Temp.tmp.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

namespace ini { class IniFile; }

namespace monitor {

// Report kinds (REPORT_PRINT.DOCN): the template.
constexpr int ReportKindTable = 1;
constexpr int ReportKindGraph = 3;

// Report number (PRINTTITLE.DOCN) of the point data frame's table and chart.
constexpr int PointDataReportNumber = 502;

// Font of one text area. style: 1 italic, 2 bold, 4 underline;
// alignment: 8 left, 9 right, 10 centred.
struct ReportFont {
    QString name;
    int size = 10;
    int style = 0;
    int color = 0;
    int alignment = 8;
    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

// Text areas in the order of the settings string.
enum ReportArea { AreaTitle = 0, AreaFooter, AreaTableText, AreaTableHeader, AreaSubtitle, ReportAreaCount };

struct ReportSettings {
    std::array<ReportFont, ReportAreaCount> fonts;
    QString title;
    QString footer;
    friend bool operator==(const ReportSettings &, const ReportSettings &) = default;
};

constexpr int ReportFontNameMax = 32;

QString defaultTitleTemplate();     // "[Name]"
QString defaultFooterTemplate();    // "[Date] [Time]" + 21 blanks + "Исполнитель [UserName]"

// "~" + name + "~" + size + "~" + style + "~" + colour + "~" + alignment for
// each area, then "~" + the title length + "~" + title + footer.
QString buildReportSettings(const ReportSettings &settings);

enum class SettingsParse {
    Applied,    // fonts and templates read into out
    Empty,      // no settings stored: keep the current fonts and templates
    Invalid,    // the text does not hold the five fonts and the title length
};
// Reads a settings string. out is changed only when the result is Applied.
SettingsParse parseReportSettings(const QString &docum, ReportSettings *out, QString *error = nullptr);

// The alignment radio index of a code (code - 8), 0 when out of range.
int alignmentIndex(int alignmentCode);
int alignmentCode(int radioIndex);  // index + 8

// Title and footer with their placeholders replaced, in the order the
// report window replaces them ([Name] last, so a subject text that holds a
// placeholder is printed as it is).
QString expandTitle(const QString &titleTemplate, const QString &name, const QString &userName, const QDateTime &now);
QString expandFooter(const QString &footerTemplate, const QString &name, const QString &userName,
                     const QDateTime &now);
QString shortDateText(const QDateTime &now);   // [Date]
QString shortTimeText(const QDateTime &now);   // [Time]

// ICONTMA of a list row: the signal kind by the row's image index.
QString signalKindByImage(int imageIndex);

// Printed columns: the numbers of the ticked columns, in order.
QList<int> printedColumns(const QList<bool> &ticked);

// Statements of the report window.
QString reportTemplateSql(int kind);
QString reportSettingsSql(int number);
QString reportSettingsDeleteSql(int number);
QString reportSettingsInsertSql(int number);   // :S the settings string
QString reportReadErrorText(const QString &error);
QString reportWriteErrorText(const QString &error);
QString reportTemplateMissingText();

// Graph print options in Temp.tmp, section = executable name with its
// extension replaced by "." + the report number.
QString graphOptionsSection(const QString &executableName, int reportNumber);

struct GraphPrintOptions {
    std::array<int, 10> penWidths{3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    bool printColor = true;
    int widthMm = 240;
    int heightMm = 170;

    // Picture size in pixels: 3.6 pixels per millimetre, integer arithmetic.
    int pictureWidth() const { return widthMm * 18 / 5; }
    int pictureHeight() const { return heightMm * 18 / 5; }

    void load(const ini::IniFile &file, const QString &section);
    void save(ini::IniFile &file, const QString &section) const;
    friend bool operator==(const GraphPrintOptions &, const GraphPrintOptions &) = default;
};

} // namespace monitor
