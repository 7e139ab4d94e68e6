#pragma once
// One running client per installation directory. The marker is a lock file
// in the system's temporary directory whose name is derived from the
// executable's directory; the lock names the owning process, so a copy
// that crashed leaves no marker that blocks the next start.

#include <QtCore/QString>

#include <memory>

class QLockFile;

class TSingleInstance {
public:
    // installationDirectory: the directory of the executable.
    // lockDirectory: where the lock lives (empty: the temporary directory).
    explicit TSingleInstance(const QString &installationDirectory, const QString &lockDirectory = {});
    ~TSingleInstance();   // releases the marker

    // True when this process now holds the marker; false when another
    // running copy from the same directory holds it.
    bool acquire();
    bool held() const;
    void release();

    QString lockFilePath() const { return m_lockPath; }

    // The marker's name: the directory in native form ending in a
    // separator, backslashes removed, followed by "zolv"
    // (C:\Meter\Client\ gives C:MeterClientzolv).
    static QString markerName(const QString &nativeDirectory);

private:
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
};
