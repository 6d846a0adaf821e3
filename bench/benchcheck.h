#pragma once

#include "platform/core/status.h"

#include <QtGlobal>

// A benchmark whose statements fail measures nothing: stop it at once with the message.
inline void require(const Status &status)
{
    if (!status)
        qFatal("%s", qUtf8Printable(status.error()));
}

template <typename T> const T &require(const Result<T> &result)
{
    require(result.status());
    return result.value();
}
