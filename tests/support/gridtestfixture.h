#pragma once
// A running session for grid windows: a fresh database with the schema
// (and, on request, a reserve server copied from it with mirroring on),
// FOracleBase logged on through vexu.ini, a user with the configuration
// right, and scripted prompts that record every message.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"
#include "support/testdb.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <memory>

struct GridFixture {
    TestDb db;
    std::unique_ptr<TFOracleBase> base;
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard{&prompts};
    QString error;

    // ro: the SRV access level of the main server (5 = read only).
    explicit GridFixture(bool twoServers = false, int ro = 0, bool configurationRight = true)
    {
        prompts.defaultAnswer = ui::Yes;   // questions answered Yes, messages OK
        SessionUser().Clear();
        if (configurationRight)
            SessionUser().SetRight(RightConfiguration);
        if (!db.isValid()) {
            error = db.errorString();
            return;
        }
        try {
            db.exec(QStringLiteral("UPDATE SRV SET RO = %1").arg(ro));
            db.session().commit();
        } catch (const db::DbError &e) {
            error = e.message;
            return;
        }
        db.session().logOff();
        QString ini = QStringLiteral("[Alias]\r\nSERVER_NAME=%1\r\n").arg(QFileInfo(db.fileName()).fileName());
        if (twoServers) {
            QFile::copy(db.fileName(), reservePath());
            ini = QStringLiteral("[Mode]\r\nN_Server=2\r\n") + ini
                  + QStringLiteral("[Alias_1]\r\nSERVER_NAME=reserve.db\r\n");
        }
        QFile f(QDir(db.directory()).filePath(QStringLiteral("vexu.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini.toUtf8());
        f.close();
        base = std::make_unique<TFOracleBase>(db.directory());
        if (!base->Connected)
            error = QStringLiteral("no connection");
    }
    ~GridFixture()
    {
        base.reset();
        SessionUser().Clear();
    }
    bool ok() const { return error.isEmpty() && base && base->Connected; }
    QString reservePath() const { return QDir(db.directory()).filePath(QStringLiteral("reserve.db")); }

    // Statements on the main server (committed), or on both.
    void exec(const QString &sql)
    {
        db::Query q(&base->ADatabase);
        q.setSql(sql);
        q.execute();
        base->ADatabase.commit();
    }
    void execBoth(const QString &sql)
    {
        exec(sql);
        if (base->BDatabase.connected()) {
            db::Query q(&base->BDatabase);
            q.setSql(sql);
            q.execute();
            base->BDatabase.commit();
        }
    }
    static QStringList read(db::Session &s, const QString &sql)
    {
        QStringList out;
        db::Query q(&s);
        q.setSql(sql);
        q.execute();
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList rows(const QString &sql) { return read(base->ADatabase, sql); }
    // Rows of the reserve file, through a session of its own.
    QStringList reserveRows(const QString &sql)
    {
        db::Session s;
        s.logonDatabase = QStringLiteral("sqlite:") + reservePath();
        s.logOn();
        const QStringList out = read(s, sql);
        s.logOff();
        return out;
    }
    // Texts of the prompts shown so far ("error" prompts: text and details).
    QStringList shownTexts() const
    {
        QStringList out;
        for (const ui::Prompt &p : prompts.shown)
            out << p.kind + QLatin1Char(':') + p.text + (p.details.isEmpty() ? QString() : QLatin1Char('\n') + p.details);
        return out;
    }
};

#include "platform/grid/gridform.h"

#include <QtTest/QTest>

// Insert, edit, delete and refresh through a grid window, the key of new
// rows, and a rejected post. The window edits "table" with key "key";
// "textTitle" is an editable text column; fill() completes a new row.
inline void checkGridWindowCrud(GridFixture &f, grid::TGridForm &w, const QString &table, const QString &key,
                                const QString &textTitle, const std::function<void(grid::TGridModel &, int)> &fill = {})
{
    grid::TGridModel &m = *w.model;
    const int textCol = m.columnOfTitle(textTitle);
    QVERIFY2(textCol >= 0, qPrintable(textTitle));
    QVERIFY(w.FormActivate());
    QCOMPARE(m.rowCount(), 0);
    // First row of an empty table: key 1; then maximum + 1.
    for (int n = 1; n <= 2; ++n) {
        QVERIFY(w.grid->insertRecord());
        const int row = m.editRow();
        QCOMPARE(m.value(row, key).toInt(), n);
        QVERIFY(m.setData(m.index(row, textCol), QStringLiteral("row %1").arg(n)));
        if (fill)
            fill(m, row);
        QVERIFY2(w.grid->postRecord(), qPrintable(f.shownTexts().join('\n')));
    }
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, table)), (QStringList{"1", "2"}));
    // Edit.
    const int row1 = m.findRow(key, 1);
    QVERIFY(m.setData(m.index(row1, textCol), QStringLiteral("edited")));
    QVERIFY(w.grid->postRecord());
    QVERIFY(!f.base->ADatabase.inTransaction());
    const QString field = m.column(textCol).field;
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 1").arg(field, table, key)), QStringList{"edited"});
    // Refresh shows rows written elsewhere.
    f.exec(QStringLiteral("UPDATE %1 SET %2 = 'outside' WHERE %3 = 2").arg(table, field, key));
    QVERIFY(w.grid->refreshData());
    QCOMPARE(m.index(m.findRow(key, 2), textCol).data().toString(), QStringLiteral("outside"));
    // A post the database rejects (a key another user took meanwhile):
    // the row stays in edit, the database's message is shown with the statement.
    f.prompts.shown.clear();
    QVERIFY(w.grid->insertRecord());
    const int row = m.editRow();
    QVERIFY(m.setData(m.index(row, textCol), QStringLiteral("clash")));
    if (fill)
        fill(m, row);
    m.setValue(row, key, 1);
    QVERIFY(!w.grid->postRecord());
    QCOMPARE(m.state(), grid::TGridModel::State::Insert);
    QCOMPARE(m.index(m.editRow(), textCol).data().toString(), QStringLiteral("clash"));
    QVERIFY(!f.prompts.shown.isEmpty());
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("error"));
    QVERIFY(!f.prompts.shown.last().text.isEmpty());
    QVERIFY2(f.prompts.shown.last().details.startsWith(QStringLiteral("INSERT INTO ") + table),
             qPrintable(f.prompts.shown.last().details));
    // An activation (the message box closing) keeps the pending row.
    QVERIFY(!w.FormActivate());
    QCOMPARE(m.state(), grid::TGridModel::State::Insert);
    w.grid->cancelRecord();
    // Delete.
    w.grid->setCurrentRow(m.findRow(key, 2));
    QVERIFY(w.grid->deleteRecord());
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2").arg(key, table)), QStringList{"1"});
    QVERIFY(!f.base->ADatabase.inTransaction());
}
