#include "app/singleinstance.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QLockFile>

QString TSingleInstance::markerName(const QString &nativeDirectory)
{
    QString dir = nativeDirectory;
    if (!dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
        dir += QDir::separator();
    dir.remove(QLatin1Char('\\'));
    return dir + QStringLiteral("zolv");
}

TSingleInstance::TSingleInstance(const QString &installationDirectory, const QString &lockDirectory)
{
    const QString native = QDir::toNativeSeparators(QDir(installationDirectory).absolutePath());
    const QString name = markerName(native);
    // A file name cannot hold the separators that are left on Unix, so the
    // lock file carries a digest of the marker name.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString dir = lockDirectory.isEmpty() ? QDir::tempPath() : lockDirectory;
    m_lockPath = QDir(dir).filePath(QStringLiteral("zolv-") + QString::fromLatin1(digest) + QStringLiteral(".lock"));
}

TSingleInstance::~TSingleInstance() { release(); }

bool TSingleInstance::acquire()
{
    if (held())
        return true;
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never stale by age: a copy that runs for weeks keeps its marker. A
    // lock whose process has ended is stale and taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool TSingleInstance::held() const { return m_lock && m_lock->isLocked(); }

void TSingleInstance::release()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
