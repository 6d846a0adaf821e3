#pragma once

#include <QWidget>

class DataGrid;

// The footer row of a DataGrid, one cell under every visible column, following the columns
// when they are resized, moved or scrolled.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DataGrid *grid);

    // Cell of a model column in footer coordinates; empty when the column is hidden.
    QRect cellRect(int logical) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};
