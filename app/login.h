#pragma once
// Login: the user identifies himself against USER_PSW; a successful login
// records the session user and his rights (app/sessionuser.h), stamps the
// workstation address into his row and tags the database session.
//
// The logic runs without a window (ParseLoginArgument, ComposeLoginStatement,
// TryLoginOn, LoadUserRights); TLoginForm, TLoginWithQuery and TNoteLogin
// are the dialogs on top of it.

#include "platform/db/db.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TFOracleBase;

// The first thing main() does, before the application object exists:
// returns the first argument as given (the one private copy of a
// "name/password@database" login) and overwrites its password with '*' in
// the process's own argument memory, so that process listings and
// QCoreApplication::arguments() never show it. Empty without arguments.
QString TakeLoginArgument(int argc, char **argv);

// Start-up login, for main(): arguments as QCoreApplication::arguments()
// (program first, the password already masked) and the login argument from
// TakeLoginArgument, which is used in place of the first argument and
// wiped. With a login argument "name/password@database" it logs in without
// showing the dialog when it can. True when a user logged in; false when
// the user chose to leave (ApplicationTerminated() is then set).
bool runLogin(const QStringList &arguments, QString &loginArgument);

// Overwrites the password of a first argument "name/password@database"
// with '*' in the process's own argument memory (TakeLoginArgument).
void HideLoginPassword(int argc, char **argv);

// "name/password@database": the name before the first "/", the password
// after it up to the first "@" (and before any further "/"); the database
// part is ignored. Without "/" the whole text is the name.
struct LoginArgument {
    QString name;
    QString password;
};
LoginArgument ParseLoginArgument(const QString &argument);

// The user query with the typed name and the scrambled password as bind
// variables (:NAME__, :PWD__). An empty name also matches NAME IS NULL, an
// empty password PWD IS NULL; only accounts with WENABLED = 'T'. The
// workstation is checked on the rows found (WorkstationAllowed).
void ComposeLoginStatement(db::Query &query, const QString &name, const QString &password);

// Whether a user's IPADR admits the workstation address: empty or NULL
// admits every workstation; otherwise a list of entries (separated by ",",
// ";" or blanks), each a whole address or a prefix that ends at an octet
// boundary ("10.1.2" and "10.1.2." admit 10.1.2.7, never 110.1.2.7 or
// 10.1.27.1).
bool WorkstationAllowed(const QString &ipadr, const QString &address);

// "Нет пользователя "<name>", неправильный пароль или доступ запрещен!"
QString LoginRefusedText(const QString &name);

// Workstation address used by the login; TFOracleBase::GetHostAddress
// unless replaced (tests). Returns the previous provider.
using HostAddressProvider = std::function<QString()>;
HostAddressProvider SetLoginHostAddress(HostAddressProvider provider);
QString LoginHostAddress();

// Loads the session user from the user row (positioned on it) and his
// group's rights; errors reading the rights are ignored. Returns true.
bool LoadUserRights(db::Query &row);

// The login itself on base.ADatabase (logged on when needed): on success
// loadRights(row) runs, UserTabNum is set, the workstation stamp is written
// through a write unit (mirrored, skipped in read-only operation) and
// SessionAfterLogOn runs; true. A refused login shows
// LoginRefusedText (Refused), a failing statement the error dialog (Failed).
enum class LoginOutcome { Ok, Refused, Failed };
LoginOutcome TryLoginOn(TFOracleBase &base, const QString &name, const QString &password,
                const std::function<bool(db::Query &)> &loadRights, QWidget *parent = nullptr);

// Overwrites and empties a string that held a password.
void WipeSecret(QString &secret);

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);
    ~TLoginForm() override;

    // Arguments after the program name; the first one may log in without
    // the dialog (when allowed).
    void setCommandLine(const QStringList &arguments, bool allowed = true);
    // The same, taking the only copy of the arguments (wiped after use).
    void setCommandLine(QStringList &&arguments, bool allowed = true);

    // Command-line login, else the dialog with the last login name.
    int ShowModal();

    // OK (QDialog::Accepted) or none (-1: the dialog stays).
    virtual int TryLogin(const QString &name, const QString &password);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;     // login name
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;     // password
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    static constexpr int ResultNone = -1;

public Q_SLOTS:
    void FormActivate();
    void OKBtnClick();
    virtual void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_arguments;
    bool m_commandLineAllowed = false;
};

class TLoginWithQuery : public TLoginForm {
    Q_OBJECT
public:
    using TLoginForm::TLoginForm;
    int TryLogin(const QString &name, const QString &password) override;
    // The step a derived dialog supplies; the plain one loads nothing.
    virtual bool LoadRights(db::Query &row);
};

// The start-up dialog: loads the session user's rights; Cancel asks
// whether to leave the program.
class TNoteLogin : public TLoginWithQuery {
    Q_OBJECT
public:
    explicit TNoteLogin(QWidget *parent = nullptr);
    bool LoadRights(db::Query &row) override;
    void CancelBtnClick() override;
    // "Вы хотите выйти из программы?": Yes ends the application and closes
    // the dialog with Cancel; No keeps it open.
    void AskLeave();

protected:
    void reject() override;   // Esc: the same as Cancel
};
