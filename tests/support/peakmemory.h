#pragma once

#include <QFile>
#include <QtGlobal>
#include <optional>

// The most memory this process has held at once since the last reset, as Linux reports it in
// /proc/self/status (VmHWM). Elsewhere, or where the kernel does not let the mark be reset, there
// is nothing to read and tests that measure skip their measuring.
namespace peakmemory
{

// Starts a new measurement; false when the mark cannot be reset.
inline bool reset()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Peak resident memory in MiB since the last reset.
inline std::optional<qint64> megabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) {
            bool ok = false;
            const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return kb / 1024;
        }
    return std::nullopt;
}

} // namespace peakmemory
