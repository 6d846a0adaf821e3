/*
 * Serves the price window's khsp rows: the two list queries, and each write or delete passed to
 * pricelog with this table's log description and the logged-in user.
 */
#include "masterdata/customerpriceservice.h"

#include "masterdata/pricelog.h"

namespace
{
const pricelog::Logged PriceLog{auditlog::Kind::CustomerPrice,
                                {QStringLiteral("售价")},
                                {QStringLiteral("客户名称"), QStringLiteral("商品编号")}};
} // namespace

CustomerPriceService::CustomerPriceService(QSqlDatabase db, QString user)
    : m_db(db), m_user(std::move(user)), m_rows(std::move(db), QStringLiteral("khsp"), QStringLiteral("id"))
{
}

QString CustomerPriceService::byNameQuery()
{
    return QStringLiteral("SELECT * FROM khsp WHERE 客户名称 = :kh ORDER BY 客户名称, id");
}

QString CustomerPriceService::likeNameQuery()
{
    // Rows are ordered by customer name, so rows of several matching customers come grouped; the
    // caller supplies the % wildcards.
    return QStringLiteral("SELECT * FROM khsp WHERE 客户名称 LIKE :kh ORDER BY 客户名称, id");
}

Result<QVariantMap> CustomerPriceService::write(const QVariantMap &fields, bool isNew) const
{
    return pricelog::write(m_db, m_rows, fields, isNew, m_user, PriceLog);
}

Status CustomerPriceService::remove(const QVariant &id) const
{
    return pricelog::remove(m_db, m_rows, id, m_user, PriceLog);
}
