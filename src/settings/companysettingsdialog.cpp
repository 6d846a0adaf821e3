/*
 * Settings dialog for company details, note numbering, feature switches, the note remark and the
 * option lists. Each editor is registered with a SettingsBinder under its column name, and load
 * fills them from the SettingsRecord each time the dialog is shown. The logo is put into the
 * binder as bytes. confirm saves only the binder's changes through SettingsStore, marks them saved
 * and emits settingsSaved, plus numberingSaved when numbering changed. The option lists have their
 * own editor and are saved on confirm and again on every close. done first asks whether to save
 * unsaved binder changes.
 */
#include "settings/companysettingsdialog.h"

#include "platform/core/messenger.h"
#include "platform/ui/fullwidthdigits.h"
#include "settings/optionlisteditor.h"
#include "settings/settingsbinder.h"
#include "settings/settingspictures.h"
#include "store/appcontext.h"
#include "store/rights.h"
#include "store/settingsrecord.h"
#include "store/settingsstore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption)
{
    // Not auto-default, so Enter typed in a box does not press the button.
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Bold, italic and underline for the selection of a rich-text box.
QWidget *formatButtons(QTextEdit *box, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // Each button merges only the one toggled property into the selection, so the rest of the
    // text's format is kept. Focus goes back to the box so typing can continue.
    const auto add = [&](const QString &text, const char *name, auto apply) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        QObject::connect(b, &QToolButton::clicked, box, [box, apply] {
            QTextCharFormat f;
            apply(f, box->currentCharFormat());
            box->mergeCurrentCharFormat(f);
            box->setFocus();
        });
        row->addWidget(b);
    };
    add(QStringLiteral("粗"), "boldButton", [](QTextCharFormat &f, const QTextCharFormat &now) {
        // Bold toggles on the weight at the cursor: anything heavier than normal becomes normal,
        // anything else becomes bold.
        f.setFontWeight(now.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
    add(QStringLiteral("斜"), "italicButton",
        [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontItalic(!now.fontItalic()); });
    add(QStringLiteral("线"), "underlineButton",
        [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontUnderline(!now.fontUnderline()); });
    row->addStretch();
    return bar;
}

} // namespace

QString CompanySettingsDialog::title()
{
    return QStringLiteral("系统设置 - 公司资料与开单");
}

CompanySettingsDialog::CompanySettingsDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_binder(new SettingsBinder(this))
{
    setObjectName(QStringLiteral("Txhdwform"));
    setWindowTitle(title());

    // Company details: a manager fills them in; everyone else sees them.
    auto *company = new QGroupBox(QStringLiteral("公司资料设置"), this);
    company->setObjectName(QStringLiteral("GroupBox1"));
    auto *cgrid = new QGridLayout(company);
    // Pairs of stored column and label; the column also names the box and is its binder key.
    const std::pair<const char *, const char *> fields[] = {
        {"中文名称", "中文名称："}, {"英文名称", "英文名称："}, {"中文简称", "中文简称："},
        {"公司地址", "公司地址："}, {"公司电话", "公司电话："}, {"公司传真", "公司传真："},
        {"公司网址", "公司网址："}, {"公司邮箱", "公司邮箱："}, {"手机", "手机："},
        {"经营范围", "经营范围："}, {"联系人", "联系人："},     {"qq", "QQ："},
    };
    int i = 0;
    // Two pairs go to a row: field i lands at row i/2, label column (i%2)*2; e.g. 公司电话 (i=4) is
    // row 2, label column 0.
    for (const auto &[column, caption] : fields) {
        auto *edit = new QLineEdit(company);
        edit->setObjectName(QString::fromUtf8(column));
        m_companyEdits.append(edit);
        auto *label = new QLabel(QString::fromUtf8(caption), company);
        label->setBuddy(edit);
        cgrid->addWidget(label, i / 2, (i % 2) * 2);
        cgrid->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        m_binder->bind(edit, QString::fromUtf8(column));
        ++i;
    }
    m_logoView = new QLabel(company);
    m_logoView->setObjectName(QStringLiteral("gsbz"));
    // Fixed size, so showLogo has a known area to scale the picture to.
    m_logoView->setFixedSize(160, 80);
    m_logoView->setFrameShape(QFrame::StyledPanel);
    m_logoView->setAlignment(Qt::AlignCenter);
    QPushButton *addLogo = pushButton(company, "addLogoButton", QStringLiteral("加入标志"));
    QPushButton *removeLogo = pushButton(company, "removeLogoButton", QStringLiteral("删除标志"));
    auto *logoRow = new QHBoxLayout;
    logoRow->addWidget(m_logoView);
    auto *logoButtons = new QVBoxLayout;
    logoButtons->addWidget(addLogo);
    logoButtons->addWidget(removeLogo);
    logoButtons->addStretch();
    logoRow->addLayout(logoButtons);
    logoRow->addStretch();
    // The logo row goes below the last field row, and its view and buttons span the three
    // remaining columns.
    const int logoLine = cgrid->rowCount();
    cgrid->addWidget(new QLabel(QStringLiteral("公司标志："), company), logoLine, 0, Qt::AlignTop);
    cgrid->addLayout(logoRow, logoLine, 1, 1, 3);

    // Numbering rule and custom prefix.
    auto *numbering = new QGroupBox(QStringLiteral("送货单号生成规则 "), this);
    numbering->setObjectName(QStringLiteral("RadioGroup1"));
    m_rules = new QButtonGroup(this);
    auto *nrow = new QHBoxLayout(numbering);
    const QStringList &rules = SettingsStore::numberingRules();
    for (int r = 0; r < rules.size(); ++r) {
        auto *radio = new QRadioButton(rules[r], numbering);
        radio->setObjectName(QStringLiteral("rule%1").arg(r));
        // Each radio's id is the rule's index in numberingRules, and the same list goes to the
        // binder for 月天格式.
        m_rules->addButton(radio, r);
        nrow->addWidget(radio);
    }
    auto *prefix = new QLineEdit(numbering);
    prefix->setObjectName(QStringLiteral("自定格式"));
    prefix->setMaximumWidth(120);
    nrow->addWidget(prefix);
    nrow->addStretch();
    m_binder->bind(m_rules, QStringLiteral("月天格式"), rules);
    m_binder->bind(prefix, QStringLiteral("自定格式"));

    // Switches.
    auto *switches = new QGroupBox(QStringLiteral("功能设置"), this);
    switches->setObjectName(QStringLiteral("GroupBox2"));
    auto *sgrid = new QGridLayout(switches);
    // A checkbox placed in column 0 spans two grid columns.
    const auto check = [&](const char *column, const char *caption, int row, int col) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), switches);
        box->setObjectName(QString::fromUtf8(column));
        sgrid->addWidget(box, row, col, 1, col == 0 ? 2 : 1);
        m_binder->bind(box, QString::fromUtf8(column));
        return box;
    };
    check("是否打印标志", "送货单打印标志", 0, 0);
    auto *decimals = new QSpinBox(switches);
    decimals->setObjectName(QStringLiteral("小数位数"));
    ui::readFullWidthDigits(decimals);
    decimals->setRange(1, 8);
    auto *decimalsRow = new QHBoxLayout;
    decimalsRow->addWidget(new QLabel(QStringLiteral("送货单单价显示"), switches));
    decimalsRow->addWidget(decimals);
    decimalsRow->addWidget(new QLabel(QStringLiteral("位小数。"), switches));
    decimalsRow->addStretch();
    sgrid->addLayout(decimalsRow, 0, 2);
    m_binder->bind(decimals, QStringLiteral("小数位数"), 3);

    const auto edit = [&](const char *column, const char *caption, int row, int col) {
        auto *box = new QLineEdit(switches);
        box->setObjectName(QString::fromUtf8(column));
        auto *label = new QLabel(QString::fromUtf8(caption), switches);
        label->setBuddy(box);
        auto *line = new QHBoxLayout;
        line->addWidget(label);
        line->addWidget(box, 1);
        sgrid->addLayout(line, row, col);
        m_binder->bind(box, QString::fromUtf8(column));
    };
    edit("送货人", "送货人", 1, 0);
    edit("开单人", "开单人", 1, 1);
    check("打印用户名", "以登录用户为开单人", 1, 2);
    check("是否删除", "打印送货单后是否删除客户送货清单", 2, 0);
    check("不显示单价", "操作员不显示进价", 2, 2);
    check("是否追加", "是否将打印送货单产品自动追加到产品资料库", 3, 0);
    check("标准主题", "标准主题界面(下次登录生效)。", 3, 2);
    check("是否显示客户", "主画面是否显示客户详细资料。", 4, 0);

    m_noteRemark = new QTextEdit(switches);
    m_noteRemark->setObjectName(QStringLiteral("送货单备注"));
    // Accepts rich text, so the bold, italic and underline formatting from the buttons is kept.
    m_noteRemark->setAcceptRichText(true);
    m_noteRemark->setFixedHeight(60);
    auto *remarkLabel = new QLabel(QStringLiteral("送货单备注"), switches);
    auto *remarkColumn = new QVBoxLayout;
    remarkColumn->addWidget(remarkLabel);
    remarkColumn->addWidget(formatButtons(m_noteRemark, switches));
    sgrid->addLayout(remarkColumn, 5, 0, Qt::AlignTop);
    sgrid->addWidget(m_noteRemark, 5, 1, 1, 2);
    m_binder->bind(m_noteRemark, QStringLiteral("送货单备注"));

    // The option lists again.
    auto *lists = new QGroupBox(QStringLiteral("选择资料设置"), this);
    lists->setObjectName(QStringLiteral("GroupBox3"));
    // OptionListEditor keeps its own lists; the four buttons call straight into it.
    m_lists = new OptionListEditor(ctx, QStringLiteral("项目"), lists);
    auto *listButtons = new QVBoxLayout;
    const auto listButton = [&](const char *name, const char *caption, void (OptionListEditor::*action)()) {
        QPushButton *b = pushButton(lists, name, QString::fromUtf8(caption));
        connect(b, &QPushButton::clicked, m_lists, action);
        listButtons->addWidget(b);
    };
    listButton("addValueButton", "增加选择项&A", &OptionListEditor::addValue);
    listButton("editValueButton", "修改&E", &OptionListEditor::editValue);
    listButton("deleteValueButton", "删除&D", &OptionListEditor::deleteValue);
    listButton("saveListsButton", "保存&S", &OptionListEditor::save);
    listButtons->addStretch();
    auto *lrow = new QHBoxLayout(lists);
    lrow->addWidget(m_lists, 1);
    lrow->addLayout(listButtons);

    QPushButton *ok = pushButton(this, "okButton", QStringLiteral("确定&T"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);

    auto *left = new QVBoxLayout;
    left->addWidget(company);
    left->addWidget(numbering);
    left->addWidget(switches);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addWidget(lists, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    connect(addLogo, &QPushButton::clicked, this, &CompanySettingsDialog::chooseLogo);
    connect(removeLogo, &QPushButton::clicked, this, &CompanySettingsDialog::removeLogo);
    // OK closes the dialog only when confirm has stored the settings.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
}

void CompanySettingsDialog::showEvent(QShowEvent *event)
{
    // Reloads every time the dialog shows, so a reopened dialog shows what is stored rather than
    // what was last typed.
    QDialog::showEvent(event);
    load();
}

void CompanySettingsDialog::load()
{
    const SettingsRecord record = SettingsRecord::load(m_ctx.db());
    // An invalid record is reported but still loaded, so the boxes show whatever it holds.
    if (!record.isValid())
        m_ctx.messenger().warn(QStringLiteral("读取系统设置失败，请检查数据库。"));
    m_binder->load(record);
    // Company boxes are read-only for anyone who is not a manager; the other settings stay
    // editable.
    for (QLineEdit *edit : m_companyEdits)
        edit->setReadOnly(!rights::isManager(m_ctx.account));
    showLogo(record.blob(QStringLiteral("公司图标")));
    m_lists->reload();
}

bool CompanySettingsDialog::hasUnsavedChanges() const
{
    return m_binder->isDirty();
}

void CompanySettingsDialog::showLogo(const QByteArray &picture)
{
    QPixmap pixmap;
    // Empty or unreadable bytes clear the view. A readable picture is scaled to fit the 160×80
    // view, keeping its aspect ratio.
    if (!picture.isEmpty() && pixmap.loadFromData(picture))
        m_logoView->setPixmap(
            pixmap.scaled(m_logoView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        m_logoView->clear();
}

void CompanySettingsDialog::chooseLogo()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择公司标志图片"), QString(),
                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // Cancelling the file dialog gives an empty path and changes nothing.
    if (!path.isEmpty())
        addLogo(path);
}

void CompanySettingsDialog::addLogo(const QString &path)
{
    const Result<QByteArray> logo = settingspictures::logoFromFile(path);
    if (!logo) {
        m_ctx.messenger().warn(logo.error());
        return;
    }
    // The bytes become a binder change under 公司图标 and are stored only on confirm.
    m_binder->set(QStringLiteral("公司图标"), logo.value());
    showLogo(logo.value());
}

void CompanySettingsDialog::removeLogo()
{
    // Sets a null value that keeps the byte-array type, rather than an empty array.
    m_binder->set(QStringLiteral("公司图标"), QVariant(QMetaType(QMetaType::QByteArray)));
    showLogo({});
}

bool CompanySettingsDialog::confirm()
{
    // The option lists are saved before, and apart from, the settings store below.
    m_lists->save();
    const QVariantMap changes = m_binder->changes();
    // Only the changed columns are sent, together with the context's date.
    if (Status s = SettingsStore(m_ctx.db()).save(changes, m_ctx.today()); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    // Marking the changes saved clears the dirty state, so done does not ask again.
    m_binder->markSaved();
    m_ctx.messenger().inform(QStringLiteral("资料已经保存!"));
    Q_EMIT settingsSaved();
    // numberingSaved is emitted only when the rule or the prefix is among the changes.
    if (changes.contains(QStringLiteral("月天格式")) || changes.contains(QStringLiteral("自定格式")))
        Q_EMIT numberingSaved();
    return true;
}

void CompanySettingsDialog::done(int result)
{
    // With binder changes pending, the user is asked whether to save. Declining closes and drops
    // them, and load rereads the stored values on the next show.
    if (m_binder->isDirty() &&
        m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您修改了这笔记录,要保存吗?")) &&
        !confirm())
        return; // the record could not be stored: the window stays open with what was typed
    // The option lists are saved on every close, whatever happened to the other settings.
    m_lists->save();
    QDialog::done(result);
}
