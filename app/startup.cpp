/*
 * Builds the no-server message and opens the session object at start-up, giving it up when no
 * server answered.
 */
#include "app/startup.h"

#include "app/appframe.h"
#include "app/oraclebase.h"
#include "platform/ui/prompt.h"

QString NoServerText(const QString &logonDatabase)
{
    return QStringLiteral("Нема зв") + QLatin1Char('"') + QStringLiteral("язку з сервером ") + logonDatabase;
}

std::unique_ptr<TFOracleBase> OpenSessionAtStartup(const QString &applicationDirectory)
{
    auto base = std::make_unique<TFOracleBase>(applicationDirectory);
    if (base->Connected)
        return base;
    // The logon database is read here, before the object is destroyed on return.
    ui::message(nullptr, AppTitle, NoServerText(base->ADatabase.logonDatabase), ui::Icon::Information);
    return nullptr;
}
