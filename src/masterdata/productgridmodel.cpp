/*
 * Presents the products list as a table whose rows come from a SqlListModel that reads in batches,
 * with unsaved edits and added rows laid over it. Rows below sourceRows() are stored products, and
 * their edits sit in m_edits keyed by 编号. Rows from sourceRows() on are the entries of m_added, in
 * order. value and data look in the pending maps first and fall back to the source, while setValue
 * and setData write only to the pending maps. pendingChanges hands the maps over as ProductService
 * changes, and clearPending forgets them.
 */
#include "masterdata/productgridmodel.h"

#include "platform/core/numbertext.h"
#include "platform/grid/sqllistmodel.h"

#include <QSqlRecord>

ProductGridModel::ProductGridModel(QSqlDatabase db, QObject *parent)
    : QAbstractTableModel(parent), m_list(new SqlListModel(std::move(db), this))
{
    // Batches read by the source come in before the added rows, which stay last.
    connect(m_list, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(m_list, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    // A reset of the source resets this model too. The pending maps are kept, so edits keyed by 编号
    // show again on whichever row then holds that product.
    connect(m_list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(m_list, &SqlListModel::readFailed, this, &ProductGridModel::readFailed);
}

ProductGridModel::~ProductGridModel() = default;

Status ProductGridModel::setQuery(const QString &sql, const QVariantMap &binds)
{
    return m_list->setQuery(sql, binds);
}

Status ProductGridModel::reload()
{
    return m_list->reload();
}

int ProductGridModel::sourceRows() const
{
    return m_list->rowCount();
}

int ProductGridModel::fieldIndex(const QString &field) const
{
    return ProductService::listColumns().indexOf(field);
}

QString ProductGridModel::fieldName(int column) const
{
    return ProductService::listColumns().value(column);
}

QVariant ProductGridModel::storedValue(int row, int column) const
{
    return m_list->value(row, fieldName(column));
}

QVariant ProductGridModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // An added row's index minus sourceRows() picks its map: with 100 source rows, row 102 is
    // m_added[2].
    if (isNewRow(row))
        return m_added.at(row - sourceRows()).value(field);
    const int id = productId(row);
    const auto edit = m_edits.constFind(id);
    // Only the fields that were edited come from m_edits; the row's other fields still come from
    // the source.
    if (edit != m_edits.cend() && edit->contains(field))
        return edit->value(field);
    return m_list->value(row, field);
}

int ProductGridModel::productId(int row) const
{
    if (row < 0 || isNewRow(row))
        return 0;
    // The id is always read from the stored row, never from a pending edit.
    return m_list->value(row, QStringLiteral("编号")).toInt();
}

Status ProductGridModel::setValue(int row, const QString &field, const QVariant &value)
{
    if (row < 0 || row >= rowCount())
        return Status::failure(QStringLiteral("没有选中商品。"));
    QVariant stored = value;
    if (ProductService::isNumberColumn(field)) {
        const std::optional<QVariant> number = numbertext::storedNumber(value);
        if (!number)
            return Status::failure(numbertext::notANumber(field, value));
        // The value goes through numbertext::storedNumber. When that yields a null, a typed Double
        // null is stored, so a cleared number stays pending as an empty number.
        stored = number->isNull() ? QVariant(QMetaType(QMetaType::Double)) : *number;
    }
    // Added rows keep their values by position, stored rows by 编号. An edit therefore follows its
    // product when sorting or a new query moves it to another row.
    if (isNewRow(row))
        m_added[row - sourceRows()].insert(field, stored);
    else
        m_edits[productId(row)].insert(field, stored);
    // A field with no grid column, such as the memo, is stored but emits no dataChanged.
    const int column = fieldIndex(field);
    if (column >= 0)
        Q_EMIT dataChanged(index(row, column), index(row, column));
    return Status::success();
}

int ProductGridModel::appendRow()
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    // The new row goes after every source row and every earlier added row, which keeps isNewRow's
    // test row >= sourceRows() true for it.
    m_added << QVariantMap();
    endInsertRows();
    return row;
}

bool ProductGridModel::hasPendingValue(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return false;
    if (isNewRow(row))
        return m_added.at(row - sourceRows()).contains(field);
    const auto edit = m_edits.constFind(productId(row));
    return edit != m_edits.cend() && edit->contains(field);
}

void ProductGridModel::discardRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (isNewRow(row)) {
        beginRemoveRows({}, row, row);
        // Later added rows shift up one index, which matches their new row numbers.
        m_added.removeAt(row - sourceRows());
        endRemoveRows();
        return;
    }
    // A stored row is repainted across all its columns only when it had edits to drop.
    if (m_edits.remove(productId(row)) > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QList<ProductService::Change> ProductGridModel::pendingChanges() const
{
    QList<ProductService::Change> out;
    // Edits are sorted by id so the caller gets a fixed order rather than the hash's. Added rows
    // follow in the order they were added, each with id 0. An added row never given a value is
    // left out.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        out << ProductService::Change{it.key(), it.value()};
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    for (const QVariantMap &added : m_added)
        if (!added.isEmpty())
            out << ProductService::Change{0, added};
    return out;
}

void ProductGridModel::clearPending()
{
    beginResetModel();
    m_edits.clear();
    m_added.clear();
    endResetModel();
}

int ProductGridModel::rowOfProduct(int id)
{
    return m_list->findRow(QStringLiteral("编号"), id);
}

int ProductGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sourceRows() + int(m_added.size());
}

int ProductGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ProductService::listColumns().size());
}

QVariant ProductGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), fieldName(index.column()));
}

bool ProductGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Editing needs EditRole and setEditable(true). 编号 is refused here, just as flags() leaves it
    // not editable.
    if (!index.isValid() || role != Qt::EditRole || !m_editable)
        return false;
    const QString field = fieldName(index.column());
    if (field == QStringLiteral("编号"))
        return false;
    // A refused value is reported through inputRejected, and setData returns false.
    if (Status s = setValue(index.row(), field, value); !s) {
        Q_EMIT inputRejected(s.error());
        return false;
    }
    return true;
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid() && fieldName(index.column()) != QStringLiteral("编号"))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ProductGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ProductGridModel::canFetchMore(const QModelIndex &parent) const
{
    return m_list->canFetchMore(parent);
}

void ProductGridModel::fetchMore(const QModelIndex &parent)
{
    m_list->fetchMore(parent);
}

void ProductGridModel::sort(int column, Qt::SortOrder order)
{
    // The source does the sorting; this model's column is mapped to the source's column through
    // the field name.
    m_list->sort(m_list->fieldIndex(fieldName(column)), order);
}
