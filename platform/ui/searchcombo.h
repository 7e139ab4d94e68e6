#pragma once
// A list to choose from among many rows (a million points) that never
// reads them all: the operator types a part of what is sought and, after a
// short pause, the list holds the rows that match, as many as the search
// reads, with a last disabled item "…" when more match. Opening the list
// before typing anything searches with an empty text (the first rows).
//
// Items carry their key as Qt::UserRole data (currentData()) and an
// optional tag as Qt::UserRole + 1. The leading items ("<Все>", an empty
// "none" item) are always listed first, and the chosen item stays listed
// while other texts are searched, so the choice changes only when the
// operator picks an item.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtWidgets/QComboBox>

#include <functional>

namespace ui {

struct SearchItem
{
    QString text;
    QVariant key;
    QVariant tag; // Qt::UserRole + 1 when valid
};

struct SearchResult
{
    QList<SearchItem> items;
    bool more = false; // more rows match than are listed
};

class TSearchComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TSearchComboBox(QWidget *parent = nullptr);

    // The rows matching the typed text (empty: the first rows). Errors
    // are the search's to show; it returns what it has.
    std::function<SearchResult(const QString &typed)> search;

    // Items listed first whatever is typed; the first one is chosen.
    void setLeadingItems(const QList<SearchItem> &items);
    // Chooses the row of the key, listing it when it is not (a value the
    // grid shows, a choice made elsewhere). No signal is emitted.
    void choose(const QVariant &key, const QString &text, const QVariant &tag = {});

    // Searches now for the text in the edit line (typing does it after
    // delayMs); the chosen item's own text counts as nothing typed.
    void searchNow();
    // Lists the rows matching the text, the typed text staying in the line.
    void searchFor(const QString &typed);
    bool hasSearched() const { return m_searched; }
    // Items that are rows found (neither leading, nor kept, nor "…").
    int foundCount() const { return m_found; }
    bool moreListed() const { return m_more; }

    int delayMs = 250;
    static const QString DefaultMoreText;
    QString moreText = DefaultMoreText;   // the last item when more match

    void showPopup() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString typedText() const;
    void ensureCompleter();
    void addRow(const SearchItem &item);

    QList<SearchItem> m_leading;
    QTimer m_timer;
    bool m_searched = false;
    bool m_filling = false;
    int m_found = 0;
    bool m_more = false;
};

} // namespace ui
