// zolv: the device configuration client.

#include "app/appframe.h"
#include "app/erroraform.h"
#include "app/login.h"
#include "app/oraclebase.h"
#include "app/serverstatus.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "platform/ui/prompt.h"
#include "server/routines.h"
#include "structure/longlived.h"
#include "structure/windows.h"
#include "signals/windows.h"
#include "devices/windows.h"
#include "comm/windows.h"
#include "tariffs/windows.h"
#include "monitor/windows.h"
#include "monitor/win_report.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

namespace {

// The long-lived objects, created in this order after the login and kept
// for the whole run; the first window is the main window. The object tree
// data module, the main window and the hidden windows of communications
// and monitoring are added here as they are built.
using Factory = QObject *(*)();
const Factory kLongLived[] = {
    [] () -> QObject * { return structure::createDataModule(); },
    [] () -> QObject * { return structure::createMainWindow(); },
};

} // namespace

int main(int argc, char *argv[])
{
    // 0. A login password leaves the argument memory before anything else
    //    runs: process listings and QCoreApplication::arguments() show '*'.
    QString loginArgument = TakeLoginArgument(argc, argv);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    // 1. One copy per installation directory; a second start ends silently.
    TSingleInstance marker(QCoreApplication::applicationDirPath());
    if (!marker.acquire())
        return 0;

    // 2. The application object.
    QCoreApplication::setApplicationName(QStringLiteral("zolv"));
    app.setProperty("title", AppTitle);
    app.setProperty("helpFile", HelpFileName);
    // Standard buttons and dialogs speak Russian like the rest of the client.
    InstallQtTranslations();

    ErrorFormPrompts prompts(ui::prompts());
    ui::PromptGuard promptGuard(&prompts);
    server::registerStandIns();

    // 3. The session: reads vexu.ini in the working directory and decides
    //    the main server.
    // 4. With no usable server the message names the logon database.
    std::unique_ptr<TFOracleBase> oracleBase = OpenSessionAtStartup(QDir::currentPath());
    if (!oracleBase)
        return 0;

    // 5. Login (TNoteLogin; a first argument name/password@database logs
    //    in without the dialog). The private copy is wiped by runLogin.
    const bool loggedIn = runLogin(arguments, loginArgument);
    if (!loggedIn || ApplicationTerminated())
        return 0;

    // Windows that the main window's menus open when first needed: one
    // entry point per subsystem, <subsystem>/windows.cpp.
    structure::registerWindows();
    sig::registerWindows();
    devices::registerWindows();
    comm::registerWindows();
    tariffs::registerWindows();
    monitor::registerWindows();

    // 6. The long-lived windows; destroyed before the session.
    std::vector<std::unique_ptr<QObject>> longLived;
    QWidget *mainWindow = nullptr;
    for (Factory make : kLongLived) {
        longLived.emplace_back(make());
        if (auto *w = qobject_cast<QWidget *>(longLived.back().get())) {
            if (!mainWindow)
                mainWindow = w;
            else
                w->setAttribute(Qt::WA_QuitOnClose, false);   // only the main window ends the run
        }
    }
    if (!mainWindow || ApplicationTerminated())
        return 0;
    // The event journal and the report window are created with the main
    // window and kept hidden until another window shows them.
    monitor::actionWindow(mainWindow);
    monitor::reportWindow(mainWindow);

    // The status line names the server in use; a write that reached the
    // main server but not the reserve shows there for the rest of the run.
    if (auto *mw = qobject_cast<QMainWindow *>(mainWindow))
        AttachServerStatus(mw);

    // 7. The message loop, until the main window closes.
    mainWindow->show();
    const int rc = app.exec();

    // 8. Windows go first, the session (StopSession) last, then the marker.
    longLived.clear();
    oracleBase.reset();
    return rc;
}
