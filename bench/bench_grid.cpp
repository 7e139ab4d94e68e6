// Opening a data grid on a 100,000-row table: the time until the grid
// shows its first screen, against the raw query reading the same rows.
// The grid reads rows in batches as the view needs them, so the ratio
// grid / raw should stay at most 1.5. BM_GridFirstScreen includes the
// model, the view's layout and painting the visible rows.
//
// Build and run (a Release build gives meaningful numbers):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLV_BENCH=ON -DZOLV_TESTS=OFF
//   cmake --build build-bench --target bench_grid -j2
//   QT_QPA_PLATFORM=offscreen ./build-bench/bench/bench_grid

#include "platform/db/db.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/gridmodel.h"
#include "schema/schema.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kRows = 100000;
// The device window's statement (sorted by name: no index) and, for
// comparison, an order the key's index delivers without sorting.
const QString kSqlByName = QStringLiteral("select c_counts.*, c_counts.rowid   from c_counts order by NAME");
const QString kSqlByKey = QStringLiteral("select c_counts.*, c_counts.rowid   from c_counts order by ID_COUNT");
QString kSql = kSqlByName;

struct BenchDb {
    QTemporaryDir dir;
    db::Session session;
    int screenRows = 0;     // rows the grid shows on its first screen
};
BenchDb *g_db = nullptr;

void fill(const QString &path)
{
    sqlite3 *h = nullptr;
    sqlite3_open(path.toUtf8().constData(), &h);
    const char *sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO C_COUNTS (ID_COUNT, NAME, INSTALL_PLEACE, ID_COUNT_TYPE, ID_COUNT_REAL_TYPE, FACTORY_NUMBER, "
        "NUMBERACCESSION, PASSWORD_, DATE_INSTALL, T0, T1, LOG_TYPE) "
        "SELECT i, 'Device ' || substr('000000' || ((i * 7919) % 100000), -6), 'Place ' || i, i % 17, 104, 100000 + i, "
        "i, 'pw', 44000 + i % 365, 30, 15, i % 7 FROM n";
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "fill: %s\n", err ? err : "?");
        sqlite3_free(err);
    }
    sqlite3_close(h);
}

QList<grid::Column> columns()
{
    using grid::Column;
    return {Column::text("NAME", "Название|Устройства", 80), Column::integer("FACTORY_NUMBER", "Заводской номер"),
            Column::integer("ID_COUNT", "Номер устройства|Уникальный|Основной").setReadOnly(),
            Column::password("PASSWORD_", "Пароль|на чтение"), Column::integer("NUMBERACCESSION", "Адреса|Link|Сетевой"),
            Column::text("INSTALL_PLEACE", "Место установки", 80), Column::date("DATE_INSTALL", "Дата установки"),
            Column::number("T0", "Тайм-ауты в сек-IEC104|T0"), Column::number("T1", "Тайм-ауты в сек-IEC104|T1"),
            Column::integer("LOG_TYPE", "Собранное")};
}

// The raw query reading the rows of the first screen.
void rawFirstScreen()
{
    db::Query q(&g_db->session);
    q.setSql(kSql);
    q.execute();
    std::vector<QVariantList> rows;
    for (int r = 0; r < g_db->screenRows && !q.eof(); ++r, q.next()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << (q.fieldIsNull(i) ? QVariant() : q.field(i));
        rows.push_back(row);
    }
    benchmark::DoNotOptimize(rows);
}

// Model, view and the first painted screen.
int gridFirstScreen()
{
    grid::SessionExecutor exec(&g_db->session);
    grid::TGridModel model;
    model.setExecutor(&exec);
    model.setSql(kSql);
    model.setTable(QStringLiteral("C_COUNTS"), {QStringLiteral("ID_COUNT")});
    model.setColumns(columns());
    grid::TDBGrid view;
    view.resize(1000, 600);
    view.setGridModel(&model);
    model.open();
    view.show();
    const QPixmap shot = view.grab();
    benchmark::DoNotOptimize(shot);
    // Rows visible on the first screen.
    int visible = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        if (view.visualRect(model.index(r, 0)).intersects(view.viewport()->rect()))
            ++visible;
    return visible;
}

// The model alone reading the first screen's rows (no widgets).
void modelFirstScreen()
{
    grid::SessionExecutor exec(&g_db->session);
    grid::TGridModel model;
    model.setExecutor(&exec);
    model.setSql(kSql);
    model.setTable(QStringLiteral("C_COUNTS"), {QStringLiteral("ID_COUNT")});
    model.setColumns(columns());
    model.setFetchBatch(g_db->screenRows);
    model.open();
    benchmark::DoNotOptimize(model.rowCount());
}

void BM_RawFirstScreen(benchmark::State &state)
{
    for (auto _ : state)
        rawFirstScreen();
}
BENCHMARK(BM_RawFirstScreen)->Unit(benchmark::kMillisecond);

void BM_GridFirstScreen(benchmark::State &state)
{
    for (auto _ : state)
        gridFirstScreen();
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond);

template <class F>
double medianMs(F f, int runs)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchDb bdb;
    g_db = &bdb;
    const QString path = QDir(bdb.dir.path()).filePath(QStringLiteral("bench.db"));
    db::createSqliteFile(path);
    bdb.session.logonDatabase = QStringLiteral("sqlite:") + path;
    bdb.session.logOn();
    schema::createSchema(bdb.session);
    bdb.session.logOff();
    fill(path);
    bdb.session.logOn();
    bdb.screenRows = gridFirstScreen();
    std::printf("%d rows, first screen %d rows\n", kRows, bdb.screenRows);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const QString &sql : {kSqlByName, kSqlByKey}) {
        kSql = sql;
        const double raw = medianMs(rawFirstScreen, 7);
        const double model = medianMs(modelFirstScreen, 7);
        const double grid = medianMs(gridFirstScreen, 7);
        std::printf("%s\n  first screen: raw %.2f ms, model %.2f ms (ratio %.2f), grid shown %.2f ms (ratio %.2f; target <= 1.5)\n",
                    qPrintable(sql), raw, model, model / raw, grid, grid / raw);
    }
    return 0;
}
