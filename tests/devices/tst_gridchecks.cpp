// What the grid windows accept before anything is sent to the database:
// an empty new row is refused with a message naming what it needs, number
// cells keep to their meaning (counts, time-outs, intervals are never
// negative) and to the table column's declared precision, and the names
// that identify a row are required.

#include "comm/win_gridwindows.h"
#include "comm/win_qpport.h"
#include "devices/editcount.h"
#include "support/gridtestfixture.h"
#include "devices/transformers.h"

#include <QtTest/QTest>

#include <memory>

namespace {

// Each value selects, in open(), a window class and the table its grid edits. PollingPoints and
// PollingLinks open the same TFQP_Port window but use different grids in it.
enum Window { Timeouts, TimeParams, TransVoltage, TransVoltageType, TransCurrentType, Phases, Devices, PollingPoints,
              PollingLinks, Standby, RetrAsdu, Directions };

// A window of the kind, shown over the fixture's database, and its grid.
struct Opened {
    // The Opened owns the window, so it is destroyed when the Opened leaves scope at the end of
    // each test, including an early return from a failed QVERIFY. model and grid point into that
    // window and are valid only while it lives.
    std::unique_ptr<QWidget> window;
    grid::TGridModel *model = nullptr;
    grid::TDBGrid *grid = nullptr;
    // This is the database table behind the chosen grid. The tests query it directly, apart from
    // the model, to see what was really stored.
    QString table;
};

// A value outside the enum matches no case and returns an Opened with null model and grid.
// emptyNewRowRefused guards against this with QVERIFY(o.model ...).
Opened open(Window kind)
{
    Opened o;
    // The lambda serves every window reached through grid::TGridForm that exposes one model and
    // one grid. TFQP_Port is handled separately because it exposes two model/grid pairs.
    const auto form = [&o](grid::TGridForm *w, const char *table) {
        // Ownership is taken before FormActivate runs, so the window is already owned by the
        // Opened while it activates.
        o.window.reset(w);
        // Activation comes before model and grid are read. The tests then use the model as open,
        // and emptyNewRowRefused checks isActive() right after open().
        w->FormActivate();
        o.model = w->model;
        o.grid = w->grid;
        o.table = QString::fromLatin1(table);
    };
    switch (kind) {
    case Timeouts: form(new TFTimeoutQP, "C_QUESTION_POINT"); break;
    case TimeParams: form(new TEdit_Temp_Params, "C_COUNT_TYPE"); break;
    case TransVoltage: form(new TFTrans_Voltage, "C_TRANS_VOLTAGE"); break;
    case TransVoltageType: form(new TFTypeTrans_Voltage, "C_TRANS_VOLTAGE_TYPE"); break;
    case TransCurrentType: form(new TFTypeTrans_Current, "C_TRANS_CURRENT_TYPE"); break;
    case Phases: form(new TFPhase, "C_PHASE"); break;
    case Devices: form(new TFEditCount, "C_COUNTS"); break;
    case Standby: form(new TFStandby, "C_QP_PORT_STANDBY"); break;
    case RetrAsdu: form(new TFRetrASDU, "RETR_ASDU"); break;
    case Directions: form(new TFDirectTarvel, "C_PU_PU"); break;
    case PollingPoints:
    case PollingLinks: {
        auto *w = new TFQP_Port;
        o.window.reset(w);
        w->FormActivate();
        // The same window holds both the polling points and their port links. kind picks which
        // model/grid pair, and which table name, the test works on.
        o.model = kind == PollingPoints ? w->qQuestionPoint : w->qQP_Port;
        o.grid = kind == PollingPoints ? w->gQuestionPoint : w->gQP_Port;
        o.table = QString::fromLatin1(kind == PollingPoints ? "C_QUESTION_POINT" : "C_QP_PORT");
        break;
    }
    }
    return o;
}

// Puts one known row in each table that the _data functions look up by key: point 1, port link 11,
// device 5, voltage transformer 3, transformer type 4 and phase 7. The keys in those _data rows
// must match these ids.
void seed(GridFixture &f)
{
    f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME, INTERVALCOMMAND) VALUES (1, 'ТО Север', 100)");
    // C_PORT row 1 is the port that link 11 below names in ID_PORT.
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM) VALUES (1, 1, 'COM1')");
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (11, 1, 1, 1, 0)");
    f.exec("INSERT INTO C_COUNTS (ID_COUNT, NAME, FACTORY_NUMBER) VALUES (5, 'СЭТ-4ТМ', 123)");
    f.exec("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME) VALUES (3, 'ТН-1')");
    f.exec("INSERT INTO C_TRANS_VOLTAGE_TYPE (ID_TRANS_VOLTAGE_TYPE, NAME) VALUES (4, 'НАМИ-10')");
    f.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (7, 'A')");
}

// Finds the model row whose field holds value and makes it the grid's current row, so a later
// postRecord acts on that row. The grid row is set even when nothing is found. The tests treat a
// negative result as not found.
int rowOf(Opened &o, const QString &field, const QVariant &value)
{
    const int row = o.model->findRow(field, value);
    o.grid->setCurrentRow(row);
    return row;
}

// Builds QStrings from the UTF-8 literals used for column titles, device names and expected
// message parts.
QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Stops the test with the fixture's own error text when the database fixture could not be set up.
// Without it, later checks would fail for an unrelated reason.
#define REQUIRE_FIXTURE(f) QVERIFY2((f).ok(), qPrintable((f).error))

class TestGridChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "+" and post on a row with nothing typed: refused, named fields.
    void emptyNewRowRefused_data()
    {
        // The window kind is carried as int and cast back with Window(window) when fetched.
        QTest::addColumn<int>("window");
        // Holds every quoted column title the refusal must name. The polling point window needs
        // two.
        QTest::addColumn<QStringList>("named");
        QTest::newRow("polling points") << int(PollingPoints) << QStringList{u("'Название точки учета'"), u("'№ п/п'")};
        QTest::newRow("time-outs") << int(Timeouts) << QStringList{u("'Название'")};
        QTest::newRow("time parameters") << int(TimeParams) << QStringList{u("'Название'")};
        QTest::newRow("voltage transformers") << int(TransVoltage) << QStringList{u("'Название. Трансформатора'")};
        QTest::newRow("voltage transformer types") << int(TransVoltageType) << QStringList{u("'Название'")};
        QTest::newRow("phases") << int(Phases) << QStringList{u("'Возможные фазы трансформаторов'")};
        QTest::newRow("standby") << int(Standby) << QStringList{u("'Устройство данных о резервировании'")};
        QTest::newRow("retransmission") << int(RetrAsdu)
                                        << QStringList{u("'Ретранслировать запросы от. Номер ASDU'")};
        QTest::newRow("directions") << int(Directions) << QStringList{u("'Уник. №'")};
    }
    void emptyNewRowRefused()
    {
        QFETCH(int, window);
        QFETCH(QStringList, named);
        GridFixture f;
        REQUIRE_FIXTURE(f);
        seed(f);
        Opened o = open(Window(window));
        QVERIFY(o.model && o.model->isActive());
        // The count is taken before the insert, so the comparison at the end proves the refused
        // post wrote nothing.
        const int before = f.rows(QStringLiteral("SELECT COUNT(*) FROM ") + o.table).value(0).toInt();
        QVERIFY(o.grid->insertRecord());
        // Prompts raised while opening or inserting are dropped here, so the size check counts
        // only what postRecord shows.
        f.prompts.shown.clear();
        QVERIFY(!o.grid->postRecord());
        QCOMPARE(f.prompts.shown.size(), 1);
        const QString text = f.prompts.shown.first().text;
        // The message must be the window's own text, not an Oracle error (ORA- prefix) passed
        // through to the user.
        QVERIFY2(!text.contains(u("ORA-")), qPrintable(text));
        for (const QString &n : named)
            QVERIFY2(text.contains(n), qPrintable(text));
        QVERIFY(o.model->isEditing());   // the row stays for the user to fill or cancel
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM ") + o.table).value(0).toInt(), before);
        // Drops the pending new row before the window is destroyed at the end of the test.
        o.model->cancel();
    }

    // Number cells: what each column means, and what its table allows.
    void numberRanges_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("refusal");   // empty: accepted and stored
        QTest::newRow("negative interval between commands") << int(Timeouts) << "ID_QUESTION_POINT" << 1
            << u("Интервал|Между коммандами") << "-599999999999" << u("не меньше 0");
        QTest::newRow("interval between commands") << int(Timeouts) << "ID_QUESTION_POINT" << 1
            << u("Интервал|Между коммандами") << "250" << QString();
        QTest::newRow("negative waiting time") << int(Timeouts) << "ID_QUESTION_POINT" << 1
            << u("Максимальное время|Ожидания ответа устройства") << "-1" << u("не меньше 0");
        // The factory number column is NUMBER(12). Twelve nines, 999999999999, is the largest
        // value accepted. 1234567890123 has 13 digits and is refused with the range 0 to
        // 999999999999.
        QTest::newRow("factory number past NUMBER(12)") << int(Devices) << "ID_COUNT" << 5
            << u("Заводской номер") << "1234567890123" << u("от 0 до 999999999999");
        QTest::newRow("factory number of 12 digits") << int(Devices) << "ID_COUNT" << 5
            << u("Заводской номер") << "999999999999" << QString();
        QTest::newRow("negative repeat count") << int(Devices) << "ID_COUNT" << 5
            << u("Количество повторов") << "-3" << u("не меньше 0");
        QTest::newRow("IEC 104 time-out") << int(Devices) << "ID_COUNT" << 5
            << u("Тайм-ауты в сек-IEC104|T1") << "15" << QString();
        // NUMBER(1) holds one digit and a sign, so -9 to 9. The input 12 falls outside and is
        // refused.
        QTest::newRow("collected past NUMBER(1)") << int(Devices) << "ID_COUNT" << 5
            << u("Собранное") << "12" << u("от -9 до 9");
        // The title is written exactly as the model knows it, including the trailing space. Only 0
        // and 1 are accepted here.
        QTest::newRow("port priority other than 0 or 1") << int(PollingLinks) << "ID_QP_PORT" << 11
            << u("Основной=1|Резервный=0 ") << "2" << u("от 0 до 1");
        QTest::newRow("negative extra waiting time") << int(PollingLinks) << "ID_QP_PORT" << 11
            << u("Доп. время ожидания ответа (млс)") << "-100" << u("не меньше 0");
        QTest::newRow("negative inventory number") << int(TransVoltage) << "ID_TRANS_VOLTAGE" << 3
            << u("Номер|Инвентарный") << "-1" << u("не меньше 0");
    }
    // The cell is set through the model's setData. An accepted value must post and come back from
    // the table exactly as typed. A refused one must leave exactly one prompt, with the refusal
    // and the column's name, and the stored value unchanged.
    void numberRanges()
    {
        QFETCH(int, window);
        QFETCH(QString, keyField);
        QFETCH(int, key);
        QFETCH(QString, title);
        QFETCH(QString, input);
        QFETCH(QString, refusal);
        GridFixture f;
        REQUIRE_FIXTURE(f);
        seed(f);
        Opened o = open(Window(window));
        const int row = rowOf(o, keyField, key);
        QVERIFY(row >= 0);
        const int col = o.model->columnOfTitle(title);
        QVERIFY2(col >= 0, qPrintable(title));
        const QString field = o.model->column(col).field;
        // The first arg fills %1 to %3, and the second fills %4 with the key. For device 5 this
        // reads the column's field from C_COUNTS WHERE ID_COUNT = 5.
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(field, o.table, keyField).arg(key);
        const QStringList before = f.rows(stored);
        f.prompts.shown.clear();
        // setData's result tells whether the model took the value. Refusal happens here, before
        // any post.
        const bool taken = o.model->setData(o.model->index(row, col), input);
        if (refusal.isEmpty()) {
            QVERIFY(taken);
            QVERIFY2(o.grid->postRecord(), qPrintable(f.shownTexts().join('\n')));
            // The stored text is compared to the input string itself. So "999999999999" must come
            // back with all twelve digits, not rounded or in another notation.
            QCOMPARE(f.rows(stored), QStringList{input});
            return;
        }
        QVERIFY(!taken);
        QCOMPARE(f.prompts.shown.size(), 1);
        QVERIFY2(f.prompts.shown.first().text.contains(refusal), qPrintable(f.prompts.shown.first().text));
        // Only the part after the last '|', trimmed, must appear in the message. For the priority
        // title that is the last part without its trailing space.
        QVERIFY2(f.prompts.shown.first().text.contains(title.split('|').last().trimmed()),
                 qPrintable(f.prompts.shown.first().text));
        // The refused value never entered the record, so posting still succeeds. The table must
        // hold what it held before.
        QVERIFY(o.grid->postRecord());
        QCOMPARE(f.rows(stored), before);
    }

    // A name that identifies a row cannot be emptied.
    void requiredNames_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("device") << int(Devices) << "ID_COUNT" << 5 << u("Название|Устройства");
        QTest::newRow("transformer") << int(TransVoltage) << "ID_TRANS_VOLTAGE" << 3 << u("Название|Трансформатора");
        QTest::newRow("transformer type") << int(TransVoltageType) << "ID_TRANS_VOLTAGE_TYPE" << 4 << u("Название");
        QTest::newRow("phase") << int(Phases) << "ID_PHASE" << 7 << u("Возможные фазы трансформаторов");
        QTest::newRow("polling point") << int(PollingPoints) << "ID_QUESTION_POINT" << 1 << u("Название точки учета");
        QTest::newRow("polling point in the time-outs") << int(Timeouts) << "ID_QUESTION_POINT" << 1 << u("Название");
    }
    // Unlike the number checks, emptying the name cell is taken by setData. The refusal comes only
    // at post: one prompt naming the column, the table row unchanged, and the row left in editing
    // for the user.
    void requiredNames()
    {
        QFETCH(int, window);
        QFETCH(QString, keyField);
        QFETCH(int, key);
        QFETCH(QString, title);
        GridFixture f;
        REQUIRE_FIXTURE(f);
        seed(f);
        Opened o = open(Window(window));
        const int row = rowOf(o, keyField, key);
        QVERIFY(row >= 0);
        const int col = o.model->columnOfTitle(title);
        QVERIFY2(col >= 0, qPrintable(title));
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                .arg(o.model->column(col).field, o.table, keyField).arg(key);
        const QStringList before = f.rows(sql);
        QVERIFY(o.model->setData(o.model->index(row, col), QString()));
        // Prompts are cleared after the edit, so the count covers only the prompts that postRecord
        // shows.
        f.prompts.shown.clear();
        QVERIFY(!o.grid->postRecord());
        QCOMPARE(f.prompts.shown.size(), 1);
        QVERIFY2(f.prompts.shown.first().text.contains(title.split('|').last().trimmed()),
                 qPrintable(f.prompts.shown.first().text));
        QCOMPARE(f.rows(sql), before);
        QVERIFY(o.model->isEditing());
    }
};

QTEST_MAIN(TestGridChecks)
#include "tst_gridchecks.moc"
