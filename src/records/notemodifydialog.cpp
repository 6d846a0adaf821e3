/*
 * Builds the note modify form: a header panel of boxes, a grid of lines over SqlRowModel, and the
 * buttons to modify, save and close. openNote loads the header and the lines, fills the boxes and
 * keeps the note's stamp in m_seen. Each write the form makes through the service (storing a line,
 * deleting a line, saving the header) passes m_seen and then raises it by one, so it keeps
 * matching the stamp the service moves on. When a write is refused, reloadIfChanged reopens the
 * note if its stamp moved, or closes the form if the note is gone. The form starts read-only, and
 * only the service's permission checks switch editing on.
 */
#include "records/notemodifydialog.h"

#include "platform/core/datetext.h"
#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/ui/datebox.h"
#include "platform/ui/screenfit.h"
#include "records/recordsquery.h"
#include "settings/applyscreencaptions.h"
#include "store/appcontext.h"
#include "store/optionlists.h"
#include "store/screencaptions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

GridColumn col(const char16_t *field, const char16_t *title = nullptr, int width = 60)
{
    // Without a title, the column gets an empty title string.
    return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
}

QString text(const QVariant &v)
{
    // A null value becomes an empty string, so in save a null column and an empty box compare as
    // equal.
    return v.isNull() ? QString() : v.toString();
}

} // namespace

NoteModifyDialog::NoteModifyDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx)
{
    setObjectName(QStringLiteral("TShdxgForm"));
    setWindowTitle(QStringLiteral("送货单记录修改"));
    buildLayout();
    // The header boxes are the entry tab's, under the names the captions settings give them.
    if (const Result<ScreenCaptions> captions = ScreenCaptions::load(m_ctx.db()); captions)
        applyScreenCaptions(captions.value(), *this);
    // The form stays read-only until 修改, 增加 or the line menu's 修改 switches editing on.
    setEditing(false);
    ui::resizeWithinScreen(*this, QSize(1150, 620));
}

NoteModifyDialog::~NoteModifyDialog() = default;

void NoteModifyDialog::buildLayout()
{
    const QSqlDatabase db = m_ctx.db();
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, pressing Enter in a box does not click one of the buttons.
        b->setAutoDefault(false);
        return b;
    };
    m_editButton = button("ebtn", QStringLiteral("修改 &E"));
    m_saveButton = button("sbtn", QStringLiteral("保存 &S"));
    m_close = button("BitBtn3", QStringLiteral("关闭 &X"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_close);
    buttons->addStretch();

    m_headerPanel = new QWidget(this);
    m_headerPanel->setObjectName(QStringLiteral("titlepan"));
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(m_headerPanel);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto combo = [this](const char *name, const QStringList &values) {
        auto *c = new QComboBox(m_headerPanel);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->addItems(values);
        return c;
    };
    m_noteNumberEdit = edit("shdno");
    // The lines are stored under the number, so the number stays as issued.
    m_noteNumberEdit->setReadOnly(true);
    m_customerCodeEdit = edit("khno");
    m_noteDateEdit = edit("shrq");
    // The date box is read-only, so the date can change only through the picker.
    m_noteDateEdit->setReadOnly(true);
    m_datePicker = new QDateEdit(m_headerPanel);
    m_datePicker->setObjectName(QStringLiteral("kp"));
    ui::setUpDateBox(m_datePicker);
    m_dateTextEdit = edit("kpdate");
    // The hidden box holds the 日期 text of the date, beside the ISO form shown in shrq.
    m_dateTextEdit->hide();
    m_customerNameEdit = edit("custname");
    m_customerNameEdit->setReadOnly(true);
    m_addressEdit = edit("shdz");
    m_phoneEdit = edit("lxdh");
    m_mobileEdit = edit("sjedit");
    m_remarkEdit = edit("bz");
    m_vehicleBox = combo("shcp", {});
    m_invoicingBox = combo("kpfs", optionlists::values(db, QStringLiteral("开票方式"), false));
    m_contactEdit = edit("lxr");
    m_shippingBox = combo("fhedit", optionlists::values(db, QStringLiteral("发货方式"), false));
    m_paymentBox = combo("skfs", optionlists::values(db, QStringLiteral("付款方式"), false));
    m_salesmanBox = combo("ywy", optionlists::values(db, QStringLiteral("业务员"), false));
    m_orderNumberEdit = edit("ddno");
    m_receivedEdit = edit("ysje");
    m_owedEdit = edit("qkje");
    m_owedEdit->setReadOnly(true);

    auto *dateBox = new QWidget(m_headerPanel);
    auto *dateRow = new QHBoxLayout(dateBox);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(1);
    dateRow->addWidget(m_noteDateEdit, 1);
    dateRow->addWidget(m_datePicker);

    // These are only the on-screen labels; the columns the boxes write are listed in
    // m_columnBoxes, where the payment box is stored under 收款方式.
    const QList<QPair<QString, QWidget *>> fields{
        {QStringLiteral("送货单号"), m_noteNumberEdit},  {QStringLiteral("客户编号"), m_customerCodeEdit},
        {QStringLiteral("送货日期"), dateBox},           {QStringLiteral("客户名称"), m_customerNameEdit},
        {QStringLiteral("送货地址"), m_addressEdit},     {QStringLiteral("联系电话"), m_phoneEdit},
        {QStringLiteral("手机"), m_mobileEdit},          {QStringLiteral("备  注"), m_remarkEdit},
        {QStringLiteral("送货车牌"), m_vehicleBox},      {QStringLiteral("开票方式"), m_invoicingBox},
        {QStringLiteral("联系人"), m_contactEdit},       {QStringLiteral("发货方式"), m_shippingBox},
        {QStringLiteral("付款方式"), m_paymentBox},      {QStringLiteral("业务员"), m_salesmanBox},
        {QStringLiteral("订单号码"), m_orderNumberEdit}, {QStringLiteral("已收金额"), m_receivedEdit},
        {QStringLiteral("欠款金额"), m_owedEdit}};
    auto *grid = new QGridLayout(m_headerPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int i = 0; i < fields.size(); ++i) {
        // Four fields go on each row, each as a label column followed by a box column; for
        // example, field 5 lands on row 1 with its label in column 2 and its box in column 3.
        grid->addWidget(new QLabel(fields[i].first, m_headerPanel), i / 4, (i % 4) * 2, Qt::AlignRight);
        grid->addWidget(fields[i].second, i / 4, (i % 4) * 2 + 1);
        grid->setColumnStretch((i % 4) * 2 + 1, 1);
    }

    // Only these columns are compared with the loaded row and sent by save; the note number, the
    // name, the dates, 已收金额 and 欠款金额 are handled separately.
    m_columnBoxes = {
        {QStringLiteral("客户编号"), m_customerCodeEdit}, {QStringLiteral("送货地址"), m_addressEdit},
        {QStringLiteral("联系电话"), m_phoneEdit},        {QStringLiteral("手机"), m_mobileEdit},
        {QStringLiteral("备注"), m_remarkEdit},           {QStringLiteral("送货车牌"), m_vehicleBox},
        {QStringLiteral("开票方式"), m_invoicingBox},     {QStringLiteral("联系人"), m_contactEdit},
        {QStringLiteral("发货方式"), m_shippingBox},      {QStringLiteral("收款方式"), m_paymentBox},
        {QStringLiteral("业务员"), m_salesmanBox},        {QStringLiteral("订单号码"), m_orderNumberEdit}};

    // Line ids count per note, so the lines are stored by the service, which finds a line by its
    // note number and id together and recomputes carton lines before it stores them.
    m_lines = new SqlRowModel(db, QStringLiteral("shdsp"), QStringLiteral("id"), this);
    m_lines->setWriter([this](const QVariantMap &fields, bool) -> Result<QVariantMap> {
        // Each line write passes m_seen, so the write is refused if another clerk has written the
        // note since. A stored line means the service moved the stamp on by one, so m_seen follows
        // it.
        auto stored = m_service.saveLine(m_noteNo, fields, m_seen);
        if (stored)
            ++m_seen;
        else
            // The grid shows the refusal; the reload waits until the grid is done with it.
            QTimer::singleShot(0, this, [this] { reloadIfChanged(); });
        return stored;
    });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("hgrid"));
    m_grid->setMessenger(m_ctx.messenger());
    QPalette moneyGreen = m_grid->palette();
    moneyGreen.setColor(QPalette::AlternateBase, QColor(0xC0, 0xDC, 0xC0));
    m_grid->setPalette(moneyGreen);
    m_grid->setModel(m_lines);
    m_grid->setColumns({
        col(u"采购单号", u"订单号"),
        col(u"商品编号", nullptr, 70),
        col(u"产地", u"型号", 55),
        col(u"名称", u"品 名", 110),
        col(u"散数单位", u"件数", 45),
        col(u"类别", u"纸箱类别", 75).pickList(optionlists::cartonCategories(db)),
        col(u"单位", nullptr, 40),
        col(u"规格型号", u"纸质")
            .pickList(optionlists::pickList(db, QStringLiteral("纸质")))
            .footerText(QStringLiteral("合计：")),
        col(u"售价", u"纸板单价"),
        col(u"长", nullptr, 40),
        col(u"宽", nullptr, 40),
        col(u"高", nullptr, 40),
        col(u"参数1", nullptr, 42),
        col(u"参数2", nullptr, 42),
        col(u"数量").footerSum(),
        col(u"面积", nullptr, 55),
        col(u"平方价", u"单价", 55),
        col(u"金额", nullptr, 75).footerSum().decimals(2),
        col(u"备注", nullptr, 90),
        col(u"单位数量", u"版费").hidden(),
        col(u"散数", u"件数").hidden(),
    });
    m_grid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_noteNo.isEmpty())
            return QVariantMap();
        const BoundSql lines = RecordsQuery::lines(m_noteNo);
        // The footer sums 数量 and 金额 over the note's stored lines, using the same query that fills
        // the grid, so any pending edits are left out.
        return sumByQuery(m_ctx.db(), lines.text, lines.binds,
                          {QStringLiteral("数量"), QStringLiteral("金额")});
    });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(QStringLiteral("增加"), this, &NoteModifyDialog::addLine);
    m_menu->addAction(QStringLiteral("修改"), this, &NoteModifyDialog::editLine);
    m_menu->addAction(QStringLiteral("删除"), this, &NoteModifyDialog::deleteLine);
    m_grid->setContextMenu(m_menu);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_headerPanel);
    layout->addWidget(m_grid, 1);

    connect(m_editButton, &QPushButton::clicked, this, &NoteModifyDialog::beginModify);
    connect(m_saveButton, &QPushButton::clicked, this, &NoteModifyDialog::save);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_datePicker, &QDateEdit::userDateChanged, this, &NoteModifyDialog::datePicked);
    connect(m_receivedEdit, &QLineEdit::textChanged, this, &NoteModifyDialog::showOwed);
    connect(m_grid, &DataGrid::columnLeft, this, [this](int row, const QString &) {
        recomputeLine(row);
        // As on the entry tab the line is stored as each cell is left, so the 金额 footer and
        // the owed amount follow what was just typed. A refused write is shown by the grid.
        if (m_editing && m_lines->isDirty(row))
            static_cast<void>(m_lines->submitRow());
    });
    // The grid stores a line when it is left and shows why a line could not be stored.
    connect(m_lines, &SqlRowModel::rowWritten, this, [this] { showOwed(); });
}

Status NoteModifyDialog::openNote(const QString &noteNo)
{
    auto row = m_service.header(noteNo);
    if (!row)
        return row.status();
    // The header is read first, so a note that is gone leaves the form as it was.
    const BoundSql lines = RecordsQuery::lines(noteNo);
    if (Status s = m_lines->select(lines.text, lines.binds); !s)
        return s;
    m_noteNo = noteNo;
    m_loaded = row.value();
    // The stamp as read now; every write that follows compares against it.
    m_seen = m_loaded.value(QStringLiteral("版本")).toLongLong();
    // A date picked for the previously shown note must not be written into this one.
    m_picked.reset();
    fillHeader(m_loaded);
    setEditing(false);
    m_grid->refreshFooter();
    // As stored: a note whose owed amount is empty (paid in full) shows it empty, not 0.00.
    const QVariant owed = m_loaded.value(QStringLiteral("欠款金额"));
    m_owedEdit->setText(owed.isNull() ? QString() : QString::number(owed.toDouble(), 'f', 2));
    if (m_lines->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("商品编号"));
    return Status::success();
}

void NoteModifyDialog::fillHeader(const QVariantMap &row)
{
    m_filling = true;
    m_noteNumberEdit->setText(text(row.value(QStringLiteral("送货单号"))));
    m_customerNameEdit->setText(text(row.value(QStringLiteral("客户名称"))));
    m_noteDateEdit->setText(text(row.value(QStringLiteral("日期2"))));
    m_dateTextEdit->setText(text(row.value(QStringLiteral("日期"))));
    for (auto it = m_columnBoxes.cbegin(); it != m_columnBoxes.cend(); ++it) {
        const QString value = text(row.value(it.key()));
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->setText(value);
        else if (auto *c = qobject_cast<QComboBox *>(it.value()))
            c->setCurrentText(value);
    }
    const QVariant received = row.value(QStringLiteral("已收金额"));
    m_receivedEdit->setText(received.isNull() ? QString() : QString::number(received.toDouble(), 'f', 2));
    m_filling = false;
}

void NoteModifyDialog::showEvent(QShowEvent *event)
{
    // The picker starts at today; the box beside it keeps the note's own date.
    const QSignalBlocker quiet(m_datePicker);
    // Blocking the picker's signals keeps datePicked from replacing the note's stored date with
    // today.
    m_datePicker->setDate(m_ctx.today());
    QDialog::showEvent(event);
}

void NoteModifyDialog::setEditing(bool on)
{
    m_editing = on;
    m_headerPanel->setEnabled(on);
    // The header panel and the grid follow the editing flag together.
    m_grid->setReadOnlyGrid(!on);
}

void NoteModifyDialog::showOwed()
{
    // With no note open, the sum is 0, and a failed sum also counts as 0. A received text that is
    // not a number leaves the owed box empty.
    auto sum = m_noteNo.isEmpty() ? Result<double>(0.0) : m_service.linesSum(m_noteNo);
    auto owed = NoteEditService::owed(sum ? sum.value() : 0.0, m_receivedEdit->text());
    m_owedEdit->setText(owed ? QString::number(owed.value(), 'f', 2) : QString());
}

void NoteModifyDialog::datePicked(const QDate &date)
{
    // The picked date is written only when the note is saved; until then it shows in both date
    // boxes.
    m_picked = date;
    m_noteDateEdit->setText(datetext::iso(date));
    m_dateTextEdit->setText(datetext::noteDate(date));
}

bool NoteModifyDialog::reloadIfChanged()
{
    if (m_noteNo.isEmpty())
        return false;
    auto stored = m_service.storedVersion(m_noteNo);
    // False when the stamp cannot be read or still equals m_seen, meaning nothing has changed
    // since the note was loaded.
    if (!stored || stored.value() == m_seen)
        return false;
    // storedVersion gives -1 for a note that no longer exists.
    if (stored.value() < 0) {
        // Deleted by another clerk: nothing left to show.
        reject();
        return true;
    }
    if (Status s = openNote(m_noteNo); !s)
        m_ctx.messenger().warn(s.error());
    return true;
}

void NoteModifyDialog::beginModify()
{
    // Changes start from the note as stored now, not as it was when the form opened.
    reloadIfChanged();
    // Even after a reload, the service decides whether the note can still be modified, for example
    // whether it is still "未打印".
    if (Status s = m_service.beginModify(m_noteNo); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    setEditing(true);
}

bool NoteModifyDialog::commitLine()
{
    return m_lines->submitRow().ok(); // a refusal is shown by the grid
}

void NoteModifyDialog::recomputeLine(int row)
{
    if (!m_editing || row < 0 || row >= m_lines->rowCount())
        return;
    const Status s = m_lines->recomputeRow(row, [this](QVariantMap &line) {
        // 客户名称 stays as stored: the calculator hands it back as text, turning a null into "".
        const QVariant customer = line.value(QStringLiteral("客户名称"));
        const Status computed = m_service.recomputeLine(line);
        line.insert(QStringLiteral("客户名称"), customer);
        return computed;
    });
    if (!s)
        m_ctx.messenger().warn(s.error());
}

void NoteModifyDialog::save()
{
    // The pending line is stored first; if that is refused, the header is not saved either.
    if (m_noteNo.isEmpty() || !commitLine())
        return;
    NoteEditService::HeaderEdit edit;
    for (auto it = m_columnBoxes.cbegin(); it != m_columnBoxes.cend(); ++it) {
        QString now;
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            now = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(it.value()))
            now = c->currentText();
        // Only boxes that differ from the loaded row are sent; for example, a null 送货地址 with an
        // empty box is not sent.
        if (now != text(m_loaded.value(it.key())))
            edit.fields.insert(it.key(), now);
    }
    edit.date = m_picked;
    edit.received = m_receivedEdit->text();
    edit.seen = m_seen;
    auto totals = m_service.save(m_noteNo, edit);
    if (!totals) {
        // A refused save keeps the user's edits unless the stored stamp moved, in which case the
        // note is reopened as stored.
        m_ctx.messenger().warn(totals.error());
        reloadIfChanged();
        return;
    }
    // One save is one write, so the stamp moved on by exactly one.
    ++m_seen;
    // Reads the header again so the next save compares against the values now stored.
    if (auto row = m_service.header(m_noteNo))
        m_loaded = row.value();
    m_picked.reset();
    m_owedEdit->setText(QString::number(totals.value().owed, 'f', 2));
    setEditing(false);
    m_ctx.messenger().inform(NoteEditService::savedText());
    Q_EMIT saved(m_noteNo);
}

void NoteModifyDialog::addLine()
{
    // The check runs before editing is switched on, so 增加 also works without 修改 first, as long as
    // the note is still "未打印".
    if (Status s = m_service.canAddLine(m_noteNo); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    setEditing(true);
    const int row = m_lines->appendRow();
    // -1 when the pending line could not be stored; the grid shows why.
    if (row < 0)
        return;
    m_grid->setCurrentCell(row, QStringLiteral("商品编号"));
    m_grid->setFocus();
}

void NoteModifyDialog::editLine()
{
    if (Status s = m_service.canEditLine(m_noteNo); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    setEditing(true);
    if (m_grid->currentIndex().isValid())
        m_grid->edit(m_grid->currentIndex());
}

void NoteModifyDialog::deleteLine()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // A line that was appended and never stored is dropped without asking, but only while the note
    // can still be changed.
    if (m_lines->isNew(row)) {
        // A line added but never stored.
        if (Status s = m_service.canAddLine(m_noteNo); !s) {
            m_ctx.messenger().warn(s.error());
            return;
        }
        m_lines->revertRow();
        return;
    }
    auto question = m_service.confirmationForDeleteLine(m_noteNo);
    if (!question) {
        m_ctx.messenger().warn(question.error());
        return;
    }
    if (!m_ctx.messenger().ask(question.value()))
        return;
    // Passes m_seen so the delete is refused if another clerk has written the note since.
    if (Status s = m_service.deleteLine(m_noteNo, m_lines->key(row).toInt(), m_seen); !s) {
        m_ctx.messenger().warn(s.error());
        reloadIfChanged();
        return;
    }
    ++m_seen;
    // Keeps the current column so that, after the reload, the cursor goes back to the same row, or
    // to the last row if the deleted line was the last one; for example, deleting row 4 of 5 puts
    // the cursor on row 3.
    const QString field = m_grid->currentField();
    if (Status s = m_lines->reload(); !s)
        m_ctx.messenger().warn(s.error());
    if (m_lines->rowCount() > 0)
        m_grid->setCurrentCell(std::min(row, m_lines->rowCount() - 1), field);
    m_grid->refreshFooter();
    showOwed();
}

void NoteModifyDialog::done(int result)
{
    // A changed line is kept like any line the user has left; the header is not.
    if (m_lines->dirtyRow() >= 0 && !commitLine())
        m_lines->revertRow();
    QDialog::done(result);
}
