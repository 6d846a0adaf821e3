/*
 * Checks the interface's locale handling through Qt Test. The data-driven date-box test builds
 * each named window over a fresh TestDb. It checks that every QDateEdit shows yyyy-MM-dd and that
 * a calendar pick or a user date change copies that form into the linked QLineEdit. The message
 * box test checks that ui::fillMessageBox puts the Chinese cause in the main text and the raw
 * driver message in the details. The start-up test changes the process-wide default locale and
 * translations, so it is declared, and therefore run, last.
 */
#include "cheques/chequewindow.h"
#include "orders/customerorderwindow.h"
#include "orders/stockinwindow.h"
#include "platform/ui/datebox.h"
#include "platform/ui/qtmessenger.h"
#include "platform/ui/qttranslations.h"
#include "records/notemodifydialog.h"
#include "shell/mainwindow.h"
#include "statistics/customeraccountswindow.h"
#include "statistics/profitwindow.h"
#include "statistics/purchasereconciliationwindow.h"
#include "statistics/statisticswindow.h"
#include "store/sqlutil.h"
#include "support/testdb.h"

#include <QAbstractFileIconProvider>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

class TestInterfaceLocale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dateBoxesShowOneForm_data();
    void dateBoxesShowOneForm();
    void failureOriginalUnderDetails();
    void startUpSpeaksChinese(); // last: the default locale and the translations stay set
};

namespace
{

// Maps a data row's windowName to a new top-level window built on ctx. An unknown name yields
// nullptr, so a misspelt row fails at QVERIFY(w) instead of crashing. The caller owns the result.
std::unique_ptr<QWidget> window(const QString &name, AppContext &ctx)
{
    if (name == QLatin1String("main"))
        return std::make_unique<MainWindow>(ctx);
    if (name == QLatin1String("modify note"))
        return std::make_unique<NoteModifyDialog>(ctx);
    if (name == QLatin1String("stock-in"))
        return std::make_unique<StockInWindow>(ctx);
    if (name == QLatin1String("customer order"))
        return std::make_unique<CustomerOrderWindow>(ctx);
    if (name == QLatin1String("cheque"))
        return std::make_unique<ChequeWindow>(ctx);
    if (name == QLatin1String("statistics"))
        return std::make_unique<StatisticsWindow>(ctx);
    if (name == QLatin1String("profit"))
        return std::make_unique<ProfitWindow>(ctx);
    if (name == QLatin1String("accounts"))
        return std::make_unique<CustomerAccountsWindow>(ctx);
    if (name == QLatin1String("purchase reconciliation"))
        return std::make_unique<PurchaseReconciliationWindow>(ctx);
    return nullptr;
}

} // namespace

void TestInterfaceLocale::dateBoxesShowOneForm_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("filled"); // the range box a pick writes into; empty for a plain date box

    // An empty third column means only the box's own display is checked; rows with a name there
    // also check the range box it writes into.
    QTest::newRow("entry date") << "main"
                                << "kp"
                                << "";
    QTest::newRow("records from") << "main"
                                  << "sfd"
                                  << "rqedit";
    QTest::newRow("records to") << "main"
                                << "std"
                                << "TqEdit";
    QTest::newRow("modify note") << "modify note"
                                 << "kp"
                                 << "";
    QTest::newRow("stock-in") << "stock-in"
                              << "rq"
                              << "";
    QTest::newRow("customer order") << "customer order"
                                    << "orderDateEdit"
                                    << "";
    QTest::newRow("cheque") << "cheque"
                            << "datePicker"
                            << "";
    QTest::newRow("statistics from") << "statistics"
                                     << "fd"
                                     << "fedit";
    QTest::newRow("statistics to") << "statistics"
                                   << "td"
                                   << "tedit";
    QTest::newRow("profit from") << "profit"
                                 << "sfd"
                                 << "Fqedit";
    QTest::newRow("profit to") << "profit"
                               << "std"
                               << "TqEdit";
    QTest::newRow("accounts from") << "accounts"
                                   << "sfd"
                                   << "Fqedit";
    QTest::newRow("accounts to") << "accounts"
                                 << "std"
                                 << "TqEdit";
    QTest::newRow("purchases from") << "purchase reconciliation"
                                    << "fd"
                                    << "fedit";
    QTest::newRow("purchases to") << "purchase reconciliation"
                                  << "td"
                                  << "tedit";
}

// Every date box shows 2024-03-05, and a pick from a calendar writes the same form into its range
// box, whatever the machine's own date format (the tests run in the C locale, "5 Mar 2024").
void TestInterfaceLocale::dateBoxesShowOneForm()
{
    QFETCH(QString, windowName);
    QFETCH(QString, box);
    QFETCH(QString, filled);
    TestDb t;
    // w is declared after t, so the window is destroyed before the database context it was built
    // on.
    const std::unique_ptr<QWidget> w = window(windowName, t.ctx());
    QVERIFY(w);
    // Every QDateEdit in the window is held to the format, not only the one the row names, so a
    // box added without the shared setup fails any row of that window.
    for (QDateEdit *any : w->findChildren<QDateEdit *>())
        QCOMPARE(any->displayFormat(), QStringLiteral("yyyy-MM-dd"));

    auto *picker = w->findChild<QDateEdit *>(box);
    QVERIFY(picker);
    // The popup is required because the later steps emit signals from calendarWidget().
    QVERIFY(picker->calendarPopup());
    const QDate day(2024, 3, 5);
    picker->setDate(day);
    QCOMPARE(picker->text(), QStringLiteral("2024-03-05"));
    // Plain date boxes have no range box, so their check ends here.
    if (filled.isEmpty())
        return;
    auto *target = w->findChild<QLineEdit *>(filled);
    QVERIFY(target);
    // Clearing first proves the text compared next was written by the signal, not left over from
    // setDate.
    target->clear();
    // Emitting clicked by hand stands in for a pick without opening the popup.
    Q_EMIT picker->calendarWidget()->clicked(day);
    QCOMPARE(target->text(), QStringLiteral("2024-03-05"));
    target->clear();
    // The date is one day later than the click (2024-03-06), so the check cannot pass on the
    // previous value; it covers typing or stepping in the box.
    Q_EMIT picker->userDateChanged(day.addDays(1));
    QCOMPARE(target->text(), QStringLiteral("2024-03-06"));
}

// The message box says the cause in Chinese and keeps the driver's English under 详细信息.
void TestInterfaceLocale::failureOriginalUnderDetails()
{
    const QString raw = QStringLiteral("database is locked Unable to begin transaction");
    QMessageBox box;
    // sql::failure pairs the action name with the raw driver text. The expected text shows
    // "database is locked" turned into a Chinese cause, while raw itself must reach detailedText
    // unchanged.
    ui::fillMessageBox(box, sql::failure(QStringLiteral("保存送货单"), raw));
    QCOMPARE(box.text(), QStringLiteral("保存送货单时数据库出错：数据库正被其他程序占用，请稍后再试"));
    QCOMPARE(box.detailedText(), raw);

    QMessageBox plain;
    // A plain string fills only the main text; detailedText stays empty, so no details button is
    // offered.
    ui::fillMessageBox(plain, QStringLiteral("资料已保存!"));
    QCOMPARE(plain.text(), QStringLiteral("资料已保存!"));
    QVERIFY(plain.detailedText().isEmpty());
}

// After the program's start-up: calendars name months and days in Chinese, and so do the
// standard message box and the file dialog's type column.
void TestInterfaceLocale::startUpSpeaksChinese()
{
    // This changes the application-wide locale and translators; every later test in this process
    // sees them.
    QVERIFY(ui::setUpChineseInterface(*qApp));
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));

    QDateEdit box(QDate(2024, 12, 13));
    // setUpDateBox must keep the yyyy-MM-dd text under zh_CN, where the default format would
    // differ.
    ui::setUpDateBox(&box);
    QCOMPARE(box.text(), QStringLiteral("2024-12-13"));
    QCalendarWidget *calendar = box.calendarWidget();
    QVERIFY(calendar);
    // qt_calendar_monthbutton and qt_calendar_calendarview are the object names QCalendarWidget
    // gives its own children; the checks depend on them.
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("十二月"));
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days && days->model());
    QStringList dayNames;
    // Row 0 of the calendar view's model is the weekday header, and all its columns are collected
    // so a failure prints what was shown.
    for (int c = 0; c < days->model()->columnCount(); ++c)
        dayNames << days->model()->index(0, c).data().toString();
    QVERIFY2(dayNames.contains(QStringLiteral("周一")) && dayNames.contains(QStringLiteral("周日")),
             qPrintable(dayNames.join(QLatin1Char(' '))));

    QMessageBox question;
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(question.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")),
             qPrintable(question.button(QMessageBox::Yes)->text()));

    QTemporaryDir dir;
    // QTemporaryDir gives an existing folder, whose type text comes from the installed
    // translation.
    QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
}

QTEST_MAIN(TestInterfaceLocale)
#include "tst_interfacelocale.moc"
