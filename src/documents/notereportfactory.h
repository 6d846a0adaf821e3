#pragma once

#include <QVariant>
#include <memory>

class Report;

// Report engines for delivery notes and the other printed documents: each one knows the script
// function "XiaoToDaMoney" that templates call to print an amount in Chinese capitals.
class NoteReportFactory
{
public:
    static std::unique_ptr<Report> create();
    // Adds the program's script functions to an engine built elsewhere.
    static void registerFunctions(Report &report);
    // The value of "XiaoToDaMoney": the capitals of the first parameter, empty without parameters.
    static QVariant amountInCapitals(const QVariantList &params);
};
