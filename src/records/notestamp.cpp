/*
 * Builds and checks the version stamp kept on each shd row. setTerms() and binds() give the SET
 * fragment and its two values, which an UPDATE of shd appends so the stamp moves on. version()
 * reads the stamp as stored now. claim() makes the conditional increment and, when that matches no
 * row, reads who wrote last to word the refusal.
 */
#include "records/notestamp.h"

#include "store/appcontext.h"
#include "store/sqlutil.h"

#include <QSqlQuery>

namespace notestamp
{

// The fragment names :stampwho and :stampwhen, so binds() must be merged into the same bind map as
// the rest of the statement.
QString setTerms()
{
    return QStringLiteral("版本 = 版本 + 1, 修改人员 = :stampwho, 修改时间 = :stampwhen");
}

QVariantMap binds(const AppContext &ctx)
{
    // The time is stored as text in this format, and claim() shows that same text back in its
    // refusal.
    return {{QStringLiteral(":stampwho"), ctx.account.name},
            {QStringLiteral(":stampwhen"), ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
}

Result<qint64> version(const AppContext &ctx, const QString &noteNo)
{
    auto v = sql::scalar(ctx.db(), QStringLiteral("SELECT 版本 FROM shd WHERE 送货单号 = :sno"),
                         {{QStringLiteral(":sno"), noteNo}});
    if (!v)
        return v.status();
    // An invalid scalar is taken as no row, so a deleted note reads as -1 and never equals a stamp
    // the form read.
    return v.value().isValid() ? v.value().toLongLong() : qint64(-1);
}

Status claim(const AppContext &ctx, const QString &noteNo, qint64 expected)
{
    // One conditional statement: on the server a second clerk's update of the same row waits for
    // the first to end and then sees the moved stamp, so only one of two saves can pass.
    QVariantMap b = binds(ctx);
    b.insert(QStringLiteral(":sno"), noteNo);
    b.insert(QStringLiteral(":seen"), expected);
    QSqlQuery q(ctx.db());
    if (Status s = sql::exec(
            q, QStringLiteral("UPDATE shd SET %1 WHERE 送货单号 = :sno AND 版本 = :seen").arg(setTerms()), b);
        !s)
        return s;
    // Zero rows means the stamp moved or the row is gone. For example, a form read 4 and another
    // clerk's save made it 5, so "版本 = 4" matches nothing. The read below tells these two cases
    // apart.
    if (q.numRowsAffected() == 1)
        return Status::success();

    auto who = sql::rows(ctx.db(), QStringLiteral("SELECT 修改人员, 修改时间 FROM shd WHERE 送货单号 = :sno"),
                         {{QStringLiteral(":sno"), noteNo}});
    if (!who)
        return who.status();
    if (who.value().isEmpty())
        return Status::failure(QStringLiteral("送货单“%1”已被其他用户删除，您的修改没有保存。").arg(noteNo));
    const QVariantMap row = who.value().first();
    QString name = row.value(QStringLiteral("修改人员")).toString().trimmed();
    // A blank writer name falls back to a generic word, so the message never shows empty quotes.
    if (name.isEmpty())
        name = QStringLiteral("其他用户");
    const QString when = row.value(QStringLiteral("修改时间")).toString();
    return Status::failure(QStringLiteral("送货单“%1”在您打开之后已被“%2”于 %3 修改，您的修改没有保存。\n"
                                          "已重新读取这张送货单，请在最新的资料上重新修改。")
                               .arg(noteNo, name, when.isEmpty() ? QStringLiteral("刚才") : when));
}

} // namespace notestamp
