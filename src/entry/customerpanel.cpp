/*
 * Builds the customer panel: a search box whose typing restarts a pause timer, four command
 * buttons and the customer tree, and turns tree events into the panel's signals. Each command
 * calls CustomerTreeService first and changes the tree widget only once that call succeeds, so the
 * tree stays in step with the stored data. The tree is filled either directly by reload() or by
 * reloadInBackground(), whose BackgroundQuery is held in m_treeReader only while a read is under
 * way. A reload() during that time cancels the read and still emits treeReloaded, so whoever waits
 * on it finishes.
 */
#include "entry/customerpanel.h"

#include "entry/newcustomerdialog.h"
#include "masterdata/customerimport.h"
#include "masterdata/customertreewidget.h"
#include "platform/core/messenger.h"
#include "platform/ui/emptyhint.h"
#include "store/appcontext.h"
#include "store/backgroundquery.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

CustomerPanel::CustomerPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_service(ctx.db()), m_search(new QLineEdit),
      m_tree(new CustomerTreeWidget), m_searchTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("khpan"));

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel5"));
    m_search->setObjectName(QStringLiteral("Lnode"));
    auto *hint = new QLabel(QStringLiteral("(客户编号、名称、地址、电话、手机)"));
    hint->setWordWrap(true);
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton *rename = button("renameButton", QStringLiteral("改名"));
    QPushButton *create = button("newButton", QStringLiteral("新建客户"));
    QPushButton *remove = button("deleteButton", QStringLiteral("删除"));
    QPushButton *import = button("importButton", QStringLiteral("导入客户"));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("智能查找")));
    searchRow->addWidget(m_search, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {rename, create, remove, import})
        buttons->addWidget(b);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->addLayout(searchRow);
    topLayout->addWidget(hint);
    topLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(m_tree, 1);

    // The default asker is a modal input dialog that setNameAsker can replace; it gives nullopt on
    // cancel, while an accepted empty text still comes back as text and renameSelected drops it.
    m_askName = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("修改客户名称"),
                                  QStringLiteral("请输入新的客户名称： "), QLineEdit::Normal, {}, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };

    ui::setEmptyHint(*m_tree, QStringLiteral("还没有客户：点“新建客户”或“导入客户”"));

    connect(rename, &QPushButton::clicked, this, &CustomerPanel::renameSelected);
    connect(create, &QPushButton::clicked, this, &CustomerPanel::showNewCustomer);
    connect(remove, &QPushButton::clicked, this, &CustomerPanel::deleteSelected);
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入客户"), QString(),
                                                          QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
        if (!path.isEmpty())
            importCustomers(path);
    });
    // A hit selects a customer and lists its notes: once the typing pauses, not for every key.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(TypingPauseMs);
    // Every textChanged restarts the single-shot timer, so typing "abc" with 100 ms between keys
    // runs one search, 300 ms after the "c".
    connect(m_search, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchTimer, &QTimer::timeout, this, [this] { quickSearch(m_search->text()); });
    // current is null when the tree loses its current item, for example while it is cleared; no
    // signal is sent then.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            Q_EMIT customerSelected(CustomerTreeWidget::psidOf(current), current->text(0));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { Q_EMIT customerClicked(item->text(0)); });
    // The tree itself never moves a dropped node; dropOnto moves it only after the database move
    // succeeds, and any refusal is shown as a warning.
    connect(m_tree, &CustomerTreeWidget::nodeDropped, this,
            [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
                if (Status s = dropOnto(dragged, target); !s)
                    m_ctx.messenger().warn(s.error());
            });
}

Status CustomerPanel::reload()
{
    // A background reload still on its way would bring the tree as it was before this one.
    const bool overtaken = m_treeReader != nullptr;
    // The pending read is cancelled and its reader released, so the tree read below is the one
    // left on screen.
    if (overtaken) {
        m_treeReader->cancel();
        m_treeReader->deleteLater();
        m_treeReader = nullptr;
    }
    auto loaded = m_service.loadTree();
    if (loaded)
        m_tree->fill(loaded.value());
    // Whoever called this reports a failure; the waiting reload only learns that the tree is done.
    if (overtaken)
        Q_EMIT treeReloaded({});
    return loaded.status();
}

void CustomerPanel::reloadInBackground()
{
    // A database no other connection can open (in memory) is read here, still after this turn.
    const QString file = m_ctx.db().databaseName();
    if (file.isEmpty() || file == QStringLiteral(":memory:")) {
        // Deferring to the next event-loop turn means the caller gets treeReloaded after it
        // returns, the same as on the background path.
        QTimer::singleShot(0, this, [this] {
            const Status s = reload();
            Q_EMIT treeReloaded(s ? QString() : s.error());
        });
        return;
    }
    // A reader that is still alive is reused, and its handlers are connected only when it is
    // created.
    if (!m_treeReader) {
        m_treeReader = new BackgroundQuery(m_ctx.db(), this);
        // The reader's connection is let go once the tree is there: later reloads read here.
        const auto done = [this] {
            m_treeReader->deleteLater();
            m_treeReader = nullptr;
        };
        connect(m_treeReader, &BackgroundQuery::finished, this,
                [this, done](quint64, const QVariantList &rows) {
                    done();
                    m_tree->fill(CustomerTreeService::treeFromRows(rows));
                    Q_EMIT treeReloaded({});
                });
        connect(m_treeReader, &BackgroundQuery::failed, this, [this, done](quint64, const QString &message) {
            done();
            Q_EMIT treeReloaded(message);
        });
    }
    // A call made while a read is under way starts another read on the same reader.
    m_treeReader->runRows(CustomerTreeService::treeQuery());
}

void CustomerPanel::selectFirstLeaf()
{
    m_tree->selectFirstLeaf();
}

QTreeWidgetItem *CustomerPanel::itemFor(int psid) const
{
    return m_tree->itemFor(psid);
}

void CustomerPanel::showRenamed(int psid, const QString &name)
{
    if (QTreeWidgetItem *item = itemFor(psid))
        item->setText(0, name);
}

void CustomerPanel::showNewCustomer()
{
    // The dialog is created once and kept as a child of the panel; its confirm action warns on
    // failure and hands the Status back to the dialog.
    if (!m_newCustomer) {
        m_newCustomer = new NewCustomerDialog(this);
        m_newCustomer->setConfirmAction([this](const NewCustomer &c) {
            const Status s = addCustomer(c);
            if (!s)
                m_ctx.messenger().warn(s.error());
            return s;
        });
    }
    m_newCustomer->clearBoxes();
    m_newCustomer->exec();
}

Status CustomerPanel::addCustomer(const NewCustomer &customer)
{
    // The new customer goes beside the selection: under the selected item's parent, or at the top
    // level when the selection is top-level or there is none.
    QTreeWidgetItem *selected = m_tree->currentItem();
    auto created = m_service.createBeside(CustomerTreeWidget::psidOf(selected), customer);
    if (!created)
        return created.status();
    QTreeWidgetItem *item =
        CustomerTreeWidget::newItem(CustomerTreeService::cleanName(customer.name), created.value().psid);
    if (selected && selected->parent())
        selected->parent()->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    m_tree->setCurrentItem(item);
    return Status::success();
}

void CustomerPanel::renameSelected()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !m_askName)
        return;
    const std::optional<QString> answer = m_askName();
    // Cancel, or a name that is empty after cleanName, does nothing and shows no message.
    if (!answer || CustomerTreeService::cleanName(*answer).isEmpty())
        return;
    const int psid = CustomerTreeWidget::psidOf(item);
    auto renamed = m_service.rename(psid, *answer);
    if (!renamed) {
        m_ctx.messenger().warn(renamed.error());
        return;
    }
    // The node takes the name the service returns, which can differ from the typed text, and
    // customerRenamed lets other views follow.
    item->setText(0, renamed.value());
    Q_EMIT customerRenamed(psid, renamed.value());
}

void CustomerPanel::deleteSelected()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("提示"), QStringLiteral("是否删除客户及下级客户？")))
        return;
    // The item is deleted only after the database removal succeeds; deleting a QTreeWidgetItem
    // also takes its children out of the tree, matching the 下级客户 in the question.
    if (Status s = m_service.remove(CustomerTreeWidget::psidOf(item)); !s) {
        m_ctx.messenger().warn(s.error(), QStringLiteral("提示信息"));
        return;
    }
    delete item;
}

Status CustomerPanel::dropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    // canDrop refuses a null item and any target inside the dragged subtree, for example dragging
    // A onto A's grandchild.
    if (!CustomerTreeWidget::canDrop(dragged, target))
        return Status::failure(QStringLiteral("不能把客户移到它自己或它的下级客户下面。"));
    if (Status s = m_service.move(CustomerTreeWidget::psidOf(dragged), CustomerTreeWidget::psidOf(target));
        !s)
        return s;
    m_tree->moveUnder(dragged, target);
    return Status::success();
}

bool CustomerPanel::searchPending() const
{
    return m_searchTimer->isActive();
}

void CustomerPanel::quickSearch(const QString &text)
{
    // Stopping the timer keeps a direct call from being followed by a second search when a pending
    // pause runs out.
    m_searchTimer->stop();
    auto found = m_service.quickSearch(text);
    if (!found) {
        m_ctx.messenger().warn(found.error());
        return;
    }
    const QString name = found.value();
    // An empty found name means no hit: nothing is selected and nothing is said.
    if (name.isEmpty())
        return;
    // The first node in tree order whose text contains the found name is selected, so a found "AB"
    // selects a node "xAByz" if no earlier node contains "AB".
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->text(0).contains(name)) {
            m_tree->setCurrentItem(*it);
            Q_EMIT quickSearchHit(name);
            return;
        }
    }
}

void CustomerPanel::importCustomers(const QString &path)
{
    // The import reports its progress through m_progress, and (0, 0) then signals the end whether
    // or not it succeeded.
    const auto outcome = CustomerImport(m_ctx.db()).run(path, m_progress);
    if (m_progress)
        m_progress(0, 0);
    if (outcome)
        m_ctx.messenger().show(QStringLiteral("操作提示"), CustomerImport::successText(outcome.value()),
                               Messenger::Icon::Information);
    else
        m_ctx.messenger().error(CustomerImport::failureText(outcome.error()));
    // The tree is rebuilt whatever the outcome, then focused with its first leaf selected.
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
    m_tree->setFocus();
    selectFirstLeaf();
    Q_EMIT customersImported();
}
