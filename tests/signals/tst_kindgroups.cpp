/*
 * Unit tests for the kind-group helpers. A group (name, tag and list of kind codes) is written to
 * and parsed from a "name=codes" entry, and SQL text is built for reading and rewriting TAG_KIND.
 * KindGroupEditor edits a name-sorted copy of the groups against a list of known kinds.
 * CheckTreeModel splits rows into a two-level check tree and returns the checked codes as a
 * comma-terminated string. Each test builds its own objects, so no state passes between them.
 */
#include "signals/kindgroups.h"

#include <QtTest/QTest>

using namespace sig;

// QTest runs each private slot as a separate test case.
class TestKindGroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entries();
    void statements();
    void editor();
    void emptyGroupWritesNothing();
    void checkTreeFill();
    void checkTreeClicks();
};

void TestKindGroups::entries()
{
    const KindGroup g{QStringLiteral("Составляющие расчета"), -3, {101, 5, 910}};
    QCOMPARE(kindGroupEntry(g), QStringLiteral("Составляющие расчета=101,5,910"));
    // A code that does not parse becomes 0 and is not dropped, so "A=1,x,3" keeps three entries.
    // The tag comes from the second argument, not from the text.
    const KindGroup back = kindGroupFromEntry(QStringLiteral("A=1,x,3"), 7);
    QCOMPARE(back.name, QStringLiteral("A"));
    QCOMPARE(back.tag, 7);
    QCOMPARE(back.kinds, (QList<int>{1, 0, 3}));
    // Nothing after the equals sign gives an empty list, not a single 0.
    QVERIFY(kindGroupFromEntry(QStringLiteral("B="), 1).kinds.isEmpty());
}

void TestKindGroups::statements()
{
    // The IN list keeps the groups in the order given (-3 then 12) and does not sort them.
    QList<KindGroup> groups{{QStringLiteral("B"), -3, {}}, {QStringLiteral("A"), 12, {}}};
    QCOMPARE(tagKindStatement(groups), QStringLiteral("SELECT TAG ID1, KIND ID2 FROM TAG_KIND WHERE TAG IN(") + QStringLiteral("-3,12)"));
    // Each row is appended to the group whose tag matches, in arrival order, so tag 12 collects 5
    // and then 7.
    addTagKindRow(groups, 12, 5);
    addTagKindRow(groups, 12, 7);
    addTagKindRow(groups, 99, 1);   // no such group
    // groups[1] is the tag-12 group, which starts empty, so it holds exactly the two matched rows.
    QCOMPARE(groups[1].kinds, (QList<int>{5, 7}));
    QCOMPARE(kindListStatement(), QStringLiteral("SELECT KIND ID1, NAME ID2 FROM NAME_KND"));
}

void TestKindGroups::editor()
{
    QList<KindGroup> groups{{QStringLiteral("b"), 2, {20}}, {QStringLiteral("A"), 1, {10, 99}}};
    QList<KindItem> kinds{{10, QStringLiteral("ten")}, {20, QStringLiteral("twenty")}, {30, QStringLiteral("thirty")}};
    KindGroupEditor ed(groups, kinds);
    QCOMPARE(ed.groups().first().name, QStringLiteral("A"));   // sorted by name
    // Construction selects the first group after sorting, and the kind flags mirror its list.
    // Group A holds 10, so row 0 ("ten") is checked and row 1 ("twenty") is not.
    QCOMPARE(ed.selectedGroup(), 0);
    QVERIFY(ed.kinds()[0].checked && !ed.kinds()[1].checked);
    // Index 2 is the "thirty" row. Checking it rebuilds the selected group's list from the checked
    // rows in kind-list order, giving {10, 30}.
    ed.setKindChecked(2, true);
    QCOMPARE(ed.groups()[0].kinds, (QList<int>{10, 30}));   // 99 is not in the list any more
    // Group 1 is "b" with tag 2, so the flags reload from its list {20}.
    ed.selectGroup(1);
    QVERIFY(!ed.kinds()[0].checked && ed.kinds()[1].checked && !ed.kinds()[2].checked);
    // saveStatements is called after apply. For each group, in sorted order, it gives one DELETE
    // for the tag and then one INSERT per kind.
    ed.apply();
    QCOMPARE(ed.saveStatements(),
             (QStringList{QStringLiteral("DELETE FROM TAG_KIND WHERE TAG=") + QStringLiteral("1"),
                          QStringLiteral("INSERT INTO TAG_KIND (TAG,KIND) VALUES(") + QStringLiteral("1,10)"),
                          QStringLiteral("INSERT INTO TAG_KIND (TAG,KIND) VALUES(") + QStringLiteral("1,30)"),
                          QStringLiteral("DELETE FROM TAG_KIND WHERE TAG=") + QStringLiteral("2"),
                          QStringLiteral("INSERT INTO TAG_KIND (TAG,KIND) VALUES(") + QStringLiteral("2,20)")}));
}

void TestKindGroups::emptyGroupWritesNothing()
{
    KindGroupEditor ed({{QStringLiteral("G"), -3, {10}}}, {{10, QStringLiteral("ten")}});
    ed.setKindChecked(0, false);
    ed.apply();
    QVERIFY(ed.groups()[0].kinds.isEmpty());
    // A group whose list ends empty yields no statements at all, not even its DELETE, so these
    // statements leave its old TAG_KIND rows in place.
    QVERIFY(ed.saveStatements().isEmpty());
}

void TestKindGroups::checkTreeFill()
{
    CheckTreeModel m;
    // With no rows, only the root caption is set and there are no groups.
    m.fill(QStringLiteral("Связь с КП"), {}, QStringLiteral("5,"));
    QCOMPARE(m.rootCaption(), QStringLiteral("Связь с КП"));
    QVERIFY(m.groups().isEmpty());

    // The third field of each row is the group name, which is compared with the previous row's.
    // Rows are taken in the order given and are not sorted.
    const QList<CheckRow> rows{{"5", "cp5", "East"}, {"15", "cp15", "East"}, {"50", "cp50", "West"},
                               {"6", "cp6", "West"}, {"7", "cp7", "East"}};
    m.fill(QStringLiteral("root"), rows, QStringLiteral("5,6,"));
    // East, East, West, West, East gives three groups: (5, 15), (50, 6) and (7).
    QCOMPARE(m.groups().size(), 3);   // a group starts whenever PNAME changes
    QVERIFY(m.groups()[0].entries[0].checked);
    QVERIFY(!m.groups()[0].entries[1].checked);   // 15 is not 5
    QVERIFY(!m.groups()[1].entries[0].checked);   // 50 is not 5
    QVERIFY(m.groups()[1].entries[1].checked);
    // Group 0 has 5 checked and 15 unchecked, so it is Partly. Group 2 holds only the unchecked 7.
    QCOMPARE(m.groups()[0].state, CheckTreeModel::Partly);
    QCOMPARE(m.groups()[2].state, CheckTreeModel::Unchecked);
    // checked() is true for a partly checked group.
    QVERIFY(m.groups()[0].checked());
    // Checked codes come back in row order, each followed by a comma, so the input string returns
    // unchanged.
    QCOMPARE(m.checkedCodes(), QStringLiteral("5,6,"));
}

void TestKindGroups::checkTreeClicks()
{
    CheckTreeModel m;
    m.fill(QStringLiteral("root"), {{"1", "a", "G"}, {"2", "b", "G"}}, QStringLiteral("1,"));
    QCOMPARE(m.groups()[0].state, CheckTreeModel::Partly);
    m.clickGroup(0);   // partly checked: checks all
    QCOMPARE(m.groups()[0].state, CheckTreeModel::Checked);
    QCOMPARE(m.checkedCodes(), QStringLiteral("1,2,"));
    // Clicking a fully checked group unchecks every entry. With nothing checked, the result is an
    // empty QString, not a lone comma.
    m.clickGroup(0);
    QCOMPARE(m.checkedCodes(), QString());
    QCOMPARE(m.groups()[0].state, CheckTreeModel::Unchecked);
    // clickEntry(group, entry) toggles one row. Checking entry 1 makes the group Partly, and
    // checking entry 0 as well makes it Checked.
    m.clickEntry(0, 1);
    QCOMPARE(m.groups()[0].state, CheckTreeModel::Partly);
    m.clickEntry(0, 0);
    QCOMPARE(m.groups()[0].state, CheckTreeModel::Checked);
    m.clickEntry(5, 0);   // ignored
    // An out-of-range group index leaves the checked codes as they were.
    QCOMPARE(m.checkedCodes(), QStringLiteral("1,2,"));
}

QTEST_MAIN(TestKindGroups)
#include "tst_kindgroups.moc"
