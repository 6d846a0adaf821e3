/*
 * Builds the format dialog's widgets and connects them to PrintFormatService. Choosing a list
 * entry copies its name into the name box, and every change of that box refills the copies box for
 * that name through showCopies. showEvent calls reload before each showing, which refills the
 * list, sets the reprint-mark box without firing its handler and puts the default format into the
 * name box. setMode only shows or hides widgets. The print button and Enter in the name box hand
 * the name to the opener's handler and close the dialog when it returns true; the manage buttons
 * write to the store and then reload.
 */
#include "issue/printformatdialog.h"

#include "issue/templatedesigner.h"
#include "platform/core/messenger.h"
#include "platform/core/userfolders.h"
#include "store/appcontext.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

PrintFormatDialog::PrintFormatDialog(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx)
{
    setObjectName(QStringLiteral("TSprnForm"));
    setWindowTitle(QStringLiteral("选择送货单打印格式"));
    setModal(true);
    resize(440, 660);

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

    // Buttons made by this helper have autoDefault off, so in this dialog none of them becomes the
    // default button that Enter would press; Enter in the name box is handled by the returnPressed
    // connection instead.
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

    // 份数 and the caption of each copy belong to the format: a multi-part form prints one copy.
    m_copiesBox = new QGroupBox(QStringLiteral("份数与联次"), this);
    m_copiesBox->setObjectName(QStringLiteral("lcbox"));
    auto *copiesForm = new QFormLayout(m_copiesBox);
    m_copies = new QSpinBox(m_copiesBox);
    m_copies->setObjectName(QStringLiteral("fs"));
    // The spin box can never show zero copies: its value stays between 1 and
    // notecopies::MaxCopies.
    m_copies->setRange(1, notecopies::MaxCopies);
    copiesForm->addRow(QStringLiteral("每张打印份数："), m_copies);
    const QStringList defaults = notecopies::defaultCaptions();
    // One caption box is made for each possible copy, MaxCopies in all, and kept in m_captions in
    // copy order. An empty box shows the default caption of its copy as placeholder text.
    for (int i = 0; i < notecopies::MaxCopies; ++i) {
        auto *caption = new QLineEdit(m_copiesBox);
        caption->setObjectName(QStringLiteral("lmc%1").arg(i + 1));
        caption->setPlaceholderText(defaults.value(i));
        copiesForm->addRow(QStringLiteral("第%1份联名称：").arg(i + 1), caption);
        m_captions << caption;
    }
    auto *saveCopies = button("bclc", QStringLiteral("保存份数 &L"));
    copiesForm->addRow(QString(), saveCopies);
    m_reprintMark = new QCheckBox(QStringLiteral("再次打印时注明“补打 第N次”"), this);
    m_reprintMark->setObjectName(QStringLiteral("bdbj"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_copiesBox);
    layout->addWidget(m_reprintMark);
    layout->addLayout(buttons);

    // The default chooser opens in the user's documents folder and lists only .prl files;
    // setFileChooser can replace it before importClicked runs.
    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("加入报表格式"), userfolders::documents(),
                                            QStringLiteral("prl(*.prl)"));
    };
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_name->setText(item->text()); });
    // In manage mode Enter in the name box does nothing, because the print button is hidden there.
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
    // Any change of the name box refreshes the copies box, whether it comes from a click in the
    // list, typing, or reload putting in the default format.
    connect(m_name, &QLineEdit::textChanged, this, &PrintFormatDialog::showCopies);
    // Caption boxes are enabled only when more than one copy is chosen, and only the first n of
    // them. For example, n = 3 enables boxes 1 to 3; n = 1 disables every box.
    connect(m_copies, &QSpinBox::valueChanged, this, [this](int n) {
        for (int i = 0; i < m_captions.size(); ++i)
            m_captions[i]->setEnabled(n > 1 && i < n);
    });
    connect(saveCopies, &QPushButton::clicked, this, &PrintFormatDialog::saveCopiesClicked);
    connect(m_reprintMark, &QCheckBox::toggled, this, &PrintFormatDialog::reprintMarkToggled);
    // Print mode is the starting state, matching m_mode; the opener may switch it before showing.
    setMode(Mode::Print);
}

// Only visibility changes here: the copies box, the reprint box and the add, delete and design
// buttons appear only in manage mode, and the print button only in print mode.
void PrintFormatDialog::setMode(Mode mode)
{
    m_mode = mode;
    m_printButton->setVisible(mode == Mode::Print);
    m_addButton->setVisible(mode == Mode::Manage);
    m_deleteButton->setVisible(mode == Mode::Manage);
    m_designButton->setVisible(mode == Mode::Manage);
    m_copiesBox->setVisible(mode == Mode::Manage);
    m_reprintMark->setVisible(mode == Mode::Manage);
}

void PrintFormatDialog::showCopies()
{
    const Result<notecopies::Setting> setting = m_service.copies(m_name->text());
    // A failed read gives no warning. The box then shows a default Setting, just as it does for a
    // name that has no stored template.
    const notecopies::Setting shown = setting ? setting.value() : notecopies::Setting();
    m_copies->setValue(shown.count());
    for (int i = 0; i < m_captions.size(); ++i) {
        // Boxes beyond the stored captions are cleared, so text left from the previous format does
        // not stay on screen.
        m_captions[i]->setText(i < shown.captions.size() ? shown.captions[i] : QString());
        // This repeats the enabling rule of the spin box handler, because setValue emits
        // valueChanged only when the value actually changes.
        m_captions[i]->setEnabled(shown.count() > 1 && i < shown.count());
    }
}

void PrintFormatDialog::saveCopiesClicked()
{
    const QString name = m_name->text();
    // Copies are stored by template name, so a blank name is refused before anything is written.
    if (name.trimmed().isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择打印报表格式"));
        return;
    }
    notecopies::Setting setting;
    setting.copies = m_copies->value();
    // Every box's text is collected, disabled ones included; the Setting decides what is kept.
    for (QLineEdit *caption : m_captions)
        setting.captions << caption->text();
    if (Status s = m_service.setCopies(name, setting); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    m_ctx.messenger().inform(QStringLiteral("“%1”每张送货单打印 %2 份。").arg(name).arg(setting.count()));
}

void PrintFormatDialog::reprintMarkToggled(bool on)
{
    // The choice is written as soon as the box is toggled. On failure the clerk is warned, but the
    // box keeps its new state.
    if (Status s = m_service.setReprintMarked(on); !s)
        m_ctx.messenger().warn(s.error());
}

QString PrintFormatDialog::formatName() const
{
    return m_name->text();
}

void PrintFormatDialog::reload()
{
    // The list is cleared first. A failed read therefore leaves it empty and returns before the
    // reprint box and the name box are set.
    m_list->clear();
    const auto formats = m_service.formats();
    if (!formats) {
        m_ctx.messenger().warn(formats.error());
        return;
    }
    for (const PrintFormatService::Format &f : formats.value()) {
        auto *item = new QListWidgetItem(f.name, m_list);
        // The row id stored here is what deleteClicked removes by, so two formats with the same
        // name stay apart.
        item->setData(Qt::UserRole, f.id);
    }
    {
        // Blocking signals keeps the value just read from being written straight back through
        // reprintMarkToggled.
        const QSignalBlocker quiet(m_reprintMark);
        m_reprintMark->setChecked(m_service.reprintMarked());
    }
    // With no default format stored, the name box keeps whatever it already held.
    const QString fallback = m_service.defaultFormat();
    if (!fallback.isEmpty())
        m_name->setText(fallback);
}

void PrintFormatDialog::showEvent(QShowEvent *event)
{
    // Calling reload before the base handler makes the list and the name box current every time
    // the dialog is shown.
    reload();
    QDialog::showEvent(event);
}

void PrintFormatDialog::printClicked()
{
    const QString name = formatName();
    // A blank name or the statement's template is refused with a warning and never reaches the
    // handler.
    if (Status s = PrintFormatService::checkPrintable(name); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // With no handler set, or when the handler returns false, the dialog stays open for another
    // format.
    if (m_print && m_print(name))
        accept();
}

void PrintFormatDialog::setDefaultClicked()
{
    // An empty name box clears the stored default instead of being refused.
    if (Status s = m_service.setDefaultFormat(formatName()); !s)
        m_ctx.messenger().warn(s.error());
}

void PrintFormatDialog::importClicked()
{
    // A missing chooser or a cancelled file dialog gives an empty path, and nothing happens.
    const QString path = m_chooseFile ? m_chooseFile() : QString();
    if (path.isEmpty())
        return;
    const Result<int> added = m_service.importPackage(path);
    if (!added) {
        m_ctx.messenger().warn(added.error());
        return;
    }
    // Only a successful import reloads the list. The reload also puts the default format back into
    // the name box.
    reload();
    m_ctx.messenger().inform(QStringLiteral("报表已加入！"));
}

void PrintFormatDialog::deleteClicked()
{
    // Deletion follows the list's current entry, not the text in the name box; with no entry
    // chosen nothing happens.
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
