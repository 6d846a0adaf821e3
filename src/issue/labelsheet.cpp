/*
 * Reads, checks and renders the product label template, and moves it between files and the
 * template store. templateBytes is the one source for build and export. It gives the stored copy
 * when that copy is non-empty, and the shipped resource otherwise. build parses those bytes into a
 * new Report each time, so hiding unused slots never changes the stored layout. Import stores a
 * file's bytes only after a throwaway Report has loaded them.
 */
#include "issue/labelsheet.h"

#include "documents/templatestore.h"
#include "platform/core/numbertext.h"
#include "platform/core/systemerror.h"
#include "platform/report/report.h"
#include "platform/report/templatereader.h"
#include "store/sqlutil.h"

#include <QFile>

namespace
{

const QString ShippedTemplate = QStringLiteral(":/templates/09_条码标签.xml");
const QString CountRefused = QStringLiteral("打印条码数量要输入 1~60 的整数！");

} // namespace

Result<int> LabelSheet::labelCount(const QString &text)
{
    // The text is trimmed first, so " 12 " counts as 12 and blanks alone count as empty.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Status::failure(QStringLiteral("请先输入打印条码数量!"));
    const std::optional<int> n = numbertext::wholeNumber(t);
    // Whatever numbertext::wholeNumber does not read, and any value below 1 such as "0" or "-3",
    // is refused with the same message.
    if (!n || *n < 1)
        return Status::failure(CountRefused);
    return std::min(*n, int(Slots));
}

BarcodeType LabelSheet::barcodeTypeFor(const QString &code)
{
    if (code.size() != 13)
        return BarcodeType::Code128;
    // The first 12 digits are weighted 1,3,1,3… from the left. Worked example for 1234567890128:
    // the sum is 92, the check is (10-2)%10 = 8, which matches the last digit, so the result is
    // EAN-13. The same digits ending in 5 give Code 128.
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = code.at(i);
        // Every position, the check digit included, must be a digit; one letter anywhere makes the
        // code Code 128.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return BarcodeType::Code128;
        if (i < 12)
            sum += (c.unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer %10 turns a sum ending in 0 into check digit 0 rather than 10.
    const int check = (10 - sum % 10) % 10;
    return check == code.at(12).unicode() - '0' ? BarcodeType::Ean13 : BarcodeType::Code128;
}

Result<QByteArray> LabelSheet::templateBytes() const
{
    const Result<QByteArray> stored = TemplateStore(m_db).bytes(templateName());
    // If reading the store fails, that failure is returned as it is, without falling back to the
    // shipped template.
    if (!stored)
        return stored.status();
    if (!stored.value().isEmpty())
        return stored.value();
    QFile shipped(ShippedTemplate);
    if (!shipped.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("找不到条码标签模板。"));
    return shipped.readAll();
}

Result<RenderedDocument> LabelSheet::build(const QVariantMap &product, int count) const
{
    const Result<QByteArray> bytes = templateBytes();
    if (!bytes)
        return bytes.status();
    const Result<ReportTemplate> layout = TemplateReader::read(bytes.value());
    if (!layout)
        return Status::failure(QStringLiteral("条码标签模板无法使用：%1").arg(layout.error()));
    return build(layout.value(), product, count);
}

Result<RenderedDocument> LabelSheet::build(const ReportTemplate &layout, const QVariantMap &product,
                                           int count)
{
    Report report;
    report.setLayout(layout);
    const QString code = product.value(QStringLiteral("商品编号")).toString();
    // A product without a 商品编号 is refused before any slot is touched.
    if (code.isEmpty())
        return Status::failure(QStringLiteral("这个商品没有商品编号，不能打印条码。"));
    const BarcodeType type = barcodeTypeFor(code);
    // Every slot's barcode takes the same type. Each slot above count loses its five objects, so
    // count 12 hides slots 13 to 60. Objects the template lacks are skipped by findObject.
    for (int n = 1; n <= Slots; ++n) {
        if (ReportObject *barcode = report.findObject(QStringLiteral("barcode%1").arg(n)))
            barcode->barcodeType = type;
        if (n > count)
            for (const char *object : {"barcode", "sj", "je", "y", "mc"})
                report.setVisible(QLatin1String(object) + QString::number(n), false);
    }
    // The product is bound as the single row of tmbdst, for the label objects to read its columns.
    report.bindRows(QStringLiteral("tmbdst"), {product});
    return report.build();
}

Status LabelSheet::exportTemplate(const QString &path) const
{
    const Result<QByteArray> bytes = templateBytes();
    if (!bytes)
        return bytes.status();
    QFile file(path);
    // A short write counts as a failure, just as a failed open does; the file is truncated first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.value()) != bytes.value().size())
        return Status::failure(
            QStringLiteral("无法写入文件“%1”：%2").arg(path, systemerror::told(file.errorString())));
    return Status::success();
}

Status LabelSheet::importTemplate(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(
            QStringLiteral("无法读取文件“%1”：%2").arg(path, systemerror::told(file.errorString())));
    const QByteArray bytes = file.readAll();
    Report check;
    // Loading into a throwaway Report only checks that the bytes are usable; the bytes stored are
    // exactly those read from the file.
    if (Status s = check.load(bytes); !s)
        return Status::failure(QStringLiteral("这个文件不是可用的条码标签模板：%1").arg(s.error()));
    return TemplateStore(m_db).save(templateName(), bytes);
}
