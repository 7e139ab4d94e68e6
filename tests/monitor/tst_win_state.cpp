// The device and channel state window on an embedded database: the history
// of the range with its result texts, stepping and choosing the range, the
// point filter, the liveness label, kept column widths, and the openers in
// the main window.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "monitor/resultcodes.h"
#include "monitor/win_liveraw.h"
#include "monitor/windows.h"
#include "monitor/win_state.h"
#include "platform/ui/prompt.h"
#include "structure/calendar.h"
#include "structure/folv.h"
#include "structure/pointsearch.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace {

const QDate kToday(2024, 3, 5);

QString u(const char *s) { return QString::fromUtf8(s); }

void addStat(StructureDb &f, int idPc, const char *when, const QString &quality, const char *command)
{
    f.exec(QStringLiteral("INSERT INTO C_POINTS_STAT (ID_PC, PAR_DATE_TIME, QUALITY, NAME_COMMAND) "
                          "VALUES (%1, TO_DATE('%2','YYYY-MM-DD HH24:MI:SS'), %3, '%4')")
               .arg(idPc).arg(QString::fromLatin1(when), quality, QString::fromUtf8(command)));
}

// The seeded structure, a third device at point 2 and the exchanges around
// the 5th of March.
void seed(StructureDb &f)
{
    f.seedStructure();
    f.exec(u("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE) VALUES (13, 'Меркурий', 1, 2)"));
    f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (3, 2, 13)");
    addStat(f, 1, "2024-03-04 12:00:00", "8", "Опрос");
    addStat(f, 1, "2024-03-05 10:00:00", "0", "Опрос");
    addStat(f, 2, "2024-03-05 23:59:59", "4", "Профиль");
    addStat(f, 3, "2024-03-06 00:00:00", "31", "Опрос");   // the end bound itself
    addStat(f, 3, "2024-03-06 00:00:01", "0", "Опрос");
    addStat(f, 2, "2024-03-05 11:00:00", "NULL", "Опрос");
}

QStringList historyRows(TF_State &w)
{
    QStringList out;
    QAbstractItemModel *m = w.DBGridState->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

// Keys with Cyrillic text, as a keyboard sends them.
void typeText(QWidget *to, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &release);
    }
}

QString padded(const char *text)
{
    return u(text).leftJustified(42, u' ');
}

} // namespace

class TestWinState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUserRights({}); }

    void historyOfToday()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TF_State w(nullptr, kToday);
        QCOMPARE(w.windowTitle(), u("Состояние устройств и каналов связи"));
        QCOMPARE(w.LabelDate->text(), u("На 05 Марта 2024г."));
        QCOMPARE(w.LabelStatus->text(), u("Программа обмена с устройствами в работе."));
        QCOMPARE(w.SBBDown->toolTip(), u("Следующий день"));
        QCOMPARE(w.SBDate->toolTip(), u("Сменить дату"));
        QCOMPARE(w.CBObject->toolTip(), u("Выберите к какому объекту относится ТМА"));
        QStringList captions;
        for (int c = 0; c < 4; ++c)
            captions << w.DBGridState->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{u("Дата Время"), u("Точка учета"), u("Ошибка исполнения"), u("Команда обмена")}));

        // The whole day and 00:00:00 of the next one; newest first; a code
        // outside the table shows as its number, no code as nothing.
        QCOMPARE(historyRows(w), (QStringList{
            u("06.03.2024 00:00:00|Меркурий|31|Опрос"),
            u("05.03.2024 23:59:59|Альфа|") + padded("Пристрій не відповідає.") + u("|Профиль"),
            u("05.03.2024 11:00:00|Альфа||Опрос"),
            u("05.03.2024 10:00:00|СЭТ-4ТМ|") + padded("Успішно.") + u("|Опрос"),
        }));
    }

    void stepping_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("startShift");
        QTest::addColumn<int>("endShift");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rows");
        QTest::newRow("later start on one day: nothing") << QStringList{"SBBDown"} << 0 << 0 << u("05 Марта 2024г.") << 4;
        QTest::newRow("earlier end on one day: nothing") << QStringList{"SBEUp"} << 0 << 0 << u("05 Марта 2024г.") << 4;
        QTest::newRow("earlier start") << QStringList{"SBBUp"} << -1 << 0
                                       << u("С 04 Марта 2024г. по 05 Марта 2024г.") << 5;
        QTest::newRow("earlier start and back") << QStringList{"SBBUp", "SBBDown"} << 0 << 0 << u("05 Марта 2024г.") << 4;
        QTest::newRow("later end, into the future") << QStringList{"SBEDown", "SBEDown"} << 0 << 2
                                                    << u("С 05 Марта 2024г. по 07 Марта 2024г.") << 5;
        QTest::newRow("later end and back") << QStringList{"SBEDown", "SBEUp"} << 0 << 0 << u("05 Марта 2024г.") << 4;
        QTest::newRow("no limit backwards") << QStringList{"SBBUp", "SBBUp", "SBBUp"} << -3 << 0
                                            << u("С 02 Марта 2024г. по 05 Марта 2024г.") << 5;
    }
    void stepping()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, startShift);
        QFETCH(int, endShift);
        QFETCH(QString, label);
        QFETCH(int, rows);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TF_State w(nullptr, kToday);
        for (const QString &name : clicks)
            w.findChild<QToolButton *>(name)->click();
        QCOMPARE(w.range().start(), kToday.addDays(startShift));
        QCOMPARE(w.range().end(), kToday.addDays(endShift));
        // The calendar's text of the range replaces "На ...".
        QCOMPARE(w.LabelDate->text(), label);
        QCOMPARE(w.history()->rowCount(), rows);
    }

    void calendarChoice()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TF_State w(nullptr, kToday);
        // Cancelled: nothing changes.
        int shown = 0;
        w.runModal = [&](QDialog &) { ++shown; return int(QDialog::Rejected); };
        w.SBDate->click();
        QCOMPARE(shown, 1);
        QCOMPARE(w.range().start(), kToday);
        QCOMPARE(w.history()->rowCount(), 4);

        // The 1st to the 4th: only the exchange of the 4th.
        w.runModal = [&](QDialog &d) {
            auto &cal = static_cast<structure::TF_Calendar &>(d);
            cal.selectDate(QDate(2024, 3, 1));
            cal.bStartClick();
            cal.selectDate(QDate(2024, 3, 4));
            cal.bEndClick();
            cal.bApplyClick();
            return d.result();
        };
        w.SBDate->click();
        QCOMPARE(w.range().start(), QDate(2024, 3, 1));
        QCOMPARE(w.range().end(), QDate(2024, 3, 4));
        QCOMPARE(w.LabelDate->text(), u("С 01 Марта 2024г. по 04 Марта 2024г."));
        QCOMPARE(historyRows(w), QStringList{u("04.03.2024 12:00:00|СЭТ-4ТМ|") + padded("Не співпала контрольна сума.") + u("|Опрос")});
    }

    // A million devices: the last exchanges are read in batches as the view
    // scrolls, in link order, and all of them can still be reached.
    void lastExchangeReadInBatches()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        f.exec("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE) "
               "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1299) "
               "SELECT i, 'Счетчик ' || i, 1, 2 FROM n");
        f.exec("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) "
               "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1299) "
               "SELECT i, 2, i FROM n");
        TF_State w(nullptr, kToday);
        w.show();
        auto *last = static_cast<monitor::TLastExchangeModel *>(w.DBGridLast->model());
        QVERIFY(last->rowCount() < 1203);
        QVERIFY(last->canFetchMore({}));
        last->fetchAll();
        QCOMPARE(last->rowCount(), 1203);
        QCOMPARE(last->index(3, 0).data().toString(), u("Счетчик 100"));
        QCOMPARE(last->index(1202, 0).data().toString(), u("Счетчик 1299"));
        QVERIFY(!last->canFetchMore({}));
        w.hide();
    }

    void pointFilter()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TF_State w(nullptr, kToday);
        // the points are read when the list is first opened
        QCOMPARE(w.CBObject->count(), 1);
        w.CBObject->showPopup();
        w.CBObject->hidePopup();
        QStringList items;
        for (int i = 0; i < w.CBObject->count(); ++i)
            items << w.CBObject->itemText(i);
        // The substation tells points of the same name apart.
        QCOMPARE(items, (QStringList{u("<Все>"), u("Ввод 1 (ПС Берёзовая)"), u("Фидер 2 (ПС Берёзовая)"),
                                     u("Фидер Ю (ПС Яблоневая)")}));
        QCOMPARE(w.CBObject->currentIndex(), 0);

        w.CBObject->setCurrentIndex(1);   // "Ввод 1", point 2
        QVERIFY(w.historySql().contains(u("\r\nAND C_POINTS_COUNTS.ID_POINT='2'\r\n")));
        QCOMPARE(historyRows(w), QStringList{u("06.03.2024 00:00:00|Меркурий|31|Опрос")});

        w.CBObject->setCurrentIndex(3);   // "Фидер Ю": no devices
        QCOMPARE(w.history()->rowCount(), 0);

        w.CBObject->setCurrentIndex(0);   // "<Все>" drops the condition
        QVERIFY(!w.historySql().contains(u("ID_POINT")));
        QCOMPARE(w.history()->rowCount(), 4);
    }

    // Typing narrows the list; the choice changes only when an item is
    // picked, and a list longer than the limit ends in "…".
    void pointFilterSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");   // after "<Все>"
        QTest::newRow("name part") << u("фидер") << QStringList{u("Фидер 2 (ПС Берёзовая)"), u("Фидер Ю (ПС Яблоневая)")};
        QTest::newRow("substation") << u("(Яблон") << QStringList{u("Фидер Ю (ПС Яблоневая)")};
        QTest::newRow("nothing") << u("Нет такой") << QStringList{};
    }
    void pointFilterSearch()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TF_State w(nullptr, kToday);
        QSignalSpy changed(w.CBObject, &QComboBox::currentIndexChanged);
        QFETCH(QString, typed);
        w.CBObject->lineEdit()->setText(typed);
        w.CBObject->searchNow();
        QStringList listed;
        for (int i = 0; i < w.CBObject->count(); ++i)
            listed << w.CBObject->itemText(i);
        QFETCH(QStringList, items);
        QCOMPARE(listed, QStringList{u("<Все>")} + items);
        QCOMPARE(w.CBObject->lineEdit()->text(), typed);   // the typing stays
        QCOMPARE(w.CBObject->currentIndex(), 0);            // "<Все>" still chosen
        QCOMPARE(changed.size(), 0);
        QVERIFY(!w.historySql().contains(u("ID_POINT")));
        if (items.isEmpty())
            return;
        w.CBObject->setCurrentIndex(1);
        QCOMPARE(changed.size(), 1);
        const qint64 id = w.CBObject->currentData().toLongLong();
        QVERIFY(w.historySql().contains(QStringLiteral("AND C_POINTS_COUNTS.ID_POINT='%1'").arg(id)));
        QCOMPARE(w.CBObject->itemData(1, Qt::UserRole + 1).toString(),
                 QString::number(id) + u("=") + f.scalar(QStringLiteral("SELECT NAME FROM C_POINTS WHERE ID_POINT = %1").arg(id)).toString());
        // Searching again keeps the chosen point listed and chosen.
        w.CBObject->lineEdit()->setText(u("Нет такой"));
        w.CBObject->searchNow();
        QCOMPARE(w.CBObject->count(), 2);
        QCOMPARE(w.CBObject->currentIndex(), 1);
        QCOMPARE(w.CBObject->currentData().toLongLong(), id);
        QCOMPARE(changed.size(), 1);
    }

    // Typing as the operator does: the list under the line follows, the
    // typing goes on in the line, and a pick from the list chooses.
    void pointFilterTyping()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TF_State w(nullptr, kToday);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        w.CBObject->delayMs = 0;
        w.CBObject->setFocus();
        w.CBObject->lineEdit()->selectAll();
        typeText(w.CBObject->lineEdit(), u("фид"));
        QTRY_VERIFY(w.CBObject->hasSearched() && w.CBObject->count() == 3);
        QCOMPARE(w.CBObject->lineEdit()->text(), u("фид"));
        QCompleter *c = w.CBObject->completer();
        QVERIFY(c);
        QTRY_VERIFY(c->popup()->isVisible());
        typeText(c->popup(), u("е"));   // keys in the list go to the line
        QTRY_COMPARE(w.CBObject->lineEdit()->text(), u("фиде"));
        QCOMPARE(w.CBObject->currentIndex(), 0);
        QVERIFY(!w.historySql().contains(u("ID_POINT")));
        // the second point of the list: "Фидер Ю"
        c->popup()->setCurrentIndex(c->completionModel()->index(2, 0));
        QTest::keyClick(c->popup(), Qt::Key_Return);
        QTRY_COMPARE(w.CBObject->currentText(), u("Фидер Ю (ПС Яблоневая)"));
        QVERIFY(w.historySql().contains(u("AND C_POINTS_COUNTS.ID_POINT='3'")));
        w.hide();
    }

    void pointFilterLimit()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        f.exec(u("INSERT INTO C_POINTS (ID_POINT, NAME, CP) "
                 "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
                 "SELECT i, 'Линия ' || i, '101' FROM n"));
        TF_State w(nullptr, kToday);
        w.CBObject->showPopup();
        w.CBObject->hidePopup();
        QCOMPARE(w.CBObject->foundCount(), TF_State::PointFilterLimit);
        QCOMPARE(w.CBObject->count(), TF_State::PointFilterLimit + 2);
        QCOMPARE(w.CBObject->itemText(w.CBObject->count() - 1), structure::PointSearchMoreText);
        // "…" is no choice
        auto *m = qobject_cast<QStandardItemModel *>(w.CBObject->model());
        QVERIFY(m && !m->item(w.CBObject->count() - 1)->isEnabled());
        w.CBObject->lineEdit()->setText(u("Линия 39"));
        w.CBObject->searchNow();
        QCOMPARE(w.CBObject->foundCount(), 10);   // 390..399
        QVERIFY(!w.CBObject->moreListed());
    }

    void liveness_data()
    {
        QTest::addColumn<QString>("row");   // LAST_TIME, empty: no row
        QTest::addColumn<QString>("expected");
        QTest::newRow("fresh") << "SYSDATE" << u("Программа обмена со счетчиками в работе.");
        QTest::newRow("stale") << "SYSDATE-1/24" << u("Обмен остановилcя ");
        QTest::newRow("missing") << "" << QString();
    }
    void liveness()
    {
        QFETCH(QString, row);
        QFETCH(QString, expected);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        f.exec("UPDATE C_POINTS_COUNTS SET PAR_DATE_TIME_C = TO_DATE('2024-03-05 10:00:00','YYYY-MM-DD HH24:MI:SS') WHERE ID_PC = 1");
        if (!row.isEmpty())
            f.exec(QStringLiteral("INSERT INTO C_ON_LINE (LAST_TIME) VALUES (%1)").arg(row));
        TF_State w(nullptr, kToday);
        QCOMPARE(w.LabelStatus->text(), u("Программа обмена с устройствами в работе."));
        w.show();   // FormActivate
        if (expected.endsWith(u' ')) {
            // "Обмен остановилcя " + the time of the last report + "."
            const QDateTime last = f.scalar("SELECT LAST_TIME FROM C_ON_LINE").toDateTime();
            QCOMPARE(w.LabelStatus->text(), expected + monitor::dateTimeText(last) + u("."));
        } else {
            QCOMPARE(w.LabelStatus->text(), expected);
        }
        // The last exchange of every device, in link order.
        const QAbstractItemModel *last = w.DBGridLast->model();
        QCOMPARE(last->rowCount(), 3);
        QCOMPARE(last->index(0, 0).data().toString(), u("СЭТ-4ТМ"));
        QCOMPARE(last->index(0, 1).data().toString(), u("05.03.2024 10:00:00"));
        QCOMPARE(last->index(2, 0).data().toString(), u("Меркурий"));
        QCOMPARE(last->index(2, 1).data().toString(), QString());
        w.hide();

        // Shown again: the server status is read again.
        f.exec("DELETE FROM C_ON_LINE");
        f.exec("INSERT INTO C_ON_LINE (LAST_TIME) VALUES (SYSDATE)");
        w.show();
        QCOMPARE(w.LabelStatus->text(), u("Программа обмена со счетчиками в работе."));
        w.hide();
    }

    void onLineReadError()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        f.exec("DROP TABLE C_ON_LINE");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TF_State w(nullptr, kToday);
        w.show();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, u("Ошибка при чтении с таблицы C_ON_LINE "));
        QCOMPARE(prompts.shown.first().icon, ui::Icon::Error);
        // The rest of the window keeps working.
        QCOMPARE(w.history()->rowCount(), 4);
        QCOMPARE(w.DBGridLast->model()->rowCount(), 3);
        w.hide();
    }

    void columnWidthsKept()
    {
        StructureDb f;
        REQUIRE_DB(f);
        {
            TF_State w(nullptr, kToday);
            w.DBGridState->setColumnWidth(2, 333);
        }
        TF_State again(nullptr, kToday);
        QCOMPARE(again.DBGridState->columnWidth(2), 333);
    }

    void openersOfTheMainWindow()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        setUserRights({RightConfiguration});
        monitor::registerWindows();
        structure::TFolv main(nullptr);
        QList<QDialog *> shown;
        main.runModal = [&](QDialog &d) { shown << &d; return int(QDialog::Rejected); };
        QVERIFY(main.tbStateCounter->isEnabled());
        QVERIFY(main.tbLiveWork->isEnabled());
        main.action("miState")->trigger();
        main.tbStateCounter->click();
        main.tbLiveWork->click();
        main.tbLiveWork->click();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(0)->objectName(), u("F_State"));
        QCOMPARE(shown.at(1), shown.at(0));   // created once, kept
        QCOMPARE(shown.at(2)->objectName(), u("LiveRawForm"));
        QCOMPARE(shown.at(3), shown.at(2));
        structure::TFolv::unregisterAction("miState");
        structure::TFolv::unregisterAction("tbLiveWork");
        structure::TFolv::unregisterAction("miHourEdit");
    }

    void picture()
    {
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (dir.isEmpty())
            QSKIP("set ZOLV_SHOTS to a folder to write the picture");
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        f.exec("UPDATE C_POINTS_COUNTS SET PAR_DATE_TIME_C = TO_DATE('2024-03-05 10:00:00','YYYY-MM-DD HH24:MI:SS')");
        f.exec("INSERT INTO C_ON_LINE (LAST_TIME) VALUES (SYSDATE-1/24)");
        TF_State w(nullptr, kToday);
        w.SBBUp->click();
        w.resize(780, 560);
        w.show();
        QDir().mkpath(dir);
        QVERIFY(w.grab().save(QDir(dir).filePath(QStringLiteral("win_state.png"))));
        // the point filter while typing
        w.CBObject->setFocus();
        w.CBObject->lineEdit()->setText(u("Фидер"));
        w.CBObject->searchNow();
        w.CBObject->showPopup();
        QApplication::processEvents();
        QWidget *popup = w.CBObject->view()->window();
        QVERIFY(popup->grab().save(QDir(dir).filePath(QStringLiteral("win_state_points.png"))));
        w.CBObject->hidePopup();
        w.hide();
    }
};

QTEST_MAIN(TestWinState)
#include "tst_win_state.moc"
