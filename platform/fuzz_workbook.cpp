// Fuzz target for the workbook reader (libFuzzer). Build: configure with
// -DZOLV_FUZZ=ON (clang) and build target fuzz_workbook. The export reads
// back whatever workbook the user points it at, whoever wrote it.
//
// The first byte chooses the shape of the input: even, the rest is the
// file as it is (the zip container under attack); odd, the rest is split at
// the byte 0x1E into the workbook's parts (workbook, its relations, shared
// strings, styles, first sheet), packed into a valid stored zip, so that
// the XML readers get the input. Either way: a refused file says why and
// leaves the workbook as it was; an accepted one is written out and read
// back to the same texts.

#include "platform/xlsx/workbook.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// A zip archive of stored (uncompressed) members.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &members)
{
    QByteArray out, central;
    for (const auto &[name, body] : members) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50u);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
        put32(out, crc), put32(out, quint32(body.size())), put32(out, quint32(body.size()));
        put16(out, quint16(name.size())), put16(out, 0);
        out.append(name).append(body);

        put32(central, 0x02014b50u);
        put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put16(central, 0),
            put16(central, 0);
        put32(central, crc), put32(central, quint32(body.size())), put32(central, quint32(body.size()));
        put16(central, quint16(name.size())), put16(central, 0), put16(central, 0), put16(central, 0),
            put16(central, 0);
        put32(central, 0), put32(central, offset);
        central.append(name);
    }
    const quint32 centralAt = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50u);
    put16(out, 0), put16(out, 0), put16(out, quint16(members.size())), put16(out, quint16(members.size()));
    put32(out, quint32(central.size())), put32(out, centralAt), put16(out, 0);
    return out;
}

QList<QStringList> texts(const xlsx::Workbook &w)
{
    QList<QStringList> out;
    for (const xlsx::Worksheet &s : w.worksheets()) {
        // A cell may sit anywhere on a sheet of a million rows: compare the
        // extent, the top-left corner and the last cell.
        QStringList sheet{s.name(), QString::number(s.lastRow()), QString::number(s.lastColumn())};
        for (int r = 1; r <= std::min(s.lastRow(), 40); ++r)
            for (int c = 1; c <= std::min(s.lastColumn(), 40); ++c)
                sheet.append(s.cell(r, c).value.toString());
        sheet.append(s.cell(s.lastRow(), s.lastColumn()).value.toString());
        out.append(sheet);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QByteArray file;
    if (data[0] % 2 == 0) {
        file = rest;
    } else {
        static const QByteArray names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                           "xl/styles.xml", "xl/worksheets/sheet1.xml"};
        const QList<QByteArray> parts = rest.split('\x1e');
        QList<QPair<QByteArray, QByteArray>> members;
        for (int i = 0; i < parts.size() && i < 5; ++i)
            members.append({names[i], parts[i]});
        file = storedZip(members);
    }

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.xlsx"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(file);
    }
    xlsx::Workbook book;
    book.addWorksheet(QStringLiteral("Kept"));
    QString error;
    if (!book.load(path, &error)) {
        if (error.isEmpty() || book.sheetCount() != 1 || book.worksheets().first().name() != QLatin1String("Kept"))
            std::abort();
        return 0;
    }
    // Written back, the workbook reads as the same texts (sheets whose names
    // the writer refuses are not written; then there is nothing to compare).
    const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
    if (!book.save(copy))
        return 0;
    xlsx::Workbook again;
    if (!again.load(copy, &error) || texts(again) != texts(book))
        std::abort();
    return 0;
}
