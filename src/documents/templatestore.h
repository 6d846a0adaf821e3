#pragma once

#include "platform/core/status.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

class Report;

// Report templates kept in the database (table bbmc), looked up by name ignoring letter case.
class TemplateStore
{
public:
    explicit TemplateStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The stored template of that name; empty when there is no such row or its template is empty.
    // When a name is stored twice the first one stored wins.
    Result<QByteArray> bytes(const QString &name) const;
    // Loads the named template into `report`. False, leaving the report as it was, when there is
    // nothing to load: the caller then prints nothing and says nothing. A template that cannot be
    // read is an error.
    Result<bool> loadInto(Report &report, const QString &name) const;
    // Stores `bytes` as the template of that name in one transaction: the row that bytes() reads
    // when there is one, a new row otherwise.
    Status save(const QString &name, const QByteArray &bytes) const;
    // Delivery-note format names in the order of 排序 (the templates of other documents are left out).
    Result<QStringList> names() const;
    // The names of the templates of other documents (labels, orders, stock-in, statements, cheques) as an SQL
    // list of constants, for leaving them out of delivery-note format lists.
    static QString otherDocumentsSql();
    static QStringList otherDocuments();
    // Every stored template's name once (letter case aside), in the order of 排序.
    Result<QStringList> allNames() const;

private:
    QSqlDatabase m_db;
};
