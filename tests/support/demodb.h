#pragma once
//     #include "support/demodb.h"
//
// DemoDb: the demonstration installation (scale 1: 10 substations, 1,000
// points, about 3,000 signals of every class) as the database of a running
// client: FOracleBase logged on through vexu.ini, optionally with a reserve
// server that starts as a copy of the main one and mirroring on, a user
// with the configuration right, and scripted prompts (questions answered
// Yes) that record every message. The demo is built once per process and
// copied for every fixture (on PostgreSQL: on the main and the reserve
// test server).

#include "app/oraclebase.h"
#include "platform/ui/prompt.h"

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

#include <memory>

class DemoDb
{
public:
    explicit DemoDb(bool withReserve = false);
    ~DemoDb();

    bool ok() const;
    QString error() const { return m_error; }

    std::unique_ptr<TFOracleBase> base;
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard{&prompts};

    void exec(const QString &sql);        // main server, committed
    void execBoth(const QString &sql);    // main and reserve, committed
    QStringList rows(const QString &sql); // cells joined by "|", NULL as <null>
    QVariant scalar(const QString &sql);
    QStringList reserveRows(const QString &sql); // through a session of its own
    QStringList shownTexts() const;              // kind ":" text of every prompt
    QString directory() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_error;
    QString m_mainName, m_reserveName;   // the servers' logon database names
};
