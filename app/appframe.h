#pragma once
// Process-wide facts of the running client: its title and the request to
// end the run (made by the login dialog and the after-log-on check).

#include <QtCore/QString>

// Title of the application and of its main window.
inline const QString AppTitle = QStringLiteral("Настройка устройств");
// Help file, looked up next to the executable; no help viewer is wired yet.
inline const QString HelpFileName = QStringLiteral("ZOLV.HLP");

// Asks the application to end: leaves the message loop if it runs, and
// makes start-up stop before it would enter the loop.
void TerminateApplication();
bool ApplicationTerminated();
// For tests: forget an earlier request.
void ResetApplicationTerminated();

// Loads Qt's own Russian texts (standard buttons, file, print and page
// set-up dialogs) from Qt's translations directory and installs them in
// the application. Returns false when the translation files are missing.
bool InstallQtTranslations();
