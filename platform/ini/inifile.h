#pragma once
// Windows initialisation files ("[Section]" / "Key=Value"), read and written
// the way the Windows installations of the client do: keys and values are
// plain text (no escaping, no extra sections), section and key names match
// case-insensitively, text is read as UTF-8 (with or without BOM) or, when
// it is not valid UTF-8, as Windows-1251. Files are written with CRLF in
// the encoding they were read in; new and plain-ASCII files in Windows-1251
// (what the Windows profile functions read) unless their text does not
// fit, then in UTF-8 with a BOM on a line of its own. Changes are kept in
// memory until save().

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace ini {

class IniFile {
public:
    explicit IniFile(const QString &path);
    ~IniFile();

    QString path() const;
    bool load();                 // false when the file is missing or unreadable (then empty)
    bool save() const;           // writes the whole file; false on failure
    bool modified() const;       // changed since the last load or save

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;   // def when not a number
    bool readBool(const QString &section, const QString &key, bool def) const;    // "0" false, other numbers true

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);      // "1" / "0"
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ini
