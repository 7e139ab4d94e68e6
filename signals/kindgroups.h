#pragma once
// Named groups of signal kinds (TAG_KIND) and the editor's logic, and the
// check tree of entries grouped under parent names.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace sig {

// ------------------------------------------------------------- kind groups

struct KindGroup {
    QString name;
    int tag = 0;
    QList<int> kinds;
};

// The decimal form of a group entry: name "=" kinds separated by ",".
QString kindGroupEntry(const KindGroup &group);
// Reads the decimal form back; a piece that is not a number counts as 0.
KindGroup kindGroupFromEntry(const QString &entry, int tag);

// "SELECT TAG ID1, KIND ID2 FROM TAG_KIND WHERE TAG IN(" + tags + ")"
QString tagKindStatement(const QList<KindGroup> &groups);
// "SELECT KIND ID1, NAME ID2 FROM NAME_KND"
QString kindListStatement();
// Appends a row (TAG, KIND) of the statement above to its group.
void addTagKindRow(QList<KindGroup> &groups, int tag, int kind);

struct KindItem {
    int kind = 0;
    QString name;
    bool checked = false;
};

// The editor "Виды сигналов": a grid of groups and a list of kind check boxes.
class KindGroupEditor {
public:
    KindGroupEditor(QList<KindGroup> groups, QList<KindItem> kinds);   // groups sorted by name

    const QList<KindGroup> &groups() const { return m_groups; }
    const QList<KindItem> &kinds() const { return m_kinds; }
    int selectedGroup() const { return m_selected; }

    // Selecting a group checks exactly the kinds of that group.
    void selectGroup(int index);
    // Checking or unchecking a kind replaces the selected group's kinds with
    // all checked kinds, in list order.
    void setKindChecked(int kindIndex, bool checked);
    // "Применить": every group in turn is selected and read back.
    void apply();

    // The statements that store the groups, one list per group that has
    // kinds: "DELETE FROM TAG_KIND WHERE TAG=" + tag, then one INSERT per kind.
    // A group without kinds keeps its rows and gives no statements.
    QStringList saveStatements() const;

private:
    QList<KindGroup> m_groups;
    QList<KindItem> m_kinds;
    int m_selected = -1;
};

// -------------------------------------------------------------- check tree

struct CheckRow {
    QString adr;     // entry code
    QString name;    // entry text
    QString pname;   // group text
};

class CheckTreeModel {
public:
    enum State { Unchecked = 0, Checked = 1, Partly = 2 };   // image indexes
    struct Entry {
        QString name;
        QString key;
        bool checked = false;
    };
    struct Group {
        QString name;
        QList<Entry> entries;
        State state = Unchecked;
        bool checked() const { return state > Unchecked; }
    };

    // Rows ordered by group; checkedCodes is a text of codes each followed by ",".
    void fill(const QString &rootCaption, const QList<CheckRow> &rows, const QString &checkedCodes);
    // A click on a group: checked when it was not fully checked, else unchecked,
    // and every entry takes the group's new state.
    void clickGroup(int group);
    // A click on an entry flips it; its group takes the state of its entries.
    void clickEntry(int group, int entry);
    // The codes of all checked entries, each followed by ",", in tree order.
    QString checkedCodes() const;

    QString rootCaption() const { return m_root; }
    const QList<Group> &groups() const { return m_groups; }

private:
    void updateGroup(Group &g);
    QString m_root;
    QList<Group> m_groups;
};

} // namespace sig
