#pragma once

#include "platform/core/status.h"
#include "platform/report/expressionscope.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reporttemplate.h"

// Lays a template's bands out on pages and evaluates every visible object. Band heights are
// fixed, so the layout is known before any text: page count is exact on every page.
class ReportBuilder
{
public:
    // Dataset and function keys in lower case.
    static Result<RenderedDocument> build(const ReportTemplate &tpl,
                                          const QHash<QString, std::shared_ptr<Dataset>> &datasets,
                                          const QHash<QString, ReportFunction> &functions, QDate today);
};
