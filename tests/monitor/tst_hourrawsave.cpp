// A hand correction of an hourly value replaces the stored value on both
// servers or on neither: each of its writes is made to fail in turn with
// mirroring on, and the window keeps the typed value and time.

#include "app/sessionuser.h"
#include "monitor/win_hourraw.h"
#include "platform/ui/prompt.h"
#include "structure/nodedata.h"
#include "support/allornothing.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>


namespace {

// Opens the nodes on the way, as the operator does (a substation reads its
// points when it is opened).
QTreeWidgetItem *findPoint(QTreeWidgetItem *item, qint32 pointId)
{
    const auto data = structure::nodeData(item);
    if (data && data->kind == structure::NodePoint && data->pointId == pointId)
        return item;
    if (!data || data->kind != structure::NodePoint)
        item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = findPoint(item->child(i), pointId))
            return found;
    return nullptr;
}

} // namespace

class TestHourRawSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void correctionAllOrNothing()
    {
        SessionUser().Clear();
        SessionUser().SetRight(RightConfiguration);
        SessionUser().TabNum = 77;
        MirroredDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        for (const char *s : {
                 "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (90001, 'A+ энергия', 'AP', 195, 1)",
                 "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (2, 90001, '30000001', 'T')",
                 "INSERT INTO C_FACTORS (ID_PC, ID_FACTOR, VALUE_) VALUES (2, 1, 100)",
                 "INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME, F_HAND) VALUES ('30000001', 10.5, 100, "
                 "TO_DATE('2024-03-05 01:00:00','YYYY-MM-DD HH24:MI:SS'), '0')"})
            f.exec(QString::fromUtf8(s));
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);

        TFEdit_HourRaw w;
        w.dtpDay->setDate(QDate(2024, 3, 5));
        w.dtpBegin->setTime(QTime(0, 0));
        w.dtpEnd->setTime(QTime(23, 59, 59));
        QTreeWidgetItem *point = nullptr;
        for (int i = 0; i < w.tvPoint->topLevelItemCount() && !point; ++i)
            point = findPoint(w.tvPoint->topLevelItem(i), 1);
        QVERIFY(point);
        w.tvPoint->setCurrentItem(point);
        w.SBFNDNowClick();
        QCOMPARE(w.edFoundValue->text(), QStringLiteral("10.5"));
        w.dtpNewTime->setTime(QTime(1, 0));
        w.edNewValue->setText(QStringLiteral("12.25"));

        const AllOrNothing r = checkAllOrNothing(f, [&] { w.SaveHourValue(); }, [&] {
            return w.edNewValue->text() == QLatin1String("12.25") && w.dtpNewTime->time() == QTime(1, 0)
                       ? QString()
                       : QStringLiteral("typed value or time lost");
        });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.statements, 2);   // the old value out, the corrected one in
        const QString sql = QStringLiteral("SELECT PAR_VALUE, F_HAND, OPERATOR_TABNUM FROM C_HOUR_RAW WHERE TMA='30000001'");
        QCOMPARE(f.rows(sql), QStringList{QStringLiteral("12.25|1|77")});
        QCOMPARE(f.reserveRows(sql), QStringList{QStringLiteral("12.25|1|77")});
        // Each failure was shown with its statement, then "not saved".
        QVERIFY(prompts.shown.size() >= 2);
        QCOMPARE(prompts.shown.last().details, QStringLiteral("Ошибка при записи данных!"));
        SessionUser().Clear();
    }
};

QTEST_MAIN(TestHourRawSave)
#include "tst_hourrawsave.moc"
#include "support/testdb.h"
