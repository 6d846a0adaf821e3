#include "issue/printformatdialog.h"

#include "issue/templatedesigner.h"
#include "platform/core/messenger.h"
#include "platform/core/userfolders.h"
#include "store/appcontext.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PrintFormatDialog::PrintFormatDialog(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx)
{
    setObjectName(QStringLiteral("TSprnForm"));
    setWindowTitle(QStringLiteral("选择送货单打印格式"));
    setModal(true);
    resize(420, 460);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("bbmc"));
    auto *setDefault = new QPushButton(QStringLiteral("设为默认打印"), this);
    setDefault->setObjectName(QStringLiteral("szmr"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("报表名称："), this));
    top->addWidget(m_name, 1);
    top->addWidget(setDefault);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("bblist"));

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_printButton = button("dy", QStringLiteral("打印 &P"));
    m_addButton = button("jr", QStringLiteral("加入 &T"));
    m_deleteButton = button("sc", QStringLiteral("删除 &D"));
    m_designButton = button("sj", QStringLiteral("设计 &S"));
    auto *close = button("gb", QStringLiteral("关闭 &X"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_printButton, m_designButton, m_addButton, m_deleteButton, close})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("加入报表格式"), userfolders::documents(),
                                            QStringLiteral("prl(*.prl)"));
    };
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_name->setText(item->text()); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (m_mode == Mode::Print)
            printClicked();
    });
    connect(setDefault, &QPushButton::clicked, this, &PrintFormatDialog::setDefaultClicked);
    connect(m_printButton, &QPushButton::clicked, this, &PrintFormatDialog::printClicked);
    connect(m_addButton, &QPushButton::clicked, this, &PrintFormatDialog::importClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &PrintFormatDialog::deleteClicked);
    connect(m_designButton, &QPushButton::clicked, this, &PrintFormatDialog::designClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setMode(Mode::Print);
}

void PrintFormatDialog::setMode(Mode mode)
{
    m_mode = mode;
    m_printButton->setVisible(mode == Mode::Print);
    m_addButton->setVisible(mode == Mode::Manage);
    m_deleteButton->setVisible(mode == Mode::Manage);
    m_designButton->setVisible(mode == Mode::Manage);
}

QString PrintFormatDialog::formatName() const
{
    return m_name->text();
}

void PrintFormatDialog::reload()
{
    m_list->clear();
    const auto formats = m_service.formats();
    if (!formats) {
        m_ctx.messenger().warn(formats.error());
        return;
    }
    for (const PrintFormatService::Format &f : formats.value()) {
        auto *item = new QListWidgetItem(f.name, m_list);
        item->setData(Qt::UserRole, f.id);
    }
    const QString fallback = m_service.defaultFormat();
    if (!fallback.isEmpty())
        m_name->setText(fallback);
}

void PrintFormatDialog::showEvent(QShowEvent *event)
{
    reload();
    QDialog::showEvent(event);
}

void PrintFormatDialog::printClicked()
{
    const QString name = formatName();
    if (Status s = PrintFormatService::checkPrintable(name); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    if (m_print && m_print(name))
        accept();
}

void PrintFormatDialog::setDefaultClicked()
{
    if (Status s = m_service.setDefaultFormat(formatName()); !s)
        m_ctx.messenger().warn(s.error());
}

void PrintFormatDialog::importClicked()
{
    const QString path = m_chooseFile ? m_chooseFile() : QString();
    if (path.isEmpty())
        return;
    const Result<int> added = m_service.importPackage(path);
    if (!added) {
        m_ctx.messenger().warn(added.error());
        return;
    }
    reload();
    m_ctx.messenger().inform(QStringLiteral("报表已加入！"));
}

void PrintFormatDialog::deleteClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), QStringLiteral("您确定要删除这个报表格式吗?")))
        return;
    if (Status s = m_service.remove(item->data(Qt::UserRole).toInt()); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    reload();
}

void PrintFormatDialog::designClicked()
{
    // The list's entry when one is chosen, else the name box (the default format on opening).
    const QListWidgetItem *item = m_list->currentItem();
    (void)TemplateDesigner(m_ctx).openNoteFormat(item ? item->text() : formatName(), this);
}
