/*
 * Wraps one OptionListEditor in a window whose column of buttons calls the editor's value and
 * category actions. The editor does all the reading and writing. Showing the window reloads the
 * lists, and closing it by any route first saves the row being edited.
 */
#include "settings/optionlistdialog.h"

#include "settings/optionlisteditor.h"

#include <QPushButton>
#include <QVBoxLayout>

OptionListDialog::OptionListDialog(AppContext &ctx, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TjczlForm"));
    setWindowTitle(QStringLiteral("基础资料"));
    resize(560, 420);
    m_editor = new OptionListEditor(ctx, QStringLiteral("类别"), this);

    auto *buttons = new QVBoxLayout;
    // Each button only triggers the editor method passed in. Auto-default is off, so pressing
    // Enter inside the grids does not click one of these buttons.
    const auto button = [&](const char *name, const char *caption, void (OptionListEditor::*action)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, m_editor, action);
        buttons->addWidget(b);
        return b;
    };
    button("addButton", "增加&A", &OptionListEditor::addValue);
    button("editButton", "修改&E", &OptionListEditor::editValue);
    button("deleteButton", "删除&D", &OptionListEditor::deleteValue);
    button("saveButton", "保存&S", &OptionListEditor::save);
    button("addCategoryButton", "增加类别&L", &OptionListEditor::addCategory);
    button("deleteCategoryButton", "删除类别&C", &OptionListEditor::deleteCategory);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_editor, 1);
    layout->addLayout(buttons);
}

void OptionListDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reloads on every show, not just the first, so the grids match the tables as they are at that
    // moment.
    m_editor->reload();
}

void OptionListDialog::done(int result)
{
    // Runs for the close button, Escape and the title-bar close alike. A failed save is shown as a
    // warning by the editor, but the window still closes.
    m_editor->save();
    QDialog::done(result);
}
