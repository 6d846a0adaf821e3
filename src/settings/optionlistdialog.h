#pragma once

#include <QDialog>

class AppContext;
class OptionListEditor;

// "基础资料" (TjczlForm): the option lists that fill the drop-downs and pick lists elsewhere.
class OptionListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionListDialog(AppContext &ctx, QWidget *parent = nullptr);

    OptionListEditor *editor() const { return m_editor; }

    // Closing writes a value still being typed rather than dropping it.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OptionListEditor *m_editor;
};
