#pragma once

#include <QString>

// Test data at scale for benchmarks: a database file with `notes` delivery notes (shd) and `lines`
// note lines (shdsp), spread over ten years, many customers and products. The file is made once
// and kept in `cacheDir` (named after the sizes and the schema version), so later runs reuse it;
// after a new migration the file of an older version is copied to the new name and upgraded.
namespace datagen
{

struct Sizes {
    int notes = 1000000;
    int lines = 5000000;
};

// Path of the ready database; an empty text and a message on stderr when it could not be made.
QString recordsDatabase(const Sizes &sizes, const QString &cacheDir = QStringLiteral("/tmp"));

} // namespace datagen
