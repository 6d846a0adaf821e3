#include "labeldialog.h"

#include "appcontext.h"
#include "labelsheet.h"
#include "reportpreview.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
    for (QPushButton *b : {print, setup, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Until the report designer is there, the label layout goes out to a file to be edited and
    // comes back from it.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("setupMenu"));
    menu->addAction(QStringLiteral("导出条码模板文件…"), this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("导出条码模板"), QStringLiteral("条码标签.xml"),
                                         QStringLiteral("报表模板 (*.xml)"));
        if (path.isEmpty())
            return;
        if (Status s = LabelSheet(m_ctx.db()).exportTemplate(path); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("条码模板已导出，修改后用“导入条码模板文件”放回。"));
    });
    menu->addAction(QStringLiteral("导入条码模板文件…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入条码模板"), QString(),
                                                          QStringLiteral("报表模板 (*.xml)"));
        if (path.isEmpty())
            return;
        if (Status s = LabelSheet(m_ctx.db()).importTemplate(path); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("条码模板已导入。"));
    });
    setup->setMenu(menu);
    connect(print, &QPushButton::clicked, this, &LabelDialog::printLabels);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void LabelDialog::printLabels()
{
    const Result<int> count = LabelSheet::labelCount(m_countEdit->text());
    if (!count) {
        m_ctx.messenger().warn(count.error());
        m_countEdit->setFocus();
        return;
    }
    auto doc = LabelSheet(m_ctx.db()).build(m_product, count.value());
    if (!doc) {
        m_ctx.messenger().warn(doc.error());
        return;
    }
    ReportPreview preview(doc.value(), m_ctx.messenger(), this);
    preview.exec();
}
