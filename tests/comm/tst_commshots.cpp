// The three communication windows on the demo installation, as the operator
// first sees them: the command window with a version chosen, channel
// control with a polling point selected, and the meter data bindings of
// one substation. The pictures are checked for their content; with
// ZOLV_SHOTS naming a folder they are also written there as PNG files.

#include "comm/win_chanelcontrol.h"
#include "comm/win_countform.h"
#include "comm/win_hardcounts.h"
#include "support/gridtestfixture.h"
#include "demo/demo.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

// Grabs the widget as an image and requires it to be non-empty and at least 500 by 400 pixels. The
// PNG is written only when ZOLV_SHOTS is set, into that folder under the given name, and a failed
// write fails the test.
void save(QWidget &w, const QString &name)
{
    const QImage shot = w.grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() >= 500 && shot.height() >= 400);
    const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
    if (!dir.isEmpty())
        QVERIFY(shot.save(QDir(dir).filePath(name)));
}

// Walks the tree in the iterator's order and returns the first item whose number of ancestors
// equals depth. Depth 0 is a top-level item and 1 its child; the result is nullptr when no item is
// that deep.
QTreeWidgetItem *firstOfDepth(QTreeWidget *tree, int depth)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int d = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++d;
        if (d == depth)
            return *it;
    }
    return nullptr;
}

} // namespace

// Fails the test with the fixture's own error text when the fixture did not set up.
#define REQUIRE_FIXTURE(f) QVERIFY2((f).ok(), qPrintable((f).error))

class TestCommShots : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<GridFixture> m_f;

private Q_SLOTS:
    // One fixture and one demo database serve all three windows. The demo is built once before the
    // first test, and the fixture is freed after the last one in cleanupTestCase.
    void initTestCase()
    {
        m_f = std::make_unique<GridFixture>();
        REQUIRE_FIXTURE(*m_f);
        demo::buildDemo(m_f->base->ADatabase, {});
    }
    void cleanupTestCase() { m_f.reset(); }

    // Version 5 must be choosable. It must show at least three commands and one formula on the
    // second page and two profiles on the first, and no prompt may appear.
    void commandWindow()
    {
        TCountTForm_ w;
        QVERIFY(w.chooseVersion(5));
        w.PageControl1->setCurrentIndex(1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.odsCommander->rowCount() >= 3);
        QVERIFY(w.odsFormula->rowCount() >= 1);
        save(w, "countform_commands.png");
        w.PageControl1->setCurrentIndex(0);
        QVERIFY(w.odsProfil->rowCount() >= 2);
        save(w, "countform_profiles.png");
        QVERIFY(m_f->prompts.shown.isEmpty());
    }

    void channelControl()
    {
        TfChanelControl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTreeWidgetItem *qp = firstOfDepth(w.pcTree, 1);
        QVERIFY(qp);
        w.pcTree->setCurrentItem(qp);
        // Once a polling point is selected, _tma_ holds an eight-character value.
        QCOMPARE(w._tma_->text().size(), 8);
        save(w, "chanelcontrol.png");
        QVERIFY(m_f->prompts.shown.isEmpty());
    }

    void bindings()
    {
        TfHardCountsCommander w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.ListView1->topLevelItemCount() >= 10);
        // The first depth-2 node narrows the list, which held at least ten rows, down to the two
        // bindings under it.
        w.TreeView1->setCurrentItem(firstOfDepth(w.TreeView1, 2));
        QCOMPARE(w.ListView1->topLevelItemCount(), 2);
        save(w, "hardcounts.png");
        TfHCCf *d = w.dialog();
        w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
        // The dialog is filled from the first binding before it is shown, so its picture shows an
        // existing binding.
        d->prepare(w.selectedBinding());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        save(*d, "hccf.png");
        d->hide();
        QVERIFY(m_f->prompts.shown.isEmpty());
    }
};

QTEST_MAIN(TestCommShots)
#include "tst_commshots.moc"
