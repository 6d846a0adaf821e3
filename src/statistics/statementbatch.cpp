/*
 * Prints customer statements in bulk. print checks the request, gathers candidate customers, keeps
 * only those with a non-voided note in the range, and renders each one's statement through
 * statementprint. Each statement is written either to its own PDF in a folder or into one combined
 * PDF. Per-customer file names come from fileName, are cleaned by safeFileName and are made unique
 * within the run by unusedName. A failure after some files exist reports their count and where
 * they were kept, and a progress callback can stop the run between customers.
 */
#include "statistics/statementbatch.h"

#include "platform/core/datetext.h"
#include "platform/core/systemerror.h"
#include "platform/report/report.h"
#include "platform/report/reportprinter.h"
#include "platform/sql/sqldialect.h"
#include "statistics/statementprint.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

namespace statementbatch
{

QString safeFileName(const QString &name)
{
    static const QString illegal = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(name.size());
    // Each control character (below 0x20, or DEL) and each character in illegal becomes one '_',
    // so the length is unchanged: "甲/乙" gives "甲_乙".
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || illegal.contains(c)) ? QLatin1Char('_') : c;
    // Trailing dots and spaces are chopped one at a time until neither is left: "a. ." becomes
    // "a".
    while (!out.isEmpty() && (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    if (out.isEmpty())
        return QStringLiteral("_");
    // Windows opens the device, not a file, for these names whatever the extension.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The test runs on the trimmed result and covers any extension: "nul.pdf" becomes "_nul.pdf",
    // while "console" is left alone.
    if (device.match(out).hasMatch())
        out.prepend(QLatin1Char('_'));
    return out;
}

QString fileName(const QString &customer, const DateRange &range)
{
    // The range's dates are read only when it applies. Without one, the span is empty, so customer
    // "甲" gives "甲__对账单.pdf".
    const QString span = range.applies()
                             ? range.from->toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                                   range.to->toString(QStringLiteral("yyyyMMdd"))
                             : QString();
    return safeFileName(customer + QLatin1Char('_') + span + QStringLiteral("_对账单")) +
           QStringLiteral(".pdf");
}

namespace
{

// Both ends are dereferenced and bound as ISO dates, so callers must have checked range.applies()
// first. The first column of each row becomes one name, in the order the SQL returns them.
Result<QStringList> names(const QSqlDatabase &db, const QString &sql, const DateRange &range)
{
    QSqlQuery q(db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":fd"), datetext::iso(*range.from));
    q.bindValue(QStringLiteral(":td"), datetext::iso(*range.to));
    if (!q.exec())
        return Status::failure(
            QStringLiteral("读取客户失败：%1").arg(systemerror::told(q.lastError().text())));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The statement of one customer alone, the name matched as it is.
SqlText customerStatement(const QSqlDatabase &db, const QString &customer, const DateRange &range)
{
    statistics::Filter filter;
    filter.range = range;
    filter.exactCustomer = customer;
    return statistics::reportQuery(statistics::Kind::Statement, filter, SqlDialect::of(db));
}

Result<RenderedDocument> render(const QSqlDatabase &db, const QString &customer, const DateRange &range)
{
    Report report;
    if (Status s = statementprint::prepare(report, db, customerStatement(db, customer, range),
                                           statementprint::header(db, customer, range.to));
        !s)
        return s;
    return report.build();
}

// A file name not used yet in this run: two names made safe alike ("甲/乙", "甲:乙") get "(2)".
QString unusedName(const QString &name, QSet<QString> &used)
{
    QString candidate = name;
    // Names are compared lower-cased, because Windows file names ignore case. Each try rebuilds
    // from the original name minus ".pdf", so a third clash gives "x(3).pdf", not "x(2)(3).pdf".
    for (int n = 2; used.contains(candidate.toLower()); ++n)
        candidate = name.chopped(4) + QStringLiteral("(%1).pdf").arg(n);
    used.insert(candidate.toLower());
    return candidate;
}

} // namespace

Result<QStringList> customersWithNotes(const QSqlDatabase &db, const DateRange &range)
{
    // COALESCE keeps notes with no status; a plain <> would drop them, because comparing NULL is
    // never true.
    if (!range.applies())
        return Status::failure(QStringLiteral("请填写对账单的起止日期。"));
    return names(db,
                 QStringLiteral("SELECT DISTINCT 客户名称 FROM shd WHERE COALESCE(状态, '') <> '已作废'"
                                " AND 日期2 >= :fd AND 日期2 <= :td ORDER BY 客户名称"),
                 range);
}

Result<Outcome> print(const QSqlDatabase &db, const Request &request, const Progress &progress)
{
    if (!request.range.applies())
        return Status::failure(QStringLiteral("请填写对账单的起止日期。"));
    if (*request.range.from > *request.range.to)
        return Status::failure(QStringLiteral("对账单的开始日期晚于结束日期。"));
    if (request.folder.isEmpty() && request.combinedPdf.isEmpty())
        return Status::failure(QStringLiteral("请选择保存对账单的文件夹。"));

    QStringList candidates = request.customers;
    if (candidates.isEmpty()) {
        // With no customers chosen, the candidates are every named customer in cust plus every
        // customer on shd notes of the range, voided or not; the notes check below drops those
        // without a live note.
        Result<QStringList> all = names(db,
                                        QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户名称 IS NOT NULL"
                                                       " UNION SELECT 客户名称 FROM shd"
                                                       " WHERE 日期2 >= :fd AND 日期2 <= :td"),
                                        request.range);
        if (!all)
            return all.status();
        candidates = all.value();
    }
    // Removing duplicates and sorting makes the files and the combined PDF follow QString order,
    // whatever order the request gave.
    candidates.removeDuplicates();
    std::sort(candidates.begin(), candidates.end());
    const Result<QStringList> withNotes = customersWithNotes(db, request.range);
    if (!withNotes)
        return withNotes.status();
    const QSet<QString> hasNotes(withNotes.value().cbegin(), withNotes.value().cend());

    Outcome out;
    QStringList todo;
    for (const QString &c : candidates) {
        if (hasNotes.contains(c))
            todo << c;
        else
            ++out.skippedEmpty;
    }
    // Nothing to print is a success: written is 0, only skippedEmpty is set, and no folder is
    // created.
    if (todo.isEmpty())
        return out;

    const QString folder = request.combinedPdf.isEmpty() ? request.folder : QString();
    // In combined mode out.files stays empty until the end, so a failure there reports only the
    // cause. In folder mode the message adds the count of kept files and the folder.
    const auto failed = [&](const QString &why) -> Status {
        if (out.files.isEmpty())
            return Status::failure(why);
        return Status::failure(why + QStringLiteral("\n已写好的 %1 个文件保留在文件夹 %2。")
                                         .arg(out.files.size())
                                         .arg(QDir::toNativeSeparators(
                                             folder.isEmpty() ? QFileInfo(request.combinedPdf).absolutePath()
                                                              : QDir(folder).absolutePath())));
    };
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        return Status::failure(QStringLiteral("无法建立文件夹 %1，对账单没有保存。")
                                   .arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));

    // The combined job is opened before the first render, so a file that cannot be created fails
    // the run before any statement is built.
    std::unique_ptr<ReportPrintJob> combined;
    if (folder.isEmpty()) {
        auto job = ReportPrintJob::toPdf(request.combinedPdf);
        if (!job)
            return job.status();
        combined = std::move(job.value());
    }
    QSet<QString> used;
    for (int i = 0; i < todo.size(); ++i) {
        const QString &customer = todo.at(i);
        const Result<RenderedDocument> doc = render(db, customer, request.range);
        if (!doc)
            return failed(QStringLiteral("客户“%1”的对账单：%2").arg(customer, doc.error()));
        if (combined) {
            if (Status s = combined->add(doc.value()); !s)
                return failed(s.error());
        } else {
            const QString path = QDir(folder).filePath(unusedName(fileName(customer, request.range), used));
            auto job = ReportPrintJob::toPdf(path);
            if (!job)
                return failed(job.error());
            Status s = job.value()->add(doc.value());
            // finish runs even after a failed add, and the first error is the one reported.
            if (Status f = job.value()->finish(); s && !f)
                s = f;
            if (!s)
                return failed(s.error());
            out.files << path;
        }
        ++out.written;
        // out.written already counts this customer. A false return after the last customer leaves
        // cancelled unset, since nothing was left undone: with 3 to do, stopping at done 3 is not
        // a cancel.
        if (progress && !progress(i + 1, todo.size()) && i + 1 < todo.size()) {
            out.cancelled = true;
            break;
        }
    }
    // The combined file is finished after a cancel too, so it holds the statements done so far. A
    // finish failure is returned as it is, without the kept-files note.
    if (combined) {
        if (Status s = combined->finish(); !s)
            return s;
        out.files << request.combinedPdf;
    }
    return out;
}

} // namespace statementbatch
