/*
 * Provides an editable combo box that fills its list from a search callback. Typing restarts a
 * single-shot timer, and searchNow then runs search on the trimmed typed text. searchFor rebuilds
 * the rows as the leading items, then the current choice if it would otherwise be lost, then the
 * results, then a disabled "more" row when the result says there are more. choose selects a row by
 * key or inserts one, and leaving the box puts the choice's text back in the line.
 */
#include "platform/ui/searchcombo.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QFocusEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

namespace ui {

namespace {

// Keys compare by their string form, so 5 and "5" match; a null key matches only a null key of the
// same validity.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() && a.isValid() == b.isValid();
    return a.toString() == b.toString();
}

} // namespace

const QString TSearchComboBox::DefaultMoreText = QStringLiteral("… (есть ещё: уточните поиск)");

TSearchComboBox::TSearchComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Enter does not add the typed text as a new row.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    // No completion inside the line: the list under it comes with the
    // first search (ensureCompleter).
    setCompleter(nullptr);
    // Rows of one height: the list lays out without measuring every row.
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    lineEdit()->setPlaceholderText(QStringLiteral("часть названия"));

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TSearchComboBox::searchNow);
    // textEdited fires only on user edits, so the line text set during a rebuild does not restart
    // the timer.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        ensureCompleter();
        m_timer.start(delayMs);
    });
}

void TSearchComboBox::ensureCompleter()
{
    if (completer())
        return;
    // The list under the line while typing: every row found, the typing
    // going on in the line.
    auto *c = new QCompleter(model(), this);
    c->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setMaxVisibleItems(20);
    if (auto *list = qobject_cast<QListView *>(c->popup()))
        list->setUniformItemSizes(true);
    setCompleter(c);
}

void TSearchComboBox::setLeadingItems(const QList<SearchItem> &items)
{
    // Signals are blocked, so the reset emits no index changes.
    const QSignalBlocker block(this);
    m_leading = items;
    // Cleared so that the next showPopup searches again.
    m_searched = false;
    m_found = 0;
    m_more = false;
    clear();
    for (const SearchItem &i : items)
        addRow(i);
    setCurrentIndex(items.isEmpty() ? -1 : 0);
}

void TSearchComboBox::addRow(const SearchItem &item)
{
    addItem(item.text, item.key);
    // The tag sits at UserRole + 1, beside the key that addItem stores at Qt::UserRole.
    if (item.tag.isValid())
        setItemData(count() - 1, item.tag, Qt::UserRole + 1);
}

void TSearchComboBox::choose(const QVariant &key, const QString &text, const QVariant &tag)
{
    const QSignalBlocker block(this);
    for (int i = 0; i < count(); ++i)
        if (i < count() - (m_more ? 1 : 0) && sameKey(itemData(i), key)) {
            setCurrentIndex(i);
            return;
        }
    // A key not in the list goes right after the leading items, which is where searchFor places a
    // kept choice.
    const int at = int(m_leading.size());
    insertItem(at, text, key);
    if (tag.isValid())
        setItemData(at, tag, Qt::UserRole + 1);
    setCurrentIndex(at);
}

QString TSearchComboBox::typedText() const
{
    const QString text = lineEdit()->text();
    // A line still equal to the current item's text counts as nothing typed, so the search gets an
    // empty string.
    return currentIndex() >= 0 && text == itemText(currentIndex()) ? QString() : text.trimmed();
}

void TSearchComboBox::searchNow()
{
    // Stopping the timer keeps a pending timeout from running the same search a second time.
    m_timer.stop();
    searchFor(typedText());
}

void TSearchComboBox::searchFor(const QString &typed)
{
    m_searched = true;
    // Without a callback the result is empty, leaving only the leading rows and the kept choice.
    const SearchResult result = search ? search(typed) : SearchResult{};

    const int chosen = currentIndex();
    SearchItem kept;
    // The "more" row is never kept as a choice.
    if (chosen >= 0 && !(m_more && chosen == count() - 1))
        kept = {itemText(chosen), itemData(chosen), itemData(chosen, Qt::UserRole + 1)};
    const QString line = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();

    // The rows go in at once: one insertion for the views to lay out.
    QList<SearchItem> rows = m_leading;
    int keptAt = -1;
    // keptAt is the kept choice's new index. Example: with 2 leading rows and the choice at result
    // index 3, it becomes 5.
    for (int i = 0; i < rows.size() && chosen >= 0; ++i)
        if (sameKey(rows.at(i).key, kept.key)) {
            keptAt = i;
            break;
        }
    if (keptAt < 0 && chosen >= 0) {
        for (int i = 0; i < result.items.size(); ++i)
            if (sameKey(result.items.at(i).key, kept.key)) {
                keptAt = int(rows.size()) + i;
                break;
            }
        if (keptAt < 0) {
            keptAt = int(rows.size());
            rows.append(kept);
        }
    }
    rows.append(result.items);
    m_found = int(result.items.size());
    m_more = result.more;

    // The blocker lasts to the end of the function, so neither clear nor setCurrentIndex emits
    // signals.
    const QSignalBlocker block(this);
    clear();
    if (auto *m = qobject_cast<QStandardItemModel *>(model())) {
        QList<QStandardItem *> items;
        items.reserve(rows.size() + 1);
        for (const SearchItem &r : std::as_const(rows)) {
            auto *item = new QStandardItem(r.text);
            item->setData(r.key, Qt::UserRole);
            if (r.tag.isValid())
                item->setData(r.tag, Qt::UserRole + 1);
            items.append(item);
        }
        if (m_more) {
            auto *item = new QStandardItem(moreText);
            // Disabled, so the hint cannot be chosen.
            item->setEnabled(false);
            items.append(item);
        }
        m->invisibleRootItem()->appendRows(items);
    } else {
        for (const SearchItem &r : std::as_const(rows))
            addRow(r);
        if (m_more)
            addItem(moreText);
    }
    // keptAt is -1 when nothing was chosen, which leaves no current row.
    setCurrentIndex(keptAt);
    // The line keeps what was typed.
    if (!typed.isEmpty()) {
        // clear and setCurrentIndex replaced the line; the typed text and cursor go back.
        lineEdit()->setText(line);
        lineEdit()->setCursorPosition(cursor);
        // The completer's list opens only when the combo's own list is closed.
        if (lineEdit()->hasFocus() && !view()->isVisible()) {
            ensureCompleter();
            completer()->complete();
        }
    }
}

void TSearchComboBox::showPopup()
{
    // The first opening, or an opening during a pending delay, searches at once so the list is
    // current.
    if (!m_searched || m_timer.isActive())
        searchNow();
    QComboBox::showPopup();
}

void TSearchComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // Focus moving to the popup keeps the typing and the pending search.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_timer.stop();
    // What was typed but not chosen goes; the line shows the choice.
    if (currentIndex() >= 0 && lineEdit()->text() != itemText(currentIndex()))
        lineEdit()->setText(itemText(currentIndex()));
}

} // namespace ui
