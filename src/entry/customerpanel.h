#pragma once

#include "masterdata/customertreeservice.h"
#include "platform/core/status.h"

#include <QWidget>
#include <functional>
#include <optional>

class AppContext;
class BackgroundQuery;
class CustomerTreeWidget;
class QLineEdit;
class QTimer;
class QTreeWidgetItem;
class NewCustomerDialog;

// The left panel `khpan`: quick search and the customer commands above the customer tree.
class CustomerPanel : public QWidget
{
    Q_OBJECT
public:
    // Asks for a new name; nullopt when the user cancels.
    using NameAsker = std::function<std::optional<QString>()>;
    // Rows done and rows in all while an import runs; (0, 0) when it ends.
    using Progress = std::function<void(int done, int total)>;

    explicit CustomerPanel(AppContext &ctx, QWidget *parent = nullptr);

    CustomerTreeWidget *tree() const { return m_tree; }
    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Builds the tree afresh from the database.
    Status reload();
    // The same with the rows read on a connection of its own, so that twenty thousand customers
    // never hold the window; treeReloaded() tells when the tree is there.
    void reloadInBackground();
    void selectFirstLeaf();
    QTreeWidgetItem *itemFor(int psid) const;
    // A customer renamed elsewhere (the name box of the entry tab): its node takes the new name,
    // which quick search then finds.
    void showRenamed(int psid, const QString &name);

    // The commands, as the buttons and the tree run them.
    // The new-customer window, modal; 确定 adds beside the selected customer.
    void showNewCustomer();
    Status addCustomer(const NewCustomer &customer);
    void renameSelected();
    void deleteSelected();
    Status dropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    // Runs at once; the search box runs it once its typing pauses.
    void quickSearch(const QString &text);
    static constexpr int TypingPauseMs = 300;
    bool searchPending() const;
    // "导入客户": the workbook's customers, then the tree afresh with its first leaf selected.
    void importCustomers(const QString &path);

Q_SIGNALS:
    void customerSelected(int psid, const QString &name);
    void customerClicked(const QString &name);
    void quickSearchHit(const QString &name);
    void customerRenamed(int psid, const QString &name);
    void customersImported();
    // The tree of reloadInBackground() (or of a reload() that overtook it) is filled; `error` is
    // empty unless it could not be read.
    void treeReloaded(const QString &error);

private:
    AppContext &m_ctx;
    CustomerTreeService m_service;
    QLineEdit *m_search;
    CustomerTreeWidget *m_tree;
    QTimer *m_searchTimer;
    // Only while a background reload is on its way.
    BackgroundQuery *m_treeReader = nullptr;
    NewCustomerDialog *m_newCustomer = nullptr;
    NameAsker m_askName;
    Progress m_progress;
};
