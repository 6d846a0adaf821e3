#pragma once

#include "masterdata/customertreeservice.h"

#include <QTreeWidget>
#include <vector>

// The customer tree `trv`: node text is the customer's name, Qt::UserRole its psid. Nodes are
// moved by dragging inside the tree; the drop itself is left to whoever listens to nodeDropped.
class CustomerTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int PsidRole = Qt::UserRole;

    explicit CustomerTreeWidget(QWidget *parent = nullptr);

    static int psidOf(const QTreeWidgetItem *item) { return item ? item->data(0, PsidRole).toInt() : 0; }
    // A node may go under `target` unless target is the node itself or lies inside its subtree.
    static bool canDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target);

    // Replaces every node by the given tree, fully expanded; no selection signal is sent.
    void fill(const std::vector<CustomerNode> &nodes);
    // From the first node, follows first children down to a leaf and selects it.
    void selectFirstLeaf();
    QTreeWidgetItem *itemFor(int psid) const;
    static QTreeWidgetItem *newItem(const QString &name, int psid);
    // Moves a node with its subtree to be the first child of `target` and selects the target; the
    // database is the caller's business.
    void moveUnder(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

Q_SIGNALS:
    void nodeDropped(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(QDropEvent *event) const;
};
