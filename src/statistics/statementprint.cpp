/*
 * Turns delivery-note rows into the printed customer statement and the purchase reconciliation.
 * header gathers the company lines from the settings record and one customer's phone numbers.
 * prepare loads the stored template, reads the statement rows with a running 累计金额, and hands them
 * to fill. fill binds the dataset and writes the header into objects found by name, so a template
 * must already be loaded into the report before it runs. preparePurchase follows the same
 * load-then-read order but writes no header.
 */
#include "statistics/statementprint.h"

#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "platform/report/report.h"
#include "store/settingsrecord.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace statementprint
{

// The month text pads both parts: a to date of 2024-03-05 gives "(2024年03月)", and no to date
// leaves month empty. Phone and mobile are filled only for a named customer whose lookup succeeds;
// a failed or empty lookup leaves them empty without an error.
Header header(const QSqlDatabase &db, const QString &customer, const std::optional<QDate> &to)
{
    Header h;
    const SettingsRecord company = SettingsRecord::load(db);
    h.company = company.text(QStringLiteral("中文名称"));
    h.contact = QStringLiteral("地址:") + company.text(QStringLiteral("公司地址")) +
                QStringLiteral("  电话:") + company.text(QStringLiteral("公司电话")) +
                QStringLiteral("  传真:") + company.text(QStringLiteral("公司传真"));
    if (to)
        h.month = QStringLiteral("(%1年%2月)")
                      .arg(to->year(), 4, 10, QLatin1Char('0'))
                      .arg(to->month(), 2, 10, QLatin1Char('0'));
    h.customer = customer;
    if (customer.isEmpty())
        return h;
    QSqlQuery q(db);
    // Several cust rows may share a name; the one with the lowest psid supplies the numbers.
    q.prepare(QStringLiteral("SELECT 联系电话, 手机 FROM cust WHERE 客户名称 = :name ORDER BY psid LIMIT 1"));
    q.bindValue(QStringLiteral(":name"), customer);
    if (q.exec() && q.next()) {
        h.phone = q.value(0).toString();
        h.mobile = q.value(1).toString();
    }
    return h;
}

namespace
{

Status loadTemplate(Report &report, const QSqlDatabase &db, const QString &name)
{
    // An error reading the store passes through unchanged; a read that finds no such template
    // comes back as false and becomes a message naming it.
    const Result<bool> loaded = TemplateStore(db).loadInto(report, name);
    if (!loaded)
        return loaded.status();
    if (!loaded.value())
        return Status::failure(
            QStringLiteral("没有找到打印格式“%1”，请在报表格式中添加后再打印。").arg(name));
    return Status::success();
}

Result<QList<QVariantMap>> readRows(const QSqlDatabase &db, const SqlText &text, const QString &runningField)
{
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    q.prepare(text.sql);
    for (auto it = text.bindings.cbegin(); it != text.bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        return Status::failure(
            QStringLiteral("读取打印资料失败：%1").arg(systemerror::told(q.lastError().text())));
    QList<QVariantMap> rows;
    // The running total follows the query's row order: 金额 of 100, then 50.5, gives 累计金额 100 and
    // then 150.5. A null 金额 converts to 0 and leaves the total unchanged. With an empty
    // runningField no column is added.
    double running = 0;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap row;
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), rec.value(i));
        if (!runningField.isEmpty()) {
            running += rec.value(QStringLiteral("金额")).toDouble();
            row.insert(runningField, running);
        }
        rows << row;
    }
    return rows;
}

// Hides `gone` and stretches `taker` over the room it leaves; a template without either keeps both.
void giveWidthTo(Report &report, const QString &gone, const QString &taker)
{
    ReportObject *from = report.findObject(gone);
    ReportObject *to = report.findObject(taker);
    if (!from || !to)
        return;
    // The taker's rectangle becomes the smallest one covering both: (0,0,50,10) and (50,0,30,10)
    // give (0,0,80,10).
    to->rect = to->rect.united(from->rect);
    from->visible = false;
}

} // namespace

Status preparePurchase(Report &report, const QSqlDatabase &db, const SqlText &lines)
{
    if (Status s = loadTemplate(report, db, PurchaseTemplateName); !s)
        return s;
    Result<QList<QVariantMap>> rows = readRows(db, lines, {});
    if (!rows)
        return rows.status();
    // Rows are bound under jhbdst only; the purchase template gets no header texts and no running
    // total.
    report.bindRows(PurchaseDatasetName, rows.value());
    return Status::success();
}

void fill(Report &report, const QList<QVariantMap> &rows, const Header &h)
{
    report.bindRows(DatasetName, rows);
    NoteReportFactory::registerFunctions(report);

    // Printed for one customer, the name stands above the lines: the customer column gives its
    // width to the product name beside it.
    if (!h.customer.isEmpty()) {
        giveWidthTo(report, QStringLiteral("khmcbt"), QStringLiteral("mcbt"));
        giveWidthTo(report, QStringLiteral("khmcsj"), QStringLiteral("mcsj"));
    }

    report.setText(QStringLiteral("gsmc"), h.company);
    report.setText(QStringLiteral("dzdh"), h.contact);
    report.setText(QStringLiteral("yf"), h.month);
    report.setText(QStringLiteral("kfmc"), h.customer);
    // Without a customer the statement names nobody; a customer without a phone keeps what the
    // template holds there.
    if (h.customer.isEmpty() || !h.phone.isEmpty())
        report.setText(QStringLiteral("dh"), h.phone);
    if (h.customer.isEmpty() || !h.mobile.isEmpty())
        report.setText(QStringLiteral("cz"), h.mobile);
}

Status prepare(Report &report, const QSqlDatabase &db, const SqlText &statement, const Header &h)
{
    if (Status s = loadTemplate(report, db, TemplateName); !s)
        return s;
    // The rows carry 累计金额, so the ORDER BY of the statement query decides how the total grows.
    Result<QList<QVariantMap>> rows = readRows(db, statement, QStringLiteral("累计金额"));
    if (!rows)
        return rows.status();
    fill(report, rows.value(), h);
    return Status::success();
}

} // namespace statementprint
