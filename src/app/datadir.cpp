#include "app/datadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{

// An installed copy has its menu entry in ../share/applications beside it. Root can write into
// /usr/bin, but the data of an installed program never belongs there.
bool installed(const QString &programDir)
{
    return QFileInfo::exists(programDir + QStringLiteral("/../share/applications/trfp.desktop"));
}

} // namespace

QString resolveDataDir(const QString &requested, bool create)
{
    if (!requested.isEmpty()) {
        if (create)
            QDir().mkpath(requested);
        return QDir(requested).absolutePath();
    }
    const QString programDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(programDir).isWritable() && !installed(programDir))
        return programDir;
    // $XDG_DATA_HOME/trfp, normally ~/.local/share/trfp.
    const QString userData =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/trfp");
    if (create)
        QDir().mkpath(userData);
    return userData;
}
