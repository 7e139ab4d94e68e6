#pragma once
// Proving that a save is all or nothing on both servers.
//
//     #include "support/allornothing.h"
//
//     MirroredDb sdb;                       // main + reserve, mirroring on
//     QVERIFY2(sdb.ok(), qPrintable(sdb.error()));
//     sdb.seedStructure();                  // the same rows on both servers
//     setUserRights({RightConfiguration});
//     ui::ScriptedPrompts prompts;          // answers the questions, records the error dialogs
//     TFMyWindow w;  ...type the user's input into w...
//
//     const AllOrNothing r = checkAllOrNothing(sdb,
//         [&] { w.tbSaveClick(); },         // one user action: the save
//         [&] { return w.edName->text() == "Фидер 3" ? QString() : QStringLiteral("name lost"); });
//     QVERIFY2(r.ok(), qPrintable(r.error));
//     QCOMPARE(r.statements, 3);            // the save writes three statements
//     QCOMPARE(sdb.rows("SELECT ..."), ...);// the last, complete run landed
//
// checkAllOrNothing runs save() again and again (db::testing switches, see
// platform/db/faultswitch.h). The first run has the main server refuse the
// commit; it also lists the save's write statements. Then run k makes the
// k-th write statement of the main session fail, for every k (a save of
// more than maxRuns statements: the first three, the last three, the first
// statement of every shape and evenly spaced ones). After each failed run:
// the failure fired; both databases hold exactly what they held before the
// first run (every table of the schema, compared row by row); neither
// session has a transaction open; mirroring is still on; inputKept()
// returns an empty text (say what is lost otherwise: the window must still
// hold the user's input so that the user can save again). A last run
// without failure is the complete save: the same number of writes (fewer
// before the first commit means the save commits part way), and the two
// databases then agree (SRV apart). So save() must be repeatable with the
// same input, as a user clicking Save again after an error.
//
// Statements of the save that read are not counted or failed. A save that
// shows a question answers it from the ScriptedPrompts of the test; an
// error dialog after each failure is expected (the prompts record it).

#include "support/testdb.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

class TFOracleBase;

// Two databases standing for the main and the reserve server, with
// FOracleBase opened on them (SRV: main 0,1,0; reserve 1,0,0), so that
// writes are enabled and mirrored.
class MirroredDb {
public:
    MirroredDb();
    ~MirroredDb();
    MirroredDb(const MirroredDb &) = delete;
    MirroredDb &operator=(const MirroredDb &) = delete;

    bool ok() const;           // connected, writes enabled, mirroring on
    QString error() const;

    TestDb mainDb;
    TestDb reserveDb;   // on PostgreSQL: on the reserve server
    std::unique_ptr<TFOracleBase> base;

    db::Session &mainSession();
    db::Session &reserveSession();

    void exec(const QString &sql);                 // on both servers, committed; throws db::DbError
    QStringList rows(const QString &sql);          // main server: cells joined by "|", NULL as <null>
    QStringList reserveRows(const QString &sql);
    QVariant scalar(const QString &sql);           // main server
    // StructureDb::seedStructure's rows, on both servers.
    void seedStructure();
};

// Every table of the schema with its rows (sorted), as one text.
// Tables in skipTables (upper case) are left out.
QString databaseImage(db::Session &session, const QStringList &skipTables = {});

struct AllOrNothing {
    int statements = 0;   // write statements of the complete save
    QList<int> failedRuns;// the writes made to fail, 1-based
    QString error;        // empty when every check held
    bool ok() const { return error.isEmpty(); }
};

AllOrNothing checkAllOrNothing(MirroredDb &db, const std::function<void()> &save,
                               const std::function<QString()> &inputKept = {}, int maxRuns = 40);
