/*
 * Stores report settings as one '~'-separated string and reads them back. It also expands title
 * and footer placeholders and maps list image indexes to signal kinds. It builds the report
 * window's SQL texts and error messages, and loads and saves the graph print options in an ini
 * section. buildReportSettings and parseReportSettings are the two directions of the same layout:
 * five font records, then the title length, then the title and footer joined together.
 */
#include "monitor/reportsettings.h"

#include "platform/ini/inifile.h"

#include <QtCore/QFileInfo>

namespace monitor {

QString defaultTitleTemplate()
{
    return QStringLiteral("[Name]");
}

QString defaultFooterTemplate()
{
    return QStringLiteral("[Date] [Time]                     Исполнитель [UserName]");
}

QString buildReportSettings(const ReportSettings &settings)
{
    const QChar sep = QLatin1Char('~');
    QString out;
    for (const ReportFont &f : settings.fonts) {
        // "~" would break the record; font names never hold it.
        QString name = f.name.left(ReportFontNameMax);
        // Replacing '~' with a blank keeps every font record at exactly five fields, so the
        // parser's token count stays aligned.
        name.replace(sep, QLatin1Char(' '));
        out += sep + name + sep + QString::number(f.size) + sep + QString::number(f.style) + sep
            + QString::number(f.color) + sep + QString::number(f.alignment);
    }
    // The title and footer are joined without a separator, and only the stored length tells them
    // apart. For example, title "[Name]" and footer "X" give "~6~[Name]X".
    out += sep + QString::number(settings.title.size()) + sep + settings.title + settings.footer;
    return out;
}

namespace {

// ExtractToken: the text before the first separator; false when there is none.
bool takeToken(QString &source, QString *token)
{
    const qsizetype at = source.indexOf(QLatin1Char('~'));
    if (at < 0)
        return false;
    *token = source.left(at);
    // The separator is consumed with the token, so the next call starts at the following field.
    source.remove(0, at + 1);
    return true;
}

bool takeNumber(QString &source, int *value)
{
    QString token;
    if (!takeToken(source, &token))
        return false;
    bool ok = false;
    *value = token.trimmed().toInt(&ok);
    return ok;
}

} // namespace

SettingsParse parseReportSettings(const QString &docum, ReportSettings *out, QString *error)
{
    QString text = docum;
    const qsizetype first = text.indexOf(QLatin1Char('~'));
    // Only the leading '~' is removed, so each field, the first included, ends at the next '~'.
    // The remainder after the title length keeps any '~' it holds.
    if (first >= 0)
        text.remove(first, 1);
    // A string that held nothing but a single '~' also counts as empty.
    if (text.isEmpty())
        return SettingsParse::Empty;

    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        return SettingsParse::Invalid;
    };
    // Fields are read into a local copy, so a failure partway through leaves *out untouched.
    ReportSettings read;
    for (int area = 0; area < ReportAreaCount; ++area) {
        ReportFont &f = read.fonts[area];
        if (!takeToken(text, &f.name))
            return fail(QStringLiteral("font %1: no name").arg(area + 1));
        if (!takeNumber(text, &f.size) || !takeNumber(text, &f.style) || !takeNumber(text, &f.color)
            || !takeNumber(text, &f.alignment))
            return fail(QStringLiteral("font %1: not a number").arg(area + 1));
    }
    int titleLength = 0;
    if (!takeNumber(text, &titleLength) || titleLength < 0)
        return fail(QStringLiteral("title length"));
    read.title = text.left(titleLength);
    // A length larger than the rest of the text puts all of it into the title and leaves the
    // footer empty.
    read.footer = text.mid(qMin<qsizetype>(titleLength, text.size()));
    if (out)
        *out = read;
    return SettingsParse::Applied;
}

int alignmentIndex(int code)
{
    const int index = code - 8;
    // For example, 9 gives 1 and 10 gives 2, while 7 or 11 give 0.
    return (index >= 0 && index <= 2) ? index : 0;
}

int alignmentCode(int radioIndex)
{
    return radioIndex + 8;
}

QString shortDateText(const QDateTime &now)
{
    return now.toString(QStringLiteral("dd.MM.yyyy"));
}

QString shortTimeText(const QDateTime &now)
{
    return now.toString(QStringLiteral("hh:mm"));
}

namespace {

QString expand(QString text, const QString &emptied, const QString &name, const QString &userName,
               const QDateTime &now)
{
    // The placeholder passed in is removed first: [InfoData] for titles and [StatData] for
    // footers.
    text.replace(emptied, QString());
    text.replace(QStringLiteral("[Date]"), shortDateText(now));
    text.replace(QStringLiteral("[Time]"), shortTimeText(now));
    text.replace(QStringLiteral("[UserName]"), userName);
    text.replace(QStringLiteral("[Name]"), name);
    return text;
}

} // namespace

QString expandTitle(const QString &titleTemplate, const QString &name, const QString &userName, const QDateTime &now)
{
    return expand(titleTemplate, QStringLiteral("[InfoData]"), name, userName, now);
}

QString expandFooter(const QString &footerTemplate, const QString &name, const QString &userName,
                     const QDateTime &now)
{
    return expand(footerTemplate, QStringLiteral("[StatData]"), name, userName, now);
}

QString signalKindByImage(int imageIndex)
{
    // Indexes 0, 1, 6, above 11 and below 0 have no kind and give an empty string.
    switch (imageIndex) {
    case 2: return QStringLiteral("ТС");
    case 3: return QStringLiteral("ТИ");
    case 4: return QStringLiteral("Сч");
    case 5: return QStringLiteral("ТУ");
    case 7: return QStringLiteral("Об");
    case 8: return QStringLiteral("Ин");
    case 9: return QStringLiteral("Ср");
    case 10: return QStringLiteral("Рс");
    case 11: return QStringLiteral("Сл");
    default: return QString();
    }
}

QList<int> printedColumns(const QList<bool> &ticked)
{
    QList<int> out;
    for (int i = 0; i < ticked.size(); ++i)
        if (ticked.at(i))
            out << i;
    return out;
}

QString reportTemplateSql(int kind)
{
    // The number is written into the SQL text itself, whereas the settings string is bound as :S
    // by the insert.
    return QStringLiteral("SELECT DOCUM FROM REPORT_PRINT WHERE DOCN=") + QString::number(kind);
}

QString reportSettingsSql(int number)
{
    return QStringLiteral("SELECT DOCUM FROM PRINTTITLE WHERE DOCN =") + QString::number(number);
}

QString reportSettingsDeleteSql(int number)
{
    return QStringLiteral("DELETE FROM PRINTTITLE WHERE DOCN =") + QString::number(number);
}

QString reportSettingsInsertSql(int number)
{
    return QStringLiteral("INSERT INTO PRINTTITLE(DOCN,DOCUM) ") + QStringLiteral("VALUES(") + QString::number(number)
        + QStringLiteral(",:S)");
}

QString reportReadErrorText(const QString &error)
{
    return QStringLiteral("Не смогли прочитать старые утановки для печати ") + error;
}

QString reportWriteErrorText(const QString &error)
{
    return QStringLiteral("Не смогли запомнить новые уcтановки для печати ") + error;
}

QString reportTemplateMissingText()
{
    return QStringLiteral("Нет в базе FreeReport Stream образца");
}

QString graphOptionsSection(const QString &executableName, int reportNumber)
{
    // ChangeFileExt on the file name only: a dot in a folder name is no extension.
    QString name = executableName;
    // Both '/' and '\\' count as folder separators. For example, "C:/a.b/monitor.exe" with 502
    // gives "monitor.502", and a name without a dot keeps its whole text.
    const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name + QLatin1Char('.') + QString::number(reportNumber);
}

void GraphPrintOptions::load(const ini::IniFile &file, const QString &section)
{
    for (int i = 0; i < int(penWidths.size()); ++i)
        penWidths[i] = file.readInteger(section, QStringLiteral("Pen_Width%1").arg(i + 1), 3);
    printColor = file.readBool(section, QStringLiteral("Print_Color"), true);
    widthMm = file.readInteger(section, QStringLiteral("seWidth"), 240);
    heightMm = file.readInteger(section, QStringLiteral("seHeight"), 170);
}

void GraphPrintOptions::save(ini::IniFile &file, const QString &section) const
{
    for (int i = 0; i < int(penWidths.size()); ++i)
        file.writeInteger(section, QStringLiteral("Pen_Width%1").arg(i + 1), penWidths[i]);
    file.writeBool(section, QStringLiteral("Print_Color"), printColor);
    file.writeInteger(section, QStringLiteral("seWidth"), widthMm);
    file.writeInteger(section, QStringLiteral("seHeight"), heightMm);
}

} // namespace monitor
