/*
 * Dialog that edits one stored delivery note: a panel of header boxes and a grid of its lines.
 * openNote loads the header through NoteEditService and selects the lines into a SqlRowModel whose
 * writer stores each line back through the same service. The form starts locked, and only
 * beginModify, addLine or editLine unlock it, each after the service allows it. m_loaded keeps the
 * header as read, so save sends only the boxes that differ, together with the picked date and the
 * received amount, then rereads the header and emits saved. The owed amount is worked out again
 * whenever the received text or a stored line changes.
 */
#include "shdxg.h"

#include "appcontext.h"
#include "datagrid.h"
#include "datetext.h"
#include "messenger.h"
#include "optionlists.h"
#include "recordsquery.h"
#include "sqlrowmodel.h"
#include "sumbyquery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Builds a grid column on the stored field; with no title given an empty QString is passed as the
// title, and the width defaults to 60.
GridColumn col(const char16_t *field, const char16_t *title = nullptr, int width = 60)
{
    return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
}

// Null values show as an empty box, and save compares through this same conversion, so a null
// stored value and an empty box count as unchanged.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// m_service is built from the same context the form uses for its database and messenger.
TShdxgForm::TShdxgForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_service(ctx)
{
    setObjectName(QStringLiteral("TShdxgForm"));
    setWindowTitle(QStringLiteral("送货单记录修改"));
    buildLayout();
    // Starts locked: the header panel is disabled and the grid read-only until an edit is allowed.
    setEditing(false);
    resize(1150, 620);
}

TShdxgForm::~TShdxgForm() = default;

void TShdxgForm::buildLayout()
{
    const QSqlDatabase db = m_ctx.db();
    // Buttons are not auto-default, so Enter typed in a box or the grid does not press save or
    // close.
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_ebtn = button("ebtn", QStringLiteral("修改 &E"));
    m_sbtn = button("sbtn", QStringLiteral("保存 &S"));
    m_close = button("BitBtn3", QStringLiteral("关闭 &X"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ebtn);
    buttons->addWidget(m_sbtn);
    buttons->addWidget(m_close);
    buttons->addStretch();

    m_titlepan = new QWidget(this);
    m_titlepan->setObjectName(QStringLiteral("titlepan"));
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(m_titlepan);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto combo = [this](const char *name, const QStringList &values) {
        auto *c = new QComboBox(m_titlepan);
        c->setObjectName(QLatin1String(name));
        // Editable combos, so a stored value that is not in the option list still shows and can be
        // typed.
        c->setEditable(true);
        c->addItems(values);
        return c;
    };
    m_shdno = edit("shdno");
    // The lines are stored under the number, so the number stays as issued.
    m_shdno->setReadOnly(true);
    m_khno = edit("khno");
    m_shrq = edit("shrq");
    // The date text is set only by datePicked from the picker beside it, never typed.
    m_shrq->setReadOnly(true);
    m_kp = new QDateEdit(m_titlepan);
    m_kp->setObjectName(QStringLiteral("kp"));
    m_kp->setCalendarPopup(true);
    m_kp->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Kept hidden; it carries the 日期 column's text from fillHeader and the note-date form from
    // datePicked.
    m_kpdate = edit("kpdate");
    m_kpdate->hide();
    m_custname = edit("custname");
    m_custname->setReadOnly(true);
    m_shdz = edit("shdz");
    m_lxdh = edit("lxdh");
    m_sjedit = edit("sjedit");
    m_bz = edit("bz");
    // The car-plate combo starts with no options to choose from.
    m_shcp = combo("shcp", {});
    m_kpfs = combo("kpfs", optionlists::values(db, QStringLiteral("开票方式"), false));
    m_lxr = edit("lxr");
    m_fhedit = combo("fhedit", optionlists::values(db, QStringLiteral("发货方式"), false));
    m_skfs = combo("skfs", optionlists::values(db, QStringLiteral("付款方式"), false));
    m_ywy = combo("ywy", optionlists::values(db, QStringLiteral("业务员"), false));
    m_ddno = edit("ddno");
    m_ysje = edit("ysje");
    m_qkje = edit("qkje");
    m_qkje->setReadOnly(true);

    // The date box and the picker share one grid cell, so the 送货日期 label sits beside both.
    auto *dateBox = new QWidget(m_titlepan);
    auto *dateRow = new QHBoxLayout(dateBox);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(1);
    dateRow->addWidget(m_shrq, 1);
    dateRow->addWidget(m_kp);

    // The order here sets the grid position: four label and box pairs to a row.
    const QList<QPair<QString, QWidget *>> fields{
        {QStringLiteral("送货单号"), m_shdno}, {QStringLiteral("客户编号"), m_khno},
        {QStringLiteral("送货日期"), dateBox}, {QStringLiteral("客户名称"), m_custname},
        {QStringLiteral("送货地址"), m_shdz},  {QStringLiteral("联系电话"), m_lxdh},
        {QStringLiteral("手机"), m_sjedit},    {QStringLiteral("备  注"), m_bz},
        {QStringLiteral("送货车牌"), m_shcp},  {QStringLiteral("开票方式"), m_kpfs},
        {QStringLiteral("联系人"), m_lxr},     {QStringLiteral("发货方式"), m_fhedit},
        {QStringLiteral("付款方式"), m_skfs},  {QStringLiteral("业务员"), m_ywy},
        {QStringLiteral("订单号码"), m_ddno},  {QStringLiteral("已收金额"), m_ysje},
        {QStringLiteral("欠款金额"), m_qkje}};
    auto *grid = new QGridLayout(m_titlepan);
    grid->setContentsMargins(4, 4, 4, 4);
    // Field i goes to row i/4, with its label in column (i%4)*2 and its box beside it; e.g. field
    // 5 (联系电话) lands in row 1, label column 2, box column 3. Only the box columns stretch.
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(new QLabel(fields[i].first, m_titlepan), i / 4, (i % 4) * 2, Qt::AlignRight);
        grid->addWidget(fields[i].second, i / 4, (i % 4) * 2 + 1);
        grid->setColumnStretch((i % 4) * 2 + 1, 1);
    }

    // Maps each header column name, used as a key in the loaded row and in the save edit, to its
    // editable box. Keys are the stored names and can differ from the labels, such as 收款方式 shown
    // as 付款方式. The number, name, dates and amounts are handled separately.
    m_columnBoxes = {{QStringLiteral("客户编号"), m_khno},   {QStringLiteral("送货地址"), m_shdz},
                     {QStringLiteral("联系电话"), m_lxdh},   {QStringLiteral("手机"), m_sjedit},
                     {QStringLiteral("备注"), m_bz},         {QStringLiteral("送货车牌"), m_shcp},
                     {QStringLiteral("开票方式"), m_kpfs},   {QStringLiteral("联系人"), m_lxr},
                     {QStringLiteral("发货方式"), m_fhedit}, {QStringLiteral("收款方式"), m_skfs},
                     {QStringLiteral("业务员"), m_ywy},      {QStringLiteral("订单号码"), m_ddno}};

    // Line ids count per note, so the lines are stored by the service, which finds a line by its
    // note number and id together and recomputes carton lines before it stores them.
    m_lines = new SqlRowModel(db, QStringLiteral("shdsp"), QStringLiteral("id"), this);
    // Every line goes through saveLine with the current note number, so m_noteNo must already be
    // set before any line is stored. The writer's bool argument is not used.
    m_lines->setWriter(
        [this](const QVariantMap &fields, bool) { return m_service.saveLine(m_noteNo, fields); });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("hgrid"));
    m_grid->setMessenger(m_ctx.messenger);
    // Alternate rows get a light green background.
    QPalette moneyGreen = m_grid->palette();
    moneyGreen.setColor(QPalette::AlternateBase, QColor(0xC0, 0xDC, 0xC0));
    m_grid->setPalette(moneyGreen);
    m_grid->setModel(m_lines);
    // The first argument is the stored shdsp column and the second the title shown, so e.g. 产地
    // appears as 型号 and 售价 as 纸板单价. The last two columns are loaded but hidden.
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
    // Footer totals of 数量 and 金额 are summed by a query over the note's stored lines, not the grid
    // rows, so a line still being typed is not counted. With no note, or when the query fails, the
    // footers are empty.
    m_grid->setFooterSource([this]() -> QVariantMap {
        if (m_noteNo.isEmpty())
            return {};
        const BoundSql lines = RecordsQuery::lines(m_noteNo);
        auto sums =
            sumByQuery(m_ctx.db(), lines.text, lines.binds, {QStringLiteral("数量"), QStringLiteral("金额")});
        return sums ? sums.value() : QVariantMap();
    });

    // Right-click menu on the grid for adding, editing and deleting lines.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(QStringLiteral("增加"), this, &TShdxgForm::addLine);
    m_menu->addAction(QStringLiteral("修改"), this, &TShdxgForm::editLine);
    m_menu->addAction(QStringLiteral("删除"), this, &TShdxgForm::deleteLine);
    m_grid->setContextMenu(m_menu);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_titlepan);
    layout->addWidget(m_grid, 1);

    connect(m_ebtn, &QPushButton::clicked, this, &TShdxgForm::beginModify);
    connect(m_sbtn, &QPushButton::clicked, this, &TShdxgForm::save);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_kp, &QDateEdit::userDateChanged, this, &TShdxgForm::datePicked);
    connect(m_ysje, &QLineEdit::textChanged, this, &TShdxgForm::showOwed);
    // Leaving a cell recomputes that row's derived carton values on screen.
    connect(m_grid, &DataGrid::columnLeft, this, [this](int row, const QString &) { recomputeLine(row); });
    // The grid stores a line when it is left and shows why a line could not be stored.
    connect(m_lines, &SqlRowModel::rowWritten, this, [this] { showOwed(); });
}

void TShdxgForm::warn(const QString &text)
{
    // Without a messenger in the context, warnings are dropped.
    if (m_ctx.messenger)
        m_ctx.messenger->warn(text);
}

Status TShdxgForm::openNote(const QString &noteNo)
{
    // The header is read first and the lines selected next. m_noteNo and m_loaded change only
    // after both succeed, so a failure does not swap the note the form refers to.
    auto row = m_service.header(noteNo);
    if (!row)
        return row.status();
    const BoundSql lines = RecordsQuery::lines(noteNo);
    if (Status s = m_lines->select(lines.text, lines.binds); !s)
        return s;
    m_noteNo = noteNo;
    m_loaded = row.value();
    // A date picked for the previous note must not carry into this note's save.
    m_picked.reset();
    fillHeader(m_loaded);
    setEditing(false);
    // The footer is refreshed only after m_noteNo is set, because the footer source reads it.
    m_grid->refreshFooter();
    showOwed();
    // When there are lines, the cursor starts in the first line's 商品编号 cell.
    if (m_lines->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("商品编号"));
    return Status::success();
}

void TShdxgForm::fillHeader(const QVariantMap &row)
{
    m_filling = true;
    m_shdno->setText(text(row.value(QStringLiteral("送货单号"))));
    m_custname->setText(text(row.value(QStringLiteral("客户名称"))));
    // The visible date box shows 日期2, and the hidden box takes 日期.
    m_shrq->setText(text(row.value(QStringLiteral("日期2"))));
    m_kpdate->setText(text(row.value(QStringLiteral("日期"))));
    for (auto it = m_columnBoxes.cbegin(); it != m_columnBoxes.cend(); ++it) {
        const QString value = text(row.value(it.key()));
        // Every box in the map is either a line edit or a combo, so one of these two branches
        // always applies.
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->setText(value);
        else if (auto *c = qobject_cast<QComboBox *>(it.value()))
            c->setCurrentText(value);
    }
    const QVariant received = row.value(QStringLiteral("已收金额"));
    // The received amount is shown with two decimals, e.g. 1200 as 1200.00; a null value shows an
    // empty box.
    m_ysje->setText(received.isNull() ? QString() : QString::number(received.toDouble(), 'f', 2));
    m_filling = false;
}

void TShdxgForm::showEvent(QShowEvent *event)
{
    // The picker starts at today; the box beside it keeps the note's own date.
    const QSignalBlocker quiet(m_kp);
    // The blocker keeps this reset to today from reaching datePicked, so m_picked and the date
    // boxes stay as loaded each time the dialog shows.
    m_kp->setDate(m_ctx.today());
    QDialog::showEvent(event);
}

void TShdxgForm::setEditing(bool on)
{
    // The flag also gates recomputeLine, so carton values are recomputed only while editing.
    m_editing = on;
    m_titlepan->setEnabled(on);
    m_grid->setReadOnlyGrid(!on);
}

void TShdxgForm::showOwed()
{
    // With no note the sum is 0, and a failed sum also counts as 0. NoteEditService::owed works
    // the amount out from the sum and the received text; when it fails, the owed box is cleared.
    auto sum = m_noteNo.isEmpty() ? Result<double>(0.0) : m_service.linesSum(m_noteNo);
    auto owed = NoteEditService::owed(sum ? sum.value() : 0.0, m_ysje->text());
    m_qkje->setText(owed ? QString::number(owed.value(), 'f', 2) : QString());
}

void TShdxgForm::datePicked(const QDate &date)
{
    // Kept so that save sends a date only when one was picked. The visible box gets ISO text and
    // the hidden one the note-date form.
    m_picked = date;
    m_shrq->setText(datetext::iso(date));
    m_kpdate->setText(datetext::noteDate(date));
}

void TShdxgForm::beginModify()
{
    // The service decides whether the note may still be edited; a refusal leaves the form locked
    // and shows the reason.
    if (Status s = m_service.beginModify(m_noteNo); !s) {
        warn(s.error());
        return;
    }
    setEditing(true);
}

bool TShdxgForm::commitLine()
{
    // save and done both go through this, so a half-typed line is stored before the header is
    // saved or the dialog closes.
    return m_lines->submitRow().ok(); // a refusal is shown by the grid
}

void TShdxgForm::recomputeLine(int row)
{
    // Acts only while editing, and only for a row the model holds.
    if (!m_editing || row < 0 || row >= m_lines->rowCount())
        return;
    // Copies the whole row by field name, so the service sees every column it may need.
    QVariantMap line;
    for (int c = 0; c < m_lines->columnCount(); ++c)
        line.insert(m_lines->fieldName(c), m_lines->value(row, m_lines->fieldName(c)));
    const QVariantMap before = line;
    if (Status s = m_service.recomputeLine(line); !s) {
        warn(s.error());
        return;
    }
    // Only values the service changed are written back, so untouched cells stay as they are; 客户名称
    // is never written into the line.
    for (auto it = line.cbegin(); it != line.cend(); ++it)
        if (it.key() != QStringLiteral("客户名称") && it.value() != before.value(it.key()))
            m_lines->setValue(row, it.key(), it.value());
}

void TShdxgForm::save()
{
    // Nothing is saved without a note, or when the current line cannot be stored.
    if (m_noteNo.isEmpty() || !commitLine())
        return;
    NoteEditService::HeaderEdit edit;
    // Only boxes whose text differs from the loaded header go into the edit, so unchanged columns
    // are not sent.
    for (auto it = m_columnBoxes.cbegin(); it != m_columnBoxes.cend(); ++it) {
        QString now;
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            now = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(it.value()))
            now = c->currentText();
        if (now != text(m_loaded.value(it.key())))
            edit.fields.insert(it.key(), now);
    }
    // The date goes only when it was picked since opening or the last save; the received amount is
    // always sent as typed.
    edit.date = m_picked;
    edit.received = m_ysje->text();
    auto totals = m_service.save(m_noteNo, edit);
    if (!totals) {
        warn(totals.error());
        return;
    }
    // Rereads the header so the next save compares against what is now stored; if the reread
    // fails, the old m_loaded stays.
    if (auto row = m_service.header(m_noteNo))
        m_loaded = row.value();
    m_picked.reset();
    // The owed box takes the total the save returned instead of working it out again.
    m_qkje->setText(QString::number(totals.value().owed, 'f', 2));
    setEditing(false);
    if (m_ctx.messenger)
        m_ctx.messenger->inform(NoteEditService::savedText());
    Q_EMIT saved(m_noteNo);
}

void TShdxgForm::addLine()
{
    // The service decides whether lines may be added to this note; adding a line also unlocks the
    // form.
    if (Status s = m_service.canAddLine(m_noteNo); !s) {
        warn(s.error());
        return;
    }
    setEditing(true);
    // A negative row means the model did not add a line.
    const int row = m_lines->appendRow();
    if (row < 0)
        return;
    m_grid->setCurrentCell(row, QStringLiteral("商品编号"));
    m_grid->setFocus();
}

void TShdxgForm::editLine()
{
    if (Status s = m_service.canEditLine(m_noteNo); !s) {
        warn(s.error());
        return;
    }
    setEditing(true);
    if (m_grid->currentIndex().isValid())
        m_grid->edit(m_grid->currentIndex());
}

void TShdxgForm::deleteLine()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // A row that was never stored is simply dropped from the model, but still only when lines may
    // be changed.
    if (m_lines->isNew(row)) {
        // A line added but never stored.
        if (Status s = m_service.canAddLine(m_noteNo); !s) {
            warn(s.error());
            return;
        }
        m_lines->revertRow();
        return;
    }
    // A stored line is deleted through the service, then the model reloads so the rows and the
    // sums match what is stored.
    if (Status s = m_service.deleteLine(m_noteNo, m_lines->key(row).toInt()); !s) {
        warn(s.error());
        return;
    }
    // The focused column is remembered before the reload. The cursor returns to the same row, or
    // to the new last row: deleting row 4 of rows 0–4 leaves four rows, and min(4, 3) puts the
    // cursor on row 3.
    const QString field = m_grid->currentField();
    if (Status s = m_lines->reload(); !s)
        warn(s.error());
    if (m_lines->rowCount() > 0)
        m_grid->setCurrentCell(std::min(row, m_lines->rowCount() - 1), field);
    m_grid->refreshFooter();
    showOwed();
}

// Every way out of the dialog, whether close, Esc or accept, passes here. A changed line that
// cannot be stored is reverted instead of keeping the dialog open.
void TShdxgForm::done(int result)
{
    // A changed line is kept like any line the user has left; the header is not.
    if (m_lines->dirtyRow() >= 0 && !commitLine())
        m_lines->revertRow();
    QDialog::done(result);
}
