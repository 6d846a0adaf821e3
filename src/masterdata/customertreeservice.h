#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <vector>

// One customer of the tree: its text is the name, its data the psid.
struct CustomerNode {
    int psid = 0;
    int fatherId = 0;
    QString name;
    std::vector<CustomerNode> children; // in database order
};

// The boxes of the new-customer window.
struct NewCustomer {
    QString code;    // 客户编号
    QString name;    // 客户名称
    QString address; // 送货地址
    QString contact; // 联系人
    QString phone;   // 联系电话
    QString mobile;  // 手机
    QString remark;  // 备注
};

// The customer tree over cust (psid / FatherId) and the commands of the panel above it.
// Customers are always found by psid; names are kept unique because every other table refers to
// a customer by name.
class CustomerTreeService
{
public:
    explicit CustomerTreeService(QSqlDatabase db) : m_db(std::move(db)) {}

    // The whole tree in one query: top-level customers (FatherId 0) and their descendants.
    Result<std::vector<CustomerNode>> loadTree() const;
    // The same query for a reader on a connection of its own, and the tree from its rows (each a
    // list of psid, FatherId, name).
    static QString treeQuery();
    static std::vector<CustomerNode> treeFromRows(const QVariantList &rows);

    struct Created {
        int psid = 0;
        int fatherId = 0;
    };
    // A new customer beside the selected one (same parent); at the top level when selectedPsid is 0
    // or the selected customer is at the top. The name is trimmed and cut to 255 characters.
    Result<Created> createBeside(int selectedPsid, const NewCustomer &customer);

    // New name for the customer and its working lines; stored notes, prices, the customer's product
    // list and orders keep the old name. Returns the name as stored (trimmed, at most 255 characters).
    Result<QString> rename(int psid, const QString &newName);

    // Refused while the customer has sub-customers or working lines.
    Status remove(int psid);

    // Whether `draggedPsid` may be moved under `targetPsid`: not onto itself nor one of its descendants.
    Result<bool> canMove(int draggedPsid, int targetPsid) const;
    Status move(int draggedPsid, int targetPsid);

    // The name the quick search finds for the text of the search box: the first customer whose
    // code, name, address, telephone or mobile contains the trimmed text; empty when none.
    Result<QString> quickSearch(const QString &text) const;

    // The first node, top to bottom in full expansion order, whose name contains `name`; nullptr
    // when none does or `name` is empty.
    static const CustomerNode *firstContaining(const std::vector<CustomerNode> &tree, const QString &name);

    // A customer name as typed, trimmed.
    static QString cleanName(const QString &typed);
    // Why a cleaned name cannot be stored (empty, longer than 255 characters); success otherwise.
    static Status checkName(const QString &name);

    // Refused when a customer other than `exceptPsid` already has the name.
    Status refuseDuplicate(const QString &name, int exceptPsid) const;
    // The statements of a rename, inside the caller's transaction; the name is already clean and
    // checked.
    static Status applyRename(const QSqlDatabase &db, int psid, const QString &name);

private:
    QSqlDatabase m_db;
};
