#pragma once
// Columns of a data grid: which field a column shows, how it is shown and
// edited, and the lookup lists that show a name for a stored key.

#include "platform/db/db.h"
#include "platform/ui/searchcombo.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <functional>
#include <memory>
#include <optional>

namespace grid {

enum class Kind {
    Text,       // free text, maxLength characters at most when set
    Integer,    // whole number
    Number,     // number with "." as decimal separator
    Date,       // dd.mm.yyyy
    DateTime,   // dd.mm.yyyy hh:nn:ss
    Time,       // a time of day kept in a date field, shown hh:nn:ss
    Check,      // 'T' / 'F' flag shown as a check box
    Lookup,     // stores a key, shows the name from a lookup list
    Password,   // never shown in clear, never printed; can be set
    Blank,      // a column without a field (always empty)
};

// Rows of a statement giving a name to each key. Keys compare by value
// (1 and 1.0 are the same key).
class LookupList {
public:
    LookupList(const QString &sql, const QString &keyField, const QString &displayField);

    QString sql;
    QString keyField;
    QString displayField;
    // Runs after every load, for names shown differently from how they
    // are stored (the list may call setItems).
    std::function<void(LookupList &)> afterLoad;
    // For lists too long to read whole (a name per device of a large
    // installation): load() reads nothing, a shown row's name is read by
    // its key when first needed, and the whole list only when an editor
    // asks for it (count, key, name, indexOfKey). A list with afterLoad
    // reads by key only through nameByKey, which gives the name shown for a
    // key as afterLoad would (nullopt: no such key).
    bool byKey = false;
    std::function<std::optional<QString>(db::Session &, const QVariant &key)> nameByKey;
    // For lists too long to offer whole (a million points): with byKey,
    // the editor is a search list (ui::TSearchComboBox) offering the rows
    // that match what the operator types, and the whole list is never
    // read. The search shows its own errors.
    std::function<ui::SearchResult(db::Session &, const QString &typed)> search;
    bool searchable() const { return byKey && bool(search); }
    QString searchHint;       // the editor's tool tip: what may be typed
    QString searchMoreText;   // the editor's last item when more match (empty: the default)
    // The rows matching the typed text (searchable lists; empty otherwise).
    ui::SearchResult find(const QString &typed) const;

    void load(db::Session &session);   // throws db::DbError
    void close();
    bool isLoaded() const { return m_loaded; }

    int count() const { ensureWhole(); return int(m_keys.size()); }
    QVariant key(int i) const { ensureWhole(); return m_keys.value(i); }
    QString name(int i) const { ensureWhole(); return m_names.value(i); }
    int indexOfKey(const QVariant &key) const;   // -1 when absent
    // The list has the key; a list read by key asks for that key alone.
    bool holds(const QVariant &key) const;
    QString nameOf(const QVariant &key) const;   // empty when absent
    // Fills the list directly (tests, fixed lists).
    void setItems(const QVariantList &keys, const QStringList &names);

    static QString keyText(const QVariant &key);

private:
    void readWhole(db::Session &session);
    void ensureWhole() const;

    db::Session *m_session = nullptr;   // byKey: where names are read
    bool m_whole = false;               // byKey: the whole list was read
    mutable QHash<QString, QString> m_byKey;   // byKey: names read so far (empty: none)
    mutable QSet<QString> m_absent;            // byKey: keys read and not found
    QVector<QVariant> m_keys;
    QStringList m_names;
    QHash<QString, int> m_index;
    bool m_loaded = false;
};

struct Column {
    QString field;        // the row field the column shows and edits (upper case)
    QString title;        // "Group|Column" gives a multi-level title
    Kind kind = Kind::Text;
    bool readOnly = false;
    bool required = false;   // a post needs a value here
    int maxLength = 0;
    int width = 0;           // pixels; 0 = fitted to the title
    std::shared_ptr<LookupList> lookup;   // Kind::Lookup
    // Lookup columns: only keys of the list may be stored.
    bool limitToList = true;
    // Number columns: the smallest and largest value accepted (both
    // included; an unset end is open). The grid model narrows them to the
    // table column's declared precision when it opens.
    std::optional<double> minimum;
    std::optional<double> maximum;

    static Column text(const QString &field, const QString &title, int maxLength = 0);
    static Column integer(const QString &field, const QString &title);
    static Column number(const QString &field, const QString &title);
    static Column date(const QString &field, const QString &title);
    static Column dateTime(const QString &field, const QString &title);
    static Column time(const QString &field, const QString &title);
    static Column check(const QString &field, const QString &title);
    static Column lookupOf(const QString &field, const QString &title, std::shared_ptr<LookupList> list);
    static Column password(const QString &field, const QString &title, int maxLength = 0);
    static Column blank(const QString &title);

    Column &setReadOnly(bool on = true) { readOnly = on; return *this; }
    Column &setRequired(bool on = true) { required = on; return *this; }
    Column &setWidth(int w) { width = w; return *this; }
    Column &setRange(double min, double max) { minimum = min; maximum = max; return *this; }
    // Counts, time-outs, intervals, addresses: never below zero.
    Column &setNonNegative() { minimum = 0.0; return *this; }

    bool isDateKind() const { return kind == Kind::Date || kind == Kind::DateTime || kind == Kind::Time; }
    bool isSecret() const { return kind == Kind::Password; }
};

// The text a cell shows for a stored value (lookup names resolved,
// passwords masked, check columns empty).
QString displayText(const Column &column, const QVariant &value);
// Text that a passwords cell shows for a set password.
inline const QString MaskedPassword = QStringLiteral("********");

// Turns what an editor hands over (text, number, date, time, key) into the
// value to store. On failure returns false and a message for the user.
bool parseInput(const Column &column, const QVariant &input, QVariant &out, QString &error);

// The column's title as one line ("Group. Column").
QString plainTitle(const Column &column);
// The message that names the values a number column accepts.
QString rangeMessage(const Column &column);
// The range a declared type allows ("NUMBER(5,2)": -999.99 .. 999.99);
// false when the type sets no precision.
bool declaredRange(const QString &declaredType, double &limit);

// Time-of-day values are stored on Oracle's day zero, 30.12.1899.
QDateTime timeOfDay(const QTime &t);

// The levels of a multi-level title.
QStringList titleLevels(const QString &title);

} // namespace grid
