// The device and transformer windows on an embedded database through the
// session object: editing in grids, new keys, refused deletes, lookups,
// read-only operation, mirroring to a reserve server.

#include "comm/win_gridwindows.h"
#include "comm/windows.h"
#include "devices/delcounter.h"
#include "devices/windows.h"
#include "devices/editcount.h"
#include "devices/editrealtype.h"
#include "devices/transformers.h"
#include "support/gridtestfixture.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include "platform/grid/dbgrid.h"
#include "platform/grid/gridprinter.h"
#include "platform/ui/searchcombo.h"
#include "structure/folv.h"

#include <QtPrintSupport/QPrinter>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

// Maps a data-row window name to a new window. An unknown name yields nullptr, which callers
// dereference, so each data row must name one of these five classes.
std::unique_ptr<grid::TGridForm> makeWindow(const QString &name)
{
    if (name == "TFTrans_Voltage") return std::make_unique<TFTrans_Voltage>();
    if (name == "TFTrans_Current") return std::make_unique<TFTrans_Current>();
    if (name == "TFTypeTrans_Voltage") return std::make_unique<TFTypeTrans_Voltage>();
    if (name == "TFTypeTrans_Current") return std::make_unique<TFTypeTrans_Current>();
    if (name == "TFPhase") return std::make_unique<TFPhase>();
    return nullptr;
}

// extra has the form "COLUMN=value". The part before the first '=' is appended to the column list,
// and section('=', 1) takes everything after it as the value. For example, "PASSWORD_='pw3'" adds
// column PASSWORD_ with value 'pw3'.
void addDevice(GridFixture &f, int id, const QString &name, int realType = 1, const QString &extra = {})
{
    f.exec(QStringLiteral("INSERT INTO C_COUNTS (ID_COUNT, NAME, NUMBERACCESSION, INSTALL_PLEACE, ID_COUNT_REAL_TYPE%1) "
                          "VALUES (%2, '%3', %2, 'place %2', %4%5)")
               .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section('=', 0, 0))
               .arg(id)
               .arg(name)
               .arg(realType)
               .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section('=', 1)));
}

// NUM_ and the link id ID_PC both reuse the point id, so each point gets exactly one link row, to
// idCount.
void addPoint(GridFixture &f, int idPoint, const QString &name, int idCount)
{
    f.exec(QStringLiteral("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_) VALUES (%1, '%2', %1)").arg(idPoint).arg(name));
    f.exec(QStringLiteral("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (%1, %1, %2)").arg(idPoint).arg(idCount));
}

} // namespace

class TestDeviceWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsAndTitles();
    void transformerFamilyCrud_data();
    void transformerFamilyCrud();
    void transformerLookupsAndFlags();
    void transformerPointEditorSearches();
    void usedTypeOrPhaseNotDeleted_data();
    void usedTypeOrPhaseNotDeleted();
    void editCountEditsDevices();
    void editCountRejectedPost();
    void editCountPointStatement();
    void mirroredEditLandsOnBoth();
    void readOnlyOperation_data();
    void readOnlyOperation();
    void delCounterRefusesUsedDevices();
    void realTypeAddAndDelete();
    void pendingChoicesSurviveActivation();
    void menuItemsOpenTheWindows();
    void screenshots();
};

// Checks fixed captions and column titles as stored, with '|' kept inside the titles.
void TestDeviceWindows::captionsAndTitles()
{
    GridFixture f;
    REQUIRE_DB(f);
    TFEditCount ec;
    QCOMPARE(ec.windowTitle(), QString("Изменить параметры устройства"));
    // TFEditCount has 41 columns, so index 40 is the last one.
    QCOMPARE(ec.model->columnCount(), 41);
    QCOMPARE(ec.model->column(0).title, QString("Название|Устройства"));
    QCOMPARE(ec.model->column(13).title, QString("Адреса|ЩИТ|Блоки"));
    QCOMPARE(ec.model->column(40).title, QString("Собранное"));
    QCOMPARE(ec.btExit->text(), QString("Выход     "));
    QCOMPARE(ec.lbNote->text(), TFEditCount::SetupNote);
    // The device grid navigator shows every button except insert and delete.
    QVERIFY(ec.navigator->visibleButtons() == (grid::TDBNavigator::AllButtons & ~grid::TDBNavigator::nbInsert
                                               & ~grid::TDBNavigator::nbDelete));
    TFTrans_Voltage tv;
    QCOMPARE(tv.windowTitle(), QString("Создание, удаление, редактирование трансформаторов напряжения."));
    QStringList titles;
    for (const grid::Column &c : tv.model->columns())
        titles << c.title;
    // All thirteen voltage transformer column titles in order.
    QCOMPARE(titles, (QStringList{"Название|Трансформатора", "Название|Точки учета", "Тип", "Номер|Серийный",
                                  "Номер|Инвентарный", "Фаза", "Год|Выпуска", "Год|Ввода в эксплуатацию",
                                  "Дата поверки", "Коэф-нт транс-ции", "Допустимая нагрузка", "Украден",
                                  "Установлен"}));
    QCOMPARE(TFTypeTrans_Current().windowTitle(), QString("Типы трансформаторов тока."));
    QCOMPARE(TFPhase().model->column(0).title, QString("Возможные фазы трансформаторов"));
    QCOMPARE(TFDelCounter().windowTitle(), QString("Удалить устройство"));
    QCOMPARE(TFEdit_Real_Type().windowTitle(), QString("Создание, редактирование, удаление типов устройств"));
}

void TestDeviceWindows::transformerFamilyCrud_data()
{
    // window is passed to makeWindow, table and key tell checkGridWindowCrud where to look, and
    // textTitle names the column it fills.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("textTitle");
    // The text column filled is the row's name, which is required.
    QTest::newRow("voltage") << "TFTrans_Voltage" << "C_TRANS_VOLTAGE" << "ID_TRANS_VOLTAGE" << "Название|Трансформатора";
    QTest::newRow("current") << "TFTrans_Current" << "C_TRANS_CURRENT" << "ID_TRANS_CURRENT" << "Название|Трансформатора";
    QTest::newRow("voltage types") << "TFTypeTrans_Voltage" << "C_TRANS_VOLTAGE_TYPE" << "ID_TRANS_VOLTAGE_TYPE" << "Название";
    QTest::newRow("current types") << "TFTypeTrans_Current" << "C_TRANS_CURRENT_TYPE" << "ID_TRANS_CURRENT_TYPE" << "Название";
    QTest::newRow("phases") << "TFPhase" << "C_PHASE" << "ID_PHASE" << "Возможные фазы трансформаторов";
}

void TestDeviceWindows::transformerFamilyCrud()
{
    QFETCH(QString, window);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, textTitle);
    GridFixture f;
    REQUIRE_DB(f);
    // checkGridWindowCrud drives the generic create, edit and delete checks on the given table and
    // key.
    auto w = makeWindow(window);
    checkGridWindowCrud(f, *w, table, key, textTitle);
}

void TestDeviceWindows::transformerLookupsAndFlags()
{
    GridFixture f;
    REQUIRE_DB(f);
    // Point 7 has no substation and point 8 has substation '001'. Transformer 90 sits on point 8.
    f.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'A')");
    f.exec("INSERT INTO C_TRANS_CURRENT_TYPE (ID_TRANS_CURRENT_TYPE, NAME) VALUES (4, 'TT-10')");
    f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_) VALUES (7, 'Фидер 7', 1)");
    f.exec("INSERT INTO NAME_CP (CP, NAME) VALUES ('001', 'ПС Северная')");
    f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_, CP) VALUES (8, 'Фидер 8', 2, '001')");
    f.exec("INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_POINT, IS_STOLEN) VALUES (90, 'TT-B', 8, 'F')");
    TFTrans_Current w;
    QVERIFY(w.FormActivate());
    // A point of a substation shows it, read for the row shown alone.
    const int b = w.model->findRow("ID_TRANS_CURRENT", 90);
    QVERIFY(b >= 0);
    // Column 1 shows the point as "name (substation)" when the point has a CP, read for this row
    // alone as the existing comment states.
    QCOMPARE(w.model->index(b, 1).data().toString(), QString("Фидер 8 (ПС Северная)"));
    // insertRecord starts a new row; editRow gives its index in the model.
    QVERIFY(w.grid->insertRecord());
    const int row = w.model->editRow();
    // The new row starts with IS_STOLEN 'F' before anything is typed.
    QCOMPARE(w.model->value(row, "IS_STOLEN").toString(), QString("F"));
    grid::TGridModel &m = *w.model;
    QVERIFY(m.setData(m.index(row, 0), "TT-A"));
    QVERIFY(m.setData(m.index(row, m.columnOfTitle("Название|Точки учета")), 7));
    QVERIFY(m.setData(m.index(row, m.columnOfTitle("Тип")), 4));
    QVERIFY(m.setData(m.index(row, m.columnOfTitle("Фаза")), 1));
    // A check set through CheckStateRole is stored as 'T' in IS_INSTALLED, as the expected row
    // shows.
    QVERIFY(m.setData(m.index(row, m.columnOfTitle("Установлен")), int(Qt::Checked), Qt::CheckStateRole));
    // The date typed as DD.MM.YYYY is stored as a date with time 00:00:00.
    QVERIFY(m.setData(m.index(row, m.columnOfTitle("Дата поверки")), "01.02.2023"));
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT NAME, ID_POINT, ID_TRANS_CURRENT_TYPE, ID_PHASE, IS_INSTALLED, IS_STOLEN, DATE_CONTROL "
                    "FROM C_TRANS_CURRENT WHERE ID_TRANS_CURRENT <> 90"),
             QStringList{"TT-A|7|4|1|T|F|01.02.2023 00:00:00"});
    // After the post, the lookup columns show names: point 7 has no substation and so shows its
    // plain name, type 4 shows "TT-10" and phase 1 shows "A".
    QCOMPARE(m.index(row, 1).data().toString(), QString("Фидер 7"));
    QCOMPARE(m.index(row, 2).data().toString(), QString("TT-10"));
    QCOMPARE(m.index(row, 5).data().toString(), QString("A"));
}

// A million points are never offered whole: the point editor of a row
// lists the points matching the typed name and substation, 200 at most.
void TestDeviceWindows::transformerPointEditorSearches()
{
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("INSERT INTO NAME_CP (CP, NAME) VALUES ('001', 'ПС Северная')");
    f.exec("INSERT INTO NAME_CP (CP, NAME) VALUES ('002', 'ПС Южная')");
    // Points 1 to 250 come from a recursive CTE, all on substation '001'. Points 301 and 302 share
    // the name "Ввод" but sit on different substations, so only the substation tells them apart.
    f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_, CP) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
           "SELECT i, 'Фидер ' || i, i, '001' FROM n");
    f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_, CP) VALUES (301, 'Ввод', 301, '001')");
    f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_, CP) VALUES (302, 'Ввод', 302, '002')");
    f.exec("INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_POINT, IS_STOLEN) VALUES (90, 'TT-B', 8, 'F')");
    TFTrans_Current w;
    w.show();
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    const int pointColumn = m.columnOfTitle("Название|Точки учета");
    auto *delegate = qobject_cast<grid::TGridDelegate *>(w.grid->itemDelegate());
    QVERIFY(delegate);

    // The stored row: its point is chosen, nothing else is read yet.
    const int b = m.findRow("ID_TRANS_CURRENT", 90);
    // Opening the point editor on the stored row: before any search it holds two entries, and the
    // current text is the row's point with its substation.
    w.grid->setCurrentRow(b);
    w.grid->edit(m.index(b, pointColumn));
    auto *editor = qobject_cast<ui::TSearchComboBox *>(delegate->lastEditor.data());
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QString("lookupEditor"));
    QCOMPARE(editor->count(), 2);
    QCOMPARE(editor->currentText(), QString("Фидер 8 (ПС Северная)"));
    QVERIFY(!editor->hasSearched());
    // Opening the list: the first 200 points and "…".
    editor->showPopup();
    // Pictures are taken only when ZOLV_SHOT_DIR is set; the checks below run either way.
    if (const QString dir = qEnvironmentVariable("ZOLV_SHOT_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        editor->view()->scrollToBottom();
        QVERIFY(w.grab().save(QDir(dir).filePath("TFTrans_Current_point.png")));
        QVERIFY(editor->view()->window()->grab().save(QDir(dir).filePath("TFTrans_Current_points.png")));
    }
    editor->hidePopup();
    // The popup with nothing typed lists exactly PointListLimit points. moreListed reports that
    // more exist, since 252 points are stored. Closing the popup leaves the chosen point
    // unchanged.
    QCOMPARE(editor->foundCount(), TTransGridForm::PointListLimit);
    QVERIFY(editor->moreListed());
    QCOMPARE(editor->currentText(), QString("Фидер 8 (ПС Северная)"));
    // The edit of the stored row is dropped before a new row is inserted.
    w.grid->cancelRecord();

    // A new row: the name and the substation find the point.
    QVERIFY(w.grid->insertRecord());
    const int row = m.editRow();
    QVERIFY(m.setData(m.index(row, 0), "TT-A"));
    w.grid->edit(m.index(row, pointColumn));
    editor = qobject_cast<ui::TSearchComboBox *>(delegate->lastEditor.data());
    QVERIFY(editor);
    // Lower-case "ввод (южн" matches the name before the bracket and the substation after it, so
    // only point 302 is found. It sits at index 1; point 301 on the other substation is left out.
    editor->lineEdit()->setText("ввод (южн");
    editor->searchNow();
    QCOMPARE(editor->count(), 2);
    QCOMPARE(editor->itemText(1), QString("Ввод (ПС Южная)"));
    editor->setCurrentIndex(1);
    // commitOpenEditor moves the editor's choice into the model; without it the post would miss
    // the point.
    w.grid->commitOpenEditor();
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_CURRENT WHERE NAME = 'TT-A'"), QStringList{"302"});
    QCOMPARE(m.index(row, pointColumn).data().toString(), QString("Ввод (ПС Южная)"));

    // Only points that exist are taken, checked by key.
    QVERIFY(w.grid->editRecord());
    // A key with no point is refused by setData. Key 250, the last generated point, is accepted
    // and stored.
    QVERIFY(!m.setData(m.index(row, pointColumn), 9999));
    QVERIFY(m.setData(m.index(row, pointColumn), 250));
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT ID_POINT FROM C_TRANS_CURRENT WHERE NAME = 'TT-A'"), QStringList{"250"});
    w.hide();
}

void TestDeviceWindows::usedTypeOrPhaseNotDeleted_data()
{
    // setup holds two statements separated by ';'. named is the text the refusal prompt must
    // contain.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("named");
    QTest::newRow("voltage type") << "TFTypeTrans_Voltage"
        << "INSERT INTO C_TRANS_VOLTAGE_TYPE (ID_TRANS_VOLTAGE_TYPE, NAME) VALUES (1, 'НТМИ');"
           "INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_TRANS_VOLTAGE_TYPE) VALUES (5, 'TN-5', 1)"
        << "трансформатор напряжения \"TN-5\"";
    QTest::newRow("current type") << "TFTypeTrans_Current"
        << "INSERT INTO C_TRANS_CURRENT_TYPE (ID_TRANS_CURRENT_TYPE, NAME) VALUES (1, 'ТЛК');"
           "INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_TRANS_CURRENT_TYPE) VALUES (5, 'TT-5', 1)"
        << "трансформатор тока \"TT-5\"";
    QTest::newRow("phase") << "TFPhase"
        << "INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'C');"
           "INSERT INTO C_TRANS_CURRENT (ID_TRANS_CURRENT, NAME, ID_PHASE) VALUES (5, 'TT-C', 1)"
        << "трансформатор тока \"TT-C\"";
}

void TestDeviceWindows::usedTypeOrPhaseNotDeleted()
{
    QFETCH(QString, window);
    QFETCH(QString, setup);
    QFETCH(QString, named);
    GridFixture f;
    REQUIRE_DB(f);
    // Splitting on ';' works only because no literal in setup contains a semicolon.
    for (const QString &s : setup.split(';'))
        f.exec(s);
    auto w = makeWindow(window);
    QVERIFY(w->FormActivate());
    w->grid->setCurrentRow(0);
    // The single row is the type or phase in use, so the delete is refused, the row stays and the
    // last prompt names the transformer using it.
    QVERIFY(!w->grid->deleteRecord());
    QVERIFY2(f.prompts.shown.last().text.contains(named), qPrintable(f.prompts.shown.last().text));
    QCOMPARE(w->model->rowCount(), 1);
    // Once unused it goes.
    f.exec("DELETE FROM C_TRANS_VOLTAGE");
    f.exec("DELETE FROM C_TRANS_CURRENT");
    QVERIFY(w->grid->deleteRecord());
    QCOMPARE(w->model->rowCount(), 0);
}

void TestDeviceWindows::editCountEditsDevices()
{
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("INSERT INTO C_COUNT_TYPE (ID_COUNT_TYPE, NAME) VALUES (3, 'v3.1')");
    addDevice(f, 1, "Счетчик Б", 104, "PASSWORD_='rd-secret'");
    addDevice(f, 2, "Счетчик А", 2);
    addPoint(f, 10, "Ввод 1", 1);
    TFEditCount w;
    // MainWindowStatement orders by NAME, as menuItemsOpenTheWindows shows, so "Счетчик А" with id
    // 2 comes first.
    w.setStatement(TFEditCount::MainWindowStatement);
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.index(0, 0).data().toString(), QString("Счетчик А"));   // by name
    const int b = m.findRow("ID_COUNT", 1);
    QCOMPARE(m.index(b, 1).data().toString(), QString("Ввод 1"));     // point, read-only
    QVERIFY(!(m.flags(m.index(b, 1)) & Qt::ItemIsEditable));
    // Device 1 has real type 104, shown as the text "IEC 60870-5-104".
    QCOMPARE(m.index(b, 3).data().toString(), QString("IEC 60870-5-104"));
    const int pw = m.columnOfTitle("Пароль|на чтение");
    // The password column shows grid::MaskedPassword, and even the edit role does not carry the
    // stored value.
    QCOMPARE(m.index(b, pw).data().toString(), grid::MaskedPassword);
    QVERIFY(!m.index(b, pw).data(Qt::EditRole).toString().contains("rd-secret"));
    // The model allows neither inserting nor deleting devices.
    QVERIFY(!w.grid->insertRecord());
    QVERIFY(!m.canDelete());
    // Version, type, password and a date in one post.
    QVERIFY(m.setData(m.index(b, 2), 3));
    QVERIFY(m.setData(m.index(b, 3), 2));
    QVERIFY(m.setData(m.index(b, pw), "new-pw"));
    QVERIFY(m.setData(m.index(b, m.columnOfTitle("Дата установки")), "15.06.2020"));
    // The T1 timeout typed as "12.5" is stored as 12.5.
    QVERIFY(m.setData(m.index(b, m.columnOfTitle("Тайм-ауты в сек-IEC104|T1")), "12.5"));
    QVERIFY(w.grid->postRecord());
    QCOMPARE(f.rows("SELECT ID_COUNT_TYPE, ID_COUNT_REAL_TYPE, PASSWORD_, DATE_INSTALL, T1 FROM C_COUNTS WHERE ID_COUNT = 1"),
             QStringList{"3|2|new-pw|15.06.2020 00:00:00|12.5"});
    QCOMPARE(m.index(b, pw).data().toString(), grid::MaskedPassword);
    // Printing leaves the password out.
    QStringList texts;
    // printer.trace collects every text printed. The checks then find a device name but neither
    // the new password nor the mask.
    grid::TGridPrinter printer;
    printer.trace = &texts;
    QTemporaryDir dir;
    QPrinter out(QPrinter::HighResolution);
    out.setOutputFormat(QPrinter::PdfFormat);
    out.setOutputFileName(QDir(dir.path()).filePath("devices.pdf"));
    QVERIFY(printer.Print(w.grid, &out) >= 1);
    QVERIFY(texts.contains("Счетчик А"));
    QVERIFY(!texts.join(' ').contains("new-pw"));
    QVERIFY(!texts.contains(grid::MaskedPassword));
}

void TestDeviceWindows::editCountRejectedPost()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "A");
    addDevice(f, 2, "B");
    TFEditCount w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    QVERIFY(m.setData(m.index(0, 0), "A2"));
    // Row 0 is moved to key 2, which device B already has. The post must fail and leave the row in
    // edit. The error prompt details hold the UPDATE with WHERE ID_COUNT = :W1, and both names
    // stay as they were.
    m.setValue(0, "ID_COUNT", 2);   // the key of another device
    QVERIFY(!w.grid->postRecord());
    QVERIFY(m.isEditing());
    QCOMPARE(f.prompts.shown.last().kind, QString("error"));
    QVERIFY(f.prompts.shown.last().details.startsWith("UPDATE C_COUNTS"));
    QVERIFY(f.prompts.shown.last().details.contains("WHERE ID_COUNT = :W1"));
    QCOMPARE(f.rows("SELECT NAME FROM C_COUNTS ORDER BY ID_COUNT"), (QStringList{"A", "B"}));
    // After cancelling the edit, a refresh still succeeds.
    w.grid->cancelRecord();
    QVERIFY(w.grid->refreshData());
}

void TestDeviceWindows::editCountPointStatement()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "A");
    addDevice(f, 2, "B");
    addDevice(f, 3, "C");
    TFEditCount w;
    // The ids appear in the IN list in the order given, 3 then 1. The order by clause still
    // returns device 1 before device 3, and device 2 is left out.
    QCOMPARE(TFEditCount::PointStatement({3, 1}),
             TFEditCount::SelectList + "\r\nwhere c_counts.ID_COUNT in(3,1)\r\norder by ID_COUNT");
    // SelectList names its columns explicitly, with no "*" and without PASSWORD_W.
    QVERIFY(!TFEditCount::SelectList.contains("PASSWORD_W"));
    QVERIFY(!TFEditCount::SelectList.contains("*"));
    w.setStatement(TFEditCount::PointStatement({3, 1}));
    QVERIFY(w.FormActivate());
    QCOMPARE(w.model->rowCount(), 2);
    QCOMPARE(w.model->value(0, "ID_COUNT").toInt(), 1);
    QCOMPARE(w.model->value(1, "ID_COUNT").toInt(), 3);
}

void TestDeviceWindows::mirroredEditLandsOnBoth()
{
    // GridFixture(true) turns mirroring on, and MirrorWrites is checked before and after the edits
    // so no step turns it off.
    GridFixture f(true);
    REQUIRE_DB(f);
    QVERIFY(MirrorWrites);
    f.execBoth("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'A')");
    f.execBoth("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (2, 'B')");
    TFPhase w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    QVERIFY(m.setData(m.index(m.findRow("ID_PHASE", 2), 0), "B2"));
    QVERIFY(w.grid->postRecord());
    // An edit, an insert and a delete on C_PHASE. The new phase gets id 3 and phase 1 goes, so
    // both servers must hold 2|B2 and 3|C.
    QVERIFY(w.grid->insertRecord());
    QVERIFY(m.setData(m.index(m.editRow(), 0), "C"));
    QVERIFY(w.grid->postRecord());
    w.grid->setCurrentRow(m.findRow("ID_PHASE", 1));
    QVERIFY(w.grid->deleteRecord());
    const QStringList expected{"2|B2", "3|C"};
    QCOMPARE(f.rows("SELECT ID_PHASE, PHASE FROM C_PHASE ORDER BY ID_PHASE"), expected);
    QCOMPARE(f.reserveRows("SELECT ID_PHASE, PHASE FROM C_PHASE ORDER BY ID_PHASE"), expected);
    QVERIFY(MirrorWrites);
    // Devices: the password edit reaches both servers on the same row.
    f.execBoth("INSERT INTO C_COUNTS (ID_COUNT, NAME) VALUES (1, 'A')");
    f.execBoth("INSERT INTO C_COUNTS (ID_COUNT, NAME) VALUES (2, 'B')");
    TFEditCount ec;
    QVERIFY(ec.FormActivate());
    // Grid row 1 is device 2. The new install place must reach both servers, while device 1 keeps
    // a null place.
    QVERIFY(ec.model->setData(ec.model->index(1, ec.model->columnOfTitle("Место установки")), "щит 2"));
    QVERIFY(ec.grid->postRecord());
    const QStringList dev{"1|<null>", "2|щит 2"};
    QCOMPARE(f.rows("SELECT ID_COUNT, INSTALL_PLEACE FROM C_COUNTS ORDER BY ID_COUNT"), dev);
    QCOMPARE(f.reserveRows("SELECT ID_COUNT, INSTALL_PLEACE FROM C_COUNTS ORDER BY ID_COUNT"), dev);
}

void TestDeviceWindows::readOnlyOperation_data()
{
    // ro is passed to the fixture and right says whether the configuration right is granted.
    // WriteEnabled is true only when ro is 0, so the second row keeps server writes on and lacks
    // only the right.
    QTest::addColumn<int>("ro");
    QTest::addColumn<bool>("right");
    QTest::newRow("server read only") << 5 << true;
    QTest::newRow("no configuration right") << 0 << false;
}

void TestDeviceWindows::readOnlyOperation()
{
    QFETCH(int, ro);
    QFETCH(bool, right);
    GridFixture f(false, ro, right);
    REQUIRE_DB(f);
    QCOMPARE(WriteEnabled, ro == 0);
    f.db.session().logOn();   // write the seed row past the read-only wrappers
    f.db.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'A')");
    f.db.session().commit();
    TFPhase w;
    QVERIFY(w.FormActivate());
    grid::TGridModel &m = *w.model;
    QCOMPARE(m.rowCount(), 1);
    // In both cases the model is read-only: no editable flag, setData refused, insert and delete
    // refused, insert and edit buttons disabled, and the seeded row unchanged.
    QVERIFY(m.isReadOnly());
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!m.setData(m.index(0, 0), "Z"));
    QVERIFY(!w.grid->insertRecord());
    QVERIFY(!w.grid->deleteRecord());
    QVERIFY(!w.navigator->button(grid::TDBNavigator::nbInsert)->isEnabled());
    QVERIFY(!w.navigator->button(grid::TDBNavigator::nbEdit)->isEnabled());
    QCOMPARE(f.rows("SELECT PHASE FROM C_PHASE"), QStringList{"A"});
}

void TestDeviceWindows::delCounterRefusesUsedDevices()
{
    GridFixture f;
    REQUIRE_DB(f);
    // Device 1 is on point 10, device 2 is free and device 3 is the source of a RETR_ASDU row.
    addDevice(f, 1, "В точке");
    addDevice(f, 2, "Свободный");
    addDevice(f, 3, "Ретранслятор");
    addPoint(f, 10, "Ввод 1", 1);
    f.exec("INSERT INTO RETR_ASDU (ID_COUNT_FROM, ASDU_FROM, ID_COUNT_TO, ASDU_TO) VALUES (3, 1, 1, 2)");
    TFDelCounter w;
    QVERIFY(w.FormActivate());
    QCOMPARE(w.ListView1->topLevelItemCount(), 3);
    // A device in no point is drawn blue, one in a point black.
    QCOMPARE(w.itemOf(2)->foreground(1).color(), QColor(0, 0, 255));   // in no point: blue
    QCOMPARE(w.itemOf(1)->foreground(1).color(), QColor(Qt::black));
    for (int id : {1, 2, 3})
        w.itemOf(id)->setCheckState(0, Qt::Unchecked);
    w.btApplyClick();
    // With all three unchecked, only device 2 is deleted. Device 1 gets the point message and
    // device 3 a message mentioning ASDU retransmission.
    QCOMPARE(f.rows("SELECT ID_COUNT FROM C_COUNTS ORDER BY ID_COUNT"), (QStringList{"1", "3"}));
    const QStringList texts = f.shownTexts();
    QVERIFY(texts.contains(QStringLiteral("message:Не могу удалить В точке, так как cчетчик принадлежит точке учета\r"
                                          "Счетчик - Ввод 1. Удалите счетчик с точки учета!")));
    QVERIFY2(texts.filter("Ретранслятор").join("").contains("ретрансляция ASDU"), qPrintable(texts.join('\n')));
    // The list is reloaded after apply, so two items remain and nothing is pending.
    QCOMPARE(w.ListView1->topLevelItemCount(), 2);   // reloaded, all checked again
    QVERIFY(!w.hasPendingChanges());
}

void TestDeviceWindows::realTypeAddAndDelete()
{
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("DELETE FROM C_COUNT_REAL_TYPE");
    TFEdit_Real_Type w;
    QVERIFY(w.FormActivate());
    // Add stays disabled until a name is typed.
    QVERIFY(!w.btAdd->isEnabled());
    w.EName->setText("Д'Арт 9");   // a quote inside the name: bound, not spliced
    QVERIFY(w.btAdd->isEnabled());
    w.btAddClick();
    // The confirmation prompt quotes the name, and the first type in an empty table gets id 1.
    // After adding, the name field is cleared; the second type gets id 2.
    QCOMPARE(f.prompts.shown.first().text, QString("Добавить новый тип для счетчиков Д'Арт 9 ?"));
    QCOMPARE(f.rows("SELECT ID_COUNT_REAL_TYPE, NAME FROM C_COUNT_REAL_TYPE"), QStringList{"1|Д'Арт 9"});
    QVERIFY(w.EName->text().isEmpty());
    w.EName->setText("Второй");
    w.btAddClick();
    QCOMPARE(f.rows("SELECT ID_COUNT_REAL_TYPE FROM C_COUNT_REAL_TYPE ORDER BY 1"), (QStringList{"1", "2"}));
    // Eleven devices of type 1: the warning names the first nine by name.
    for (int i = 11; i >= 1; --i)
        addDevice(f, i, QStringLiteral("Dev%1").arg(i, 2, 10, QLatin1Char('0')), 1);
    QCOMPARE(TFEdit_Real_Type::FindTypeDevices(1), QString("Dev01,Dev02,Dev03,Dev04,Dev05,Dev06,Dev07,Dev08,Dev09"));
    QVERIFY(w.FormActivate());
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
        w.ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    f.prompts.shown.clear();
    // Both types are unchecked. Type 1 is refused with one message naming its devices. Type 2 is
    // deleted without any other prompt being recorded, so only "Д'Арт 9" remains.
    w.btApplyClick();
    QCOMPARE(f.shownTexts(), QStringList{QStringLiteral(
        "message:Не могу удалить Д'Арт 9, так как есть счетчики данного типа\rСчетчик - "
        "Dev01,Dev02,Dev03,Dev04,Dev05,Dev06,Dev07,Dev08,Dev09. Удалите сначала счетчики!")});
    QCOMPARE(f.rows("SELECT NAME FROM C_COUNT_REAL_TYPE"), QStringList{"Д'Арт 9"});
}

void TestDeviceWindows::pendingChoicesSurviveActivation()
{
    GridFixture f;
    REQUIRE_DB(f);
    addDevice(f, 1, "A");
    TFDelCounter d;
    QVERIFY(d.FormActivate());
    d.itemOf(1)->setCheckState(0, Qt::Unchecked);
    // FormActivate returns false and reloads nothing while a choice is pending: an unchecked
    // device, a typed type name or a grid row in edit. It returns true once nothing is pending and
    // the rows are read again.
    QVERIFY(!d.FormActivate());
    QCOMPARE(d.itemOf(1)->checkState(0), Qt::Unchecked);
    TFEdit_Real_Type t;
    QVERIFY(t.FormActivate());
    t.EName->setText("typed");
    QVERIFY(!t.FormActivate());
    QCOMPARE(t.EName->text(), QString("typed"));
    // A grid row in edit survives an activation; without one the rows are read again.
    f.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'A')");
    TFPhase p;
    QVERIFY(p.FormActivate());
    QVERIFY(p.model->setData(p.model->index(0, 0), "A-edit"));
    QVERIFY(!p.FormActivate());
    QCOMPARE(p.model->index(0, 0).data().toString(), QString("A-edit"));
    QVERIFY(p.grid->postRecord());
    f.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (2, 'B')");
    QVERIFY(p.FormActivate());
    QCOMPARE(p.model->rowCount(), 2);
}

void TestDeviceWindows::menuItemsOpenTheWindows()
{
    GridFixture f;
    REQUIRE_DB(f);
    // Both window sets are registered before the main window is built. Each listed action must
    // then exist and be enabled.
    devices::registerWindows();
    comm::registerWindows();
    structure::TFolv w(nullptr);
    for (const char *name : {"miEditCounts", "miDeleteCount", "miCountTypes", "miTransVoltage", "miTransCurrent",
                             "miTransVoltageTypes", "miTransCurrentTypes", "miPhases", "miTimeouts", "miTimeParams",
                             "miStandby", "miRetrAsdu", "miDirections", "miCreatePoint", "miCreateCount", "miCreateVersion",
                             "miCreateVersionParam", "miEditVersion", "miEditVersionParams", "miDeleteVersion",
                             "miDeleteVersionParam"}) {
        QAction *a = w.action(QString::fromLatin1(name));
        QVERIFY2(a, name);
        QVERIFY2(a->isEnabled(), name);
    }
    // The kept device window gets the main window's statement.
    TFEditCount *ec = devices::editCountWindow(&w);
    // editCountWindow returns the same window on a second call for the same main window.
    QCOMPARE(devices::editCountWindow(&w), ec);
    ec->setStatement(TFEditCount::MainWindowStatement);
    // The main window statement is SelectList followed by " order by NAME".
    QCOMPARE(ec->model->sql(), TFEditCount::SelectList + " order by NAME");
}

// With ZOLV_SHOT_DIR set, pictures of two windows for a look at the layout.
void TestDeviceWindows::screenshots()
{
    const QString dir = qEnvironmentVariable("ZOLV_SHOT_DIR");
    // The test is skipped, not failed, when no picture directory is given.
    if (dir.isEmpty())
        QSKIP("ZOLV_SHOT_DIR not set");
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (1, 'A')");
    f.exec("INSERT INTO C_PHASE (ID_PHASE, PHASE) VALUES (2, 'B')");
    f.exec("INSERT INTO C_TRANS_VOLTAGE_TYPE (ID_TRANS_VOLTAGE_TYPE, NAME) VALUES (1, 'НАМИ-10')");
    // Each of six points gets a voltage transformer and a device linked to it. The phase
    // alternates (i=1 gives 2, i=2 gives 1), IS_INSTALLED is 'F' for i = 3 and 6, and devices with
    // odd ids get type 104, even ids type 2.
    for (int i = 1; i <= 6; ++i) {
        f.exec(QStringLiteral("INSERT INTO C_POINTS (ID_POINT, NAME, NUM_) VALUES (%1, 'Фидер %1', %1)").arg(i));
        f.exec(QStringLiteral("INSERT INTO C_TRANS_VOLTAGE (ID_TRANS_VOLTAGE, NAME, ID_POINT, ID_TRANS_VOLTAGE_TYPE, ID_PHASE, "
                              "NUMBER_SERIAL, NUMBER_ACCESSION, DATE_CONTROL, FACTORTRANSFORMATION, MAX_LOAD, IS_STOLEN, IS_INSTALLED) "
                              "VALUES (%1, 'ТН-%1', %1, 1, %2, 'SN-00%1', 100%1, TO_DATE('1%1.04.2022','DD.MM.YYYY'), 100, 75.5, 'F', '%3')")
                   .arg(i).arg(1 + i % 2).arg(i % 3 ? "T" : "F"));
        addDevice(f, i, QStringLiteral("Счетчик %1").arg(i), i % 2 ? 104 : 2, QStringLiteral("PASSWORD_='pw%1'").arg(i));
        f.exec(QStringLiteral("INSERT INTO C_POINTS_COUNTS (ID_PC, ID_POINT, ID_COUNT) VALUES (%1, %1, %1)").arg(i));
    }
    TFTrans_Voltage tv;
    tv.resize(1100, 360);
    tv.show();
    QVERIFY(tv.FormActivate());
    tv.grid->setCurrentRow(1);
    // An unposted edit is left on row 1 so that it shows in the picture.
    tv.model->setData(tv.model->index(1, 0), "ТН-2 (правка)");
    QCoreApplication::processEvents();
    QVERIFY(tv.grab().save(QDir(dir).filePath("TFTrans_Voltage.png")));
    TFEditCount ec;
    ec.resize(1100, 380);
    ec.show();
    QVERIFY(ec.FormActivate());
    QCoreApplication::processEvents();
    QVERIFY(ec.grab().save(QDir(dir).filePath("TFEditCount.png")));
    TFDelCounter dc;
    // The links with ID_PC 4 to 6 move to device 1, so devices 4, 5 and 6 belong to no point and
    // are drawn blue. Device 5 is then unchecked.
    f.exec("UPDATE C_POINTS_COUNTS SET ID_COUNT = 1 WHERE ID_PC > 3");
    dc.show();
    QVERIFY(dc.FormActivate());
    dc.itemOf(5)->setCheckState(0, Qt::Unchecked);
    QCoreApplication::processEvents();
    QVERIFY(dc.grab().save(QDir(dir).filePath("TFDelCounter.png")));
    TFEdit_Real_Type rt;
    rt.show();
    QVERIFY(rt.FormActivate());
    rt.EName->setText("Новый тип");
    QCoreApplication::processEvents();
    QVERIFY(rt.grab().save(QDir(dir).filePath("TFEdit_Real_Type.png")));
}

QTEST_MAIN(TestDeviceWindows)
#include "tst_devicewindows.moc"
