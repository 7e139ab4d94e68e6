#pragma once
// Window settings store: Temp.tmp in the application directory, one section
// per window class ("zolv.TFolv"), holding the window's bounds and state and
// a few view settings of individual windows. The login dialog keeps the
// last login name in the same file (section "Login", key "NAME").
//
// Usage: create a store for a window, call RestoreBounds(40) when the window
// is created and SaveBounds() when it is closed, and release the store at
// once; the file is written when the store is released.

#include "platform/ini/inifile.h"

#include <QtCore/QString>

class QHeaderView;
class QWidget;

// Path of Temp.tmp. Until an application directory is set it is computed
// from the current working directory at first use.
QString TempTmpPath();
void SetTempTmpDirectory(const QString &directory);   // empty: back to the working directory

// The first part of every window section: the executable's file name with
// its extension replaced by "." ("zolv.exe" gives "zolv."). Executables
// without an extension (Linux) use the program's name, "zolv.", so that
// a Temp.tmp brought from a Windows installation keeps applying.
QString TempTmpSectionPrefix();

// Section of a window: prefix + the window's class name without namespace.
QString TempTmpSection(const QWidget *window);

class TTempTmp : public ini::IniFile {
public:
    explicit TTempTmp(QWidget *window);
    ~TTempTmp();                         // writes the file when something changed

    QString section() const { return m_section; }
    QWidget *window() const { return m_window; }

    // Bounds from the file, kept so that at least margin pixels of the window
    // stay on the desktop, then the stored window state.
    void RestoreBounds(int margin);
    // The window state ("wsMaximized"; deleted when normal), the restored
    // (normal) bounds, and the size only for resizable windows.
    void SaveBounds();

    bool ReadBool(const QString &key, bool def) const;
    int ReadInteger(const QString &key, int def) const;
    void WriteBool(const QString &key, bool value);
    void WriteInteger(const QString &key, int value);

    // Column widths under keyPrefix + column number (from 0); a stored 0
    // means no width and leaves the column as it is.
    // True when the store held at least one width (the columns are then
    // the user's; otherwise the window may fit them to their contents).
    bool RestoreColumnWidths(QHeaderView *header, const QString &keyPrefix = QStringLiteral("DisplayWidth"));
    void SaveColumnWidths(const QHeaderView *header, const QString &keyPrefix = QStringLiteral("DisplayWidth"));

    // Whether the user can resize the window: not fixed-size, not frameless.
    static bool IsResizable(const QWidget *window);

private:
    QWidget *m_window;
    QString m_section;
};
