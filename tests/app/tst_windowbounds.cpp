// Window bounds kept in Temp.tmp through one helper: the first-start size
// when nothing is stored (the main window three quarters of a 1280x1024
// screen, centred; a dialog what its contents need, within the screen),
// stored bounds winning over it, and the bounds saved when the program
// hides the window but not when the window is destroyed.

#include "app/temptmp.h"
#include "app/windowbounds.h"
#include "support/offscreenscreen.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

const bool kScreen = testsupport::useOffscreenScreen(1280, 1024);

// A dialog whose contents need at least `contents`.
class TBoundsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TBoundsDialog(QSize contents)
    {
        auto *layout = new QVBoxLayout(this);
        auto *body = new QWidget(this);
        body->setMinimumSize(contents);
        layout->addWidget(body);
    }
};

class TBoundsMain : public QWidget
{
    Q_OBJECT
};

QRect stored(const QWidget *w)
{
    const ini::IniFile file(TempTmpPath());
    const QString section = TempTmpSection(w);
    return {file.readInteger(section, QStringLiteral("Left"), -1),
            file.readInteger(section, QStringLiteral("Top"), -1),
            file.readInteger(section, QStringLiteral("Width"), -1),
            file.readInteger(section, QStringLiteral("Height"), -1)};
}

} // namespace

class TestWindowBounds : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SetTempTmpDirectory(m_dir->path());
    }
    void cleanup()
    {
        SetTempTmpDirectory(QString());
        m_dir.reset();
    }

    void screenIsTheOneAskedFor()
    {
        QVERIFY(kScreen);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
    }

    // A dialog fits its contents, keeps the size it gave itself when that
    // is larger, and stays within the screen.
    void dialogFirstStart_data()
    {
        QTest::addColumn<QSize>("own");      // the size the window gave itself (invalid: none)
        QTest::addColumn<QSize>("contents"); // what its contents need
        QTest::newRow("contents need more") << QSize(200, 100) << QSize(500, 300);
        QTest::newRow("own size is larger") << QSize(700, 500) << QSize(100, 50);
        QTest::newRow("never resized") << QSize() << QSize(300, 200);
        QTest::newRow("contents need more than the screen") << QSize(200, 100) << QSize(1500, 1200);
        QTest::newRow("own size larger than the screen") << QSize(3000, 2000) << QSize(100, 50);
    }

    void dialogFirstStart()
    {
        QFETCH(QSize, own);
        QFETCH(QSize, contents);
        TBoundsDialog d(contents);
        if (own.isValid())
            d.resize(own);
        KeepWindowBounds(&d);
        const QSize screen(1280, 1024);
        const QSize got = d.size();
        QVERIFY2(got.width() <= screen.width() && got.height() <= screen.height(), qPrintable(QDebug::toString(got)));
        const QSize need = d.minimumSizeHint().boundedTo(screen);
        QVERIFY2(got.width() >= need.width() && got.height() >= need.height(), qPrintable(QDebug::toString(got)));
        if (own.isValid()) {
            const QSize keep = own.boundedTo(screen);
            QVERIFY2(got.width() >= keep.width() && got.height() >= keep.height(), qPrintable(QDebug::toString(got)));
        } else {
            QCOMPARE(got, d.sizeHint()); // not Qt's 640x480 of a window never sized
        }
    }

    void mainWindowFirstStart()
    {
        TBoundsMain w;
        w.resize(800, 526);
        KeepWindowBounds(&w, FirstStartSize::ShareOfScreen);
        QCOMPARE(w.geometry(), QRect(160, 128, 960, 768));
        QVERIFY(!HasStoredBounds(&w));
    }

    void storedBoundsWin()
    {
        TBoundsMain probe;
        {
            ini::IniFile file(TempTmpPath());
            const QString section = TempTmpSection(&probe);
            file.writeInteger(section, QStringLiteral("Left"), 100);
            file.writeInteger(section, QStringLiteral("Top"), 50);
            file.writeInteger(section, QStringLiteral("Width"), 640);
            file.writeInteger(section, QStringLiteral("Height"), 400);
            QVERIFY(file.save());
        }
        TBoundsMain w;
        KeepWindowBounds(&w, FirstStartSize::ShareOfScreen);
        QCOMPARE(w.geometry(), QRect(100, 50, 640, 400));
    }

    void savedWhenHidden_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("hide") << "hide";
        QTest::newRow("accept") << "accept";
        QTest::newRow("reject") << "reject";
        QTest::newRow("close") << "close";
    }

    void savedWhenHidden()
    {
        QFETCH(QString, how);
        TBoundsDialog d(QSize(300, 200));
        KeepWindowBounds(&d);
        d.show();
        d.setGeometry(120, 90, 420, 330);
        QCOMPARE(stored(&d), QRect(-1, -1, -1, -1)); // nothing before the hide
        if (how == "hide")
            d.hide();
        else if (how == "accept")
            d.accept();
        else if (how == "reject")
            d.reject();
        else
            d.close();
        QCOMPARE(stored(&d), d.geometry());
        QCOMPARE(d.geometry().size(), QSize(420, 330));
    }

    // A window destroyed while shown has lost its class by the time Qt hides
    // it: nothing is written, neither under its own section nor a base's.
    void nothingSavedWhileDestroyed()
    {
        auto d = std::make_unique<TBoundsDialog>(QSize(300, 200));
        KeepWindowBounds(d.get());
        d->show();
        const QString section = TempTmpSection(d.get());
        d.reset();
        const ini::IniFile file(TempTmpPath());
        QVERIFY(!file.sectionExists(section));
        QVERIFY(!file.sectionExists(TempTmpSectionPrefix() + QStringLiteral("QDialog")));
        QVERIFY(!file.sectionExists(TempTmpSectionPrefix() + QStringLiteral("QWidget")));
    }
};

QTEST_MAIN(TestWindowBounds)
#include "tst_windowbounds.moc"
