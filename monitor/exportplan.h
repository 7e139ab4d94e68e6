#pragma once
// Pure logic of exporting a report list to a spreadsheet: column names,
// the workbook file name, the sheet name and the layout of the sheet
// (title row, header row, data rows, bordered range).

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace monitor {

// Spreadsheet column name: 1 "A", 26 "Z", 27 "AA", 702 "ZZ", 703 "AAA";
// empty for n < 1.
QString ColumnLetters(qint64 n);

// File kinds of ChooseWorkbook: 1 spreadsheet (".xls"), 2 document (".doc").
constexpr int WorkbookKindSheet = 1;
constexpr int WorkbookKindDocument = 2;
QString workbookDialogTitle();        // "Открыть или создать файл"
QString workbookDialogFilter();       // the file dialog's filter of .xlsx workbooks
// The chosen name with ".xlsx"/".doc" appended when its last part has no ".".
QString workbookFileName(const QString &chosen, int kind);
QString workbookNotFoundQuestion(const QString &fileName);
QString workbookNotChosenText();      // "Файл не задан !"
QString workbookBusyText(const QString &fileName);
QString spreadsheetMissingText();     // automation failed while opening
QString spreadsheetFailedText();      // automation failed while copying

// Result of ChooseWorkbook.
enum class WorkbookChoice { None = 0, New = 1, Existing = 2 };

// "АСУЭ 3": the sheet base name and the number of the new sheet.
QString worksheetName(const QString &base, int sheetNumber);
// The number of the new sheet: 1 in a new workbook, else sheets + 1.
int newSheetNumber(bool newWorkbook, int existingSheets);

// What a data cell holds in the sheet: a number for a number as the
// client writes it, a date (with the format that shows it as it was) for
// "dd.mm.yyyy[ hh:mm[:ss]]", the text otherwise.
struct ExportValue {
    QVariant value;         // double, QDateTime or QString
    QString numberFormat;   // for dates
};
ExportValue exportValue(const QString &text);

// Callers show the progress window when rows times columns exceed 200.
bool exportShowsProgress(qint64 rows, qint64 columns);

// One exported table: captions and rows of texts, cells trimmed.
struct ExportCell {
    int row = 0;        // 1-based
    int column = 0;     // 1-based
    QString text;
    bool header = false;   // "Courier New" 10, centred, bordered
    friend bool operator==(const ExportCell &, const ExportCell &) = default;
};

struct ExportSheetPlan {
    QString title;          // in cell (1, 1), the first row merged; empty = no title row
    int headerRow = 1;      // 1 without a title, 2 with one
    int columnCount = 0;
    int rowCount = 0;       // copied data rows
    QList<ExportCell> cells;   // header cells, then data rows in order
    QString borderRange;    // "A<h>:<ColumnLetters(n)><h + rows>"
};

// rows: one QStringList per list item (caption, then sub-items); selected
// (optional) marks the rows to copy when selectedOnly is true. Missing
// sub-items give empty cells, extra ones are dropped.
ExportSheetPlan planExport(const QStringList &captions, const QList<QStringList> &rows, const QList<bool> &selected,
                           bool selectedOnly, const QString &title);

} // namespace monitor
