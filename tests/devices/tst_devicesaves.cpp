// Saves of the device windows are all or nothing on both servers: the
// device deletion list, the device type deletion list and a grid post that
// rewrites a group of equal rows. Each write is made to fail in turn with
// mirroring on; the servers stay as they were and the window keeps the
// user's choice.

#include "app/sessionuser.h"
#include "devices/delcounter.h"
#include "devices/editrealtype.h"
#include "app/gridexec.h"
#include "platform/grid/gridmodel.h"
#include "platform/ui/prompt.h"
#include "support/allornothing.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>


namespace {

// NUMBERACCESSION reuses the id and INSTALL_PLEACE is "place <id>", so rows differ only by id,
// name and real type.
void addDevice(MirroredDb &f, int id, const QString &name, int realType = 1)
{
    f.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, NUMBERACCESSION, INSTALL_PLEACE, ID_COUNT_REAL_TYPE) "
                          "VALUES (%1, '%2', %1, 'place %1', %3)")
               .arg(id)
               .arg(name)
               .arg(realType));
}

// Names of the unchecked items: the user's pending choice.
QStringList unchecked(const QTreeWidget *list, int column)
{
    // Each item's check state is read from column 0, while the text collected comes from the
    // column given.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) != Qt::Checked)
            out << list->topLevelItem(i)->text(column);
    return out;
}

} // namespace

class TestDeviceSaves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with a cleared session that holds only RightConfiguration, and with prompts
    // answered Yes. cleanup undoes both so rights and the prompt service do not leak into the next
    // test.
    void init()
    {
        SessionUser().Clear();
        SessionUser().SetRight(RightConfiguration);
        m_prompts.defaultAnswer = ui::Yes;
        ui::setPromptService(&m_prompts);
    }
    void cleanup()
    {
        ui::setPromptService(nullptr);
        SessionUser().Clear();
    }

    // Of four devices, 1, 2 and 4 are unchecked. checkAllOrNothing runs the apply while failing
    // each write in turn. The second lambda returns an empty string only while the window still
    // holds the same unchecked names.
    void deviceDeletionList()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        for (int id = 1; id <= 4; ++id)
            addDevice(f, id, QStringLiteral("Счетчик %1").arg(id));
        TFDelCounter w;
        QVERIFY(w.FormActivate());
        for (int id : {1, 2, 4})
            w.itemOf(id)->setCheckState(0, Qt::Unchecked);
        const QStringList choice = unchecked(w.ListView1, 1);
        const AllOrNothing r = checkAllOrNothing(f, [&] { w.btApplyClick(); }, [&] {
            return unchecked(w.ListView1, 1) == choice ? QString() : QStringLiteral("unchecked devices lost");
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Three statements, one for each unchecked device. The reserve server ends with device 3
        // alone.
        QCOMPARE(r.statements, 3);
        QCOMPARE(f.reserveRows(QStringLiteral("SELECT ID_COUNT FROM C_COUNTS")), QStringList{QStringLiteral("3")});
        QVERIFY(!w.hasPendingChanges());   // reloaded after the save
    }

    // Types 1 to 3 replace the existing rows. All three are unchecked, but device 1 uses type 2,
    // so only types 1 and 3 are deleted: 2 statements, and the reserve keeps "Тип 2".
    void deviceTypeDeletionList()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        f.exec(QStringLiteral("DELETE FROM C_COUNT_REAL_TYPE"));
        for (int id = 1; id <= 3; ++id)
            f.exec(QStringLiteral("INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (%1, 'Тип %1')").arg(id));
        addDevice(f, 1, QStringLiteral("Счетчик"), 2);   // type 2 is in use and stays
        TFEdit_Real_Type w;
        QVERIFY(w.FormActivate());
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            w.ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        const QStringList choice = unchecked(w.ListView1, 0);
        const AllOrNothing r = checkAllOrNothing(f, [&] { w.btApplyClick(); }, [&] {
            return unchecked(w.ListView1, 0) == choice ? QString() : QStringLiteral("unchecked types lost");
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.statements, 2);
        QCOMPARE(f.reserveRows(QStringLiteral("SELECT NAME FROM C_COUNT_REAL_TYPE")), QStringList{QStringLiteral("Тип 2")});
    }

    // Rights are cleared only after both windows are open and a choice is made. Each of the three
    // writes must then refuse with MsgNoWriteRight and change nothing, and the device window keeps
    // its unchecked item.
    void deletionNeedsTheRightAtTheWrite()
    {
        MirroredDb f;
        REQUIRE_DB(f);
        addDevice(f, 1, QStringLiteral("Счетчик"));
        TFDelCounter w;
        QVERIFY(w.FormActivate());
        w.itemOf(1)->setCheckState(0, Qt::Unchecked);
        TFEdit_Real_Type t;
        QVERIFY(t.FormActivate());
        t.ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        t.EName->setText(QStringLiteral("Новый"));
        SessionUser().Clear();   // the buttons may still be enabled: the write itself refuses
        m_prompts.shown.clear();
        w.btApplyClick();
        t.btApplyClick();
        t.btAddClick();
        QCOMPARE(m_prompts.shown.size(), 3);
        for (const ui::Prompt &p : m_prompts.shown)
            QCOMPARE(p.text, MsgNoWriteRight);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_COUNTS")).toInt(), 1);
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM C_COUNT_REAL_TYPE WHERE NAME = 'Новый'")), QStringList{"0"});
        QVERIFY(w.hasPendingChanges());
    }

    // A post of a row that has equal twins in a table without a key
    // rewrites the group: delete all, insert the twins back, insert the row.
    void gridGroupOfPosts()
    {
        // RETR_ASDU gets two identical rows (1,10,2,20) and one row (3,30,4,40). The SQL adds
        // rowid because the table has no key.
        MirroredDb f;
        REQUIRE_DB(f);
        for (int i = 0; i < 2; ++i)
            f.exec(QStringLiteral("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (1, 10, 2, 20)"));
        f.exec(QStringLiteral("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (3, 30, 4, 40)"));
        TNoteGridExecutor exec;
        grid::TGridModel model;
        model.setExecutor(&exec);
        model.setSql(QStringLiteral("select RETR_ASDU.*, RETR_ASDU.rowid   from RETR_ASDU\norder by ID_COUNT_TO"));
        model.setTable(QStringLiteral("RETR_ASDU"));
        model.setColumns({grid::Column::integer(QStringLiteral("ASDU_FROM"), QStringLiteral("ASDU"))});
        model.open();
        // The first row in ID_COUNT_TO order is one of the twins; its ASDU_FROM becomes 11. The
        // post needs 3 statements: delete the group, insert one twin back, insert the edited row.
        // That leaves 10, 11, 30.
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("11")));
        // The post must count as undone only if the model is still in Edit with 11 in the cell, so
        // the user's edit is not lost.
        const AllOrNothing r = checkAllOrNothing(f, [&] { model.post(); }, [&] {
            return model.state() == grid::TGridModel::State::Edit && model.index(0, 0).data().toString() == QLatin1String("11")
                       ? QString()
                       : QStringLiteral("the edited row left edit");
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.statements, 3);
        QCOMPARE(f.reserveRows(QStringLiteral("SELECT ASDU_FROM FROM RETR_ASDU ORDER BY ASDU_FROM")),
                 (QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("30")}));
        QCOMPARE(model.state(), grid::TGridModel::State::Browse);
    }

private:
    // Shared by all tests and installed as the prompt service in init.
    ui::ScriptedPrompts m_prompts;
};

QTEST_MAIN(TestDeviceSaves)
#include "tst_devicesaves.moc"
#include "support/testdb.h"
