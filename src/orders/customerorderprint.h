#pragma once

#include "platform/core/status.h"
#include "platform/report/renderedpage.h"

#include <QString>

class AppContext;

// "打印 &P": the order through the template "客户订单" of the template store, the header as
// dataset "ddmdbt" and its lines as "ddddbt" (with the remaining quantity worked out for lines no
// note has drawn on yet), the company block from the settings record.
class CustomerOrderPrint
{
public:
    explicit CustomerOrderPrint(const AppContext &ctx) : m_ctx(ctx) {}

    // No value when the store holds no "客户订单" template: then nothing is printed.
    Result<std::optional<RenderedDocument>> build(const QString &number) const;

private:
    const AppContext &m_ctx;
};
