#pragma once
// Export of a report list into a worksheet of a spreadsheet workbook. The
// workbook is written directly as an .xlsx file, chosen in the standard
// file dialog. Choosing an existing workbook adds the sheet after its own:
// the file is read and written back whole (its sheets' texts, numbers,
// dates, merged ranges and column widths; other formatting is not kept).
// A file that is not a readable .xlsx workbook is never overwritten: the
// sheet goes into a new file beside it ("name (2).xlsx", ...). Numbers go
// in as numbers and dates as dates. Afterwards the user is told where the
// file is and may open it or its folder.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>

class QProgressBar;
class QPushButton;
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
    QPushButton *btCancel = nullptr;
    // The operator asked to stop the export (button or closing the window).
    bool cancelled() const { return m_cancelled; }
    // Placed at the centre of the exported list.
    void centreOn(QWidget *list);

protected:
    void reject() override;

private:
    bool m_cancelled = false;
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

// Opens the written file or its folder when the user asks; tests replace it.
void setWorkbookOpener(std::function<void(const QString &path)> opener);

// Tells where the sheet went, offering to open the file or its folder;
// unreadable: the existing file that could not be extended, if any.
void reportWritten(QWidget *parent, const QString &file, const QString &sheet, const QString &unreadable = {});

// Copies the rows into a new worksheet; true when the rows were copied.
// *writtenFile (optional) receives the file written.
bool ExportListView(QWidget *parent, const ExportList &list, bool visible, bool selectedOnly, bool showProgress,
                    const QString &title, const QString &sheetName, QString *writtenFile = nullptr);

} // namespace monitor
