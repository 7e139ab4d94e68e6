// A new device (TFAddCount) and a new device state (TFAddCondition): the
// rules of "Применить", the insert with every typed value bound, and a
// failed insert that keeps the window as it was.

#include "app/oraclebase.h"
#include "creationfixture.h"
#include "devices/countcreation.h"
#include "devices/lookupcombo.h"
#include "devices/win_addcount.h"
#include "platform/ui/prompt.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace devices;

// Registers NewCountInput with the meta-type system so that QTest::addColumn and QFETCH in the
// data-driven tests can carry it as a column value.
Q_DECLARE_METATYPE(devices::NewCountInput)

namespace {

// Builds an input that canApplyAddCount accepts, as the "complete" row shows. Each later row
// starts from this value and empties exactly one field, so that field alone decides the expected
// result.
NewCountInput complete()
{
    NewCountInput in;
    in.versionId = 7;
    in.realTypeId = 2;
    in.conditionId = 1;
    in.name = QStringLiteral("Счетчик");
    in.factoryNumber = QStringLiteral("123");
    in.accession = QStringLiteral("5");
    in.factor = QStringLiteral("1.5");
    return in;
}

} // namespace

class TestCountCreation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per required field: the version, type and state are optionals that are reset, and
    // the four text fields are cleared. The last row empties password, place and install date
    // together and still expects the button enabled.
    void applyEnabling_data()
    {
        QTest::addColumn<NewCountInput>("input");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("complete") << complete() << true;
        // Each row reassigns in from complete(), so a field emptied for one row never carries into
        // the next row.
        NewCountInput in = complete();
        in.versionId.reset();
        QTest::newRow("no version") << in << false;
        in = complete();
        in.realTypeId.reset();
        QTest::newRow("no type") << in << false;
        in = complete();
        in.conditionId.reset();
        QTest::newRow("no state") << in << false;
        in = complete();
        in.factoryNumber.clear();
        QTest::newRow("no factory number") << in << false;
        in = complete();
        in.accession.clear();
        QTest::newRow("no identifier") << in << false;
        in = complete();
        in.factor.clear();
        QTest::newRow("no factor") << in << false;
        in = complete();
        in.name.clear();
        QTest::newRow("no name") << in << false;
        in = complete();
        in.password.clear();
        in.place.clear();
        in.dateInstall.reset();
        QTest::newRow("password, place, dates may stay empty") << in << true;
    }
    void applyEnabling()
    {
        QFETCH(NewCountInput, input);
        QFETCH(bool, enabled);
        QCOMPARE(canApplyAddCount(input), enabled);
    }

    // An empty refusal means a statement is expected; otherwise the exact message text is
    // expected. The "numbers" row passes " 7 " and expects NUMBERACCESSION bound as the integer 7,
    // so blanks around a number are accepted. The comma row shows that "0,5" is refused, so only a
    // point is taken as the decimal separator.
    void numberFields_data()
    {
        QTest::addColumn<QString>("factory");
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("numbers") << "12" << " 7 " << "0.5" << "";
        QTest::newRow("comma in factor") << "12" << "7" << "0,5" << u8("Поле \"Коэффициент\": \"0,5\" не является числом.");
        QTest::newRow("letters in factory number") << "12a" << "7" << "1" << u8("Поле \"Заводской номер\": \"12a\" не является числом.");
        QTest::newRow("fraction as identifier") << "1" << "7.5" << "1" << u8("Поле \"Идентификатор\": \"7.5\" не является числом.");
    }
    void numberFields()
    {
        QFETCH(QString, factory);
        QFETCH(QString, accession);
        QFETCH(QString, factor);
        QFETCH(QString, refusal);
        NewCountInput in = complete();
        in.factoryNumber = factory;
        in.accession = accession;
        in.factor = factor;
        // The result is a variant of db::Statement on success or a QString refusal.
        // std::get<QString> on a statement throws std::bad_variant_access, which fails the row.
        const auto s = addCountStatement(in);
        if (refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<db::Statement>(s));
            // The identifier is bound as qint64, not as text: " 7 " becomes QVariant(qint64(7)).
            QCOMPARE(std::get<db::Statement>(s).bind("NUMBERACCESSION"), QVariant(qint64(7)));
        } else {
            QCOMPARE(std::get<QString>(s), refusal);
        }
    }

    // Every prompt is answered Yes. runModal is replaced so the state dialog runs without a nested
    // event loop. It reports Accepted only if typing a name has enabled its OK button.
    void deviceAndStateThroughWindow()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seedParameters(f);
        seedVersion(f);
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        TFAddCount w;
        w.runModal = [](QDialog &d) {
            // A reference dynamic_cast throws std::bad_cast if the dialog handed over is not a
            // TFAddCondition.
            auto &c = dynamic_cast<TFAddCondition &>(d);
            c.show();
            // The name contains a single quote; finding it intact in C_COUNT_CONDITIONS shows the
            // value is bound rather than spliced into the SQL.
            c.NameEdit->setText(u8("В работе 'А'"));
            return c.OKBtn->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        w.show();
        // On a fresh window the cbFictitious index is 0 and no parameters are listed until a
        // version is chosen.
        QCOMPARE(w.cbFictitious->currentIndex(), 0);
        QCOMPARE(w.ListView->topLevelItemCount(), 0);
        // The first state of an empty table gets id 1.
        QVERIFY(w.SpeedButton1Click());
        QCOMPARE(f.rows("SELECT ID, CONDITION FROM C_COUNT_CONDITIONS"), QStringList{u8("1|В работе 'А'")});
        // Choosing state 1 (the row just created) and then version 7 fills the list with 5 rows:
        // parameters 1 to 5, which seedVersion ties to version 7.
        setLookupKey(w.lcbc, 1);
        setLookupKey(w.lcbtc, 7);
        QCOMPARE(w.ListView->topLevelItemCount(), 5);
        setLookupKey(w.lcrtc, 104);
        w.eName->setText(u8("Меркурий 'Цех 1'"));
        w.nefn->setText("4455");
        w.nein->setText("17");
        // With the factor still empty the button is off, and typing "2.5" turns it on, in line
        // with the no factor row of applyEnabling_data.
        QVERIFY(!w.tbAddCount->isEnabled());
        w.nef->setText("2.5");
        QVERIFY(w.tbAddCount->isEnabled());
        w.ePassword->setText("s3cr'et");
        w.eip->setText(u8("ТП-5 'ячейка 3'"));
        w.dtedi->setDate(QDate(2024, 3, 1));
        w.dtedc->setDate(QDate(2025, 3, 1));
        // Index 3 of cbFictitious is stored as LOG_TYPE 3 in the expected row below.
        w.cbFictitious->setCurrentIndex(3);
        // In the expected row, ID_COUNT is 1 because C_COUNTS starts empty. Every text with a
        // quote survives as typed, and both dates come back as DD.MM.YYYY.
        QVERIFY(w.tbAddCountClick());
        QCOMPARE(f.rows("SELECT ID_COUNT, NAME, INSTALL_PLEACE, ID_COUNT_TYPE, FACTORY_NUMBER, NUMBERACCESSION, "
                        "FACTORTRANSFORMATION, PASSWORD_, CONDITION, ID_COUNT_REAL_TYPE, LOG_TYPE, "
                        "TO_CHAR(DATE_INSTALL,'DD.MM.YYYY'), TO_CHAR(DATE_CONTROL,'DD.MM.YYYY') FROM C_COUNTS"),
                 QStringList{u8("1|Меркурий 'Цех 1'|ТП-5 'ячейка 3'|7|4455|17|2.5|s3cr'et|1|104|3|01.03.2024|01.03.2025")});
        // A successful insert hides the window and leaves no transaction open.
        QVERIFY(!w.isVisible());
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    // Two failures in a row. "x1" is refused as a number before any write, with the message shown
    // as the last prompt. Then a trigger makes the insert itself fail.
    void failedInsertKeepsTheWindow()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seedVersion(f);
        f.exec("INSERT INTO C_COUNT_CONDITIONS (ID, CONDITION) VALUES (1, 'Исправен')");
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        TFAddCount w;
        w.show();
        setLookupKey(w.lcbc, 1);
        setLookupKey(w.lcbtc, 7);
        setLookupKey(w.lcrtc, 2);
        w.eName->setText("N");
        w.nefn->setText("1");
        w.nein->setText("2");
        w.nef->setText("x1");
        QVERIFY(!w.tbAddCountClick());
        QCOMPARE(prompts.shown.last().text, u8("Поле \"Коэффициент\": \"x1\" не является числом."));
        // rawSql opens the database file directly through sqlite3 and adds a trigger that aborts
        // every insert into C_COUNTS.
        QVERIFY(rawSql(f, "CREATE TRIGGER NO_COUNTS BEFORE INSERT ON C_COUNTS BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        w.nef->setText("1");
        QVERIFY(!w.tbAddCountClick());
        // A failed insert shows an error prompt but keeps the window visible with its name and
        // version choice. No row is written and no transaction is left open.
        QCOMPARE(prompts.shown.last().kind, QString("error"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.eName->text(), QString("N"));
        QCOMPARE(lookupKey(w.lcbtc)->toInt(), 7);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNTS").toInt(), 0);
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    // prompts.answers scripts a single No. The click then returns false and the window still
    // closes, yet C_COUNTS stays empty.
    void noAnswerClosesWithoutWriting()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seedVersion(f);
        f.exec("INSERT INTO C_COUNT_CONDITIONS (ID, CONDITION) VALUES (1, 'Исправен')");
        ui::ScriptedPrompts prompts;
        prompts.answers = {ui::No};
        ui::PromptGuard guard(&prompts);
        TFAddCount w;
        w.show();
        setLookupKey(w.lcbc, 1);
        setLookupKey(w.lcbtc, 7);
        setLookupKey(w.lcrtc, 2);
        w.eName->setText("N");
        w.nefn->setText("1");
        w.nein->setText("2");
        w.nef->setText("1");
        QVERIFY(!w.tbAddCountClick());
        QVERIFY(!w.isVisible());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_COUNTS").toInt(), 0);
    }

    // A name of blanks alone counts as empty; a name with blanks around it enables OK.
    void conditionOk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("name") << " Резерв " << true;
    }
    void conditionOk()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        TFAddCondition d;
        d.show();
        QVERIFY(d.NameEdit->text().isEmpty());
        d.NameEdit->setText(name);
        QCOMPARE(d.OKBtn->isEnabled(), enabled);
        // The name field accepts at most 40 characters.
        QCOMPARE(d.NameEdit->maxLength(), 40);
    }
};

QTEST_MAIN(TestCountCreation)
#include "tst_countcreation.moc"
