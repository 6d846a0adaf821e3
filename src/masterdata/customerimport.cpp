/*
 * Reads the sheet named after the file and hands its rows to newrowsimport::importSheet together
 * with a SheetImport built from CustomerService's list columns: each column with its number flag,
 * the existence query, the insert, the key column's position and the texts and cleaning used for
 * the key. run only reads the workbook, so importSheet can take a sheet already in memory.
 * failureText puts an Excel format hint before every cause except a too-large one.
 */
#include "masterdata/customerimport.h"

#include "masterdata/customerservice.h"
#include "masterdata/customertreeservice.h"
#include "masterdata/newrowsimport.h"
#include "platform/sheet/sheetreader.h"

namespace
{

const QString What = QStringLiteral("导入客户");
const QString Exists = QStringLiteral("SELECT 1 FROM cust WHERE 客户名称 = :key LIMIT 1");

// Only these two columns are imported with the number flag on; every other list column has it off.
bool isNumberColumn(const QString &column)
{
    return column == QStringLiteral("参数1") || column == QStringLiteral("参数2");
}

} // namespace

Result<CustomerImport::Outcome> CustomerImport::run(const QString &path, const Progress &progress) const
{
    const Result<Sheet> sheet = SheetReader::readNamedAfterFile(path);
    if (!sheet)
        return sheet.status();
    return importSheet(sheet.value(), progress);
}

Result<CustomerImport::Outcome> CustomerImport::importSheet(const Sheet &sheet,
                                                            const Progress &progress) const
{
    const QStringList &columns = CustomerService::listColumns();
    newrowsimport::SheetImport import;
    for (const QString &column : columns)
        import.columns << newrowsimport::Column{column, isNumberColumn(column)};
    // Every new customer gets FatherId 0, and the value list is built for as many columns as the
    // list has, in the same order as the column names.
    const QString insert =
        QStringLiteral("INSERT INTO cust (FatherId, %1) VALUES (0, %2)")
            .arg(columns.join(QStringLiteral(", ")), newrowsimport::marks(int(columns.size())));
    import.statements = {What, Exists, insert, int(columns.indexOf(QStringLiteral("客户名称"))), 2};
    import.noKey = QStringLiteral("第%1行“客户名称”列是空的，整个文件没有导入。");
    import.cleanKey = &CustomerTreeService::cleanName;
    return newrowsimport::importSheet(m_db, sheet, import, progress);
}

QString CustomerImport::successText(const Outcome &outcome)
{
    return QStringLiteral("导入客户操作成功！\n新增客户 %1 个，客户名称已存在而跳过 %2 行。")
        .arg(outcome.added)
        .arg(outcome.skipped);
}

QString CustomerImport::failureText(const QString &cause)
{
    // A too-large message stands alone, without the hint about the Excel format.
    if (SheetReader::isTooLarge(cause))
        return cause;
    return QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致\n\n") + cause;
}
