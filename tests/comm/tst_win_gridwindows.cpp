// The grid windows of the polling settings on an embedded database: keys
// of new rows, lookups and their filters, rows of tables without a key,
// refused deletes, a rejected post, mirroring and read-only operation.

#include "comm/win_gridwindows.h"
#include "support/gridtestfixture.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// Inserts one device on the main server only; idPo defaults to 0, and directionsOnlyForPanels
// passes 1 where a device must count as ID_PO > 0.
void addDevice(GridFixture &f, int id, const QString &name, int countType, int idPo = 0)
{
    f.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE, ID_PO) VALUES (%1, '%2', %3, %4)")
               .arg(id).arg(name).arg(countType).arg(idPo));
}

// Two polling points, each with a main and a reserve link.
void addLinks(GridFixture &f)
{
    // One port serves every link below.
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM) VALUES (1, 1, 'COM1')");
    f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО Север')");
    f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (2, 'ТО Юг')");
    // Links 11 (priority 1) and 12 (priority 0) both belong to 'ТО Север'; the standby test shows
    // 12 under its reserve label.
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (11, 1, 1, 1, 0)");
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (12, 1, 1, 0, 0)");
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) VALUES (21, 2, 1, 1, 0)");
}

// Returns the lookup's names in list order, so the tests can compare them with expected lists.
QStringList names(const grid::LookupList &l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
        out << l.name(i);
    return out;
}

} // namespace

class TestWinGridWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsAndTitles();
    void keyedWindowsCrud_data();
    void keyedWindowsCrud();
    void timeParamsReadAgainAfterPost();
    void usedRowsNotDeleted_data();
    void usedRowsNotDeleted();
    void standbyLookupsAndRequiredLinks();
    void retransmissionSourcesAndTargets();
    void directionsOnlyForPanels();
    void keylessRejectedPostKeepsEdit();
    void mirroredKeylessEdit();
    void readOnlyOperation();
};

void TestWinGridWindows::captionsAndTitles()
{
    GridFixture f;
    REQUIRE_DB(f);
    // Collects the column titles in model order; titles containing '|' are compared as whole
    // strings.
    const auto titles = [](grid::TGridForm &w) {
        QStringList t;
        for (const grid::Column &c : w.model->columns())
            t << c.title;
        return t;
    };
    // The windows are only constructed, not activated, so titles and captions are checked without
    // any data.
    TFTimeoutQP a;
    QCOMPARE(a.windowTitle(), QString("Изменение тайм-аутов для точек учета"));
    QCOMPARE(titles(a), (QStringList{"Название", "Максимальное время|Для ГН (счетчики)",
                                     "Максимальное время|Ожидания ответа устройства", "Интервал|Между коммандами",
                                     "Интервал|Между устройствами"}));
    TEdit_Temp_Params b;
    QCOMPARE(b.windowTitle(), QString("Изменение временных параметров"));
    QCOMPARE(titles(b), (QStringList{"Название", "Тип протокола", "Максимальное время|Для ГН",
                                     "Максимальное время|Ожидания ответа устройства", "Интервал|Между коммандами",
                                     "Интервал|Между устройствами"}));
    TFStandby c;
    QCOMPARE(c.windowTitle(), QString("Резервирование устройств"));
    QCOMPARE(titles(c), (QStringList{"Устройство данных о резервировании ",
                                     "Описание пути к основному устройству|Название т.о.",
                                     "Описание пути к основному устройству|№ бита = 1",
                                     "Описание пути к резервному устройству|Название т.о.",
                                     "Описание пути к резервному устройству|№ бита = 1"}));
    TFRetrASDU d;
    QCOMPARE(d.windowTitle(), QString("Ретрансляция ASDU (АСКУЭ ЮНР)"));
    QVERIFY(!d.isModal());
    QCOMPARE(titles(d), (QStringList{"Ретранслировать запросы от|Название устройства", "Ретранслировать запросы от|Номер ASDU",
                                     "Ретрансляция к устройствам нижнего уровня|Название устройства",
                                     "Ретрансляция к устройствам нижнего уровня|Номер ASDU", "№ устройства|от",
                                     "№ устройства|к"}));
    TFDirectTarvel e;
    QCOMPARE(e.windowTitle(), QString("Выбор направления для ПУ Тарвел"));
    QCOMPARE(titles(e), (QStringList{"Уник. №", "Название ПУ", "Направление|название", "Направление|значение"}));
    // The trailing spaces of the button text are part of the compared value.
    QCOMPARE(e.btExit->text(), QString("Выход     "));
}

// window selects the form to build (0 or 1); table and key tell the shared CRUD check which table
// and key column to inspect.
void TestWinGridWindows::keyedWindowsCrud_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("time-outs") << 0 << "C_QUESTION_POINT" << "ID_QUESTION_POINT";
    QTest::newRow("time parameters") << 1 << "C_COUNT_TYPE" << "ID_COUNT_TYPE";
}

void TestWinGridWindows::keyedWindowsCrud()
{
    QFETCH(int, window);
    QFETCH(QString, table);
    QFETCH(QString, key);
    GridFixture f;
    REQUIRE_DB(f);
    // The table starts empty, so the final SELECT can only return the row the check leaves behind.
    f.exec(QStringLiteral("DELETE FROM %1").arg(table));
    std::unique_ptr<grid::TGridForm> w;
    if (window == 0) w = std::make_unique<TFTimeoutQP>();
    else w = std::make_unique<TEdit_Temp_Params>();
    // The lambda fills the column titled "Интервал|Между устройствами" on the row it is given; the
    // value is checked in INTERVALDEVICE afterwards.
    checkGridWindowCrud(f, *w, table, key, "Название", [](grid::TGridModel &m, int row) {
        m.setData(m.index(row, m.columnOfTitle("Интервал|Между устройствами")), "250");
    });
    QCOMPARE(f.rows(QStringLiteral("SELECT INTERVALDEVICE FROM %1").arg(table)), QStringList{"250"});
}

// Rows 'a' (10) and 'b' (20); raising 'a' to 30 and posting should re-read the rows ordered by
// protocol, which puts 'b' first.
void TestWinGridWindows::timeParamsReadAgainAfterPost()
{
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("DELETE FROM C_COUNT_TYPE");
    f.exec("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME, PROTOCOL_REAL) VALUES (1, 'a', 10)");
    f.exec("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME, PROTOCOL_REAL) VALUES (2, 'b', 20)");
    TEdit_Temp_Params w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    w.grid->setCurrentRow(0);
    QVERIFY(m.setData(m.index(0, m.columnOfTitle("Тип протокола")), "30"));
    QVERIFY(w.grid->postRecord());
    // Pending events are processed before the checks.
    QCoreApplication::processEvents();
    // Read again in protocol order; the cursor stays on the same version.
    QCOMPARE(m.value(0, "NAME").toString(), QString("b"));
    // The cursor has followed 'a' to its new position, row 1.
    QCOMPARE(m.value(w.grid->currentRow(), "NAME").toString(), QString("a"));
}

// setup holds several statements separated by ';', split apart and run in order by
// usedRowsNotDeleted; named is the text the refusal must contain.
void TestWinGridWindows::usedRowsNotDeleted_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("named");
    QTest::newRow("polling point of a point") << 0
        << "INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО');"
           "INSERT INTO C_POINTS (ID_POINT, NAME, ID_QUESTION_POINT) VALUES (4, 'Ввод 4', 1)"
        << "точка учета \"Ввод 4\"";
    // C_COUNT_TYPE is emptied first, so version 1 is the only row and lands on row 0.
    QTest::newRow("version of a device") << 1
        << "DELETE FROM C_COUNT_TYPE;"
           "INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (1, 'v1');"
           "INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (8, 'Счетчик 8', 1)"
        << "устройство \"Счетчик 8\"";
}

void TestWinGridWindows::usedRowsNotDeleted()
{
    QFETCH(int, window);
    QFETCH(QString, setup);
    QFETCH(QString, named);
    GridFixture f;
    REQUIRE_DB(f);
    // Splitting on ';' means no single statement may contain ';' itself.
    for (const QString &s : setup.split(';'))
        f.exec(s);
    std::unique_ptr<grid::TGridForm> w;
    if (window == 0) w = std::make_unique<TFTimeoutQP>();
    else w = std::make_unique<TEdit_Temp_Params>();
    QVERIFY(w->FormActivate());
    w->grid->setCurrentRow(0);
    QVERIFY(!w->grid->deleteRecord());
    QVERIFY2(f.prompts.shown.last().text.contains(named), qPrintable(f.prompts.shown.last().text));
    // The refused row is still in the model.
    QCOMPARE(w->model->rowCount(), 1);
}

void TestWinGridWindows::standbyLookupsAndRequiredLinks()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "УТМ резерв", 105);
    addDevice(f, 2, "Счетчик", 7);
    addLinks(f);
    TFStandby w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    // Device 2 (type 7) is left out of the device lookup.
    QCOMPARE(names(*m.column(0).lookup), QStringList{"УТМ резерв"});   // only type 105
    const QStringList links = names(*m.column(1).lookup);
    QVERIFY(links.contains("ТО Север - Основной"));
    QVERIFY(links.contains("ТО Север - Резервный"));
    QVERIFY(links.contains("ТО Юг - Основной"));
    QVERIFY(w.grid->insertRecord());
    const int row = m.editRow();
    // A value outside the lookup is refused by setData itself.
    QVERIFY(!m.setData(m.index(row, 0), 2));      // not a reservation device
    QVERIFY(m.setData(m.index(row, 0), 1));
    QVERIFY(m.setData(m.index(row, 1), 11));
    // The post is refused while the reserve link is empty, and the message names that column band.
    QVERIFY(!w.grid->postRecord());               // no reserve link
    QVERIFY(f.prompts.shown.last().text.contains("Описание пути к резервному устройству"));
    QVERIFY(m.setData(m.index(row, 3), 12));
    QVERIFY(m.setData(m.index(row, 2), "3"));
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT ID_COUNT, ID_QP_PORT_MAIN, MAIN_BIT, ID_QP_PORT_STANDBY, STANDBY_BIT FROM C_QP_PORT_STANDBY"),
             QStringList{"1|11|3|12|<null>"});
    QCOMPARE(m.index(row, 3).data().toString(), QString("ТО Север - Резервный"));
    // Edit and delete a row of a table without a key.
    QVERIFY(m.setData(m.index(row, 4), "4"));
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT STANDBY_BIT FROM C_QP_PORT_STANDBY"), QStringList{"4"});
    QVERIFY(w.grid->refreshData());
    w.grid->setCurrentRow(0);
    QVERIFY(w.grid->deleteRecord());
    // Deleting row 0 after refreshData removes the only row.
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_QP_PORT_STANDBY"), QStringList{"0"});
}

void TestWinGridWindows::retransmissionSourcesAndTargets()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "Верхний", 1041);
    addDevice(f, 2, "Нижний", 7);
    TFRetrASDU w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    // Only device 1 (type 1041) can be a source, while every device can be a target.
    QCOMPARE(names(*m.column(0).lookup), QStringList{"Верхний"});
    QCOMPARE(names(*m.column(2).lookup), (QStringList{"Верхний", "Нижний"}));
    QVERIFY(w.grid->insertRecord());
    const int row = m.editRow();
    QVERIFY(!m.setData(m.index(row, 0), 2));      // only type 1041 retransmits
    QVERIFY(m.setData(m.index(row, 0), 1));
    QVERIFY(m.setData(m.index(row, 2), 2));
    QVERIFY(m.setData(m.index(row, 1), "5"));
    // The post is refused while the target's ASDU in column 3 is empty.
    QVERIFY(!w.grid->postRecord());               // the target's ASDU is required
    QVERIFY(m.setData(m.index(row, 3), "6"));
    QVERIFY(w.grid->postRecord());
    // Columns 4 and 5 show the source and target device keys and cannot be edited.
    QCOMPARE(m.index(row, 4).data().toString(), QString("1"));
    QCOMPARE(m.index(row, 5).data().toString(), QString("2"));
    QVERIFY(!(m.flags(m.index(row, 4)) & Qt::ItemIsEditable));
    QCOMPARE(f.rows("SELECT ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO FROM RETR_ASDU"), QStringList{"1|5|2|6"});
}

void TestWinGridWindows::directionsOnlyForPanels()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "ПУ-1", 7, 1);
    addDevice(f, 2, "Счетчик", 7, 0);
    TFDirectTarvel w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    // Device 2 has ID_PO 0, so the panel lookup lists only device 1.
    QCOMPARE(names(*m.column(1).lookup), QStringList{"ПУ-1"});   // ID_PO > 0
    QVERIFY(w.grid->insertRecord());
    const int row = m.editRow();
    QVERIFY(m.setData(m.index(row, 0), "2"));     // typed number of a device that is no panel
    QVERIFY(m.setData(m.index(row, 2), "Север"));
    // The typed key 2 is not a panel, so the post is refused and the message quotes the condition.
    QVERIFY(!w.grid->postRecord());
    QVERIFY(f.prompts.shown.last().text.contains("ID_PO > 0"));
    QVERIFY(m.setData(m.index(row, 1), 1));
    // Choosing device 1 by name also sets column 0 to its key.
    QCOMPARE(m.index(row, 0).data().toString(), QString("1"));   // both columns show the key
    QVERIFY(m.setData(m.index(row, 3), "N1"));
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT ID_COUNT, NAME, NDIRECT FROM C_PU_PU"), QStringList{"1|Север|N1"});
}

void TestWinGridWindows::keylessRejectedPostKeepsEdit()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "ПУ-1", 7, 1);
    f.exec("INSERT INTO C_PU_PU (ID_COUNT, NAME, NDIRECT) VALUES (1, 'A', '1')");
    TFDirectTarvel w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    // Changing row 0 starts a pending edit.
    QVERIFY(m.setData(m.index(0, 2), "B"));
    // The table went away on the server: the database refuses the update.
    f.exec("DROP TABLE C_PU_PU");
    // The update fails at the database; the edit stays open with its value, and an error prompt
    // whose details name the table is shown.
    QVERIFY(!w.grid->postRecord());
    QVERIFY(m.isEditing());
    QCOMPARE(m.index(0, 2).data().toString(), QString("B"));
    QCOMPARE(f.prompts.shown.last().kind, QString("error"));
    QVERIFY(f.prompts.shown.last().details.contains("C_PU_PU"));
    // Activating the form again is refused while the edit is pending.
    QVERIFY(!w.FormActivate());   // the pending edit is kept
}

void TestWinGridWindows::mirroredKeylessEdit()
{
    GridFixture f(true);
    REQUIRE_DB(f);
    // The flag is checked before and after the post, so the mirrored update must leave mirroring
    // on.
    QVERIFY(MirrorWrites);
    f.execBoth("INSERT INTO C_COUNTS (ID_COUNT, NAME, ID_COUNT_TYPE) VALUES (1, 'Верхний', 1041)");
    f.execBoth("INSERT INTO C_COUNTS (ID_COUNT, NAME) VALUES (2, 'Нижний')");
    f.execBoth("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (1, 5, 2, 6)");
    f.execBoth("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (1, 7, 2, 8)");
    TFRetrASDU w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    // The row is found by value, because RETR_ASDU rows have no key column.
    const int row = m.findRow("ASDU_FROM", 7);
    QVERIFY(m.setData(m.index(row, 3), "9"));
    QVERIFY(w.grid->postRecord());
    const QString sql = "SELECT ASDU_FROM, ASDU_TO FROM RETR_ASDU ORDER BY ASDU_FROM";
    // Only the row with ASDU_FROM 7 changed, on both servers.
    QCOMPARE(f.rows(sql), (QStringList{"5|6", "7|9"}));
    QCOMPARE(f.reserveRows(sql), (QStringList{"5|6", "7|9"}));
    QVERIFY(MirrorWrites);
}

void TestWinGridWindows::readOnlyOperation()
{
    GridFixture f(false, 5);
    REQUIRE_DB(f);
    // This fixture leaves writes disabled, which the window must respect.
    QVERIFY(!WriteEnabled);
    TFTimeoutQP w;
    QVERIFY(w.FormActivate());
    QVERIFY(w.model->isReadOnly());
    QVERIFY(!w.grid->insertRecord());
    // Insert is refused both through the grid and by the disabled navigator button, and no row
    // reaches the table.
    QVERIFY(!w.navigator->button(grid::TDBNavigator::nbInsert)->isEnabled());
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_QUESTION_POINT"), QStringList{"0"});
}

QTEST_MAIN(TestWinGridWindows)
#include "tst_win_gridwindows.moc"
