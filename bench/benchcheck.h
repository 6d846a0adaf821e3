#pragma once

#include "platform/core/status.h"
#include "store/transaction.h"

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

// The set-up data is kept, or the benchmark stops.
inline void requireCommit(Transaction &tx)
{
    if (!tx.commit())
        require(tx.failure(QStringLiteral("保存测试数据")));
}
