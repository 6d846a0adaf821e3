#include "issue/notepdfexport.h"

#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "issue/noteformatfiller.h"
#include "issue/printformatservice.h"
#include "platform/report/report.h"
#include "platform/report/reportprinter.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

Status exportStoredNotePdf(const AppContext &ctx, const QString &number, const QString &format,
                           const QString &path)
{
    const QSqlDatabase db = ctx.db();
    const Result<QVariant> enteredBy =
        sql::scalar(db, QStringLiteral("SELECT 录入人员 FROM shd WHERE 送货单号 = :no"),
                    {{QStringLiteral(":no"), number}});
    if (!enteredBy)
        return enteredBy.status();
    if (!enteredBy.value().isValid())
        return Status::failure(QStringLiteral("找不到送货单“%1”。").arg(number));

    const QString name = format.isEmpty() ? SettingsRecord::load(db).defaultFormat() : format;
    if (name.trimmed().isEmpty())
        return Status::failure(QStringLiteral("没有指定打印格式，系统设置中也没有默认打印格式。"));
    if (Status s = PrintFormatService::checkPrintable(name); !s)
        return s;

    const std::unique_ptr<Report> report = NoteReportFactory::create();
    report->setToday(ctx.today());
    const Result<bool> loaded = TemplateStore(db).loadInto(*report, name);
    if (!loaded)
        return loaded.status();
    if (!loaded.value())
        return Status::failure(QStringLiteral("找不到打印格式“%1”（或该格式是空的）。").arg(name));

    // Nobody logs in for an export: the clerk who entered the note stands in as the user.
    AppContext exportCtx = ctx;
    if (exportCtx.account.name.isEmpty())
        exportCtx.account.name = enteredBy.value().toString();
    if (Status s = NoteFormatFiller(exportCtx).fillStored(*report, name, number); !s)
        return s;
    const Result<RenderedDocument> doc = report->build();
    if (!doc)
        return doc.status();
    return ReportPrinter::exportPdf(doc.value(), path);
}
