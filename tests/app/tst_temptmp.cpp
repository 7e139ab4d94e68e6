/*
 * Tests TTempTmp, which keeps per-window settings in a Temp.tmp INI file inside the directory
 * given to SetTempTmpDirectory. Each window gets a section named zolv. plus its class name,
 * without any namespace, and bounds, window state, booleans and header column widths are keys in
 * that section. Every test starts with the file absent, since init removes it. It then writes the
 * file through TTempTmp or directly with putFile, and checks the exact bytes or the values read
 * back through ini::IniFile. The file uses CRLF line ends, keeps foreign sections as they are, and
 * is not created when nothing is saved.
 */
#include "app/temptmp.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

// A plain widget with no fixed size, so its Width and Height are stored and restored along with
// the position.
class TFSizeable : public QWidget {
    Q_OBJECT
};

class TFFixedDialog : public QDialog {
    Q_OBJECT
public:
    // The fixed size makes IsResizable return false, so only Left and Top are saved, and any
    // stored size is ignored on restore.
    TFFixedDialog() { setFixedSize(320, 180); }
};

namespace nested {
// Lives in a namespace to show that the section name drops it: zolv.TFInner, not
// zolv.nested::TFInner.
class TFInner : public QWidget {
    Q_OBJECT
};
} // namespace nested

namespace {

QByteArray fileBytes()
{
    QFile f(TempTmpPath());
    // A missing file yields an empty array, which the byte comparisons can tell apart from any
    // written content.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void putFile(const QByteArray &bytes)
{
    QFile f(TempTmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The union of all screen geometries, so the clamping rows below derive their expected positions
// from whatever screens the run has.
QRect desktop()
{
    QRect r;
    for (const QScreen *s : QGuiApplication::screens())
        r = r.united(s->geometry());
    return r;
}

} // namespace

class TestTempTmp : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Set once for the whole run, so every TempTmpPath call below resolves inside m_dir.
    void initTestCase() { SetTempTmpDirectory(m_dir.path()); }
    void init() { QFile::remove(TempTmpPath()); }

    void pathAndSections()
    {
        QCOMPARE(TempTmpPath(), m_dir.filePath("Temp.tmp"));
        TFSizeable w;
        nested::TFInner inner;
        QCOMPARE(TempTmpSection(&w), QString("zolv.TFSizeable"));
        QCOMPARE(TempTmpSection(&inner), QString("zolv.TFInner"));
    }

    void boundsRoundTrip()
    {
        {
            TFSizeable w;
            w.setGeometry(100, 120, 300, 200);
            TTempTmp t(&w);
            t.SaveBounds();
            t.WriteBool("AproxOk", false);
        }
        // The file is read after t goes out of scope. Keys appear in the order they were written,
        // each line ends with CRLF, and a false boolean is stored as 0.
        QCOMPARE(fileBytes(), QByteArray("[zolv.TFSizeable]\r\nLeft=100\r\nTop=120\r\nWidth=300\r\n"
                                         "Height=200\r\nAproxOk=0\r\n"));
        TFSizeable w;
        w.setGeometry(0, 0, 50, 50);
        TTempTmp t(&w);
        // The stored rectangle lies inside the desktop, so the 40-pixel margin leaves it unchanged
        // and the 50x50 start geometry is fully replaced.
        t.RestoreBounds(40);
        QCOMPARE(w.geometry(), QRect(100, 120, 300, 200));
        QCOMPARE(t.ReadBool("AproxOk", true), false);
        QCOMPARE(t.ReadBool("Missing", true), true);
        QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    }

    // At least margin pixels of a window stay on the desktop, whatever the
    // file says (for example a monitor that is no longer attached).
    void restoreKeepsWindowOnDesktop_data()
    {
        const QRect d = desktop();
        const int right = d.x() + d.width();
        const int bottom = d.y() + d.height();
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside") << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
        // Stored x is right + 900, beyond the desktop, so restore pulls the left edge back to
        // right - 40 and keeps 40 pixels visible. y fits and stays 100, and the size is untouched.
        QTest::newRow("lost monitor to the right") << QRect(right + 900, 100, 300, 200)
                                                   << QRect(right - 40, 100, 300, 200);
        QTest::newRow("lost monitor below") << QRect(50, bottom + 500, 300, 200)
                                            << QRect(50, bottom - 40, 300, 200);
        // The rectangle is moved so that its far edges sit 40 pixels in from the origin: x = 40 -
        // 300 = -260 and y = 40 - 200 = -160. This row's expected values are absolute, so they
        // hold as written only for a desktop that starts at 0,0.
        QTest::newRow("far left and up") << QRect(-2000, -900, 300, 200) << QRect(40 - 300, 40 - 200, 300, 200);
        // A window showing exactly 40 pixels is not moved, so the margin test is inclusive.
        QTest::newRow("exactly the margin") << QRect(right - 40, bottom - 40, 300, 200)
                                            << QRect(right - 40, bottom - 40, 300, 200);
    }
    void restoreKeepsWindowOnDesktop()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        // The stored rectangle is written in the same CRLF layout that SaveBounds produces, with
        // no WindowState key.
        putFile(QStringLiteral("[zolv.TFSizeable]\r\nLeft=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\n")
                    .arg(stored.x()).arg(stored.y()).arg(stored.width()).arg(stored.height()).toLatin1());
        TFSizeable w;
        TTempTmp t(&w);
        t.RestoreBounds(40);
        QCOMPARE(w.geometry(), expected);
    }

    void maximisedStoresRestoredBounds()
    {
        {
            TFSizeable w;
            w.setGeometry(60, 70, 400, 300);
            // The window is maximised after being given 60,70,400,300. SaveBounds must store those
            // normal bounds together with WindowState=wsMaximized, not the maximised size.
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.isMaximized());
            TTempTmp t(&w);
            t.SaveBounds();
        }
        ini::IniFile f(TempTmpPath());
        QCOMPARE(f.readString("zolv.TFSizeable", "WindowState"), QString("wsMaximized"));
        QCOMPARE(f.readInteger("zolv.TFSizeable", "Left", 0), 60);
        QCOMPARE(f.readInteger("zolv.TFSizeable", "Top", 0), 70);
        QCOMPARE(f.readInteger("zolv.TFSizeable", "Width", 0), 400);
        QCOMPARE(f.readInteger("zolv.TFSizeable", "Height", 0), 300);

        TFSizeable w;
        {
            TTempTmp t(&w);
            t.RestoreBounds(40);
        }
        // RestoreBounds sets the maximised state before the window is ever shown. After showing,
        // normalGeometry returns the stored bounds, so un-maximising goes back to them.
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.normalGeometry(), QRect(60, 70, 400, 300));

        // back to normal: the key goes
        w.showNormal();
        {
            TTempTmp t(&w);
            t.SaveBounds();
        }
        // Saving a window that is no longer maximised removes the WindowState key rather than
        // writing a normal state.
        QVERIFY(!ini::IniFile(TempTmpPath()).valueExists("zolv.TFSizeable", "WindowState"));
    }

    void unknownStateIgnored()
    {
        putFile("[zolv.TFSizeable]\r\nWindowState=wsHuge\r\n");
        TFSizeable w;
        TTempTmp t(&w);
        t.RestoreBounds(40);
        // An unrecognised WindowState value is skipped, and the window keeps no state flag.
        QCOMPARE(w.windowState(), Qt::WindowNoState);
    }

    void fixedDialogNeverStoresSize()
    {
        putFile("[zolv.TFFixedDialog]\r\nLeft=5\r\nTop=6\r\nWidth=999\r\nHeight=888\r\n");
        TFFixedDialog dlg;
        QVERIFY(!TTempTmp::IsResizable(&dlg));
        {
            TTempTmp t(&dlg);
            t.RestoreBounds(40);
            // The move after restore is saved as Left=30 and Top=40. The dialog stays 320x180 and
            // no size keys are written, so the file loses Width=999 and Height=888.
            dlg.move(30, 40);
            t.SaveBounds();
        }
        QCOMPARE(dlg.size(), QSize(320, 180));
        QCOMPARE(fileBytes(), QByteArray("[zolv.TFFixedDialog]\r\nLeft=30\r\nTop=40\r\n"));
    }

    // A Temp.tmp of a Windows installation is Windows-1251 text with CRLF;
    // reading it and saving bounds keeps the other sections and the encoding.
    void windowsFileKept()
    {
        // The Login value is non-ASCII single-byte text, and the sections are separated by blank
        // lines, as in a file written on Windows.
        putFile("[Login]\r\nNAME=\xC8\xE2\xE0\xED\xEE\xE2\r\n\r\n[zolv.TFSizeable]\r\nLeft=11\r\nTop=12\r\n"
                "Width=210\r\nHeight=110\r\nWindowState=wsNormal\r\n\r\n[SelectTMAForm]\r\nTreeView1Width=180\r\n");
        TFSizeable w;
        {
            TTempTmp t(&w);
            t.RestoreBounds(40);
            QCOMPARE(w.geometry(), QRect(11, 12, 210, 110));
            // The section and key are looked up in lowercase while the file has Login and NAME, so
            // lookups ignore case. The value is decoded from the file's single-byte encoding.
            QCOMPARE(t.readString("login", "name"), QString::fromUtf8("Иванов"));
            w.setGeometry(13, 14, 220, 120);
            t.SaveBounds();
        }
        // The rewritten file has the same foreign sections, blank lines and bytes as before. In
        // this window's section the sizes are new and WindowState=wsNormal is gone, because the
        // window is not maximised.
        QCOMPARE(fileBytes(), QByteArray("[Login]\r\nNAME=\xC8\xE2\xE0\xED\xEE\xE2\r\n\r\n[zolv.TFSizeable]\r\n"
                                         "Left=13\r\nTop=14\r\nWidth=220\r\nHeight=120\r\n\r\n"
                                         "[SelectTMAForm]\r\nTreeView1Width=180\r\n"));
    }

    void columnWidths()
    {
        putFile("[zolv.TFSizeable]\r\nDisplayWidth0=0\r\nDisplayWidth1=150\r\n");
        TFSizeable w;
        auto *tree = new QTreeWidget(&w);
        tree->setColumnCount(3);
        // With stretching off, the last column keeps the 66 pixels it is given instead of
        // following the header width.
        tree->header()->setStretchLastSection(false);
        tree->header()->resizeSection(0, 77);
        {
            TTempTmp t(&w);
            t.RestoreColumnWidths(tree->header());
            // A stored width of 0 counts as no value, so column 0 keeps 77, while column 1 takes
            // the stored 150.
            QCOMPARE(tree->header()->sectionSize(0), 77);   // 0: nothing stored
            QCOMPARE(tree->header()->sectionSize(1), 150);
            tree->header()->resizeSection(2, 66);
            t.SaveColumnWidths(tree->header());
        }
        ini::IniFile f(TempTmpPath());
        QCOMPARE(f.readInteger("zolv.TFSizeable", "DisplayWidth0", -1), 77);
        // SaveColumnWidths writes every column's current width, including the 77 that was never
        // restored from the file.
        QCOMPARE(f.readInteger("zolv.TFSizeable", "DisplayWidth2", -1), 66);
    }

    void readOnlyUseWritesNothing()
    {
        TFSizeable w;
        {
            TTempTmp t(&w);
            t.RestoreBounds(40);
        }
        // Only restoring, with nothing saved, leaves no Temp.tmp behind.
        QVERIFY(!QFile::exists(TempTmpPath()));
    }
};

QTEST_MAIN(TestTempTmp)
#include "tst_temptmp.moc"
