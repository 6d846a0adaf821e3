#pragma once

#include <QString>

// The program's title on the main window, the login window and the about box.
inline QString productTitle()
{
    return QStringLiteral("纸箱包装送货单管理系统");
}

// The project's version in CMakeLists.txt, which the package carries too.
inline QString productVersion()
{
    return QString::fromLatin1(TRFP_VERSION);
}
