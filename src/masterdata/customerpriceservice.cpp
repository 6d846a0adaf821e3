#include "masterdata/customerpriceservice.h"

CustomerPriceService::CustomerPriceService(QSqlDatabase db)
    : m_rows(std::move(db), QStringLiteral("khsp"), QStringLiteral("id"))
{
}

QString CustomerPriceService::byNameQuery()
{
    return QStringLiteral("SELECT * FROM khsp WHERE 客户名称 = :kh ORDER BY 客户名称, id");
}

QString CustomerPriceService::likeNameQuery()
{
    return QStringLiteral("SELECT * FROM khsp WHERE 客户名称 LIKE :kh ORDER BY 客户名称, id");
}

Result<QVariantMap> CustomerPriceService::write(const QVariantMap &fields, bool isNew) const
{
    return m_rows.write(fields, isNew);
}

Status CustomerPriceService::remove(const QVariant &id) const
{
    return m_rows.remove(id);
}
