/*
 * Holds the pure logic of a spreadsheet export, leaving out the automation that drives the
 * spreadsheet. It covers column letters for ranges, the workbook file name, the dialog and message
 * texts, the name and number of the new sheet, how one cell text is typed, and the cell layout.
 * planExport puts the trimmed captions in the header row and the copied rows beneath it as
 * ExportCell entries, and computes the range to border. exportValue decides for a single text
 * whether it is written as a number, a date with its display format, or text.
 */
#include "monitor/exportplan.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace monitor {

QString ColumnLetters(qint64 n)
{
    QString letters;
    while (n > 0) {
        // This is bijective base 26 with no zero digit, so 1 is taken off before each step.
        // Example: 28 gives d = 27 % 26 = 1 ("B"), then n = (28 - 1 - 1) / 26 = 1, which gives d =
        // 0 ("A"). Reversed, that is "AB".
        const qint64 d = (n - 1) % 26;
        letters.append(QChar(char16_t(u'A' + d)));
        n = (n - 1 - d) / 26;
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

QString workbookDialogTitle()
{
    return QStringLiteral("Открыть или создать файл");
}

QString workbookDialogFilter()
{
    return QStringLiteral("Книга Excel (*.xlsx)");
}

QString workbookFileName(const QString &chosen, int kind)
{
    if (chosen.isEmpty())
        return chosen;
    // The file part starts after the last "\" or "/", or at 0 when neither is present. A "." in a
    // folder name therefore does not count, so "C:\a.b\report" still gets an extension.
    const qsizetype slash = qMax(chosen.lastIndexOf(QLatin1Char('\\')), chosen.lastIndexOf(QLatin1Char('/')));
    if (chosen.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return chosen;
    return chosen + (kind == WorkbookKindDocument ? QStringLiteral(".doc") : QStringLiteral(".xlsx"));
}

QString workbookNotFoundQuestion(const QString &fileName)
{
    return QStringLiteral("Файл ") + fileName + QStringLiteral(" не найден !!!") + QStringLiteral("\n")
        + QStringLiteral("\r") + QStringLiteral("Создать новый файл под таким названием ?");
}

QString workbookNotChosenText()
{
    return QStringLiteral("Файл не задан !");
}

QString workbookBusyText(const QString &fileName)
{
    return QStringLiteral("Файл ") + fileName + QStringLiteral(" занят другим приложением !") + QStringLiteral("\n")
        + QStringLiteral("\r") + QStringLiteral("Новые данные не будут в нем сохранены !");
}

QString spreadsheetMissingText()
{
    return QStringLiteral("Возможно у Вас не установлен  или старый Excel 97  !\n\rУстановите у себя MS Office 97 - Excel !");
}

QString spreadsheetFailedText()
{
    return QStringLiteral("Возможно у Вас не установлен Excel 97 !\n\rили версия, которой Вы пользуетесь - устаревшая \n\rУстановите у себя РУССКИЙ MS Office 97 - Excel !");
}

QString worksheetName(const QString &base, int sheetNumber)
{
    return base + QLatin1Char(' ') + QString::number(sheetNumber);
}

int newSheetNumber(bool newWorkbook, int existingSheets)
{
    return newWorkbook ? 1 : existingSheets + 1;
}

ExportValue exportValue(const QString &text)
{
    // Numbers as the client shows them: "." as the separator, no group
    // separators. A leading zero ("007", a code) or more than 15 digits (a
    // serial number a spreadsheet would round) stays text.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9]\\d{0,14})(\\.\\d{1,15})?$"));
    if (number.match(text).hasMatch()) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return {d, QString()};
    }
    static const QRegularExpression date(
        QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = date.match(text);
    if (m.hasMatch()) {
        // QDate takes year, month, day, so the captures are reordered. An impossible date such as
        // 31.02.2024 gives an invalid QDate, and the text falls through to stay text.
        const QDate day(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        const bool withTime = !m.captured(4).isEmpty();
        // A missing seconds capture converts to 0, so "05.03.2024 7:30" becomes 07:30:00 with the
        // "hh:mm" format.
        const QTime time = withTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                                    : QTime(0, 0);
        if (day.isValid() && time.isValid())
            return {QDateTime(day, time),
                    !withTime                 ? QStringLiteral("dd.mm.yyyy")
                    : m.captured(6).isEmpty() ? QStringLiteral("dd.mm.yyyy hh:mm")
                                              : QStringLiteral("dd.mm.yyyy hh:mm:ss")};
    }
    return {text, QString()};
}

bool exportShowsProgress(qint64 rows, qint64 columns)
{
    // Example: 20 rows of 10 columns make 200 cells and show no progress, while 21 rows do.
    return rows * columns > 200;
}

ExportSheetPlan planExport(const QStringList &captions, const QList<QStringList> &rows, const QList<bool> &selected,
                           bool selectedOnly, const QString &title)
{
    ExportSheetPlan plan;
    plan.title = title;
    // A non-empty title takes row 1, which pushes the captions to row 2.
    plan.headerRow = title.isEmpty() ? 1 : 2;
    plan.columnCount = int(captions.size());
    for (int c = 0; c < plan.columnCount; ++c)
        plan.cells.append(ExportCell{plan.headerRow, c + 1, captions.at(c).trimmed(), true});
    int k = 0;
    for (int i = 0; i < rows.size(); ++i) {
        // With selectedOnly, a row that has no entry in selected (selected shorter than rows) is
        // skipped. k counts only copied rows, so the data rows stay contiguous.
        if (selectedOnly && !(i < selected.size() && selected.at(i)))
            continue;
        const QStringList &item = rows.at(i);
        for (int c = 0; c < plan.columnCount; ++c)
            plan.cells.append(ExportCell{plan.headerRow + 1 + k, c + 1,
                                         c < item.size() ? item.at(c).trimmed() : QString(), false});
        ++k;
    }
    plan.rowCount = k;
    // Example: a title, 3 captions and 5 copied rows give "A2:C7". With no captions, qMax keeps
    // the column at "A" rather than an empty letter.
    plan.borderRange = QStringLiteral("A") + QString::number(plan.headerRow) + QLatin1Char(':')
        + ColumnLetters(qMax(plan.columnCount, 1)) + QString::number(plan.headerRow + plan.rowCount);
    return plan;
}

} // namespace monitor
