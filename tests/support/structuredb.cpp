/*
 * Wraps a TestDb in the application's session object, so app code that reads vexu.ini and uses
 * TFOracleBase works on the test database. The constructor writes vexu.ini into the test directory
 * and logs the TestDb's own session off. It then points the temporary-file directory there and
 * builds TFOracleBase on that directory. The destructor undoes the last two steps in reverse
 * order. exec, rows and scalar run SQL through base->ADatabase, so callers must check ok() first.
 */
#include "structuredb.h"

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

StructureDb::StructureDb()
{
    // A failed TestDb leaves base empty, so ok() reports false and error() returns the TestDb's
    // message.
    if (!db.isValid())
        return;
    QFile ini(QDir(db.directory()).filePath(QStringLiteral("vexu.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Alias]\r\nSERVER_NAME=" + db.logonDatabase().toUtf8() + "\r\n");
    ini.close();
    db.session().logOff();
    SetTempTmpDirectory(db.directory());
    base = std::make_unique<TFOracleBase>(db.directory());
}

StructureDb::~StructureDb()
{
    // base is released before the temp directory setting is cleared, which reverses the
    // constructor's order.
    base.reset();
    SetTempTmpDirectory(QString());
}

bool StructureDb::ok() const
{
    return base && base->Connected && WriteEnabled;
}

QString StructureDb::error() const
{
    // An empty TestDb error means the TestDb itself was fine, so the failure lies in the
    // connection or the write flag checked by ok().
    return db.errorString().isEmpty() ? QStringLiteral("session not connected or read only") : db.errorString();
}

void StructureDb::exec(const QString &sql)
{
    db::Query q(&base->ADatabase);
    q.setSql(sql);
    q.execute();
    // Each statement is committed at once through ADatabase, unlike TestDb::exec.
    base->ADatabase.commit();
}

QStringList StructureDb::rows(const QString &sql)
{
    QStringList out;
    db::Query q(&base->ADatabase);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
        out << cells.join(u'|');
    }
    return out;
}

QVariant StructureDb::scalar(const QString &sql)
{
    db::Query q(&base->ADatabase);
    q.setSql(sql);
    q.execute();
    if (q.eof())
        return {};
    return q.field(0);
}

QStringList structureSeedStatements()
{
    static const char *const statements[] = {
        "INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'Восточные сети')",
        "INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('002', 'Западные сети')",
        "INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('003', 'Южные сети')",
        "INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('101', 'ПС Берёзовая', '001')",
        "INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('102', 'ПС Абрикосовая', '001')",
        "INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('201', 'ПС Яблоневая', '002')",
        "INSERT INTO C_POINTS (ID_POINT, NAME, CP, NUM_) VALUES (1, 'Фидер 2', '101', 1)",
        "INSERT INTO C_POINTS (ID_POINT, NAME, CP, NUM_) VALUES (2, 'Ввод 1', '101', 2)",
        "INSERT INTO C_POINTS (ID_POINT, NAME, CP, NUM_) VALUES (3, 'Фидер Ю', '201', 3)",
        "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE) VALUES (11, 'СЭТ-4ТМ', 1, 2)",
        "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE) VALUES (12, 'Альфа', 1, 2)",
        "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (1, 1, 11)",
        "INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (2, 1, 12)",
    };
    QStringList out;
    // The literals are UTF-8, so the Cyrillic names survive the conversion.
    for (const char *s : statements)
        out << QString::fromUtf8(s);
    return out;
}

void StructureDb::seedStructure()
{
    for (const QString &s : structureSeedStatements())
        exec(s);
}

void setUserRights(std::initializer_list<int> rights)
{
    // Clearing first makes the rights exactly the listed ones. An empty list leaves the user with
    // no rights.
    SessionUser().Clear();
    for (int r : rights)
        SessionUser().SetRight(r);
}
