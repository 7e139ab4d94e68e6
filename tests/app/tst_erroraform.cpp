// The database error dialog and its prompt routing.

#include "app/appframe.h"
#include "app/erroraform.h"
#include "platform/ui/prompt.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

// Checks TErrorOraForm and the prompt routing: the caption and icon for each kind, the details
// toggle, and that only error prompts reach the form.
class TestErrorForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data();
    void kinds();
    void detailsToggle();
    void noDetailsNoButton();
    void routedToFormForErrorsOnly();
};

void TestErrorForm::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    // Kinds 0 to 4 map to a caption and an icon; kind 4 is the only one without an icon.
    QTest::newRow("0") << 0 << QStringLiteral("Предупреждение") << int(ui::Icon::Warning);
    QTest::newRow("1") << 1 << QStringLiteral("Ошибка") << int(ui::Icon::Error);
    QTest::newRow("2") << 2 << QStringLiteral("Информация") << int(ui::Icon::Information);
    QTest::newRow("3") << 3 << QStringLiteral("Подтверждение") << int(ui::Icon::Question);
    QTest::newRow("4") << 4 << QStringLiteral("Настройка устройств") << int(ui::Icon::None);
}

void TestErrorForm::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    // While the guard lives, prompts go to the scripted service, which records them instead of
    // showing anything.
    ui::ScriptedPrompts scripted;
    ui::PromptGuard guard(&scripted);
    // One call yields exactly one prompt of kind error, whatever the dialog kind; the message
    // becomes its text and the SQL its details.
    ShowOraDialog(QStringLiteral("ORA-00942: table or view does not exist"), QStringLiteral("SELECT * FROM X"), kind);
    QCOMPARE(scripted.shown.size(), 1);
    const ui::Prompt &p = scripted.shown.first();
    QCOMPARE(p.kind, QStringLiteral("error"));
    QCOMPARE(p.caption, caption);
    QCOMPARE(int(p.icon), icon);
    QCOMPARE(p.text, QStringLiteral("ORA-00942: table or view does not exist"));
    QCOMPARE(p.details, QStringLiteral("SELECT * FROM X"));

    // The form shows the same caption and an icon unless the kind has none.
    TErrorOraForm form;
    form.setup(p.caption, p.text, p.details, p.icon);
    QCOMPARE(form.windowTitle(), caption);
    // isVisibleTo is needed because the form is never shown.
    QCOMPARE(form.imIcon->isVisibleTo(&form), kind != 4);
}

void TestErrorForm::detailsToggle()
{
    TErrorOraForm form;
    form.setup(OraDialogCaption(OraError), QStringLiteral("ORA-01400: cannot insert NULL\nline two"),
               QStringLiteral("INSERT INTO C_POINTS (ID_POINT)\nVALUES (NULL)"), ui::Icon::Error);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.mmFirst->toPlainText(), QStringLiteral("ORA-01400: cannot insert NULL\nline two"));
    QVERIFY(form.mmFirst->isReadOnly());
    QVERIFY(form.btDop->isVisible());
    QCOMPARE(form.btDop->text(), QStringLiteral("Дополнительно  >>"));
    QCOMPARE(form.btOk->text(), QStringLiteral("OK"));
    // The details editor does not exist until the details are opened.
    QVERIFY(!form.findChild<QPlainTextEdit *>(QStringLiteral("mmDop")));
    const int closedHeight = form.height();
    QDir().mkpath(QStringLiteral("shots"));
    // Screenshots are written relative to the current directory.
    form.grab().save(QStringLiteral("shots/erroraform_closed.png"));

    // The first click opens the details: the arrows in the button text flip and mmDop is created
    // holding the details text.
    QTest::mouseClick(form.btDop, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(form.btDop->text(), QStringLiteral("Дополнительно  <<"));
    auto *mmDop = form.findChild<QPlainTextEdit *>(QStringLiteral("mmDop"));
    QVERIFY(mmDop);
    QCOMPARE(mmDop->toPlainText(), QStringLiteral("INSERT INTO C_POINTS (ID_POINT)\nVALUES (NULL)"));
    QVERIFY(mmDop->isReadOnly());
    QCOMPARE(mmDop->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto *pnDop = mmDop->parentWidget();
    // The details panel takes the size and left edge of pnFirst and sits one pixel below pnButton.
    QCOMPARE(pnDop->size(), form.pnFirst->size());
    QCOMPARE(pnDop->x(), form.pnFirst->x());
    QCOMPARE(pnDop->y(), form.pnButton->geometry().bottom() + 2);   // one free pixel below pnButton
    QVERIFY(form.height() > closedHeight);
    form.grab().save(QStringLiteral("shots/erroraform_open.png"));

    QTest::mouseClick(form.btDop, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(form.btDop->text(), QStringLiteral("Дополнительно  >>"));
    QVERIFY(!form.findChild<QPlainTextEdit *>(QStringLiteral("mmDop")));
    // QTRY_COMPARE polls, since shrinking back to the closed height may only take effect after
    // further events.
    QTRY_COMPARE(form.height(), closedHeight);

    QTest::mouseClick(form.btOk, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestErrorForm::noDetailsNoButton()
{
    TErrorOraForm form;
    form.setup(QStringLiteral("Ошибка"), QStringLiteral("message"), QString(), ui::Icon::Error);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // With empty details there is nothing to open, so the details button stays hidden.
    QVERIFY(!form.btDop->isVisible());
    QVERIFY(form.btOk->isVisible());
}

void TestErrorForm::routedToFormForErrorsOnly()
{
    // The application's service: "error" prompts open TErrorOraForm, other
    // prompts reach the previous service.
    ui::ScriptedPrompts fallback;
    // The service wraps the fallback, and the guard installs it for this test only.
    ErrorFormPrompts service(fallback);
    ui::PromptGuard guard(&service);

    QString seenTitle, seenText;
    // Runs inside the form's modal loop: records what the form shows and closes it with OK.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TErrorOraForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        seenTitle = form->windowTitle();
        seenText = form->mmFirst->toPlainText();
        form->btOk->click();
    });
    ShowOraError(QStringLiteral("ORA-00001: unique constraint violated"), QStringLiteral("INSERT"));
    QCOMPARE(seenTitle, QStringLiteral("Ошибка"));
    QCOMPARE(seenText, QStringLiteral("ORA-00001: unique constraint violated"));
    // The error prompt never reached the fallback.
    QVERIFY(fallback.shown.isEmpty());

    // A confirmation is not an error, so it goes to the fallback, which answers Yes from its
    // script.
    fallback.answers = {ui::Yes};
    QVERIFY(ui::confirm(nullptr, AppTitle, QStringLiteral("?")));
    QCOMPARE(fallback.shown.size(), 1);
}

QTEST_MAIN(TestErrorForm)
#include "tst_erroraform.moc"
