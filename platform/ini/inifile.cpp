#include "platform/ini/inifile.h"

#include "platform/ini/cp1251.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

// File format, as the Windows profile functions read and write it:
//  - "[Name]" starts a section; blanks around the name are dropped and
//    anything after "]" is ignored;
//  - "Key=Value": the key is the text before the first "=", the value all
//    after it (further "=" included); blanks (space, tab) around both are
//    dropped, and one pair of matching quotes around the value as well;
//  - lines starting with ";" and lines without "=" are kept as they are
//    but carry no value;
//  - names compare case-insensitively; the first section and the first key
//    of a name win, as in Windows.
// Lines are written back in their order with CRLF line ends; new keys go
// after the last key of their section, new sections at the end.
//
// Encoding: a file with a UTF-8 BOM, or one that is valid UTF-8 with
// non-ASCII text, is read and written back as UTF-8 (BOM kept). Anything
// else is Windows-1251, the ANSI code page the Windows profile functions
// use. A new or plain ASCII file is written in Windows-1251 while all of
// its text fits; text outside that code page switches the file to UTF-8
// with BOM, rather than losing characters. A BOM is always followed by a
// line of its own, so that an ANSI reader sees it as a junk line and not
// as part of the first section name.

namespace ini {

namespace {

enum class Encoding { Ansi, Utf8, Utf8Bom };

struct Line {
    bool entry = false;
    QString key;     // entry: the key as written
    QString value;   // entry: the value, trimmed and unquoted
    QString raw;     // other lines: the text as read
};

struct Section {
    QString name;    // empty for the lines before the first section
    bool header = false;
    QList<Line> lines;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == u'"' || f == u'\'') && v.back() == f)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

// A line break inside a value would start a new line of the file.
QString oneLine(QString v)
{
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

struct IniFile::Impl {
    QString path;
    Encoding encoding = Encoding::Ansi;
    mutable bool modified = false;
    QList<Section> sections;         // sections[0]: the lines before the first header

    Impl() { sections.append(Section{}); }

    const Section *findSection(const QString &name) const
    {
        for (const Section &s : sections)
            if (s.header && sameName(s.name, name))
                return &s;
        return nullptr;
    }
    Section *findSection(const QString &name)
    {
        return const_cast<Section *>(std::as_const(*this).findSection(name));
    }
    static const Line *findKey(const Section &s, const QString &key)
    {
        for (const Line &l : s.lines)
            if (l.entry && sameName(l.key, key))
                return &l;
        return nullptr;
    }
    const Line *find(const QString &section, const QString &key) const
    {
        const Section *s = findSection(section);
        return s ? findKey(*s, key) : nullptr;
    }

    void parse(const QString &text);
    QString compose() const;
};

void IniFile::Impl::parse(const QString &text)
{
    sections.clear();
    sections.append(Section{});
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            pos = end + 2;
        else
            pos = end + 1;

        const QString trimmed = trimBlanks(line);
        if (trimmed.startsWith(u'[')) {
            Section s;
            s.header = true;
            const qsizetype close = trimmed.indexOf(u']');
            s.name = trimBlanks(QStringView(trimmed).mid(1, close < 0 ? -1 : close - 1));
            sections.append(s);
            continue;
        }
        Line l;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (!trimmed.startsWith(u';') && eq > 0) {
            l.entry = true;
            l.key = trimBlanks(QStringView(trimmed).left(eq));
            l.value = unquote(trimBlanks(QStringView(trimmed).mid(eq + 1)));
        } else {
            l.raw = line.toString();
        }
        sections.last().lines.append(l);
    }
}

QString IniFile::Impl::compose() const
{
    QString out;
    for (const Section &s : sections) {
        if (s.header)
            out += u'[' + s.name + u"]\r\n";
        for (const Line &l : s.lines) {
            if (l.entry)
                out += l.key + u'=' + l.value + u"\r\n";
            else
                out += l.raw + u"\r\n";
        }
    }
    return out;
}

IniFile::IniFile(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
    load();
}

IniFile::~IniFile() = default;

QString IniFile::path() const
{
    return d->path;
}

bool IniFile::load()
{
    d->sections.clear();
    d->sections.append(Section{});
    d->encoding = Encoding::Ansi;
    d->modified = false;

    QFile f(d->path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();

    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d->encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (isAscii(bytes)) {
        text = QString::fromLatin1(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(bytes);
        if (!utf8.hasError()) {
            d->encoding = Encoding::Utf8;
            text = asUtf8;
        } else {
            text = decodeCp1251(bytes);
        }
    }
    d->parse(text);
    return true;
}

bool IniFile::save() const
{
    QString text = d->compose();
    QByteArray bytes;
    Encoding enc = d->encoding;
    if (enc == Encoding::Ansi && !fitsCp1251(text))
        enc = Encoding::Utf8Bom;
    switch (enc) {
    case Encoding::Ansi:
        bytes = encodeCp1251(text);
        break;
    case Encoding::Utf8:
        bytes = text.toUtf8();
        break;
    case Encoding::Utf8Bom:
        if (!text.startsWith(u"\r\n"))
            text.prepend(u"\r\n");
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    }
    QSaveFile f(d->path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    if (!f.commit())
        return false;
    d->modified = false;
    return true;
}

bool IniFile::modified() const
{
    return d->modified;
}

bool IniFile::sectionExists(const QString &section) const
{
    return d->findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return d->find(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : d->sections) {
        if (!s.header)
            continue;
        bool seen = false;
        for (const QString &o : out)
            seen = seen || sameName(o, s.name);
        if (!seen)
            out.append(s.name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const Section *s = d->findSection(section);
    if (!s)
        return out;
    for (const Line &l : s->lines) {
        if (!l.entry)
            continue;
        bool seen = false;
        for (const QString &o : out)
            seen = seen || sameName(o, l.key);
        if (!seen)
            out.append(l.key);
    }
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Line *l = d->find(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Line *l = d->find(section, key);
    if (!l)
        return def;
    QString v = l->value;
    bool neg = false;
    if (v.startsWith(u'-') || v.startsWith(u'+')) {
        neg = v.front() == u'-';
        v.remove(0, 1);
    }
    int base = 10;
    if (v.startsWith(u'$')) {
        base = 16;
        v.remove(0, 1);
    } else if (v.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        v.remove(0, 2);
    }
    if (v.isEmpty())
        return def;
    for (QChar c : v)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) || c.unicode() > 127)
            return def;
    bool ok = false;
    const qint64 x = v.toLongLong(&ok, base);
    if (!ok)
        return def;
    const qint64 r = neg ? -x : x;
    if (base == 10 && (r < INT_MIN || r > INT_MAX))
        return def;
    if (base == 16 && x > 0xFFFFFFFFLL)
        return def;
    return static_cast<int>(static_cast<quint32>(r));
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    d->modified = true;
    Section *s = d->findSection(section);
    if (!s) {
        Section ns;
        ns.header = true;
        ns.name = section;
        // a blank line before a new section, unless the file is empty
        Section &last = d->sections.last();
        const bool empty = d->sections.size() == 1 && last.lines.isEmpty();
        if (!empty && (last.lines.isEmpty() || last.lines.last().entry
                       || !trimBlanks(last.lines.last().raw).isEmpty())) {
            Line blank;
            last.lines.append(blank);
        }
        d->sections.append(ns);
        s = &d->sections.last();
    }
    for (Line &l : s->lines) {
        if (l.entry && sameName(l.key, key)) {
            l.value = oneLine(value);
            return;
        }
    }
    Line nl;
    nl.entry = true;
    nl.key = key;
    nl.value = oneLine(value);
    qsizetype at = 0;
    for (qsizetype i = 0; i < s->lines.size(); ++i)
        if (s->lines[i].entry)
            at = i + 1;
    s->lines.insert(at, nl);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = d->findSection(section);
    if (!s)
        return;
    d->modified = d->modified || Impl::findKey(*s, key) != nullptr;
    s->lines.removeIf([&](const Line &l) { return l.entry && sameName(l.key, key); });
}

void IniFile::eraseSection(const QString &section)
{
    if (d->sections.removeIf([&](const Section &s) { return s.header && sameName(s.name, section); }) > 0)
        d->modified = true;
}

} // namespace ini
