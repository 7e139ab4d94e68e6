/*
 * Keeps each worksheet's cells, merges, outlines and widths in maps and lists keyed by 1-based
 * positions. When built with libxlsxwriter, save() walks every sheet's used rectangle and writes
 * each cell with its effective style, then the merged ranges, then the column widths. A cache
 * creates one format per distinct style. The file is written under a temporary name and renamed
 * over the target only after the library has closed it without error. Without the library, save()
 * always fails with a message.
 */
#include "platform/xlsx/workbook.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>

#ifdef ZOLV_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace xlsx {

void Worksheet::setText(int row, int column, const QString &text, const Style &style)
{
    // Writing the same position again replaces the cell, value and style together.
    m_cells.insert({row, column}, Cell{QVariant(text), style});
}

void Worksheet::setNumber(int row, int column, double value, const Style &style)
{
    m_cells.insert({row, column}, Cell{QVariant(value), style});
}

void Worksheet::setDate(int row, int column, const QDateTime &value, const Style &style)
{
    m_cells.insert({row, column}, Cell{QVariant(value), style});
}

Cell Worksheet::cell(int row, int column) const
{
    // A missing position yields a default Cell: an invalid QVariant and Style{}.
    return m_cells.value({row, column});
}

int Worksheet::lastRow() const
{
    // Starting at 0 makes an empty sheet report 0, so save() writes no rows. Merged ranges count
    // even where no cell lies that far: a merge reaching row 5 over cells up to row 3 gives 5.
    int last = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        last = std::max(last, it.key().first);
    for (const auto &m : m_merges)
        last = std::max(last, m.first.lastRow);
    return last;
}

int Worksheet::lastColumn() const
{
    int last = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        last = std::max(last, it.key().second);
    for (const auto &m : m_merges)
        last = std::max(last, m.first.lastColumn);
    return last;
}

void Worksheet::merge(const Range &range, const QString &text, const Style &style)
{
    // Merges are only listed; overlaps with each other or with written cells are not checked.
    m_merges.append({range, Cell{QVariant(text), style}});
}

void Worksheet::outline(const Range &range, Border border)
{
    m_outlines.append({range, border});
}

Style Worksheet::effectiveStyle(int row, int column) const
{
    Style s = cell(row, column).style;
    // Each outline containing the cell overrides only the edges that lie on the range's border,
    // and a later outline wins over an earlier one on the same edge. With A1:C3 outlined thin, B1
    // gets a thin top, C2 a thin right, and B2 keeps its own borders.
    for (const auto &[r, b] : m_outlines) {
        if (row < r.firstRow || row > r.lastRow || column < r.firstColumn || column > r.lastColumn)
            continue;
        if (column == r.firstColumn)
            s.left = b;
        if (column == r.lastColumn)
            s.right = b;
        if (row == r.firstRow)
            s.top = b;
        if (row == r.lastRow)
            s.bottom = b;
    }
    return s;
}

void Worksheet::setColumnWidth(int column, double width)
{
    m_widths.insert(column, width);
}

double Worksheet::columnWidth(int column) const
{
    // Returns 0 both for columns never set and for a width set to 0; save() skips both.
    return m_widths.value(column, 0);
}

namespace {

QString displayText(const QVariant &v)
{
    // The same field layout as the date number format save() applies, so autofit measures 19
    // characters for a date.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // Fifteen significant digits, so 0.1 is measured as "0.1" and not as a long binary expansion.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

void Worksheet::autoFitColumns()
{
    QMap<int, double> widths;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const QString text = displayText(it.value().value);
        qsizetype longest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            longest = std::max(longest, line.size());
        // a little room for the cell margins and a bold or larger font
        double w = double(longest) * (it.value().style.bold ? 1.1 : 1.0) + 1.5;
        if (it.value().style.fontSize > 11)
            w *= it.value().style.fontSize / 11.0;
        // The widest cell of each column wins. Merged texts live in m_merges, not m_cells, so they
        // are not measured.
        widths[it.key().second] = std::max(widths.value(it.key().second, 0.0), w);
    }
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        m_widths.insert(it.key(), std::min(it.value(), 255.0));
}

int Workbook::indexOfSheet(const QString &name) const
{
    // The comparison ignores case, and the first match wins.
    for (int i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Worksheet &Workbook::addWorksheet(const QString &name)
{
    m_sheets.append(Worksheet(name));
    // The reference points into m_sheets; a later addWorksheet that reallocates the list
    // invalidates it.
    return m_sheets.last();
}

#ifdef ZOLV_HAVE_XLSXWRITER
namespace {

uint8_t lxwBorder(Border b)
{
    // Any other value falls through to no border.
    switch (b) {
    case Border::Thin: return LXW_BORDER_THIN;
    case Border::Medium: return LXW_BORDER_MEDIUM;
    case Border::None: break;
    }
    return LXW_BORDER_NONE;
}

class FormatCache {
public:
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}
    lxw_format *get(const Style &s, bool date)
    {
        // A non-date cell with the default style needs no format; nullptr makes the library use
        // its default.
        if (s == Style{} && !date)
            return nullptr;
        // The key holds every Style field plus the date flag, so equal styles share one format.
        // The flag is needed because a date cell without a numberFormat gets the date format.
        const QString key = s.fontName + QLatin1Char('|') + QString::number(s.fontSize) + QLatin1Char('|')
            + QString::number(s.bold) + QString::number(s.centre) + QString::number(int(s.left))
            + QString::number(int(s.top)) + QString::number(int(s.right)) + QString::number(int(s.bottom))
            + QString::number(date) + QLatin1Char('|') + s.numberFormat;
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_wb);
        if (!s.fontName.isEmpty())
            format_set_font_name(f, s.fontName.toUtf8().constData());
        if (s.fontSize > 0)
            format_set_font_size(f, s.fontSize);
        if (s.bold)
            format_set_bold(f);
        if (s.centre) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        // Borders are set even when None, which is the library's own default.
        format_set_left(f, lxwBorder(s.left));
        format_set_top(f, lxwBorder(s.top));
        format_set_right(f, lxwBorder(s.right));
        format_set_bottom(f, lxwBorder(s.bottom));
        if (!s.numberFormat.isEmpty())
            format_set_num_format(f, s.numberFormat.toUtf8().constData());
        else if (date)
            format_set_num_format(f, "dd.mm.yyyy hh:mm:ss");
        // The formats belong to the library workbook and are released with it by workbook_close.
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_wb;
    QHash<QString, lxw_format *> m_formats;
};

lxw_error writeCell(lxw_worksheet *ws, int row, int column, const QVariant &v, FormatCache &formats,
                    const Style &style)
{
    // The model counts from 1, libxlsxwriter from 0.
    const auto r = lxw_row_t(row - 1);
    const auto c = lxw_col_t(column - 1);
    // An invalid date falls through; its toString() is empty, so it is written as a blank cell.
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
        const QDateTime d = v.toDateTime();
        // Milliseconds become the fraction of the seconds field.
        lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                        d.time().second() + d.time().msec() / 1000.0};
        return worksheet_write_datetime(ws, r, c, &dt, formats.get(style, true));
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return worksheet_write_number(ws, r, c, v.toDouble(), formats.get(style, false));
    const QString text = v.toString();
    // An empty or invalid value keeps only its format, such as an empty cell on an outline's
    // border.
    if (text.isEmpty())
        return worksheet_write_blank(ws, r, c, formats.get(style, false));
    return worksheet_write_string(ws, r, c, text.toUtf8().constData(), formats.get(style, false));
}

} // namespace

bool Workbook::save(const QString &fileName, QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The library reports a file it cannot create only when closing, after
    // all the work; check the directory first for a clear reason.
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        return fail(QStringLiteral("Папка %1 не существует").arg(QDir::toNativeSeparators(info.absolutePath())));

    // Written beside the target and moved over it only when complete, so a
    // failure never leaves a half-written or destroyed workbook behind.
    const QString partial = fileName + QStringLiteral(".~part");
    const QByteArray path = QFile::encodeName(partial);
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb)
        return fail(QStringLiteral("Не удалось создать книгу %1").arg(QDir::toNativeSeparators(fileName)));
    FormatCache formats(wb);
    bool ok = true;
    QString why;
    for (const Worksheet &sheet : m_sheets) {
        const QByteArray name = sheet.name().toUtf8();
        // A sheet without a name lets the library choose one; a name the library refuses gives
        // null.
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            ok = false;
            why = QStringLiteral("Недопустимое имя листа \"%1\"").arg(sheet.name());
            break;
        }
        const int rows = sheet.lastRow();
        const int columns = sheet.lastColumn();
        // every cell that has a value or a border of an outline
        for (int r = 1; r <= rows && ok; ++r) {
            for (int c = 1; c <= columns; ++c) {
                const Cell cell = sheet.cell(r, c);
                const Style style = sheet.effectiveStyle(r, c);
                // Cells with neither a value nor a style are skipped.
                if (!cell.value.isValid() && style == Style{})
                    continue;
                if (lxw_error e = writeCell(ws, r, c, cell.value, formats, style); e != LXW_NO_ERROR) {
                    ok = false;
                    why = QString::fromUtf8(lxw_strerror(e));
                    break;
                }
            }
        }
        // Merges are written after the cells; the library puts the merged text into the range's
        // first cell.
        for (const auto &[range, cell] : sheet.merges()) {
            if (!ok)
                break;
            const QByteArray text = cell.value.toString().toUtf8();
            lxw_error e = worksheet_merge_range(ws, lxw_row_t(range.firstRow - 1), lxw_col_t(range.firstColumn - 1),
                                                lxw_row_t(range.lastRow - 1), lxw_col_t(range.lastColumn - 1),
                                                text.constData(), formats.get(cell.style, false));
            if (e != LXW_NO_ERROR) {
                ok = false;
                why = QString::fromUtf8(lxw_strerror(e));
            }
        }
        // Only columns up to lastColumn() get a width; a width set beyond the last used column is
        // not written.
        for (int c = 1; c <= columns && ok; ++c)
            if (double w = sheet.columnWidth(c); w > 0)
                worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), w, nullptr);
        if (!ok)
            break;
    }
    // Called on failure too, so the library's memory is freed before the partial file is removed.
    const lxw_error closed = workbook_close(wb);   // writes the file and frees wb
    if (!ok || closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        if (!ok)
            return fail(why);
        return fail(QStringLiteral("Не удалось записать файл %1: %2")
                        .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(lxw_strerror(closed))));
    }
    // A directory at the target, an old file that cannot be removed, or a failed rename all fail.
    // QFile::rename does not overwrite an existing file, which is why the old file is removed
    // first.
    if (QFileInfo(fileName).isDir() || (QFileInfo::exists(fileName) && !QFile::remove(fileName))
        || !QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        return fail(QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(fileName)));
    }
    return true;
}
#else
// Built without libxlsxwriter: saving is refused with a message and no file is touched.
bool Workbook::save(const QString &fileName, QString *error) const
{
    Q_UNUSED(fileName);
    if (error)
        *error = QStringLiteral("Запись книг не поддерживается этой сборкой");
    return false;
}
#endif

} // namespace xlsx
