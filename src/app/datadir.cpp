#include "app/datadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString resolveDataDir(const QString &requested, bool create)
{
    if (!requested.isEmpty()) {
        if (create)
            QDir().mkpath(requested);
        return QDir(requested).absolutePath();
    }
    const QString programDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(programDir).isWritable())
        return programDir;
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (create)
        QDir().mkpath(appData);
    return appData;
}
