/*
 * Converts report templates to and from JSON text. parseTemplate parses the text and walks it down
 * through readTemplate, readBand, readObject, readStyle and readFont. Each step checks the types
 * and ranges of its keys and throws a Fault naming the JSON path of the first bad value;
 * parseTemplate catches it and turns it into an error message. Keys left out keep the defaults
 * passed in or set by the types. templateText builds the same structure in the other direction
 * with objectJson and fontJson, and the name tables translate enum values to the words of the
 * format both ways.
 */
#include "platform/report/reporttemplate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QPageSize>

#include <stdexcept>

namespace report {

// Written as the "format" key of every template; readTemplate refuses any other value.
QString formatName()
{
    return QStringLiteral("zolv-report");
}

QFont FontSpec::font() const
{
    QFont f(family);
    // A size of zero or below gives a 10 point font.
    f.setPointSizeF(size > 0 ? size : 10);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QPageLayout ReportTemplate::pageLayout() const
{
    return QPageLayout(QPageSize(pageSize), orientation, marginsMm, QPageLayout::Millimeter);
}

// Returns the first band of that type. readTemplate refuses a second band of one type, so a parsed
// template holds at most one. The pointer points into bands, so changing that list can leave it
// dangling.
const Band *ReportTemplate::band(BandType type) const
{
    for (const Band &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

namespace {

// The message is "path: what", for example "template.bands[2].band: …", so the user sees where in
// the JSON the problem sits.
struct Fault : std::runtime_error {
    Fault(const QString &path, const QString &what)
        : std::runtime_error(QString(path + QStringLiteral(": ") + what).toStdString())
    {
    }
};

// fromName and toName share these tables. toName falls back to the first entry, so the entry order
// sets the fallback name.
const std::pair<BandType, const char *> kBandNames[] = {
    {BandType::PageHeader, "pageHeader"},   {BandType::ReportTitle, "reportTitle"},
    {BandType::MasterData, "masterData"},   {BandType::ReportSummary, "reportSummary"},
    {BandType::PageFooter, "pageFooter"},
};
const std::pair<ObjectType, const char *> kObjectNames[] = {
    {ObjectType::Text, "text"}, {ObjectType::Picture, "picture"},
    {ObjectType::Field, "field"}, {ObjectType::Cells, "cells"},
};
// An alignment that is not exactly one of these flags, such as AlignLeft | AlignVCenter, is
// written as "left" by toName.
const std::pair<Qt::Alignment, const char *> kAlignNames[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"},
};
const std::pair<QPageSize::PageSizeId, const char *> kPageNames[] = {
    {QPageSize::A3, "A3"}, {QPageSize::A4, "A4"}, {QPageSize::A5, "A5"},
    {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"},
};

// Does a linear search by exact, case-sensitive name. An unknown name throws with the whole list,
// for example "\"B5\" is none of A3, A4, A5, Letter, Legal".
template <typename E, size_t N>
E fromName(const std::pair<E, const char *> (&table)[N], const QString &name, const QString &path)
{
    for (const auto &[value, text] : table)
        if (name == QLatin1String(text))
            return value;
    QStringList known;
    for (const auto &entry : table)
        known << QLatin1String(entry.second);
    throw Fault(path, QStringLiteral("\"%1\" is none of %2").arg(name, known.join(QStringLiteral(", "))));
}

// A value missing from the table gives the first entry's name, so the text written is always one
// that fromName accepts.
template <typename E, size_t N>
QString toName(const std::pair<E, const char *> (&table)[N], E value)
{
    for (const auto &[v, text] : table)
        if (v == value)
            return QLatin1String(text);
    return QLatin1String(table[0].second);
}

QJsonObject objectAt(const QJsonValue &v, const QString &path)
{
    if (!v.isObject())
        throw Fault(path, QStringLiteral("an object is expected"));
    return v.toObject();
}

// A missing key returns the fallback without the range check. A present value must be a JSON
// number within min and max inclusive, and the default range is 0 to 1000.
double numberAt(const QJsonObject &o, const char *key, double fallback, const QString &path, double min = 0,
                double max = 1000)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || v.toDouble() < min || v.toDouble() > max)
        throw Fault(path + QLatin1Char('.') + QLatin1String(key),
                    QStringLiteral("a number from %1 to %2 is expected").arg(min).arg(max));
    return v.toDouble();
}

bool boolAt(const QJsonObject &o, const char *key, bool fallback, const QString &path)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        throw Fault(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("true or false is expected"));
    return v.toBool();
}

// An explicit empty string reads the same as a missing key, and callers treat empty as "not
// given".
QString stringAt(const QJsonObject &o, const char *key, const QString &path, const QString &fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        throw Fault(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("a text is expected"));
    return v.toString();
}

// Starts from f and overrides only the keys present, so a header font can inherit everything it
// does not name from the body font.
FontSpec readFont(const QJsonValue &v, const QString &path, FontSpec f = {})
{
    if (v.isUndefined())
        return f;
    const QJsonObject o = objectAt(v, path);
    f.family = stringAt(o, "family", path, f.family);
    f.size = numberAt(o, "size", f.size, path, 1, 200);
    f.bold = boolAt(o, "bold", f.bold, path);
    f.italic = boolAt(o, "italic", f.italic, path);
    f.underline = boolAt(o, "underline", f.underline, path);
    // An empty or missing colour keeps f.color. Any other text must be a name or hex code that
    // QColor::fromString accepts.
    const QString color = stringAt(o, "color", path);
    if (!color.isEmpty()) {
        const QColor c = QColor::fromString(color);
        if (!c.isValid())
            throw Fault(path + QStringLiteral(".color"), QStringLiteral("\"%1\" is no colour").arg(color));
        f.color = c;
    }
    return f;
}

TextStyle readStyle(const QJsonObject &o, const char *fontKey, const char *alignKey, const QString &path,
                    const TextStyle &fallback = {})
{
    TextStyle s = fallback;
    s.font = readFont(o.value(QLatin1String(fontKey)), path + QLatin1Char('.') + QLatin1String(fontKey), s.font);
    // An empty or missing alignment keeps the fallback's alignment.
    const QString align = stringAt(o, alignKey, path);
    if (!align.isEmpty())
        s.align = fromName(kAlignNames, align, path + QLatin1Char('.') + QLatin1String(alignKey));
    return s;
}

ReportObject readObject(const QJsonValue &v, const QString &path, BandType band)
{
    const QJsonObject o = objectAt(v, path);
    ReportObject r;
    r.type = fromName(kObjectNames, stringAt(o, "type", path), path + QStringLiteral(".type"));
    const bool tableObject = r.type == ObjectType::Field || r.type == ObjectType::Cells;
    // The rule works both ways: field and cells objects may sit only in masterData, and masterData
    // accepts nothing else.
    if (tableObject != (band == BandType::MasterData))
        throw Fault(path + QStringLiteral(".type"),
                    tableObject ? QStringLiteral("field and cells objects belong to the masterData band")
                                : QStringLiteral("the masterData band holds only field and cells objects"));
    r.text = stringAt(o, "text", path);
    r.field = stringAt(o, "field", path);
    // Picture, field and cells objects draw from the data by field, so only text objects may leave
    // it out.
    if (r.type != ObjectType::Text && r.field.isEmpty())
        throw Fault(path + QStringLiteral(".field"), QStringLiteral("the object needs a field"));
    r.role = stringAt(o, "role", path);
    r.style = readStyle(o, "font", "align", path);
    // The default header style is the object's own style, made bold and centred. It is also stored
    // on text and picture objects, where nothing overrides it.
    TextStyle headerFallback = r.style;
    headerFallback.font.bold = true;
    headerFallback.align = Qt::AlignHCenter;
    r.headerStyle = headerFallback;
    // The header, the frame and hiding empty columns belong to table
    // objects; on a text or picture they mean nothing and are not read.
    if (tableObject) {
        r.headerRole = stringAt(o, "headerRole", path);
        r.headerStyle = readStyle(o, "headerFont", "headerAlign", path, headerFallback);
        r.frame = boolAt(o, "frame", false, path);
    }
    if (r.type == ObjectType::Field)
        r.hideEmpty = boolAt(o, "hideEmpty", false, path);
    return r;
}

// headerRows is cut to an int, so 2.7 becomes 2, and it must lie from 0 to 10. repeatHeader
// defaults to true. Missing objects give an empty band, because toArray on an undefined value
// returns an empty array.
Band readBand(const QJsonValue &v, const QString &path)
{
    const QJsonObject o = objectAt(v, path);
    Band b;
    b.type = fromName(kBandNames, stringAt(o, "band", path), path + QStringLiteral(".band"));
    b.spaceAfterMm = numberAt(o, "spaceAfter", 0, path, 0, 500);
    b.headerRows = int(numberAt(o, "headerRows", 1, path, 0, 10));
    b.repeatHeader = boolAt(o, "repeatHeader", true, path);
    const QJsonValue objects = o.value(QStringLiteral("objects"));
    if (!objects.isUndefined() && !objects.isArray())
        throw Fault(path + QStringLiteral(".objects"), QStringLiteral("a list is expected"));
    const QJsonArray list = objects.toArray();
    for (int i = 0; i < list.size(); ++i)
        b.objects << readObject(list.at(i), path + QStringLiteral(".objects[%1]").arg(i), b.type);
    return b;
}

ReportTemplate readTemplate(const QJsonObject &root)
{
    const QString path = QStringLiteral("template");
    if (stringAt(root, "format", path) != formatName())
        throw Fault(path + QStringLiteral(".format"), QStringLiteral("\"%1\" is expected").arg(formatName()));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be a number of at least 1. Versions above kFormatVersion are refused so
    // that newer templates are not read in part.
    if (!version.isDouble() || version.toDouble() < 1)
        throw Fault(path + QStringLiteral(".version"), QStringLiteral("a version number is expected"));
    if (version.toInt() > kFormatVersion)
        throw Fault(path + QStringLiteral(".version"),
                    QStringLiteral("version %1 is newer than this program reads (%2)")
                        .arg(version.toInt())
                        .arg(kFormatVersion));
    ReportTemplate t;
    t.name = stringAt(root, "name", path);
    // Without a "page" object, the page size, orientation and margins keep the ReportTemplate
    // defaults.
    const QJsonValue pageValue = root.value(QStringLiteral("page"));
    if (!pageValue.isUndefined()) {
        const QString pagePath = path + QStringLiteral(".page");
        const QJsonObject page = objectAt(pageValue, pagePath);
        const QString size = stringAt(page, "size", pagePath);
        if (!size.isEmpty())
            t.pageSize = fromName(kPageNames, size, pagePath + QStringLiteral(".size"));
        const QString orientation = stringAt(page, "orientation", pagePath);
        // Only "landscape" changes the orientation. "portrait" and an empty value both leave the
        // default in place.
        if (orientation == QLatin1String("landscape"))
            t.orientation = QPageLayout::Landscape;
        else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
            throw Fault(pagePath + QStringLiteral(".orientation"), QStringLiteral("portrait or landscape is expected"));
        const QJsonValue margins = page.value(QStringLiteral("margins"));
        if (!margins.isUndefined()) {
            const QString mPath = pagePath + QStringLiteral(".margins");
            const QJsonObject m = objectAt(margins, mPath);
            // Each side is from 0 to 100 mm, and a side left out keeps its current value.
            t.marginsMm = QMarginsF(numberAt(m, "left", t.marginsMm.left(), mPath, 0, 100),
                                    numberAt(m, "top", t.marginsMm.top(), mPath, 0, 100),
                                    numberAt(m, "right", t.marginsMm.right(), mPath, 0, 100),
                                    numberAt(m, "bottom", t.marginsMm.bottom(), mPath, 0, 100));
        }
    }
    const QJsonValue bands = root.value(QStringLiteral("bands"));
    // The bands list is required, though it may be empty.
    if (!bands.isArray())
        throw Fault(path + QStringLiteral(".bands"), QStringLiteral("a list of bands is expected"));
    const QJsonArray list = bands.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QString bandPath = path + QStringLiteral(".bands[%1]").arg(i);
        Band b = readBand(list.at(i), bandPath);
        // The check runs before the band is appended, so it finds only earlier bands of the same
        // type.
        if (t.band(b.type))
            throw Fault(bandPath, QStringLiteral("a second %1 band").arg(bandTypeName(b.type)));
        t.bands << b;
    }
    return t;
}

// Family and size are always written. bold, italic and underline are written only when true, and
// the colour only when it is not black; readFont treats a missing key as keeping its fallback.
QJsonObject fontJson(const FontSpec &f)
{
    QJsonObject o{{QStringLiteral("family"), f.family}, {QStringLiteral("size"), f.size}};
    if (f.bold)
        o.insert(QStringLiteral("bold"), true);
    if (f.italic)
        o.insert(QStringLiteral("italic"), true);
    if (f.underline)
        o.insert(QStringLiteral("underline"), true);
    if (f.color != QColor(Qt::black))
        o.insert(QStringLiteral("color"), f.color.name());
    return o;
}

QJsonObject objectJson(const ReportObject &r)
{
    QJsonObject o{{QStringLiteral("type"), objectTypeName(r.type)}};
    if (!r.text.isEmpty())
        o.insert(QStringLiteral("text"), r.text);
    if (!r.field.isEmpty())
        o.insert(QStringLiteral("field"), r.field);
    if (!r.role.isEmpty())
        o.insert(QStringLiteral("role"), r.role);
    // Font and alignment are always written. The header keys and frame are written only for table
    // objects, and hideEmpty only for field objects, matching the keys readObject reads.
    o.insert(QStringLiteral("font"), fontJson(r.style.font));
    o.insert(QStringLiteral("align"), toName(kAlignNames, r.style.align));
    if (r.type == ObjectType::Field || r.type == ObjectType::Cells) {
        if (!r.headerRole.isEmpty())
            o.insert(QStringLiteral("headerRole"), r.headerRole);
        o.insert(QStringLiteral("headerFont"), fontJson(r.headerStyle.font));
        o.insert(QStringLiteral("headerAlign"), toName(kAlignNames, r.headerStyle.align));
        o.insert(QStringLiteral("frame"), r.frame);
    }
    if (r.type == ObjectType::Field)
        o.insert(QStringLiteral("hideEmpty"), r.hideEmpty);
    return o;
}

} // namespace

QString bandTypeName(BandType type)
{
    return toName(kBandNames, type);
}

QString objectTypeName(ObjectType type)
{
    return toName(kObjectNames, type);
}

// JSON syntax errors are reported by character offset, for example "character 57: …". out is
// written only on success, and out and error may each be null.
bool parseTemplate(const QString &text, ReportTemplate *out, QString *error)
{
    QJsonParseError jsonError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &jsonError);
    try {
        if (jsonError.error != QJsonParseError::NoError)
            throw Fault(QStringLiteral("character %1").arg(jsonError.offset), jsonError.errorString());
        if (!doc.isObject())
            throw Fault(QStringLiteral("template"), QStringLiteral("an object is expected"));
        // Reading into a local first leaves *out unchanged when any Fault is thrown.
        ReportTemplate t = readTemplate(doc.object());
        if (out)
            *out = std::move(t);
        return true;
    } catch (const Fault &f) {
        if (error)
            *error = QString::fromStdString(f.what());
        return false;
    }
}

// The output always carries the format name, kFormatVersion, page size, orientation and all four
// margins. spaceAfter is written only when positive, and headerRows and repeatHeader only for the
// masterData band. The JSON is indented and returned as text decoded from UTF-8.
QString templateText(const ReportTemplate &t)
{
    QJsonObject margins{{QStringLiteral("left"), t.marginsMm.left()},
                        {QStringLiteral("top"), t.marginsMm.top()},
                        {QStringLiteral("right"), t.marginsMm.right()},
                        {QStringLiteral("bottom"), t.marginsMm.bottom()}};
    QJsonObject page{{QStringLiteral("size"), toName(kPageNames, t.pageSize)},
                     {QStringLiteral("orientation"), t.orientation == QPageLayout::Landscape
                                                         ? QStringLiteral("landscape")
                                                         : QStringLiteral("portrait")},
                     {QStringLiteral("margins"), margins}};
    QJsonArray bands;
    for (const Band &b : t.bands) {
        QJsonObject o{{QStringLiteral("band"), bandTypeName(b.type)}};
        if (b.spaceAfterMm > 0)
            o.insert(QStringLiteral("spaceAfter"), b.spaceAfterMm);
        if (b.type == BandType::MasterData) {
            o.insert(QStringLiteral("headerRows"), b.headerRows);
            o.insert(QStringLiteral("repeatHeader"), b.repeatHeader);
        }
        QJsonArray objects;
        for (const ReportObject &r : b.objects)
            objects.append(objectJson(r));
        o.insert(QStringLiteral("objects"), objects);
        bands.append(o);
    }
    const QJsonObject root{{QStringLiteral("format"), formatName()},
                           {QStringLiteral("version"), kFormatVersion},
                           {QStringLiteral("name"), t.name},
                           {QStringLiteral("page"), page},
                           {QStringLiteral("bands"), bands}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace report
