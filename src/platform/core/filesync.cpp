/*
 * Opens the file to get its descriptor and asks the operating system to write that file's buffered
 * data to disk, returning an empty string when that worked and the system's error text otherwise.
 */
#include "platform/core/filesync.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <system_error>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace filesync
{

QString flush(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return f.errorString();
#ifdef Q_OS_WIN
    // _get_osfhandle turns the C runtime descriptor from QFile::handle into the Windows handle
    // that FlushFileBuffers needs.
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()))))
        return QString::fromStdString(std::system_category().message(int(GetLastError())));
#else
    if (::fsync(f.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
#endif
    return QString();
}

} // namespace filesync
