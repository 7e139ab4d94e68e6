#pragma once
// Start-up steps of the client that do not need the message loop.

#include <QtCore/QString>

#include <memory>

class TFOracleBase;

// "Нема зв"язку з сервером " followed by the logon database.
QString NoServerText(const QString &logonDatabase);

// Creates the session object for the application directory. When no
// usable server was found, shows NoServerText through the prompt service
// and returns nullptr.
std::unique_ptr<TFOracleBase> OpenSessionAtStartup(const QString &applicationDirectory);
