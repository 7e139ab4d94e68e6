#pragma once
// The demonstration installation the benchmarks run on, built into a file
// when it is missing (what "zolvdb demo FILE --scale N" writes). The file
// appears only once it is complete, so an interrupted build is not reused.

#include "demo/demo.h"
#include "platform/db/db.h"
#include "schema/schema.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdio>

namespace bench {

inline void buildSqliteDemo(const QString &file, int scale)
{
    std::fprintf(stderr, "building the scale-%d demo into %s ...\n", scale, qPrintable(file));
    const QString building = file + QStringLiteral(".part");
    QFile::remove(building);
    db::createSqliteFile(building);
    db::Session s;
    s.logonDatabase = QStringLiteral("sqlite:") + building;
    s.logOn();
    schema::createSchema(s);
    demo::Options o;
    o.scale = scale;
    demo::buildDemo(s, o);
    s.logOff();
    QFile::rename(building, file);
}

} // namespace bench
