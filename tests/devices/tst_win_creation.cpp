// An installation built from an empty database through the windows only:
// organisation and substation, parameters, a version, device states and
// devices, transformers, and a point with both devices, their factors and
// four parameters, created from the main window, which then shows and
// selects the new point. With ZOLV_SHOT_DIR set, every window is saved as a
// picture when it is filled in.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "creationfixture.h"
#include "devices/windows.h"
#include "devices/lookupcombo.h"
#include "devices/transformers.h"
#include "devices/win_addcount.h"
#include "devices/win_addpoint.h"
#include "devices/win_versions.h"
#include "platform/ui/prompt.h"
#include "structure/folv.h"
#include "structure/newcodeforms.h"
#include "structure/nodedata.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace devices;

// A check inside a dialog script: records the failure and leaves the script.
#define CHECK_OR_RETURN(cond, value)                                          \
    do {                                                                      \
        if (!(cond)) {                                                        \
            QTest::qFail(#cond, __FILE__, __LINE__);                          \
            return value;                                                     \
        }                                                                     \
    } while (false)

namespace {

void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZOLV_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Sets column 0 to checked on every top-level row whose text in column equals text and, when
// device is non-empty, whose column 0 also equals device. For example, tick(list, 2, "A+",
// "Меркурий №1") checks only the A+ row of that device. Rows that do not match are left as they
// were, and child items are not searched.
void tick(QTreeWidget *list, int column, const QString &text, const QString &device = {})
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = list->topLevelItem(i);
        if (it->text(column) == text && (device.isEmpty() || it->text(0) == device))
            it->setCheckState(0, Qt::Checked);
    }
}

// Adds a row to a grid window and posts it.
bool addGridRow(grid::TGridForm &w, const QList<QPair<QString, QVariant>> &values)
{
    // Each value is set by field name on the last row, so this relies on insertRecord adding the
    // new record at the end of the model. The first failing step returns false before post() is
    // reached.
    if (!w.model->insertRecord())
        return false;
    const int row = w.model->rowCount() - 1;
    for (const auto &v : values)
        if (!w.model->setValue(row, v.first, v.second))
            return false;
    return w.model->post();
}

} // namespace

// A single slot builds the installation step by step. Each step uses ids that earlier steps
// created (parameters 1 to 4, version 1, device state 1, devices 1 and 2, transformer types 1), so
// the steps cannot be reordered.
class TestWinCreation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installationFromAnEmptyDatabase()
    {
        StructureDb f;   // the schema and catalogue rows of "zolvdb init", nothing else
        REQUIRE_DB(f);
        // The expected ids below start at 1, which holds only if the parameter table starts empty.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNT_ALL_PARAMETERS").toInt(), 0);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        // Prompts are answered Yes and collected in prompts.shown. Because a Yes answer would let
        // an error prompt pass unnoticed, the final loop scans that list for error prompts.
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        devices::registerWindows();

        structure::TFolv w(nullptr);
        w.show();
        // The creation and editing actions must be enabled even though the database holds no
        // organisation, substation or version yet.
        for (const char *name : {"miCreatePoint", "miCreateCount", "miCreateVersion", "miCreateVersionParam", "miEditVersion",
                                 "miEditVersionParams", "miDeleteVersion", "miDeleteVersionParam"})
            QVERIFY2(w.action(QString::fromLatin1(name))->isEnabled(), name);
        shot(&w, QStringLiteral("00_main_empty"));

        // Organisation and substation (the existing dialogs).
        w.runModal = [](QDialog &d) {
            // runModal receives the dialog the window opens, and the lambda fills it in and
            // returns its result code. A reference dynamic_cast throws std::bad_cast if a
            // different dialog arrives.
            auto &form = dynamic_cast<structure::TNewCodeForm &>(d);
            form.ProposeCode();
            // The same lambda serves both calls: the substation form gets the substation name and
            // the organisation form gets the organisation name.
            form.NameEdit->setText(dynamic_cast<structure::TNewCpForm *>(&form) ? u8("ПС Северная") : u8("Северные сети"));
            // The dialog counts as accepted only when Insert() stored the row.
            return form.Insert() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        // The organisation comes first, so the substation created next is filed under it. Both
        // receive the proposed code "000", as the query shows.
        w.NewNode(structure::TFolv::NewKind::Division);
        w.NewNode(structure::TFolv::NewKind::Cp);
        QCOMPARE(f.rows("SELECT CP, NAME, DIVISION FROM NAME_CP"), QStringList{u8("000|ПС Северная|000")});

        // Four parameters of the common list.
        w.action("miCreateVersionParam")->trigger();
        TFAddParameters *params = addParametersWindow(&w);
        QVERIFY(params->isVisible());
        // FormActivate has to succeed before rows can be added to the grid.
        QVERIFY(params->FormActivate());
        const QList<QStringList> list{{u8("Активная энергия +"), "A+", "195"},
                                      {u8("Активная энергия -"), "A-", "195"},
                                      {u8("Реактивная энергия +"), "R+", "195"},
                                      {u8("Мощность"), "P", "500"}};
        for (const QStringList &p : list)
            QVERIFY(addGridRow(*params, {{"NAME", p[0]}, {"LITTLE_NAME", p[1]}, {"KIND", p[2].toInt()}}));
        shot(params, QStringLiteral("01_TFAddParameters"));
        params->close();
        // Ids follow insertion order, so A+ is 1 and P is 4, and none of them has a factor.
        QCOMPARE(f.rows("SELECT ID, LITTLE_NAME, ID_FACTOR FROM C_COUNT_ALL_PARAMETERS ORDER BY ID"),
                 (QStringList{"1|A+|0", "2|A-|0", "3|R+|0", "4|P|0"}));

        // A version with three of them, then the fourth added to it.
        w.runModal = [](QDialog &d) {
            auto &v = dynamic_cast<TFAddCountType &>(d);
            v.show();
            v.eNameType->setText(u8("Меркурий 230 v1"));
            // Ticking by full name in column 0 selects parameters 1 to 3. The version gets id 1
            // because its table was empty.
            for (const char *p : {"Активная энергия +", "Активная энергия -", "Реактивная энергия +"})
                tick(v.ListView, 0, u8(p));
            shot(&v, QStringLiteral("02_TFAddCountType"));
            v.tbAddTypeClick();
            // The result is whatever tbAddTypeClick left on the dialog, so a failed save comes
            // back as rejected.
            return v.result();
        };
        w.action("miCreateVersion")->trigger();
        QCOMPARE(f.rows("SELECT ID_COUNT_PARAMETER FROM C_COUNT_TYPE_PARAMETERS WHERE ID_COUNT_TYPE=1 ORDER BY 1"),
                 (QStringList{"1", "2", "3"}));
        w.runModal = [](QDialog &d) {
            auto &v = dynamic_cast<TFEditCountType &>(d);
            v.show();
            // Version 1 is chosen first so that the list shows its parameters and the tick adds
            // only the fourth.
            setLookupKey(v.lcbType, 1);
            tick(v.ListView, 0, u8("Мощность"));
            shot(&v, QStringLiteral("03_TFEditCountType"));
            v.tbSaveTypeClick();
            // Accepted is returned whatever the save did, so the count check after the trigger is
            // what tests it.
            return int(QDialog::Accepted);
        };
        w.action("miEditVersion")->trigger();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNT_TYPE_PARAMETERS WHERE ID_COUNT_TYPE=1").toInt(), 4);

        // Two devices of the version, with a new device state.
        for (int n = 1; n <= 2; ++n) {
            // The first pass also creates the device state that both devices then use as key 1 of
            // lcbc.
            w.action("miCreateCount")->trigger();
            TFAddCount *c = addCountWindow(&w);
            QVERIFY(c->isVisible());
            if (n == 1) {
                // This nested lambda handles the state dialog opened by SpeedButton1Click.
                // Returning Accepted with no other call relies on that button's handler to store
                // the state.
                c->runModal = [](QDialog &d) {
                    auto &s = dynamic_cast<TFAddCondition &>(d);
                    s.show();
                    s.NameEdit->setText(u8("Исправен"));
                    shot(&s, QStringLiteral("04_TFAddCondition"));
                    return int(QDialog::Accepted);
                };
                QVERIFY(c->SpeedButton1Click());
            }
            // Key 1 of lcbtc is the version made above. The names, the serial numbers 70001 and
            // 70002, and the places differ per pass.
            setLookupKey(c->lcbtc, 1);
            setLookupKey(c->lcrtc, 104);
            setLookupKey(c->lcbc, 1);
            c->eName->setText(u8("Меркурий №%1").arg(n));
            c->nefn->setText(QString::number(70000 + n));
            c->nein->setText(QString::number(n));
            c->nef->setText("1");
            c->eip->setText(u8("ТП-1, ячейка %1").arg(n));
            if (n == 1)
                shot(c, QStringLiteral("05_TFAddCount"));
            // Nothing is checked between the two passes. The query below shows both devices with
            // version 1 and state 1.
            QVERIFY(c->tbAddCountClick());
        }
        QCOMPARE(f.rows("SELECT ID_COUNT, NAME, ID_COUNT_TYPE, CONDITION FROM C_COUNTS ORDER BY 1"),
                 (QStringList{u8("1|Меркурий №1|1|1"), u8("2|Меркурий №2|1|1")}));

        // Two transformers and their types (the existing grid windows).
        {
            TFTypeTrans_Voltage vt(&w);
            vt.show();
            QVERIFY(addGridRow(vt, {{"NAME", u8("НАМИ-10")}}));
            TFTypeTrans_Current ct(&w);
            ct.show();
            QVERIFY(addGridRow(ct, {{"NAME", u8("ТПЛ-10")}}));
            TFTrans_Voltage v(&w);
            v.show();
            QVERIFY(addGridRow(v, {{"NAME", u8("ТН-1")}, {"ID_TRANS_VOLTAGE_TYPE", 1}, {"NUMBER_SERIAL", "SN-1"}}));
            TFTrans_Current c(&w);
            c.show();
            QVERIFY(addGridRow(c, {{"NAME", u8("ТТ-1")}, {"ID_TRANS_CURRENT_TYPE", 1}, {"NUMBER_ACCESSION", 77}}));
        }

        // The point, from the tree's pop-up on the substation.
        QTreeWidgetItem *cpNode = w.findCpNode("000");
        QVERIFY(cpNode);
        // The substation is made current before the pop-up is built, so the pop-up offers the
        // new-point item for it.
        w.tvPoint->setCurrentItem(cpNode);
        w.pmTreePopup();
        QVERIFY(w.miNewPoint->isVisible());
        QVERIFY(w.miNewPoint->isEnabled());
        w.runModal = [](QDialog &d) {
            auto &p = dynamic_cast<TFAddPoint &>(d);
            p.show();
            // Saving stays disabled until the point is filled in. A failed check returns 0, which
            // is QDialog::Rejected, so the point dialog ends rejected.
            CHECK_OR_RETURN(!p.tbSavepoint->isEnabled(), 0);
            p.ename->setText(u8("Ввод 10 кВ"));
            setLookupKey(p.lcbcp, "000");
            // The typed sign becomes the second digit of each new TMA. A+ gets 2 for its kind,
            // then 3, then substation 000, then the lowest free serial 000, giving 23000000; A-
            // takes the next serial, giving 23000001.
            p.Eznak->setText("3");
            // device counts the device dialogs. The nested lambda captures it by reference, so the
            // second call sees the value 1 left by the first and picks the second device.
            int device = 0;
            p.runModal = [&device](QDialog &sub) {
                if (auto *c = dynamic_cast<TFAddCountinPoint *>(&sub)) {
                    c->show();
                    ++device;
                    // Both devices belong to no point yet.
                    CHECK_OR_RETURN(c->lcbcount->count() == 3, 0);
                    // Indexes 1 and 2 select devices 1 and 2, as the C_POINTS_COUNTS rows 1|1|1
                    // and 2|1|2 show.
                    c->lcbcount->setCurrentIndex(device);
                    // These four fields become factors 1 to 4, alongside factor 0, which holds 1
                    // for both. Device 1 gets 1, 1, 40, 100 and device 2 gets 2, 1, 60, 100.
                    c->new_->setText(device == 1 ? "1" : "2");
                    c->nep->setText("1");
                    c->nec->setText(device == 1 ? "40" : "60");
                    c->nev->setText("100");
                    if (device == 1)
                        shot(c, QStringLiteral("06_TFAddCountinPoint"));
                    return c->btOkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
                }
                // Any dialog that is not a device dialog must be a transformer dialog.
                auto &t = dynamic_cast<TFAddTrPoint &>(sub);
                t.show();
                // Only the transformer of the chosen kind, free, with a type.
                CHECK_OR_RETURN(t.lcbtr->count() == 2, 0);
                CHECK_OR_RETURN(t.lcbtr->itemText(1) == (t.kind() == TransformerKind::Current ? u8("ТТ-1") : u8("ТН-1")), 0);
                t.lcbtr->setCurrentIndex(1);
                if (t.kind() == TransformerKind::Current)
                    shot(&t, QStringLiteral("07_TFAddTrPoint"));
                // accept() sets the result to Accepted, which is then returned.
                t.accept();
                return t.result();
            };
            // Two devices are added, then one transformer per call. A false from any of these
            // calls leaves the point dialog rejected.
            CHECK_OR_RETURN(p.sbAddCountClick(), 0);
            CHECK_OR_RETURN(p.sbAddCountClick(), 0);
            CHECK_OR_RETURN(p.addTransformer(1), 0);
            CHECK_OR_RETURN(p.addTransformer(2), 0);
            // The eight rows are the four parameters of version 1 for each of the two devices.
            CHECK_OR_RETURN(p.ListView->topLevelItemCount() == 8, 0);
            // Column 2 holds the short name and column 0 the device. A+ and A- therefore go to
            // device 1, and R+ and P to device 2, producing the C_POINTS_PARAMETERS rows checked
            // later.
            tick(p.ListView, 2, "A+", u8("Меркурий №1"));
            tick(p.ListView, 2, "A-", u8("Меркурий №1"));
            tick(p.ListView, 2, "R+", u8("Меркурий №2"));
            tick(p.ListView, 2, "P", u8("Меркурий №2"));
            CHECK_OR_RETURN(p.tbSavepoint->isEnabled(), 0);
            shot(&p, QStringLiteral("08_TFAddPoint"));
            p.tbSavepointClick();
            // The result is whatever tbSavepointClick left on the dialog.
            return p.result();
        };
        // The trigger runs the whole lambda above before returning, so the checks below see the
        // saved point.
        w.miNewPoint->trigger();

        // The tree shows the new point under its substation, selected.
        QTreeWidgetItem *current = w.tvPoint->currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(0), u8("Ввод 10 кВ"));
        QCOMPARE(current->parent(), w.findCpNode("000"));
        // The new point is the first one, so its id is 1.
        QCOMPARE(structure::nodeData(current)->pointId, 1);
        shot(&w, QStringLiteral("09_main_with_point"));

        QCOMPARE(f.rows("SELECT ID_POINT, NAME, CP FROM C_POINTS"), QStringList{u8("1|Ввод 10 кВ|000")});
        QCOMPARE(f.rows("SELECT ID_PC, ID_POINT, ID_COUNT FROM C_POINTS_COUNTS ORDER BY 1"), (QStringList{"1|1|1", "2|1|2"}));
        // Factor 0 was not typed and holds 1; the other values come from the fields typed in each
        // device dialog.
        QCOMPARE(f.rows("SELECT ID_PC, ID_FACTOR, VALUE_ FROM C_FACTORS ORDER BY 1, 2"),
                 (QStringList{"1|0|1", "1|1|1", "1|2|1", "1|3|40", "1|4|100", "2|0|1", "2|1|2", "2|2|1", "2|3|60", "2|4|100"}));
        // Sign of the kind ("2" energy, "1" power), the second sign typed,
        // the substation code, the lowest free serials.
        QCOMPARE(f.rows("SELECT TMA, NAME, CP, H_CP, KIND FROM MAIN ORDER BY TMA"),
                 (QStringList{u8("13000000|Ввод 10 кВ P|000|000|500"), u8("23000000|Ввод 10 кВ A+|000|000|195"),
                              u8("23000001|Ввод 10 кВ A-|000|000|195"), u8("23000002|Ввод 10 кВ R+|000|000|195")}));
        // Ordered by TMA, the power parameter comes first; it belongs to link 2 and has parameter
        // id 4.
        QCOMPARE(f.rows("SELECT ID_PC, ID_PARAMETERS, TMA FROM C_POINTS_PARAMETERS ORDER BY TMA"),
                 (QStringList{"2|4|13000000", "1|1|23000000", "1|2|23000001", "2|3|23000002"}));
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_VOLTAGE"), QStringList{"1"});
        QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_CURRENT"), QStringList{"1"});
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR"});
        // The save must not leave a transaction open.
        QVERIFY(!f.base->ADatabase.inTransaction());

        // Reopened, the point window starts empty but keeps the second sign.
        TFAddPoint *p = addPointWindow(&w);
        p->show();
        // When reopened, the point window has its name and device list cleared, while Eznak still
        // holds the 3 typed before.
        QVERIFY(p->ename->text().isEmpty());
        QCOMPARE(p->lvCount->topLevelItemCount(), 0);
        QCOMPARE(p->Eznak->text(), QString("3"));
        p->hide();

        // The remaining version windows, for a look.
        TFDelTypeCounter *del = delTypeCounterWindow(&w);
        del->show();
        shot(del, QStringLiteral("10_TFDelTypeCounter"));
        del->hide();
        showAllVersions(&w);
        auto *overview = w.findChild<TFCount_Type *>();
        QVERIFY(overview);
        // showAllVersions creates the overview as a child of w, which is found here by type.
        // FormActivate must succeed before it is pictured.
        QVERIFY(overview->FormActivate());
        shot(overview, QStringLiteral("11_TFCount_Type"));
        overview->close();
        // Everything went without an error dialog.
        for (const ui::Prompt &pr : prompts.shown)
            QVERIFY2(pr.kind != QLatin1String("error"), qPrintable(pr.text + " / " + pr.details));
    }
};

QTEST_MAIN(TestWinCreation)
#include "tst_win_creation.moc"
