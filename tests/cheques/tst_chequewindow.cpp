/*
 * Drives ChequeWindow as a clerk would, over a test database. It types into line edits, clicks
 * buttons by object name, answers message boxes through the test context and triggers print menu
 * actions. type replaces a box's whole text and presses Return only in amountEdit, so the other
 * boxes take text the way an input method gives it. The cases cover how the date boxes, the amount
 * words and the currency sign follow the inputs, and how bad amounts are refused. They also check
 * when typed values are saved, kept or dropped with their cheque. Printing and designing use
 * unsaved edits but write nothing.
 */
#include "cheques/chequedesign.h"
#include "cheques/chequeregister.h"
#include "cheques/chequewindow.h"
#include "platform/grid/datagrid.h"
#include "platform/report/reportpreview.h"
#include "platform/report/templatewriter.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// Returns a marker naming the box when no such box exists, so a failing QCOMPARE shows which box
// was not found.
QString boxText(const ChequeWindow &w, const char *name)
{
    auto *edit = w.findChild<QLineEdit *>(QLatin1String(name));
    return edit ? edit->text() : QStringLiteral("<no box %1>").arg(QLatin1String(name));
}

void type(ChequeWindow &w, const char *name, const QString &text)
{
    auto *edit = w.findChild<QLineEdit *>(QLatin1String(name));
    QVERIFY(edit);
    // As typed: Chinese text comes from an input method, not from key clicks.
    edit->selectAll();
    edit->insert(text);
    // Return only in amountEdit: that is where the window acts on a typed amount, and several
    // cases instead leave an amount typed without it.
    if (QLatin1String(name) == QLatin1String("amountEdit"))
        QTest::keyClick(edit, Qt::Key_Return);
}

void click(ChequeWindow &w, const char *name)
{
    w.findChild<QPushButton *>(QLatin1String(name))->click();
}

} // namespace

class TestChequeWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writeACheque();
    void badAmountIsRefusedInWords_data();
    void badAmountIsRefusedInWords();
    void deleteAsksFirst();
    void closingSavesWhatWasTyped();
    void amountStaysWithItsCheque();
    void refusedAmountStopsNewCheque();
    void printMenuPrintsUnsavedEditsAndOpensDesigns();
    void templateLackingAMemoIsReported();
};

// A new cheque typed on the form: dates and words follow the picker and the amount, the currency
// changes only the sign, and saving writes it all.
void TestChequeWindow::writeACheque()
{
    TestDb t;
    ChequeWindow w(t.ctx());
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("TzpForm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("支票打印"));
    // With no cheque in the register yet, the bank box yxmc is disabled.
    QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("yxmc"))->isEnabledTo(&w));

    click(w, "addButton");
    QCOMPARE(w.currentRow(), 0);
    QCOMPARE(boxText(w, "ddx"), QStringLiteral("05")); // dated today (2024-03-05)
    type(w, "yxmc", QStringLiteral("中国工商银行"));
    type(w, "skr", QStringLiteral("宏达纸品厂"));
    QCOMPARE(boxText(w, "cskr"), QStringLiteral("宏达纸品厂")); // the stub shows the same payee
    // Setting the picker fills all six date boxes, with the same words chequeDate gives.
    w.findChild<QDateEdit *>(QStringLiteral("datePicker"))->setDate(QDate(2012, 10, 10));
    QCOMPARE((QStringList{boxText(w, "yyd"), boxText(w, "mmd"), boxText(w, "ddd"), boxText(w, "yyx"),
                          boxText(w, "mmx"), boxText(w, "ddx")}),
             (QStringList{"贰零壹贰", "零壹拾", "零壹拾", "2012", "10", "10"}));
    // Full-width digits are accepted: １２３４.5 is read as 1234.5, and Return fills the words and the
    // stub amount.
    type(w, "amountEdit", QStringLiteral("１２３４.5"));
    QCOMPARE(boxText(w, "jedx"), QStringLiteral("壹仟贰佰叁拾肆圆伍角整"));
    QCOMPARE(boxText(w, "cje"), QStringLiteral("￥1234.50"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("currencySign"))->text(), QStringLiteral("￥"));
    auto *currency = w.findChild<QComboBox *>(QStringLiteral("currencyBox"));
    QCOMPARE(currency->currentText(), QStringLiteral("人民币"));
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would. Index 1 is 美元, which changes only the sign label and the stub's prefix.
    currency->setCurrentIndex(1);
    Q_EMIT currency->activated(1);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("currencySign"))->text(), QStringLiteral("USD"));
    QCOMPARE(boxText(w, "cje"), QStringLiteral("USD1234.50"));
    // The amount box itself holds no sign, only the amount with two decimals.
    QCOMPARE(boxText(w, "amountEdit"), QStringLiteral("1234.50"));

    click(w, "saveButton");
    // Exactly one message appears in the whole case: the save notice.
    QCOMPARE(t.messages().shown().size(), 1);
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("信息"));
    QCOMPARE(t.messages().lastText(), QStringLiteral("资料已经保存"));
    // The database concatenates the stored 1234.5 as is, and 币别 holds the 美元 chosen after typing.
    QCOMPARE(t.value(QStringLiteral(
                         "SELECT 银行名称 || '|' || 收款人 || '|' || 日期月大 || '|' || 日期日小 || '|' || "
                         "金额小写 || '|' || 金额大写 || '|' || 币别 FROM zp"))
                 .toString(),
             QStringLiteral("中国工商银行|宏达纸品厂|零壹拾|10|1234.5|壹仟贰佰叁拾肆圆伍角整|美元"));
    // The grid footer totals 金额小写 with two decimals and puts the label under 金额大写.
    QCOMPARE(w.grid()->footerText(QStringLiteral("金额小写")), QStringLiteral("1234.50"));
    QCOMPARE(w.grid()->footerText(QStringLiteral("金额大写")), QStringLiteral("合计："));

    // Opened again, the register shows the stored cheque with its own date on the picker.
    ChequeWindow again(t.ctx());
    again.show();
    QCOMPARE(boxText(again, "skr"), QStringLiteral("宏达纸品厂"));
    QCOMPARE(again.findChild<QDateEdit *>(QStringLiteral("datePicker"))->date(), QDate(2012, 10, 10));
    // Loading and showing the stored cheque do not count as edits.
    QVERIFY(!again.chequeRegister()->hasPendingEdits());
}

void TestChequeWindow::badAmountIsRefusedInWords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("says");
    QTest::newRow("text") << "一千"
                          << "金额“一千”不是数字";
    QTest::newRow("thousands separator") << "1,234"
                                         << "不是数字";
    QTest::newRow("negative") << "-5"
                              << "支票金额不能是负数";
    // 1000000000 is over the limit the message names, 999999999.99.
    QTest::newRow("beyond the boxes") << "1000000000"
                                      << "不能超过 999999999.99";
}

void TestChequeWindow::badAmountIsRefusedInWords()
{
    QFETCH(QString, typed);
    QFETCH(QString, says);
    TestDb t;
    build::row(t.db(), QStringLiteral("zp"),
               {{QStringLiteral("金额小写"), 50.0}, {QStringLiteral("币别"), QStringLiteral("人民币")}});
    ChequeWindow w(t.ctx());
    w.show();
    type(w, "amountEdit", typed);
    QVERIFY2(t.messages().lastText().contains(says), qPrintable(t.messages().lastText()));
    // The box goes back to the stored 50.00 and the register keeps 50 with nothing pending, so a
    // refused amount leaves nothing to save.
    QCOMPARE(boxText(w, "amountEdit"), QStringLiteral("50.00"));
    QCOMPARE(w.chequeRegister()->value(0, QStringLiteral("金额小写")).toDouble(), 50.0);
    QVERIFY(!w.chequeRegister()->hasPendingEdits());
}

void TestChequeWindow::deleteAsksFirst()
{
    TestDb t;
    for (const char *payee : {"甲", "乙"})
        build::row(t.db(), QStringLiteral("zp"), {{QStringLiteral("收款人"), QString::fromUtf8(payee)}});
    ChequeWindow w(t.ctx());
    w.show();
    // answer sets the reply to the next question. With false both rows stay; with true the current
    // row is deleted and the next cheque, 乙, is shown.
    t.messages().answer(false);
    click(w, "deleteButton");
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("提示信息"));
    QCOMPARE(t.messages().lastText(), QStringLiteral("您是否确定要删除这笔支票记录吗?"));
    QCOMPARE(t.count(QStringLiteral("zp")), 2);
    t.messages().answer(true);
    click(w, "deleteButton");
    QCOMPARE(t.count(QStringLiteral("zp")), 1);
    QCOMPARE(boxText(w, "skr"), QStringLiteral("乙"));
}

void TestChequeWindow::closingSavesWhatWasTyped()
{
    TestDb t;
    build::row(t.db(), QStringLiteral("zp"), {{QStringLiteral("收款人"), QStringLiteral("甲")}});
    ChequeWindow w(t.ctx());
    w.show();
    type(w, "skr", QStringLiteral("乙"));
    // An amount still in its box, not yet left, is part of the cheque too.
    w.findChild<QLineEdit *>(QStringLiteral("amountEdit"))->setText(QStringLiteral("88"));
    // close returns true after saving both the payee and the amount, with the words 捌拾捌圆整 computed
    // from 88.
    QVERIFY(w.close());
    QCOMPARE(t.value(QStringLiteral("SELECT 收款人 || '|' || 金额大写 FROM zp")).toString(),
             QStringLiteral("乙|捌拾捌圆整"));
    QCOMPARE(t.value(QStringLiteral("SELECT 金额小写 FROM zp")).toDouble(), 88.0);
    QCOMPARE(t.messages().lastText(), QStringLiteral("资料已经保存"));
}

// An amount typed without leaving the box (the buttons' Alt keys keep the focus there) belongs to
// the cheque it was typed for, not to the one shown next.
void TestChequeWindow::amountStaysWithItsCheque()
{
    TestDb t;
    for (const char *payee : {"甲", "乙", "丙"})
        build::row(
            t.db(), QStringLiteral("zp"),
            {{QStringLiteral("收款人"), QString::fromUtf8(payee)}, {QStringLiteral("金额小写"), 10.0}});
    ChequeWindow w(t.ctx());
    w.show();
    auto *amount = w.findChild<QLineEdit *>(QStringLiteral("amountEdit"));
    // 20 is set without Return. 增加 first commits it, with its words, to row 0, then adds row 3
    // empty and clears the box.
    amount->setText(QStringLiteral("20"));
    click(w, "addButton");
    ChequeRegister *reg = w.chequeRegister();
    QCOMPARE(reg->value(0, QStringLiteral("金额小写")).toDouble(), 20.0);
    QCOMPARE(reg->value(0, QStringLiteral("金额大写")).toString(), QStringLiteral("贰拾圆整"));
    QVERIFY(reg->value(3, QStringLiteral("金额小写")).isNull());
    QCOMPARE(amount->text(), QString());

    // Typed for a cheque that is then deleted: gone with it.
    w.grid()->setCurrentCell(1, QStringLiteral("银行名称"));
    QCOMPARE(w.currentRow(), 1);
    amount->setText(QStringLiteral("30"));
    click(w, "deleteButton");
    QCOMPARE(boxText(w, "skr"), QStringLiteral("丙"));
    QCOMPARE(amount->text(), QStringLiteral("10.00"));
    QCOMPARE(reg->value(1, QStringLiteral("金额小写")).toDouble(), 10.0);
    QVERIFY(!reg->isDirty(1));
}

// An amount that is no number, typed without leaving the box, stops 增加: no new cheque comes
// while the clerk is told why.
void TestChequeWindow::refusedAmountStopsNewCheque()
{
    TestDb t;
    build::row(t.db(), QStringLiteral("zp"), {{QStringLiteral("收款人"), QStringLiteral("甲")}});
    ChequeWindow w(t.ctx());
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("amountEdit"))->setText(QStringLiteral("12元"));
    click(w, "addButton");
    QVERIFY(t.messages().lastText().contains(QStringLiteral("不是数字")));
    // The refusal cancels the add: still one row, row 0 current, nothing pending.
    QCOMPARE(w.chequeRegister()->rowCount(), 1);
    QCOMPARE(w.currentRow(), 0);
    QVERIFY(!w.chequeRegister()->hasPendingEdits());
}

void TestChequeWindow::printMenuPrintsUnsavedEditsAndOpensDesigns()
{
    TestDb t;
    build::row(t.db(), QStringLiteral("zp"),
               {{QStringLiteral("收款人"), QStringLiteral("甲")},
                {QStringLiteral("金额小写"), 0.5},
                {QStringLiteral("币别"), QStringLiteral("人民币")}});
    ChequeWindow w(t.ctx());
    w.show();
    type(w, "skr", QStringLiteral("未保存的收款人"));
    type(w, "mm", QStringLiteral("4321"));

    const QList<QAction *> actions = w.printMenu()->actions();
    // Four print items, a separator, then the design items. Item 5 stays disabled while no design
    // opener is set.
    QCOMPARE(actions.size(), 9);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("支票打印(横打)"));
    QVERIFY(actions.at(4)->isSeparator());
    QCOMPARE(actions.at(8)->text(), QStringLiteral("无存根支票打印(纵打) 设置"));
    QVERIFY(!actions.at(5)->isEnabled()); // no designer yet

    // The print item builds the cheque and shows it in the preview, which exports it.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("支票.pdf"));
    bool exported = false;
    // The preview runs modally, so a zero-delay timer queued before the trigger reaches it from
    // inside its event loop, exports the PDF and accepts.
    QTimer::singleShot(0, &w, [&] {
        if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
            exported = preview->exportTo(pdf);
            preview->accept();
        }
    });
    // Item 2 prints the stub-less horizontal layout, and lastLayout then names it.
    actions.at(2)->trigger();
    QVERIFY(exported);
    QCOMPARE(w.lastLayout(), QStringLiteral("无存根横打"));

    // buildCheque builds with no preview. The page shows the unsaved payee and mm text and ￥050
    // from 0.5, and has no cje, since layout 2 has no stub.
    const Result<RenderedDocument> doc = w.buildCheque(ChequeFiller::layouts().at(2));
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    const RenderedPage &page = doc.value().pages.first();
    QCOMPARE(page.texts(QStringLiteral("skr")), QStringList{QStringLiteral("未保存的收款人")});
    QCOMPARE(page.texts(QStringLiteral("mm")), QStringList{QStringLiteral("4321")});
    QCOMPARE(page.texts(QStringLiteral("jexx")), QStringList{QStringLiteral("￥050")});
    QVERIFY(page.find(QStringLiteral("cje")).isEmpty());
    QCOMPARE(t.value(QStringLiteral("SELECT 收款人 FROM zp")).toString(),
             QStringLiteral("甲")); // printing saves nothing

    QString openedName;
    ReportTemplate opened;
    // The opener receives the template name and a template already filled. So the vertical stub
    // layout opened by item 6 carries the unsaved payee and ￥0.50.
    w.setDesignOpener([&](const QString &name, const ReportTemplate &filled) {
        openedName = name;
        opened = filled;
    });
    QVERIFY(actions.at(6)->isEnabled());
    actions.at(6)->trigger();
    QCOMPARE(openedName, QStringLiteral("支票打印(纵打)"));
    QCOMPARE(opened.find(QStringLiteral("cskr"))->text, QStringLiteral("未保存的收款人"));
    QCOMPARE(opened.find(QStringLiteral("cje"))->text, QStringLiteral("￥0.50"));
    // The last message is still the export notice, so opening a design showed none.
    QVERIFY2(t.messages().lastText().startsWith(QStringLiteral("已导出到")),
             qPrintable(t.messages().lastText()));
}

void TestChequeWindow::templateLackingAMemoIsReported()
{
    TestDb t;
    build::row(t.db(), QStringLiteral("zp"), {{QStringLiteral("收款人"), QStringLiteral("甲")}});
    const ChequeLayout &layout = ChequeFiller::layouts().at(2);
    ReportTemplate broken = ChequeDesign::builtIn(layout);
    // Layout 2's built-in template is stored in bbmc under its template name with jexx renamed, so
    // the window loads the broken one.
    broken.find(QStringLiteral("jexx"))->name = QStringLiteral("金额");
    t.exec(QStringLiteral("UPDATE bbmc SET bc = :bc WHERE 报表名称 = :name"),
           {{QStringLiteral(":bc"), TemplateWriter::write(broken)},
            {QStringLiteral(":name"), layout.templateName}});
    ChequeWindow w(t.ctx());
    w.show();
    bool previewed = false;
    // The timer would close any modal dialog and note it. None comes, so printing stops before the
    // preview.
    QTimer::singleShot(0, &w, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            previewed = true;
            modal->close();
        }
    });
    w.printCheque(layout);
    QVERIFY(!previewed);
    // The error is the template name in quotes followed by fill's own message.
    QCOMPARE(t.messages().lastText(), QStringLiteral("“无存根支票打印(横打)”：模板缺少对象 jexx"));
    // lastLayout stays empty because nothing was printed.
    QVERIFY(w.lastLayout().isEmpty());

    // Opened for design all the same, so the memo can be put back there.
    bool designed = false;
    w.setDesignOpener([&](const QString &, const ReportTemplate &) { designed = true; });
    // designCheque still calls the opener and reports the same missing memo.
    w.designCheque(layout);
    QVERIFY(designed);
    QCOMPARE(t.messages().lastText(), QStringLiteral("“无存根支票打印(横打)”：模板缺少对象 jexx"));
}

QTEST_MAIN(TestChequeWindow)
#include "tst_chequewindow.moc"
