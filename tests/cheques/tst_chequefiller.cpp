/*
 * Checks ChequeFiller against every cheque layout it lists. Each shipped template is loaded from a
 * fresh test database, filled with one fixed cheque record and built, and the printed memo texts
 * are compared with a fixed table of expected strings. cheque() supplies the record, keyed by
 * column name, and expectedTexts() gives the text each memo name must print. The two agree except
 * where filling derives the text: the amount words, the digit box, the stub amount and the payee's
 * bracket. Fill works on a loaded Report or on a bare ReportTemplate. The failure cases check that
 * a missing memo is named and that nothing gets filled when one is missing.
 */
#include "cheques/chequedesign.h"
#include "cheques/chequefiller.h"
#include "documents/templatestore.h"
#include "platform/report/report.h"
#include "platform/report/templatewriter.h"
#include "support/testdb.h"

#include <QtTest>

namespace
{

// The record a fill reads. 金额小写 is the number 1234.5, so the words, the digit box and the stub
// amount all have to come from it.
QVariantMap cheque()
{
    return {{QStringLiteral("银行名称"), QStringLiteral("中国工商银行")},
            {QStringLiteral("日期年大"), QStringLiteral("贰零壹贰")},
            {QStringLiteral("日期月大"), QStringLiteral("零壹拾")},
            {QStringLiteral("日期日大"), QStringLiteral("零壹拾")},
            {QStringLiteral("日期年小"), QStringLiteral("2012")},
            {QStringLiteral("日期月小"), QStringLiteral("10")},
            {QStringLiteral("日期日小"), QStringLiteral("10")},
            {QStringLiteral("付款行名称"), QStringLiteral("工行长安支行")},
            {QStringLiteral("出票人帐号"), QStringLiteral("2010 0201 0900")},
            {QStringLiteral("收款人"), QStringLiteral("宏达[纸品]厂")},
            {QStringLiteral("金额小写"), 1234.5},
            // A stale stored text: the words printed follow the amount.
            {QStringLiteral("金额大写"), QStringLiteral("壹圆整")},
            {QStringLiteral("用途"), QStringLiteral("货款")},
            {QStringLiteral("存根银行"), QStringLiteral("工行")},
            {QStringLiteral("附加信息1"), QStringLiteral("一")},
            {QStringLiteral("附加信息2"), QStringLiteral("二")},
            {QStringLiteral("附加信息3"), QStringLiteral("三")},
            {QStringLiteral("单位主管"), QStringLiteral("王")},
            {QStringLiteral("会计"), QStringLiteral("李")},
            {QStringLiteral("币别"), QStringLiteral("人民币")}};
}

// What each memo must print after fill and build, keyed by memo name. jedx and jexx come from
// 1234.5, not from the record: jexx drops the point, giving ￥123450. cje is the same amount with
// two decimals. mm matches the third argument passed to fill, which is not a record field. The
// table is a function-local static, so it is built once for all data rows.
const QMap<QString, QString> &expectedTexts()
{
    static const QMap<QString, QString> texts = {
        {QStringLiteral("yxmc"), QStringLiteral("中国工商银行")},
        {QStringLiteral("yyd"), QStringLiteral("贰零壹贰")},
        {QStringLiteral("mmd"), QStringLiteral("零壹拾")},
        {QStringLiteral("ddd"), QStringLiteral("零壹拾")},
        {QStringLiteral("fkh"), QStringLiteral("工行长安支行")},
        {QStringLiteral("cprzh"), QStringLiteral("2010 0201 0900")},
        {QStringLiteral("skr"), QStringLiteral("宏达[纸品]厂")},
        {QStringLiteral("jedx"), QStringLiteral("壹仟贰佰叁拾肆圆伍角整")},
        {QStringLiteral("jexx"), QStringLiteral("￥123450")},
        {QStringLiteral("yt"), QStringLiteral("货款")},
        {QStringLiteral("mm"), QStringLiteral("8866 1234")},
        {QStringLiteral("cgyx"), QStringLiteral("工行")},
        {QStringLiteral("fjxx1"), QStringLiteral("一")},
        {QStringLiteral("fjxx2"), QStringLiteral("二")},
        {QStringLiteral("fjxx3"), QStringLiteral("三")},
        {QStringLiteral("yyx"), QStringLiteral("2012")},
        {QStringLiteral("mmx"), QStringLiteral("10")},
        {QStringLiteral("ddx"), QStringLiteral("10")},
        {QStringLiteral("cskr"), QStringLiteral("宏达[纸品]厂")},
        {QStringLiteral("cje"), QStringLiteral("￥1234.50")},
        {QStringLiteral("cyt"), QStringLiteral("货款")},
        {QStringLiteral("zg"), QStringLiteral("王")},
        {QStringLiteral("hj"), QStringLiteral("李")}};
    return texts;
}

} // namespace

class TestChequeFiller : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shippedLayoutsPrintTheirMemos_data();
    void shippedLayoutsPrintTheirMemos();
    void stubMemosAreLeftAloneWithoutStub();
    void missingMemoIsNamed();
};

// One row per entry of ChequeFiller::layouts(), named after its template, so a new layout adds a
// test row with no change here.
void TestChequeFiller::shippedLayoutsPrintTheirMemos_data()
{
    QTest::addColumn<QString>("name");
    for (const ChequeLayout &layout : ChequeFiller::layouts())
        QTest::newRow(qPrintable(layout.templateName)) << layout.templateName;
}

// Each template of a fresh database has exactly its layout's memos; filled and built, every memo
// prints its text on one page of the form's size, and the form itself is background only.
void TestChequeFiller::shippedLayoutsPrintTheirMemos()
{
    QFETCH(QString, name);
    const ChequeLayout *layout = ChequeFiller::layout(name);
    QVERIFY(layout);
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    Report report;
    // Passes only when the call succeeds and its value is true.
    const Result<bool> loaded = TemplateStore(db.db()).loadInto(report, name);
    QVERIFY2(loaded.ok() && loaded.value(), qPrintable(loaded.error()));
    QVERIFY(!TemplateStore(db.db()).names().value().contains(name)); // no delivery-note format

    const ReportTemplate &tpl = report.layout();
    // Vertical layouts are 80 by 180 and portrait; horizontal ones are 180 by 80 and landscape.
    // Every layout must set fitToSheet and carry a background.
    QCOMPARE(tpl.page.size(), layout->vertical ? QSizeF(80, 180) : QSizeF(180, 80));
    QCOMPARE(tpl.page.landscape, !layout->vertical);
    QVERIFY(tpl.page.fitToSheet);
    QVERIFY(!tpl.background.isNull());
    const ReportObject *digits = tpl.find(QStringLiteral("jexx"));
    QVERIFY(digits);
    QCOMPARE(digits->halign, ReportObject::HAlign::Right);
    // The digit box jexx must be right aligned, with character spacing strictly between 1 and 3,
    // and turned 90 degrees on vertical layouts.
    QVERIFY(digits->charSpacing > 1 && digits->charSpacing < 3);
    QCOMPARE(digits->rotation, layout->vertical ? 90 : 0);
    // Only stub layouts have cje, so its format is checked only there. On the other layouts find
    // would give no object.
    if (layout->stub)
        QCOMPARE(tpl.find(QStringLiteral("cje"))->format, QStringLiteral("%2.2n"));

    // The stub flag comes from the layout, so the stub memos are filled exactly when the layout
    // has them.
    const Status s = ChequeFiller::fill(report, cheque(), QStringLiteral("8866 1234"), layout->stub);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.size(), 1);
    const RenderedPage &page = doc.value().pages.first();
    // Collects the names of items that print any text and compares them, as sets, with the memo
    // list. A memo left empty fails, and so does any other item that prints text.
    QStringList printed;
    for (const PageItem &item : page.items)
        if (!item.text().isEmpty())
            printed << item.name();
    const QStringList memos =
        layout->stub ? ChequeFiller::BodyMemos + ChequeFiller::StubMemos : ChequeFiller::BodyMemos;
    QCOMPARE(QSet<QString>(printed.cbegin(), printed.cend()), QSet<QString>(memos.cbegin(), memos.cend()));
    // Each memo must print exactly one text, equal to its entry in expectedTexts().
    for (const QString &memo : memos)
        QCOMPARE(page.texts(memo), QStringList{expectedTexts().value(memo)});
    // Every memo lies on the form.
    for (const PageItem &item : page.items)
        QVERIFY2(QRectF(QPointF(0, 0), doc.value().pageSize).contains(item.rect()), qPrintable(item.name()));
}

// Works on a bare ReportTemplate of the first layout, which has the stub memos, since cje is found
// there.
void TestChequeFiller::stubMemosAreLeftAloneWithoutStub()
{
    // The stub form printed by a stub-less fill: the counterfoil keeps what the template has.
    ReportTemplate tpl = ChequeDesign::builtIn(ChequeFiller::layouts().first());
    tpl.find(QStringLiteral("cje"))->text = QStringLiteral("样张");
    QVERIFY(ChequeFiller::fill(tpl, cheque(), QString(), false).ok());
    QCOMPARE(tpl.find(QStringLiteral("cje"))->text, QStringLiteral("样张"));
    // With the stub flag false, cskr stays as empty as the built-in template has it, while the
    // body memo skr is filled.
    QCOMPARE(tpl.find(QStringLiteral("cskr"))->text, QString());
    // The template text holds the bracket doubled, 宏达[[纸品]厂, while the page built in the first
    // case prints 宏达[纸品]厂. So fill doubles '[' in what it writes.
    QCOMPARE(tpl.find(QStringLiteral("skr"))->text, QStringLiteral("宏达[[纸品]厂"));
}

void TestChequeFiller::missingMemoIsNamed()
{
    // Layout 2 is first checked to have no stub, so a reordering of layouts() fails here instead
    // of quietly testing another case.
    const ChequeLayout &stubless = ChequeFiller::layouts().at(2);
    QVERIFY(!stubless.stub);
    ReportTemplate tpl = ChequeDesign::builtIn(stubless);
    // A memo renamed in the designer is as good as missing.
    tpl.find(QStringLiteral("jexx"))->name = QStringLiteral("jexx1");
    Report report;
    // Written with TemplateWriter and loaded back, so the renamed memo reaches fill the way a
    // stored template would.
    QVERIFY(report.load(TemplateWriter::write(tpl)).ok());
    const Status s = ChequeFiller::fill(report, cheque(), QString(), false);
    QVERIFY(!s.ok());
    // Only jexx is named. The stub memos are not required, because this fill passes false.
    QCOMPARE(s.error(), QStringLiteral("模板缺少对象 jexx"));
    QCOMPARE(report.findObject(QStringLiteral("yxmc"))->text, QString()); // nothing half filled

    // The stub layouts also need the stub memos, and every missing one is named.
    ReportTemplate stubless2 = ChequeDesign::builtIn(stubless);
    // A stub fill of a stub-less template: every stub memo is missing, and they are listed in
    // StubMemos order, joined with 、.
    const Status withStub = ChequeFiller::fill(stubless2, cheque(), QString(), true);
    QVERIFY(!withStub.ok());
    QCOMPARE(withStub.error(),
             QStringLiteral("模板缺少对象 ") + ChequeFiller::StubMemos.join(QStringLiteral("、")));
}

QTEST_MAIN(TestChequeFiller)
#include "tst_chequefiller.moc"
