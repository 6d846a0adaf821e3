/*
 * Builds the print-format and background window of 系统设置 and ties its boxes to columns of the
 * settings record through one SettingsBinder. Showing the window runs load(), which fills the
 * boxes from the record and refills the format list and the designer menu from TemplateStore.
 * Boxes the user edits, plus the format choice and background set in code, collect as changes in
 * the binder. confirm() checks the numbering rule, saves only those changes through SettingsStore,
 * then emits settingsSaved and numberingSaved.
 */
#include "settings/systemsettingsdialog.h"

#include "documents/templatestore.h"
#include "platform/core/messenger.h"
#include "settings/settingsbinder.h"
#include "settings/settingspictures.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/settingsstore.h"
#include "store/sqlutil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

// Column names of the settings record, also used as the object names of their boxes.
const QString DefaultFormat = QStringLiteral("默认格式");
const QString Background = QStringLiteral("更换背景");

// Buttons here are not auto-default, so pressing Enter in a box does not press one of them.
QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString SystemSettingsDialog::title()
{
    return QStringLiteral("系统设置 - 打印格式与背景");
}

SystemSettingsDialog::SystemSettingsDialog(AppContext &ctx, DesignerOpener openDesigner, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_openDesigner(std::move(openDesigner)), m_binder(new SettingsBinder(this))
{
    setObjectName(QStringLiteral("TxtszForm"));
    setWindowTitle(title());

    auto *grid = new QGridLayout;
    m_defaultFormat = new QLineEdit(this);
    m_defaultFormat->setObjectName(DefaultFormat);
    // Read only: the text changes only through the format list. That path calls m_binder->set,
    // because setText does not fire textEdited.
    m_defaultFormat->setReadOnly(true);
    m_formats = new QComboBox(this);
    m_formats->setObjectName(QStringLiteral("formatBox"));
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(m_defaultFormat, 1);
    formatRow->addWidget(m_formats, 1);
    // Every stored template, the other documents' too, opens in the report designer from here.
    QPushButton *design = pushButton(this, "designFormatButton", QStringLiteral("设计..."));
    m_designMenu = new QMenu(design);
    m_designMenu->setObjectName(QStringLiteral("designMenu"));
    design->setMenu(m_designMenu);
    formatRow->addWidget(design);
    grid->addWidget(new QLabel(QStringLiteral("送货单打印默认格式"), this), 0, 0);
    grid->addLayout(formatRow, 0, 1);
    // Bound so that load() shows the stored format in the box.
    m_binder->bind(m_defaultFormat, DefaultFormat);

    m_background = new QLineEdit(this);
    m_background->setObjectName(Background);
    // Changed only by chooseBackground and clearBackground, each of which also records the change
    // in the binder.
    m_background->setReadOnly(true);
    QPushButton *pick = pushButton(this, "backgroundButton", QStringLiteral("选择图片..."));
    QPushButton *none = pushButton(this, "noBackgroundButton", QStringLiteral("不用背景"));
    auto *backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(m_background, 1);
    backgroundRow->addWidget(pick);
    backgroundRow->addWidget(none);
    grid->addWidget(new QLabel(QStringLiteral("更改背景图片"), this), 1, 0);
    grid->addLayout(backgroundRow, 1, 1);
    m_binder->bind(m_background, Background);

    auto *numbering = new QGroupBox(QStringLiteral("设置送货单号生成格式"), this);
    numbering->setObjectName(QStringLiteral("RadioGroup1"));
    m_rules = new QButtonGroup(this);
    auto *nrow = new QHBoxLayout(numbering);
    // A button's id is its position in this list, and the binder maps id r to entry r of
    // SettingsStore::numberingRules(). The captions must therefore stay in that list's order.
    const QStringList captions{QStringLiteral("每月从1开始"), QStringLiteral("每天从1开始"),
                               QStringLiteral("自定前缀"), QStringLiteral("分月累加")};
    for (int r = 0; r < captions.size(); ++r) {
        auto *radio = new QRadioButton(captions[r], numbering);
        radio->setObjectName(QStringLiteral("rule%1").arg(r));
        m_rules->addButton(radio, r);
        nrow->addWidget(radio);
    }
    auto *prefix = new QLineEdit(numbering);
    prefix->setObjectName(QStringLiteral("自定格式"));
    prefix->setMaximumWidth(120);
    nrow->addWidget(prefix);
    nrow->addStretch();
    // "自定前缀" stores the rule text "自定格式".
    m_binder->bind(m_rules, QStringLiteral("月天格式"), SettingsStore::numberingRules());
    m_binder->bind(prefix, QStringLiteral("自定格式"));

    auto *switches = new QVBoxLayout;
    // Each pair is a settings column and the caption of its checkbox; the column also becomes the
    // box's object name.
    const std::pair<const char *, const char *> checks[] = {
        {"是否打印标志", "送货单是否打印公司标志(LOGO)"},
        {"是否删除", "打印送货单后是否删除客户清单"},
        {"不显示单价", "操作员不显示进价"},
        {"标准主题", "将软件界面设置为标准主题界面(下次登录生效)"},
        {"是否追加", "是否将打印送货单产品自动追加到产品资料库"},
        {"是否追加进货商品", "是否将进货产品自动追加到产品资料库"},
        {"是否提示扣库存", "扣除库存是否提示"},
    };
    for (const auto &[column, caption] : checks) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QString::fromUtf8(column));
        switches->addWidget(box);
        m_binder->bind(box, QString::fromUtf8(column));
    }

    QPushButton *ok = pushButton(this, "okButton", QStringLiteral("&T确定"));
    QPushButton *close = pushButton(this, "closeButton", QStringLiteral("&X关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(numbering);
    layout->addLayout(switches);
    layout->addStretch();
    layout->addLayout(buttons);

    // activated fires only for a user's choice, not for the setCurrentIndex in load(), so
    // refilling the list marks nothing changed.
    connect(m_formats, &QComboBox::activated, this, [this](int index) {
        m_defaultFormat->setText(m_formats->itemText(index));
        m_binder->set(DefaultFormat, m_formats->itemText(index));
    });
    connect(pick, &QPushButton::clicked, this, &SystemSettingsDialog::chooseBackground);
    connect(none, &QPushButton::clicked, this, &SystemSettingsDialog::clearBackground);
    connect(ok, &QPushButton::clicked, this, [this] { (void)confirm(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void SystemSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    load();
}

void SystemSettingsDialog::load()
{
    // A record that fails to load is still handed to the binder after the warning, and the
    // template lists are filled anyway.
    const SettingsRecord record = SettingsRecord::load(m_ctx.db());
    if (!record.isValid())
        m_ctx.messenger().warn(QStringLiteral("读取系统设置失败，请检查数据库。"));
    m_binder->load(record);
    // Cleared first because load() runs on every show, and the list would otherwise grow.
    m_formats->clear();
    // Only delivery-note formats: the labels, orders and statements cannot print a note.
    auto names = TemplateStore(m_ctx.db()).names();
    if (!names) {
        m_ctx.messenger().warn(names.error());
        return;
    }
    for (const QString &name : names.value())
        if (m_formats->findText(name) < 0)
            m_formats->addItem(name);
    // Selects the stored default. A name that is no longer among the templates gives -1, which
    // leaves the list unselected while the box keeps the stored name.
    m_formats->setCurrentIndex(m_formats->findText(m_defaultFormat->text()));

    m_designMenu->clear();
    // If reading these names fails, the format list stays filled but the designer menu stays
    // empty.
    const auto all = TemplateStore(m_ctx.db()).allNames();
    if (!all) {
        m_ctx.messenger().warn(all.error());
        return;
    }
    for (const QString &name : all.value())
        m_designMenu->addAction(name, this, [this, name] {
            if (m_openDesigner)
                m_openDesigner(name, this);
        });
}

void SystemSettingsDialog::chooseBackground()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择背景图片"), QString(),
                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // Cancelling the dialog keeps the picture there was.
    if (!path.isEmpty())
        setBackground(path);
}

void SystemSettingsDialog::setBackground(const QString &path)
{
    // A picture that cannot be read leaves both the box and the pending change as they were.
    if (Status s = settingspictures::checkBackground(path); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    m_background->setText(path);
    // set is needed because setText on the read-only box does not fire textEdited, so the binder
    // would not see the change.
    m_binder->set(Background, path);
}

void SystemSettingsDialog::clearBackground()
{
    m_background->clear();
    // Records the cleared background as a change, so confirm() writes it.
    m_binder->set(Background, QString(QLatin1String("")));
}

bool SystemSettingsDialog::confirm()
{
    // Checked on the value the binder would save, whether changed or loaded. For example, a stored
    // rule text missing from the list leaves every radio unchecked, and confirm refuses until one
    // is chosen.
    const QString rule = m_binder->current(QStringLiteral("月天格式")).toString();
    if (!SettingsStore::numberingRules().contains(rule)) {
        m_ctx.messenger().warn(QStringLiteral("请选择送货单号生成格式。"));
        return false;
    }
    // Only the changed columns go in. For example, toggling just 是否删除 sends that one column, while
    // the rule and today's date are always passed alongside.
    if (Status s = SettingsStore(m_ctx.db()).saveWithPeriodKey(m_binder->changes(), rule, m_ctx.today());
        !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    // Cleared only after a successful save, so a failed save keeps the changes pending for another
    // try.
    m_binder->markSaved();
    // Both signals go out on every successful save, whether or not the background or numbering
    // columns changed.
    Q_EMIT settingsSaved(m_background->text());
    Q_EMIT numberingSaved();
    m_ctx.messenger().inform(QStringLiteral("设置已保存！"));
    return true;
}
