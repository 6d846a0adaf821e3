/*
 * Builds the about box: one word-wrapped label with the product title and version, laid out above
 * a single OK button that accepts the dialog.
 */
#include "shell/aboutdialog.h"

#include "shell/producttitle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    // In the rich text, %1 takes productTitle() and %2 takes productVersion(), in the order passed
    // to arg().
    auto *text = new QLabel(QStringLiteral("<h3>%1</h3><p>版本 %2</p><p>送货单的开单、编号、打印与保存，"
                                           "客户、产品、纸箱计价公式、订单、库存与统计。</p>")
                                .arg(productTitle(), productVersion()),
                            this);
    text->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(360, 200);
}
