/*
 * Builds the first-start window in three groups: the company fields with the numbering rule, two
 * import buttons that call the actions passed in, and a text telling how to make a note. The
 * fields start from the stored settings record. A hint under the rule shows a sample note number
 * and is recomputed whenever the rule or the prefix changes. Save checks the name and the custom
 * prefix, writes the changes through SettingsStore and accepts the dialog only when storing
 * succeeded.
 */
#include "shell/firststartguide.h"

#include "issue/notenumbering.h"
#include "platform/core/messenger.h"
#include "shell/producttitle.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/settingsstore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The prefix box is enabled, and a prefix demanded, only when the chosen rule's text equals this
// one.
const QString CustomRule = QStringLiteral("自定格式");

QPushButton *guideButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Non-auto-default, so only the button set as default below answers Enter.
    b->setAutoDefault(false);
    return b;
}

} // namespace

FirstStartGuide::FirstStartGuide(AppContext &ctx, Action importCustomers, Action importProducts,
                                 QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("firstStartGuide"));
    setWindowTitle(QStringLiteral("开始使用"));

    auto *welcome =
        new QLabel(QStringLiteral("<b>欢迎使用%1。</b><br>开第一张送货单之前，请先填写本公司的资料："
                                  "它们打印在每一张送货单上，以后也可以在“系统设置”里修改。")
                       .arg(productTitle()),
                   this);
    welcome->setWordWrap(true);

    auto *company = new QGroupBox(QStringLiteral("1. 本公司资料"), this);
    m_name = new QLineEdit(company);
    m_name->setObjectName(QStringLiteral("中文名称"));
    m_name->setPlaceholderText(QStringLiteral("例如：东莞市长安纸品包装厂"));
    m_address = new QLineEdit(company);
    m_address->setObjectName(QStringLiteral("公司地址"));
    m_phone = new QLineEdit(company);
    m_phone->setObjectName(QStringLiteral("公司电话"));
    m_rule = new QComboBox(company);
    m_rule->setObjectName(QStringLiteral("月天格式"));
    m_rule->addItems(SettingsStore::numberingRules());
    m_prefix = new QLineEdit(company);
    m_prefix->setObjectName(QStringLiteral("自定格式"));
    m_prefix->setPlaceholderText(QStringLiteral("自定的单号前缀"));
    m_prefix->setMaximumWidth(140);
    auto *ruleRow = new QHBoxLayout;
    ruleRow->addWidget(m_rule);
    ruleRow->addWidget(m_prefix);
    ruleRow->addStretch();
    auto *form = new QFormLayout(company);
    form->addRow(QStringLiteral("公司名称(&N)："), m_name);
    form->addRow(QStringLiteral("公司地址(&D)："), m_address);
    form->addRow(QStringLiteral("公司电话(&P)："), m_phone);
    form->addRow(QStringLiteral("送货单号规则(&R)："), ruleRow);
    auto *ruleHint = new QLabel(company);
    ruleHint->setObjectName(QStringLiteral("ruleHint"));
    ruleHint->setStyleSheet(QStringLiteral("color: #505050;"));
    form->addRow(QString(), ruleHint);

    auto *imports = new QGroupBox(QStringLiteral("2. 客户和产品（可以以后再做）"), this);
    auto *importText =
        new QLabel(QStringLiteral("已有 Excel 表格(.xls/.xlsx)的客户或产品清单，可以一次导入；"
                                  "没有也可以以后在左边点“新建客户”、在“产品资料”里逐个增加。"),
                   imports);
    importText->setWordWrap(true);
    QPushButton *customers = guideButton(imports, "importCustomersButton", QStringLiteral("导入客户(&C)…"));
    QPushButton *products = guideButton(imports, "importProductsButton", QStringLiteral("导入产品(&G)…"));
    auto *importRow = new QHBoxLayout;
    importRow->addWidget(customers);
    importRow->addWidget(products);
    importRow->addStretch();
    auto *importLayout = new QVBoxLayout(imports);
    importLayout->addWidget(importText);
    importLayout->addLayout(importRow);

    auto *road = new QGroupBox(QStringLiteral("3. 开一张送货单"), this);
    auto *roadText = new QLabel(QStringLiteral("① 在左边的客户列表里选中客户（没有就点“新建客户”）。<br>"
                                               "② "
                                               "在“条码”框输入产品编号后按回车，或在表格上点右键“选择产品”（"
                                               "还没有产品资料就点“增加”直接填写），填上数量和单价。<br>"
                                               "③ 点“送货单预览打印”或“送货单直接打印”；“以后打印”先保存，"
                                               "以后在“送货单记录”里打印。"),
                                road);
    roadText->setObjectName(QStringLiteral("roadText"));
    roadText->setTextFormat(Qt::RichText);
    roadText->setWordWrap(true);
    auto *roadLayout = new QVBoxLayout(road);
    roadLayout->addWidget(roadText);

    QPushButton *later = guideButton(this, "laterButton", QStringLiteral("以后再说(&L)"));
    QPushButton *start = guideButton(this, "saveButton", QStringLiteral("保存并开始(&S)"));
    // As the only default button, this one is pressed by Enter in any field, which runs the save
    // path.
    start->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(later);
    buttons->addWidget(start);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(welcome);
    layout->addWidget(company);
    layout->addWidget(imports);
    layout->addWidget(road);
    layout->addLayout(buttons);
    // The wrapped texts make the layout's height depend on its width: the window opens at the
    // height its width needs, never squeezed to the layout's bare minimum.
    constexpr int width = 640;
    setMinimumWidth(560);
    // When the layout has no height-for-width, the size hint's height is used instead.
    resize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : sizeHint().height());

    // What the record holds already (an address typed before the name, say) is offered back.
    const SettingsRecord settings = SettingsRecord::load(ctx.db());
    // The name is trimmed as wanted() trims it, so a name made only of spaces shows as empty.
    m_name->setText(settings.text(QStringLiteral("中文名称")).trimmed());
    m_address->setText(settings.text(QStringLiteral("公司地址")));
    m_phone->setText(settings.text(QStringLiteral("公司电话")));
    // A stored rule that is not in the list, an empty one included, falls back to the first rule.
    const int rule = SettingsStore::numberingRules().indexOf(settings.numberingRule().trimmed());
    m_rule->setCurrentIndex(rule < 0 ? 0 : rule);
    // The stored prefix is shown even when the rule is not the custom one; the hint code then
    // disables the box.
    m_prefix->setText(settings.customPrefix());

    // The rule is easier to choose from a number it makes than from its name.
    const auto ruleChosen = [this, ruleHint] {
        const QStringList &rules = SettingsStore::numberingRules();
        const QString rule = m_rule->currentText();
        m_prefix->setEnabled(rule == CustomRule);
        // The sample is today's prefix for the chosen rule followed by the sequence text for 1.
        const QString example = NoteNumbering::prefixFor(rule, m_prefix->text().trimmed(), m_ctx.today()) +
                                NoteNumbering::sequenceText(1);
        // The explanation follows the order of numberingRules(): the first rule restarts monthly,
        // the second daily, the third has the custom prefix, and any other rule gets the text for
        // a month-based prefix.
        const QString how = rule == rules[0]   ? QStringLiteral("每月从 0001 重新编号")
                            : rule == rules[1] ? QStringLiteral("每天从 0001 重新编号")
                            : rule == rules[2] ? QStringLiteral("前缀自定，序号一直累加")
                                               : QStringLiteral("前缀随月份变，序号一直累加");
        ruleHint->setText(QStringLiteral("单号如 %1，%2。").arg(example, how));
    };
    // Both signals rerun the hint, so the sample follows the prefix as it is typed; the direct
    // call below fills it for the loaded values.
    connect(m_rule, &QComboBox::currentIndexChanged, this, ruleChosen);
    connect(m_prefix, &QLineEdit::textChanged, this, ruleChosen);
    ruleChosen();

    // An empty action leaves its button doing nothing.
    connect(customers, &QPushButton::clicked, this, [importCustomers] {
        if (importCustomers)
            importCustomers();
    });
    connect(products, &QPushButton::clicked, this, [importProducts] {
        if (importProducts)
            importProducts();
    });
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog closes only when save stored the settings; after a refusal it stays open with the
    // focus on the field at fault.
    connect(start, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
}

bool FirstStartGuide::wanted(const SettingsRecord &settings)
{
    // A record that is not valid never asks for the guide; a valid one asks when the name is empty
    // after trimming.
    return settings.isValid() && settings.text(QStringLiteral("中文名称")).trimmed().isEmpty();
}

bool FirstStartGuide::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请填写公司名称：它打印在每一张送货单上。"));
        m_name->setFocus();
        return false;
    }
    const bool custom = m_rule->currentText() == CustomRule;
    // A custom rule with an empty prefix is refused; other rules ignore the prefix box.
    if (custom && m_prefix->text().trimmed().isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("选了“自定格式”，请填写单号前缀。"));
        m_prefix->setFocus();
        return false;
    }
    // Name, address and phone are always among the changes, each trimmed, even when empty.
    QVariantMap changes{{QStringLiteral("中文名称"), name},
                        {QStringLiteral("公司地址"), m_address->text().trimmed()},
                        {QStringLiteral("公司电话"), m_phone->text().trimmed()}};
    // A rule is stored only when it changes: storing it restarts the period of the numbering.
    if (m_rule->currentText() != SettingsRecord::load(m_ctx.db()).numberingRule().trimmed())
        changes.insert(QStringLiteral("月天格式"), m_rule->currentText());
    // The prefix is among the changes only for the custom rule.
    if (custom)
        changes.insert(QStringLiteral("自定格式"), m_prefix->text().trimmed());
    // Today's date goes to the store with the changes; on failure the reason is shown and the
    // dialog is not accepted.
    if (Status s = SettingsStore(m_ctx.db()).save(changes, m_ctx.today()); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    return true;
}
