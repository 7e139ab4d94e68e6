/*
 * Checks the formatting helpers with data-driven rows: fixed three-decimal text, compact number
 * text and the date-text test. It also checks the caret position under a point in a plain-text
 * editor, and ShowAnimation, which shows its progress bar only when a Vrel.avi file exists in the
 * current directory.
 */
#include "app/format.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>

#include <cmath>
#include <limits>

class TestFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixed3_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half") << 2.5 << "2.500";
        QTest::newRow("rounds") << 1.23456 << "1.235";
        // Rounding to three decimals keeps the sign of a small negative value: -0.0004 gives
        // -0.000.
        QTest::newRow("negative") << -0.0004 << "-0.000";
        QTest::newRow("large") << 1234567.0 << "1234567.000";
    }
    void fixed3()
    {
        QFETCH(double, x);
        QFETCH(QString, expected);
        QCOMPARE(FormatFixed3(x), expected);
    }

    void compact_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("expected");
        // Compact text drops trailing zeros, and a whole number loses its decimal point.
        QTest::newRow("one hundred-thousandth") << 0.00001 << "0.00001";
        QTest::newRow("one and a half") << 1.5 << "1.5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("integer") << 220.0 << "220";
        QTest::newRow("negative") << -12.25 << "-12.25";
        QTest::newRow("15 digits") << 0.1234567890123 << "0.1234567890123";
        // As a double, 0.1 + 0.2 is 0.30000000000000004; the compact form hides that noise.
        QTest::newRow("sum noise hidden") << 0.1 + 0.2 << "0.3";
        QTest::newRow("1.5e-5") << 0.000015 << "0.000015";
        // Small values are cut to 7 decimals: 1.2345678e-6 gives 0.0000012, and 1e-9 of either
        // sign gives a plain 0 with no minus sign.
        QTest::newRow("tiny keeps 7 decimals") << 1.2345678e-6 << "0.0000012";
        QTest::newRow("tiny below 7 decimals") << 1e-9 << "0";
        QTest::newRow("negative tiny") << -1e-9 << "0";
        QTest::newRow("huge integer") << 1e15 << "1000000000000000";
        // 1e60 is 999...9493871... in binary; its 61 digits are cut to 50
        QTest::newRow("beyond 50 characters") << 1e60
            << QString("99999999999999994938713529707401886696364501101341");
    }
    void compact()
    {
        QFETCH(double, x);
        QFETCH(QString, expected);
        QCOMPARE(FormatCompact(x), expected);
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // A two-digit day, a two-digit month and a four-digit year are required. The separators
        // need not be dots, and text after the date is allowed.
        QTest::newRow("dd.mm.yyyy") << "01.02.2004" << true;
        QTest::newRow("short parts") << "1.2.2004" << false;
        QTest::newRow("other separators") << "01/02-2004" << true;
        QTest::newRow("letters") << "01.ab.2004" << false;
        QTest::newRow("too short") << "01.02." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("with time") << "01.02.2004 10:00" << true;
    }
    void dateText()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsDateText(text), expected);
    }

    void caretPosition()
    {
        QPlainTextEdit memo;
        memo.resize(400, 300);
        memo.setPlainText("first line\nsecond line\nthird");
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        // the point of the 4th character of the second line
        QTextCursor c(memo.document()->findBlockByNumber(1));
        c.setPosition(c.position() + 3);
        const QRect r = memo.cursorRect(c);
        const TextPosition p = CaretPosition(&memo, r.center().x() + 1, r.center().y());
        QCOMPARE(p.line, 1);
        QCOMPARE(p.column, 3);
        QLabel notMemo;
        // A widget that is not a text editor yields line -1.
        QCOMPARE(CaretPosition(&notMemo, 0, 0).line, -1);
    }

    void animationOnlyWithFile()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        // Runs in an empty temporary directory, so Vrel.avi is absent at first.
        QDir::setCurrent(dir.path());
        QWidget parent;
        auto *bar = new QProgressBar(&parent);
        parent.show();
        ShowAnimation(bar, true);
        QVERIFY(!bar->isVisible());
        QFile f(dir.filePath("Vrel.avi"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ShowAnimation(bar, true);
        QVERIFY(bar->isVisible());
        // Maximum 0 makes the bar a busy indicator while the animation runs.
        QCOMPARE(bar->maximum(), 0);   // running
        ShowAnimation(bar, false);
        QVERIFY(bar->isVisible());
        // Stopping leaves the bar visible but idle, with range 0..1 at value 0.
        QCOMPARE(bar->maximum(), 1);
        QCOMPARE(bar->value(), 0);
        // The old directory is restored before dir goes out of scope and removes its directory.
        QDir::setCurrent(old);
    }
};

QTEST_MAIN(TestFormat)
#include "tst_format.moc"
