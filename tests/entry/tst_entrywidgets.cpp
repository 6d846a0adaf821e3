/*
 * Drives the customer panel, the new-customer dialog and the formula dialog against a fresh
 * TestDb, through their public methods, clicks on buttons found by text, and key events.
 * customers() builds a fixed five-customer tree. shown() turns a tree view into one string with
 * names, nesting and open state, so a whole tree is checked with a single comparison. Message
 * boxes go through t.messages(), which records each text, caption and icon and gives canned
 * answers. Two tests save a screenshot to the temp directory without comparing it.
 */
#include "entry/customerpanel.h"
#include "entry/formuladialog.h"
#include "entry/newcustomerdialog.h"
#include "masterdata/customertreewidget.h"
#include "platform/ui/buttonenterfilter.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace
{

// Matching is on the exact text, including any & mnemonic marker, and the first match in
// findChildren order wins. Callers pass the result straight to mouseClick, so each text they use
// must exist.
QPushButton *buttonNamed(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// 甲 (甲一 (甲一一), 甲二), 乙
struct Customers {
    // psid values as returned by build::customer, one per node of the tree described above.
    int a, a1, a11, a2, b;
};

// Parents are built before children because each child takes its parent's psid, and 0 makes a
// top-level customer. The phone on 甲 and the mobile 139 on 乙 give quick search fields to match.
Customers customers(TestDb &t)
{
    Customers c{};
    c.a = build::customer(t.db(), QStringLiteral("甲"), 0,
                          {{QStringLiteral("联系电话"), QStringLiteral("0755-1")}});
    c.a1 = build::customer(t.db(), QStringLiteral("甲一"), c.a);
    c.a11 = build::customer(t.db(), QStringLiteral("甲一一"), c.a1);
    c.a2 = build::customer(t.db(), QStringLiteral("甲二"), c.a);
    c.b = build::customer(t.db(), QStringLiteral("乙"), 0, {{QStringLiteral("手机"), QStringLiteral("139")}});
    return c;
}

} // namespace

class TestEntryWidgets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void panelLayout();
    void backgroundReload();
    void newCustomerBesideSelectedSubCustomer();
    void newCustomerWindow();
    void newCustomerByKeyboardOnly();
    void renameAndDelete();
    void dragAndDrop();
    void quickSearchSelectsNode();
    void formulaWindow();
};

void TestEntryWidgets::panelLayout()
{
    TestDb t;
    QVERIFY(t.ok());
    const Customers c = customers(t);
    CustomerPanel panel(t.ctx());
    QVERIFY(panel.reload().ok());
    // Object names are checked directly, since other code looks these widgets up by name.
    QCOMPARE(panel.objectName(), QStringLiteral("khpan"));
    QVERIFY(panel.findChild<QWidget *>(QStringLiteral("Panel5")));
    QVERIFY(panel.findChild<QLineEdit *>(QStringLiteral("Lnode")));
    auto *trv = panel.findChild<CustomerTreeWidget *>(QStringLiteral("trv"));
    QVERIFY(trv);
    QStringList labels;
    for (QLabel *l : panel.findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("智能查找")));
    QVERIFY(labels.contains(QStringLiteral("(客户编号、名称、地址、电话、手机)")));
    for (const QString text : {QStringLiteral("改名"), QStringLiteral("新建客户"), QStringLiteral("删除"),
                               QStringLiteral("导入客户")})
        QVERIFY2(buttonNamed(&panel, text), qPrintable(text));

    // The two top-level nodes are 甲 and 乙, and following first children twice from 甲 reaches 甲一一.
    QCOMPARE(trv->topLevelItemCount(), 2);
    QCOMPARE(trv->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("甲一一"));

    QSignalSpy selected(&panel, &CustomerPanel::customerSelected);
    // The first leaf is reached by following first children down, so it is 甲一一, and the signal
    // carries its psid and name.
    panel.selectFirstLeaf();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toInt(), c.a11);
    QCOMPARE(selected.first().at(1).toString(), QStringLiteral("甲一一"));

    // The fixed size keeps the saved picture comparable by eye between runs; nothing reads the
    // file back.
    panel.resize(260, 400);
    panel.grab().save(QDir::temp().filePath(QStringLiteral("khpan.png")));
}

namespace
{

// The whole tree as the view shows it: names, nesting and whether each parent is open.
QString shown(QTreeWidgetItem *item)
{
    // A leaf gives just its name. A parent adds "(" if expanded or "[closed](" if collapsed, then
    // its children joined by commas and a closing ")". For example, 甲 open over 甲一 open (holding
    // 甲一一) and leaf 甲二 gives 甲(甲一(甲一一),甲二).
    QString text = item->text(0);
    if (item->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << shown(item->child(i));
    return text + (item->isExpanded() ? QStringLiteral("(") : QStringLiteral("[closed](")) +
           children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Top-level nodes are joined by commas with no outer brackets, matching the layout of the expected
// strings.
QString shown(QTreeWidget *tree)
{
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << shown(tree->topLevelItem(i));
    return top.join(QLatin1Char(','));
}

} // namespace

void TestEntryWidgets::backgroundReload()
{
    TestDb t;
    QVERIFY(t.ok());
    const Customers c = customers(t);
    CustomerPanel panel(t.ctx());
    QSignalSpy reloaded(&panel, &CustomerPanel::treeReloaded);
    const QString whole = QStringLiteral("甲(甲一(甲一一),甲二),乙");

    // The same tree as reload() builds, every parent open, once the answer is there.
    panel.reloadInBackground();
    // Right after the call the tree is still empty: the new tree is built off the calling path and
    // arrives later.
    QCOMPARE(panel.tree()->topLevelItemCount(), 0);
    // QTRY_COMPARE runs the event loop until treeReloaded fires; its first argument is empty on
    // this successful load.
    QTRY_COMPARE(reloaded.count(), 1);
    QCOMPARE(reloaded.first().at(0).toString(), QString());
    QCOMPARE(shown(panel.tree()), whole);
    QCOMPARE(panel.itemFor(c.a11)->text(0), QStringLiteral("甲一一"));

    // A reload() that overtakes it is the tree that stays, and the waiting one is answered once.
    build::customer(t.db(), QStringLiteral("丙"));
    panel.reloadInBackground();
    QVERIFY(panel.reload().ok());
    // The count reaches 2 at once, so reload() itself answers the background request that was
    // still waiting.
    QCOMPARE(reloaded.count(), 2);
    QCOMPARE(shown(panel.tree()), whole + QStringLiteral(",丙"));
    // After the wait, no second signal has come and the tree still has three top-level nodes, so
    // the late background result neither fires again nor replaces the newer tree.
    QTest::qWait(100);
    QCOMPARE(reloaded.count(), 2);
    QCOMPARE(panel.tree()->topLevelItemCount(), 3);
}

void TestEntryWidgets::newCustomerBesideSelectedSubCustomer()
{
    TestDb t;
    QVERIFY(t.ok());
    const Customers c = customers(t);
    CustomerPanel panel(t.ctx());
    QVERIFY(panel.reload().ok());
    // With a sub-customer selected, the new customer goes beside it under the same parent, not
    // beneath it.
    panel.tree()->setCurrentItem(panel.itemFor(c.a1));

    NewCustomer added;
    added.name = QStringLiteral("甲三");
    QVERIFY(panel.addCustomer(added).ok());
    QTreeWidgetItem *item = panel.tree()->currentItem();
    QCOMPARE(item->text(0), QStringLiteral("甲三"));
    QCOMPARE(item->parent(), panel.itemFor(c.a));
    QCOMPARE(item->parent()->indexOfChild(item), 2); // appended after 甲一, 甲二
    QCOMPARE(t.value(QStringLiteral("SELECT FatherId FROM cust WHERE psid = %1")
                         .arg(CustomerTreeWidget::psidOf(item)))
                 .toInt(),
             c.a);

    // A name another customer has is refused and nothing is added.
    added.name = QStringLiteral("乙");
    QVERIFY(!panel.addCustomer(added).ok());
    // Six rows are the five from customers() plus 甲三, so the duplicate 乙 left no row behind.
    QCOMPARE(t.count(QStringLiteral("cust")), 6);
}

void TestEntryWidgets::newCustomerWindow()
{
    // No database is involved: the confirm action is supplied by the test, so the dialog's own
    // behaviour is checked in isolation.
    NewCustomerDialog form;
    QCOMPARE(form.windowTitle(), QStringLiteral("新建客户"));
    QList<NewCustomer> confirmed;
    form.setConfirmAction([&](const NewCustomer &c) {
        confirmed.append(c);
        return Status::success();
    });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.clearBoxes();

    auto *khno = form.findChild<QLineEdit *>(QStringLiteral("khno"));
    auto *khmc = form.findChild<QLineEdit *>(QStringLiteral("khmc"));
    QVERIFY(khno && khmc);
    for (const char *name : {"shdz", "lxr", "lxdh", "sj", "bz"})
        QVERIFY(form.findChild<QLineEdit *>(QLatin1String(name)));

    // Enter goes to the next box, not to a button.
    khno->setFocus();
    QTest::keyClicks(khno, QStringLiteral("K01"));
    QTest::keyClick(khno, Qt::Key_Return);
    // QTRY is used because the focus move may only land after the event loop runs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(khmc));
    QVERIFY(confirmed.isEmpty());
    QVERIFY(form.isVisible());

    // A refused name (here: empty) keeps the window open, with the focus back in the name box.
    form.setConfirmAction([&](const NewCustomer &c) {
        // cleanName runs before checkName, so the three spaces typed below become an empty name
        // and are refused.
        const Status s = CustomerTreeService::checkName(CustomerTreeService::cleanName(c.name));
        if (s)
            confirmed.append(c);
        return s;
    });
    QTest::keyClicks(khmc, QStringLiteral("   "));
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("确定&T")), Qt::LeftButton);
    QVERIFY(confirmed.isEmpty());
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(khmc));

    khmc->setText(QStringLiteral("新客户"));
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("确定&T")), Qt::LeftButton);
    QCOMPARE(confirmed.size(), 1);
    QCOMPARE(confirmed.first().code, QStringLiteral("K01"));
    QCOMPARE(confirmed.first().name, QStringLiteral("新客户"));
    // A successful confirm ends the dialog with Accepted.
    QCOMPARE(form.result(), int(QDialog::Accepted));

    // A refusal keeps the window open.
    form.show();
    form.setConfirmAction([](const NewCustomer &) { return Status::failure(QStringLiteral("重名")); });
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("确定&T")), Qt::LeftButton);
    QVERIFY(form.isVisible());
}

// As the program runs: the Enter key filter on the application, the panel's own confirm action.
// Every refusal is said; Enter on the focused 确定 presses it.
void TestEntryWidgets::newCustomerByKeyboardOnly()
{
    TestDb t;
    QVERIFY(t.ok());
    // The filter is installed on the whole application, as at run time, and removed once the modal
    // dialog has returned.
    ButtonEnterFilter enterPresses;
    qApp->installEventFilter(&enterPresses);
    CustomerPanel panel(t.ctx());
    QVERIFY(panel.reload().ok());
    panel.show();

    QStringList steps;
    // showNewCustomer opens the dialog modally and blocks. A zero-delay timer therefore runs
    // inside the dialog's event loop and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<NewCustomerDialog *>(QApplication::activeModalWidget());
        if (!form) {
            steps << "no window";
            return;
        }
        auto *khmc = form->findChild<QLineEdit *>(QStringLiteral("khmc"));
        auto *ok = form->findChild<QPushButton *>(QStringLiteral("okButton"));
        const auto pressOk = [&](const QString &name) {
            khmc->setText(name);
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Return);
            // Each press records the latest message if the dialog stayed open, or "closed" if it
            // went away.
            steps << (form->isVisible() ? t.messages().lastText() : QStringLiteral("closed"));
        };
        // A blank name, then 256 characters, then 255: the limit is 255, and the last name is the
        // one accepted.
        pressOk(QStringLiteral("  "));
        pressOk(QString(256, QChar(u'箱')));
        pressOk(QString(255, QChar(u'箱')));
        if (form->isVisible())
            form->reject();
    });
    panel.showNewCustomer();
    qApp->removeEventFilter(&enterPresses);

    QCOMPARE(steps, (QStringList{QStringLiteral("请输入客户名称。"),
                                 QStringLiteral("客户名称太长（256 个字），最多 255 个字。"),
                                 QStringLiteral("closed")}));
    // The freshly created customer is the only row in cust, and its stored name is exactly 255
    // characters long.
    QCOMPARE(t.value(QStringLiteral("SELECT length(客户名称) FROM cust")).toInt(), 255);
}

void TestEntryWidgets::renameAndDelete()
{
    TestDb t;
    QVERIFY(t.ok());
    const Customers c = customers(t);
    // A working line under 乙 is what makes deleting 乙 refused further down.
    build::workingLine(t.db(), c.b, QStringLiteral("乙"));
    CustomerPanel panel(t.ctx());
    QVERIFY(panel.reload().ok());
    QSignalSpy renamed(&panel, &CustomerPanel::customerRenamed);

    panel.tree()->setCurrentItem(panel.itemFor(c.b));
    // The asker's padded answer is trimmed before it is stored and shown.
    panel.setNameAsker([] { return std::optional<QString>(QStringLiteral(" 乙公司 ")); });
    QTest::mouseClick(buttonNamed(&panel, QStringLiteral("改名")), Qt::LeftButton);
    QCOMPARE(panel.itemFor(c.b)->text(0), QStringLiteral("乙公司"));
    QCOMPARE(renamed.count(), 1);
    // Renaming also rewrites the customer name held on the working line in cust_sp.
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM cust_sp")).toString(), QStringLiteral("乙公司"));

    // An empty answer and a cancelled box change nothing.
    panel.setNameAsker([] { return std::optional<QString>(QStringLiteral("  ")); });
    panel.renameSelected();
    panel.setNameAsker([] { return std::optional<QString>(); });
    panel.renameSelected();
    QCOMPARE(panel.itemFor(c.b)->text(0), QStringLiteral("乙公司"));
    QCOMPARE(renamed.count(), 1);

    // Delete: "No" stops; the two refusals show with 提示信息; a plain customer goes.
    t.messages().answer(false);
    panel.deleteSelected();
    // The question comes before any refusal check, so answering No stops with nothing removed.
    QCOMPARE(t.messages().lastText(), QStringLiteral("是否删除客户及下级客户？"));
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("提示"));
    QVERIFY(panel.itemFor(c.b));

    // The canned No covered one question only; this second delete gets past the question and
    // reaches the check on 乙's goods.
    panel.deleteSelected();
    QCOMPARE(t.messages().lastText(), QStringLiteral("该客户下有商品资料,不能删除该客户"));
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("提示信息"));
    QCOMPARE(t.messages().shown().last().icon, Messenger::Icon::Warning);
    panel.tree()->setCurrentItem(panel.itemFor(c.a1));
    QTest::mouseClick(buttonNamed(&panel, QStringLiteral("删除")), Qt::LeftButton);
    // 甲一 still has 甲一一 below it, so it is refused and stays in the tree.
    QCOMPARE(t.messages().lastText(), QStringLiteral("该客户下有下级客户,不能删除该客户"));
    QVERIFY(panel.itemFor(c.a1));

    panel.tree()->setCurrentItem(panel.itemFor(c.a2));
    panel.deleteSelected();
    QVERIFY(!panel.itemFor(c.a2));
    // Four rows remain after 甲二 goes, out of the five built.
    QCOMPARE(t.count(QStringLiteral("cust")), 4);
}

void TestEntryWidgets::dragAndDrop()
{
    TestDb t;
    QVERIFY(t.ok());
    const Customers c = customers(t);
    CustomerPanel panel(t.ctx());
    QVERIFY(panel.reload().ok());
    QTreeWidgetItem *a = panel.itemFor(c.a);
    // A node cannot be dropped onto its own descendant, onto itself or onto nothing, but a leaf
    // may go under another top-level node.
    QVERIFY(!CustomerTreeWidget::canDrop(a, panel.itemFor(c.a11)));
    QVERIFY(!CustomerTreeWidget::canDrop(a, a));
    QVERIFY(!CustomerTreeWidget::canDrop(a, nullptr));
    QVERIFY(CustomerTreeWidget::canDrop(panel.itemFor(c.a11), panel.itemFor(c.b)));
    QVERIFY(!panel.dropOnto(a, panel.itemFor(c.a11)).ok());
    // The refused drop leaves 甲 at the top level in the database.
    QCOMPARE(t.value(QStringLiteral("SELECT FatherId FROM cust WHERE psid = %1").arg(c.a)).toInt(), 0);

    // The dragged node becomes the first child of the target, its subtree along with it.
    build::customer(t.db(), QStringLiteral("乙一"), c.b);
    // The tree is reloaded so 乙一 is shown before the drop, which lets the test see where the moved
    // node lands among existing children.
    QVERIFY(panel.reload().ok());
    QVERIFY(panel.dropOnto(panel.itemFor(c.a1), panel.itemFor(c.b)).ok());
    QTreeWidgetItem *b = panel.itemFor(c.b);
    // After the drop, the target node becomes the current item.
    QCOMPARE(panel.tree()->currentItem(), b);
    QCOMPARE(b->child(0)->text(0), QStringLiteral("甲一"));
    QCOMPARE(b->child(0)->child(0)->text(0), QStringLiteral("甲一一"));
    QCOMPARE(b->child(1)->text(0), QStringLiteral("乙一"));
    QCOMPARE(t.value(QStringLiteral("SELECT FatherId FROM cust WHERE psid = %1").arg(c.a1)).toInt(), c.b);
}

void TestEntryWidgets::quickSearchSelectsNode()
{
    TestDb t;
    QVERIFY(t.ok());
    const Customers c = customers(t);
    CustomerPanel panel(t.ctx());
    QVERIFY(panel.reload().ok());
    QSignalSpy hits(&panel, &CustomerPanel::quickSearchHit);
    auto *box = panel.findChild<QLineEdit *>(QStringLiteral("Lnode"));

    // Three keys, one search once the typing pauses.
    QTest::keyClicks(box, QStringLiteral("139"));
    QVERIFY(panel.searchPending());
    QCOMPARE(hits.count(), 0);
    QTRY_VERIFY(!panel.searchPending());
    QCOMPARE(hits.count(), 1);
    QCOMPARE(panel.tree()->currentItem(), panel.itemFor(c.b));
    QCOMPARE(hits.last().at(0).toString(), QStringLiteral("乙"));

    // Cleared: "%%" finds the first customer the database returns.
    box->clear();
    QTRY_VERIFY(!panel.searchPending());
    QCOMPARE(panel.tree()->currentItem(), panel.itemFor(c.a));
    QCOMPARE(hits.last().at(0).toString(), QStringLiteral("甲"));

    const int before = hits.count();
    // A pattern with no match emits no hit and leaves the selection where it was.
    box->setText(QStringLiteral("没有这个"));
    QTRY_VERIFY(!panel.searchPending());
    QCOMPARE(hits.count(), before);
    QCOMPARE(panel.tree()->currentItem(), panel.itemFor(c.a));
}

void TestEntryWidgets::formulaWindow()
{
    TestDb t;
    QVERIFY(t.ok());
    // A login with the 操作 role is refused, with a warning, before any window is built.
    t.loginAs(QStringLiteral("小王"), QStringLiteral("操作"));
    QVERIFY(!FormulaDialog::mayOpen(t.ctx()));
    QCOMPARE(t.messages().lastText(), QStringLiteral("管理权限才能打开公式设置!"));
    QCOMPARE(t.messages().shown().last().icon, Messenger::Icon::Warning);
    t.loginAs(QStringLiteral("管理员"), QStringLiteral("管理"));
    QVERIFY(FormulaDialog::mayOpen(t.ctx()));

    FormulaDialog form(t.ctx());
    QCOMPARE(form.windowTitle(), QStringLiteral("设置计算公式"));
    QVERIFY(form.load().ok());
    QTableWidget *grid = form.grid();
    QCOMPARE(grid->rowCount(), 2);
    QString heading;
    // The heading is spread over columns 2 to 7, one character per column, so joined together they
    // read 单价计算公式; column 8 has no heading.
    for (int n = 2; n <= 7; ++n)
        heading += grid->horizontalHeaderItem(n)->text();
    QCOMPARE(heading, QStringLiteral("单价计算公式"));
    QVERIFY(grid->horizontalHeaderItem(8)->text().isEmpty());
    QVERIFY(!(grid->item(0, 29)->flags() & Qt::ItemIsEditable)); // 纸板单价
    QVERIFY(!(grid->item(0, 3)->flags() & Qt::ItemIsEditable));  // X
    QVERIFY(grid->item(0, 31)->flags() & Qt::ItemIsEditable);    // divisor

    QTest::mouseClick(buttonNamed(&form, QStringLiteral("&A增加")), Qt::LeftButton);
    QCOMPARE(grid->rowCount(), 3);
    // A new row is filled with defaults, for example 参数1 in column 10 and 10000 in the divisor
    // column 31.
    QCOMPARE(grid->item(2, 10)->text(), QStringLiteral("参数1"));
    QCOMPARE(grid->item(2, 31)->text(), QStringLiteral("10000"));
    grid->item(2, 0)->setText(QStringLiteral("天地盖"));
    grid->item(2, 4)->setText(QStringLiteral("长"));
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("&S保存")), Qt::LeftButton);
    QCOMPARE(t.messages().lastText(), QStringLiteral("已保存！"));
    // Grid column 4 is stored in the gs column A4 of the row whose category is in column 0.
    QCOMPARE(t.value(QStringLiteral("SELECT A4 FROM gs WHERE 纸箱类别 = '天地盖'")).toString(),
             QStringLiteral("长"));

    grid->setCurrentCell(2, 0);
    t.messages().answer(false);
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("&D删除")), Qt::LeftButton);
    // The first click is answered No and keeps all three rows. The second click gets past the
    // question and removes the saved row from both the grid and gs.
    QCOMPARE(t.messages().lastText(), QStringLiteral("您是否真的要删除这个计算公式吗?"));
    QCOMPARE(grid->rowCount(), 3);
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("&D删除")), Qt::LeftButton);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(t.count(QStringLiteral("gs")), 2);

    // Closing with an unsaved change asks, and saves on Yes.
    grid->item(1, 25)->setText(QStringLiteral("3"));
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("&X关闭")), Qt::LeftButton);
    // The close question is answered Yes here, so the change reaches the database before the
    // window closes.
    QCOMPARE(t.messages().lastText(), QStringLiteral("计算公式已修改，是否保存？"));
    QCOMPARE(t.value(QStringLiteral("SELECT A25 FROM gs WHERE 纸箱类别 = '平卡'")).toString(),
             QStringLiteral("3"));

    form.resize(1100, 300);
    form.grab().save(QDir::temp().filePath(QStringLiteral("szgs.png")));
}

QTEST_MAIN(TestEntryWidgets)
#include "tst_entrywidgets.moc"
