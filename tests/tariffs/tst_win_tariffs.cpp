// The tariff zones window on an embedded database: loading, painting zones
// with the mouse, assigning months, adding and deleting seasons, saving in
// one transaction (and rolling back a failed save), the read-only mode, the
// menu items of the main window, and a picture of the window.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "platform/ui/prompt.h"
#include "structure/folv.h"
#include "support/structuredb.h"
#include "tariffs/tariffstore.h"
#include "tariffs/win_inversionday.h"
#include "tariffs/windows.h"
#include "tariffs/win_tariffs.h"
#include "tariffs/win_zonegrid.h"

#include <QtCore/QDir>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>

#include <sqlite3.h>

using namespace tariffs;

namespace {

// Types text into a widget key by key (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A schedule as installations keep it: winter (Nov-Feb), spring-autumn
// (Mar, Apr, Sep, Oct) and summer (May-Aug); working days with a night
// tariff C, two peaks A and the day B; days off with night C and day B;
// holidays all B; pre-holiday days like working days without the evening
// peak.
TariffSchedule realisticSchedule()
{
    TariffSchedule t;
    t.addSeason(QStringLiteral("Зима"));
    t.addSeason(QStringLiteral("Весна-осень"));
    t.addSeason(QStringLiteral("Лето"));
    const int months[kMonths] = {0, 0, 1, 1, 2, 2, 2, 2, 1, 1, 0, 0};
    for (int s = 0; s < 3; ++s) {
        t.selectSeason(s);
        for (int m = 0; m < kMonths; ++m)
            if (months[m] == s)
                t.setMonthChecked(m, true);
        const int morning = s == 2 ? 16 : 14;   // summer peaks start later
        const int evening = s == 0 ? 34 : 38;
        for (int z = 0; z < kZones; ++z) {
            const bool night = z < 14 || z >= 46;
            const bool peak = (z >= morning && z < morning + 6) || (z >= evening && z < evening + 6);
            t.PaintZone(0, z, night ? 2 : peak ? 0 : 1);
            t.PaintZone(1, z, night ? 2 : 1);
            t.PaintZone(2, z, 1);
            t.PaintZone(3, z, night ? 2 : (z >= morning && z < morning + 6) ? 0 : 1);
        }
    }
    t.selectSeason(0);
    t.setTariffName(0, QStringLiteral("Пик"));
    t.setTariffName(1, QStringLiteral("Полупик"));
    t.setTariffName(2, QStringLiteral("Ночь"));
    t.setTariffName(3, QStringLiteral("Резерв"));
    return t;
}

void seed(StructureDb &f, const TariffSchedule &t = realisticSchedule())
{
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (0, 'Инверсные дни')"));
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (1, 'Праздничный день')"));
    f.exec(QStringLiteral("INSERT INTO C_NAME_DAY (ID, NAME) VALUES (2, 'Предпраздничный день')"));
    db::Query q(&f.base->ADatabase);
    executeStatements(q, t.saveStatements());
    f.base->ADatabase.commit();
}

// Runs a statement of the embedded database's own dialect on a connection
// of its own (triggers that make a save fail part way).
bool rawSql(StructureDb &f, const char *sql)
{
    sqlite3 *handle = nullptr;
    bool ok = sqlite3_open(f.db.fileName().toUtf8().constData(), &handle) == SQLITE_OK
        && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}

TariffSchedule stored(StructureDb &f)
{
    TariffSchedule t;
    db::Query q(&f.base->ADatabase);
    LoadTariffs(q, t);
    return t;
}

// Same seasons, months, cells and tariff names.
bool sameSchedule(const TariffSchedule &a, const TariffSchedule &b, QString *why)
{
    if (a.seasonNames() != b.seasonNames()) {
        *why = a.seasonNames().join(u',') + QStringLiteral(" / ") + b.seasonNames().join(u',');
        return false;
    }
    for (int m = 0; m < kMonths; ++m)
        if (a.monthSeason(m) != b.monthSeason(m)) {
            *why = QStringLiteral("month %1").arg(m);
            return false;
        }
    for (int s = 0; s < a.seasonCount(); ++s)
        for (int k = 0; k < kKindsOfDay; ++k)
            for (int z = 0; z < kZones; ++z)
                if (a.cell(s, k, z) != b.cell(s, k, z)) {
                    *why = QStringLiteral("cell %1/%2/%3").arg(s).arg(k).arg(z);
                    return false;
                }
    for (int i = 0; i < kTariffCount; ++i)
        if (a.tariffName(i) != b.tariffName(i)) {
            *why = QStringLiteral("tariff name %1").arg(i);
            return false;
        }
    return true;
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses on (zone, row) and drags with the button held to (toZone, row).
void paintDrag(TZoneGrid *g, int zone, int toZone, int row, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(g, QEvent::MouseButtonPress, g->cellRect(zone, row).center(), button, button);
    for (int z = zone + 1; z <= toZone; ++z)
        mouse(g, QEvent::MouseMove, g->cellRect(z, row).center(), Qt::NoButton, button);
    mouse(g, QEvent::MouseButtonRelease, g->cellRect(toZone, row).center(), button, Qt::NoButton);
}

void setMonth(TFtariffs &w, int month, bool checked)
{
    w.Clb->item(month)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The name dialog answered with the given text (shown first, so that its
// activation runs).
std::function<int(QDialog &)> answerName(const QString &name, QStringList *seenOnShow = nullptr)
{
    return [name, seenOnShow](QDialog &d) {
        auto &dialog = static_cast<TFNameSeason &>(d);
        dialog.show();
        if (seenOnShow)
            *seenOnShow << dialog.ESeason->text() + QStringLiteral("|")
                               + (dialog.btnOk->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        dialog.ESeason->setText(name);
        const bool ok = dialog.btnOk->isEnabled();
        dialog.hide();
        return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
}

} // namespace

class TestWinTariffs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUserRights({RightConfiguration}); }
    void cleanupTestCase() { setUserRights({}); }

    void loadPaintAssignSaveReload()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);

        TFtariffs w;
        w.show();
        QCOMPARE(w.lbseason->count(), 3);
        QCOMPARE(w.lbseason->currentRow(), 0);
        QCOMPARE(w.pnHeader->text(), QStringLiteral("Сезон Зима"));
        QCOMPARE(w.dg[2]->title(), QStringLiteral("Праздничный день"));
        QCOMPARE(w.dg[3]->title(), QStringLiteral("Предпраздничный день"));
        QCOMPARE(w.ec->text(), QStringLiteral("Ночь"));
        QVERIFY(w.btnSave->isEnabled());
        // January belongs to the selected winter, March to spring-autumn.
        QVERIFY(w.Clb->item(0)->flags() & Qt::ItemIsEnabled);
        QVERIFY(!(w.Clb->item(2)->flags() & Qt::ItemIsEnabled));

        w.lbseason->setCurrentRow(1);
        QCOMPARE(w.schedule().selectedSeason(), 1);
        QCOMPARE(w.pnHeader->text(), QStringLiteral("Сезон Весна-осень"));

        // Press on zone 10 of row D in the working-day grid, drag to zone 13;
        // the right button paints too.
        paintDrag(w.dg[0], 10, 13, 3);
        paintDrag(w.dg[1], 40, 41, 0, Qt::RightButton);
        for (int z = 10; z <= 13; ++z) {
            QCOMPARE(w.schedule().cell(1, 0, z), 4);
            QVERIFY(w.schedule().cellFilled(0, z, 3));
            QVERIFY(!w.schedule().cellFilled(0, z, 2));
        }
        QCOMPARE(w.schedule().cell(1, 1, 40), 1);
        QCOMPARE(w.schedule().cell(1, 1, 41), 1);
        QCOMPARE(w.schedule().cell(0, 0, 10), 3);   // other seasons untouched
        // Moving without a button paints nothing.
        mouse(w.dg[0], QEvent::MouseMove, w.dg[0]->cellRect(20, 3).center(), Qt::NoButton, Qt::NoButton);
        QCOMPARE(w.schedule().cell(1, 0, 20), 2);

        // March leaves spring-autumn: "Применить" waits until every month has a season.
        setMonth(w, 2, false);
        QCOMPARE(w.schedule().monthSeason(2), -1);
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(w.btnSaveExit->isEnabled());
        // January of winter cannot be changed while spring-autumn is selected.
        setMonth(w, 0, false);
        QCOMPARE(w.schedule().monthSeason(0), 0);
        QCOMPARE(w.Clb->item(0)->checkState(), Qt::Checked);
        // March goes to summer.
        w.lbseason->setCurrentRow(2);
        setMonth(w, 2, true);
        QCOMPARE(w.schedule().monthSeason(2), 2);
        QVERIFY(w.btnSave->isEnabled());

        w.ea->selectAll();
        typeText(w.ea, QStringLiteral("Пиковая 'зона'"));
        QCOMPARE(w.schedule().tariffName(0), QStringLiteral("Пиковая 'зона'"));

        const TariffSchedule edited = w.schedule();
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(prompts.shown.isEmpty());
        QVERIFY(w.isVisible());
        QVERIFY(!f.base->ADatabase.inTransaction());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TARIFFS")).toInt(), 3 * 192);
        QCOMPARE(f.scalar(QStringLiteral("SELECT SEASON FROM C_SEASON WHERE NMONTH=2")).toInt(), 2);

        QString why;
        QVERIFY2(sameSchedule(stored(f), edited, &why), qPrintable(why));

        // Every activation reloads: unsaved changes are dropped, saved ones come back.
        paintDrag(w.dg[0], 0, 3, 0);
        w.hide();
        w.show();
        QVERIFY2(sameSchedule(w.schedule(), edited, &why), qPrintable(why));
        QCOMPARE(w.ea->text(), QStringLiteral("Пиковая 'зона'"));
    }

    void addAndDeleteSeasons()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        TFtariffs w;
        w.show();

        QStringList onShow;
        w.runModal = answerName(QStringLiteral("Межсезонье"), &onShow);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        QCOMPARE(w.lbseason->count(), 4);
        QCOMPARE(w.lbseason->currentRow(), 3);
        QCOMPARE(w.pnHeader->text(), QStringLiteral("Сезон Межсезонье"));
        for (int k = 0; k < kKindsOfDay; ++k)
            for (int z = 0; z < kZones; ++z)
                QCOMPARE(w.schedule().cell(3, k, z), 1);   // a new season starts all A

        // The name is cleared on every activation; a duplicate is refused.
        w.runModal = answerName(QStringLiteral("Лето"), &onShow);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        QCOMPARE(onShow, (QStringList{QStringLiteral("|off"), QStringLiteral("|off")}));
        QCOMPARE(w.lbseason->count(), 4);
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.at(0).text, QStringLiteral("Сезон с таким названием уже существует."));
        QCOMPARE(prompts.shown.at(0).icon, ui::Icon::Warning);
        // An empty name cannot be accepted.
        w.runModal = answerName(QString());
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        QCOMPARE(w.lbseason->count(), 4);

        // Up to twelve seasons.
        for (int i = 5; i <= 12; ++i) {
            w.runModal = answerName(QStringLiteral("Сезон %1").arg(i));
            QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        }
        QCOMPARE(w.lbseason->count(), 12);
        QVERIFY(!w.btnAdd->isEnabled());
        for (int i = 12; i > 4; --i) {
            w.lbseason->setCurrentRow(i - 1);
            QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        }
        QCOMPARE(w.lbseason->count(), 4);
        QVERIFY(w.btnAdd->isEnabled());

        // Deleting "Весна-осень" moves summer to position 1 with its months
        // and zones; its own months lose their season.
        const TariffSchedule before = w.schedule();
        w.lbseason->setCurrentRow(1);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lbseason->count(), 3);
        QCOMPARE(w.lbseason->currentRow(), 1);
        QCOMPARE(w.pnHeader->text(), QStringLiteral("Сезон Лето"));
        QCOMPARE(w.schedule().monthSeason(5), 1);
        QCOMPARE(w.schedule().monthSeason(2), -1);
        QCOMPARE(w.schedule().cell(1, 0, 16), before.cell(2, 0, 16));
        QVERIFY(!w.btnSave->isEnabled());   // March has no season now

        // "OK" saves all the same and closes; months without a season get no row.
        QTest::mouseClick(w.btnSaveExit, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.rows(QStringLiteral("SELECT SEASON, NAME FROM C_NAMESEASON ORDER BY SEASON")),
                 (QStringList{QStringLiteral("0|Зима"), QStringLiteral("1|Лето"), QStringLiteral("2|Межсезонье")}));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_SEASON")).toInt(), 8);
        QCOMPARE(f.scalar(QStringLiteral("SELECT MAX(SEASON) FROM C_SEASON")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TARIFFS")).toInt(), 3 * 192);

        // Deleting every season leaves the month list and "Применить" disabled.
        w.show();
        while (w.lbseason->count() > 0)
            QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QVERIFY(!w.Clb->isEnabled());
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QCOMPARE(w.pnHeader->text(), QString());
    }

    void failedSaveRollsBack_data()
    {
        QTest::addColumn<bool>("exitButton");
        QTest::newRow("Применить") << false;
        QTest::newRow("OK") << true;
    }

    void failedSaveRollsBack()
    {
        QFETCH(bool, exitButton);
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        const TariffSchedule previous = stored(f);
        // A fourth season cannot be stored: the save fails after the old
        // schedule has been deleted and most of the new one inserted.
        QVERIFY(rawSql(f, "CREATE TRIGGER C_TARIFFS_NO4 BEFORE INSERT ON C_TARIFFS"
                          " WHEN NEW.SEASON = 3 AND NEW.ZONE = 1"
                          " BEGIN SELECT RAISE(ABORT, 'ORA-20004: четвертый сезон не предусмотрен'); END"));

        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        TFtariffs w;
        w.show();
        w.runModal = answerName(QStringLiteral("Четвертый"));
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        w.ea->selectAll();
        typeText(w.ea, QStringLiteral("Новое имя"));
        QTest::mouseClick(exitButton ? w.btnSaveExit : w.btnSave, Qt::LeftButton);

        QCOMPARE(prompts.shown.size(), 1);
        const ui::Prompt &shown = prompts.shown.at(0);
        QCOMPARE(shown.kind, QStringLiteral("error"));
        QVERIFY2(shown.text.contains(QStringLiteral("ORA-20004: четвертый сезон не предусмотрен")), qPrintable(shown.text));
        QCOMPARE(shown.details, QStringLiteral(" INSERT INTO C_TARIFFS(SEASON, KINDDAY, ZONE, TARIFF)  VALUES(3,0,1,1)"));
        QVERIFY(!f.base->ADatabase.inTransaction());

        QString why;
        QVERIFY2(sameSchedule(stored(f), previous, &why), qPrintable(why));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TARIFFS")).toInt(), 3 * 192);
        // "OK" closes in both cases, "Применить" keeps the edits on view.
        QCOMPARE(w.isVisible(), !exitButton);
        QCOMPARE(w.schedule().seasonCount(), 4);
        QCOMPARE(w.schedule().tariffName(0), QStringLiteral("Новое имя"));
    }

    void failedLoadBlocksSaving()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        f.exec(QStringLiteral("DROP TABLE C_NAME_TARIFF"));
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        TFtariffs w;
        w.show();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.at(0).kind, QStringLiteral("error"));
        QCOMPARE(prompts.shown.at(0).details, QStringLiteral("SELECT * FROM C_NAME_TARIFF "));
        // The seasons read before the failure are shown, but saving them
        // would write empty tariff names over the stored ones.
        QCOMPARE(w.lbseason->count(), 3);
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(!w.btnSaveExit->isEnabled());
        QVERIFY(!w.Save());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_TARIFFS")).toInt(), 3 * 192);
    }

    void readOnlyUserChangesNothing()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        setUserRights({RightHandValueAnalog, RightHandValueDiscrete});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        TFtariffs w;
        bool asked = false;
        w.runModal = [&asked](QDialog &) {
            asked = true;
            return int(QDialog::Accepted);
        };
        w.show();
        const TariffSchedule before = w.schedule();
        for (QWidget *b : {static_cast<QWidget *>(w.btnAdd), static_cast<QWidget *>(w.btnDelete),
                           static_cast<QWidget *>(w.btnSave), static_cast<QWidget *>(w.btnSaveExit),
                           static_cast<QWidget *>(w.Clb)})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(w.Button3->isEnabled());
        QVERIFY(w.ea->isReadOnly());

        // Viewing other seasons still works.
        w.lbseason->setCurrentRow(2);
        QCOMPARE(w.pnHeader->text(), QStringLiteral("Сезон Лето"));
        paintDrag(w.dg[0], 0, 5, 0);
        setMonth(w, 2, true);
        w.btnAddClick();
        w.btnDeleteClick();
        typeText(w.eb, QStringLiteral("x"));
        QVERIFY(!asked);
        QVERIFY(!w.Save());
        QString why;
        QVERIFY2(sameSchedule(w.schedule(), before, &why), qPrintable(why));
        QVERIFY2(sameSchedule(stored(f), before, &why), qPrintable(why));
        QVERIFY(prompts.shown.isEmpty());
    }

    // The cell under a point is the cell drawn there, at any width, and the
    // hint names its half hour.
    void cellGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400;
        QTest::newRow("uneven") << 757;
        QTest::newRow("wide") << 1300;
    }

    void cellGeometry()
    {
        QFETCH(int, width);
        TariffSchedule t;
        TZoneGrid g(&t, 0);
        g.resize(width, g.sizeHint().height());
        int zone = -1, row = -1;
        for (int r = 0; r < kTariffCount; ++r)
            for (int z = 0; z < kZones; ++z) {
                const QRect cell = g.cellRect(z, r);
                QVERIFY(cell.width() >= 10);
                for (const QPoint p : {cell.topLeft(), cell.center(), cell.bottomRight()}) {
                    QVERIFY(g.cellAt(p, zone, row));
                    QCOMPARE(zone, z);
                    QCOMPARE(row, r);
                }
            }
        QCOMPARE(g.hintAt(g.cellRect(0, 2).center()), QStringLiteral("0:00 - 0:30"));
        QCOMPARE(g.hintAt(g.cellRect(13, 0).center()), QStringLiteral("6:30 - 7:00"));
        QCOMPARE(g.hintAt(g.cellRect(47, 3).center()), QStringLiteral("23:30 - 24:00"));
        QCOMPARE(g.hintAt(g.cellRect(0, 0).topLeft() - QPoint(3, 0)), QString());
        QCOMPARE(g.hintAt(g.cellRect(20, 3).bottomLeft() + QPoint(0, 2)), QString());
        QVERIFY(g.height() >= g.cellRect(0, 3).bottom() + 12);   // room for the hour numbers

        // The hint shown over a cell is its half hour.
        g.show();
        const QPoint at = g.cellRect(29, 1).center();
        QHelpEvent help(QEvent::ToolTip, at, g.mapToGlobal(at));
        QApplication::sendEvent(&g, &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("14:30 - 15:00"));
        QToolTip::hideText();
    }

    void menuItemsOpenKeptWindows()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        tariffs::registerWindows();
        structure::TFolv main(nullptr);
        QStringList opened;
        QList<QDialog *> windows;
        main.runModal = [&](QDialog &d) {
            d.show();
            opened << d.objectName() + QStringLiteral(":") + d.windowTitle();
            windows << &d;
            d.hide();
            return int(QDialog::Rejected);
        };
        for (const char *item : {"miTariffs", "miInverseDays", "miTariffs"}) {
            QAction *a = main.action(QString::fromLatin1(item));
            QVERIFY(a);
            QVERIFY(a->isEnabled());
            a->trigger();
        }
        QCOMPARE(opened, (QStringList{QStringLiteral("Ftariffs:Зоны учета"),
                                      QStringLiteral("FInversionDay:Инверсные и другие дни."),
                                      QStringLiteral("Ftariffs:Зоны учета")}));
        QCOMPARE(windows.at(0), windows.at(2));   // created once and kept
        QCOMPARE(static_cast<TFtariffs *>(windows.at(0))->lbseason->count(), 3);
        structure::TFolv::unregisterAction(QStringLiteral("miTariffs"));
        structure::TFolv::unregisterAction(QStringLiteral("miInverseDays"));
    }

    void windowPicture()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        TFtariffs w;
        w.resize(1060, 620);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.lbseason->setCurrentRow(0);
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        // The working-day grid shows the night tariff C in its lime colour
        // at 0:00 and the morning peak A in red at 7:30.
        TZoneGrid *g = w.dg[0];
        const QPoint origin = g->mapTo(&w, QPoint(0, 0));
        const qreal dpr = shot.devicePixelRatio();
        const auto pixel = [&](int zone, int row) {
            return shot.pixelColor(((g->cellRect(zone, row).center() + origin).toPointF() * dpr).toPoint());
        };
        QCOMPARE(pixel(0, 2), tariffQColor(3));
        QCOMPARE(pixel(0, 0), QColor(Qt::white));
        QCOMPARE(pixel(15, 0), tariffQColor(1));
        QCOMPARE(pixel(15, 1), QColor(Qt::white));
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("tariffs_zones.png"))));
    }
};

QTEST_MAIN(TestWinTariffs)
#include "tst_win_tariffs.moc"
