/*
 * Imports products from a sheet into sp by handing a column mapping to newrowsimport, which
 * checks, reads and inserts the rows. targets() pairs each sheet column with the sp column it
 * fills and whether it is a number. From that list importSheet builds the column list, the INSERT
 * statement and the refusal text. run only reads the sheet first, and sheetColumns exposes the
 * same sheet names in the same order.
 */
#include "masterdata/productimport.h"

#include "masterdata/newrowsimport.h"
#include "platform/sheet/sheetreader.h"

namespace
{

// One sheet column: its header, the sp column it fills, and whether its cell must read as a
// number.
struct Target {
    QString column; // sheet column
    QString field;  // sp column
    bool number;
};

// Sheet column → product column. "纸板单价" (board price per m²) lands in 售价, "单价" in 纸板单价:
// the product grid heads those two columns the other way round.
const QList<Target> &targets()
{
    // This order is the order of the insert's columns and of its :f placeholders. 商品编号 must stay
    // first, because the statements use key index 0.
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
// Any returned row means the code is already stored; LIMIT 1 stops at the first match.
const QString Exists = QStringLiteral("SELECT 1 FROM sp WHERE 商品编号 = :key LIMIT 1");

} // namespace

const QStringList &ProductImport::sheetColumns()
{
    // Built once from targets(), so the names shown match the columns the import reads.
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
    newrowsimport::SheetImport import;
    QStringList fields;
    for (const Target &t : targets()) {
        import.columns << newrowsimport::Column{t.column, t.number};
        fields << t.field;
    }
    // With the fourteen targets this gives INSERT INTO sp (商品编号, 名称, …) VALUES (:f0, …, :f13).
    // firstRow 2 leaves row 1 to the column headers.
    const QString insert =
        QStringLiteral("INSERT INTO sp (%1) VALUES (%2)")
            .arg(fields.join(QStringLiteral(", ")), newrowsimport::marks(int(fields.size())));
    import.statements = {What, Exists, insert, 0, 2};
    import.noKey = QStringLiteral("第%1行没有商品编号，整个文件没有导入。");
    // cleanKey is left unset, so a code is stored as its trimmed cell text.
    return newrowsimport::importSheet(m_db, sheet, import, progress);
}

QString ProductImport::successText(const Outcome &outcome)
{
    return QStringLiteral("导入操作成功！\n新增商品 %1 个，商品编号已存在而跳过 %2 行。")
        .arg(outcome.added)
        .arg(outcome.skipped);
}
