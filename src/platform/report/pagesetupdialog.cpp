/*
 * Edits a PageSetup in a form dialog. The constructor builds every widget, fills them from the
 * given page, and then wires the paper box to paperChanged. paperChanged enables the width and
 * height boxes only for a custom paper, and for a standard one overwrites them with that paper's
 * size. pageSetup() reads every widget back into a new PageSetup. It stores the two boxes as
 * customSize whatever the paper, so a standard paper comes back with its own portrait size there.
 */
#include "platform/report/pagesetupdialog.h"

#include "platform/ui/fullwidthdigits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace
{

// Builds one millimetre box ranging from 0 to `max`, with one decimal and a step of 0.5, and hands
// it to ui::readFullWidthDigits. Width and height use a `max` of 2000; margins use 500.
QDoubleSpinBox *millimetres(QWidget *parent, const QString &name, double max)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    ui::readFullWidthDigits(box);
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" 毫米"));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const PageSetup &page, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto *form = new QFormLayout;

    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paperBox"));
    m_paper->addItem(QStringLiteral("A4 (210 × 297 毫米)"), int(PageSetup::Paper::A4));
    m_paper->addItem(QStringLiteral("A5 (148 × 210 毫米)"), int(PageSetup::Paper::A5));
    m_paper->addItem(QStringLiteral("自定义"), int(PageSetup::Paper::Custom));
    form->addRow(QStringLiteral("纸张："), m_paper);

    m_width = millimetres(this, QStringLiteral("widthBox"), 2000);
    m_height = millimetres(this, QStringLiteral("heightBox"), 2000);
    auto *size = new QHBoxLayout;
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("×"), this));
    size->addWidget(m_height);
    form->addRow(QStringLiteral("宽 × 高："), size);

    m_portrait = new QRadioButton(QStringLiteral("纵向"), this);
    m_portrait->setObjectName(QStringLiteral("portraitButton"));
    m_landscape = new QRadioButton(QStringLiteral("横向"), this);
    m_landscape->setObjectName(QStringLiteral("landscapeButton"));
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch();
    form->addRow(QStringLiteral("方向："), orientation);

    // Both arrays run left, top, right, bottom. This is the order of QMarginsF's constructor and
    // of the m_margins indices used below and in pageSetup(), so the three must change together.
    const QString sides[4] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("右"),
                              QStringLiteral("下")};
    const char *names[4] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    auto *margins = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetres(this, QString::fromLatin1(names[i]), 500);
        margins->addWidget(new QLabel(sides[i], this));
        margins->addWidget(m_margins[i]);
    }
    form->addRow(QStringLiteral("页边距："), margins);

    m_fit = new QCheckBox(QStringLiteral("打印时缩放到打印机的纸张"), this);
    m_fit->setObjectName(QStringLiteral("fitBox"));
    form->addRow(QString(), m_fit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // findData maps the enum stored as item data back to a row, so the order of the items need not
    // follow the enum.
    m_paper->setCurrentIndex(m_paper->findData(int(page.paper)));
    m_width->setValue(page.customSize.width());
    m_height->setValue(page.customSize.height());
    (page.landscape ? m_landscape : m_portrait)->setChecked(true);
    m_margins[0]->setValue(page.margins.left());
    m_margins[1]->setValue(page.margins.top());
    m_margins[2]->setValue(page.margins.right());
    m_margins[3]->setValue(page.margins.bottom());
    m_fit->setChecked(page.fitToSheet);
    // The signal is connected only after the widgets are filled, so setCurrentIndex above does not
    // trigger paperChanged. The explicit call then sets the enabled state once. For A4 or A5 that
    // call also replaces the custom size just loaded from `page`.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChanged);
    paperChanged();
}

// A default PageSetup with only `paper` changed gives that paper's portrait size. For example, A5
// puts 148 × 210 in the boxes even when 横向 is checked, because orientation is kept in the radio
// buttons and applied by PageSetup::size().
void PageSetupDialog::paperChanged()
{
    const bool custom = PageSetup::Paper(m_paper->currentData().toInt()) == PageSetup::Paper::Custom;
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    if (!custom) {
        PageSetup standard;
        standard.paper = PageSetup::Paper(m_paper->currentData().toInt());
        m_width->setValue(standard.size().width());
        m_height->setValue(standard.size().height());
    }
}

// Nothing is checked here: a zero custom size, or margins wider than the paper, come back exactly
// as typed.
PageSetup PageSetupDialog::pageSetup() const
{
    PageSetup page;
    page.paper = PageSetup::Paper(m_paper->currentData().toInt());
    page.customSize = QSizeF(m_width->value(), m_height->value());
    page.landscape = m_landscape->isChecked();
    page.margins =
        QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    page.fitToSheet = m_fit->isChecked();
    return page;
}
