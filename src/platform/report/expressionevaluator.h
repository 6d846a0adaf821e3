#pragma once

#include "platform/core/status.h"
#include "platform/report/expressionscope.h"

// The language inside the [ ] of a text object:
//   sdbst."金额"                       a field of a dataset (of the row being printed in a data band,
//                                      of the dataset's current row elsewhere); sdbst.金额 and
//                                      <sdbst."金额"> also work (in XML the < must be written &lt;)
//   SUM(sdbst."金额")                  the sum over every row of the dataset (empty values count 0);
//                                      the argument may be any expression over one dataset's fields
//   COUNT(sdbst)                       the number of rows of a dataset
//   Page#  TotalPages#  Line#  Date    page number, page count, row number in its band, today
//   XiaoToDaMoney(SUM(sdbst."金额"))    a function registered by the program
//   12.5  'text'  + - * / ( )          numbers, texts, arithmetic; + joins texts
// Names of datasets, fields and functions ignore letter case.
class ExpressionEvaluator
{
public:
    static Result<QVariant> evaluate(const QString &expression, const ExpressionScope &scope);
    // `text` with every [expression] replaced by its value in `format` (see DisplayFormat).
    // "[[" prints "[", and a "[" without its "]" prints as it stands.
    static Result<QString> expand(const QString &text, const QString &format, const ExpressionScope &scope);
    // `text` with every "[" doubled, so that expand() prints it unchanged.
    static QString literal(QString text) { return text.replace(QLatin1Char('['), QStringLiteral("[[")); }
};
