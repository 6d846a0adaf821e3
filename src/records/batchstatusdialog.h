#pragma once

#include "platform/core/status.h"

#include <QDialog>

class AppContext;
class DataGrid;
class NoteListModel;
class QButtonGroup;
class QPushButton;
class RecordsFilterBar;

// "送货单记录批量处理": finds notes with the fifteen-column smart search and the filters, marks
// them (ticks or "全选"/"反选") and gives every marked note the status chosen in `zt`, or deletes
// the marked notes that are still "未打印".
class BatchStatusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BatchStatusDialog(AppContext &ctx, QWidget *parent = nullptr);
    ~BatchStatusDialog() override;

    void toggleMarkAll();
    // " 确定&T": the chosen item of `zt` on every marked note.
    void runBatch();

    DataGrid *grid() const { return m_grid; }
    RecordsFilterBar *filterBar() const { return m_bar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runFilter();
    void dateBoxLeft();
    void reload();

    AppContext &m_ctx;
    bool m_opened = false;
    QString m_dateError;
    QString m_dateErrorShown;
    RecordsFilterBar *m_bar;
    QPushButton *m_markAllButton;
    QButtonGroup *m_statusGroup;
    DataGrid *m_grid;
    NoteListModel *m_list;
};
