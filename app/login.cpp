/*
 * Logs a user on to the database and drives the login dialogs. The first command-line argument,
 * "name/password@...", is copied once, its password masked in argv, and handed to TNoteLogin,
 * which tries it before showing the form. TryLoginOn connects if needed, finds an enabled USER_PSW
 * row matching the name and the scrambled password whose IPADR admits this workstation, loads
 * rights through a callback, stores TABNUM in the base and stamps the address. Password copies go
 * through WipeSecret after use.
 */
#include "app/login.h"

#include "app/appframe.h"
#include "app/erroraform.h"
#include "app/oraclebase.h"
#include "app/scrambler.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "app/writeunit.h"
#include "platform/ini/inifile.h"
#include "platform/ui/prompt.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cstring>

namespace {

HostAddressProvider &hostAddressProvider()
{
    // A function-local static created on first use; it stays empty until SetLoginHostAddress
    // stores a provider.
    static HostAddressProvider provider;
    return provider;
}

const QString kLoginSection = QStringLiteral("Login");
const QString kLoginKey = QStringLiteral("NAME");

} // namespace

// ---------------------------------------------------------------- logic

LoginArgument ParseLoginArgument(const QString &argument)
{
    LoginArgument a;
    const qsizetype slash = argument.indexOf(u'/');
    // Without a '/' the whole argument is the name and the password stays empty.
    if (slash < 0) {
        a.name = argument;
        return a;
    }
    a.name = argument.left(slash);
    QString rest = argument.mid(slash + 1);
    const qsizetype at = rest.indexOf(u'@');
    // The password ends at the first '@' or at a second '/', whichever comes first: "u/pw@db" and
    // "u/pw/x" both give name "u" and password "pw".
    qsizetype end = at < 0 ? rest.size() : at;
    const qsizetype slash2 = rest.indexOf(u'/');
    if (slash2 >= 0 && slash2 < end)
        end = slash2;
    a.password = rest.left(end);
    // rest still holds the password, so it is wiped; the argument itself is const and left as it
    // is.
    WipeSecret(rest);
    return a;
}

bool WorkstationAllowed(const QString &stored, const QString &address)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = stored.split(separators, Qt::SkipEmptyParts);
    // A stored value that is empty, or holds only separators, admits any workstation.
    if (entries.isEmpty())
        return true;   // no restriction
    for (const QString &entry : entries) {
        if (address == entry)
            return true;
        // A prefix ends at an octet boundary: "10.1.2." or "10.1.2" admits
        // 10.1.2.7, never 110.1.2.7 or 10.1.27.1.
        if (!address.startsWith(entry))
            continue;
        // Equality was ruled out above, so the address is longer than the entry and
        // at(entry.size()) lies in range.
        if (entry.endsWith(u'.') || address.at(entry.size()) == u'.')
            return true;
    }
    return false;
}

void ComposeLoginStatement(db::Query &q, const QString &name, const QString &password)
{
    // Clearing first lets the same query object be reused for each attempt.
    q.clear();
    q.addLine(QStringLiteral("SELECT * FROM USER_PSW WHERE ((NAME = :NAME__)"));
    // An empty name also matches rows whose NAME is NULL, and an empty password rows whose PWD is
    // NULL; for an empty name the text reads "((NAME = :NAME__) or (NAME IS NULL)) AND ((PWD =
    // :PWD__)) AND (WENABLED='T')".
    if (name.isEmpty())
        q.addLine(QStringLiteral(" or (NAME IS NULL)"));
    q.addLine(QStringLiteral(") AND ((PWD = :PWD__)"));
    if (password.isEmpty())
        q.addLine(QStringLiteral(" or (PWD IS NULL)"));
    // The workstation (IPADR) is checked on the rows found: WorkstationAllowed.
    q.addLine(QStringLiteral(") AND (WENABLED='T')"));
    q.declareVariable(QStringLiteral("NAME__"), db::VarType::String);
    q.declareVariable(QStringLiteral("PWD__"), db::VarType::String);
    q.setVariable(QStringLiteral("NAME__"), name);
    // Passwords are compared in scrambled form; the local scrambled copy is wiped once it is
    // bound.
    QString scrambled = ScramblePassword(password);
    q.setVariable(QStringLiteral("PWD__"), scrambled);
    WipeSecret(scrambled);
}

QString LoginRefusedText(const QString &name)
{
    return QStringLiteral("Нет пользователя ") + QLatin1Char('"') + name + QLatin1Char('"')
           + QStringLiteral(", неправильный пароль") + QLatin1Char(' ') + QStringLiteral("или доступ запрещен!");
}

HostAddressProvider SetLoginHostAddress(HostAddressProvider provider)
{
    // The previous provider is handed back so the caller can put it back later.
    HostAddressProvider old = std::move(hostAddressProvider());
    hostAddressProvider() = std::move(provider);
    return old;
}

QString LoginHostAddress()
{
    const HostAddressProvider &p = hostAddressProvider();
    // An empty provider falls back to TFOracleBase::GetHostAddress.
    return p ? p() : TFOracleBase::GetHostAddress();
}

bool LoadUserRights(db::Query &row)
{
    TSessionUser &u = SessionUser();
    // A flag is set only for "T" after trimming; "F", NULL or any other text counts as false.
    const auto flag = [&](const char *column) {
        return row.fieldAsString(QString::fromLatin1(column)).trimmed() == QLatin1String("T");
    };
    u.TabNum = static_cast<qint32>(row.fieldAsInteger(QStringLiteral("TABNUM")));
    u.Name = row.fieldAsString(QStringLiteral("NAME"));
    u.AllName = row.fieldAsString(QStringLiteral("ALLNAME"));
    u.GroupId = row.fieldAsString(QStringLiteral("GROUPID"));
    // A NULL Shema is read as 0.
    u.Shema = row.fieldIsNull(QStringLiteral("Shema")) ? 0 : static_cast<qint32>(row.fieldAsInteger(QStringLiteral("Shema")));
    u.BMMessage = flag("BMMessage");
    u.BMGoToMessage = flag("BMGoToMessage");
    u.BMRegl = flag("BMRegl");
    u.BMSound = flag("BMSound");
    u.BMChWind = flag("BMChWind");
    u.BMZklTop = flag("BMZklTop");
    // ActionId and the rights are reset before the group is read, so nothing from an earlier user
    // survives a later login.
    u.ActionId = 0;
    u.ClearRights();

    db::Query q(row.session());
    try {
        q.setSql(QStringLiteral("SELECT USER_PROP FROM USER_G_P\r\nWHERE USER_GROUP = :GROUP__"));
        q.declareVariable(QStringLiteral("GROUP__"), db::VarType::String);
        q.setVariable(QStringLiteral("GROUP__"), u.GroupId);
        q.execute();
        while (!q.eof()) {
            // Each non-null USER_PROP value is passed to SetRight; NULL rows are skipped.
            if (!q.fieldIsNull(0))
                u.SetRight(static_cast<int>(q.fieldAsInteger(0)));
            q.next();
        }
    } catch (const db::DbError &) {
        // the rights read so far stay
    }
    // With Right24 the restriction is applied and ACTIONID is not read, so ActionId stays 0.
    if (u.Right24) {
        u.ApplyRestriction();
        return true;
    }
    try {
        q.clear();
        q.setSql(QStringLiteral("SELECT ACTIONID FROM USER_GROUP\r\nWHERE ID = :GROUP__"));
        q.declareVariable(QStringLiteral("GROUP__"), db::VarType::String);
        q.setVariable(QStringLiteral("GROUP__"), u.GroupId);
        q.execute();
        if (!q.eof() && !q.fieldIsNull(0))
            u.ActionId = static_cast<qint32>(q.fieldAsInteger(0));
    } catch (const db::DbError &) {
    }
    // Always true: read errors only leave fields at their reset values.
    return true;
}

LoginOutcome TryLoginOn(TFOracleBase &base, const QString &name, const QString &password,
                const std::function<bool(db::Query &)> &loadRights, QWidget *parent)
{
    db::Session &session = base.ADatabase;
    db::Query q(&session);
    QString address;
    qint32 tabNum = 0;
    try {
        if (!session.connected())
            session.logOn();
        address = LoginHostAddress();
        ComposeLoginStatement(q, name, password);
        q.execute();
        // Rows whose IPADR does not admit this address are skipped; the first row that does is
        // used.
        while (!q.eof() && !WorkstationAllowed(q.fieldAsString(QStringLiteral("IPADR")), address))
            q.next();
        // No admitted row means a refusal: the message offers only Cancel, and nothing is written.
        if (q.eof()) {
            q.close();
            ui::message(parent, OraDialogCaption(OraError), LoginRefusedText(name), ui::Icon::Error,
                        ui::Cancel, ui::Cancel);
            return LoginOutcome::Refused;
        }
        // loadRights reads the current row before TABNUM is taken and the query is closed.
        if (loadRights)
            loadRights(q);
        tabNum = static_cast<qint32>(q.fieldAsInteger(QStringLiteral("TABNUM")));
        base.UserTabNum = tabNum;
        q.close();
    } catch (const db::DbError &e) {
        // Any database error while connecting, looking up or loading rights is shown with the
        // statement text and ends the attempt as Failed.
        ShowOraError(e.message, q.text());
        return LoginOutcome::Failed;
    }

    // Workstation stamp, through the wrappers (read-only operation,
    // mirroring); a failure here does not stop the login.
    try {
        q.close();
        ExecutePlan({db::Statement{QStringLiteral("UPDATE USER_PSW SET IP=:IP__\nWHERE TABNUM = :TABNUM__"),
                                   {{QStringLiteral("IP__"), db::VarType::String, address},
                                    {QStringLiteral("TABNUM__"), db::VarType::Integer, tabNum}}}});
        // SessionAfterLogOn runs only after the stamp succeeded; an error in either is swallowed
        // and the login still ends as Ok.
        base.SessionAfterLogOn(session);
    } catch (const db::DbError &) {
        // rolled back on both servers by the write unit
    }
    return LoginOutcome::Ok;
}

void WipeSecret(QString &secret)
{
    // Zeroing is done only on an unshared buffer: on a shared one fill would first make a private
    // copy and zero that, leaving the shared characters intact.
    if (secret.isDetached() && !secret.isEmpty())
        secret.fill(QChar(u'\0'));
    secret.clear();
}

void HideLoginPassword(int argc, char **argv)
{
    if (argc < 2 || !argv || !argv[1])
        return;
    char *p = std::strchr(argv[1], '/');
    if (!p)
        return;
    for (++p; *p && *p != '@' && *p != '/'; ++p)
        *p = '*';
}

QString TakeLoginArgument(int argc, char **argv)
{
    if (argc < 2 || !argv || !argv[1])
        return {};
    // The copy is taken before masking, so the returned string holds the real password.
    QString login = QString::fromLocal8Bit(argv[1]);
    HideLoginPassword(argc, argv);
    return login;
}

bool runLogin(const QStringList &arguments, QString &loginArgument)
{
    QStringList rest = arguments.mid(1);
    // mid(1) drops the program name; the first remaining argument is replaced by the moved-in
    // login, and loginArgument is wiped whether it was used or not.
    if (!rest.isEmpty() && !loginArgument.isEmpty())
        rest[0] = std::move(loginArgument);   // the one copy with the password
    WipeSecret(loginArgument);
    TNoteLogin dlg;
    dlg.setCommandLine(std::move(rest));
    // Accepted only after a successful login; Cancel, a refused attempt or a closed dialog give
    // false.
    return dlg.ShowModal() == QDialog::Accepted;
}

// ---------------------------------------------------------------- dialogs

TLoginForm::TLoginForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Регистрация"));
    // always on top, no border icons
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    Label1 = new QLabel(QStringLiteral("Имя пользователя"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label2 = new QLabel(QStringLiteral("Пароль"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Typed characters are shown masked, and FormActivate clears the box on every show.
    Edit2->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->setColumnMinimumWidth(1, 160);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &TLoginForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TLoginForm::CancelBtnClick);
}

TLoginForm::~TLoginForm()
{
    // Wipes arguments that ShowModal never consumed, for a form destroyed without being shown.
    for (QString &a : m_arguments)
        WipeSecret(a);
}

void TLoginForm::setCommandLine(const QStringList &arguments, bool allowed)
{
    m_arguments = arguments;
    m_commandLineAllowed = allowed;
}

void TLoginForm::setCommandLine(QStringList &&arguments, bool allowed)
{
    m_arguments = std::move(arguments);
    m_commandLineAllowed = allowed;
}

// The base form never accepts a login; subclasses supply the check.
int TLoginForm::TryLogin(const QString &, const QString &)
{
    return ResultNone;
}

int TLoginForm::ShowModal()
{
    bool triedCommandLine = false;
    // The command line is tried only once: the arguments are wiped and cleared before the attempt,
    // so a later ShowModal goes straight to the form.
    if (m_commandLineAllowed && !m_arguments.isEmpty()) {
        LoginArgument a = ParseLoginArgument(m_arguments.first());
        for (QString &arg : m_arguments)
            WipeSecret(arg);
        m_arguments.clear();
        Edit1->setText(a.name);
        const int r = TryLogin(a.name, a.password);
        WipeSecret(a.password);
        if (r == QDialog::Accepted) {
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        triedCommandLine = true;
    }
    // After a refused command-line login the name tried stays in the box.
    if (!triedCommandLine) {
        // Without a command-line attempt the name is taken from Login/NAME of the temporary file,
        // keeping the current text when the key is missing.
        ini::IniFile temp(TempTmpPath());
        Edit1->setText(temp.readString(kLoginSection, kLoginKey, Edit1->text()));
    }
    // adjustSize runs first so that rect() has its final size when the form is centred on the
    // primary screen's available area.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    return exec();
}

void TLoginForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TLoginForm::FormActivate()
{
    // The password is cleared on every activation; focus goes to the password when a name is
    // present, otherwise to the name.
    Edit2->clear();
    if (isVisible() && isEnabled()) {
        if (!Edit1->text().isEmpty())
            Edit2->setFocus();
        else
            Edit1->setFocus();
    }
}

void TLoginForm::OKBtnClick()
{
    {
        // The name is written before the attempt, so a refused name is saved too; the inner scope
        // saves the file before the login runs.
        ini::IniFile temp(TempTmpPath());
        temp.writeString(kLoginSection, kLoginKey, Edit1->text());
        temp.save();
    }
    QString password = Edit2->text();
    const int r = TryLogin(Edit1->text(), password);
    WipeSecret(password);
    // On any result but Accepted the dialog stays open for another try.
    if (r == QDialog::Accepted) {
        Edit2->clear();
        accept();
    }
}

void TLoginForm::CancelBtnClick()
{
    QDialog::reject();
}

int TLoginWithQuery::TryLogin(const QString &name, const QString &password)
{
    // Without a base the attempt fails at once and the dialog stays open.
    if (!FOracleBase) {
        ShowOraError(QStringLiteral("Нет соединения с базой данных"), QString());
        return ResultNone;
    }
    const LoginOutcome r = TryLoginOn(*FOracleBase, name, password,
                                      [this](db::Query &row) { return LoadRights(row); }, this);
    if (r == LoginOutcome::Refused)
        FormActivate();   // clears the password
    // Refused and Failed both return ResultNone, but only a refusal clears the password box.
    return r == LoginOutcome::Ok ? int(QDialog::Accepted) : ResultNone;
}

// The base class accepts every row without reading any rights.
bool TLoginWithQuery::LoadRights(db::Query &)
{
    return true;
}

TNoteLogin::TNoteLogin(QWidget *parent) : TLoginWithQuery(parent)
{
    setObjectName(QStringLiteral("NoteLogin"));
}

bool TNoteLogin::LoadRights(db::Query &row)
{
    return LoadUserRights(row);
}

// Cancel asks before leaving; answering No keeps the dialog open.
void TNoteLogin::CancelBtnClick()
{
    AskLeave();
}

// Escape and the close request also go through the question instead of closing at once.
void TNoteLogin::reject()
{
    AskLeave();
}

void TNoteLogin::AskLeave()
{
    const int answer = ui::message(this, OraDialogCaption(OraConfirmation),
                                   QStringLiteral("Вы хотите выйти из программы?"), ui::Icon::Question,
                                   ui::Yes | ui::No, ui::Yes);
    if (answer == ui::Yes) {
        // The request is made before the dialog closes, so the caller sees ApplicationTerminated
        // once exec returns.
        TerminateApplication();
        QDialog::reject();
    }
}
