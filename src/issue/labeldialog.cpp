/*
 * Builds the "打印条码" dialog: a count field, print, setup and close buttons, and a row for moving
 * the template to and from files. Each action hands its work to LabelSheet or TemplateDesigner,
 * using the database and messenger from the AppContext. Printing and setup both use the product
 * map last passed to setProduct, which is held by value and starts empty. With an empty map, build
 * refuses for lack of a 商品编号. Every failure is shown as a warning, and export and import also
 * confirm success with a message.
 */
#include "issue/labeldialog.h"

#include "issue/labelsheet.h"
#include "issue/templatedesigner.h"
#include "platform/report/reportpreview.h"
#include "store/appcontext.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LabelDialog::LabelDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TtmForm"));
    setWindowTitle(QStringLiteral("打印条码"));
    auto *layout = new QVBoxLayout(this);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("打印条码数量："), this));
    m_countEdit = new QLineEdit(this);
    m_countEdit->setObjectName(QStringLiteral("countEdit"));
    countRow->addWidget(m_countEdit);
    layout->addLayout(countRow);
    layout->addWidget(new QLabel(QStringLiteral("   先选择要打印的商品，每页最多打印 60 个条码,\n\n"
                                                " 根据需要输入 1~60 数字打印条码。"),
                                 this));
    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(QStringLiteral("打印条码&P"), this);
    print->setObjectName(QStringLiteral("printButton"));
    auto *setup = new QPushButton(QStringLiteral("条码设置&S"), this);
    setup->setObjectName(QStringLiteral("setupButton"));
    auto *close = new QPushButton(QStringLiteral("关闭 Esc"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // With autoDefault off, no button becomes the dialog's default, so pressing Enter in the count
    // field does not click print, setup or close.
    for (QPushButton *b : {print, setup, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The layout can also travel as a file, to be kept or handed to another installation.
    auto *exportButton = new QPushButton(QStringLiteral("导出模板…"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto *importButton = new QPushButton(QStringLiteral("导入模板…"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    auto *files = new QHBoxLayout;
    files->addStretch();
    for (QPushButton *b : {exportButton, importButton}) {
        b->setAutoDefault(false);
        files->addWidget(b);
    }
    layout->addLayout(files);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("导出条码模板"), QStringLiteral("条码标签.xml"),
                                         QStringLiteral("报表模板 (*.xml)"));
        // An empty path means the file dialog was cancelled, so nothing is written or reported.
        if (path.isEmpty())
            return;
        // A new LabelSheet on each click reads the template as it is stored at that moment, or the
        // shipped one when the store has none.
        if (Status s = LabelSheet(m_ctx.db()).exportTemplate(path); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("条码模板已导出。"));
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入条码模板"), QString(),
                                                          QStringLiteral("报表模板 (*.xml)"));
        if (path.isEmpty())
            return;
        // The import first checks that the file loads as a report; on refusal the stored template
        // is left as it was.
        if (Status s = LabelSheet(m_ctx.db()).importTemplate(path); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("条码模板已导入。"));
    });
    connect(setup, &QPushButton::clicked, this, &LabelDialog::designLabels);
    connect(print, &QPushButton::clicked, this, &LabelDialog::printLabels);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void LabelDialog::printLabels()
{
    // A refused count, such as empty, "0" or text, is reported and focus goes back to the field
    // for retyping; "75" is accepted as 60.
    const Result<int> count = LabelSheet::labelCount(m_countEdit->text());
    if (!count) {
        m_ctx.messenger().warn(count.error());
        m_countEdit->setFocus();
        return;
    }
    // The template is read and parsed again on every print, so slots hidden for an earlier,
    // smaller count do not carry over.
    auto doc = LabelSheet(m_ctx.db()).build(m_product, count.value());
    if (!doc) {
        m_ctx.messenger().warn(doc.error());
        return;
    }
    // The preview runs modally; any printing is done from inside it.
    ReportPreview preview(doc.value(), m_ctx.messenger(), this);
    preview.exec();
}

void LabelDialog::designLabels()
{
    // If the template cannot be loaded, the warning is shown and the designer is not opened.
    TemplateDesigner designer(m_ctx);
    const Result<ReportTemplate> layout = designer.load(LabelSheet::templateName());
    if (!layout) {
        m_ctx.messenger().warn(layout.error());
        return;
    }
    (void)TemplateDesigner::exec(m_ctx, layout.value(), designer.labelHost(m_product), this);
}
