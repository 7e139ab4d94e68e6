/*
 * Stores per-window settings in Temp.tmp, one section per window: the prefix plus the window's
 * class name. TTempTmp binds one window to its section; RestoreBounds and SaveBounds read and
 * write its geometry and state there, and the helpers read and write other keys and header column
 * widths. The destructor saves the file only when something changed, so a store has to be released
 * before its writes reach the disk.
 */
#include "app/temptmp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

QString &tempTmpPathStore()
{
    // Empty until SetTempTmpDirectory is called or TempTmpPath first runs.
    static QString path;
    return path;
}

struct StateName {
    Qt::WindowState state;
    const char *name;
};
const StateName kStates[] = {
    {Qt::WindowNoState, "wsNormal"},
    {Qt::WindowMinimized, "wsMinimized"},
    {Qt::WindowMaximized, "wsMaximized"},
};

QString stateName(Qt::WindowStates states)
{
    // Minimised is checked first, so a minimised window that was maximised saves as wsMinimized;
    // full screen saves as wsMaximized.
    if (states & Qt::WindowMinimized)
        return QStringLiteral("wsMinimized");
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return QStringLiteral("wsMaximized");
    return QStringLiteral("wsNormal");
}

} // namespace

QString TempTmpPath()
{
    QString &p = tempTmpPathStore();
    // A size below 2 treats the empty path as unset; the first call fixes the path to the working
    // directory of that moment and later calls reuse it.
    if (p.size() < 2)
        p = QDir::current().filePath(QStringLiteral("Temp.tmp"));
    return p;
}

void SetTempTmpDirectory(const QString &directory)
{
    tempTmpPathStore() = directory.isEmpty() ? QString() : QDir(directory).filePath(QStringLiteral("Temp.tmp"));
}

QString TempTmpSectionPrefix()
{
#ifdef Q_OS_WIN
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = exe.lastIndexOf(u'.');
    // dot > 0: a name with no dot, or with its only dot at the start, falls through to "zolv.".
    if (dot > 0)
        return exe.left(dot + 1);
#endif
    return QStringLiteral("zolv.");
}

QString TempTmpSection(const QWidget *window)
{
    QString cls = QString::fromLatin1(window->metaObject()->className());
    const qsizetype colon = cls.lastIndexOf(u':');
    // A namespaced class "app::TFolv" gives "TFolv".
    if (colon >= 0)
        cls = cls.mid(colon + 1);
    return TempTmpSectionPrefix() + cls;
}

TTempTmp::TTempTmp(QWidget *window)
    : ini::IniFile(TempTmpPath()), m_window(window), m_section(TempTmpSection(window))
{
}

TTempTmp::~TTempTmp()
{
    if (modified())
        save();
}

bool TTempTmp::IsResizable(const QWidget *window)
{
    if (window->windowFlags() & (Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint))
        return false;
    return window->minimumSize() != window->maximumSize();
}

void TTempTmp::RestoreBounds(int margin)
{
    QWidget *w = m_window;
    const QRect cur = w->geometry();
    // Missing keys fall back to the current geometry, so the first run leaves the window where it
    // is.
    int left = readInteger(m_section, QStringLiteral("Left"), cur.x());
    int top = readInteger(m_section, QStringLiteral("Top"), cur.y());
    int width = readInteger(m_section, QStringLiteral("Width"), cur.width());
    int height = readInteger(m_section, QStringLiteral("Height"), cur.height());

    if (w->isWindow()) {
        // right and bottom edges of the whole desktop
        int right = 0;
        int bottom = 0;
        bool any = false;
        for (const QScreen *s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            right = any ? std::max(right, g.x() + g.width()) : g.x() + g.width();
            bottom = any ? std::max(bottom, g.y() + g.height()) : g.y() + g.height();
            any = true;
        }
        if (any) {
            // Keeps at least margin pixels on the desktop. Example: margin 40, width 800, desktop
            // right edge 1920: left is held in -760..1880, so a stored 2500 becomes 1880.
            left = std::max(margin - width, std::min(left, right - margin));
            top = std::max(margin - height, std::min(top, bottom - margin));
        }
    }
    w->setGeometry(left, top, width, height);

    if (w->isWindow()) {
        const QString name = readString(m_section, QStringLiteral("WindowState"), QStringLiteral("wsNormal"));
        for (const StateName &s : kStates) {
            // An unknown name matches no entry and leaves the state unchanged; state bits other
            // than minimised, maximised and full screen are kept.
            if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                w->setWindowState((w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized
                                                         | Qt::WindowFullScreen)) | s.state);
                break;
            }
        }
    }
}

void TTempTmp::SaveBounds()
{
    QWidget *w = m_window;
    QRect r = w->geometry();
    if (w->isWindow()) {
        const QString state = stateName(w->windowState());
        if (state != QLatin1String("wsNormal"))
            writeString(m_section, QStringLiteral("WindowState"), state);
        else
            deleteKey(m_section, QStringLiteral("WindowState"));
        // a maximised or minimised window stores the bounds it returns to
        if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
            const QRect normal = w->normalGeometry();
            // An invalid normal geometry leaves the current rectangle in place.
            if (normal.isValid())
                r = normal;
        }
    }
    writeInteger(m_section, QStringLiteral("Left"), r.x());
    writeInteger(m_section, QStringLiteral("Top"), r.y());
    // Fixed-size windows drop Width and Height, so RestoreBounds falls back to the window's own
    // size; child widgets always store their size.
    if (w->isWindow() && !IsResizable(w)) {
        deleteKey(m_section, QStringLiteral("Width"));
        deleteKey(m_section, QStringLiteral("Height"));
    } else {
        writeInteger(m_section, QStringLiteral("Width"), r.width());
        writeInteger(m_section, QStringLiteral("Height"), r.height());
    }
}

bool TTempTmp::ReadBool(const QString &key, bool def) const
{
    return readBool(m_section, key, def);
}

int TTempTmp::ReadInteger(const QString &key, int def) const
{
    return readInteger(m_section, key, def);
}

void TTempTmp::WriteBool(const QString &key, bool value)
{
    writeBool(m_section, key, value);
}

void TTempTmp::WriteInteger(const QString &key, int value)
{
    writeInteger(m_section, key, value);
}

bool TTempTmp::RestoreColumnWidths(QHeaderView *header, const QString &keyPrefix)
{
    bool any = false;
    for (int i = 0; i < header->count(); ++i) {
        // A stored 0 and a missing key both read as 0 and leave that column untouched.
        const int width = readInteger(m_section, keyPrefix + QString::number(i), 0);
        if (width != 0) {
            header->resizeSection(i, width);
            any = true;
        }
    }
    return any;
}

void TTempTmp::SaveColumnWidths(const QHeaderView *header, const QString &keyPrefix)
{
    // Writes one key per current column; keys for columns beyond the count are left as they are.
    for (int i = 0; i < header->count(); ++i)
        writeInteger(m_section, keyPrefix + QString::number(i), header->sectionSize(i));
}
