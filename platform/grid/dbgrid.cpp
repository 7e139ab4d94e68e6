/*
 * Implements a database-style table view. TGroupHeader draws multi-level column titles and merges
 * neighbouring columns whose upper title levels match. TGridDelegate builds an editor to suit each
 * column's Kind in a TGridModel. TDBGrid joins them to the model with a record cycle of insert,
 * edit, post, cancel and delete, driven by keys and navigation methods. A private selection model
 * posts the row being edited before the current cell moves to another row, and keeps the cell in
 * place when the post fails. Columns are fitted to their titles and visible values until the user
 * sets a width, and the header's height follows the widths because titles wrap.
 */
#include "platform/grid/dbgrid.h"

#include "platform/ui/searchcombo.h"

#include "platform/grid/gridprinter.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QScopeGuard>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegularExpressionValidator>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleOptionHeader>

#include <algorithm>

namespace grid {

// ---------------------------------------------------------------- header

TGroupHeader::TGroupHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // The header only shows titles; clicking a section does nothing.
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

int TGroupHeader::levels() const
{
    // The depth is the largest number of title levels among all columns, hidden ones included, and
    // is 1 when there is no model.
    int n = 1;
    if (!model())
        return n;
    for (int c = 0; c < count(); ++c)
        n = std::max<qsizetype>(n, titleLevels(model()->headerData(c, Qt::Horizontal).toString()).size());
    return n;
}

QList<TGroupHeader::Section> TGroupHeader::visibleSections() const
{
    // Sections come in visual order and skip hidden columns; forEachCell merges neighbours on that
    // order.
    QList<Section> secs;
    if (!model())
        return secs;
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        secs.append({l, sectionViewportPosition(l), sectionSize(l),
                     titleLevels(model()->headerData(l, Qt::Horizontal).toString())});
    }
    return secs;
}

// Calls f(index of first section, index past the last, text, width, own
// title) for every cell of level k: a group merges the following sections
// with the same levels 0..k.
template<typename F> void TGroupHeader::forEachCell(const QList<Section> &secs, int k, F &&f) const
{
    // With levels ["A","x"], ["A","y"], ["B"]: at k=0 the first two merge into one "A" cell
    // spanning both widths (own false), and "B" is an own title; at k=1 "x" and "y" are own cells,
    // and "B" has no level 1, so it is skipped.
    for (qsizetype i = 0; i < secs.size();) {
        const Section &s = secs[i];
        const int last = int(s.lv.size()) - 1;
        if (k > last) {
            ++i;
            continue;
        }
        if (k == last) {
            f(i, i + 1, s.lv.at(k), s.w, true);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int w = s.w;
        // A following section joins the group only if it also goes deeper than k, so ["A"] after
        // ["A","x"] stays a separate own cell even though the text is the same.
        while (j < secs.size() && int(secs[j].lv.size()) - 1 > k && secs[j].lv.mid(0, k + 1) == s.lv.mid(0, k + 1)) {
            w += secs[j].w;
            ++j;
        }
        f(i, j, s.lv.at(k), w, false);
        i = j;
    }
}

void TGroupHeader::setModel(QAbstractItemModel *model)
{
    // Signals from the previous model must stop bumping the counter.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QHeaderView::setModel(model);
    // m_titles is a generation number that goes into the height cache key; any bump forces the
    // levels to be measured again.
    ++m_titles;
    if (!model)
        return;
    const auto changed = [this] { ++m_titles; };
    connect(model, &QAbstractItemModel::headerDataChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::columnsInserted, this, changed);
    connect(model, &QAbstractItemModel::columnsRemoved, this, changed);
    connect(model, &QAbstractItemModel::columnsMoved, this, changed);
}

QList<int> TGroupHeader::levelHeights() const
{
    QList<int> key;
    key.reserve(2 * count() + 3);
    key << m_titles << fontMetrics().height() << fontMetrics().averageCharWidth();
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        // A hidden section is stored as -1 - l, so hidden column 0 gives -1 and cannot be confused
        // with visible column 0.
        key << (isSectionHidden(l) ? -1 - l : l) << sectionSize(l);
    }
    // Heights are measured again only when the titles, the font metrics or any section's order,
    // visibility or width have changed.
    if (key != m_heightsKey || m_heights.isEmpty()) {
        m_heights = measureLevels(visibleSections());
        m_heightsKey = key;
    }
    return m_heights;
}

QList<int> TGroupHeader::measureLevels(const QList<Section> &secs) const
{
    const int depth = levels();
    const QFontMetrics fm = fontMetrics();
    // Each level starts one text line high, plus 6 pixels of padding.
    const int line = fm.height() + 6;
    QList<int> heights(depth, line);
    // A column's own title may take the rows below it too; it is measured
    // against the height of its level and those below.
    QList<int> ownNeed(depth, 0);
    for (int k = 0; k < depth; ++k)
        forEachCell(secs, k, [&](qsizetype, qsizetype, const QString &text, int w, bool own) {
            // Text wraps inside the cell width minus 6, and never narrower than 8, so a tiny
            // column still gets a finite height.
            const int need = fm.boundingRect(QRect(0, 0, std::max(w - 6, 8), 10000), Qt::AlignCenter | Qt::TextWordWrap,
                                             text.trimmed())
                                 .height()
                + 6;
            // Own titles are collected apart from the rest, because they stretch down to the
            // bottom instead of fitting their own level.
            if (own)
                ownNeed[k] = std::max(ownNeed[k], need);
            else
                heights[k] = std::max(heights[k], need);
        });
    // An own title at level k spans levels k..depth-1: the last level grows
    // when the span is short.
    for (int k = 0; k < depth; ++k) {
        int span = 0;
        for (int m = k; m < depth; ++m)
            span += heights[m];
        // With depth 2 and 20-pixel levels, an own title at level 0 that needs 50 has a 40-pixel
        // span, so the last level grows by 10 to 30.
        if (ownNeed[k] > span)
            heights[depth - 1] += ownNeed[k] - span;
    }
    return heights;
}

QSize TGroupHeader::sizeHint() const
{
    // The width is the sections' length; the height is the levels' (the
    // style's own measure of every section is not needed).
    int h = 0;
    for (int v : levelHeights())
        h += v;
    // The height sums the cached level heights, so it changes whenever a section is resized.
    return QSize(length(), h);
}

void TGroupHeader::paintEvent(QPaintEvent *)
{
    if (!model())
        return;
    QPainter p(viewport());
    const QList<int> heights = levelHeights();
    const int depth = int(heights.size());
    const int h = viewport()->height();
    // top[k] is the running sum of the heights above level k.
    QList<int> top(depth, 0);
    for (int k = 1; k < depth; ++k)
        top[k] = top[k - 1] + heights[k - 1];
    const QList<Section> secs = visibleSections();
    const auto drawCell = [&](const QRect &r, const QString &text) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        // The style draws only the section frame, with its text emptied; the text is drawn
        // afterwards with word wrap, 3 pixels in from each side and 1 from the top and bottom.
        opt.text = QString();
        opt.textAlignment = Qt::AlignCenter;
        // Every cell gets the same middle position and section 0, so the style draws every merged
        // cell the same way.
        opt.position = QStyleOptionHeader::Middle;
        opt.section = 0;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        p.save();
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r.adjusted(3, 1, -3, -1), Qt::AlignCenter | Qt::TextWordWrap, text.trimmed());
        p.restore();
    };
    for (int k = 0; k < depth; ++k)
        forEachCell(secs, k, [&](qsizetype i, qsizetype, const QString &text, int w, bool own) {
            // The column's own title fills the rest of the height.
            drawCell(QRect(secs[i].x, top[k], w, own ? h - top[k] : heights[k]), text);
        });
}

// -------------------------------------------------------------- delegate

namespace {

const TGridModel *gridOf(const QModelIndex &index)
{
    // Null for an index of any other model, and the delegate then falls back to standard
    // behaviour.
    return qobject_cast<const TGridModel *>(index.model());
}

} // namespace

void TGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // Date and combo editors grow to their size hint when the column is narrower: a 60-pixel
    // column with a 200-pixel combo hint gives a 200-pixel editor. Height and position are kept.
    if (qobject_cast<QDateTimeEdit *>(editor) || qobject_cast<QComboBox *>(editor)) {
        QRect r = editor->geometry();
        r.setWidth(std::max(r.width(), editor->sizeHint().width()));
        editor->setGeometry(r);
    }
}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *w = makeEditor(parent, option, index);
    // lastEditor lets TDBGrid commit or close the open editor from outside the view.
    lastEditor = w;
    return w;
}

QWidget *TGridDelegate::makeEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TGridModel *m = gridOf(index);
    if (!m)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const Column &c = m->column(index.column());
    switch (c.kind) {
    case Kind::Lookup: {
        if (c.lookup && c.lookup->searchable()) {
            // Too many rows to offer whole: the rows matching what is typed.
            auto *sb = new ui::TSearchComboBox(parent);
            sb->setObjectName(QStringLiteral("lookupEditor"));
            sb->setMinimumContentsLength(36);
            sb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // The leading empty item lets the user clear the value.
            sb->setLeadingItems({{QString(), QVariant(), QVariant()}});
            sb->setToolTip(c.lookup->searchHint);
            if (!c.lookup->searchMoreText.isEmpty())
                sb->moreText = c.lookup->searchMoreText;
            const std::shared_ptr<LookupList> list = c.lookup;
            // The lambda holds its own shared_ptr, so the lookup list lives as long as the editor
            // does.
            sb->search = [list](const QString &typed) { return list->find(typed); };
            return sb;
        }
        auto *cb = new QComboBox(parent);
        cb->setObjectName(QStringLiteral("lookupEditor"));
        // The first item has null data, so choosing it writes a null value through setModelData.
        cb->addItem(QString(), QVariant());
        if (c.lookup)
            for (int i = 0; i < c.lookup->count(); ++i)
                cb->addItem(c.lookup->name(i), c.lookup->key(i));
        return cb;
    }
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Time: {
        QDateTimeEdit *e = c.kind == Kind::Time ? new QTimeEdit(parent)
                         : c.kind == Kind::Date ? static_cast<QDateTimeEdit *>(new QDateEdit(parent))
                                                : new QDateTimeEdit(parent);
        e->setDisplayFormat(c.kind == Kind::Time ? QStringLiteral("hh:mm:ss")
                            : c.kind == Kind::Date ? QStringLiteral("dd.MM.yyyy")
                                                   : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (c.kind != Kind::Time)
            e->setCalendarPopup(true);
        return e;
    }
    case Kind::Password: {
        auto *le = new QLineEdit(parent);
        le->setEchoMode(QLineEdit::Password);
        le->setPlaceholderText(QStringLiteral("новый пароль"));
        if (c.maxLength > 0)
            le->setMaxLength(c.maxLength);
        return le;
    }
    case Kind::Integer:
    case Kind::Number: {
        auto *le = new QLineEdit(parent);
        // Both patterns fully match partial input such as "" or "-", so these are accepted as
        // typed. Number allows one '.' and an exponent, as in "-1.5e3".
        const QString re = c.kind == Kind::Integer ? QStringLiteral("-?\\d*") : QStringLiteral("-?\\d*(\\.\\d*)?([eE][-+]?\\d*)?");
        le->setValidator(new QRegularExpressionValidator(QRegularExpression(re), le));
        return le;
    }
    case Kind::Text: {
        auto *le = new QLineEdit(parent);
        if (c.maxLength > 0)
            le->setMaxLength(c.maxLength);
        return le;
    }
    default:
        // A kind not listed above gets no editor widget, so the view opens none.
        return nullptr;
    }
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *sb = qobject_cast<ui::TSearchComboBox *>(editor)) {
        const TGridModel *m = gridOf(index);
        const std::shared_ptr<LookupList> list = m ? m->column(index.column()).lookup : nullptr;
        // A null or invalid value, or a missing list, selects the leading empty item; otherwise
        // the key is shown with its name from the list.
        if (v.isNull() || !v.isValid() || !list)
            sb->setCurrentIndex(0);
        else
            sb->choose(v, list->nameOf(v));
        return;
    }
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        int at = 0;
        const QString k = LookupList::keyText(v);
        // Matching starts at item 1 and compares key text; an empty key never matches, so it, like
        // a key not in the list, selects the empty item 0.
        for (int i = 1; i < cb->count(); ++i)
            if (LookupList::keyText(cb->itemData(i)) == k && !k.isEmpty()) { at = i; break; }
        cb->setCurrentIndex(at);
        return;
    }
    if (auto *e = qobject_cast<QDateTimeEdit *>(editor)) {
        const bool null = v.isNull() || !v.isValid();
        if (null) {
            // A null cell proposes 00:00, with today's date for date kinds.
            if (qobject_cast<QTimeEdit *>(editor))
                e->setTime(QTime(0, 0));
            else
                e->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        } else {
            e->setDateTime(v.toDateTime());
        }
        // An empty cell stays empty unless the user changes the proposal.
        e->setProperty("gridInitiallyNull", null);
        // The proposal is stored so setModelData can tell whether the user changed it.
        e->setProperty("gridInitial", e->dateTime());
        return;
    }
    if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        le->setText(v.toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        // Writes the item's data, the key, not its text; the empty first item writes a null value.
        model->setData(index, cb->currentData(), Qt::EditRole);
        return;
    }
    if (auto *e = qobject_cast<QDateTimeEdit *>(editor)) {
        // An empty cell whose proposal was left untouched is not written, so it stays null.
        if (e->property("gridInitiallyNull").toBool() && e->dateTime() == e->property("gridInitial").toDateTime())
            return;
        // Time editors write a QTime; both date kinds write a QDateTime.
        if (qobject_cast<QTimeEdit *>(editor))
            model->setData(index, e->time(), Qt::EditRole);
        else
            model->setData(index, e->dateTime(), Qt::EditRole);
        return;
    }
    if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        // The text is written as is; turning it into numbers is left to the model.
        model->setData(index, le->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const TGridModel *m = gridOf(index);
    // Check columns centre both the text and the decoration.
    if (m && m->column(index.column()).kind == Kind::Check) {
        option->displayAlignment = Qt::AlignCenter;
        option->decorationAlignment = Qt::AlignCenter;
    }
}

// ------------------------------------------------------------------ grid

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    m_header = new TGroupHeader(this);
    setHorizontalHeader(m_header);
    setItemDelegate(new TGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    // Editing starts on a double-click, the edit key, or any typed key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(false);
    setWordWrap(false);
    // A width set by the user (or restored from the settings) is kept; the
    // header's height follows the widths, since titles wrap.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        // Fitting measures the header once, when every column has its width.
        if (m_fitting)
            return;
        // Any resize outside fitting, whether by the user or by code, marks the widths as set, so
        // a model reset no longer refits them.
        m_widthsSet = true;
        // sizeHint measures again here, since the new width is part of the height cache key.
        m_header->setMinimumHeight(m_header->sizeHint().height());
        m_header->updateGeometry();
        updateGeometries();
    });
}

namespace {

// Moving the current cell to another row first posts the row in edit; a
// refused post keeps the cell where it is.
class TGridSelectionModel : public QItemSelectionModel {
public:
    TGridSelectionModel(TGridModel *model, QObject *parent) : QItemSelectionModel(model, parent), m_grid(model) {}
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        // The open editor's text belongs to the row being left.
        if (m_view)
            m_view->commitOpenEditor();
        // Moving within the edit row keeps the record open; leaving it, or clearing the current
        // index, posts it.
        if (m_grid->isEditing() && (!index.isValid() || index.row() != m_grid->editRow())) {
            // A failed post returns before the base call, so the current cell does not move.
            if (!m_grid->post())
                return;
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    // Set by setGridModel; while it is null, no open editor is committed before moving.
    TDBGrid *m_view = nullptr;

private:
    TGridModel *m_grid;
};

} // namespace

void TDBGrid::setGridModel(TGridModel *model)
{
    m_model = model;
    QItemSelectionModel *old = selectionModel();
    setModel(model);
    if (model) {
        // The selection model posts on row changes; m_view lets it commit the open editor first.
        auto *sm = new TGridSelectionModel(model, this);
        sm->m_view = this;
        setSelectionModel(sm);
        delete old;
    }
    if (model) {
        model->setMessageParent(this);
        // A reset refits the columns unless widths have been set by hand; the header then takes
        // the new titles' height.
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // Without widths of the user's own (or stored ones) the columns
            // fit what they now show.
            if (!m_widthsSet)
                fitColumns();
            m_header->updateGeometry();
            updateGeometries();
        });
    }
    // Each new model is fitted, whether or not widths were set before.
    fitColumns();
}

void TDBGrid::fitColumns()
{
    if (!m_model)
        return;
    // The scope guard clears m_fitting on every exit, and while it is set the sectionResized
    // handler ignores these resizes.
    m_fitting = true;
    const auto done = qScopeGuard([this] { m_fitting = false; });
    const QFontMetrics fm(font());
    // The values of the rows on screen (at least 20; the view may not be
    // laid out yet), each distinct text measured once.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // A 300-pixel viewport with 22-pixel rows gives 300/22+1 = 14, raised to 20, then capped by
    // rowCount: a five-row model measures 5 rows.
    const int rows = std::min(m_model->rowCount(), std::max(20, viewport()->height() / rowHeight + 1));
    QHash<QString, int> measured;
    const auto advance = [&](const QString &text) {
        auto it = measured.constFind(text);
        if (it == measured.cend())
            it = measured.insert(text, fm.horizontalAdvance(text));
        return *it;
    };
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const Column &col = m_model->column(c);
        // A fixed column width from the column definition is used as is and not measured.
        if (col.width > 0) {
            setColumnWidth(c, col.width);
            continue;
        }
        // The widest word of the column's own title level, and its values.
        const QStringList lv = titleLevels(col.title);
        // The lowest title level is measured on one line, plus 16 pixels; values add 12.
        int w = fm.horizontalAdvance(lv.last()) + 16;
        for (int r = 0; r < rows; ++r)
            w = std::max(w, advance(m_model->index(r, c).data().toString()) + 12);
        if (col.kind == Kind::Check)
            w = std::max(w, 40);
        // The width is kept between 40 and 320 pixels: a 500-pixel value gives 320.
        setColumnWidth(c, std::clamp(w, 40, 320));
    }
    // The header is measured once, after every column has its width.
    m_header->setMinimumHeight(m_header->sizeHint().height());
    m_header->updateGeometry();
    updateGeometries();
}

int TDBGrid::currentRow() const
{
    // Returns -1 when there is no current cell.
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TDBGrid::setCurrentRow(int row)
{
    // Rows out of range are ignored. The current column is kept, or column 0 when there is none.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    // This goes through the selection model, so a failed post leaves the row where it was.
    setCurrentIndex(m_model->index(row, col));
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The row is -1 when there is no current index.
    emit currentRowChanged(current.row());
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    // Keys are handled here only while no cell editor is open; otherwise they go to the base view.
    if (m_model && state() != QAbstractItemView::EditingState) {
        // Escape abandons the record being edited.
        if (event->key() == Qt::Key_Escape && m_model->isEditing()) {
            cancelRecord();
            return;
        }
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            insertRecord();
            return;
        }
        // Ctrl+Delete deletes the whole record, while a plain Delete clears only the cell.
        if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
            deleteRecord();
            return;
        }
        // Delete empties the cell (flags keep 'T'/'F', passwords stay).
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
            const Kind k = m_model->column(currentIndex().column()).kind;
            // Read-only cells are left alone.
            if (k != Kind::Check && k != Kind::Password && (m_model->flags(currentIndex()) & Qt::ItemIsEditable))
                m_model->setData(currentIndex(), QVariant());
            // Delete is consumed even when nothing was cleared, so the base view never sees it.
            return;
        }
        // Enter on the last column posts the record; in any other column it goes to the base view.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_model->isEditing()
            && event->modifiers() == Qt::NoModifier && currentIndex().column() == m_model->columnCount() - 1) {
            postRecord();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::first()
{
    setCurrentRow(0);
}

void TDBGrid::prior()
{
    setCurrentRow(std::max(0, currentRow() - 1));
}

void TDBGrid::next()
{
    if (!m_model)
        return;
    // At the end of the loaded rows, more are fetched before moving.
    if (currentRow() + 1 >= m_model->rowCount() && m_model->canFetchMore())
        m_model->fetchMore();
    // With no rows this asks for row -1, and setCurrentRow ignores it.
    setCurrentRow(std::min(m_model->rowCount() - 1, currentRow() + 1));
}

void TDBGrid::last()
{
    if (!m_model)
        return;
    // All rows are fetched first, so the row reached is the real last one.
    m_model->fetchAll();
    setCurrentRow(m_model->rowCount() - 1);
}

bool TDBGrid::insertRecord()
{
    if (!m_model)
        return false;
    // The open editor's text goes into the current row before the model inserts.
    commitOpenEditor();
    const int at = currentRow() < 0 ? 0 : currentRow();
    if (!m_model->insertRecord(m_model->rowCount() == 0 ? 0 : at))
        return false;
    int firstEditable = 0;
    // The cursor lands on the new row's first editable column, or on column 0 if none is editable.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->flags(m_model->index(m_model->editRow(), c)) & Qt::ItemIsEditable) { firstEditable = c; break; }
    // The target is already the edit row, so the selection model does not post here.
    setCurrentIndex(m_model->index(m_model->editRow(), firstEditable));
    return true;
}

bool TDBGrid::deleteRecord()
{
    if (!m_model || currentRow() < 0)
        return false;
    const int row = currentRow();
    const bool ok = m_model->deleteRecord(row);
    // The same index is kept, clamped to the new last row: deleting row 4 of five leaves row 3
    // current.
    if (ok && m_model->rowCount() > 0)
        setCurrentRow(std::min(row, m_model->rowCount() - 1));
    return ok;
}

bool TDBGrid::editRecord()
{
    if (!m_model || currentRow() < 0)
        return false;
    if (!m_model->edit(currentRow()))
        return false;
    // The row goes into edit state first; a cell editor opens only if the current cell is
    // editable.
    if (currentIndex().isValid() && (m_model->flags(currentIndex()) & Qt::ItemIsEditable))
        edit(currentIndex());
    return true;
}

void TDBGrid::commitOpenEditor()
{
    auto *d = qobject_cast<TGridDelegate *>(itemDelegate());
    // Writes the editor's value into the model without closing the editor.
    if (isEditingCell() && d && d->lastEditor)
        commitData(d->lastEditor);
}

bool TDBGrid::postRecord()
{
    if (!m_model)
        return false;
    auto *d = qobject_cast<TGridDelegate *>(itemDelegate());
    if (isEditingCell() && d && d->lastEditor) {
        QWidget *editor = d->lastEditor;
        // The value is committed and the editor closed before posting, so the typed text is in the
        // row being posted.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return m_model->post();
}

void TDBGrid::cancelRecord()
{
    if (!m_model)
        return;
    auto *d = qobject_cast<TGridDelegate *>(itemDelegate());
    if (isEditingCell() && d && d->lastEditor)
        closeEditor(d->lastEditor, QAbstractItemDelegate::RevertModelCache);
    // Row and state are read before cancel(), which ends the insert.
    const int row = m_model->editRow();
    const bool inserted = m_model->state() == TGridModel::State::Insert;
    m_model->cancel();
    // After an insert is cancelled, the same index is selected again, clamped to the remaining
    // rows.
    if (inserted && m_model->rowCount() > 0)
        setCurrentRow(std::min(row, m_model->rowCount() - 1));
}

bool TDBGrid::refreshData()
{
    if (!m_model)
        return false;
    // An unposted edit stops the refresh.
    if (!postRecord())
        return false;
    // The current row's key and column are kept to find the same record after refreshing; if it is
    // gone, row 0 is used.
    const QVariantList key = m_model->rowKey(currentRow());
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    if (!m_model->refresh())
        return false;
    int row = m_model->findRowByKey(key);
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    if (row >= 0)
        setCurrentIndex(m_model->index(row, col));
    return true;
}

int TDBGrid::printTo(QPrinter *printer) const
{
    TGridPrinter p;
    p.Title = printTitle;
    // Returns the printer's result, with printTitle as the title.
    return p.Print(this, printer);
}

int TDBGrid::printToPdf(const QString &fileName) const
{
    TGridPrinter p;
    p.Title = printTitle;
    return p.PrintToPdf(this, fileName);
}

void TDBGrid::printPreview()
{
    TGridPrinter p;
    p.Title = printTitle;
    p.Preview(this, window());
}

} // namespace grid
