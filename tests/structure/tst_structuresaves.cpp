// Structure writes of several statements are all or nothing on both
// servers: deleting a point with its profile and transformer links, and
// the re-read of a point's data with the polling server's notice. Each
// write is made to fail in turn with mirroring on.

#include "app/sessionuser.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/pointdataframe.h"
#include "support/allornothing.h"

#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>


using namespace structure;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Walks down from the first top-level item by display text, expanding each level before searching
// it, because children exist only after ExpandLazy. Returns null as soon as a step is not found;
// if two children share a text, the last one is taken.
QTreeWidgetItem *node(TFolv &w, const QStringList &path)
{
    QTreeWidgetItem *at = w.tvPoint->topLevelItem(0);
    for (const QString &text : path) {
        w.dataModule()->ExpandLazy(at, w.tvPoint);
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; at && i < at->childCount(); ++i)
            if (at->child(i)->text(0) == text)
                next = at->child(i);
        at = next;
        if (!at)
            return nullptr;
    }
    return at;
}

} // namespace

class TestStructureSaves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts as a user with the configuration right only; cleanup clears the user again.
    void init()
    {
        SessionUser().Clear();
        SessionUser().SetRight(RightConfiguration);
    }
    void cleanup() { SessionUser().Clear(); }

    void pointDeletion()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        f.exec(QStringLiteral("INSERT INTO C_POINTS_PROFIL (ID_POINT, ID_PROFIL_COMMAND) VALUES (2, 4)"));
        f.exec(QStringLiteral("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_POINT) VALUES (1, 'ТН-1', 2)"));
        f.exec(QStringLiteral("INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_POINT) VALUES (1, 'ТТ-1', 2)"));
        TFolv w(nullptr);
        const QStringList path{u("Восточные сети"), u("ПС Берёзовая"), u("Ввод 1")};
        QVERIFY(node(w, path));
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;   // "Удалить точку учета ...?" Yes; errors OK
        ui::PromptGuard guard(&prompts);
        // The action looks the node up anew on each run, so every run starts from the tree as it
        // stands. The check returns an error text when the point has left the tree and an empty
        // text while it is still there.
        const AllOrNothing r = checkAllOrNothing(f, [&] {
            QTreeWidgetItem *target = node(w, path);
            if (!target)
                return;
            w.tvPoint->setCurrentItem(target);
            w.DeleteNode();
        }, [&] { return node(w, path) ? QString() : QStringLiteral("the point left the tree"); });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The four writes are one for each of the four tables that the leftover count below sums.
        QCOMPARE(r.statements, 4);
        QVERIFY(!node(w, path));
        // The sum of point 2's row, all profile rows and all linked transformers must be 0 on both
        // the main and the reserve database.
        const QString left = QStringLiteral("SELECT (SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=2) "
                                            "+ (SELECT COUNT(*) FROM C_POINTS_PROFIL) "
                                            "+ (SELECT COUNT(*) FROM C_TRANS_VOLTAGE WHERE ID_POINT IS NOT NULL) "
                                            "+ (SELECT COUNT(*) FROM C_TRANS_CURRENT WHERE ID_POINT IS NOT NULL) FROM DUAL");
        QCOMPARE(f.rows(left), QStringList{QStringLiteral("0")});
        QCOMPARE(f.reserveRows(left), QStringList{QStringLiteral("0")});
    }

    void pointReReadWithNotice()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // The 2020 date makes a changed year visible after the re-read.
        f.exec(QStringLiteral("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, PAR_DATE_TIME) "
                              "VALUES (1, 90001, '30000001', TO_DATE('2020-01-01','YYYY-MM-DD'))"));
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        const AllOrNothing r = checkAllOrNothing(f, [] { PointDataLogic::ReRead(1, 3); });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Two statements: the date rewrite and the polling server notice.
        QCOMPARE(r.statements, 2);
        const QString sql = QStringLiteral("SELECT TO_CHAR(PAR_DATE_TIME,'YYYY') FROM C_POINTS_PARAMETERS");
        // On the reserve the date now falls in the year of today minus three days.
        QCOMPARE(f.reserveRows(sql), QStringList{QString::number(QDate::currentDate().addDays(-3).year())});
        // The notice reaches the reserve as ",REFR" appended to RETURN_.
        QVERIFY(f.reserveRows(QStringLiteral("SELECT RETURN_ FROM ON_LINE")).join(QString()).endsWith(QLatin1String(",REFR")));
    }
};

QTEST_MAIN(TestStructureSaves)
#include "tst_structuresaves.moc"
#include "support/testdb.h"
