#pragma once

#include <QStyledItemDelegate>

class DataGrid;

// Draws and edits the cells of a DataGrid after its column settings: number decimals, tinted
// columns and rows, tick boxes toggling 0/1, pick lists, the "…" button, Enter to the next cell.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Writes the editor's text; false when the model refused it (the refusal has been shown).
    bool commitEditor(QWidget *editor);

    DataGrid *m_grid;
    mutable bool m_refused = false; // the last setModelData was refused by the model
    bool m_committing = false;      // a commit is running (its message box may take the focus)
};
