#pragma once
// Export of a report list into a worksheet of a spreadsheet workbook. The
// workbook is written directly as an .xlsx file.
//
// Appending to an existing workbook: the file cannot be read back, so the
// exporter remembers the workbooks it wrote during the run. Exporting again
// into such a file (unchanged on disk since) rewrites it with all earlier
// sheets plus the new one, numbered sheets + 1. A workbook not written by
// this run (or changed since) is never overwritten: the sheet goes into a
// new file with the next free name ("name (2).xlsx", ...), numbered 1.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>

class QProgressBar;
class QLabel;
class QTableWidget;
class QTreeWidget;

namespace monitor {

// Small progress window of a long export.
class TFcopyData : public QDialog {
    Q_OBJECT
public:
    explicit TFcopyData(QWidget *parent = nullptr);
    QProgressBar *Indicator = nullptr;
    QLabel *Animate = nullptr;     // runs while the window is shown
    // Placed at the centre of the exported list.
    void centreOn(QWidget *list);
};

// The list to export: captions and, per item, the caption and sub-items.
struct ExportList {
    QStringList captions;
    QList<QStringList> rows;
    QList<bool> selected;          // per row; used with selectedOnly
    QWidget *widget = nullptr;     // the list shown on screen (progress placement)
};

ExportList exportListOf(const QTableWidget *list);
ExportList exportListOf(const QTreeWidget *list);

// ChooseWorkbook(kind): asks for a file name; 0 no file, 1 new, 2 existing.
// The chosen name (with its extension rule applied) goes to *fileName.
int ChooseWorkbook(QWidget *parent, int kind, QString *fileName);

// The last file chosen, kept between exports.
QString lastWorkbookFile();
void setLastWorkbookFile(const QString &fileName);

// The file the workbook is written to, always a ".xlsx": a ".xls" name
// becomes ".xlsx", any other name gets ".xlsx" appended ("a.exe.xlsx").
QString workbookWriteName(const QString &chosen);

// Opens the written file for the user when visible is true; tests replace it.
void setWorkbookOpener(std::function<void(const QString &fileName)> opener);
// Forgets the workbooks written during the run (tests).
void forgetWrittenWorkbooks();

// Copies the rows into a new worksheet; true when the rows were copied.
// *writtenFile (optional) receives the file written.
bool ExportListView(QWidget *parent, const ExportList &list, bool visible, bool selectedOnly, bool showProgress,
                    const QString &title, const QString &sheetName, QString *writtenFile = nullptr);

} // namespace monitor
