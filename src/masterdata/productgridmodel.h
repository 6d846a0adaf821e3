#pragma once

#include "masterdata/productservice.h"
#include "platform/core/status.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QVariantMap>

class SqlListModel;

// The products window's list: rows read in batches from the database as the grid scrolls (tens of
// thousands of products), with the window's pending edits laid over them until "&S保存". Edits and
// added rows are held here, keyed by 编号, so scrolling, searching or sorting loses none of them.
class ProductGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ProductGridModel(QSqlDatabase db, QObject *parent = nullptr);
    ~ProductGridModel() override;

    Status setQuery(const QString &sql, const QVariantMap &binds = {});
    Status reload();
    SqlListModel *source() const { return m_list; }

    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }

    int fieldIndex(const QString &field) const;
    QString fieldName(int column) const;
    QVariant value(int row, const QString &field) const;
    // 编号 of the row; 0 for a product added and not saved yet.
    int productId(int row) const;
    bool isNewRow(int row) const { return row >= sourceRows(); }
    // Puts a value into the pending edits (also fields the grid does not show, such as the memo
    // and the picture). A number field refuses text that is not a number.
    Status setValue(int row, const QString &field, const QVariant &value);
    // Appends an empty product, pending until saved; returns its row.
    int appendRow();

    // Whether `field` of the row has an unsaved value.
    bool hasPendingValue(int row, const QString &field) const;
    // Drops the row's pending edits; an added row that was never saved goes away.
    void discardRow(int row);

    bool hasPendingChanges() const { return !m_edits.isEmpty() || !m_added.isEmpty(); }
    QList<ProductService::Change> pendingChanges() const;
    // The edits are stored (or thrown away): forget them.
    void clearPending();
    // The first row holding this product (fetching batches as needed), or -1.
    int rowOfProduct(int id);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void readFailed(const QString &message);
    void inputRejected(const QString &message);

private:
    int sourceRows() const;
    QVariant storedValue(int row, int column) const;

    SqlListModel *m_list;
    QHash<int, QVariantMap> m_edits; // 编号 → changed fields
    QList<QVariantMap> m_added;      // products added in the window
    bool m_editable = false;
};
