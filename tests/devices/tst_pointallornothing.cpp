// Point creation is all or nothing on the main and the reserve server:
// each write statement of the creation is made to fail in turn, with
// mirroring on, and afterwards both servers hold what they held before and
// the dialog still holds everything the user entered.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "creationfixture.h"
#include "devices/lookupcombo.h"
#include "devices/win_addpoint.h"
#include "platform/ui/prompt.h"
#include "support/allornothing.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

using namespace devices;

class TestPointAllOrNothing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStatementFailedInTurn()
    {
        MirroredDb sdb;
        QVERIFY2(sdb.ok(), qPrintable(sdb.error()));
        sdb.seedStructure();
        seedParameters(sdb);
        seedVersion(sdb);
        seedFreeDevices(sdb, 2);
        seedTransformers(sdb);
        setUserRights({RightConfiguration});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);

        TFAddPoint w;
        w.show();
        w.ename->setText(u8("Фидер 'Отказ'"));
        setLookupKey(w.lcbcp, "101");
        PointDevice a;
        a.idCount = 21;
        a.name = u8("Счетчик 1");
        PointDevice b = a;
        b.idCount = 22;
        b.name = u8("Счетчик 2");
        for (int i = 0; i < 4; ++i) {
            a.factors[i] = QString::number(i + 1);
            b.factors[i] = QStringLiteral("0.5");
        }
        QVERIFY(w.addDevice(a));
        QVERIFY(w.addDevice(b));
        w.runModal = [](QDialog &d) {
            auto &t = dynamic_cast<TFAddTrPoint &>(d);
            t.show();
            t.lcbtr->setCurrentIndex(1);
            t.accept();
            return t.result();
        };
        QVERIFY(w.addTransformer(1));
        QVERIFY(w.addTransformer(2));
        // Parameters 1 and 2 of the first device, 3 of the second.
        const QList<int> ticked{0, 1, 7};
        for (int i : ticked)
            w.ListView->topLevelItem(i)->setCheckState(0, Qt::Checked);

        const auto inputKept = [&]() -> QString {
            if (w.ename->text() != u8("Фидер 'Отказ'"))
                return QStringLiteral("name lost");
            if (!lookupKey(w.lcbcp) || lookupKey(w.lcbcp)->toString() != QLatin1String("101"))
                return QStringLiteral("substation lost");
            if (w.lvCount->topLevelItemCount() != 2 || w.lvtr->topLevelItemCount() != 2)
                return QStringLiteral("devices or transformers lost");
            for (int i = 0; i < w.ListView->topLevelItemCount(); ++i)
                if ((w.ListView->topLevelItem(i)->checkState(0) == Qt::Checked) != ticked.contains(i))
                    return QStringLiteral("ticks lost");
            return {};
        };
        const AllOrNothing r = checkAllOrNothing(sdb, [&] { w.tbSavepointClick(); }, inputKept);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Point, 2 transformers, 2 x (5 factors + link), 3 x (signal +
        // point parameter), the notification.
        QCOMPARE(r.statements, 1 + 2 + 12 + 6 + 1);
        QCOMPARE(sdb.rows("SELECT ID_PC, ID_PARAMETERS, TMA FROM C_POINTS_PARAMETERS ORDER BY 1, 2"),
                 (QStringList{"3|1|22101000", "3|2|22101001", "4|3|12101000"}));
        QCOMPARE(sdb.reserveRows("SELECT ID_PC, ID_PARAMETERS, TMA FROM C_POINTS_PARAMETERS ORDER BY 1, 2"),
                 (QStringList{"3|1|22101000", "3|2|22101001", "4|3|12101000"}));
        QCOMPARE(sdb.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR"});
        QCOMPARE(w.CreatedPointId, 4);
        // Each failure was told: the database error, then "not saved"
        // (every failed statement and the refused commit).
        int notSaved = 0;
        for (const ui::Prompt &p : prompts.shown)
            notSaved += p.text == MsgPointNotSaved;
        QCOMPARE(notSaved, r.statements + 1);
    }
};

QTEST_MAIN(TestPointAllOrNothing)
#include "tst_pointallornothing.moc"
