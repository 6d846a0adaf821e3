/*
 * Dialog for the screen captions. For each product-grid column there is a checkbox for whether it
 * is shown and a box for a new title; for each header field there is a box for a new name. All are
 * kept in three hashes keyed by column name. The constructor builds the boxes from ScreenCaptions'
 * fixed lists but does not fill them, so load must be called to show the stored values. confirm
 * builds a fresh ScreenCaptions from the boxes, stores it and emits captionsSaved, and the dialog
 * stays open.
 */
#include "settings/captionsettingsdialog.h"

#include "platform/core/messenger.h"
#include "store/appcontext.h"
#include "store/screencaptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CaptionSettingsDialog::CaptionSettingsDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tsetlm_Form"));
    setWindowTitle(QStringLiteral("设置修改软件界面"));

    auto *products =
        new QGroupBox(QStringLiteral("送货商品表格栏目：(不需要显示的栏目，取消选择，按确定即可)"), this);
    products->setObjectName(QStringLiteral("productColumns"));
    auto *pgrid = new QGridLayout(products);
    const auto &columns = ScreenCaptions::productColumns();
    // The boxes are split into two halves, the first holding (n+1)/2 of them: e.g. 11 columns give
    // 6 on the left and 5 on the right. Row 0 holds the 新名称 headings.
    const int perColumn = (columns.size() + 1) / 2;
    for (int half = 0; half < 2; ++half)
        pgrid->addWidget(new QLabel(QStringLiteral("新名称"), products), 0, half * 2 + 1);
    for (int i = 0; i < columns.size(); ++i) {
        auto *check = new QCheckBox(columns[i].caption, products);
        check->setObjectName(columns[i].column);
        auto *title = new QLineEdit(products);
        // The title box is named after the column with an s appended, and the checkbox after the
        // column itself.
        title->setObjectName(columns[i].column + QLatin1Char('s'));
        m_shown.insert(columns[i].column, check);
        m_titles.insert(columns[i].column, title);
        const int half = i / perColumn;
        pgrid->addWidget(check, 1 + i % perColumn, half * 2);
        pgrid->addWidget(title, 1 + i % perColumn, half * 2 + 1);
    }

    auto *headers = new QGroupBox(QStringLiteral("客户资料栏目："), this);
    headers->setObjectName(QStringLiteral("headerNames"));
    auto *hgrid = new QGridLayout(headers);
    const auto &names = ScreenCaptions::headers();
    const int perHeaderColumn = (names.size() + 1) / 2;
    for (int half = 0; half < 2; ++half)
        hgrid->addWidget(new QLabel(QStringLiteral("新名称"), headers), 0, half * 2 + 1);
    for (int i = 0; i < names.size(); ++i) {
        auto *edit = new QLineEdit(headers);
        edit->setObjectName(names[i].column);
        auto *caption = new QLabel(names[i].caption, headers);
        caption->setBuddy(edit);
        m_names.insert(names[i].column, edit);
        const int half = i / perHeaderColumn;
        hgrid->addWidget(caption, 1 + i % perHeaderColumn, half * 2);
        hgrid->addWidget(edit, 1 + i % perHeaderColumn, half * 2 + 1);
    }
    // The hint spans all four grid columns below the last header row.
    hgrid->addWidget(new QLabel(QStringLiteral("(恢复原来名称，将设置的新名称清空即可)"), headers),
                     1 + perHeaderColumn, 0, 1, 4);

    auto *ok = new QPushButton(QStringLiteral("确定 &T"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *close = new QPushButton(QStringLiteral("关闭 &X"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    ok->setAutoDefault(false);
    close->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(products);
    layout->addWidget(headers);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CaptionSettingsDialog::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CaptionSettingsDialog::load()
{
    const Result<ScreenCaptions> captions = ScreenCaptions::load(m_ctx.db());
    if (!captions) {
        // On a failed read, the boxes keep what they showed.
        m_ctx.messenger().warn(captions.error());
        return;
    }
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        it.value()->setChecked(captions.value().isShown(it.key()));
        // m_titles has a box for every key of m_shown, because the constructor fills both in the
        // same loop.
        m_titles.value(it.key())->setText(captions.value().title(it.key()));
    }
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        it.value()->setText(captions.value().headerName(it.key()));
}

ScreenCaptions CaptionSettingsDialog::fromBoxes() const
{
    // Starts from an empty ScreenCaptions, so everything stored comes from the boxes.
    ScreenCaptions out;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        out.setShown(it.key(), it.value()->isChecked());
        // Product titles are stored as typed, and applyScreenCaptions treats a blank title as the
        // standard one. Header names are trimmed first.
        out.setTitle(it.key(), m_titles.value(it.key())->text());
    }
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        out.setHeaderName(it.key(), it.value()->text().trimmed());
    return out;
}

void CaptionSettingsDialog::confirm()
{
    const ScreenCaptions captions = fromBoxes();
    // A failed store shows the error, emits nothing and leaves the dialog open.
    if (Status s = captions.save(m_ctx.db()); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // Listeners apply the captions before the confirmation message appears.
    Q_EMIT captionsSaved(captions);
    m_ctx.messenger().inform(QStringLiteral("设置已经保存！"));
}
