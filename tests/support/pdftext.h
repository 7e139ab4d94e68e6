#pragma once
// Reading a PDF back with poppler-utils (tools/setup.sh installs them):
//
//     const QString all = pdfText(file);        // every page, layout kept
//     const QString second = pdfText(file, 2);  // page 2 only
//     QCOMPARE(pdfPageCount(file), 3);
//     pdfToPng(file, dir + "/page");            // page-1.png, page-2.png, ...
//
// Each returns an empty text / 0 / false when the tool is missing or fails.

#include <QtCore/QString>

QString pdfText(const QString &pdfFile, int page = 0);
int pdfPageCount(const QString &pdfFile);
bool pdfToPng(const QString &pdfFile, const QString &prefix, int dpi = 60);
// Collapses runs of blanks to one, so texts can be compared across columns.
QString squeezeBlanks(const QString &text);
