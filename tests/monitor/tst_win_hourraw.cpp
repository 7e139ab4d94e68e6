// The hourly data editing window on an embedded database: the energy kinds
// of a point, the nearest value of an interval, hand corrections that
// replace a stored value, refused values and the read-only window without
// the configuration right.

#include "app/sessionuser.h"
#include "monitor/hourraw.h"
#include "monitor/win_hourraw.h"
#include "monitor/windows.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/nodedata.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtGui/QAction>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

namespace {

const QDate kDay(2024, 3, 5);

// Converts UTF-8 literals so that the Cyrillic names in the SQL and in the expected texts compare
// as QString.
QString u(const char *s) { return QString::fromUtf8(s); }

// Point 1 has three energy kinds on its two devices, one of them not
// writable, and a voltage; point 2 has no device.
void seed(StructureDb &f)
{
    // The base structure comes first; the statements below refer to its ID_PC 1 and 2.
    f.seedStructure();
    // Rows go in out of id order (90002 before 90001), so the list expected in id order shows that
    // the window sorts them. A+ has factor kind 1 and sits on ID_PC 2, whose C_FACTORS row holds
    // 100. That 100 is the FACTOR that a hand correction of A+ must store. The 23:00 reading of
    // '30000001' belongs to the 4th, so it lies outside every lookup on kDay.
    const char *const statements[] = {
        "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (90002, 'R+ энергия', 'RP', 195, 2)",
        "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (90001, 'A+ энергия', 'AP', 195, 1)",
        "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (90003, 'Напряжение', 'U', 100, 0)",
        "INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (90004, 'A- энергия', 'AM', 195, 1)",
        "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 90002, '30000002', 'T')",
        "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (2, 90001, '30000001', 'T')",
        "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 90003, '30000003', 'T')",
        "INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 90004, '30000004', 'F')",
        "INSERT INTO C_FACTORS (ID_PC, ID_FACTOR, VALUE_) VALUES (2, 1, 100)",
        "INSERT INTO C_FACTORS (ID_PC, ID_FACTOR, VALUE_) VALUES (1, 2, 5)",
        "INSERT INTO C_FACTORS (ID_PC, ID_FACTOR, VALUE_) VALUES (1, 1, 7)",
        "INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME, F_HAND) VALUES ('30000001', 9, 100, TO_DATE('2024-03-04 23:00:00','YYYY-MM-DD HH24:MI:SS'), '0')",
        "INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME, F_HAND) VALUES ('30000001', 10.5, 100, TO_DATE('2024-03-05 01:00:00','YYYY-MM-DD HH24:MI:SS'), '0')",
        "INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME, F_HAND) VALUES ('30000001', 11.5, 100, TO_DATE('2024-03-05 02:00:00','YYYY-MM-DD HH24:MI:SS'), '0')",
        "INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME, F_HAND) VALUES ('30000002', 3, 5, TO_DATE('2024-03-05 01:00:00','YYYY-MM-DD HH24:MI:SS'), '0')",
    };
    for (const char *s : statements)
        f.exec(u(s));
}

// Opens the nodes on the way, as the operator does (a substation reads its
// points when it is opened).
QTreeWidgetItem *findPoint(QTreeWidgetItem *item, qint32 pointId)
{
    // Searches depth first and returns the first point node whose pointId matches, or nullptr once
    // every branch is exhausted.
    const auto data = structure::nodeData(item);
    if (data && data->kind == structure::NodePoint && data->pointId == pointId)
        return item;
    // Only non-point nodes are expanded, because expanding is what fills a level. Without it a
    // substation's points would not exist yet, and the search would return nullptr.
    if (!data || data->kind != structure::NodePoint)
        item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = findPoint(item->child(i), pointId))
            return found;
    return nullptr;
}

// Tries every top-level branch in turn. Making the found item current is what makes the window
// load that point's energy kinds, which the tests read straight after.
bool selectPoint(TFEdit_HourRaw &w, qint32 pointId)
{
    for (int i = 0; i < w.tvPoint->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem *item = findPoint(w.tvPoint->topLevelItem(i), pointId)) {
            w.tvPoint->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// Collects the combo box texts in display order, so the comparisons check the order as well as the
// contents.
QStringList energyNames(const TFEdit_HourRaw &w)
{
    QStringList out;
    for (int i = 0; i < w.cbEnergy->count(); ++i)
        out << w.cbEnergy->itemText(i);
    return out;
}

// Point 1, A+ energy, the 5th of March, the whole day.
void lookAtAPlus(TFEdit_HourRaw &w)
{
    // Day and whole-day interval are set before the point is selected. A+ is then picked by its
    // text, because its index depends on the sorting.
    w.dtpDay->setDate(kDay);
    w.dtpBegin->setTime(QTime(0, 0, 0));
    w.dtpEnd->setTime(QTime(23, 59, 59));
    QVERIFY(selectPoint(w, 1));
    w.cbEnergy->setCurrentIndex(w.cbEnergy->findText(u("A+ энергия")));
    // Runs the lookup directly, as the refresh button would; with the seed it finds 10.5 at 01:00.
    w.SBFNDNowClick();
}

} // namespace

class TestWinHourRaw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Rights are set again before every test because readOnlyWithoutRight clears them. TabNum
        // 77 is the operator number expected in OPERATOR_TABNUM of a saved row.
        setUserRights({RightConfiguration});
        SessionUser().TabNum = 77;
    }

    void layout()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TFEdit_HourRaw w;
        QCOMPARE(w.objectName(), QStringLiteral("TFEdit_HourRaw"));
        QCOMPARE(w.windowTitle(), u("Изменение значений показаний  точек учета"));
        // The day defaults to today and the interval to the whole day.
        QCOMPARE(w.dtpDay->date(), QDate::currentDate());
        QCOMPARE(w.dtpBegin->time(), QTime(0, 0, 0));
        QCOMPARE(w.dtpEnd->time(), QTime(23, 59, 59));
        QCOMPARE(w.SBFNDNow->toolTip(), u("Перечитать значение"));
        // The found value and date are display only, and saving stays off until a point with
        // writable kinds is selected.
        QVERIFY(w.edFoundValue->isReadOnly());
        QVERIFY(!w.dtpFoundDate->isEnabled());
        QVERIFY(!w.sbSaveNew->isEnabled());
        QCOMPARE(w.sbSaveNew->text(), u("Сохранить"));
        QCOMPARE(w.btClose->text(), u("Закрыть"));
    }

    void energyKinds_data()
    {
        QTest::addColumn<int>("point");
        QTest::addColumn<QStringList>("names");
        // Writable energy kinds of both devices, ordered by parameter id;
        // the voltage and the not writable kind stay out.
        QTest::newRow("two devices") << 1 << QStringList{u("A+ энергия"), u("R+ энергия")};
        QTest::newRow("no device") << 2 << QStringList{};
    }
    // Point 1 lists only KIND 195 rows with F_WRITE_RAW 'T'. With an empty list the combo box and
    // save button are disabled; otherwise the first kind is current and its name is shown in
    // lbEnergyName.
    void energyKinds()
    {
        QFETCH(int, point);
        QFETCH(QStringList, names);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TFEdit_HourRaw w;
        QVERIFY(selectPoint(w, point));
        QCOMPARE(energyNames(w), names);
        QCOMPARE(w.cbEnergy->isEnabled(), !names.isEmpty());
        QCOMPARE(w.sbSaveNew->isEnabled(), !names.isEmpty());
        if (!names.isEmpty()) {
            QCOMPARE(w.cbEnergy->currentIndex(), 0);
            QCOMPARE(w.lbEnergyName->text(), names.first());
        }
    }

    void nearestValue_data()
    {
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDateTime>("found");
        // Whole day: the 23:00 reading belongs to the 4th, so the earliest reading inside the
        // interval is 10.5 at 01:00.
        QTest::newRow("whole day") << QTime(0, 0) << QTime(23, 59, 59) << "10.5" << QDateTime(kDay, QTime(1, 0));
        // From 01:30 the 01:00 reading drops out, and 11.5 at 02:00 is the nearest.
        QTest::newRow("from half past one") << QTime(1, 30) << QTime(23, 59, 59) << "11.5" << QDateTime(kDay, QTime(2, 0));
        // A zero-length interval at 02:00 still finds the 02:00 reading, so both bounds count as
        // inside.
        QTest::newRow("bounds included") << QTime(2, 0) << QTime(2, 0) << "11.5" << QDateTime(kDay, QTime(2, 0));
        // Nothing found: the found date is the day.
        QTest::newRow("empty interval") << QTime(3, 0) << QTime(23, 0) << "" << QDateTime(kDay, QTime(0, 0));
    }
    void nearestValue()
    {
        QFETCH(QTime, begin);
        QFETCH(QTime, end);
        QFETCH(QString, value);
        QFETCH(QDateTime, found);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TFEdit_HourRaw w;
        lookAtAPlus(w);
        // The new value is filled in before the lookup to show that a lookup clears it and copies
        // the interval start into the new-value time.
        w.edNewValue->setText(QStringLiteral("1"));
        w.dtpBegin->setTime(begin);
        w.dtpEnd->setTime(end);
        w.SBFNDNowClick();
        QCOMPARE(w.edFoundValue->text(), value);
        QCOMPARE(QDateTime(w.dtpFoundDate->date(), w.dtpFoundTime->time()), found);
        QCOMPARE(w.dtpNewTime->time(), begin);
        QVERIFY(w.edNewValue->text().isEmpty());
    }

    // A correction replaces the stored value of that time and is what a
    // new lookup finds; a time without a value gets a new row at the day of
    // the found value.
    void saveReplaces_data()
    {
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QTime>("newTime");
        QTest::addColumn<QDateTime>("stored");
        // Correcting 01:00 replaces the reading that is already there instead of adding a second
        // row at that time.
        QTest::newRow("existing value") << QTime(0, 0) << QTime(1, 0) << QDateTime(kDay, QTime(1, 0));
        // 05:30 has no reading, so a new row is written.
        QTest::newRow("new time") << QTime(0, 0) << QTime(5, 30) << QDateTime(kDay, QTime(5, 30));
        // From 03:00 nothing is found, so the found date falls back to the day and the new row
        // lands on the 5th at 04:00.
        QTest::newRow("nothing found") << QTime(3, 0) << QTime(4, 0) << QDateTime(kDay, QTime(4, 0));
    }
    void saveReplaces()
    {
        QFETCH(QTime, begin);
        QFETCH(QTime, newTime);
        QFETCH(QDateTime, stored);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // Scripted prompts capture any message instead of showing a dialog; an empty list after
        // saving means no message appeared.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFEdit_HourRaw w;
        lookAtAPlus(w);
        w.dtpBegin->setTime(begin);
        w.SBFNDNowClick();
        w.dtpNewTime->setTime(newTime);
        w.edNewValue->setText(QStringLiteral("12.25"));
        QVERIFY(w.SaveHourValue());
        QVERIFY(prompts.shown.isEmpty());

        // The expected stored row is 12.25, FACTOR 100 from the C_FACTORS row of ID_PC 2, F_HAND
        // 1, and the operator number 77 set in init.
        const QString at = stored.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(f.rows(QStringLiteral("SELECT PAR_VALUE, FACTOR, F_HAND, OPERATOR_TABNUM FROM C_HOUR_RAW "
                                       "WHERE TMA='30000001' AND PAR_DATE_TIME=TO_DATE('%1','YYYY-MM-DD HH24:MI:SS')")
                             .arg(at)),
                 QStringList{QStringLiteral("12.25|100|1|77")});
        // The other values and signals are untouched.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE F_HAND='0'")).toInt(),
                 stored.time() == QTime(1, 0) ? 3 : 4);
        // Committed: visible after reloading the window.
        TFEdit_HourRaw again;
        // A second window reads the database afresh, so finding 12.25 there shows that the write
        // was committed and not only displayed.
        lookAtAPlus(again);
        again.dtpBegin->setTime(stored.time());
        again.dtpEnd->setTime(stored.time());
        again.SBFNDNowClick();
        QCOMPARE(again.edFoundValue->text(), QStringLiteral("12.25"));
    }

    void badValueRefused_data()
    {
        QTest::addColumn<QString>("text");
        // A comma as the decimal separator is refused just like letters or empty text.
        QTest::newRow("comma") << "12,5";
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
    }
    void badValueRefused()
    {
        QFETCH(QString, text);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFEdit_HourRaw w;
        lookAtAPlus(w);
        w.dtpNewTime->setTime(QTime(1, 0));
        w.edNewValue->setText(text);
        // A refusal shows exactly one error prompt with details and leaves the 01:00 reading at
        // 10.5 with F_HAND 0.
        QVERIFY(!w.SaveHourValue());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().kind, QStringLiteral("error"));
        QCOMPARE(prompts.shown.first().text, monitor::handValueRefusedText());
        QVERIFY(!prompts.shown.first().details.isEmpty());
        QCOMPARE(f.rows(QStringLiteral("SELECT PAR_VALUE, F_HAND FROM C_HOUR_RAW WHERE TMA='30000001' "
                                       "AND PAR_DATE_TIME=TO_DATE('2024-03-05 01:00:00','YYYY-MM-DD HH24:MI:SS')")),
                 QStringList{QStringLiteral("10.5|0")});
    }

    // A kind without a factor row yields no target: nothing is written and
    // the failure is reported.
    void noTargetNotSaved()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // Removing the factor rows of ID_PC 2 leaves A+ (factor kind 1 on that ID_PC) with no
        // factor to store.
        f.exec(QStringLiteral("DELETE FROM C_FACTORS WHERE ID_PC=2"));
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFEdit_HourRaw w;
        lookAtAPlus(w);
        w.edNewValue->setText(QStringLiteral("1.5"));
        QVERIFY(!w.SaveHourValue());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, monitor::handValueNotSavedText());
        QCOMPARE(prompts.shown.first().details, monitor::handValueWriteErrorText());
        // No row with F_HAND 1 has been written by the failed save.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE F_HAND='1'")).toInt(), 0);
    }

    void readOnlyWithoutRight()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // Rights are cleared before the window is built.
        setUserRights({});
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFEdit_HourRaw w;
        lookAtAPlus(w);
        QCOMPARE(w.edFoundValue->text(), QStringLiteral("10.5"));   // looking up still works
        QVERIFY(w.cbEnergy->isEnabled());
        // Without the right, saving is switched off in the interface, and SaveHourValue called
        // directly refuses as well. So text pushed into the read-only edit through setText never
        // reaches the table.
        QVERIFY(!w.sbSaveNew->isEnabled());
        QVERIFY(w.edNewValue->isReadOnly());
        w.edNewValue->setText(QStringLiteral("99"));
        QVERIFY(!w.SaveHourValue());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE PAR_VALUE=99")).toInt(), 0);
    }

    void openedFromMainWindow()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // Registers the window actions on the main window. The three actions are unregistered at
        // the end so that later tests start without them.
        monitor::registerWindows();
        structure::TFolv main(nullptr);
        QStringList shown;
        // runModal is replaced so that triggering records the dialog's object name instead of
        // blocking in a modal loop.
        main.runModal = [&](QDialog &d) { shown << d.objectName(); return 0; };
        QVERIFY(main.action(QStringLiteral("miHourEdit"))->isEnabled());
        main.action(QStringLiteral("miHourEdit"))->trigger();
        // Triggering twice must show the window twice.
        main.action(QStringLiteral("miHourEdit"))->trigger();
        QCOMPARE(shown, (QStringList{QStringLiteral("TFEdit_HourRaw"), QStringLiteral("TFEdit_HourRaw")}));
        structure::TFolv::unregisterAction(QStringLiteral("miHourEdit"));
        structure::TFolv::unregisterAction(QStringLiteral("miState"));
        structure::TFolv::unregisterAction(QStringLiteral("tbLiveWork"));
    }

    void shot()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TFEdit_HourRaw w;
        // A fixed size and a fully expanded tree give the same picture on each run.
        w.resize(860, 420);
        w.tvPoint->expandAll();
        lookAtAPlus(w);
        w.dtpNewTime->setTime(QTime(1, 0));
        w.edNewValue->setText(QStringLiteral("12.25"));
        QCOMPARE(w.edFoundValue->text(), QStringLiteral("10.5"));
        // The checks above run even without the variable; only writing the picture needs it.
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (dir.isEmpty())
            QSKIP("set ZOLV_SHOTS to a folder to write the picture");
        QVERIFY(w.grab().save(dir + QStringLiteral("/win_hourraw.png")));
    }
};

QTEST_MAIN(TestWinHourRaw)
#include "tst_win_hourraw.moc"
