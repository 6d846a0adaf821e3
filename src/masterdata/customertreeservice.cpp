/*
 * Builds and edits the customer tree held in cust, where each row points to its parent by FatherId
 * and 0 stands for the top level. loadTree and treeFromRows read rows in psid order and hand them
 * to arrange, which nests them. The name commands clean, check and refuse duplicates before
 * writing. applyRename updates cust and cust_sp together and is shared with CustomerService,
 * inside the caller's transaction.
 */
#include "masterdata/customertreeservice.h"

#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace
{

constexpr int MaxNameLength = 255;

// Depth-first: a node is tested before its children, and its children before its later siblings.
// The match is a case-sensitive substring test.
const CustomerNode *searchNodes(const std::vector<CustomerNode> &nodes, const QString &name)
{
    for (const CustomerNode &n : nodes) {
        if (n.name.contains(name))
            return &n;
        if (const CustomerNode *hit = searchNodes(n.children, name))
            return hit;
    }
    return nullptr;
}

// The tree of customers read in psid order, each under its FatherId.
std::vector<CustomerNode> arrange(std::vector<CustomerNode> all)
{
    // Indexes rather than copies, so each node's name can be moved out of `all` once.
    QHash<int, std::vector<int>> childrenOf; // FatherId → indexes into `all`, in database order
    for (int i = 0; i < int(all.size()); ++i)
        childrenOf[all[i].fatherId].push_back(i);

    // Built from the top down, so a damaged FatherId chain (a cycle) cannot loop.
    QSet<int> placed;
    // The lambda takes itself as a parameter, since a lambda cannot call itself by name. Only rows
    // reached from FatherId 0 are built, so rows whose chain never reaches 0, such as a cycle or a
    // missing parent, are left out of the tree.
    auto build = [&](auto &&self, int fatherId, std::vector<CustomerNode> &into) -> void {
        const auto it = childrenOf.constFind(fatherId);
        if (it == childrenOf.constEnd())
            return;
        into.reserve(it->size());
        for (int index : *it) {
            CustomerNode &source = all[index];
            // Guards against a psid that appears twice: it is placed only the first time it is
            // reached.
            if (placed.contains(source.psid))
                continue;
            placed.insert(source.psid);
            into.push_back({source.psid, source.fatherId, std::move(source.name), {}});
            // The reference to into.back() stays valid, because the recursion only grows that
            // node's children and `into` was reserved beforehand.
            self(self, into.back().psid, into.back().children);
        }
    };
    std::vector<CustomerNode> roots;
    build(build, 0, roots);
    return roots;
}

} // namespace

QString CustomerTreeService::treeQuery()
{
    return QStringLiteral("SELECT psid, FatherId, 客户名称 FROM cust ORDER BY psid");
}

Result<std::vector<CustomerNode>> CustomerTreeService::loadTree() const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, treeQuery()); !s)
        return s;
    std::vector<CustomerNode> all;
    while (q.next())
        all.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), {}});
    return arrange(std::move(all));
}

std::vector<CustomerNode> CustomerTreeService::treeFromRows(const QVariantList &rows)
{
    std::vector<CustomerNode> all;
    all.reserve(rows.size());
    for (const QVariant &row : rows) {
        const QVariantList values = row.toList();
        all.push_back({values.value(0).toInt(), values.value(1).toInt(), values.value(2).toString(), {}});
    }
    return arrange(std::move(all));
}

QString CustomerTreeService::cleanName(const QString &typed)
{
    return typed.trimmed();
}

Status CustomerTreeService::checkName(const QString &name)
{
    if (name.isEmpty())
        return Status::failure(QStringLiteral("请输入客户名称。"));
    // Cutting a long name would store a customer the clerk never typed.
    if (name.size() > MaxNameLength)
        return Status::failure(
            QStringLiteral("客户名称太长（%1 个字），最多 %2 个字。").arg(name.size()).arg(MaxNameLength));
    return Status::success();
}

Status CustomerTreeService::refuseDuplicate(const QString &name, int exceptPsid) const
{
    // createBeside passes 0 as exceptPsid, so every row except one with psid 0 is counted.
    auto r =
        sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = :mc AND psid <> :id"),
                    {{QStringLiteral(":mc"), name}, {QStringLiteral(":id"), exceptPsid}});
    if (!r)
        return r.status();
    if (r.value().toInt() > 0)
        return Status::failure(QStringLiteral("已有名为“%1”的客户，客户名称不能重复。").arg(name));
    return Status::success();
}

Result<CustomerTreeService::Created> CustomerTreeService::createBeside(int selectedPsid,
                                                                       const NewCustomer &customer)
{
    const QString name = cleanName(customer.name);
    if (Status s = checkName(name); !s)
        return s;
    if (Status s = refuseDuplicate(name, 0); !s)
        return s;

    Created created;
    // The new customer gets the selected customer's FatherId and so becomes its sibling; with no
    // selection it stays at FatherId 0.
    if (selectedPsid != 0) {
        auto father = sql::scalar(m_db, QStringLiteral("SELECT FatherId FROM cust WHERE psid = :id"),
                                  {{QStringLiteral(":id"), selectedPsid}});
        if (!father)
            return father.status();
        created.fatherId = father.value().toInt();
    }

    QSqlQuery q(m_db);
    const Status s = sql::exec(
        q,
        SqlDialect::of(m_db).returning(
            QStringLiteral("INSERT INTO cust (FatherId, 客户名称, 客户编号, 送货地址, 联系人, "
                           "联系电话, 手机, 备注) VALUES (:fid, :mc, :bh, :dz, :lxr, :dh, :sj, :bz)"),
            QStringLiteral("psid")),
        {{QStringLiteral(":fid"), created.fatherId},
         {QStringLiteral(":mc"), name},
         {QStringLiteral(":bh"), customer.code},
         {QStringLiteral(":dz"), customer.address},
         {QStringLiteral(":lxr"), customer.contact},
         {QStringLiteral(":dh"), customer.phone},
         {QStringLiteral(":sj"), customer.mobile},
         {QStringLiteral(":bz"), customer.remark}});
    if (!s)
        return Status::failure(QStringLiteral("新客户没有保存：") + s.error());
    // The dialect's returning clause and insertedId together give back the new psid.
    created.psid = SqlDialect::of(m_db).insertedId(q).toInt();
    return created;
}

Result<QString> CustomerTreeService::rename(int psid, const QString &newName)
{
    const QString name = cleanName(newName);
    // An empty name is answered with its own rename message before checkName's general one.
    if (name.isEmpty())
        return Status::failure(QStringLiteral("请输入新的客户名称。"));
    if (Status s = checkName(name); !s)
        return s;
    if (Status s = refuseDuplicate(name, psid); !s)
        return s;

    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("修改客户名称"));
    // The cust row is updated before its working lines in cust_sp; both are matched by psid.
    if (Status s = applyRename(m_db, psid, name); !s)
        return s;
    if (!tx.commit())
        return tx.failure(QStringLiteral("修改客户名称"));
    return name;
}

Status CustomerTreeService::applyRename(const QSqlDatabase &db, int psid, const QString &name)
{
    const sql::Binds binds{{QStringLiteral(":mc"), name}, {QStringLiteral(":id"), psid}};
    if (Status s = sql::run(db, QStringLiteral("UPDATE cust SET 客户名称 = :mc WHERE psid = :id"), binds); !s)
        return Status::failure(QStringLiteral("客户名称没有修改：") + s.error());
    if (Status s = sql::run(db, QStringLiteral("UPDATE cust_sp SET 客户名称 = :mc WHERE psid = :id"), binds);
        !s)
        return Status::failure(QStringLiteral("客户名称没有修改：") + s.error());
    return Status::success();
}

Status CustomerTreeService::remove(int psid)
{
    const sql::Binds id{{QStringLiteral(":id"), psid}};
    // Sub-customers are checked before working lines; either count above zero refuses the delete,
    // so nothing is removed.
    auto children = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM cust WHERE FatherId = :id"), id);
    if (!children)
        return children.status();
    if (children.value().toInt() > 0)
        return Status::failure(QStringLiteral("该客户下有下级客户,不能删除该客户"));
    auto lines = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE psid = :id"), id);
    if (!lines)
        return lines.status();
    if (lines.value().toInt() > 0)
        return Status::failure(QStringLiteral("该客户下有商品资料,不能删除该客户"));
    if (Status s = sql::run(m_db, QStringLiteral("DELETE FROM cust WHERE psid = :id"), id); !s)
        return Status::failure(QStringLiteral("客户没有删除：") + s.error());
    return Status::success();
}

Result<bool> CustomerTreeService::canMove(int draggedPsid, int targetPsid) const
{
    // Walk up from the target to the top; meeting the dragged customer means the target is inside
    // its subtree. The visited set stops a damaged chain from looping.
    QSet<int> visited;
    int current = targetPsid;
    // Example: dragging 5 onto 9 whose FatherId is 5 visits 9, then reaches 5 and refuses. A
    // target of 0, the top level, skips the loop and is allowed.
    while (current != 0 && !visited.contains(current)) {
        if (current == draggedPsid)
            return false;
        visited.insert(current);
        auto father = sql::scalar(m_db, QStringLiteral("SELECT FatherId FROM cust WHERE psid = :id"),
                                  {{QStringLiteral(":id"), current}});
        if (!father)
            return father.status();
        // A missing row ends the walk: refused when it is the target itself, allowed when it is an
        // ancestor further up.
        if (!father.value().isValid())
            return current != targetPsid; // the target itself must exist
        current = father.value().toInt();
    }
    // Reaching 0 means the chain ended at the top; stopping on an already visited psid means a
    // cycle, and the move is refused.
    return current == 0;
}

Status CustomerTreeService::move(int draggedPsid, int targetPsid)
{
    auto allowed = canMove(draggedPsid, targetPsid);
    if (!allowed)
        return allowed.status();
    if (!allowed.value())
        return Status::failure(QStringLiteral("不能把客户移到它自己或它的下级客户下面。"));
    const Status s = sql::run(m_db, QStringLiteral("UPDATE cust SET FatherId = :fid WHERE psid = :id"),
                              {{QStringLiteral(":fid"), targetPsid}, {QStringLiteral(":id"), draggedPsid}});
    if (!s)
        return Status::failure(QStringLiteral("客户没有移动：") + s.error());
    return Status::success();
}

Result<QString> CustomerTreeService::quickSearch(const QString &text) const
{
    const QString like = SqlDialect::of(m_db).like();
    const QString where = QStringLiteral("(客户编号 %1 :bh) OR (客户名称 %1 :mc) OR (送货地址 %1 :dz) OR "
                                         "(联系电话 %1 :dh) OR (手机 %1 :sj)")
                              .arg(like);
    // The one pattern is bound to all five placeholders. Ordering by psid with a limit of one
    // returns the earliest such customer.
    const QString pattern = QLatin1Char('%') + text.trimmed() + QLatin1Char('%');
    auto r = sql::scalar(m_db,
                         QStringLiteral("SELECT 客户名称 FROM cust WHERE ") + where +
                             QStringLiteral(" ORDER BY psid") + SqlDialect::of(m_db).limit(1),
                         {{QStringLiteral(":bh"), pattern},
                          {QStringLiteral(":mc"), pattern},
                          {QStringLiteral(":dz"), pattern},
                          {QStringLiteral(":dh"), pattern},
                          {QStringLiteral(":sj"), pattern}});
    if (!r)
        return r.status();
    return r.value().toString();
}

const CustomerNode *CustomerTreeService::firstContaining(const std::vector<CustomerNode> &tree,
                                                         const QString &name)
{
    // An empty name would be contained in every name and would match the first node, so it finds
    // nothing instead.
    if (name.isEmpty())
        return nullptr;
    return searchNodes(tree, name);
}
