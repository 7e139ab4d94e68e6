/*
 * Runs the poppler command-line tools as child processes and turns their standard output into
 * text, a page count or PNG files. All of them go through run, which counts a timeout, a crash or
 * a non-zero exit as failure. Callers then get an empty string, 0 or false.
 */
#include "pdftext.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {

bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program cannot start, so a missing tool ends up
    // here too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

QString pdfText(const QString &pdfFile, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The trailing "-" makes pdftotext write to standard output rather than to a file.
    args << pdfFile << QStringLiteral("-");
    QByteArray out;
    return run(QStringLiteral("pdftotext"), args, &out) ? QString::fromUtf8(out) : QString();
}

int pdfPageCount(const QString &pdfFile)
{
    QByteArray out;
    if (!run(QStringLiteral("pdfinfo"), {pdfFile}, &out))
        return 0;
    // The pattern matches the start of any line of pdfinfo's report. For example, "Pages:
    // 3" gives 3. No such line gives 0.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = pages.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool pdfToPng(const QString &pdfFile, const QString &prefix, int dpi)
{
    return run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                            pdfFile, prefix});
}

QString squeezeBlanks(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QString s = text;
    s.replace(blanks, QStringLiteral(" "));
    return s;
}
