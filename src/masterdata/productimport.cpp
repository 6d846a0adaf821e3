#include "masterdata/productimport.h"

#include "masterdata/newrowsimport.h"
#include "platform/core/numbertext.h"
#include "platform/sheet/sheetreader.h"

namespace
{

struct Target {
    QString column; // sheet column
    QString field;  // sp column
    bool number;
};

// Sheet column → product column. "纸板单价" (board price per m²) lands in 售价, "单价" in 纸板单价:
// the product grid heads those two columns the other way round.
const QList<Target> &targets()
{
    static const QList<Target> list = {
        {QStringLiteral("商品编号"), QStringLiteral("商品编号"), false},
        {QStringLiteral("名称"), QStringLiteral("名称"), false},
        {QStringLiteral("纸质"), QStringLiteral("规格型号"), false},
        {QStringLiteral("单位"), QStringLiteral("单位"), false},
        {QStringLiteral("纸板单价"), QStringLiteral("售价"), true},
        {QStringLiteral("单价"), QStringLiteral("纸板单价"), true},
        {QStringLiteral("长"), QStringLiteral("长"), true},
        {QStringLiteral("宽"), QStringLiteral("宽"), true},
        {QStringLiteral("高"), QStringLiteral("高"), true},
        {QStringLiteral("库存"), QStringLiteral("库存"), true},
        {QStringLiteral("库存下限"), QStringLiteral("库存下限"), true},
        {QStringLiteral("库存上限"), QStringLiteral("库存上限"), true},
        {QStringLiteral("拼音码"), QStringLiteral("拼音码"), false},
        {QStringLiteral("五笔码"), QStringLiteral("五笔码"), false},
    };
    return list;
}

const QString What = QStringLiteral("导入商品");
const QString Exists = QStringLiteral("SELECT 1 FROM sp WHERE 商品编号 = :key LIMIT 1");
const QString Insert =
    QStringLiteral("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 售价, 纸板单价, 长, 宽, 高, 库存, "
                   "库存下限, 库存上限, 拼音码, 五笔码) "
                   "VALUES (:f0, :f1, :f2, :f3, :f4, :f5, :f6, :f7, :f8, :f9, :f10, :f11, :f12, :f13)");

} // namespace

const QStringList &ProductImport::sheetColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (const Target &t : targets())
            c << t.column;
        return c;
    }();
    return columns;
}

Result<ProductImport::Outcome> ProductImport::run(const QString &path, const Progress &progress) const
{
    const Result<Sheet> sheet = SheetReader::readNamedAfterFile(path);
    if (!sheet)
        return sheet.status();
    return importSheet(sheet.value(), progress);
}

Result<ProductImport::Outcome> ProductImport::importSheet(const Sheet &sheet, const Progress &progress) const
{
    QStringList missing;
    for (const QString &column : sheetColumns())
        if (!sheet.hasColumn(column))
            missing << column;
    if (!missing.isEmpty())
        return Status::failure(
            QStringLiteral("工作表“%1”缺少这些列：%2").arg(sheet.name, missing.join(QStringLiteral("、"))));

    // Every row is checked before anything is written, so a bad row costs no half-done work.
    QList<QVariantList> values;
    values.reserve(sheet.rows.size());
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const int sheetRow = r + 2; // row 1 holds the column names
        QVariantList row;
        for (const Target &t : targets()) {
            const QString text = sheet.value(r, t.column).trimmed();
            if (t.field == QStringLiteral("商品编号") && text.isEmpty())
                return Status::failure(
                    QStringLiteral("第%1行没有商品编号，整个文件没有导入。").arg(sheetRow));
            if (!t.number) {
                row << (text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text));
                continue;
            }
            if (text.isEmpty()) {
                row << QVariant(QMetaType(QMetaType::Double));
                continue;
            }
            const std::optional<double> v = numbertext::parse(text);
            if (!v)
                return Status::failure(QStringLiteral("第%1行“%2”列的“%3”不是数字，整个文件没有导入。")
                                           .arg(sheetRow)
                                           .arg(t.column, text));
            row << *v;
        }
        values << row;
    }

    return newrowsimport::insert(m_db, {What, Exists, Insert, 0, 2}, values, progress);
}

QString ProductImport::successText(const Outcome &outcome)
{
    return QStringLiteral("导入操作成功！\n新增商品 %1 个，商品编号已存在而跳过 %2 行。")
        .arg(outcome.added)
        .arg(outcome.skipped);
}
