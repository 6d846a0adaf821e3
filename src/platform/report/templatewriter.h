#pragma once

#include "platform/report/reporttemplate.h"

#include <QByteArray>

// Writes a template as the XML text TemplateReader reads; values left at their defaults are omitted
// so that saved templates stay short enough to edit by hand.
class TemplateWriter
{
public:
    static QByteArray write(const ReportTemplate &tpl);
};
