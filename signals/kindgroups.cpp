/*
 * Keeps kind groups, each a tag with a name and a list of kind numbers, stored as "NAME=k1,k2"
 * entries and as rows of TAG_KIND. Groups are parsed from entries and filled from tagKindStatement
 * rows through addTagKindRow. KindGroupEditor sorts them by name and mirrors the selected group in
 * the kind list's checks, and saveStatements turns them back into SQL. CheckTreeModel is a
 * two-level check list whose group states follow their entries.
 */
#include "signals/kindgroups.h"

#include <algorithm>

namespace sig {

QString kindGroupEntry(const KindGroup &group)
{
    QStringList kinds;
    for (int k : group.kinds)
        kinds << QString::number(k);
    return group.name + QLatin1Char('=') + kinds.join(QLatin1Char(','));
}

// An entry without "=" is all name with no kinds. A piece that is not an integer becomes kind 0,
// so "A=1,x,3" gives 1, 0, 3.
KindGroup kindGroupFromEntry(const QString &entry, int tag)
{
    KindGroup g;
    g.tag = tag;
    const int eq = entry.indexOf(QLatin1Char('='));
    g.name = eq < 0 ? entry : entry.left(eq);
    if (eq < 0)
        return g;
    const QString list = entry.mid(eq + 1);
    if (list.isEmpty())
        return g;
    for (const QString &piece : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = piece.trimmed().toInt(&ok);
        g.kinds << (ok ? v : 0);
    }
    return g;
}

QString tagKindStatement(const QList<KindGroup> &groups)
{
    QStringList tags;
    for (const KindGroup &g : groups)
        tags << QString::number(g.tag);
    // The tags go into the SQL text, so with no groups the statement ends in "IN()".
    return QStringLiteral("SELECT TAG ID1, KIND ID2 FROM TAG_KIND WHERE TAG IN(") + tags.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString kindListStatement()
{
    return QStringLiteral("SELECT KIND ID1, NAME ID2 FROM NAME_KND");
}

// A row whose tag matches no group is dropped. Only the first group with that tag gets the row.
void addTagKindRow(QList<KindGroup> &groups, int tag, int kind)
{
    for (KindGroup &g : groups)
        if (g.tag == tag) {
            g.kinds << kind;
            return;
        }
}

KindGroupEditor::KindGroupEditor(QList<KindGroup> groups, QList<KindItem> kinds)
    : m_groups(std::move(groups)), m_kinds(std::move(kinds))
{
    // Group indices refer to this sorted order. Names equal apart from case keep their input
    // order.
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const KindGroup &a, const KindGroup &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    if (!m_groups.isEmpty())
        selectGroup(0);
}

void KindGroupEditor::selectGroup(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_selected = index;
    const QList<int> &kinds = m_groups[index].kinds;
    for (KindItem &k : m_kinds)
        k.checked = kinds.contains(k.kind);
}

void KindGroupEditor::setKindChecked(int kindIndex, bool checked)
{
    if (kindIndex < 0 || kindIndex >= m_kinds.size())
        return;
    m_kinds[kindIndex].checked = checked;
    // With no group selected, only the kind list changes. Otherwise the group's kinds are rebuilt
    // in kind-list order.
    if (m_selected < 0)
        return;
    QList<int> kinds;
    for (const KindItem &k : std::as_const(m_kinds))
        if (k.checked)
            kinds << k.kind;
    m_groups[m_selected].kinds = kinds;
}

void KindGroupEditor::apply()
{
    for (int i = 0; i < m_groups.size(); ++i) {
        // Selecting each group in turn keeps only the kinds present in the kind list, in that
        // list's order, and leaves the last group selected.
        selectGroup(i);
        QList<int> kinds;
        for (const KindItem &k : std::as_const(m_kinds))
            if (k.checked)
                kinds << k.kind;
        m_groups[i].kinds = kinds;
    }
}

QStringList KindGroupEditor::saveStatements() const
{
    QStringList out;
    for (const KindGroup &g : m_groups) {
        // A group with no kinds gets no statements at all, not even its DELETE.
        if (g.kinds.isEmpty())
            continue;
        const QString tag = QString::number(g.tag);
        out << QStringLiteral("DELETE FROM TAG_KIND WHERE TAG=") + tag;
        for (int k : g.kinds)
            out << QStringLiteral("INSERT INTO TAG_KIND (TAG,KIND) VALUES(") + tag + QLatin1Char(',') + QString::number(k)
                       + QLatin1Char(')');
    }
    return out;
}

// -------------------------------------------------------------- check tree

void CheckTreeModel::updateGroup(Group &g)
{
    int checked = 0;
    for (const Entry &e : std::as_const(g.entries))
        if (e.checked)
            ++checked;
    if (checked == 0)
        g.state = Unchecked;
    else if (checked == g.entries.size())
        g.state = Checked;
    else
        g.state = Partly;
}

void CheckTreeModel::fill(const QString &rootCaption, const QList<CheckRow> &rows, const QString &checkedCodes)
{
    m_root = rootCaption;
    m_groups.clear();
    // Wrapping the codes in commas makes "12" match only a whole code, never "123". A new group
    // starts at each change of pname, so the rows must come grouped.
    const QString wrapped = QLatin1Char(',') + checkedCodes + QLatin1Char(',');
    bool first = true;
    QString previous;
    for (const CheckRow &r : rows) {
        if (first || r.pname != previous) {
            Group g;
            g.name = r.pname;
            m_groups << g;
            previous = r.pname;
            first = false;
        }
        Entry e;
        e.name = r.name;
        e.key = r.adr;
        e.checked = wrapped.contains(QLatin1Char(',') + r.adr + QLatin1Char(','));
        m_groups.last().entries << e;
    }
    for (Group &g : m_groups)
        updateGroup(g);
}

void CheckTreeModel::clickGroup(int group)
{
    if (group < 0 || group >= m_groups.size())
        return;
    Group &g = m_groups[group];
    // A group that is Partly checked or Unchecked becomes fully checked; only a Checked group is
    // cleared.
    const bool check = g.state != Checked;
    g.state = check ? Checked : Unchecked;
    for (Entry &e : g.entries)
        e.checked = check;
}

void CheckTreeModel::clickEntry(int group, int entry)
{
    if (group < 0 || group >= m_groups.size() || entry < 0 || entry >= m_groups[group].entries.size())
        return;
    Entry &e = m_groups[group].entries[entry];
    e.checked = !e.checked;
    updateGroup(m_groups[group]);
}

// Every key is followed by a comma, the last one included, for example "A,B,". fill reads this
// form back.
QString CheckTreeModel::checkedCodes() const
{
    QString out;
    for (const Group &g : m_groups)
        for (const Entry &e : g.entries)
            if (e.checked)
                out += e.key + QLatin1Char(',');
    return out;
}

} // namespace sig
