#pragma once
//     #include "support/structuredb.h"
//
// StructureDb: a TestDb with the session object FOracleBase opened on it
// (vexu.ini in the test directory names the database file), so that the
// query wrappers and every window work on the test database. Helpers read
// rows as text, and seedStructure() fills a small metering structure with
// Cyrillic names.

#include "support/testdb.h"

#include <QtCore/QStringList>

#include <memory>

class TFOracleBase;

class StructureDb {
public:
    StructureDb();
    ~StructureDb();

    bool ok() const;
    QString error() const;

    TestDb db;
    std::unique_ptr<TFOracleBase> base;

    void exec(const QString &sql);                 // on FOracleBase->ADatabase, throws db::DbError
    QStringList rows(const QString &sql);          // cells joined by "|", NULL as <null>
    QVariant scalar(const QString &sql);

    // Organisations 001 "Восточные сети", 002 "Западные сети", 003 "Южные сети"
    // (no substations); substations 101 "ПС Берёзовая", 102 "ПС Абрикосовая"
    // of 001 and 201 "ПС Яблоневая" of 002; points 1 "Фидер 2" and 2
    // "Ввод 1" at 101, 3 "Фидер Ю" at 201; device 11 "СЭТ-4ТМ" at point 1
    // (link 1) and device 12 "Альфа" at point 1 (link 2).
    void seedStructure();
};

// The statements of seedStructure (for fixtures of their own).
QStringList structureSeedStatements();

// Gives the session user exactly the right flags listed.
void setUserRights(std::initializer_list<int> rights);
