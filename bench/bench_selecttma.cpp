// The signal selection dialog on the demonstration installation at scale
// 100 (1,000 substations, 100,000 points, about 310,000 signals): opening
// the dialog and expanding an enterprise, a substation and a kind down to
// one signal, whose properties fill the panel, against the raw statements
// that read the same rows. The ratio is printed at the end.
//
// The demo database is built once into $ZOLV_DEMO100 (default
// /tmp/zolv-demo100.db) and reused by later runs.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "bench/benchdemo.h"
#include "platform/db/db.h"
#include "server/routines.h"
#include "signals/selecttma.h"
#include "signals/tmaprop.h"
#include "signals/win_selecttma.h"
#include "signals/win_tmaprop.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Returns the ZOLV_DEMO100 environment variable, or the fixed /tmp path when it is unset or empty.
QString demoPath()
{
    const QString env = qEnvironmentVariable("ZOLV_DEMO100");
    return env.isEmpty() ? QStringLiteral("/tmp/zolv-demo100.db") : env;
}

// Fixture shared by both benchmarks and by the timed runs in main: the demo database, a settings
// file that points the alias at it, the open base, and the keys of one signal to walk down to.
struct Big
{
    // Holds the generated vexu.ini and serves as the temp-file directory; it lives as long as the
    // fixture, and big() keeps the fixture in a static.
    QTemporaryDir dir;
    std::unique_ptr<TFOracleBase> base;
    // the path down to one signal in the middle of the installation
    QString division, cp, kind, tma;

    // The steps run in this order. Registration comes first, the database is built if absent, and
    // the ini is written before TFOracleBase is constructed from the same directory.
    Big()
    {
        server::registerStandIns();
        const QString file = demoPath();
        // Only the file's existence is checked: any file already at the path is reused as it is,
        // and the scale-100 build runs only when nothing is there.
        if (!QFileInfo::exists(file))
            bench::buildSqliteDemo(file, 100);
        // The settings file has one [Alias] section with CRLF line endings, naming the database as
        // sqlite:<path>.
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("vexu.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Alias]\r\nSERVER_NAME=sqlite:%1\r\n").arg(file).toUtf8());
        ini.close();
        SetTempTmpDirectory(dir.path());
        base = std::make_unique<TFOracleBase>(dir.path());
        // The session user gets the configuration right before any dialog is created.
        SessionUser().SetRight(RightConfiguration);
        // Picks the first signal, by TMA order, of substation '500' whose TMA starts with '1'. Its
        // four columns are the keys the tree walk and the raw reads use.
        db::Query q(&base->ADatabase);
        q.setSql(
            QStringLiteral("SELECT MAIN.TMA, MAIN.CP, MAIN.KIND, NAME_CP.DIVISION FROM MAIN, NAME_CP "
                           "WHERE MAIN.CP = NAME_CP.CP AND MAIN.CP = '500' AND MAIN.TMA LIKE '1%' ORDER BY MAIN.TMA"));
        q.execute();
        // All four keys come from the first row of the result.
        tma = q.fieldAsString(0);
        cp = q.fieldAsString(1);
        kind = q.fieldAsString(2);
        division = q.fieldAsString(3);
    }
};

// Function-local static: the expensive setup runs on the first call only, and every later call
// returns the same fixture.
Big &big()
{
    static Big b;
    return b;
}

// Linear scan of the direct children only. The key is the item's data at column 0, role UserRole +
// 1; it returns null when no child matches.
QTreeWidgetItem *childByKey(QTreeWidgetItem *parent, const QString &key)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->data(0, Qt::UserRole + 1).toString() == key)
            return parent->child(i);
    return nullptr;
}

// The dialog: created (first level, the root's list, the panel's lookups),
// then an enterprise, a substation and a kind expanded, and the signal
// selected (its properties fill the panel).
bool dialogToSignal()
{
    Big &b = big();
    sig::TSelectTMAForm form;
    form.PrepareSelection(QString(), QString()); // as the caller does: no kind filter
    // The walk starts at the first top-level item, the root of the tree.
    QTreeWidgetItem *node = form.TreeView1->topLevelItem(0);
    // The keys are taken in tree order: enterprise, substation, kind, then the signal itself.
    for (const QString &key : {b.division, b.cp, b.kind, b.tma}) {
        // Each level is expanded before its children are searched. The signal node reached by the
        // last key is not expanded, only made current.
        node->setExpanded(true);
        QTreeWidgetItem *next = childByKey(node, key);
        if (!next) {
            std::fprintf(stderr,
                         "no child %s under %s (%d children)\n",
                         qPrintable(key),
                         qPrintable(node->text(0)),
                         node->childCount());
            return false;
        }
        node = next;
    }
    // Making the signal current is what fills the panel. Success means the panel's TMA field shows
    // exactly the fixture's TMA.
    form.TreeView1->setCurrentItem(node);
    if (form.TMAProp->EdTMA->text() != b.tma)
        std::fprintf(stderr, "panel shows %s\n", qPrintable(form.TMAProp->EdTMA->text()));
    return form.TMAProp->EdTMA->text() == b.tma;
}

// Binds the statement to q and runs it. It then converts every field of every row to a string, so
// the cost of reading includes the conversion. Returns the row count, 0 for an empty result.
int readAll(db::Query &q, const db::Statement &s)
{
    db::applyStatement(q, s);
    q.execute();
    int rows = 0;
    for (; !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i)
            benchmark::DoNotOptimize(q.fieldAsString(i));
        ++rows;
    }
    return rows;
}

// The same rows read by the raw statements.
bool rawToSignal()
{
    Big &b = big();
    db::Query q(&b.base->ADatabase);
    // The path starts at the root node with no ancestors.
    sig::SelPath path;
    path.node = sig::TSelTMARec{sig::SelRoot, {}, false};
    const sig::SelGrouping g = sig::SelGrouping::ByEnterprise;
    // These reads match the dialog's creation: tag kinds, the root's tree level and list, then the
    // four lookups of the panel.
    readAll(q, *sig::tagKindsStatement(QStringLiteral("1965")));
    readAll(q, sig::treeLevel(g, path, {})->statement);
    readAll(q, sig::listLevel(g, path, {})->statement);
    for (const db::Statement &s : {sig::cpLookupStatement(),
                                   sig::formulaTmaLookupStatement(),
                                   sig::kindLookupStatement(),
                                   sig::alarmLookupStatement()})
        readAll(q, s);
    const QList<sig::TSelTMARec> chain = {{sig::SelDivision, b.division, false},
                                          {sig::SelCp, b.cp, false},
                                          {sig::SelKind, b.kind, false}};
    // The current node is pushed to the front of the ancestors, and a root that lands first is
    // dropped. Ancestors before each level read: division [], substation [division], kind
    // [substation, division].
    for (const sig::TSelTMARec &r : chain) {
        path.ancestors.prepend(path.node);
        if (path.ancestors.first().NodeType == sig::SelRoot)
            path.ancestors.clear();
        path.node = r;
        readAll(q, sig::treeLevel(g, path, {})->statement);
    }
    const QString &t = b.tma;
    // Only the signal-level reads below are counted. The connection list is keyed by the
    // substation, the rest by the signal's TMA.
    int rows = 0;
    for (const db::Statement &s : {sig::signalKindStatement(t),
                                   sig::telecontrolStatement(t),
                                   sig::indicatorStatement(t),
                                   sig::indicatorControlStatement(t),
                                   sig::passportStatement(t),
                                   sig::signalRowStatement(t),
                                   sig::connectionListStatement(b.cp),
                                   sig::derivedOfStatement(sig::DerivedKind::Differentiated, t),
                                   sig::derivedOfStatement(sig::DerivedKind::Integrated, t),
                                   sig::derivedOfStatement(sig::DerivedKind::Averaged, t),
                                   sig::hardwareAddressStatement(t)})
        rows += readAll(q, s);
    return rows > 0;
}

void RawStatements(benchmark::State &state)
{
    // The fixture is built before the timing loop, so the first iteration does not pay for it.
    big();
    for (auto _ : state)
        if (!rawToSignal())
            state.SkipWithError("no rows");
}
BENCHMARK(RawStatements)->Unit(benchmark::kMillisecond);

void DialogToSignal(benchmark::State &state)
{
    big();
    for (auto _ : state)
        if (!dialogToSignal())
            state.SkipWithError("the signal was not reached");
}
BENCHMARK(DialogToSignal)->Unit(benchmark::kMillisecond);

// Runs the function `times` times on the wall clock and returns the middle value after sorting.
// With 7 runs that is index 3, the fourth fastest.
double medianMs(bool (*run)(), int times)
{
    QList<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a platform plugin: offscreen is used unless the environment already names one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The fixture is built before any benchmark starts.
    big();
    benchmark::RunSpecifiedBenchmarks();
    // interleaved, so that both see the same cache state
    dialogToSignal();
    // One untimed run of each before the medians.
    rawToSignal();
    // Raw statements are timed first, then the dialog, each as the median of 7 runs.
    const double raw = medianMs(&rawToSignal, 7);
    const double dialog = medianMs(&dialogToSignal, 7);
    // The ratio is printed as 0 when the raw median is 0, so there is no division by zero.
    std::printf("selection dialog to one signal: %.1f ms, raw statements: %.1f ms, ratio %.2f\n",
                dialog,
                raw,
                raw > 0 ? dialog / raw : 0.0);
    benchmark::Shutdown();
    return 0;
}
