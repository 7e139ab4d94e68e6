// Reading an .xlsx workbook back: the zip package (stored or deflated
// members), the sheet list, shared strings, which cell styles are dates,
// and each sheet's cells, merged ranges and column widths. Formatting other
// than dates is not kept: what comes back is the data.

#include "platform/xlsx/workbook.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>

#include <zlib.h>

#include <cmath>

namespace xlsx {
namespace {

// Reads a little-endian 32-bit value. A read out of range gives 0, so a truncated archive fails a
// signature check instead of reading past the buffer.
quint32 le32(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The 16-bit counterpart of le32, also giving 0 for reads out of range.
quint16 le16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// The members of a zip archive held in memory.
class ZipArchive {
public:
    // Only the central directory is read here; read() locates and inflates members on demand.
    bool open(const QByteArray &data)
    {
        m_data = data;
        // End of central directory: 22 bytes plus a comment of up to 64 KiB.
        qsizetype eocd = -1;
        // Scans backwards for the end-of-central-directory signature, starting at the last place
        // the 22-byte record fits and going at most 65535 bytes further back. The first hit from
        // the end is taken.
        for (qsizetype i = data.size() - 22; i >= 0 && i >= data.size() - 22 - 65535; --i)
            if (le32(data, i) == 0x06054b50u) {
                eocd = i;
                break;
            }
        if (eocd < 0)
            return false;
        // Offset 10 of the record holds the total entry count and offset 16 the start of the
        // central directory. An offset that does not point at a central header fails the check
        // below.
        const int entries = le16(data, eocd + 10);
        qsizetype at = le32(data, eocd + 16);
        for (int n = 0; n < entries; ++n) {
            // Every central directory header starts with this signature, and any mismatch rejects
            // the whole archive.
            if (le32(data, at) != 0x02014b50u)
                return false;
            Entry e;
            // These are the fixed central-header offsets: method at 10, compressed and
            // uncompressed sizes at 20 and 24, name, extra and comment lengths at 28–32, local
            // header offset at 42, and the name at 46.
            e.method = le16(data, at + 10);
            e.compressed = le32(data, at + 20);
            e.size = le32(data, at + 24);
            const int nameLength = le16(data, at + 28);
            const int extraLength = le16(data, at + 30);
            const int commentLength = le16(data, at + 32);
            e.localHeader = le32(data, at + 42);
            const QString name = QString::fromUtf8(data.mid(at + 46, nameLength));
            // A repeated name keeps the later entry.
            m_entries.insert(name, e);
            at += 46 + nameLength + extraLength + commentLength;
        }
        // An archive without members counts as not opened.
        return !m_entries.isEmpty();
    }

    bool contains(const QString &name) const { return m_entries.contains(name); }

    // The member's bytes; false when missing or unreadable.
    bool read(const QString &name, QByteArray &out) const
    {
        const auto it = m_entries.constFind(name);
        if (it == m_entries.cend())
            return false;
        const qsizetype h = it->localHeader;
        if (le32(m_data, h) != 0x04034b50u)
            return false;
        // The data follows the 30-byte local header and its own name and extra fields, whose
        // lengths can differ from the central copies.
        const qsizetype start = h + 30 + le16(m_data, h + 26) + le16(m_data, h + 28);
        if (start < 0 || start + qsizetype(it->compressed) > m_data.size())
            return false;
        const QByteArray raw = m_data.mid(start, it->compressed);
        // Method 0 is stored: the raw bytes are the member itself.
        if (it->method == 0) {
            out = raw;
            return true;
        }
        // Only deflate (8) is accepted. A member declaring more than 512 MiB is refused before its
        // size is allocated.
        if (it->method != 8 || it->size > 512u * 1024u * 1024u)
            return false;
        out.resize(qsizetype(it->size));
        z_stream z{};
        // Negative window bits select raw deflate, since zip members carry no zlib header.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        z.avail_in = uInt(raw.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        // A single call is given the whole input and an output buffer of exactly the declared
        // size. Success needs both the stream's end and exactly that many bytes produced.
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        return r == Z_STREAM_END && z.total_out == it->size;
    }

private:
    struct Entry {
        int method = 0;
        quint32 compressed = 0;
        quint32 size = 0;
        quint32 localHeader = 0;
    };
    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

// "B12" -> row 12, column 2.
bool cellRef(QStringView ref, int &row, int &column)
{
    // Letters form a base-26 number with A as 1, so "AB" is 1 × 26 + 2 = 28; lower case is
    // upper-cased. Anything left after the digits, or a missing letter or digit part, fails the
    // reference.
    row = column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    for (; i < ref.size() && ref[i].isDigit(); ++i)
        row = row * 10 + (ref[i].unicode() - '0');
    return i == ref.size() && row > 0 && column > 0;
}

// Whether a number format shows a date or time.
bool isDateFormat(int id, const QString &code)
{
    // Built-in number format ids 14–22 and 45–47 are date and time formats in the spreadsheet
    // standard, whatever code is stored for them.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    if (code.isEmpty())
        return false;
    QString plain = code;
    // Quoted literals, bracketed parts and escaped characters are removed before searching for
    // date letters. So "[Red]0" is not a date, while "[h]:mm" still is, through its "mm".
    plain.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    return plain.contains(QRegularExpression(QStringLiteral("[dDmMyYhHsS]")));
}

QDateTime fromSerial(double serial)
{
    // Day zero of the 1900 date system: serial 1.5 is 1899-12-31 12:00. Rounding to whole
    // milliseconds keeps binary fractions from shaving a millisecond off.
    const QDateTime day0(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    return day0.addMSecs(ms);
}

QString resolveTarget(const QString &target)
{
    // An absolute target starts at the package root; a relative one is resolved against xl/. So
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../x.xml" becomes "x.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// All text of the element the reader stands on (rich text runs joined,
// phonetic runs left out).
QString elementText(QXmlStreamReader &x)
{
    QString out;
    // The depth counts the element already entered. The loop stops on its matching end element and
    // leaves the reader there, so callers go on after it.
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            // Characters are skipped from an rPh start until an rPh end.
            if (x.name() == QLatin1String("rPh"))
                phonetic = true;
        } else if (x.isEndElement()) {
            --depth;
            if (x.name() == QLatin1String("rPh"))
                phonetic = false;
        } else if (x.isCharacters() && !phonetic) {
            out += x.text();
        }
    }
    return out;
}

} // namespace

bool Workbook::load(const QString &fileName, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не удалось открыть файл %1").arg(QDir::toNativeSeparators(fileName)));
    ZipArchive zip;
    // readAll loads the whole file into memory, and the archive keeps those bytes for later reads.
    if (!zip.open(f.readAll()) || !zip.contains(QStringLiteral("xl/workbook.xml")))
        return fail(QStringLiteral("Файл %1 не является книгой .xlsx").arg(QDir::toNativeSeparators(fileName)));

    QByteArray bytes;
    // Relationship id -> member.
    QHash<QString, QString> targets;
    // Without relationships, targets stays empty and every sheet read below fails.
    if (zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), bytes)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship"))
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(),
                               resolveTarget(x.attributes().value(QLatin1String("Target")).toString()));
        }
    }
    QStringList shared;
    // Shared strings are optional; without them, or with an index out of range, an "s" cell reads
    // as an empty text.
    if (zip.read(QStringLiteral("xl/sharedStrings.xml"), bytes)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            x.readNext();
            // Each si element is one shared string, indexed in the order it appears.
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << elementText(x);
        }
    }
    // Cell style index -> shows a date.
    QList<bool> dateStyle;
    if (zip.read(QStringLiteral("xl/styles.xml"), bytes)) {
        QHash<int, QString> codes;
        QXmlStreamReader x(bytes);
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            // Relies on numFmt entries preceding cellXfs, as the schema orders them, so the codes
            // are known when the xf entries are read.
            if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
                codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                             x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.isStartElement() && x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
                // The nth xf inside cellXfs is cell style n; xf entries outside cellXfs are not
                // counted.
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                dateStyle << isDateFormat(id, codes.value(id));
            }
        }
    }

    QList<Worksheet> sheets;
    // The contains() check above only confirmed the member exists; it is read only now.
    if (!zip.read(QStringLiteral("xl/workbook.xml"), bytes))
        return fail(QStringLiteral("Файл %1 повреждён").arg(QDir::toNativeSeparators(fileName)));
    {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("sheet"))
                continue;
            const QString name = x.attributes().value(QLatin1String("name")).toString();
            QString rid;
            // The relationship id is matched by its local name, whatever namespace prefix it
            // carries.
            for (const QXmlStreamAttribute &a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            Worksheet sheet(name);
            QByteArray sheetBytes;
            // A sheet without a known relationship gets an empty member name, which read() does
            // not find, so the load fails.
            if (!zip.read(targets.value(rid), sheetBytes))
                return fail(QStringLiteral("Лист \"%1\" книги %2 не читается").arg(name, QDir::toNativeSeparators(fileName)));
            QXmlStreamReader s(sheetBytes);
            while (!s.atEnd()) {
                s.readNext();
                if (!s.isStartElement())
                    continue;
                if (s.name() == QLatin1String("c")) {
                    int row = 0, column = 0;
                    // A cell without a valid reference is skipped. Its children are then walked by
                    // the outer loop, which only acts on c, mergeCell and col.
                    if (!cellRef(s.attributes().value(QLatin1String("r")), row, column))
                        continue;
                    const QString type = s.attributes().value(QLatin1String("t")).toString();
                    // A missing s attribute reads as 0, the first cell style.
                    const int style = s.attributes().value(QLatin1String("s")).toInt();
                    QString value;
                    bool haveValue = false;
                    // the cell's children: v, is, f
                    while (!s.atEnd()) {
                        s.readNext();
                        if (s.isEndElement() && s.name() == QLatin1String("c"))
                            break;
                        if (s.isStartElement() && (s.name() == QLatin1String("v") || s.name() == QLatin1String("is"))) {
                            value = elementText(s);
                            haveValue = true;
                        }
                    }
                    if (!haveValue)
                        continue;
                    // An s value is an index into the shared strings. inlineStr, str and e values
                    // are kept as text as they stand.
                    if (type == QLatin1String("s"))
                        sheet.setText(row, column, shared.value(value.toInt()));
                    else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")
                             || type == QLatin1String("e"))
                        sheet.setText(row, column, value);
                    else {
                        bool ok = false;
                        // Any other type, including none, is read as a number; a value that does
                        // not parse is kept as text.
                        const double d = value.toDouble(&ok);
                        if (!ok)
                            sheet.setText(row, column, value);
                        else if (type != QLatin1String("b") && dateStyle.value(style))
                            sheet.setDate(row, column, fromSerial(d));
                        else
                            sheet.setNumber(row, column, d);
                    }
                } else if (s.name() == QLatin1String("mergeCell")) {
                    const QString ref = s.attributes().value(QLatin1String("ref")).toString();
                    Range r;
                    // Both halves of a reference such as "A1:C2" must parse. The merged text is
                    // copied from the range's first cell as already read from the sheet's c
                    // elements, and that cell also stays in the sheet.
                    if (cellRef(QStringView(ref).left(ref.indexOf(QLatin1Char(':'))), r.firstRow, r.firstColumn)
                        && cellRef(QStringView(ref).mid(ref.indexOf(QLatin1Char(':')) + 1), r.lastRow, r.lastColumn))
                        sheet.merge(r, sheet.cell(r.firstRow, r.firstColumn).value.toString());
                } else if (s.name() == QLatin1String("col")) {
                    const int min = s.attributes().value(QLatin1String("min")).toInt();
                    // A span is capped at 1025 columns from min, so a col element covering a huge
                    // range does not set a width for every column; a zero or missing width sets
                    // nothing.
                    const int max = std::min(s.attributes().value(QLatin1String("max")).toInt(), min + 1024);
                    const double width = s.attributes().value(QLatin1String("width")).toDouble();
                    for (int c = min; c >= 1 && c <= max && width > 0; ++c)
                        sheet.setColumnWidth(c, width);
                }
            }
            // A parse error in any sheet fails the whole load.
            if (s.hasError())
                return fail(QStringLiteral("Лист \"%1\" книги %2 повреждён").arg(name, QDir::toNativeSeparators(fileName)));
            sheets << sheet;
        }
        // A workbook listing no sheet counts as damaged.
        if (x.hasError() || sheets.isEmpty())
            return fail(QStringLiteral("Файл %1 повреждён").arg(QDir::toNativeSeparators(fileName)));
    }
    // This workbook's sheets are replaced only here, after every sheet was read, so a failure
    // anywhere above leaves them unchanged.
    m_sheets = sheets;
    return true;
}

} // namespace xlsx
