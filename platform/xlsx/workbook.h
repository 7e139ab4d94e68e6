#pragma once
// A small spreadsheet writer: a workbook of named worksheets whose cells hold
// texts, numbers or dates with a simple style (font, bold, centring, cell
// borders), merged ranges, outlined ranges and column widths. The whole
// workbook is kept in memory and written as one .xlsx file by save().
// Rows and columns are 1-based, as a spreadsheet user counts them.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace xlsx {

enum class Border { None = 0, Thin = 1, Medium = 2 };

struct Style {
    QString fontName;          // empty: the default font
    QString numberFormat;      // empty: general; dates "dd.mm.yyyy hh:mm:ss"
    double fontSize = 0;       // 0: the default size
    bool bold = false;
    bool centre = false;       // horizontally and vertically centred
    Border left = Border::None, top = Border::None, right = Border::None, bottom = Border::None;
    void box(Border b) { left = top = right = bottom = b; }
    friend bool operator==(const Style &, const Style &) = default;
};

struct Cell {
    QVariant value;            // QString, double or QDateTime
    Style style;
};

struct Range {
    int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
    friend bool operator==(const Range &, const Range &) = default;
};

class Worksheet {
public:
    explicit Worksheet(const QString &name) : m_name(name) {}
    QString name() const { return m_name; }

    void setText(int row, int column, const QString &text, const Style &style = {});
    void setNumber(int row, int column, double value, const Style &style = {});
    void setDate(int row, int column, const QDateTime &value, const Style &style = {});
    // A cell not written reads as an empty value with the default style.
    Cell cell(int row, int column) const;
    int lastRow() const;       // 0 when the sheet is empty
    int lastColumn() const;

    void merge(const Range &range, const QString &text, const Style &style = {});
    QList<QPair<Range, Cell>> merges() const { return m_merges; }
    // Draws the four outer edges of the range; edges of cells inside keep
    // their own borders.
    void outline(const Range &range, Border border);
    QList<QPair<Range, Border>> outlines() const { return m_outlines; }
    // The style a cell is written with: its own plus the outlines it touches.
    Style effectiveStyle(int row, int column) const;

    void setColumnWidth(int column, double width);   // in characters
    double columnWidth(int column) const;            // 0: default width
    // Sets the width of every used column to fit its widest cell (merged
    // ranges are not measured).
    void autoFitColumns();

private:
    QString m_name;
    QMap<QPair<int, int>, Cell> m_cells;
    QList<QPair<Range, Cell>> m_merges;
    QList<QPair<Range, Border>> m_outlines;
    QMap<int, double> m_widths;
};

class Workbook {
public:
    Workbook() = default;
    Workbook(const Workbook &) = default;
    Workbook &operator=(const Workbook &) = default;

    Worksheet &addWorksheet(const QString &name);
    QList<Worksheet> &worksheets() { return m_sheets; }
    const QList<Worksheet> &worksheets() const { return m_sheets; }
    int sheetCount() const { return int(m_sheets.size()); }

    // Writes the workbook to fileName; false with a readable reason in
    // *error when the file cannot be written or a sheet name is refused.
    bool save(const QString &fileName, QString *error = nullptr) const;
    // Reads an .xlsx workbook, replacing this one's sheets: each sheet's
    // texts, numbers and dates (cells whose number format shows a date),
    // merged ranges and column widths; fonts, borders and other formatting
    // are not kept. False with a readable reason when the file is not a
    // readable .xlsx workbook (this workbook is then unchanged).
    bool load(const QString &fileName, QString *error = nullptr);
    // The index of the sheet of that name, -1 when absent.
    int indexOfSheet(const QString &name) const;

private:
    QList<Worksheet> m_sheets;
};

} // namespace xlsx
