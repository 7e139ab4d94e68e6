// The signal selection dialog and the properties panel on the demo
// installation: browsing down to signals of every class and reading the
// panel back, locating a TMA in both groupings, choosing, connections of an
// object mirrored to the reserve, the transformer data switch, sounds and
// the control-point check tree.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "platform/ui/sound.h"
#include "signals/signalclass.h"
#include "signals/win_formula.h"
#include "signals/win_kindgroups.h"
#include "signals/win_selecttma.h"
#include "signals/win_tmaprop.h"
#include "support/allornothing.h"
#include "support/demodb.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace sig;

// Fails the current test at once, with the fixture's error text, when the demo database did not
// open.
#define REQUIRE_DEMO(f) QVERIFY2((f).ok(), qPrintable((f).error()))

namespace {

// Matches a direct child by the key stored under Qt::UserRole + 1, and a null parent yields null
// because the loop guard checks it first.
QTreeWidgetItem *childByKey(QTreeWidgetItem *parent, const QString &key)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->data(0, Qt::UserRole + 1).toString() == key)
            return parent->child(i);
    return nullptr;
}

// Expands the nodes with the given keys one level after the other, as the
// operator does, and selects the last one.
QTreeWidgetItem *browse(TSelectTMAForm &form, const QStringList &keys)
{
    // The walk starts at the grouping's single root item.
    QTreeWidgetItem *node = form.TreeView1->topLevelItem(0);
    for (const QString &key : keys) {
        node->setExpanded(true);
        node = childByKey(node, key);
        // Stops at the first key with no matching child, and the current item is then left as it
        // was.
        if (!node)
            return nullptr;
    }
    form.TreeView1->setCurrentItem(node);
    return node;
}

bool tabShown(TTMAProp *p, QWidget *page)
{
    // Visibility is read through the tab's index, because a hidden tab page still exists in the
    // tab widget.
    return p->pcProp->isTabVisible(p->pcProp->indexOf(page));
}

QString pngDir()
{
    const QString dir = QDir::current().filePath(QStringLiteral("png"));
    QDir().mkpath(dir);
    return dir;
}

// A sound output that records the bytes it is asked to play and counts its stops, so no real audio
// device is needed.
class RecordingSound : public ui::SoundOutput
{
public:
    // Set to false to act as a machine without audio output: availability is then reported as
    // false and play() fails with ui::NoAudioOutputText.
    bool hasOutput = true;
    QList<QByteArray> played;
    int stops = 0;
    bool available() const override { return hasOutput; }
    QString unavailableText() const override { return hasOutput ? QString() : ui::NoAudioOutputText; }
    bool play(const QByteArray &wav, QString *error) override
    {
        if (!hasOutput) {
            *error = ui::NoAudioOutputText;
            return false;
        }
        played << wav;
        return true;
    }
    void stop() override { ++stops; }
};

} // namespace

class TestWinSelectTma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelShowsSignal_data();
    void panelShowsSignal();
    void locate_data();
    void locate();
    void chooseSignalOrNothing();
    void tagsWithTheSameKindsKeepTheTree();
    void restrictedUserSeesNoList();
    void connectionsMirrored();
    void connectionInUseIsNotDeleted();
    void transformerSwitch();
    void sounds();
    void controlPointPage();
    void scaleChecks();
    void missingSignal();
    void kindGroups();
    void withoutConfigurationRight();
    void kindGroupsAllOrNothing();
};

void TestWinSelectTma::panelShowsSignal_data()
{
    // Each row's where clause picks one class of signal, and the lowest TMA it matches is used. An
    // empty png means no screenshot.
    QTest::addColumn<QString>("where"); // picks the signal in MAIN
    QTest::addColumn<QString>("png");
    QTest::newRow("measured") << "MAIN.TMA LIKE '1%' AND MAIN.KIND <> 500"
                              << "measured";
    QTest::newRow("meter") << "MAIN.TMA LIKE '2%'"
                           << "meter";
    QTest::newRow("telecontrol") << "MAIN.TMA IN (SELECT TMA FROM TMA_TU)"
                                 << "";
    QTest::newRow("discrete") << "MAIN.TMA LIKE '0%'"
                              << "";
    QTest::newRow("calculated") << "MAIN.TMA IN (SELECT BAL_CODE FROM BAL_FORM)"
                                << "calculated";
    QTest::newRow("transformer") << "MAIN.KIND = 500 AND MAIN.TMA IN (SELECT TMA FROM TRANS)"
                                 << "transformer";
    QTest::newRow("averaged") << "MAIN.TMA IN (SELECT TMA FROM AVERAGE_TMA)"
                              << "";
}

void TestWinSelectTma::panelShowsSignal()
{
    QFETCH(QString, where);
    QFETCH(QString, png);
    DemoDb f;
    REQUIRE_DEMO(f);
    // Each row comes back as one string with its columns joined by '|': 0 TMA, 1 CP, 2 KIND, 3
    // DIVISION, 4 NAME, 5 H_CP, 6 ACTION_ON, 7 F_HOUR, 8 F_DAY.
    const QStringList picked = f.rows(
        QStringLiteral("SELECT MAIN.TMA, MAIN.CP, MAIN.KIND, NAME_CP.DIVISION, MAIN.NAME, "
                       "MAIN.H_CP, MAIN.ACTION_ON, MAIN.F_HOUR, MAIN.F_DAY FROM MAIN, NAME_CP "
                       "WHERE MAIN.CP = NAME_CP.CP AND %1 ORDER BY MAIN.TMA")
            .arg(where));
    QVERIFY2(!picked.isEmpty(), qPrintable(where));
    const QStringList c = picked.first().split(QLatin1Char('|'));
    const QString tma = c.at(0), cp = c.at(1), kind = c.at(2), division = c.at(3), name = c.at(4);

    TSelectTMAForm form;
    form.resize(1100, 760);
    form.PrepareSelection(QString(), QString());
    // In the enterprise grouping the path runs from division to substation, then kind, then
    // signal.
    QTreeWidgetItem *node = browse(form, {division, cp, kind, tma});
    QVERIFY2(node, qPrintable(tma));
    TTMAProp *p = form.TMAProp;
    // Selecting a signal shows the properties panel in place of the list.
    QVERIFY(!p->isHidden());
    QVERIFY(form.ListView1->isHidden());
    QCOMPARE(p->EdTMA->text(), tma);
    QCOMPARE(p->EdName->text(), name);
    QCOMPARE(p->selectedObjectCode(), cp);
    // CBCP carries H_CP as its data, while the substation code itself comes from
    // selectedObjectCode().
    QCOMPARE(p->CBCP->currentData().toString(), c.at(5));
    QCOMPARE(p->CBKind->currentData().toString(), kind);
    QCOMPARE(p->EdValue->text(),
             f.rows("SELECT SOFT_VAL FROM MAIN WHERE TMA = '" + tma + "'").value(0).replace("<null>", ""));
    // The hour and day flags are stored as 'T' for checked.
    QCOMPARE(p->CBHour->isChecked(), c.at(7) == "T");
    QCOMPARE(p->CBDay->isChecked(), c.at(8) == "T");
    // Inside the selection dialog the panel is read-only: its buttons, adding formula parameters
    // and the transformer panel are all unavailable.
    QVERIFY(p->PnButtons->isHidden());
    QVERIFY(!p->FormulaPage->TBAddParam->isEnabled());
    QVERIFY(!p->PnTrans->isEnabled());

    // The expected set of tabs and groups comes from the signal's class, and each one is compared
    // against the panel.
    const SignalClass cls = classOfSignal(tma, kind.toInt());
    const PanelLayout layout = panelLayout(cls);
    QCOMPARE(tabShown(p, p->tsFormula), layout.formulaPage);
    QCOMPARE(tabShown(p, p->tsTrans), layout.transformerPage);
    QCOMPARE(tabShown(p, p->tsHard), layout.hardwarePage);
    QCOMPARE(tabShown(p, p->tsMetrology), layout.metrologyPage);
    QCOMPARE(!p->GBShema->isHidden(), layout.normalScheme);
    // When the class has reactions, the reaction combo index equals ACTION_ON.
    if (layout.archiveAndReactions)
        QCOMPARE(p->CBOn->currentIndex(), c.at(6).toInt());

    // hardware and telecontrol addresses
    const QStringList hard = f.rows("SELECT H_TMA FROM HARD_TMA WHERE TMA = '" + tma + "'");
    QCOMPARE(p->EdHardAddr->text(), hard.value(0));
    const QStringList tu = f.rows("SELECT TU FROM TMA_TU WHERE TMA = '" + tma + "'");
    // The stored TU value carries one extra leading character, so the panel shows up to 21
    // characters starting at index 1.
    QCOMPARE(p->EdTU->text(), tu.isEmpty() ? QString() : tu.first().mid(1, 21));

    switch (cls) {
    case SignalClass::Measured: {
        const QStringList scale = f.rows("SELECT HARD_MIN, HARD_MAX, SOFT_MIN, SOFT_MAX FROM MAIN WHERE TMA = '" + tma
                                         + "'");
        const QStringList s = scale.first().split('|');
        QCOMPARE(p->EdHardMin->text().toDouble(), s.at(0).toDouble());
        QCOMPARE(p->EdSoftMax->text().toDouble(), s.at(3).toDouble());
        // The price is checked only when the quantum span is non-zero, because the formula divides
        // by it.
        if (s.at(1).toDouble() != s.at(0).toDouble()) {
            // price = (SOFT_MAX − SOFT_MIN) / (HARD_MAX − HARD_MIN), compared with a relative
            // tolerance of 1e-9 scaled by max(1, |price|).
            const double price = (s.at(3).toDouble() - s.at(2).toDouble()) / (s.at(1).toDouble() - s.at(0).toDouble());
            QVERIFY(qAbs(p->EdPrice->text().toDouble() - price) < 1e-9 * qMax(1.0, qAbs(price)));
        }
        QCOMPARE(p->LbHard->text(), QStringLiteral("Квант шкала :"));
        break;
    }
    case SignalClass::Counter:
        QCOMPARE(p->LbHard->text(), QStringLiteral("Нечувствительность квант :"));
        QVERIFY(p->LbPrice->isHidden());
        break;
    case SignalClass::Calculated:
        QCOMPARE(p->FormulaPage->MemoFormula->toPlainText(),
                 f.scalar("SELECT FORMULA FROM BAL_FORM WHERE BAL_CODE = '" + tma + "'").toString());
        // Only BALANS rows whose signal and substation both exist are counted, which matches the
        // joins in the query.
        QCOMPARE(p->FormulaPage->LVOperands->topLevelItemCount(),
                 f.scalar("SELECT COUNT(*) FROM BALANS B, MAIN M, NAME_CP C WHERE B.BAL_CODE = '" + tma
                          + "' AND M.TMA = B.TMA AND C.CP = M.CP")
                     .toInt());
        break;
    case SignalClass::Transformer:
        QVERIFY(p->CBTrans->isChecked());
        QVERIFY(!p->PnTrans->isHidden());
        // transFields runs parallel to transColumns, so a column's index finds its editor.
        QCOMPARE(p->transFields.at(p->transColumns.indexOf("MODEL"))->text(),
                 f.scalar("SELECT MODEL FROM TRANS WHERE TMA = '" + tma + "'").toString());
        break;
    case SignalClass::Averaged:
        QCOMPARE(p->EdAverage->text(), f.scalar("SELECT A_TMA FROM AVERAGE_TMA WHERE TMA = '" + tma + "'").toString());
        QCOMPARE(p->SEDepth->value(), f.scalar("SELECT DEPTH FROM AVERAGE_TMA WHERE TMA = '" + tma + "'").toInt());
        QVERIFY(!p->SEDepth->isHidden());
        break;
    default:
        break;
    }
    // On failure the message lists every prompt that was shown.
    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.shownTexts().join('\n')));

    if (!png.isEmpty()) {
        // Brings the class's own tab to the front before the screenshot.
        if (cls == SignalClass::Calculated)
            p->pcProp->setCurrentWidget(p->tsFormula);
        else if (cls == SignalClass::Transformer)
            p->pcProp->setCurrentWidget(p->tsTrans);
        form.show();
        QVERIFY(form.grab().save(QDir(pngDir()).filePath("selecttma_" + png + ".png")));
    }
}

void TestWinSelectTma::locate_data()
{
    QTest::addColumn<bool>("byKind");
    QTest::newRow("by enterprise") << false;
    QTest::newRow("by kind") << true;
}

void TestWinSelectTma::locate()
{
    QFETCH(bool, byKind);
    DemoDb f;
    REQUIRE_DEMO(f);
    TSelectTMAForm form;
    // a fresh dialog filters by the tag 1965 until its caller prepares it
    const QString first = f.scalar("SELECT MIN(TMA) FROM MAIN").toString();
    // The fresh dialog's filter rejects the lowest TMA with a message about an unacceptable type.
    QVERIFY(!form.LocateTMA(first));
    QCOMPARE(f.prompts.shown.size(), 1);
    QVERIFY(f.prompts.shown.last().text.endsWith(QStringLiteral("Имеет недопустимый тип!")));
    // Cleared so that later checks count only new prompts.
    f.prompts.shown.clear();
    form.PrepareSelection(QString(), QString());
    if (byKind)
        form.RBKind->setChecked(true);
    // The root caption tells which grouping is active.
    QCOMPARE(form.TreeView1->topLevelItem(0)->text(0),
             byKind ? QStringLiteral("По сигналам") : QStringLiteral("По предприятиям"));
    // a signal deep in the last substation
    const QString tma = f.scalar("SELECT MAX(TMA) FROM MAIN WHERE TMA LIKE '2%'").toString();
    const QString kind = f.scalar("SELECT KIND FROM MAIN WHERE TMA = '" + tma + "'").toString();
    // Locating selects the signal's node, marked SelSignal under Qt::UserRole, and loads the
    // panel.
    QVERIFY(form.LocateTMA(tma));
    QTreeWidgetItem *cur = form.TreeView1->currentItem();
    QVERIFY(cur);
    QCOMPARE(cur->data(0, Qt::UserRole + 1).toString(), tma);
    QCOMPARE(cur->data(0, Qt::UserRole).toInt(), int(SelSignal));
    QCOMPARE(form.TMAProp->EdTMA->text(), tma);
    // the kind sits at level 1 by kind and at level 3 by enterprise
    QTreeWidgetItem *kindNode = byKind ? cur->parent()->parent()->parent() : cur->parent();
    QCOMPARE(kindNode->data(0, Qt::UserRole + 1).toString(), kind);
    QVERIFY(f.prompts.shown.isEmpty());

    // typed into the dialog, unknown
    form.EdFindTMA->setText("99999999");
    // An unknown TMA typed into the find field gives one "not in the database" message and leaves
    // the current item unchanged.
    QTest::mouseClick(form.TBFind, Qt::LeftButton);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Адрес \"99999999\"\r\nОтсутствует в базе данных!"));
    QCOMPARE(form.TreeView1->currentItem(), cur);

    // outside the filter: the tag 1 holds the kinds 195 and 600
    form.PrepareSelection("1", QString());
    // Uses the lowest TMA whose kind is neither 195 nor 600, which falls outside tag 1's filter.
    const QString other = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE KIND NOT IN (195, 600)").toString();
    QVERIFY(!form.LocateTMA(other));
    QCOMPARE(f.prompts.shown.last().text, "Адрес \"" + other + "\"\r\nИмеет недопустимый тип!");
    // inside the filter, through PrepareSelection
    const QString inside = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE KIND = 195").toString();
    // The second argument of PrepareSelection locates that TMA after the tree is built.
    form.PrepareSelection("1", inside);
    QCOMPARE(form.TreeView1->currentItem()->data(0, Qt::UserRole + 1).toString(), inside);
}

void TestWinSelectTma::chooseSignalOrNothing()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    TSelectTMAForm form;
    form.PrepareSelection(QString(), QString());
    // an enterprise entry of the list neither closes nor chooses
    QVERIFY(form.ListView1->topLevelItemCount() > 0);
    // A sentinel value shows that a non-signal entry leaves SelectedTMA untouched.
    form.SelectedTMA = "keep";
    QVERIFY(!form.chooseItem(form.ListView1->topLevelItem(0)));
    QCOMPARE(form.SelectedTMA, QStringLiteral("keep"));
    QCOMPARE(form.result(), int(QDialog::Rejected));

    const QStringList row = f.rows(
        "SELECT M.TMA, C.NAME, M.NAME FROM MAIN M, NAME_CP C WHERE M.CP = C.CP AND M.TMA LIKE '1%' ORDER BY M.TMA");
    const QStringList c = row.first().split('|');
    QVERIFY(form.LocateTMA(c.at(0)));
    form.TreeView1->setFocus();
    form.chooseItem(form.TreeView1->currentItem());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.SelectedTMA, c.at(0));
    // SelectedText is a space, the substation name, a space and the signal name.
    QCOMPARE(form.SelectedText, " " + c.at(1) + " " + c.at(2));

    // a signal whose substation row is missing still closes the dialog
    f.exec("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND) VALUES ('17777777', 'Сирота', '999', '999', 101)");
    TSelectTMAForm form2;
    // The item is built by hand and is never in form2's tree, so chooseItem works from its role
    // data alone.
    QTreeWidgetItem orphan;
    orphan.setData(0, Qt::UserRole, int(SelSignal));
    orphan.setData(0, Qt::UserRole + 1, QStringLiteral("17777777"));
    QVERIFY(form2.chooseItem(&orphan));
    // Without a substation row the text falls back to the asterisk placeholder, and the dialog is
    // still accepted.
    QCOMPARE(form2.SelectedText, QStringLiteral("[*************]"));
    QCOMPARE(form2.result(), int(QDialog::Accepted));
}

void TestWinSelectTma::tagsWithTheSameKindsKeepTheTree()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    // Gives tag 7 the same two kinds that tag 1 holds.
    f.exec("INSERT INTO TAG_KIND (TAG, KIND) VALUES (7, 195)");
    f.exec("INSERT INTO TAG_KIND (TAG, KIND) VALUES (7, 600)");
    TSelectTMAForm form;
    form.PrepareSelection("1", QString());
    QTreeWidgetItem *root = form.TreeView1->topLevelItem(0);
    form.PrepareSelection("7", QString());
    // Comparing the root pointers shows that the tree was kept rather than rebuilt when only the
    // tag changed.
    QCOMPARE(form.TreeView1->topLevelItem(0), root); // same kinds: not rebuilt
    QCOMPARE(form.tag(), QStringLiteral("7"));
    form.PrepareSelection("2", QString());
    // Tag 2 has a different set of kinds, so the tree is rebuilt.
    QVERIFY(form.TreeView1->topLevelItem(0) != root);
    // the filter limits the kinds under a substation
    form.RBKind->setChecked(true);
    // In the kind grouping the root's children are the kinds allowed by tag 2.
    QTreeWidgetItem *kinds = form.TreeView1->topLevelItem(0);
    QStringList keys;
    for (int i = 0; i < kinds->childCount(); ++i)
        keys << kinds->child(i)->data(0, Qt::UserRole + 1).toString();
    for (const QString &k : keys)
        QVERIFY2(QStringList({"10", "905", "906", "910"}).contains(k), qPrintable(k));
    // "Показывать все сигналы" clears the filter
    form.CBAllSignals->setChecked(true);
    QCOMPARE(form.tag(), QString());
    // With the filter cleared there are more kinds than tag 2 allowed.
    QVERIFY(form.TreeView1->topLevelItem(0)->childCount() > keys.size());
}

void TestWinSelectTma::restrictedUserSeesNoList()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    // With the restricted right the enterprise list stays empty, but locating by TMA still works.
    SessionUser().SetRight(RightRestricted);
    TSelectTMAForm form;
    form.PrepareSelection(QString(), QString());
    QCOMPARE(form.ListView1->topLevelItemCount(), 0);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN").toString();
    QVERIFY(form.LocateTMA(tma));
    QCOMPARE(form.TMAProp->EdTMA->text(), tma);
}

void TestWinSelectTma::connectionsMirrored()
{
    // A fixture built with true also offers reserveRows, which the test uses to check that every
    // write reached the reserve.
    DemoDb f(true);
    REQUIRE_DEMO(f);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%'").toString();
    const QString cp = f.scalar("SELECT CP FROM MAIN WHERE TMA = '" + tma + "'").toString();
    const qint64 max = f.scalar("SELECT MAX(ID_OBJECT) FROM NAME_OBJECT").toLongLong();
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    const int before = p.CBConnect->count();
    const QString typed = QStringLiteral("Ячейка 'Север' №5");

    // "+": the name as typed, the next id, the object's code
    QTimer::singleShot(0, [&] {
        p.newObjDialog()->EdName->setText(typed);
        p.newObjDialog()->accept();
    });
    p.SBAddConnectClick();
    // The new object gets the next id after the current maximum, the name exactly as typed and the
    // signal's substation code.
    const QString expected = QString::number(max + 1) + "|" + typed + "|" + cp;
    const QString sql = "SELECT ID_OBJECT, NAME, CP FROM NAME_OBJECT WHERE ID_OBJECT = " + QString::number(max + 1);
    QCOMPARE(f.rows(sql), QStringList{expected});
    QCOMPARE(f.reserveRows(sql), QStringList{expected});
    QCOMPARE(p.CBConnect->count(), before + 1);
    QCOMPARE(p.CBConnect->currentText(), typed);
    // No transaction may be left open after the insert.
    QVERIFY(!f.base->ADatabase.inTransaction());

    // "^": renamed, with the name shown first
    QString shown;
    QTimer::singleShot(0, [&] {
        shown = p.newObjDialog()->EdName->text();
        // The apostrophe checks that quoting holds on the way to both databases.
        p.newObjDialog()->EdName->setText("O'Brien");
        p.newObjDialog()->accept();
    });
    p.SBEditConnectClick();
    QCOMPARE(shown, typed);
    QCOMPARE(f.rows("SELECT NAME FROM NAME_OBJECT WHERE ID_OBJECT = " + QString::number(max + 1)),
             QStringList{"O'Brien"});
    QCOMPARE(f.reserveRows("SELECT NAME FROM NAME_OBJECT WHERE ID_OBJECT = " + QString::number(max + 1)),
             QStringList{"O'Brien"});
    // Cancel writes nothing
    QTimer::singleShot(0, [&] { p.newObjDialog()->reject(); });
    p.SBEditConnectClick();
    QCOMPARE(f.rows("SELECT NAME FROM NAME_OBJECT WHERE ID_OBJECT = " + QString::number(max + 1)),
             QStringList{"O'Brien"});

    // "-": asked first, then deleted on both
    f.prompts.shown.clear();
    // With no answer scripted the confirmation lets the deletion go ahead, and one warning prompt
    // names the id and the object.
    p.SBDelConnectClick();
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.first().text,
             "Вы действительно хотите удалить\r\n" + QString::number(max + 1) + " O'Brien?");
    QCOMPARE(f.prompts.shown.first().icon, ui::Icon::Warning);
    QVERIFY(f.rows(sql).isEmpty());
    QVERIFY(f.reserveRows(sql).isEmpty());
    QCOMPARE(p.CBConnect->count(), before);
    // nothing selected: "-" and "^" do nothing
    p.CBConnect->setCurrentIndex(-1);
    f.prompts.shown.clear();
    p.SBDelConnectClick();
    p.SBEditConnectClick();
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestWinSelectTma::connectionInUseIsNotDeleted()
{
    DemoDb f(true);
    REQUIRE_DEMO(f);
    // Uses an object that is referenced by a signal in MAIN.
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE ID_OBJECT IS NOT NULL").toString();
    QVERIFY(!tma.isEmpty());
    const QString id = f.scalar("SELECT ID_OBJECT FROM MAIN WHERE TMA = '" + tma + "'").toString();
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    QCOMPARE(p.CBConnect->currentData().toString(), id);
    // answered No: nothing
    f.prompts.answers = {ui::No};
    p.SBDelConnectClick();
    QCOMPARE(f.rows("SELECT COUNT(*) FROM NAME_OBJECT WHERE ID_OBJECT = " + id), QStringList{"1"});
    // answered Yes: refused, the signals keep their connection
    f.prompts.shown.clear();
    p.SBDelConnectClick();
    // Two prompts are shown: the confirmation and the refusal.
    QCOMPARE(f.prompts.shown.size(), 2);
    QVERIFY2(f.prompts.shown.last().text.contains(QStringLiteral("не может быть удалено")),
             qPrintable(f.prompts.shown.last().text));
    QCOMPARE(f.rows("SELECT COUNT(*) FROM NAME_OBJECT WHERE ID_OBJECT = " + id), QStringList{"1"});
    QCOMPARE(f.reserveRows("SELECT COUNT(*) FROM NAME_OBJECT WHERE ID_OBJECT = " + id), QStringList{"1"});
}

void TestWinSelectTma::transformerSwitch()
{
    DemoDb f(true);
    REQUIRE_DEMO(f);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE KIND = 500").toString();
    QVERIFY(!tma.isEmpty());
    // Removes the transformer row on both databases, so the switch starts unchecked.
    f.execBoth("DELETE FROM TRANS WHERE TMA = '" + tma + "'");
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    QVERIFY(!p.CBTrans->isChecked());
    QVERIFY(p.PnTrans->isHidden());
    // typed elsewhere on the panel: never written by the switch
    p.EdName->setText("Не сохранять");
    const QString name = f.scalar("SELECT NAME FROM MAIN WHERE TMA = '" + tma + "'").toString();
    // No: back to unchecked, nothing written
    f.prompts.answers = {ui::No};
    // The answer No takes the check back and writes nothing to TRANS.
    p.CBTrans->click();
    QVERIFY(!p.CBTrans->isChecked());
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TRANS WHERE TMA = '" + tma + "'").toInt(), 0);
    QVERIFY(
        f.prompts.shown.last().text.startsWith(QStringLiteral("Добавить хранение дополнительной информации\n\rдля ")));
    // Yes: the row with S_NOM = 1 and U_1 = 1 on both servers
    p.CBTrans->click();
    QVERIFY(p.CBTrans->isChecked());
    QVERIFY(!p.PnTrans->isHidden());
    const QString sql = "SELECT S_NOM, U_1 FROM TRANS WHERE TMA = '" + tma + "'";
    QCOMPARE(f.rows(sql), QStringList{"1|1"});
    QCOMPARE(f.reserveRows(sql), QStringList{"1|1"});
    QCOMPARE(p.transFields.at(p.transColumns.indexOf("S_NOM"))->text(), QStringLiteral("1"));
    // and off again
    p.CBTrans->click();
    QVERIFY(!p.CBTrans->isChecked());
    QVERIFY(f.rows(sql).isEmpty());
    QVERIFY(f.reserveRows(sql).isEmpty());
    QVERIFY(f.prompts.shown.last().text.startsWith(QStringLiteral("Удалить дополнительную информацию\n\rдля ")));
    // MAIN still holds the old name on both servers, so the switch wrote only to TRANS.
    QCOMPARE(f.scalar("SELECT NAME FROM MAIN WHERE TMA = '" + tma + "'").toString(), name);
    QCOMPARE(f.reserveRows("SELECT NAME FROM MAIN WHERE TMA = '" + tma + "'"), QStringList{name});
}

void TestWinSelectTma::sounds()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    RecordingSound sound;
    // Routes playback to the recorder. It is reset to nullptr at the end so later tests do not see
    // it.
    ui::setSoundOutput(&sound);
    // The explicit length of 16 keeps the embedded zero bytes, which a plain C-string constructor
    // would cut off.
    const QByteArray wav = QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(24, '\1');
    {
        // The bytes are bound through a variable rather than put into the SQL text.
        db::Query q(&f.base->ADatabase);
        q.setSql("UPDATE ALARM SET MESSEG_ = :M WHERE CODE_ = 4");
        q.declareVariable("M", db::VarType::String);
        q.setVariable("M", wav);
        q.execute();
        f.base->ADatabase.commit();
    }
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%'").toString();
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    // Whether the play, stop and record buttons are shown follows the reaction chosen in CBOn.
    p.CBOn->setCurrentIndex(1);
    QVERIFY(p.BPlayOn->isHidden());
    p.CBOn->setCurrentIndex(4);
    QVERIFY(!p.BPlayOn->isHidden());
    QVERIFY(!p.BStopOn->isHidden());
    QVERIFY(p.BRecOn->isHidden());
    p.BPlayOn->click();
    QCOMPARE(sound.played.size(), 1);
    // Playback receives exactly the bytes stored for that reaction.
    QCOMPARE(sound.played.first(), wav);
    p.BStopOn->click();
    // At least two stops are expected, so one happens besides the stop button's own.
    QVERIFY(sound.stops >= 2);
    // a reaction without a stored sound, and a machine without output
    p.CBOn->setCurrentIndex(5);
    p.BPlayOn->click();
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Не могу проиграть !"));
    sound.hasOutput = false;
    // Changing the reaction away and back refreshes the play tooltip for the missing output.
    p.CBOn->setCurrentIndex(3);
    p.CBOn->setCurrentIndex(4);
    QVERIFY(p.BPlayOn->toolTip().contains(ui::NoAudioOutputText));
    p.BPlayOn->click();
    // Without output the message has the output's reason appended after CRLF.
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Не могу проиграть !\r\n") + ui::NoAudioOutputText);
    ui::setSoundOutput(nullptr);
}

void TestWinSelectTma::controlPointPage()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE KIND = 910 AND TMA LIKE '9%'").toString();
    QVERIFY(!tma.isEmpty());
    // Resets the signal's responses to a single entry: the second substation in code order.
    f.exec("DELETE FROM SIGNAL_RESPONCE WHERE TMA = '" + tma + "'");
    const QStringList cps = f.rows("SELECT CP FROM NAME_CP ORDER BY CP");
    f.exec("INSERT INTO SIGNAL_RESPONCE (TMA, H_CP) VALUES ('" + tma + "', '" + cps.at(1) + "')");
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    QVERIFY(tabShown(&p, p.tsLink));
    QCOMPARE(p.CheckTree->topLevelItem(0)->text(0), QStringLiteral("Связь с КП"));
    // CheckedCodes lists each checked code followed by a comma.
    QCOMPARE(p.CheckTree->CheckedCodes(), cps.at(1) + ",");
    // a click on the partly checked group checks all its entries, a second one clears them
    QTreeWidgetItem *root = p.CheckTree->topLevelItem(0);
    // Finds the group whose entry carries that code under Qt::UserRole + 3.
    int group = -1;
    for (int g = 0; g < root->childCount() && group < 0; ++g)
        for (int e = 0; e < root->child(g)->childCount(); ++e)
            if (root->child(g)->child(e)->data(0, Qt::UserRole + 3).toString() == cps.at(1))
                group = g;
    QVERIFY(group >= 0);
    const int entries = root->child(group)->childCount();
    p.CheckTree->clickItem(p.CheckTree->topLevelItem(0)->child(group));
    // Clicking the partly checked group checks every entry, so the comma count equals the number
    // of entries.
    QCOMPARE(p.CheckTree->CheckedCodes().count(','), entries);
    p.CheckTree->clickItem(p.CheckTree->topLevelItem(0)->child(group));
    QCOMPARE(p.CheckTree->CheckedCodes(), QString());
    p.CheckTree->clickItem(p.CheckTree->topLevelItem(0)->child(group)->child(0));
    // Checking one entry leaves the group Partly when it has more entries, and Checked when it has
    // only one.
    QCOMPARE(p.CheckTree->model().groups().at(group).state,
             entries > 1 ? CheckTreeModel::Partly : CheckTreeModel::Checked);
    // a kind-910 signal whose TMA starts with 8 has no such page
    const QString calc = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '8%'").toString();
    f.exec("UPDATE MAIN SET KIND = 910 WHERE TMA = '" + calc + "'");
    // The same panel is reloaded with a different signal.
    QVERIFY(p.LoadSignal(calc, 1));
    QVERIFY(!tabShown(&p, p.tsLink));
}

void TestWinSelectTma::scaleChecks()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%' AND KIND <> 500").toString();
    // Equal HARD_MIN and HARD_MAX give a zero quantum span.
    f.exec("UPDATE MAIN SET HARD_MIN = 5, HARD_MAX = 5, SOFT_MIN = 0, SOFT_MAX = 100, QUALITY = 2097168, "
           "U_MIN = 0, U_MAX = 1, SOFT_VAL = 7 WHERE TMA = '"
           + tma + "'");
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    // With a zero quantum span, price and offset are shown as 0.
    QCOMPARE(p.EdPrice->text(), QStringLiteral("0"));
    QCOMPARE(p.EdOffset->text(), QStringLiteral("0"));
    QCOMPARE(p.LbQuality->text(), QStringLiteral("Не достоверно:\n\rНет связи с КП Ручной ввод от КП."));
    QVERIFY(!p.LbOutOfRange->isHidden());
    // a zero quantum span with a physical span is refused
    p.scaleFieldExit(p.EdHardMax);
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("В квантовой шкале MIN значение не может равняться MAX.! "));
    // a comma becomes a point, then price and offset follow
    p.EdHardMax->setText("1,5E1");
    p.scaleFieldExit(p.EdHardMax);
    QCOMPARE(p.EdHardMax->text(), QStringLiteral("1.5E1"));
    // Worked example: 1.5E1 is 15, so price = (100 − 0) / (15 − 5) = 10 and offset = 0 − 10·5 =
    // −50.
    QCOMPARE(p.EdPrice->text(), QStringLiteral("10"));
    QCOMPARE(p.EdOffset->text(), QStringLiteral("-50"));
    p.EdUMin->setText("abc");
    // A tolerance that is not a number falls back to 0.
    p.toleranceExit(p.EdUMin);
    QCOMPARE(p.EdUMin->text(), QStringLiteral("0"));
    // an impossible non-update time
    p.EdTime->setText("25:61:00");
    // 25 hours and 61 minutes cannot be parsed as a time, so the field is refused.
    QVERIFY(!p.intervalExit());
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Неверное Время Необновления ТМА !"));
    // an overdue verification marks the field and shows the service label
    p.pcProp->setCurrentWidget(p.tsMetrology);
    p.EdDateBegin->setText("01.01.2001");
    p.EdDateEnd->setText("01.01.2002");
    QVERIFY(p.dateEndExit());
    // The overdue end date is flagged through the "marked" property, and the service label
    // appears.
    QVERIFY(p.EdDateEnd->property("marked").toBool());
    QCOMPARE(p.EdLife->text(), QStringLiteral("00.00.01"));
    QVERIFY(!p.LbService->isHidden());
    // 31 February is not a real date, so it is refused.
    p.EdDateEnd->setText("31.02.2030");
    QVERIFY(!p.dateEndExit());
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Неверная Дата Поверки Датчика !"));
    // nothing typed reached the database
    QCOMPARE(f.rows("SELECT HARD_MAX, DATE_END FROM MAIN WHERE TMA = '" + tma + "'").first().section('|', 0, 0), "5");
}

void TestWinSelectTma::missingSignal()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN").toString();
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    // An unknown TMA gives an error prompt and false, and leaves the panel as it was.
    QVERIFY(!p.LoadSignal("12345670", 1));
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("error"));
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("Сигнал отсутствует в MAIN!"));
    QCOMPARE(p.EdTMA->text(), tma); // the panel as it was
    // An empty TMA also fails.
    QVERIFY(!p.LoadSignal(QString(), 1));
}

void TestWinSelectTma::kindGroups()
{
    DemoDb f(true);
    REQUIRE_DEMO(f);
    // Finds the group dialog once EditKindGroups has opened it, taking the active modal widget
    // first and falling back to the top-level widgets.
    QTimer::singleShot(0, [&] {
        auto *form = qApp->activeModalWidget() ? qobject_cast<TStrings2ListForm *>(qApp->activeModalWidget()) : nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!form)
                form = qobject_cast<TStrings2ListForm *>(w);
        QVERIFY(form);
        // One row appears for the one group passed in.
        QCOMPARE(form->sgStrings->rowCount(), 1);
        // the group's kinds are checked; take 195 away and add 500
        for (int i = 0; i < form->clbKinds->count(); ++i) {
            const int kind = form->clbKinds->item(i)->data(Qt::UserRole).toInt();
            if (kind == 195)
                form->setKindChecked(i, false);
            if (kind == 500)
                form->setKindChecked(i, true);
        }
        form->resize(640, 480);
        form->show();
        QVERIFY(form->grab().save(QDir(pngDir()).filePath("kindgroups.png")));
        form->BApply->click();
    });
    // Only the calculation group is edited. The test expects it stored under tag -3 on both
    // databases.
    QVERIFY(EditKindGroups(nullptr, {{CalculationKindGroupName, CalculationKindTag}}));
    const QString sql = "SELECT KIND FROM TAG_KIND WHERE TAG = -3 ORDER BY KIND";
    const QStringList kinds = f.rows(sql);
    QVERIFY(kinds.contains("500"));
    QVERIFY(!kinds.contains("195"));
    QCOMPARE(f.reserveRows(sql), kinds);
    // Tag 1 keeps its two kinds, so the edit touched no other group.
    QCOMPARE(f.rows("SELECT COUNT(*) FROM TAG_KIND WHERE TAG = 1"), QStringList{"2"});
}

void TestWinSelectTma::withoutConfigurationRight()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    // With no rights, every control that writes configuration is disabled.
    SessionUser().ClearRights();
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE KIND = 500").toString();
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    for (QWidget *w : std::initializer_list<QWidget *>{p.SBAddConnect,
                                                       p.SBDelConnect,
                                                       p.SBEditConnect,
                                                       p.CBTrans,
                                                       p.FormulaPage->TBKinds})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // the address window only composes: it stays available
    QVERIFY(p.BHardAddr->isEnabled());
}

void TestWinSelectTma::kindGroupsAllOrNothing()
{
    MirroredDb sdb;
    QVERIFY2(sdb.ok(), qPrintable(sdb.error()));
    setUserRights({RightConfiguration});
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    // The group starts out holding only kind 195.
    sdb.exec("INSERT INTO TAG_KIND (TAG, KIND) VALUES (-3, 195)");
    KindGroupEditor editor({{CalculationKindGroupName, CalculationKindTag, {195}}},
                           {{101, "a", false}, {195, "b", false}, {500, "c", false}});
    // Kinds 101 and 500 are checked and 195 is unchecked, following the order of the kind list
    // given to the editor.
    editor.setKindChecked(0, true);
    editor.setKindChecked(1, false);
    editor.setKindChecked(2, true);
    // checkAllOrNothing runs the store and reports how many statements it executed.
    const AllOrNothing r = checkAllOrNothing(sdb, [&] { StoreKindGroups(editor); });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.statements, 3);   // the DELETE and two INSERTs
    const QString sql = "SELECT KIND FROM TAG_KIND WHERE TAG = -3 ORDER BY KIND";
    QCOMPARE(sdb.rows(sql), (QStringList{"101", "500"}));
    QCOMPARE(sdb.reserveRows(sql), (QStringList{"101", "500"}));
}

QTEST_MAIN(TestWinSelectTma)
#include "tst_win_selecttma.moc"
