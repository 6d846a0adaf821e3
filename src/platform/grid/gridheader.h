#pragma once

#include <QHeaderView>

class DataGrid;

// Column titles of a DataGrid: one or two lines; neighbouring columns whose titles share the
// upper line ("纸板|单价", "纸板|面积") get one group title spanning them. The sort marker is
// drawn in the lower line of the sorted column.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(DataGrid *grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QString titleOf(int logical) const;
    bool hasTwoLines() const;
    void paintCell(QPainter *painter, const QRect &rect, const QString &text, int logical) const;

    DataGrid *m_grid;
};
