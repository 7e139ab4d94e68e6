// Login against USER_PSW on an embedded database: the statement, refusals
// with their message, the workstation stamp, the session tag, the rights of
// groups, the command line and the dialog.

#include "app/appframe.h"
#include "app/login.h"
#include "app/oraclebase.h"
#include "app/scrambler.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "app/useradmin.h"
#include "platform/ini/inifile.h"
#include "platform/ui/prompt.h"
#include "server/routines.h"
#include "support/allornothing.h"
#include "support/testdb.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "support/testserver.h"

#include <sqlite3.h>

#include <memory>

namespace {

// A database with users, the session object on it, and a fixed
// workstation address.
struct LoginFixture {
    TestDb db;
    std::unique_ptr<TFOracleBase> base;
    // The workstation address the login sees; the provider set in the constructor reads it at
    // every call, so a test may change it after construction.
    QString address = QStringLiteral("10.1.2.5");
    // The provider in place before the fixture, put back by the destructor.
    HostAddressProvider previous;

    // Connects as the journal fixture does, then resets the process-wide login state (host
    // provider, Temp.tmp directory, session user, terminated flag) and writes six users.
    LoginFixture()
    {
        if (!db.isValid())
            return;
        QFile ini(QDir(db.directory()).filePath("vexu.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Alias]\r\nSERVER_NAME=" + db.logonDatabase().toUtf8() + "\r\n");
        ini.close();
        db.session().logOff();   // the session object has its own connection
        base = std::make_unique<TFOracleBase>(db.directory());
        previous = SetLoginHostAddress([this] { return address; });
        SetTempTmpDirectory(db.directory());
        SessionUser().Clear();
        ResetApplicationTerminated();
        // The users cover the login cases: tab 1 unrestricted, tab 2 limited to the prefix
        // "10.1.2", tab 3 disabled, tab 4 with empty name and password, tab 5 limited to a foreign
        // address, tab 6 to a list of two addresses.
        addUser(1, "ivan", "secret", "ADM", "", true);
        addUser(2, "petr", "pw2", "OPR", "10.1.2", true);
        addUser(3, "off", "pw3", "ADM", "", false);
        addUser(4, "", "", "G0", "", true);
        addUser(5, "far", "pw5", "ADM", "192.168.9.9", true);
        addUser(6, "list", "pw6", "OPR", "10.1.2.5;10.1.2.6", true);
        // Committed so the login statement sees the users.
        base->ADatabase.commit();
    }
    // The host provider, Temp.tmp directory and session user are process-wide, so they are
    // restored or cleared here rather than carried into the next test.
    ~LoginFixture()
    {
        SetLoginHostAddress(previous);
        SetTempTmpDirectory(QString());
        SessionUser().Clear();
    }
    // Unlike the journal fixture, this one does not require WriteEnabled.
    bool ok() const { return base && base->Connected; }

    void addUser(int tab, const char *name, const char *password, const char *group, const char *ipadr,
                 bool enabled)
    {
        UserSpec u;
        u.tabNum = tab;
        u.name = QString::fromUtf8(name);
        u.password = QString::fromUtf8(password);
        u.allName = QStringLiteral("User %1").arg(tab);
        u.group = QString::fromUtf8(group);
        u.ipadr = QString::fromUtf8(ipadr);
        u.enabled = enabled;
        // AllName "User N" is what the login test later expects to find in SessionUser.
        upsertUser(base->ADatabase, u);
    }
    // Writes a group's right codes through upsertUser with tab 1, committed at once so the login
    // that follows reads them.
    void setRights(const QString &group, const QList<int> &codes)
    {
        UserSpec u;
        u.tabNum = 1;
        u.group = group;
        u.rights = codes;
        upsertUser(base->ADatabase, u);
        base->ADatabase.commit();
    }
    // A snapshot of every user row as TABNUM|NAME|PWD|IP|WENABLED in tab order, used to show that
    // a login changed no row other than, at most, its own.
    QStringList users()
    {
        QStringList out;
        db::Query q(&base->ADatabase);
        q.setSql("SELECT TABNUM, NAME, PWD, IP, WENABLED FROM USER_PSW ORDER BY TABNUM");
        q.execute();
        for (; !q.eof(); q.next())
            out << QStringList{q.fieldAsString(0), q.fieldAsString(1), q.fieldAsString(2), q.fieldAsString(3),
                               q.fieldAsString(4)}.join('|');
        return out;
    }
    QString ipOf(int tab)
    {
        db::Query q(&base->ADatabase);
        q.setSql(QStringLiteral("SELECT IP FROM USER_PSW WHERE TABNUM = %1").arg(tab));
        q.execute();
        // "<no row>" keeps a missing user apart from an empty IP column.
        return q.eof() ? QStringLiteral("<no row>") : q.fieldAsString(0);
    }
};

// Callback handed to TryLoginOn to load the matched USER_PSW row into SessionUser; its result is
// passed back unchanged.
bool loadIntoSessionUser(db::Query &row)
{
    return LoadUserRights(row);
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The name ends at the first '/', and the password ends at the next '/' or '@':
    // "ivan/pa/ss@db" gives "pa", "ivan/p@ss@db" gives "p", and without a '/' the password is
    // empty.
    void parseArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("full") << "ivan/secret@ORCL" << "ivan" << "secret";
        QTest::newRow("no database") << "ivan/secret" << "ivan" << "secret";
        QTest::newRow("name only") << "ivan" << "ivan" << "";
        QTest::newRow("second slash") << "ivan/pa/ss@db" << "ivan" << "pa";
        QTest::newRow("second at") << "ivan/p@ss@db" << "ivan" << "p";
        QTest::newRow("empty parts") << "/@db" << "" << "";
    }
    void parseArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, name);
        QFETCH(QString, password);
        const LoginArgument a = ParseLoginArgument(argument);
        QCOMPARE(a.name, name);
        QCOMPARE(a.password, password);
    }

    void hidePassword_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("shown");
        // Each password character becomes one '*' in place, so "secret" gives six; the name and
        // the database part stay, and an argument without '/' is left alone.
        QTest::newRow("full") << QByteArray("ivan/secret@ORCL") << QByteArray("ivan/******@ORCL");
        QTest::newRow("no database") << QByteArray("ivan/pw") << QByteArray("ivan/**");
        QTest::newRow("no password") << QByteArray("ivan") << QByteArray("ivan");
    }
    void hidePassword()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, shown);
        QByteArray program("zolv");
        // argv points into the QByteArray buffers, so HideLoginPassword writes into memory that
        // the test then reads back through argv[1].
        char *argv[] = {program.data(), argument.data(), nullptr};
        HideLoginPassword(2, argv);
        QCOMPARE(QByteArray(argv[1]), shown);
    }

    // Typed text travels in bind variables only; the NULL matches appear
    // only for empty input.
    void statementText()
    {
        db::Query q;
        ComposeLoginStatement(q, "x') OR 1=1 --", "p'w");
        QVERIFY(!q.text().contains("1=1"));
        QVERIFY(!q.text().contains("p'w"));
        QVERIFY(!q.text().contains("IS NULL)\n) AND ((PWD"));
        QVERIFY(!q.text().contains("(PWD IS NULL)"));
        // The name is bound exactly as typed, and the password is bound in the scrambled form that
        // ScramblePassword gives.
        QCOMPARE(q.getVariable("NAME__").toString(), QString("x') OR 1=1 --"));
        QCOMPARE(q.getVariable("PWD__").toString(), ScramblePassword("p'w"));
        // Empty name and password add the NULL alternatives, which is how the user with empty
        // columns gets in.
        ComposeLoginStatement(q, "", "");
        QVERIFY(q.text().contains(" or (NAME IS NULL)"));
        QVERIFY(q.text().contains(" or (PWD IS NULL)"));
    }

    void workstationCheck_data()
    {
        QTest::addColumn<QString>("ipadr");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no restriction") << "" << "10.0.0.1" << true;
        QTest::newRow("blanks only") << "  " << "10.0.0.1" << true;
        QTest::newRow("whole address") << "10.1.2.5" << "10.1.2.5" << true;
        QTest::newRow("other address") << "10.1.2.5" << "10.1.2.6" << false;
        QTest::newRow("prefix") << "10.1.2" << "10.1.2.7" << true;
        QTest::newRow("prefix ending with a dot") << "10.1.2." << "10.1.2.7" << true;
        QTest::newRow("one octet") << "10" << "10.0.0.1" << true;
        QTest::newRow("prefix inside another address") << "10.1.2" << "110.1.2.7" << false;
        QTest::newRow("prefix within an octet") << "10.1.2" << "10.1.27.1" << false;
        QTest::newRow("digit prefix") << "1" << "10.0.0.1" << false;
        QTest::newRow("workstation part of the entry") << "10.1.2.55" << "10.1.2.5" << false;
        // Entries are split at ';' or ',' with blanks trimmed, and each is tested alone, so
        // "5;10.1", which spans two entries, is refused. A workstation whose address was not
        // resolved is refused by any restriction.
        QTest::newRow("list, second entry") << "10.1.2.5;10.1.2.6" << "10.1.2.6" << true;
        QTest::newRow("list, none") << "10.1.2.5;10.1.2.6" << "10.1.2.7" << false;
        QTest::newRow("list of prefixes") << "192.168.;10.1.2" << "10.1.2.9" << true;
        QTest::newRow("commas and blanks") << " 10.1.2.5, 10.1.3 " << "10.1.3.4" << true;
        QTest::newRow("list is not one text") << "10.1.2.5;10.1.2.6" << "5;10.1" << false;
        QTest::newRow("unresolved workstation") << "10.1.2" << "Неизвестный" << false;
    }
    void workstationCheck()
    {
        QFETCH(QString, ipadr);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(WorkstationAllowed(ipadr, address), allowed);
    }

    // The workstation stamp goes through the wrappers: with mirroring on it
    // reaches the reserve server too.
    void stampLandsOnBothServers()
    {
        // The stamp on both servers needs the two-file mirrored pair of MirroredDb, so the
        // PostgreSQL run skips it.
        if (testserver::postgres())
            QSKIP("the mirrored pair of this fixture is two SQLite files; mirroring on two PostgreSQL servers is "
                  "covered by app.serverfaults");
        MirroredDb f;
        QVERIFY2(f.ok(), qPrintable(f.error()));
        UserSpec u;
        u.tabNum = 7;
        u.name = QStringLiteral("ivan");
        u.password = QStringLiteral("secret");
        u.allName = QStringLiteral("User 7");
        u.group = QStringLiteral("ADM");
        u.enabled = true;
        // The same user is written and committed on each server, so the login finds it on the main
        // one and the stamp has a row to update on the reserve.
        for (db::Session *s : {&f.mainSession(), &f.reserveSession()}) {
            upsertUser(*s, u);
            s->commit();
        }
        const HostAddressProvider previous = SetLoginHostAddress([] { return QStringLiteral("10.7.7.7"); });
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QCOMPARE(TryLoginOn(*f.base, QStringLiteral("ivan"), QStringLiteral("secret"), {}), LoginOutcome::Ok);
        // The provider is put back before the comparisons, so a failing check does not leave the
        // fixed address in place.
        SetLoginHostAddress(previous);
        const QString ip = QStringLiteral("SELECT IP FROM USER_PSW WHERE TABNUM = 7");
        QCOMPARE(f.rows(ip), QStringList{QStringLiteral("10.7.7.7")});
        QCOMPARE(f.reserveRows(ip), QStringList{QStringLiteral("10.7.7.7")});
        QVERIFY(!f.mainSession().inTransaction());
        // The session user is process-wide and is cleared for the next test.
        SessionUser().Clear();
    }

    void refusedText()
    {
        // The refusal names the user in double quotes.
        QCOMPARE(LoginRefusedText("ivan"),
                 QString::fromUtf8("Нет пользователя \"ivan\", неправильный пароль или доступ запрещен!"));
    }

    void login_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("tabNum");   // 0: refused
        QTest::newRow("right user") << "ivan" << "secret" << "10.0.0.1" << 1;
        QTest::newRow("wrong password") << "ivan" << "wrong" << "10.0.0.1" << 0;
        // The name is compared case-sensitively, and a named user with an empty password is
        // refused even though the empty-input alternatives let tab 4 in.
        QTest::newRow("name is case-sensitive") << "IVAN" << "secret" << "10.0.0.1" << 0;
        QTest::newRow("prefix admits workstation") << "petr" << "pw2" << "10.1.2.5" << 2;
        QTest::newRow("prefix inside another address") << "petr" << "pw2" << "110.1.2.7" << 0;
        QTest::newRow("prefix not at an octet boundary") << "petr" << "pw2" << "10.1.27.1" << 0;
        QTest::newRow("prefix refuses other") << "petr" << "pw2" << "10.1.3.5" << 0;
        QTest::newRow("address list") << "list" << "pw6" << "10.1.2.6" << 6;
        QTest::newRow("part of a listed address") << "list" << "pw6" << "10.1.2" << 0;
        QTest::newRow("foreign workstation") << "far" << "pw5" << "10.0.0.1" << 0;
        QTest::newRow("disabled account") << "off" << "pw3" << "10.0.0.1" << 0;
        QTest::newRow("empty name and password") << "" << "" << "10.0.0.1" << 4;
        QTest::newRow("empty password of named user") << "ivan" << "" << "10.0.0.1" << 0;
        // Text shaped like SQL in either box finds no user, since it travels only in bind
        // variables.
        QTest::newRow("injection in name") << "x') OR 1=1 --" << "secret" << "10.0.0.1" << 0;
        QTest::newRow("injection in name, empty password") << "x') OR 1=1 --" << "" << "10.0.0.1" << 0;
        QTest::newRow("injection in password") << "ivan" << "x') OR ('1'='1" << "10.0.0.1" << 0;
    }
    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, address);
        QFETCH(int, tabNum);
        LoginFixture f;
        REQUIRE_DB(f);
        // Setting the address after construction works because the fixture's provider reads it at
        // each call.
        f.address = address;
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        const QStringList before = f.users();

        const LoginOutcome r = TryLoginOn(*f.base, name, password, loadIntoSessionUser);
        // A refusal shows exactly one error prompt with only Cancel. It leaves tab number 0 in
        // both the base and the session user and changes no row, so no workstation stamp is
        // written.
        if (tabNum == 0) {
            QCOMPARE(r, LoginOutcome::Refused);
            QCOMPARE(prompts.shown.size(), 1);
            QCOMPARE(prompts.shown[0].text, LoginRefusedText(name));
            QCOMPARE(prompts.shown[0].icon, ui::Icon::Error);
            QCOMPARE(prompts.shown[0].buttons, int(ui::Cancel));
            QCOMPARE(f.base->UserTabNum, 0);
            QCOMPARE(SessionUser().TabNum, 0);
            QCOMPARE(f.users(), before);
            return;
        }
        // On success nothing is shown, and both objects carry the tab number. AllName comes in
        // through the callback, and the IP column now holds the workstation address.
        QCOMPARE(r, LoginOutcome::Ok);
        QVERIFY2(prompts.shown.isEmpty(), prompts.shown.isEmpty() ? "" : qPrintable(prompts.shown[0].text));
        QCOMPARE(f.base->UserTabNum, tabNum);
        QCOMPARE(SessionUser().TabNum, tabNum);
        QCOMPARE(SessionUser().AllName, QStringLiteral("User %1").arg(tabNum));
        QCOMPARE(f.ipOf(tabNum), address);
        // the session carries the tab number
        const QList<QStringList> tags = server::recordedCalls(f.base->ADatabase, "DBMS_Application_Info.set_client_info");
        // The last set_client_info call carries the tab number as text, so the tag is set once the
        // user is known.
        QVERIFY(!tags.isEmpty());
        QCOMPARE(tags.last(), QStringList{QString::number(tabNum)});
        // nothing else changed
        QStringList after = f.users();
        // Comparing by index relies on users() ordering by TABNUM; only the row of the logged-in
        // user may differ.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i)
            if (!after[i].startsWith(QString::number(tabNum) + '|'))
                QCOMPARE(after[i], before[i]);
    }

    // A failing statement gives Failed, not Refused. It shows one prompt of kind "error" whose
    // details begin with the login statement, which names the bind variable :NAME__ rather than
    // the typed name.
    void failingStatementShowsError()
    {
        LoginFixture f;
        REQUIRE_DB(f);
        db::Query q(&f.base->ADatabase);
        q.setSql("DROP TABLE USER_PSW");
        q.execute();
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QCOMPARE(TryLoginOn(*f.base, "ivan", "secret", loadIntoSessionUser), LoginOutcome::Failed);
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, QString("error"));
        QVERIFY(prompts.shown[0].details.startsWith("SELECT * FROM USER_PSW WHERE ((NAME = :NAME__)"));
        QCOMPARE(f.base->UserTabNum, 0);
    }

    // The workstation stamp failing is rolled back silently; the login holds.
    void failingStampDoesNotStopLogin()
    {
        LoginFixture f;
        REQUIRE_DB(f);
        // a trigger refusing every change of USER_PSW, made beside the client
        if (testserver::postgres()) {
            const QString error = testserver::execIn(
                f.db.logonDatabase(),
                QStringLiteral("CREATE FUNCTION zt_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION 'read only'; END$$;"
                               "CREATE TRIGGER user_psw_no_update BEFORE UPDATE ON user_psw FOR EACH ROW EXECUTE FUNCTION zt_refuse()"));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else {
            // On SQLite a raw handle on the same file creates the trigger; the return code is
            // checked only after sqlite3_close, so the handle is released either way.
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(f.db.fileName().toUtf8().constData(), &raw), SQLITE_OK);
            const int rc = sqlite3_exec(raw, "CREATE TRIGGER USER_PSW_NO_UPDATE BEFORE UPDATE ON USER_PSW "
                                             "BEGIN SELECT RAISE(ABORT, 'read only'); END", nullptr, nullptr, nullptr);
            sqlite3_close(raw);
            QCOMPARE(rc, SQLITE_OK);
        }
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // The trigger refuses the stamp's UPDATE. The login still succeeds with no prompt, the IP
        // column stays empty, and no transaction is left open.
        QCOMPARE(TryLoginOn(*f.base, "ivan", "secret", loadIntoSessionUser), LoginOutcome::Ok);
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(f.base->UserTabNum, 1);
        QCOMPARE(f.ipOf(1), QString());
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    // Only the five codes 10, 11, 14, 24 and 26 are checked afterwards. With 24 present, 10, 11
    // and 26 are cleared while 14 stays: {10, 11, 24, 26} leaves only 24, and all five leave 14
    // and 24.
    void rights_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("flags");   // the flags set afterwards
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        QTest::newRow("configuration") << QList<int>{14} << QList<int>{14};
        QTest::newRow("configuration, restricted") << QList<int>{14, 24} << QList<int>{14, 24};
        QTest::newRow("hand values, reports") << QList<int>{10, 11, 26} << QList<int>{10, 11, 26};
        QTest::newRow("restricted takes 10 11 26") << QList<int>{10, 11, 24, 26} << QList<int>{24};
        QTest::newRow("all") << QList<int>{10, 11, 14, 24, 26} << QList<int>{14, 24};
        QTest::newRow("other codes ignored") << QList<int>{1, 12, 25, 26} << QList<int>{26};
    }
    void rights()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, flags);
        LoginFixture f;
        REQUIRE_DB(f);
        // The rights go to group ADM, the group of tab 1, and ACTIONID 77 is committed with them.
        f.setRights("ADM", codes);
        db::Query q(&f.base->ADatabase);
        q.setSql("UPDATE USER_GROUP SET ACTIONID = 77 WHERE ID = 'ADM'");
        q.execute();
        f.base->ADatabase.commit();
        // Shows that the login clears rights left in the process-wide session user before loading
        // the new ones.
        SessionUser().SetRight(10);   // left over from before: cleared by the login
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QCOMPARE(TryLoginOn(*f.base, "ivan", "secret", loadIntoSessionUser), LoginOutcome::Ok);
        const TSessionUser &u = SessionUser();
        for (int code : {10, 11, 14, 24, 26})
            QVERIFY2(u.HasRight(code) == flags.contains(code), qPrintable(QString::number(code)));
        QCOMPARE(u.GroupId, QString("ADM"));
        QCOMPARE(u.Name, QString("ivan"));
        // ACTIONID is read only without the restriction
        QCOMPARE(u.ActionId, codes.contains(24) ? 0 : 77);
    }

    // A "name/password@database" argument logs in from ShowModal without showing the dialog, and
    // the other argument is passed over. The name box gets the name, and the password box stays
    // empty.
    void commandLineLogsInWithoutDialog()
    {
        LoginFixture f;
        REQUIRE_DB(f);
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TNoteLogin dlg;
        dlg.setCommandLine({"ivan/secret@ORCL", "-other"});
        QCOMPARE(dlg.ShowModal(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(dlg.Edit1->text(), QString("ivan"));
        QVERIFY(dlg.Edit2->text().isEmpty());
        QCOMPARE(f.base->UserTabNum, 1);
        // The command-line login stamps the workstation just as the dialog does.
        QCOMPARE(f.ipOf(1), f.address);
    }

    // A refused command-line login shows the message, then the dialog with
    // the name tried; Cancel, No keeps it; Cancel, Yes ends the client.
    void commandLineRefusedShowsDialog()
    {
        LoginFixture f;
        REQUIRE_DB(f);
        // Temp.tmp holds another name, yet the dialog shows the name tried on the command line.
        ini::IniFile temp(TempTmpPath());
        temp.writeString("Login", "NAME", "petr");
        QVERIFY(temp.save());
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // Answers are taken in order: Cancel for the refusal message, then No and Yes for the two
        // exit questions raised by the two Cancel clicks.
        prompts.answers = {ui::Cancel, ui::No, ui::Yes};
        TNoteLogin dlg;
        dlg.setCommandLine({"ivan/bad@ORCL"});
        QString shownName;
        bool stayedOpen = false;
        // The single shot runs inside the modal loop, after the refusal, while the dialog is
        // shown.
        QTimer::singleShot(0, &dlg, [&] {
            shownName = dlg.Edit1->text();
            dlg.CancelBtn->click();          // No
            stayedOpen = dlg.isVisible();
            dlg.CancelBtn->click();          // Yes
        });
        QCOMPARE(dlg.ShowModal(), int(QDialog::Rejected));
        QCOMPARE(shownName, QString("ivan"));
        QVERIFY(stayedOpen);
        // Three prompts are shown: the refusal, then the exit question twice; the question offers
        // Yes and No with a question icon.
        QCOMPARE(prompts.shown.size(), 3);
        QCOMPARE(prompts.shown[0].text, LoginRefusedText("ivan"));
        QCOMPARE(prompts.shown[1].text, QString::fromUtf8("Вы хотите выйти из программы?"));
        QCOMPARE(prompts.shown[1].icon, ui::Icon::Question);
        QCOMPARE(prompts.shown[1].buttons, int(ui::Yes | ui::No));
        // Answering Yes sets the process-wide terminated flag, and nobody is logged in.
        QVERIFY(ApplicationTerminated());
        QCOMPARE(f.base->UserTabNum, 0);
        // Ending the application told every event loop to quit; a short
        // run of the application loop clears that for the next tests.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    // The dialog: the last name from Temp.tmp, the password box focused and
    // cleared after a refusal, OK remembers the name.
    void dialogLogin()
    {
        LoginFixture f;
        REQUIRE_DB(f);
        {
            // The scope destroys the IniFile after saving, before the dialog reads Temp.tmp.
            ini::IniFile temp(TempTmpPath());
            temp.writeString("Login", "NAME", QString::fromUtf8("petr"));
            QVERIFY(temp.save());
        }
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TNoteLogin dlg;
        QString firstName;
        bool passwordFocused = false;
        QString afterRefusal = "not checked";
        bool openAfterRefusal = false;
        QTimer::singleShot(0, &dlg, [&] {
            firstName = dlg.Edit1->text();
            // Any of the three focus tests counts, since which one reports the password box
            // depends on whether the window is active.
            passwordFocused = QApplication::focusWidget() == dlg.Edit2 || dlg.Edit2->hasFocus()
                              || dlg.focusWidget() == dlg.Edit2;
            dlg.Edit1->setText("ivan");
            dlg.Edit2->setText("wrong");
            dlg.OKBtn->click();
            // Read right after the refused click: the password box is already cleared and the
            // dialog is still open.
            afterRefusal = dlg.Edit2->text();
            openAfterRefusal = dlg.isVisible();
            // Only when ZOLV_SHOT_DIR is set is a picture of the dialog, with a password typed,
            // saved there; the password is set again below either way.
            if (const QString dir = qEnvironmentVariable("ZOLV_SHOT_DIR"); !dir.isEmpty()) {
                dlg.Edit2->setText("secret");
                dlg.grab().save(QDir(dir).filePath("login.png"));
            }
            dlg.Edit2->setText("secret");
            dlg.OKBtn->click();
        });
        QCOMPARE(dlg.ShowModal(), int(QDialog::Accepted));
        QCOMPARE(firstName, QString("petr"));
        QVERIFY(passwordFocused);
        QCOMPARE(afterRefusal, QString());
        QVERIFY(openAfterRefusal);
        // The password box is emptied after the accepted login too.
        QVERIFY(dlg.Edit2->text().isEmpty());
        QCOMPARE(f.base->UserTabNum, 1);
        // The accepted name replaces the one saved in Temp.tmp.
        QCOMPARE(ini::IniFile(TempTmpPath()).readString("Login", "NAME"), QString("ivan"));
        // Only the refusal was shown.
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(!ApplicationTerminated());
    }

    // Needs no database: it checks the visible texts, the password echo mode, OK as the default
    // button, the window flags and the object names that findChild looks up.
    void dialogNames()
    {
        TNoteLogin dlg;
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Регистрация"));
        QCOMPARE(dlg.OKBtn->text(), QString("OK"));
        QCOMPARE(dlg.CancelBtn->text(), QString::fromUtf8("Отмена"));
        QCOMPARE(dlg.Edit2->echoMode(), QLineEdit::Password);
        QVERIFY(dlg.OKBtn->isDefault());
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(dlg.findChild<QLineEdit *>("Edit1"));
        QVERIFY(dlg.findChild<QPushButton *>("CancelBtn"));
    }

    void userCommand()
    {
        LoginFixture f;
        REQUIRE_DB(f);
        // The password comes from this stream through --password-stdin and must not appear in the
        // output.
        QString inText = "typed secret\n";
        QTextStream in(&inText);
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // The first argument is the tab number, followed by options; the rights "14,26" become
        // Right14 and Right26, while Right10 stays off.
        QCOMPARE(RunUserCommand(f.base->ADatabase,
                                {"42", "--name", "olga", "--password-stdin", "--allname", "Olga K",
                                 "--group", "NEW", "--rights", "14,26"},
                                in, out, err),
                 0);
        QVERIFY(!outText.contains("typed secret"));
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        QCOMPARE(TryLoginOn(*f.base, "olga", "typed secret", loadIntoSessionUser), LoginOutcome::Ok);
        QVERIFY(SessionUser().Right14 && SessionUser().Right26 && !SessionUser().Right10);
        // change only the password and disable
        QCOMPARE(RunUserCommand(f.base->ADatabase, {"42", "--password", "new", "--enabled", "F"}, in, out, err), 0);
        // Options left out keep their values: the new password is refused while the account is
        // disabled, accepted after --enabled T, and AllName still holds the first call's value.
        QCOMPARE(TryLoginOn(*f.base, "olga", "new", loadIntoSessionUser), LoginOutcome::Refused);
        QCOMPARE(RunUserCommand(f.base->ADatabase, {"42", "--enabled", "T"}, in, out, err), 0);
        QCOMPARE(TryLoginOn(*f.base, "olga", "new", loadIntoSessionUser), LoginOutcome::Ok);
        QCOMPARE(SessionUser().AllName, QString("Olga K"));
        // usage errors
        QCOMPARE(RunUserCommand(f.base->ADatabase, {"x"}, in, out, err), 2);
        // Exit code 2 is expected for a tab number that is not a number, for this "--rights 14"
        // call on tab 5, and for an --enabled value other than T or F.
        QCOMPARE(RunUserCommand(f.base->ADatabase, {"5", "--rights", "14"}, in, out, err), 2);
        QCOMPARE(RunUserCommand(f.base->ADatabase, {"5", "--enabled", "yes"}, in, out, err), 2);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
