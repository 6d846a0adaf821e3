/*
 * Lists user accounts in a read-only grid and edits the selected one in the fields above it,
 * through a UserService built for the logged-in account's name. Selecting a row copies it into the
 * fields through showRow, which also records m_currentId and resets the password and adding flags.
 * add clears the selection and sets m_adding, so that save stores a new account instead of
 * updating one. refresh rereads the list on every show and after each save or removal, and keeps
 * the selected id when it is still listed.
 */
#include "shell/accountsdialog.h"

#include "platform/core/messenger.h"
#include "store/appcontext.h"
#include "store/rights.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// The buttons are made non-auto-default, so moving the focus onto one never makes it the button
// that Enter presses.
QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

AccountsDialog::AccountsDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx.db(), ctx.account.name)
{
    setObjectName(QStringLiteral("TepassForm"));
    setWindowTitle(QStringLiteral("增加用户、设置权限、密码"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("uedit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("pedit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("zwedit"));
    m_right = new QComboBox(this);
    m_right->setObjectName(QStringLiteral("qxedit"));
    // The trailing empty entry gives rows whose right is empty an item that setCurrentText in
    // showRow can match.
    m_right->addItems({rights::Manager, rights::Finance, rights::Operator, QString()});
    m_titleLabel = new QLabel(QStringLiteral("职务："), this);
    m_titleLabel->setObjectName(QStringLiteral("zwlab"));
    m_rightLabel = new QLabel(QStringLiteral("权限："), this);
    m_rightLabel->setObjectName(QStringLiteral("qxlab"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户："), this), 0, 0);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码"), this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->addWidget(m_titleLabel, 2, 0);
    fields->addWidget(m_title, 2, 1);
    fields->addWidget(m_rightLabel, 3, 0);
    fields->addWidget(m_right, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("(管理权限可以操作所有功能)"), this), 4, 1);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("usergrid"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("用户"), QStringLiteral("职务"), QStringLiteral("权限")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();

    m_add = button(QStringLiteral("&A增加"), QStringLiteral("addbtn"), this);
    auto *editBtn = button(QStringLiteral("&E修改"), QStringLiteral("editbtn"), this);
    auto *saveBtn = button(QStringLiteral("&S保存"), QStringLiteral("savebtn"), this);
    m_delete = button(QStringLiteral("&D删除"), QStringLiteral("delbtn"), this);
    auto *closeBtn = button(QStringLiteral("&X关闭"), QStringLiteral("closebtn"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, editBtn, saveBtn, m_delete, closeBtn})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(460, 420);

    // Only the new row is taken from the signal, so every move of the selection reloads the fields
    // and drops any unsaved edits.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    // textEdited fires only on user edits, not on the clear() in showRow, so the box counts as
    // given only after the user typed in it.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordTouched = true; });
    connect(m_add, &QPushButton::clicked, this, &AccountsDialog::add);
    connect(editBtn, &QPushButton::clicked, this, &AccountsDialog::edit);
    connect(saveBtn, &QPushButton::clicked, this, &AccountsDialog::save);
    connect(m_delete, &QPushButton::clicked, this, &AccountsDialog::remove);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::close);
}

// The rows are reread before the base class shows the dialog, so the list and the manager-only
// fields are current each time it opens.
void AccountsDialog::showEvent(QShowEvent *event)
{
    refresh();
    QDialog::showEvent(event);
}

void AccountsDialog::refresh()
{
    const bool manager = rights::isManager(m_ctx.account);
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_title, m_titleLabel, m_right, m_rightLabel, m_add, m_delete})
        w->setVisible(manager);

    // The selected id is taken before the rows are replaced, so the same account stays selected
    // after a save; when that id is no longer listed, row 0 is selected.
    const int keepId = m_currentId;
    auto rows = m_service.visibleAccounts(m_ctx.account);
    // An unreadable list is shown empty, so no account is edited from rows read before.
    m_rows = rows ? rows.value() : QList<UserRow>();
    if (!rows)
        m_ctx.messenger().warn(rows.error());
    // Signals are blocked while the rows are rebuilt, so currentCellChanged cannot call showRow
    // against a half-filled grid; the selection is applied by hand afterwards.
    m_grid->blockSignals(true);
    m_grid->setRowCount(int(m_rows.size()));
    int select = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const UserRow &r = m_rows.at(i);
        m_grid->setItem(i, 0, new QTableWidgetItem(r.name));
        m_grid->setItem(i, 1, new QTableWidgetItem(r.title));
        m_grid->setItem(i, 2, new QTableWidgetItem(r.right));
        if (r.id == keepId)
            select = i;
    }
    m_grid->blockSignals(false);
    // With no rows the fields are emptied and m_currentId becomes -1, which makes edit and remove
    // do nothing.
    if (m_rows.isEmpty()) {
        showRow(-1);
    } else {
        m_grid->setCurrentCell(select, 0);
        showRow(select);
    }
    setEditing(false);
}

void AccountsDialog::showRow(int row)
{
    // Any row outside m_rows, -1 included, shows a default UserRow and sets m_currentId to -1.
    const bool valid = row >= 0 && row < m_rows.size();
    const UserRow r = valid ? m_rows.at(row) : UserRow{};
    m_currentId = valid ? r.id : -1;
    m_name->setText(r.name);
    m_title->setText(r.title);
    m_right->setCurrentText(r.right);
    m_password->clear();
    // The box is always cleared, so a stored password is never shown; the placeholder only tells
    // the user that one exists.
    m_password->setPlaceholderText(r.hasPassword ? QStringLiteral("（已设密码，不修改请留空）") : QString());
    m_passwordTouched = false;
    // Any change of row cancels a pending add.
    m_adding = false;
    setEditing(false);
}

void AccountsDialog::setEditing(bool on)
{
    for (QLineEdit *e : {m_name, m_password, m_title})
        e->setReadOnly(!on);
    m_right->setEnabled(on);
}

void AccountsDialog::add()
{
    // The new account is stored by "保存" once it has a name, never empty beforehand.
    m_grid->blockSignals(true);
    m_grid->clearSelection();
    m_grid->setCurrentCell(-1, -1);
    m_grid->blockSignals(false);
    // showRow resets m_adding to false, so the flag is set only after this call.
    showRow(-1);
    m_adding = true;
    m_right->setCurrentText(rights::Operator);
    setEditing(true);
    m_name->setFocus();
}

void AccountsDialog::edit()
{
    // With no account selected there is nothing to edit.
    if (m_currentId < 0)
        return;
    setEditing(true);
    m_name->setFocus();
}

void AccountsDialog::save()
{
    // In adding mode a new account is stored and its returned id becomes current, so the following
    // refresh selects it; otherwise the selected account is updated.
    if (m_adding) {
        // A box the user never typed in passes nullopt, as opposed to the empty string passed when
        // the user cleared it.
        const std::optional<QString> password =
            m_passwordTouched ? std::optional<QString>(m_password->text()) : std::nullopt;
        const Result<int> id =
            m_service.add(m_name->text(), m_title->text(), m_right->currentText(), password);
        // On failure the fields and m_adding stay as they were, so the user can correct the name
        // and press save again.
        if (!id) {
            m_ctx.messenger().warn(id.error());
            m_name->setFocus();
            return;
        }
        m_adding = false;
        m_currentId = id.value();
    } else if (m_currentId >= 0) {
        const std::optional<QString> password =
            m_passwordTouched ? std::optional<QString>(m_password->text()) : std::nullopt;
        // Only a manager changes job titles and rights; others keep theirs.
        QString title = m_title->text(), right = m_right->currentText();
        // A non-manager's title and right come from the row read at the last refresh, whatever the
        // hidden fields hold.
        if (!rights::isManager(m_ctx.account)) {
            for (const UserRow &r : std::as_const(m_rows))
                if (r.id == m_currentId) {
                    title = r.title;
                    right = r.right;
                }
        }
        const Status s = m_service.save(m_currentId, m_name->text(), title, right, password);
        // A failed update skips the refresh, so the typed values stay in the fields.
        if (!s) {
            m_ctx.messenger().warn(s.error());
            return;
        }
    }
    // The list is reread so the grid shows what was stored; this also ends editing.
    refresh();
    m_ctx.messenger().inform(QStringLiteral("资料已保存!"));
}

void AccountsDialog::remove()
{
    if (m_currentId < 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您是否真的要删除这笔用户记录吗?")))
        return;
    // A failed removal is reported, but the selection is still dropped and the list reread, so row
    // 0 becomes selected.
    if (Status s = m_service.remove(m_currentId); !s)
        m_ctx.messenger().warn(s.error());
    m_currentId = -1;
    refresh();
}
