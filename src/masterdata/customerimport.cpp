#include "masterdata/customerimport.h"

#include "masterdata/customerservice.h"
#include "masterdata/customertreeservice.h"
#include "masterdata/newrowsimport.h"
#include "platform/core/numbertext.h"
#include "platform/sheet/sheetreader.h"

namespace
{

const QString What = QStringLiteral("导入客户");
const QString Exists = QStringLiteral("SELECT 1 FROM cust WHERE 客户名称 = :key LIMIT 1");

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
    QStringList missing;
    for (const QString &column : columns)
        if (!sheet.hasColumn(column))
            missing << column;
    if (!missing.isEmpty())
        return Status::failure(
            QStringLiteral("工作表“%1”缺少这些列：%2").arg(sheet.name, missing.join(QStringLiteral("、"))));

    // Every row is checked before anything is written.
    QList<QVariantList> values;
    values.reserve(sheet.rows.size());
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const int sheetRow = r + 2; // row 1 holds the column names
        QVariantList row;
        for (const QString &column : columns) {
            QString text = sheet.value(r, column).trimmed();
            if (column == QStringLiteral("客户名称")) {
                text = CustomerTreeService::cleanName(text);
                if (text.isEmpty())
                    return Status::failure(
                        QStringLiteral("第%1行“客户名称”列是空的，整个文件没有导入。").arg(sheetRow));
            }
            if (text.isEmpty()) {
                row << QVariant(QMetaType(isNumberColumn(column) ? QMetaType::Double : QMetaType::QString));
                continue;
            }
            if (!isNumberColumn(column)) {
                row << text;
                continue;
            }
            const std::optional<double> v = numbertext::parse(text);
            if (!v)
                return Status::failure(QStringLiteral("第%1行“%2”列的“%3”不是数字，整个文件没有导入。")
                                           .arg(sheetRow)
                                           .arg(column, text));
            row << *v;
        }
        values << row;
    }

    const QString insert =
        QStringLiteral("INSERT INTO cust (FatherId, %1) VALUES (0, %2)")
            .arg(columns.join(QStringLiteral(", ")), newrowsimport::marks(int(columns.size())));
    const int nameIndex = int(columns.indexOf(QStringLiteral("客户名称")));
    return newrowsimport::insert(m_db, {What, Exists, insert, nameIndex, 2}, values, progress);
}

QString CustomerImport::successText(const Outcome &outcome)
{
    return QStringLiteral("导入客户操作成功！\n新增客户 %1 个，客户名称已存在而跳过 %2 行。")
        .arg(outcome.added)
        .arg(outcome.skipped);
}

QString CustomerImport::failureText(const QString &cause)
{
    return QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致\n\n") + cause;
}
