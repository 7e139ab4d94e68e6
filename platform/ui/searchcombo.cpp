#include "platform/ui/searchcombo.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QFocusEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLineEdit>

namespace ui {

namespace {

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
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    // The list under the line while typing: every row found, the typing
    // going on in the line.
    auto *completer = new QCompleter(model(), this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setMaxVisibleItems(20);
    setCompleter(completer);
    lineEdit()->setPlaceholderText(QStringLiteral("часть названия"));

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TSearchComboBox::searchNow);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_timer.start(delayMs); });
}

void TSearchComboBox::setLeadingItems(const QList<SearchItem> &items)
{
    const QSignalBlocker block(this);
    m_leading = items;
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
    const int at = int(m_leading.size());
    insertItem(at, text, key);
    if (tag.isValid())
        setItemData(at, tag, Qt::UserRole + 1);
    setCurrentIndex(at);
}

QString TSearchComboBox::typedText() const
{
    const QString text = lineEdit()->text();
    return currentIndex() >= 0 && text == itemText(currentIndex()) ? QString() : text.trimmed();
}

void TSearchComboBox::searchNow()
{
    m_timer.stop();
    searchFor(typedText());
}

void TSearchComboBox::searchFor(const QString &typed)
{
    m_searched = true;
    const SearchResult result = search ? search(typed) : SearchResult{};

    const int chosen = currentIndex();
    SearchItem kept;
    if (chosen >= 0 && !(m_more && chosen == count() - 1))
        kept = {itemText(chosen), itemData(chosen), itemData(chosen, Qt::UserRole + 1)};
    const QString line = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();

    const QSignalBlocker block(this);
    clear();
    int keptAt = -1;
    for (const SearchItem &i : std::as_const(m_leading)) {
        if (keptAt < 0 && chosen >= 0 && sameKey(i.key, kept.key))
            keptAt = count();
        addRow(i);
    }
    bool keptFound = keptAt >= 0;
    for (const SearchItem &i : result.items)
        if (!keptFound && chosen >= 0 && sameKey(i.key, kept.key))
            keptFound = true;
    if (!keptFound && chosen >= 0) {
        keptAt = count();
        addRow(kept);
    }
    m_found = 0;
    for (const SearchItem &i : result.items) {
        if (keptAt < 0 && chosen >= 0 && sameKey(i.key, kept.key))
            keptAt = count();
        addRow(i);
        ++m_found;
    }
    m_more = result.more;
    if (m_more) {
        addItem(moreText);
        if (auto *m = qobject_cast<QStandardItemModel *>(model()))
            if (QStandardItem *item = m->item(count() - 1))
                item->setEnabled(false);
    }
    setCurrentIndex(keptAt);
    // The line keeps what was typed.
    if (!typed.isEmpty()) {
        lineEdit()->setText(line);
        lineEdit()->setCursorPosition(cursor);
        if (lineEdit()->hasFocus() && !view()->isVisible())
            completer()->complete();
    }
}

void TSearchComboBox::showPopup()
{
    if (!m_searched || m_timer.isActive())
        searchNow();
    QComboBox::showPopup();
}

void TSearchComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_timer.stop();
    // What was typed but not chosen goes; the line shows the choice.
    if (currentIndex() >= 0 && lineEdit()->text() != itemText(currentIndex()))
        lineEdit()->setText(itemText(currentIndex()));
}

} // namespace ui
