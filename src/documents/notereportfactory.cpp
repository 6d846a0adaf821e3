/*
 * Builds report engines that know the script function XiaoToDaMoney, which reads its first
 * parameter as a double and returns its text in capitals, or an empty string when called with no
 * parameters.
 */
#include "documents/notereportfactory.h"

#include "platform/core/capitals.h"
#include "platform/report/report.h"

std::unique_ptr<Report> NoteReportFactory::create()
{
    auto report = std::make_unique<Report>();
    registerFunctions(*report);
    return report;
}

void NoteReportFactory::registerFunctions(Report &report)
{
    report.registerFunction(QStringLiteral("XiaoToDaMoney"), &NoteReportFactory::amountInCapitals);
}

QVariant NoteReportFactory::amountInCapitals(const QVariantList &params)
{
    if (params.isEmpty())
        return QString();
    return AmountToCapitals(params.first().toDouble());
}
