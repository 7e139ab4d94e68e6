// The application frame as the user meets it: standard buttons and dialogs
// in Russian, and message boxes titled with the application's title.

#include "app/appframe.h"
#include "platform/ui/prompt.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

class TestAppFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Gives the application its name and title property and loads Qt's Russian translations; the
    // other tests depend on both.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("zolv"));
        qApp->setProperty("title", AppTitle);
        QVERIFY2(InstallQtTranslations(), "qtbase_ru.qm not found in Qt's translations directory");
    }

    void standardTextsInRussian_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("russian");
        // Each row names a context and a source text of Qt's own strings, plus the Russian text
        // the loaded catalogue must return.
        QTest::newRow("cancel") << "QPlatformTheme" << "Cancel" << QString::fromUtf8("Отмена");
        QTest::newRow("yes") << "QPlatformTheme" << "&Yes" << QString::fromUtf8("&Да");
        QTest::newRow("print preview") << "QPrintPreviewDialog" << "Print Preview"
                                       << QString::fromUtf8("Просмотр печати");
        QTest::newRow("file dialog") << "QFileDialog" << "&Save" << QString::fromUtf8("&Сохранить");
    }
    void standardTextsInRussian()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, russian);
        QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()),
                 russian);
    }

    // A message without its own caption is titled with the application's
    // title, and its buttons speak Russian.
    void messageBoxTitleAndButtons()
    {
        QString title;
        QStringList buttons;
        // Runs once the message box's modal loop has started: records the title and the button
        // texts, then rejects the box so ui::message returns.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            box->reject();
        });
        // The caption is empty, so the title must come from the application.
        ui::message(nullptr, QString(), QStringLiteral("?"), ui::Icon::Question, ui::Yes | ui::No, ui::No);
        QCOMPARE(title, AppTitle);
        // Sorted because button order depends on the platform style.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
    }
};

QTEST_MAIN(TestAppFrame)
#include "tst_appframe.moc"
