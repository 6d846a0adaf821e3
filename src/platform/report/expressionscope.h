#pragma once

#include "platform/report/dataset.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

using ReportFunction = std::function<QVariant(const QVariantList &)>;

// What an expression can see while one object of one band is printed.
struct ExpressionScope {
    // Keys in lower case: dataset and function names are matched ignoring case.
    const QHash<QString, std::shared_ptr<Dataset>> *datasets = nullptr;
    const QHash<QString, ReportFunction> *functions = nullptr;

    QString rowDataset; // lower-case name of the dataset whose row is being printed
    int row = -1;       // that row; other datasets read their current row
    int line = 0;       // 1-based number of the row in its data band
    int page = 0;
    int totalPages = 0;
    QDate today;
};
