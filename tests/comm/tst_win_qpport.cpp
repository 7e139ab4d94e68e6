// The polling points and ports window on an embedded database: ports added
// and their parameters edited through the serial and TCP/IP dialogs, modem
// dialogues of links, refused addresses, a failing port-kind query, and
// read-only operation without the configuration right.

#include "comm/win_portdialogs.h"
#include "comm/win_qpport.h"
#include "comm/windows.h"
#include "support/gridtestfixture.h"
#include "structure/folv.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

using comm::SerialPortSettings;

namespace {

// Returns the model's column titles in column order.
QStringList titles(const grid::TGridModel &m)
{
    QStringList t;
    for (const grid::Column &c : m.columns())
        t << c.title;
    return t;
}

// Inserts a port row through the grid and returns its row after the reload.
int addPort(TFQP_Port &w, int kind, const QString &param = {})
{
    // Returns -1 when the grid refuses the insert, for example when it is read-only.
    if (!w.gPort->insertRecord())
        return -1;
    const int row = w.qPort->editRow();
    w.qPort->setValue(row, "ID_PORT_TYPE", kind);
    if (!param.isEmpty())
        w.qPort->setValue(row, "PORT_PARAM", param);
    // The new key is read before the post, because the reload that follows can move the row.
    const QVariant id = w.qPort->value(row, "ID_PORT");
    if (!w.gPort->postRecord())
        return -1;
    QCoreApplication::processEvents();   // the window reads everything again
    // The row is found again by its key, since reading the window again can change row positions.
    const int found = w.qPort->findRow("ID_PORT", id);
    w.gPort->setCurrentRow(found);
    return found;
}

// Does nothing unless ZOLV_SHOTS names a directory, so normal runs never show a window. Otherwise
// it shows the widget, lets it lay out, saves a PNG under the given name and hides it again.
void shoot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
    if (dir.isEmpty())
        return;
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name));
    w.hide();
}

} // namespace

// Each slot builds its own fixture and window; data-driven slots run once per row of their _data
// function.
class TestWinQpPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captions();
    void serialDialogParse_data();
    void serialDialogParse();
    void addPortAndEditSerial();
    void tcpAddresses_data();
    void tcpAddresses();
    void unchangedParamsNotPosted();
    void modemDialogueOfLinks();
    void failingPortKindQuery();
    void readOnlyWithoutRight();
    void registration();
};

void TestWinQpPort::captions()
{
    GridFixture f;
    REQUIRE_DB(f);
    TFQP_Port w;
    QCOMPARE(w.windowTitle(), QString("Настройка точек опроса и портов"));
    // The trailing spaces in the button caption are part of the expected text.
    QCOMPARE(w.btExit->text(), QString("Выход     "));
    QCOMPARE(w.findChild<QGroupBox *>("gbQP_Port")->title(), QString("Настройка точек опроса"));
    QCOMPARE(w.findChild<QGroupBox *>("gbPort")->title(), QString("Настройка коммуникаций (портов)"));
    QCOMPARE(w.findChild<QGroupBox *>("gbQuestionPoint")->title(), QString("Редактировать точку  опроса"));
    QCOMPARE(titles(*w.qQP_Port),
             (QStringList{"Точка опроса|№", "Точка опроса|Название", "Количество повторов при сбое",
                          "Порт доступа к точке опроса", "Повторить при сбое (в сек)", "Основной=1|Резервный=0 ",
                          "Доп. время ожидания ответа (млс)", "Дополнительные параметры порта|Параметр 1",
                          "Дополнительные параметры порта|Параметр 2"}));
    QCOMPARE(titles(*w.qPort), (QStringList{"Название соединения", "Параметры порта", "№ СППД", "№ порта"}));
    QCOMPARE(titles(*w.qQuestionPoint), (QStringList{"Название точки учета", "№ п/п"}));
    QStringList hints;
    // Navigator buttons are bit flags from nbFirst to nbRefresh, so doubling b visits each of the
    // ten buttons in order.
    for (int b = grid::TDBNavigator::nbFirst; b <= grid::TDBNavigator::nbRefresh; b <<= 1)
        hints << w.nvPort->button(grid::TDBNavigator::Button(b))->toolTip();
    QCOMPARE(hints, (QStringList{"В начало", "Предыдущее", "Следующее", "В конец", "Добавить", "Удалить",
                                 "Редактировать", "Принять Изменения", "Отменить Изменения", "Обновить"}));
    // The parameters column is read-only, so port text changes only through the dialogs.
    QVERIFY(w.qPort->column(w.qPort->columnOfTitle("Параметры порта")).readOnly);

    comm::TSelectCom *s = comm::SelectCom();
    QCOMPARE(s->windowTitle(), QString("Настройки RS232"));
    QCOMPARE(s->rgSpeed->title(), QString(" Скорость "));
    QCOMPARE(s->rgParity->items(), (QStringList{"Нет       (None)", "Нечет   (Odd)", "Чет       (Even)",
                                                "Маркер(Mark)", "Пробел(Space)"}));
    QCOMPARE(comm::FSelectTCP()->windowTitle(), QString("Настройка TCP/IP."));
    QCOMPARE(comm::FSelectTCP()->btCancel->text(), QString("Отмена"));
    QCOMPARE(comm::FModemRingSetting()->windowTitle(),
             QString("Настройка модемного соединения с устройством (модем по дозвону)"));
}

// The stored text is "~"-separated: port, rate, data bits, parity letter, then three indexes. For
// example, "5~57600~7~O~2~1~1" gives port 5, data bits index 2, parity index 1 and stop index 2.
// An empty string gives the defaults and builds "1~9600~8~N~2~0~0". An unknown rate selects no
// rate, and rebuilding writes 9600.
void TestWinQpPort::serialDialogParse_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("rateCaption");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stop");
    QTest::addColumn<QString>("built");
    QTest::newRow("all fields") << "5~57600~7~O~2~1~1" << 5 << "  57600" << 2 << 1 << 2 << "5~57600~7~O~2~1~1";
    QTest::newRow("empty") << "" << 1 << "    9600" << 3 << 0 << 2 << "1~9600~8~N~2~0~0";
    QTest::newRow("56000") << "2~56000~8~E~0~0~0" << 2 << "  56000" << 3 << 2 << 0 << "2~56000~8~E~0~0~0";
    QTest::newRow("115200") << "3~115200~8~S~1~0~0" << 3 << "115200" << 3 << 4 << 1 << "3~115200~8~S~1~0~0";
    QTest::newRow("unknown rate") << "4~12345~8~N~0~0~0" << 4 << "" << 3 << 0 << 0 << "4~9600~8~N~0~0~0";
}

void TestWinQpPort::serialDialogParse()
{
    QFETCH(QString, stored);
    QFETCH(int, port);
    QFETCH(QString, rateCaption);
    QFETCH(int, bits);
    QFETCH(int, parity);
    QFETCH(int, stop);
    QFETCH(QString, built);
    comm::TSelectCom d;
    // The port list is fixed so the check does not depend on the machine's serial ports. Each
    // entry gives a device path and a label, and {"\\Device\\Serial1","COM5"} is expected to show
    // as "COM 5 : Serial1".
    d.portSource = [] { return QList<comm::SerialPortEntry>{{"\\Device\\Serial0", "COM3"}, {"\\Device\\Serial1", "COM5"}}; };
    d.ParsePortParam(stored);
    QCOMPARE(d.sePortNumber->value(), port);
    const int rate = d.rgSpeed->itemIndex();
    // A negative index means no rate button is selected, which is the case for an unknown rate.
    QCOMPARE(rate < 0 ? QString() : d.rgSpeed->items().at(rate), rateCaption);
    QCOMPARE(d.rgDataBits->itemIndex(), bits);
    QCOMPARE(d.rgParity->itemIndex(), parity);
    QCOMPARE(d.rgStopBits->itemIndex(), stop);
    QCOMPARE(d.BuildPortParam(), built);
    // The port list shows the labels; the port of the string is selected when listed.
    QCOMPARE(d.lbPorts->count(), 2);
    QCOMPARE(d.lbPorts->item(1)->text(), QString("COM 5 : Serial1"));
    // Port 5 selects row 1 and port 3 selects row 0; any other port selects nothing.
    QCOMPARE(d.lbPorts->currentRow(), port == 5 ? 1 : port == 3 ? 0 : -1);
}

void TestWinQpPort::addPortAndEditSerial()
{
    GridFixture f;
    REQUIRE_DB(f);
    // The table is emptied so the first added port gets the number 1.
    f.exec("DELETE FROM C_PORT");
    TFQP_Port w;
    QVERIFY(w.FormActivate());
    // Kind 1 is the kind that opens the serial dialog here.
    const int row = addPort(w, 1);
    QVERIFY2(row >= 0, qPrintable(f.shownTexts().join('\n')));
    QCOMPARE(f.rows("SELECT ID_PORT, ID_PORT_TYPE FROM C_PORT"), QStringList{"1|1"});
    QVERIFY(w.btPortParam->isEnabled());

    SerialPortSettings wanted;
    wanted.portNumber = 7;
    wanted.rateIndex = 11;        // 57600
    wanted.dataBitsIndex = 2;     // 7 bits
    wanted.parityIndex = 1;       // odd
    wanted.stopBitsIndex = 1;
    wanted.swHandshakeIndex = 1;
    wanted.hwHandshakeIndex = 1;
    int shown = 0;
    // The dialog is rejected unless it is the serial dialog opened on the defaults. Otherwise
    // every field is set from wanted and OK is pressed.
    w.runModal = [&](QDialog &dlg) {
        ++shown;
        auto *d = qobject_cast<comm::TSelectCom *>(&dlg);
        if (!d)
            return int(QDialog::Rejected);
        // Opened on the defaults of an empty string.
        if (d->rgSpeed->itemIndex() != 6 || d->rgStopBits->itemIndex() != 2)
            return int(QDialog::Rejected);
        d->sePortNumber->setValue(wanted.portNumber);
        d->rgSpeed->setItemIndex(wanted.rateIndex);
        d->rgDataBits->setItemIndex(wanted.dataBitsIndex);
        d->rgParity->setItemIndex(wanted.parityIndex);
        d->rgStopBits->setItemIndex(wanted.stopBitsIndex);
        d->rgSwHandshaking->setItemIndex(wanted.swHandshakeIndex);
        d->rgHwHandshaking->setItemIndex(wanted.hwHandshakeIndex);
        d->btOk->click();
        return d->result();
    };
    w.btPortParam->click();
    QCOMPARE(shown, 1);
    // wanted builds the same "~" text the dialog writes, so the expected column value comes from
    // one place.
    QCOMPARE(wanted.BuildPortParam(), QString("7~57600~7~O~1~1~1"));
    QCOMPARE(f.rows("SELECT PORT_PARAM FROM C_PORT WHERE ID_PORT = 1"), QStringList{wanted.BuildPortParam()});
    QVERIFY(!f.base->ADatabase.inTransaction());
    QCoreApplication::processEvents();
    // The link grid's port list knows the new text.
    QCOMPARE(w.qQP_Port->column(w.qQP_Port->columnOfTitle("Порт доступа к точке опроса")).lookup->nameOf(1),
             wanted.BuildPortParam());

    // A second port takes the next number; a kind without an editor shows nothing.
    const int other = addPort(w, 99);
    QVERIFY(other >= 0);
    QCOMPARE(w.qPort->value(other, "ID_PORT").toInt(), 2);
    w.btPortParam->click();
    QCOMPARE(shown, 1);

    // Pictures of the window and the serial dialog.
    w.gPort->setCurrentRow(w.qPort->findRow("ID_PORT", 1));
    shoot(w, "qpport_window.png");
    comm::SelectCom()->ParsePortParam(wanted.BuildPortParam());
    shoot(*comm::SelectCom(), "qpport_serial.png");
    comm::FSelectTCP()->ParseTcpParam("77~10.0.0.1~2404~10.0.0.2", true);
    shoot(*comm::FSelectTCP(), "qpport_tcp.png");
    shoot(*comm::FModemRingSetting(), "qpport_modem.png");
}

// Kind 4 requires a host, while kinds 6 and 7 accept an empty one. An octet of four digits is
// refused, but 999 passes. The optional main local address becomes a fourth field, is dropped when
// blank, and a partial address is refused.
void TestWinQpPort::tcpAddresses_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("mainLocal");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("stored");
    QTest::newRow("kind 4, address") << 4 << "10.1.2.3" << "" << true << "77~10.1.2.3~2404";
    QTest::newRow("kind 4, empty host") << 4 << "" << "" << false << "";
    QTest::newRow("kind 6, empty host") << 6 << "" << "" << true << "77~~2404";
    QTest::newRow("kind 7, empty host") << 7 << "" << "" << true << "77~~2404";
    QTest::newRow("four digits") << 4 << "192.168.1.1000" << "" << false << "";
    QTest::newRow("above 255 passes") << 4 << "999.1.1.1" << "" << true << "77~999.1.1.1~2404";
    QTest::newRow("bad main local") << 4 << "10.1.2.3" << "10.1.x.3" << false << "";
    QTest::newRow("main local") << 4 << "10.1.2.3" << "10.1.2.4" << true << "77~10.1.2.3~2404~10.1.2.4";
    QTest::newRow("blank main local not stored") << 6 << "" << "   " << true << "77~~2404";
    QTest::newRow("partial main local refused") << 6 << "" << "1.2" << false << "";
}

void TestWinQpPort::tcpAddresses()
{
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(QString, mainLocal);
    QFETCH(bool, okEnabled);
    QFETCH(QString, stored);
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("DELETE FROM C_PORT");
    TFQP_Port w;
    QVERIFY(w.FormActivate());
    // The starting text differs from every expected result, so a refused dialog is seen to leave
    // it unchanged.
    QVERIFY(addPort(w, kind, "50~1.1.1.1~2000") >= 0);
    // The flag starts opposite to the expected value, so the check fails if the dialog never runs.
    bool enabled = !okEnabled;
    w.runModal = [&](QDialog &dlg) {
        auto *d = qobject_cast<comm::TFSelectTCP *>(&dlg);
        if (!d)
            return int(QDialog::Rejected);
        d->seReadTimeout->setValue(77);
        d->sePort->setValue(2404);
        d->edHost->setText(host);
        d->edMainLocal->setText(mainLocal);
        // The reserve local address is cleared so only the main local address is tested.
        d->edReserveLocal->clear();
        enabled = d->btOk->isEnabled();
        d->btOk->click();   // does nothing while disabled
        return d->result();
    };
    // The result is reset first so a disabled OK cannot return an Accepted left over from an
    // earlier data row.
    comm::FSelectTCP()->setResult(QDialog::Rejected);
    w.btPortParam->click();
    QCOMPARE(enabled, okEnabled);
    // When OK is disabled, the port keeps its starting text.
    const QString expected = okEnabled ? stored : QString("50~1.1.1.1~2000");
    QCOMPARE(f.rows("SELECT PORT_PARAM FROM C_PORT"), QStringList{expected});
}

void TestWinQpPort::unchangedParamsNotPosted()
{
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("DELETE FROM C_PORT");
    // The port starts with the same text as the "all fields" parse case and with ID_SRV_PPD 1.
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM, ID_SRV_PPD) VALUES (1, 1, '5~57600~7~O~2~1~1', 1)");
    TFQP_Port w;
    QVERIFY(w.FormActivate());
    w.gPort->setCurrentRow(0);
    // Changed by another user meanwhile: a post would write the stale text back.
    f.exec("UPDATE C_PORT SET ID_SRV_PPD = 2");
    int shown = 0;
    w.runModal = [&](QDialog &dlg) {
        ++shown;
        auto *d = qobject_cast<comm::TSelectCom *>(&dlg);
        // The dialog must show the stored text unchanged, and OK is pressed without any edit.
        if (!d || d->BuildPortParam() != "5~57600~7~O~2~1~1")
            return int(QDialog::Rejected);
        d->btOk->click();
        return d->result();
    };
    w.btPortParam->click();
    QCOMPARE(shown, 1);
    // The grid stays in browse mode, so nothing was posted, and the other user's ID_SRV_PPD of 2
    // survives.
    QCOMPARE(w.qPort->state(), grid::TGridModel::State::Browse);
    QCOMPARE(f.rows("SELECT PORT_PARAM, ID_SRV_PPD FROM C_PORT"), QStringList{"5~57600~7~O~2~1~1|2"});
}

void TestWinQpPort::modemDialogueOfLinks()
{
    GridFixture f;
    REQUIRE_DB(f);
    f.exec("DELETE FROM C_PORT");
    // Port 1 is of kind 2, which opens the modem dialog; port 2 is of kind 1, which is serial.
    // Link 5 uses port 1 with both parameter texts, and link 6 uses port 2 with none.
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM) VALUES (1, 2, '1~9600~8~N~0~0~0')");
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM) VALUES (2, 1, '2~9600~8~N~0~0~0')");
    f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО')");
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT, QP_PARAM, QP_PARAM2) "
           "VALUES (5, 1, 1, 1, 0, '0 atd555$~1E CONNECT~', '0 +++~A OK~0 ATH$~14 OK~')");
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, ID_PORT, PORT_PRIORITY, COMMANDTIMEOUT) "
           "VALUES (6, 1, 2, 0, 0)");
    TFQP_Port w;
    QVERIFY(w.FormActivate());
    QCOMPARE(w.qQP_Port->rowCount(), 2);
    int shown = 0;
    w.runModal = [&](QDialog &dlg) {
        ++shown;
        auto *d = qobject_cast<comm::TFModemRingSetting *>(&dlg);
        // The dialog is rejected unless it opened with the dial string and timeouts parsed from
        // link 5's texts.
        if (!d || d->edDial->text() != "atd555" || d->seConnectTimeout->value() != 30 || d->seTimeout2->value() != 20)
            return int(QDialog::Rejected);
        d->edDial->setText("atd777");
        d->seTimeout1->setValue(120);
        d->btOk->click();
        return d->result();
    };
    w.gQP_Port->setCurrentRow(w.qQP_Port->findRow("ID_QP_PORT", 5));
    w.btQpParam2->click();
    QCOMPARE(shown, 1);
    // Only the dial command in QP_PARAM and one field of QP_PARAM2 change; the rest of both texts
    // is kept.
    QCOMPARE(f.rows("SELECT QP_PARAM, QP_PARAM2 FROM C_QP_PORT WHERE ID_QP_PORT = 5"),
             QStringList{"0 atd777$~1E CONNECT~|0 +++~78 OK~0 ATH$~14 OK~"});
    // The link of a serial port has no modem dialogue.
    w.gQP_Port->setCurrentRow(w.qQP_Port->findRow("ID_QP_PORT", 6));
    w.btQpParam1->click();
    QCOMPARE(shown, 1);
    // A new link is numbered after the largest.
    QVERIFY(w.gQP_Port->insertRecord());
    QCOMPARE(w.qQP_Port->value(w.qQP_Port->editRow(), "ID_QP_PORT").toInt(), 7);
    w.gQP_Port->cancelRecord();
}

void TestWinQpPort::failingPortKindQuery()
{
    GridFixture f;
    REQUIRE_DB(f);
    // The link has no port, so the query for its port kind cannot complete.
    f.exec("INSERT INTO C_QP_PORT (ID_QP_PORT, ID_QUESTION_POINT, COMMANDTIMEOUT) VALUES (1, 1, 0)");
    TFQP_Port w;
    QVERIFY(w.FormActivate());
    w.gQP_Port->setCurrentRow(0);
    int shown = 0;
    w.runModal = [&](QDialog &) { return ++shown, int(QDialog::Rejected); };
    f.prompts.shown.clear();
    w.btQpParam1->click();
    QCOMPARE(shown, 0);
    QCOMPARE(f.prompts.shown.size(), 1);
    // The error message ends with the query text, which has nothing after "ID_PORT=", and no
    // dialog is opened.
    QVERIFY2(f.prompts.shown.first().text.endsWith("  SELECT ID_PORT_TYPE FROM C_PORT WHERE ID_PORT="),
             qPrintable(f.prompts.shown.first().text));
}

void TestWinQpPort::readOnlyWithoutRight()
{
    // The third argument false withholds the configuration right.
    GridFixture f(false, 0, false);
    REQUIRE_DB(f);
    f.exec("INSERT INTO C_PORT (ID_PORT, ID_PORT_TYPE, PORT_PARAM) VALUES (1, 1, '1~9600~8~N~0~0~0')");
    TFQP_Port w;
    QVERIFY(w.FormActivate());
    QCOMPARE(w.qPort->rowCount(), 1);
    for (grid::TGridModel *m : {w.qQP_Port, w.qPort, w.qQuestionPoint})
        QVERIFY(m->isReadOnly());
    QVERIFY(!w.nvPort->button(grid::TDBNavigator::nbInsert)->isEnabled());
    QVERIFY(!w.btPortParam->isEnabled());
    int shown = 0;
    w.runModal = [&](QDialog &) { return ++shown, int(QDialog::Accepted); };
    w.gPort->setCurrentRow(0);
    // The slot is called directly past the disabled button and still opens no dialog.
    w.btPortParamClick();
    QCOMPARE(shown, 0);
    QVERIFY(!w.gPort->insertRecord());
    QCOMPARE(f.rows("SELECT COUNT(*) FROM C_PORT"), QStringList{"1"});
}

void TestWinQpPort::registration()
{
    // The action is removed first so the check proves registerWindows adds it, and removed again
    // afterwards because the registry is static.
    structure::TFolv::unregisterAction("miCommunications");
    comm::registerWindows();
    QVERIFY(structure::TFolv::hasAction("miCommunications"));
    structure::TFolv::unregisterAction("miCommunications");
}

QTEST_MAIN(TestWinQpPort)
#include "tst_win_qpport.moc"
