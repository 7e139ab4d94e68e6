#pragma once
// Rows that the creation tests build on: parameters of the common list,
// a version delivering some of them, free devices of that version and
// free transformers with types. Numbers are chosen so that each test can
// tell its rows apart.

#include "support/structuredb.h"
#include "support/testdb.h"

#include <QtCore/QString>

#include <sqlite3.h>


inline QString u8(const char *s) { return QString::fromUtf8(s); }

// Kind 195 ("Энергия", ID_TYPE 2) and 500 (ID_TYPE 1) come with the
// schema; 777 has a negative ID_TYPE (no address can be generated).
template <class Db>
void seedParameters(Db &f)
{
    f.exec("INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (777, 'Без адреса', -1)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (0, 'Служебный', 'S', 195, 0)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (1, 'Активная энергия +', 'A+', 195, 1)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (2, 'Реактивная энергия +', 'R+', 195, 1)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (3, 'Мощность', 'P', 500, 2)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (4, 'Без вида', 'X', 777, 0)");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) VALUES (5, 'Вид не найден', 'N', 999, 0)");
}

// Version 7 "СЭТ v2" delivering parameters 1, 2, 3, 4, 5.
template <class Db>
void seedVersion(Db &f)
{
    f.exec("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (7, 'СЭТ v2')");
    for (int p = 1; p <= 5; ++p)
        f.exec(QStringLiteral("INSERT INTO C_COUNT_TYPE_PARAMETERS (ID_COUNT_TYPE, ID_COUNT_PARAMETER) VALUES (7, %1)").arg(p));
}

// Free devices 21..20+n of version 7.
template <class Db>
void seedFreeDevices(Db &f, int n = 4)
{
    for (int i = 1; i <= n; ++i)
        f.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE, NUMBERACCESSION) "
                              "VALUES (%1, 'Счетчик %2', 7, 2, %3)")
                   .arg(20 + i)
                   .arg(i)
                   .arg(1000 + i));
}

// Free voltage transformer 31 and current transformer 31 (the same id in
// two tables), a voltage transformer 32 of point 2.
template <class Db>
void seedTransformers(Db &f)
{
    f.exec("INSERT INTO C_TRANS_VOLTAGE_TYPE (ID_TRANS_VOLTAGE_TYPE, NAME) VALUES (1, 'НАМИ-10')");
    f.exec("INSERT INTO C_TRANS_CURRENT_TYPE (ID_TRANS_CURRENT_TYPE, NAME) VALUES (1, 'ТПЛ-10')");
    f.exec("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_TRANS_VOLTAGE_TYPE, NUMBER_SERIAL, NUMBER_ACCESSION) "
           "VALUES (31, 'ТН-1', 1, 'SN-31', 531)");
    f.exec("INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_TRANS_CURRENT_TYPE, NUMBER_SERIAL) "
           "VALUES (31, 'ТТ-1', 1, 'SC-31')");
    f.exec("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_TRANS_VOLTAGE_TYPE, ID_POINT) "
           "VALUES (32, 'ТН-занят', 1, 2)");
}

// A statement straight on the database file (triggers the dialect does not know).
inline bool rawSql(StructureDb &f, const char *sql)
{
    sqlite3 *handle = nullptr;
    const bool ok = sqlite3_open(f.db.fileName().toUtf8().constData(), &handle) == SQLITE_OK &&
                    sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}
