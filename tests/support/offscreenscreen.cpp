/*
 * Writes a one-screen JSON description of the requested size into the temporary directory. It then
 * points QT_QPA_PLATFORM at that file as the offscreen platform's config file, so windows created
 * afterwards see a screen of that size.
 */
#include "offscreenscreen.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

namespace testsupport {

bool useOffscreenScreen(int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An unset platform counts as offscreen. Any other platform is left untouched.
    if (!platform.isEmpty() && !platform.startsWith("offscreen"))
        return false;
    // The size is part of the file name, so calls with the same size, e.g. 1280x1024, rewrite one
    // shared file.
    const QString path
        = QDir(QDir::tempPath()).filePath(QStringLiteral("zolv-offscreen-%1x%2.json").arg(width).arg(height));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString json = QStringLiteral("{ \"screens\": [ { \"name\": \"Screen\", \"x\": 0, \"y\": 0, "
                                        "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                        "\"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
                             .arg(width)
                             .arg(height);
    file.write(json.toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + QDir::toNativeSeparators(path)).toLocal8Bit());
    return true;
}

} // namespace testsupport
