// Opening the windows that list installation data, on a demonstration
// installation, each against the raw statements that read the rows the
// window shows first.
//
// The raw side is found, not guessed: while a window opens once, every
// statement that reaches SQLite is recorded with its bound values and the
// number of rows stepped (sqlite3_trace_v2 on every connection of the
// process). The raw side then runs the same read statements on a bare sqlite3
// connection to the same file, steps the same number of rows and reads every
// column of them. So the ratio window / raw is what the client adds on top
// of SQLite: wrappers, models, widgets and painting. The number of
// statements is printed too, as a shape that runs one statement per row
// shows there.
//
// First, before any other window: the resident memory after the main window
// is open and ten substations are expanded.
//
//   ZOLV_BENCH_DB=/path/demo.db ./bench_windows      (default: the scale-100
//   demo in /tmp/zolv-demo100.db, built when missing; for scale 1,000 build
//   one with "zolvdb demo FILE --scale 1000")

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "bench/benchdemo.h"
#include "devices/editcount.h"
#include "devices/transformers.h"
#include "devices/win_addpoint.h"
#include "devices/win_editpoints.h"
#include "comm/win_qpport.h"
#include "monitor/win_action.h"
#include "monitor/win_hourraw.h"
#include "monitor/win_liveraw.h"
#include "monitor/win_state.h"
#include "platform/db/db.h"
#include "platform/db/sqlfunctions.h"
#include "platform/grid/dbgrid.h"
#include "platform/ui/searchcombo.h"
#include "schema/schema.h"
#include "server/routines.h"
#include "signals/win_selecttma.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/nodedata.h"
#include "tariffs/win_tariffs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// ------------------------------------------------------------ the recorder

struct Recorded {
    QByteArray sql;   // with the bound values written in
    bool readOnly = true;
    qint64 rows = 0;
};

struct Recorder {
    std::vector<sqlite3 *> connections;
    bool on = false;
    std::vector<Recorded> statements;
    QHash<sqlite3_stmt *, size_t> current;   // statement -> its last recording
} g_rec;

int traceCallback(unsigned type, void *, void *p, void *)
{
    if (!g_rec.on)
        return 0;
    auto *stmt = static_cast<sqlite3_stmt *>(p);
    if (type == SQLITE_TRACE_STMT) {
        char *sql = sqlite3_expanded_sql(stmt);
        Recorded r;
        r.sql = sql ? QByteArray(sql) : QByteArray(sqlite3_sql(stmt));
        sqlite3_free(sql);
        r.readOnly = sqlite3_stmt_readonly(stmt) != 0;
        g_rec.statements.push_back(r);
        g_rec.current.insert(stmt, g_rec.statements.size() - 1);
    } else if (type == SQLITE_TRACE_ROW) {
        const auto it = g_rec.current.constFind(stmt);
        if (it != g_rec.current.cend())
            ++g_rec.statements[*it].rows;
    }
    return 0;
}

int onOpen(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    g_rec.connections.push_back(db);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, traceCallback, nullptr);
    return SQLITE_OK;
}

// ------------------------------------------------------------ the raw side

class Raw {
public:
    explicit Raw(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        db::sqlite::registerOracleFunctions(m_db);
    }
    ~Raw()
    {
        for (sqlite3_stmt *s : std::as_const(m_cache))
            sqlite3_finalize(s);
        sqlite3_close_v2(m_db);
    }
    // Runs the read statements, each for as many rows as the window stepped.
    bool run(const std::vector<Recorded> &statements)
    {
        for (const Recorded &r : statements) {
            if (!r.readOnly || r.sql.startsWith("PRAGMA"))
                continue;
            sqlite3_stmt *s = m_cache.value(r.sql);
            if (!s) {
                if (sqlite3_prepare_v2(m_db, r.sql.constData(), int(r.sql.size()), &s, nullptr) != SQLITE_OK) {
                    std::fprintf(stderr, "raw: %s\n  %s\n", sqlite3_errmsg(m_db), r.sql.constData());
                    return false;
                }
                m_cache.insert(r.sql, s);
            }
            const int columns = sqlite3_column_count(s);
            // At least one step: a statement that found nothing did its
            // whole search too.
            qint64 n = 0;
            do {
                if (sqlite3_step(s) != SQLITE_ROW)
                    break;
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                ++n;
            } while (n < r.rows);
            sqlite3_reset(s);
        }
        return true;
    }

private:
    sqlite3 *m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_cache;
};

// ------------------------------------------------------------ the installation

QString dbPath()
{
    const QString env = qEnvironmentVariable("ZOLV_BENCH_DB");
    return env.isEmpty() ? QStringLiteral("/tmp/zolv-demo100.db") : env;
}

struct Installation {
    QTemporaryDir dir;
    std::unique_ptr<TFOracleBase> base;
    std::unique_ptr<structure::TFdmzolv> dm;
    QString busiestCp;   // the substation with the most points
    qint64 busiestPoints = 0;
    qint64 busiestFirstPoint = 0;   // the first point of that substation
    QStringList expandCps;

    explicit Installation(const QString &file)
    {
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("vexu.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Alias]\r\nSERVER_NAME=sqlite:%1\r\n").arg(file).toUtf8());
        ini.close();
        SetTempTmpDirectory(dir.path());
        base = std::make_unique<TFOracleBase>(dir.path());
        SessionUser().SetRight(RightConfiguration);
        dm = std::make_unique<structure::TFdmzolv>();
        db::Query q(&base->ADatabase);
        q.setSql(QStringLiteral("SELECT CP, COUNT(*) N FROM C_POINTS GROUP BY CP ORDER BY N DESC, CP"));
        q.execute();
        if (q.eof())
            return;
        busiestCp = q.fieldAsString(0);
        busiestPoints = q.fieldAsInteger(1);
        for (int i = 0; !q.eof() && i < 10; ++i, q.next())
            expandCps << q.fieldAsString(0);
        q.setSql(QStringLiteral("SELECT MIN(ID_POINT) FROM C_POINTS WHERE CP=:CP"));
        q.declareVariable(QStringLiteral("CP"), db::VarType::String);
        q.setVariable(QStringLiteral("CP"), busiestCp);
        q.execute();
        if (!q.eof())
            busiestFirstPoint = q.fieldAsInteger(0);
    }
};

void buildDefaultDemo(const QString &file)
{
    bench::buildSqliteDemo(file, 100);
}

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void settle(QWidget *w)
{
    w->show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w->grab());   // painted as on screen
}

// ------------------------------------------------------------ the cases

struct Case {
    const char *name;
    std::function<void()> open;    // timed: opens the window and shows its first rows
    std::function<void()> close;   // untimed
    std::function<void()> prepare = {};   // untimed, before open (a window whose list is timed)
};

struct Result {
    QString name;
    size_t statements = 0;
    qint64 rows = 0;
    double windowMs = 0;
    double rawMs = 0;
};

double minMs(int runs, const std::function<void()> &before, const std::function<void()> &work,
             const std::function<void()> &after)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        work();
        const double ms = t.nsecsElapsed() / 1e6;
        if (after)
            after();
        best = std::min(best, ms);
    }
    return best;
}

Result measure(const Case &c, Raw &raw, int runs)
{
    Result r;
    r.name = QString::fromUtf8(c.name);
    // once with the recorder on: the statements and their rows
    if (c.prepare)
        c.prepare();
    g_rec.statements.clear();
    g_rec.current.clear();
    g_rec.on = true;
    c.open();
    g_rec.on = false;
    c.close();
    const std::vector<Recorded> statements = g_rec.statements;
    const QByteArray show = qgetenv("ZOLV_BENCH_SHOW");   // part of a window's name: list its statements
    if (!show.isEmpty() && QByteArray(c.name).contains(show))
        for (const Recorded &st : statements)
            std::fprintf(stderr, "  %8lld rows  %s\n", static_cast<long long>(st.rows), st.sql.left(160).constData());
    for (const Recorded &s : statements)
        if (s.readOnly && !s.sql.startsWith("PRAGMA")) {
            ++r.statements;
            r.rows += s.rows;
        }
    r.windowMs = minMs(runs, c.prepare, c.open, c.close);
    if (!raw.run(statements))
        r.rawMs = -1;
    else
        r.rawMs = minMs(runs, {}, [&] { raw.run(statements); }, {});
    return r;
}

// --benchmark_filter=REGEX opens only the windows whose name matches (for
// profiling one window).
bool selected(const char *name)
{
    static const QRegularExpression filter = [] {
        const QString f = QString::fromStdString(benchmark::GetBenchmarkFilter());
        return QRegularExpression(f.isEmpty() || f == QLatin1String("all") ? QStringLiteral(".") : f);
    }();
    return filter.match(QString::fromUtf8(name)).hasMatch();
}

// Opens every window on one installation; the empty one gives what a
// window costs without any rows (its widgets, layout and painting).
std::vector<Result> runCases(const QString &file, bool empty, int runs, qint64 startKb)
{
    Installation inst(file);
    if (!empty)
        std::printf("installation %s: the busiest substation %s has %lld points\n", qPrintable(file),
                    qPrintable(inst.busiestCp), static_cast<long long>(inst.busiestPoints));

    // Memory: the main window with ten substations expanded.
    if (!empty) {
        structure::TFolv w(inst.dm.get());
        settle(&w);
        for (const QString &cp : std::as_const(inst.expandCps))
            if (QTreeWidgetItem *node = w.findCpNode(cp))
                node->setExpanded(true);
        QApplication::processEvents();
        const qint64 kb = residentKb();
        std::printf("memory: %.1f MB resident after the main window opened and %lld substations expanded "
                    "(%.1f MB before the session; limit 300 MB)\n",
                    kb / 1024.0, static_cast<long long>(inst.expandCps.size()), startKb / 1024.0);
    }

    std::unique_ptr<QWidget> window;
    const auto closeWindow = [&] { window.reset(); };
    std::unique_ptr<structure::TFolv> main;
    QTreeWidgetItem *busiest = nullptr;

    std::vector<Case> cases = {
        {"main window and tree",
         [&] {
             window = std::make_unique<structure::TFolv>(inst.dm.get());
             settle(window.get());
         },
         closeWindow},
        {"substation expanded",
         [&] {
             if (!busiest)
                 return;
             busiest->setExpanded(true);
             QApplication::processEvents();
         },
         [&] {
             if (!busiest)
                 return;
             busiest->setExpanded(false);
             qDeleteAll(busiest->takeChildren());
             structure::addFiction(busiest);
             structure::TNodeData d = *structure::nodeData(busiest);
             d.childrenLoaded = false;
             structure::setNodeData(busiest, d);
         }},
        {"device grid",
         [&] {
             auto *w = new TFEditCount;
             window.reset(w);
             w->setStatement(TFEditCount::MainWindowStatement);
             settle(w);
         },
         closeWindow},
        {"device state, a day",
         [&] {
             window = std::make_unique<TF_State>();
             settle(window.get());
         },
         closeWindow},
        {"direct data tree",
         [&] {
             window = std::make_unique<TLiveRawForm>(nullptr, inst.dm.get());
             settle(window.get());
         },
         closeWindow},
        {"hourly data editing",
         [&] {
             window = std::make_unique<TFEdit_HourRaw>(nullptr, inst.dm.get());
             settle(window.get());
         },
         closeWindow},
        {"event journal",
         [&] {
             window = std::make_unique<TActionForm>(nullptr, inst.dm.get());
             settle(window.get());
         },
         closeWindow},
        {"current transformers",
         [&] {
             window = std::make_unique<TFTrans_Current>();
             settle(window.get());
         },
         closeWindow},
        {"voltage transformers",
         [&] {
             window = std::make_unique<TFTrans_Voltage>();
             settle(window.get());
         },
         closeWindow},
        {"polling points and ports",
         [&] {
             window = std::make_unique<TFQP_Port>();
             settle(window.get());
         },
         closeWindow},
        {"tariffs",
         [&] {
             window = std::make_unique<tariffs::TFtariffs>();
             settle(window.get());
         },
         closeWindow},
        {"signal selection",
         [&] {
             auto *w = new sig::TSelectTMAForm;
             window.reset(w);
             w->PrepareSelection(QString(), QString());
             settle(w);
         },
         closeWindow},
        {"point creation",
         [&] {
             window = std::make_unique<devices::TFAddPoint>();
             settle(window.get());
         },
         closeWindow},
        // The point lists that search instead of reading a million points:
        // the first opening of the list, and a typed name and substation.
        {"state: point list, first use",
         [&] {
             auto *w = static_cast<TF_State *>(window.get());
             w->CBObject->showPopup();
             QApplication::processEvents();
         },
         [&] {
             static_cast<TF_State *>(window.get())->CBObject->hidePopup();
             window.reset();
         },
         [&] {
             window = std::make_unique<TF_State>();
             settle(window.get());
         }},
        {"state: point list, typed",
         [&] {
             auto *w = static_cast<TF_State *>(window.get());
             w->CBObject->lineEdit()->setText(QStringLiteral("Ввод Т-1 (Заречная"));
             w->CBObject->searchNow();
             w->CBObject->showPopup();
             QApplication::processEvents();
         },
         [&] {
             static_cast<TF_State *>(window.get())->CBObject->hidePopup();
             window.reset();
         },
         [&] {
             window = std::make_unique<TF_State>();
             settle(window.get());
         }},
        // the worst case: a name no point has, read against every point
        {"state: point list, no match",
         [&] {
             auto *w = static_cast<TF_State *>(window.get());
             w->CBObject->lineEdit()->setText(QStringLiteral("Нет такой точки"));
             w->CBObject->searchNow();
             QApplication::processEvents();
         },
         [&] { window.reset(); },
         [&] {
             window = std::make_unique<TF_State>();
             settle(window.get());
         }},
        {"transformer point list",
         [&] {
             auto *w = static_cast<TFTrans_Current *>(window.get());
             if (w->model->rowCount() == 0)
                 return;
             w->grid->setCurrentRow(0);
             w->grid->edit(w->model->index(0, w->model->columnOfTitle(QStringLiteral("Название|Точки учета"))));
             auto *delegate = qobject_cast<grid::TGridDelegate *>(w->grid->itemDelegate());
             if (auto *editor = qobject_cast<ui::TSearchComboBox *>(delegate ? delegate->lastEditor.data() : nullptr))
                 editor->showPopup();
             QApplication::processEvents();
         },
         [&] {
             auto *w = static_cast<TFTrans_Current *>(window.get());
             auto *delegate = qobject_cast<grid::TGridDelegate *>(w->grid->itemDelegate());
             if (auto *editor = qobject_cast<ui::TSearchComboBox *>(delegate ? delegate->lastEditor.data() : nullptr))
                 editor->hidePopup();
             window.reset();
         },
         [&] {
             window = std::make_unique<TFTrans_Current>();
             settle(window.get());
         }},
        // as the main window's "Редактировать" does on a point of the
        // busiest substation
        {"point editor",
         [&] {
             auto *w = new devices::TFrEditPoints;
             window.reset(w);
             w->setPointId(qint32(inst.busiestFirstPoint));
             w->setEditable(true);
             w->activate();
             settle(w);
         },
         closeWindow},
    };

    Raw raw(file);
    std::vector<Result> results;
    for (const Case &c : cases) {
        if (!selected(c.name))
            continue;
        if (QByteArray(c.name) == "substation expanded") {
            main = std::make_unique<structure::TFolv>(inst.dm.get());
            settle(main.get());
            busiest = main->findCpNode(inst.busiestCp);
        }
        std::fprintf(stderr, "%s%s ...\n", c.name, empty ? " (empty installation)" : "");
        results.push_back(measure(c, raw, runs));
        if (main && QByteArray(c.name) == "substation expanded") {
            main.reset();
            busiest = nullptr;
        }
    }

    return results;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    server::registerStandIns();
    const QString file = dbPath();
    if (!QFileInfo::exists(file)) {
        if (qEnvironmentVariableIsSet("ZOLV_BENCH_DB")) {
            std::fprintf(stderr, "no database %s\n", qPrintable(file));
            return 1;
        }
        buildDefaultDemo(file);
    }
    const int runs = qEnvironmentVariableIntValue("ZOLV_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("ZOLV_BENCH_RUNS") : 3;

    const qint64 startKb = residentKb();
    // the same windows on an installation without rows: their fixed cost
    QTemporaryDir emptyDir;
    const QString emptyFile = QDir(emptyDir.path()).filePath(QStringLiteral("empty.db"));
    {
        db::createSqliteFile(emptyFile);
        db::Session s;
        s.logonDatabase = QStringLiteral("sqlite:") + emptyFile;
        s.logOn();
        schema::createSchema(s);
        s.commit();
        s.logOff();
    }
    const std::vector<Result> fixed = runCases(emptyFile, true, runs, startKb);
    const std::vector<Result> results = runCases(file, false, runs, startKb);

    std::printf("\nwindow                       statements      rows    raw ms  window ms  empty ms   ratio\n"
                "(ratio = (window - window on an empty installation) / raw: what the client adds for the rows)\n");
    for (size_t i = 0; i < results.size(); ++i) {
        const Result &r = results[i];
        const double empty = i < fixed.size() ? fixed[i].windowMs : 0;
        // A window that reads nothing (the journal opens empty until asked)
        // has no raw side to compare with.
        if (r.statements == 0) {
            std::printf("%-28s %10zu %9lld %9s %10.2f %9.2f %7s\n", qPrintable(r.name), r.statements,
                        static_cast<long long>(r.rows), "-", r.windowMs, empty, "-");
            continue;
        }
        const double ratio = r.rawMs > 0 ? std::max(0.0, r.windowMs - empty) / r.rawMs : 0.0;
        std::printf("%-28s %10zu %9lld %9.2f %10.2f %9.2f %7.2f%s\n", qPrintable(r.name), r.statements,
                    static_cast<long long>(r.rows), r.rawMs, r.windowMs, empty, ratio,
                    ratio > 1.5 ? "  over 1.5" : "");
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
