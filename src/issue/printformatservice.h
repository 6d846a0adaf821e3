#pragma once

#include "issue/notecopies.h"
#include "platform/core/status.h"

#include <QList>
#include <QString>

class AppContext;

// What the format dialog does to the template store and the default format, without any window:
// the list of formats, the default format of the settings record, importing a template package
// and deleting a format.
class PrintFormatService
{
public:
    struct Format {
        int id = 0; // bbmc.编号
        QString name;
    };

    explicit PrintFormatService(const AppContext &ctx);

    // Every stored template, in the order of 排序.
    Result<QList<Format>> formats() const;
    // 默认格式 of the settings record.
    QString defaultFormat() const;
    // Stores `name` as 默认格式 at once; an empty name clears it.
    Status setDefaultFormat(const QString &name) const;
    // The longest template name the store keeps (bbmc.报表名称).
    static constexpr int MaxNameLength = 50;

    // Appends every template of a package file (an SQLite database holding a table bbmc with
    // 报表名称 and bc) to the store, in one transaction; names are not checked for duplicates and
    // 排序 stays empty. Returns how many were added. The file is opened read-only. Each template is
    // checked first (a name of 1 to 50 printable characters, content the report engine reads); one
    // that fails refuses the whole package with a message naming it.
    Result<int> importPackage(const QString &path) const;
    Status remove(int id) const;

    // The copies the format prints of each note, found by name as the template is (letter case
    // aside, the first stored); a format that is not stored prints one copy.
    Result<notecopies::Setting> copies(const QString &name) const;
    // Stores the copies on every template row of that name.
    Status setCopies(const QString &name, const notecopies::Setting &setting) const;
    // Whether a print after the first carries the reprint mark (setting 打印补打标记).
    bool reprintMarked() const;
    Status setReprintMarked(bool on) const;

    // The refusals of the print button: no name, or the statement's template.
    static Status checkPrintable(const QString &name);

private:
    const AppContext &m_ctx;
};
