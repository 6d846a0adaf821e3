#pragma once

#include <QDialog>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// "查找" of a DataGrid (Ctrl+F): a text, the column to look in ("全部栏目" or one visible
// column), and next / previous. Stays open beside the grid; the grid does the finding.
class GridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid *grid);

    // Lists the grid's visible columns afresh and puts the focus into the text box.
    void prepare();
    // The chosen column's field; empty for every column.
    QString field() const;
    QString text() const;
    void findNext();
    void findPrevious();

private:
    void find(bool forward);

    DataGrid *m_grid;
    QLineEdit *m_text;
    QComboBox *m_column;
};
