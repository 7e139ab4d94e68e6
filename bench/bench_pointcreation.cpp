// Creating a metering point with 4 devices and 40 parameters each on the
// demonstration installation at scale 100 (1,000 substations, 100,000
// points, ~310,000 signals), against the raw work of the same rows: one
// read of the address rows under the point's prefix and the inserts
// (point, 4 links, 20 factors, 160 signals, 160 point parameters) with
// one commit. The ratio is printed at the end.
//
// ZOLV_BENCH_DEMO names a database made by "zolvdb demo FILE --scale 100"
// (copied, not changed); without it the demo is built first, which takes
// a while.

#include "app/oraclebase.h"
#include "devices/pointcreation.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"
#include "schema/schema.h"
#include "demo/demo.h"
#include "server/routines.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

namespace {

// Each run writes kDevices * kParametersPerDevice = 4 * 40 = 160 signals and 160 point parameters,
// and the choice of prefix in the constructor leaves room for exactly that many three-digit
// serials.
constexpr int kDevices = 4;
constexpr int kParametersPerDevice = 40;

// Built once and shared by both benchmarks. It holds the temporary directory with the database,
// the session, the draft handed to createPoint, and the timings that main divides to print the
// ratio.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TFOracleBase> base;
    ui::ScriptedPrompts prompts;
    devices::PointDraft draft;
    QString prefix;           // sign + second sign + substation code
    // The first of the 160 parameter ids added by the constructor. Device d owns the block of 40
    // that starts at firstParameter + d * 40.
    qint64 firstParameter = 0;
    // The seconds and run counts cover only the timed part of each iteration, without removePoint.
    // main divides each sum by its count to get the mean per run.
    double rawSeconds = 0;
    double createSeconds = 0;
    int rawRuns = 0;
    int createRuns = 0;

    // Executes without reading a result and without committing, so the change stays pending until
    // a later commit on the same session.
    void run(const QString &sql)
    {
        db::Query q(&base->ADatabase);
        q.setSql(sql);
        q.execute();
    }
    // Returns column 0 of the first row, or 0 when the statement returns no row.
    qint64 scalar(const QString &sql)
    {
        db::Query q(&base->ADatabase);
        q.setSql(sql);
        q.execute();
        return q.eof() ? 0 : q.fieldAsInteger(0);
    }

    Fixture()
    {
        ui::setPromptService(&prompts);
        server::registerStandIns();
        const QString file = QDir(dir.path()).filePath(QStringLiteral("demo.db"));
        const QString source = qEnvironmentVariable("ZOLV_BENCH_DEMO");
        // A non-empty ZOLV_BENCH_DEMO makes the fixture copy that file; otherwise the demo is
        // built in place.
        if (!source.isEmpty()) {
            // A consistent copy of the file (its journal folded in).
            db::Session s;
            s.baseDirectory = QFileInfo(source).absolutePath();
            s.logonDatabase = QStringLiteral("sqlite:") + QFileInfo(source).fileName();
            s.logOn();
            db::Query q(&s);
            // The count's result is never read. Only the logon, one statement and the logoff
            // happen before the copy.
            q.setSql(QStringLiteral("SELECT COUNT(*) FROM NAME_CP"));
            q.execute();
            s.logOff();
            if (!QFile::copy(source, file))
                qFatal("cannot copy %s", qPrintable(source));
            // The copy is made owner-writable, since every iteration inserts rows into it and
            // deletes them again.
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            std::fprintf(stderr, "building the scale-100 demo (set ZOLV_BENCH_DEMO to reuse one)...\n");
            // The file is created empty first. The session then names it relative to
            // baseDirectory, and the schema must exist before buildDemo fills it at scale 100.
            db::createSqliteFile(file);
            db::Session s;
            s.baseDirectory = dir.path();
            s.logonDatabase = QStringLiteral("demo.db");
            s.logOn();
            schema::createSchema(s);
            demo::Options o;
            o.scale = 100;
            demo::buildDemo(s, o);
            s.logOff();
        }
        // The alias that points the session object at demo.db in the same temporary directory.
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("vexu.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Alias]\r\nSERVER_NAME=demo.db\r\n");
        ini.close();
        base = std::make_unique<TFOracleBase>(dir.path());
        // Setup stops here unless the session connected and the global WriteEnabled is set.
        if (!base->Connected || !WriteEnabled)
            qFatal("no session on the demo database");

        // 160 energy parameters, one version delivering them, 4 free devices.
        firstParameter = scalar(QStringLiteral("SELECT MAX(ID) FROM C_COUNT_ALL_PARAMETERS")) + 1;
        // New ids are the current maximum plus one, so they never collide with demo rows. For
        // example, if MAX(ID_COUNT_TYPE) is 12, the bench version gets 13.
        const qint64 version = scalar(QStringLiteral("SELECT MAX(ID_COUNT_TYPE) FROM C_COUNT_TYPE")) + 1;
        const qint64 firstDevice = scalar(QStringLiteral("SELECT MAX(ID_COUNT) FROM C_COUNTS")) + 1;
        run(QStringLiteral("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (%1, 'Bench')").arg(version));
        // 160 parameters of kind 195 with factor 1, each linked to the bench version. The short
        // names p0..p159 are the same ones the draft parameters carry further down.
        for (int i = 0; i < kDevices * kParametersPerDevice; ++i) {
            run(QStringLiteral("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME, KIND, ID_FACTOR) "
                               "VALUES (%1, 'Параметр %2', 'p%2', 195, 1)")
                    .arg(firstParameter + i)
                    .arg(i));
            run(QStringLiteral("INSERT INTO C_COUNT_TYPE_PARAMETERS (ID_COUNT_TYPE, ID_COUNT_PARAMETER) VALUES (%1, %2)")
                    .arg(version)
                    .arg(firstParameter + i));
        }
        // The substation and second sign whose energy prefix has the most
        // rows that still leave room for 160 serials.
        QString cp;
        QString sign;
        // Starting at -1 lets any count, even 0, win the first comparison. If no prefix qualifies,
        // cp and sign stay empty and -1 is printed.
        qint64 best = -1;
        // Three substation codes times ten second signs give 30 prefixes. With s = 3 and candidate
        // "500", the pattern is '23500%'. A prefix qualifies only with at most 1000 - 160 = 840
        // rows. The fullest one wins, and the strict > keeps the first on ties.
        for (const QString &candidate : {QStringLiteral("000"), QStringLiteral("500"), QStringLiteral("999")}) {
            for (int s = 0; s <= 9; ++s) {
                const qint64 n = scalar(QStringLiteral("SELECT COUNT(*) FROM MAIN WHERE TMA LIKE '2%1%2%'").arg(s).arg(candidate));
                if (n <= 1000 - kDevices * kParametersPerDevice && n > best) {
                    best = n;
                    cp = candidate;
                    sign = QString::number(s);
                }
            }
        }
        // The prefix has the same shape as the LIKE pattern, e.g. "2" + "3" + "500" = "23500". The
        // raw read uses it with % appended, and it starts every new TMA.
        prefix = QStringLiteral("2") + sign + cp;
        std::fprintf(stderr, "point at substation %s, prefix %s with %lld rows; MAIN has %lld rows, C_POINTS %lld\n",
                     qPrintable(cp), qPrintable(prefix), qlonglong(best), qlonglong(scalar(QStringLiteral("SELECT COUNT(*) FROM MAIN"))),
                     qlonglong(scalar(QStringLiteral("SELECT COUNT(*) FROM C_POINTS"))));
        draft.name = QStringLiteral("Точка для замера");
        draft.cp = cp;
        draft.secondSign = sign;
        for (int d = 0; d < kDevices; ++d) {
            const qint64 id = firstDevice + d;
            // The devices get the bench version as their type, so that version's parameters are
            // the ones they deliver.
            run(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (%1, 'Замер %1', %2)").arg(id).arg(version));
            devices::PointDevice dev;
            dev.idCount = id;
            dev.name = QStringLiteral("Замер %1").arg(id);
            dev.factors[0] = QStringLiteral("1");
            dev.factors[1] = QStringLiteral("1");
            dev.factors[2] = QStringLiteral("40");
            dev.factors[3] = QStringLiteral("100");
            draft.devices << dev;
            for (int p = 0; p < kParametersPerDevice; ++p) {
                devices::PointParameter pp;
                pp.idCount = id;
                pp.deviceName = dev.name;
                // Picks device d's block: d = 2, p = 5 gives firstParameter + 85, and the short
                // name p85 matches the name inserted for that id above.
                pp.idParameter = firstParameter + d * kParametersPerDevice + p;
                pp.kind = 195;
                pp.shortName = QStringLiteral("p%1").arg(d * kParametersPerDevice + p);
                pp.checked = true;
                draft.parameters << pp;
            }
        }
        // One commit for all setup rows, so both benchmarks start from the same committed state.
        base->ADatabase.commit();
    }

    // Removes the rows of the point just made, so that every run starts alike.
    void removePoint()
    {
        // The point to delete is taken as the one with the highest ID_POINT, which the freshly
        // made point is expected to hold.
        const qint64 point = scalar(QStringLiteral("SELECT MAX(ID_POINT) FROM C_POINTS"));
        // The order matters. The MAIN signals are found through C_POINTS_PARAMETERS, so they go
        // first. Parameters and factors are found through C_POINTS_COUNTS, so the links go after
        // them, and the point goes last.
        run(QStringLiteral("DELETE FROM MAIN WHERE TMA IN (SELECT TMA FROM C_POINTS_PARAMETERS WHERE ID_PC IN "
                           "(SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=%1))")
                .arg(point));
        run(QStringLiteral("DELETE FROM C_POINTS_PARAMETERS WHERE ID_PC IN (SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=%1)")
                .arg(point));
        run(QStringLiteral("DELETE FROM C_FACTORS WHERE ID_PC IN (SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=%1)").arg(point));
        run(QStringLiteral("DELETE FROM C_POINTS_COUNTS WHERE ID_POINT=%1").arg(point));
        run(QStringLiteral("DELETE FROM C_POINTS WHERE ID_POINT=%1").arg(point));
        // Clears RETURN_ in every ON_LINE row, then commits so the next iteration sees the same
        // database.
        run(QStringLiteral("UPDATE ON_LINE SET RETURN_=''"));
        base->ADatabase.commit();
    }
};

// A function-local static on the heap, never deleted. It is constructed on the first call.
Fixture &fixture()
{
    static Fixture *f = new Fixture;   // lives until the process ends
    return *f;
}

// The same rows with plain prepared inserts, keys and addresses already
// known, after one read of the prefix rows.
void RawPointRows(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Session &s = f.base->ADatabase;
    // Both ids are read once before the loop. removePoint deletes the rows each iteration, so the
    // same ids are free again in the next one.
    const qint64 point = f.scalar(QStringLiteral("SELECT MAX(ID_POINT) FROM C_POINTS")) + 1;
    const qint64 firstPc = f.scalar(QStringLiteral("SELECT MAX(ID_PC) FROM C_POINTS_COUNTS")) + 1;
    for (auto _ : state) {
        // The timer spans the same work as the benchmark's own timing and feeds rawSeconds for the
        // final ratio.
        QElapsedTimer t;
        t.start();
        db::Query read(&s);
        // Reads every MAIN row under the prefix in TMA order. Only the number of rows is used
        // afterwards.
        read.setSql(QStringLiteral("SELECT TMA FROM MAIN \nWHERE TMA LIKE :PREFIX \nORDER BY TMA "));
        read.declareVariable(QStringLiteral("PREFIX"), db::VarType::String);
        read.setVariable(QStringLiteral("PREFIX"), QString(f.prefix + QStringLiteral("%")));
        read.execute();
        QStringList rows;
        for (; !read.eof(); read.next())
            rows << read.fieldAsString(0);
        // New serials continue after the existing ones. With 812 rows, the new TMAs run from
        // prefix + 812 to prefix + 971.
        int serial = int(rows.size());
        db::Query q(&s);
        q.setSql(QStringLiteral("INSERT INTO C_POINTS(ID_POINT, NAME, CP) VALUES(:ID_POINT, :NAME, :CP)"));
        q.declareVariable(QStringLiteral("ID_POINT"), db::VarType::Integer);
        q.declareVariable(QStringLiteral("NAME"), db::VarType::String);
        q.declareVariable(QStringLiteral("CP"), db::VarType::String);
        q.setVariable(QStringLiteral("ID_POINT"), point);
        q.setVariable(QStringLiteral("NAME"), f.draft.name);
        q.setVariable(QStringLiteral("CP"), f.draft.cp);
        q.execute();
        // The four statements are prepared once per iteration and then bound and executed
        // repeatedly. The preparing is inside the timed span.
        db::Query factors(&s), links(&s), signal(&s), params(&s);
        factors.setSql(QStringLiteral("INSERT INTO C_FACTORS(ID_FACTOR, ID_PC, VALUE_) VALUES(:ID_FACTOR, :ID_PC, :VALUE)"));
        factors.declareVariable(QStringLiteral("ID_FACTOR"), db::VarType::Integer);
        factors.declareVariable(QStringLiteral("ID_PC"), db::VarType::Integer);
        factors.declareVariable(QStringLiteral("VALUE"), db::VarType::Float);
        links.setSql(QStringLiteral("INSERT INTO C_POINTS_COUNTS(ID_PC,ID_POINT, ID_COUNT) VALUES(:ID_PC,:ID_POINT,:ID_COUNT)"));
        links.declareVariable(QStringLiteral("ID_PC"), db::VarType::Integer);
        links.declareVariable(QStringLiteral("ID_POINT"), db::VarType::Integer);
        links.declareVariable(QStringLiteral("ID_COUNT"), db::VarType::Integer);
        // KIND, F_HOUR, F_WRITING and the two ACTION columns are literals in the SQL, so only four
        // string binds change per row.
        signal.setSql(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND, F_HOUR, F_WRITING ,ACTION_ON, ACTION_OFF) "
                                     "VALUES(:TMA,:NAME,:CP,:H_CP,195,'T','T',1,1)"));
        for (const char *n : {"TMA", "NAME", "CP", "H_CP"})
            signal.declareVariable(QString::fromLatin1(n), db::VarType::String);
        params.setSql(QStringLiteral("INSERT INTO C_POINTS_PARAMETERS(ID_PC, ID_PARAMETERS, TMA) VALUES(:ID_PC, :ID_PARAMETERS, :TMA)"));
        params.declareVariable(QStringLiteral("ID_PC"), db::VarType::Integer);
        params.declareVariable(QStringLiteral("ID_PARAMETERS"), db::VarType::Integer);
        params.declareVariable(QStringLiteral("TMA"), db::VarType::String);
        for (int d = 0; d < kDevices; ++d) {
            const qint64 pc = firstPc + d;
            // Five factor rows per device, with ids 0..4 and value 1.0: 4 * 5 = 20 rows per point.
            for (int k = 0; k < 5; ++k) {
                factors.setVariable(QStringLiteral("ID_FACTOR"), k);
                factors.setVariable(QStringLiteral("ID_PC"), pc);
                factors.setVariable(QStringLiteral("VALUE"), 1.0);
                factors.execute();
            }
            links.setVariable(QStringLiteral("ID_PC"), pc);
            links.setVariable(QStringLiteral("ID_POINT"), point);
            links.setVariable(QStringLiteral("ID_COUNT"), f.draft.devices[d].idCount);
            links.execute();
            for (int p = 0; p < kParametersPerDevice; ++p) {
                const devices::PointParameter &pp = f.draft.parameters[d * kParametersPerDevice + p];
                // Serials after the ones read: the prefix rows are dense.
                const QString tma = f.prefix + QStringLiteral("%1").arg(serial++, 3, 10, QLatin1Char('0'));
                signal.setVariable(QStringLiteral("TMA"), tma);
                signal.setVariable(QStringLiteral("NAME"), QString(f.draft.name + QStringLiteral(" ") + pp.shortName));
                signal.setVariable(QStringLiteral("CP"), f.draft.cp);
                signal.setVariable(QStringLiteral("H_CP"), f.draft.cp);
                signal.execute();
                params.setVariable(QStringLiteral("ID_PC"), pc);
                params.setVariable(QStringLiteral("ID_PARAMETERS"), pp.idParameter);
                params.setVariable(QStringLiteral("TMA"), tma);
                params.execute();
            }
        }
        // A single commit for all 345 inserts, inside the timed span.
        s.commit();
        f.rawSeconds += t.nsecsElapsed() / 1e9;
        ++f.rawRuns;
        // removePoint runs after the timer is read and with benchmark timing paused, so it counts
        // toward neither measure.
        state.PauseTiming();
        f.removePoint();
        state.ResumeTiming();
    }
}
// MinTime(3.0) keeps iterating until at least three seconds have been measured.
BENCHMARK(RawPointRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void CreatePoint(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const devices::CreateOutcome out = devices::createPoint(f.draft);
        // The time is taken right after createPoint returns, before any check, and even when the
        // creation failed.
        f.createSeconds += t.nsecsElapsed() / 1e9;
        ++f.createRuns;
        // A failure records the error text plus any refusal message and leaves the benchmark.
        // Nothing is removed in that case.
        if (!out.ok) {
            state.SkipWithError(qPrintable(QStringLiteral("not created: ") + out.error +
                                           (out.refusal ? out.refusal->message : QString())));
            return;
        }
        state.PauseTiming();
        // Checks, while paused, that exactly 160 point parameters hang off the returned point. A
        // mismatch marks the benchmark with an error, but the rows are still removed.
        if (f.scalar(QStringLiteral("SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE ID_PC IN "
                                    "(SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=%1)")
                         .arg(out.pointId)) != kDevices * kParametersPerDevice)
            state.SkipWithError("wrong number of point parameters");
        f.removePoint();
        state.ResumeTiming();
    }
}
BENCHMARK(CreatePoint)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is set, so QApplication can start without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The fixture, including the possibly long demo build, is constructed here, before any
    // benchmark runs.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    Fixture &f = fixture();
    // The ratio is printed only when both benchmarks ran, e.g. not when a filter selected just
    // one. Means of 30 ms and 15 ms print a ratio of 2.00.
    if (f.rawRuns > 0 && f.createRuns > 0) {
        const double raw = f.rawSeconds / f.rawRuns;
        const double create = f.createSeconds / f.createRuns;
        std::printf("\npoint creation (4 devices x 40 parameters): %.2f ms, raw rows + one prefix read: %.2f ms, "
                    "ratio %.2f (limit 2.00)\n",
                    create * 1000, raw * 1000, create / raw);
    }
    benchmark::Shutdown();
    return 0;
}
