/*
 * Writes a list, first copied out of a table or tree widget into an ExportList, onto a new
 * worksheet of an .xlsx workbook, then reports where it went. ChooseWorkbook asks for the file and
 * says whether it exists. ExportListView then loads an existing readable book or starts a new one,
 * picks an unused sheet name, lays out the cells with planExport, writes them with an optional
 * cancellable progress window, and saves. The last chosen file and the opener used by
 * reportWritten live in function-local statics shared by all exports, and tests may replace the
 * opener.
 */
#include "monitor/win_export.h"

#include "monitor/exportplan.h"
#include "platform/ui/prompt.h"
#include "platform/xlsx/workbook.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace monitor {

TFcopyData::TFcopyData(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFcopyData"));
    setWindowTitle(QStringLiteral("Копирование..."));
    auto *layout = new QVBoxLayout(this);
    Animate = new QLabel(QStringLiteral("Копирование..."), this);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->setAlignment(Qt::AlignCenter);
    Indicator = new QProgressBar(this);
    Indicator->setObjectName(QStringLiteral("Indicator"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Cancel goes to reject, which here only marks the export as cancelled; the export loop polls
    // that flag.
    connect(btCancel, &QPushButton::clicked, this, &TFcopyData::reject);
    layout->addWidget(Animate);
    layout->addWidget(Indicator);
    layout->addWidget(btCancel, 0, Qt::AlignCenter);
    resize(320, 120);
}

// Escape, the window's close button and Cancel all end here. The window stays open until the
// export drops it, and the disabled button shows that the request was taken.
void TFcopyData::reject()
{
    m_cancelled = true;
    btCancel->setEnabled(false);
}

// Centres the window on the list's centre in screen coordinates, using the window's current size.
// A null list leaves the window where it is.
void TFcopyData::centreOn(QWidget *list)
{
    if (!list)
        return;
    const QPoint centre = list->mapToGlobal(list->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
}

ExportList exportListOf(const QTableWidget *list)
{
    ExportList out;
    // The widget is kept only to place the progress window.
    out.widget = const_cast<QTableWidget *>(list);
    for (int c = 0; c < list->columnCount(); ++c) {
        const QTableWidgetItem *h = list->horizontalHeaderItem(c);
        out.captions << (h ? h->text() : QString());
    }
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList row;
        bool selected = false;
        for (int c = 0; c < list->columnCount(); ++c) {
            const QTableWidgetItem *item = list->item(r, c);
            row << (item ? item->text() : QString());
            // A row counts as selected when any of its cells is selected. rows and selected stay
            // index-aligned, with one entry each per row.
            selected = selected || (item && item->isSelected());
        }
        out.rows << row;
        out.selected << selected;
    }
    return out;
}

ExportList exportListOf(const QTreeWidget *list)
{
    ExportList out;
    out.widget = const_cast<QTreeWidget *>(list);
    for (int c = 0; c < list->columnCount(); ++c)
        out.captions << list->headerItem()->text(c);
    // Only top-level items are exported; child items are never visited.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = list->topLevelItem(r);
        QStringList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row << item->text(c);
        out.rows << row;
        out.selected << item->isSelected();
    }
    return out;
}

namespace {

QString &lastFileSlot()
{
    // Last chosen file name for the whole process; it is empty until a file is first accepted.
    static QString name;
    return name;
}

std::function<void(const QString &)> &openerSlot()
{
    // The default opener hands the path to the desktop as a local-file URL. setWorkbookOpener
    // replaces it and sets the openerReplaced flag.
    static std::function<void(const QString &)> opener = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

bool &openerReplaced()
{
    static bool replaced = false;
    return replaced;
}

// Whether the desktop can open files at all (on X11 desktops through
// xdg-open); without it the user is told where the file is instead of Qt
// printing a warning nobody sees.
bool desktopCanOpen()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
#endif
}

// "name (2).xlsx", "name (3).xlsx", ...: the first that does not exist.
QString nextFreeName(const QString &fileName)
{
    // For example, /d/r.xlsx gives /d/r (3).xlsx when /d/r (2).xlsx already exists.
    // completeBaseName keeps inner dots, so a.b.xlsx gives a.b (2).xlsx. The loop only ends on a
    // free name.
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    for (int i = 2;; ++i) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(i) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void warn(QWidget *parent, const QString &text, const QString &details = QString())
{
    ui::Prompt p;
    p.text = text;
    p.details = details;
    p.icon = ui::Icon::Warning;
    ui::prompts().show(parent, p);
}

} // namespace

QString lastWorkbookFile()
{
    return lastFileSlot();
}

void setLastWorkbookFile(const QString &fileName)
{
    lastFileSlot() = fileName;
}

void setWorkbookOpener(std::function<void(const QString &)> opener)
{
    openerSlot() = std::move(opener);
    openerReplaced() = true;
}

QString workbookWriteName(const QString &chosen)
{
    // The comparison ignores case: r.XLSX stays as it is, r.Xls becomes r.Xlsx, and r.csv becomes
    // r.csv.xlsx.
    if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    if (chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return chosen + QLatin1Char('x');
    // Any other extension: the file is a workbook all the same, and it is
    // opened with the desktop's program for workbooks, never for ".exe".
    return chosen + QStringLiteral(".xlsx");
}

int ChooseWorkbook(QWidget *parent, int kind, QString *fileName)
{
    ui::Prompt ask;
    ask.kind = QStringLiteral("saveFile");
    ask.caption = workbookDialogTitle();
    // The document kind offers the Word filter instead of the workbook filter. The dialog starts
    // at the last file or, the first time, at АСУЭ.xlsx in the documents folder.
    ask.text = kind == WorkbookKindDocument ? QStringLiteral("Документ Word (*.doc)") : workbookDialogFilter();
    ask.value = lastWorkbookFile();
    if (ask.value.isEmpty())
        ask.value = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                        .filePath(QStringLiteral("АСУЭ.xlsx"));
    ask.buttons = ui::Ok | ui::Cancel;
    // A cancelled dialog or a blank name leaves result at 0, the no-file answer.
    int result = 0;
    QString name;
    if (ui::prompts().show(parent, ask) == ui::Ok && !ask.value.trimmed().isEmpty()) {
        name = workbookFileName(ask.value.trimmed(), kind);
        // For sheets, existence is checked on the name that will actually be written, so choosing
        // r.xls finds an existing r.xlsx.
        const QString written = kind == WorkbookKindSheet ? workbookWriteName(name) : name;
        if (QFileInfo::exists(written))
            result = int(WorkbookChoice::Existing);
        else
            result = ui::message(parent, QString(), workbookNotFoundQuestion(QDir::toNativeSeparators(name)),
                                 ui::Icon::Warning, ui::Yes | ui::No, ui::Yes) == ui::Yes
                ? int(WorkbookChoice::New)
                : int(WorkbookChoice::None);
    }
    // A file that does not exist is only created after the user agrees, and No counts as no file.
    if (result == int(WorkbookChoice::None))
        ui::message(parent, QString(), workbookNotChosenText(), ui::Icon::Information);
    else {
        // Only an accepted choice is remembered and handed back; otherwise *fileName is left
        // untouched.
        setLastWorkbookFile(name);
        if (fileName)
            *fileName = name;
    }
    return result;
}

bool ExportListView(QWidget *parent, const ExportList &list, bool visible, bool selectedOnly, bool showProgress,
                    const QString &title, const QString &sheetName, QString *writtenFile)
{
    // OpenWorksheet
    QString chosen;
    const int choice = ChooseWorkbook(parent, WorkbookKindSheet, &chosen);
    // A no-file choice returns false before anything is built or written.
    if (choice == int(WorkbookChoice::None))
        return false;
    QString target = workbookWriteName(chosen);
    xlsx::Workbook book;
    bool newBook = true;
    QString notReadable;
    // Existence is checked again on the written name. If the file is gone by now, a new book is
    // written under that name.
    if (choice == int(WorkbookChoice::Existing) && QFileInfo::exists(target)) {
        // The workbook is read and written back with the new sheet after
        // its own, whoever wrote it. One that cannot be read is never
        // overwritten: the sheet goes into a new file beside it.
        if (book.load(target, &notReadable)) {
            newBook = false;
        } else {
            book = xlsx::Workbook();
            // The failed load is discarded. notReadable keeps the reason and is used later only to
            // mention the unreadable file in the report.
            target = nextFreeName(target);
        }
    }
    // newSheetNumber derives the starting number from whether the book is new and how many sheets
    // it has. The loop then skips every number whose worksheetName title already exists, so an
    // existing sheet is never replaced.
    int sheetNumber = newSheetNumber(newBook, book.sheetCount());
    while (book.indexOfSheet(worksheetName(sheetName, sheetNumber)) >= 0)
        ++sheetNumber;
    const QString sheetTitle = worksheetName(sheetName, sheetNumber);

    const ExportSheetPlan plan = planExport(list.captions, list.rows, list.selected, selectedOnly, title);
    std::unique_ptr<TFcopyData> progress;
    // The progress window appears only when showProgress is set and visible is false. Its range is
    // rowCount + 1.
    if (showProgress && !visible) {
        progress = std::make_unique<TFcopyData>(parent);
        progress->Indicator->setRange(0, plan.rowCount + 1);
        progress->centreOn(list.widget);
        progress->show();
    }

    xlsx::Worksheet &sheet = book.addWorksheet(sheetTitle);
    // At least one column, so the title merge and the outline stay valid ranges even with no
    // captions.
    const int lastColumn = std::max(plan.columnCount, 1);
    if (!plan.title.isEmpty())
        sheet.merge(xlsx::Range{1, 1, 1, lastColumn}, plan.title);
    xlsx::Style header;
    header.fontName = QStringLiteral("Courier New");
    header.fontSize = 10;
    header.centre = true;
    header.box(xlsx::Border::Thin);
    int lastRowDone = -1;
    for (const ExportCell &cell : plan.cells) {
        if (cell.header) {
            sheet.setText(cell.row, cell.column, cell.text, header);
            continue;
        }
        // Numbers as numbers (they can be summed), dates as dates.
        const ExportValue v = exportValue(cell.text);
        xlsx::Style style;
        style.numberFormat = v.numberFormat;
        // exportValue decides the type: a Double is written as a number and a QDateTime as a date,
        // both with the returned number format. Anything else is written as the cell text.
        if (v.value.typeId() == QMetaType::Double)
            sheet.setNumber(cell.row, cell.column, v.value.toDouble(), style);
        else if (v.value.typeId() == QMetaType::QDateTime)
            sheet.setDate(cell.row, cell.column, v.value.toDateTime(), style);
        else
            sheet.setText(cell.row, cell.column, cell.text, style);
        if (progress && cell.row != lastRowDone) {
            lastRowDone = cell.row;
            // done counts data rows from 0. With headerRow 2, data row 3 gives 0 and row 103 gives
            // 100. Several cells share a row, so the bar moves once per row.
            const int done = cell.row - plan.headerRow - 1;
            progress->Indicator->setValue(done);
            // the window repaints and its button answers every 100 rows;
            // a cancelled export writes nothing
            if (done % 100 == 0) {
                QCoreApplication::processEvents();
                // Returning here leaves the book unsaved, and the unique_ptr closes the progress
                // window.
                if (progress->cancelled())
                    return false;
            }
        }
    }
    // Draws a medium border around the header row and all data rows together.
    sheet.outline(xlsx::Range{plan.headerRow, 1, plan.headerRow + plan.rowCount, lastColumn}, xlsx::Border::Medium);
    sheet.autoFitColumns();
    // The progress window is closed before the save and before any message.
    progress.reset();

    // FinishWorkbook: the file is written in any case.
    QString error;
    // A failed save shows the target and the writer's error text and returns false; *writtenFile
    // stays unset.
    if (!book.save(target, &error)) {
        warn(parent, workbookBusyText(QDir::toNativeSeparators(target)), error);
        return false;
    }
    if (writtenFile)
        *writtenFile = target;
    if (visible)
        reportWritten(parent, target, sheetTitle, notReadable.isEmpty() ? QString() : workbookWriteName(chosen));
    return true;
}

void reportWritten(QWidget *parent, const QString &file, const QString &sheet, const QString &unreadable)
{
    QString text;
    // The note about the unreadable file comes first, followed by the sheet and the file written.
    if (!unreadable.isEmpty())
        text = QStringLiteral("Файл %1 не является книгой Excel (.xlsx) и не изменён.\n")
                   .arg(QDir::toNativeSeparators(unreadable));
    text += QStringLiteral("Таблица записана на лист «%1» файла\n%2").arg(sheet, QDir::toNativeSeparators(file));
    ui::Prompt p;
    p.text = text;
    p.icon = ui::Icon::Information;
    p.buttons = ui::Yes | ui::No | ui::Cancel;
    p.defaultButton = ui::Yes;
    p.buttonTexts = {{ui::Yes, QStringLiteral("Открыть файл")},
                     {ui::No, QStringLiteral("Открыть папку")},
                     {ui::Cancel, QStringLiteral("Закрыть")}};
    const int answer = ui::prompts().show(parent, p);
    // Yes opens the file and No opens its folder; Cancel or closing the prompt does nothing more.
    if (answer != ui::Yes && answer != ui::No)
        return;
    const QString path = answer == ui::Yes ? file : QFileInfo(file).absolutePath();
    // A replaced opener is always used. The default opener is used only when the desktop can open
    // files; otherwise the user is shown the file's path.
    if (!openerReplaced() && !desktopCanOpen()) {
        ui::message(parent, QString(),
                    QStringLiteral("Нет программы, которая открыла бы %1.\nФайл: %2")
                        .arg(answer == ui::Yes ? QStringLiteral("этот файл") : QStringLiteral("папку"),
                             QDir::toNativeSeparators(file)),
                    ui::Icon::Warning);
        return;
    }
    // An empty opener set through setWorkbookOpener makes this step do nothing.
    if (openerSlot())
        openerSlot()(path);
}

} // namespace monitor
