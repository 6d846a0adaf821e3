/*
 * A dialog that edits the cheque register on top of the cheque's picture. Boxes placed on a
 * ChequeCanvas at the design's memo rects are bound to zp columns: typing writes straight into
 * ChequeRegister, and its dataChanged makes refreshBoxes rewrite the boxes from the current row
 * m_row. The amount box is the exception: its text is held until takeAmount checks it, rounds it,
 * stores it and recomputes the words, so every action that leaves the cheque, saves or prints
 * calls takeAmount first. The date picker and currency box write derived columns; printing and
 * designing load the stored or built-in template into a Report and fill it through ChequeFiller.
 */
#include "cheques/chequewindow.h"

#include "cheques/chequecanvas.h"
#include "cheques/chequedesign.h"
#include "cheques/chequenumerals.h"
#include "cheques/chequeregister.h"
#include "documents/templatestore.h"
#include "platform/core/numbertext.h"
#include "platform/core/rounding.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sumbyquery.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/report/templatewriter.h"
#include "platform/ui/datebox.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace
{

const QString AmountField = QStringLiteral("金额小写");
const QString WordsField = QStringLiteral("金额大写");
const QString CurrencyField = QStringLiteral("币别");
// The amount's digit boxes reach to 亿: a larger amount would not fit the printed form.
constexpr double LargestAmount = 999999999.99;

// autoDefault is off so that pressing Enter in a box does not press a button of the dialog.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The form the amount box shows and takeAmount compares against: a stored 1234.5 gives "1234.50",
// so a box holding "1234.50" counts as unchanged; empty for no amount.
QString amountText(const QVariant &amount)
{
    const QVariant v = chequenumerals::amountValue(amount);
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
}

} // namespace

ChequeWindow::ChequeWindow(AppContext &ctx, QWidget *parent) : SettlingDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TzpForm"));
    setWindowTitle(QStringLiteral("支票打印"));
    // Created before build(), which binds the grid and the boxes to it.
    m_register = new ChequeRegister(ctx.db(), this);
    build();
    // Row -1 until the window is shown and the register read: every box is blank and the row
    // controls are disabled.
    showRow(-1);
    ui::resizeWithinScreen(*this, QSize(1000, 740));
}

ChequeWindow::~ChequeWindow() = default;

QLineEdit *ChequeWindow::addBox(const QString &name, const QString &field, bool readOnly)
{
    // Boxes are children of the canvas, so they move and scale with the cheque picture.
    auto *edit = new QLineEdit(m_canvas);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    edit->setFrame(false);
    edit->setStyleSheet(readOnly ? QStringLiteral("QLineEdit { background: rgba(255, 255, 255, 90); }")
                                 : QStringLiteral("QLineEdit { background: rgba(255, 255, 255, 200); }"));
    // Placed by the stub layout's rects, which hold every memo including the counterfoil ones.
    m_canvas->place(edit, ChequeDesign::memoRects(true).value(name));
    if (!field.isEmpty()) {
        // Bound boxes, read-only ones included, are rewritten by refreshBoxes from their column.
        m_bindings << Binding{edit, field};
        if (!readOnly)
            connect(edit, &QLineEdit::textEdited, this,
                    [this, field](const QString &text) { m_register->setValue(m_row, field, text); });
    }
    return edit;
}

void ChequeWindow::build()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("出票日期"), this));
    m_datePicker = new QDateEdit(m_ctx.today(), this);
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    ui::setUpDateBox(m_datePicker);
    top->addWidget(m_datePicker);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("币别"), this));
    m_currencyBox = new QComboBox(this);
    m_currencyBox->setObjectName(QStringLiteral("currencyBox"));
    m_currencyBox->addItems(
        {QStringLiteral("人民币"), QStringLiteral("美元"), QStringLiteral("港币"), QStringLiteral("欧元")});
    top->addWidget(m_currencyBox);
    top->addSpacing(16);
    auto *hint = new QLabel(
        QStringLiteral("大写日期和大写金额由出票日期和小写金额自动生成；密码栏只打印，不保存。"), this);
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    top->addWidget(hint, 1);

    m_canvas = new ChequeCanvas(this);
    m_canvas->setObjectName(QStringLiteral("chequePicture"));
    addBox(QStringLiteral("yxmc"), QStringLiteral("银行名称"));
    addBox(QStringLiteral("yyd"), QStringLiteral("日期年大"), true);
    addBox(QStringLiteral("mmd"), QStringLiteral("日期月大"), true);
    addBox(QStringLiteral("ddd"), QStringLiteral("日期日大"), true);
    addBox(QStringLiteral("fkh"), QStringLiteral("付款行名称"));
    addBox(QStringLiteral("cprzh"), QStringLiteral("出票人帐号"));
    addBox(QStringLiteral("skr"), QStringLiteral("收款人"));
    addBox(QStringLiteral("jedx"), WordsField, true);
    addBox(QStringLiteral("yt"), QStringLiteral("用途"));
    // mm has no column: it is never bound or stored, and only showRow clears it.
    m_freeText = addBox(QStringLiteral("mm"), QString());
    addBox(QStringLiteral("cgyx"), QStringLiteral("存根银行"));
    addBox(QStringLiteral("fjxx1"), QStringLiteral("附加信息1"));
    addBox(QStringLiteral("fjxx2"), QStringLiteral("附加信息2"));
    addBox(QStringLiteral("fjxx3"), QStringLiteral("附加信息3"));
    addBox(QStringLiteral("yyx"), QStringLiteral("日期年小"), true);
    addBox(QStringLiteral("mmx"), QStringLiteral("日期月小"), true);
    addBox(QStringLiteral("ddx"), QStringLiteral("日期日小"), true);
    addBox(QStringLiteral("cskr"), QStringLiteral("收款人"));
    // cje has no column either: refreshBoxes fills it from the amount and the currency.
    m_stubAmount = addBox(QStringLiteral("cje"), QString(), true);
    addBox(QStringLiteral("cyt"), QStringLiteral("用途"));
    addBox(QStringLiteral("zg"), QStringLiteral("单位主管"));
    addBox(QStringLiteral("hj"), QStringLiteral("会计"));

    // The amount box over the digit boxes, its currency sign in front.
    const QList<QRectF> digits = ChequeDesign::digitBoxes(true);
    // One box spanning all eleven digit boxes; the sign label sits 10 mm to its left, 9.5 mm wide,
    // leaving a 0.5 mm gap.
    const QRectF cells = digits.first().united(digits.last());
    m_signLabel = new QLabel(m_canvas);
    m_signLabel->setObjectName(QStringLiteral("currencySign"));
    m_signLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_canvas->place(m_signLabel, QRectF(cells.left() - 10, cells.top(), 9.5, cells.height()));
    m_amountEdit = new QLineEdit(m_canvas);
    m_amountEdit->setObjectName(QStringLiteral("amountEdit"));
    m_amountEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amountEdit->setPlaceholderText(QStringLiteral("小写金额"));
    m_canvas->place(m_amountEdit, cells);

    // The grid shows the register directly; its row numbers are register rows, which m_row and
    // setCurrentCell both use.
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("zpgrid"));
    m_grid->setMessenger(m_ctx.messenger());
    m_grid->setModel(m_register);
    m_grid->setReadOnlyGrid(true);
    // The register keeps its 编号 order: rows are what the boxes above edit.
    QList<GridColumn> columns = {GridColumn(QStringLiteral("银行名称"), {}, 140),
                                 GridColumn(QStringLiteral("日期年大"), {}, 70),
                                 GridColumn(QStringLiteral("日期月大"), {}, 60),
                                 GridColumn(QStringLiteral("日期日大"), {}, 60),
                                 GridColumn(QStringLiteral("付款行名称"), {}, 140),
                                 GridColumn(QStringLiteral("出票人帐号"), {}, 130),
                                 GridColumn(WordsField, {}, 200).footerText(QStringLiteral("合计：")),
                                 GridColumn(AmountField, {}, 100).decimals(2).footerSum(),
                                 GridColumn(QStringLiteral("存根银行"), {}, 120),
                                 GridColumn(QStringLiteral("附加信息1"), {}, 100),
                                 GridColumn(QStringLiteral("附加信息2"), {}, 100),
                                 GridColumn(QStringLiteral("附加信息3"), {}, 100),
                                 GridColumn(QStringLiteral("日期年小"), {}, 60),
                                 GridColumn(QStringLiteral("日期月小"), {}, 60),
                                 GridColumn(QStringLiteral("日期日小"), {}, 60),
                                 GridColumn(QStringLiteral("收款人"), {}, 140),
                                 GridColumn(QStringLiteral("用途"), {}, 100),
                                 GridColumn(QStringLiteral("单位主管"), {}, 70),
                                 GridColumn(QStringLiteral("会计"), {}, 70),
                                 GridColumn(CurrencyField, {}, 60)};
    for (GridColumn &c : columns)
        c.sortable(false);
    m_grid->setColumns(columns);
    // The footer adds up the stored cheques over the whole table.
    m_grid->setFooterSource([this]() -> Result<QVariantMap> {
        // The footer sums the database, so unsaved amounts join it only after save, which calls
        // refreshFooter.
        return sumByQuery(m_ctx.db(), ChequeRegister::SelectText, {}, {AmountField});
    });

    auto *buttons = new QHBoxLayout;
    QPushButton *add = button(this, "addButton", "增加&A");
    QPushButton *edit = button(this, "editButton", "修改&E");
    QPushButton *save = button(this, "saveButton", "保存&S");
    QPushButton *del = button(this, "deleteButton", "删除&D");
    QPushButton *print = button(this, "printButton", "打印&P");
    QPushButton *close = button(this, "closeButton", "关闭&X");
    buttons->addStretch();
    for (QPushButton *b : {add, edit, save, del, print, close})
        buttons->addWidget(b);
    // Only edit and delete need a current row; add, save, print and close stay enabled throughout.
    m_rowButtons = {edit, del};

    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("printMenu"));
    for (const ChequeLayout &layout : ChequeFiller::layouts()) {
        QAction *a =
            m_printMenu->addAction(layout.templateName, this, [this, layout] { printCheque(layout); });
        m_printActions << a;
    }
    m_printMenu->addSeparator();
    for (const ChequeLayout &layout : ChequeFiller::layouts()) {
        // Design actions are enabled only while a design opener is set.
        QAction *a = m_printMenu->addAction(layout.templateName + QStringLiteral(" 设置"), this,
                                            [this, layout] { designCheque(layout); });
        m_designActions << a;
    }

    auto *upper = new QWidget(this);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addLayout(top);
    upperLayout->addWidget(m_canvas, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(m_grid);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int row) {
        // A move to the row already shown is ignored, so it does not re-read the boxes and clear
        // mm.
        if (row != m_row)
            showRow(row);
    });
    // Every register change, including the key column after save, rewrites the boxes of the shown
    // cheque.
    connect(m_register, &QAbstractItemModel::dataChanged, this, [this] { refreshBoxes(); });
    connect(m_datePicker, &QDateEdit::dateChanged, this, &ChequeWindow::changeDate);
    // activated fires only on a user's choice, so refreshBoxes setting the index never writes 币别
    // back.
    connect(m_currencyBox, &QComboBox::activated, this,
            [this](int index) { changeCurrency(m_currencyBox->itemText(index)); });
    // Both show their refusal themselves, and nothing follows them here.
    connect(m_amountEdit, &QLineEdit::editingFinished, this, [this] { static_cast<void>(takeAmount()); });
    connect(add, &QPushButton::clicked, this, &ChequeWindow::addCheque);
    connect(edit, &QPushButton::clicked, this, &ChequeWindow::editCheque);
    connect(save, &QPushButton::clicked, this, [this] { static_cast<void>(saveCheques()); });
    connect(del, &QPushButton::clicked, this, &ChequeWindow::deleteCheque);
    connect(print, &QPushButton::clicked, this, &ChequeWindow::popupPrintMenu);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    updateEnabled();
}

void ChequeWindow::showEvent(QShowEvent *event)
{
    SettlingDialog::showEvent(event);
    // Reading again on each show only when nothing is pending, so reopening the window keeps
    // unsaved cheques.
    if (!m_register->hasPendingEdits())
        openRegister();
}

void ChequeWindow::openRegister()
{
    // An amount still in its box is settled too: reading the register again would drop it.
    if (!settlePending())
        return;
    // The shown cheque's 编号, to find it again after reading; a new row or no row gives null, and
    // the first row is shown instead.
    const QVariant key = m_register->key(m_row);
    // The rows are read anew: nothing shown belongs to a row any more.
    m_row = -1;
    if (Status s = m_register->load(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // -1 when that cheque is no longer in the table.
    const int row = m_register->rowOfKey(key);
    m_grid->refreshFooter();
    if (m_register->rowCount() > 0)
        m_grid->setCurrentCell(row >= 0 ? row : 0, QStringLiteral("银行名称"));
    // E.g. the shown cheque was deleted elsewhere: row 0 is shown; an empty register gives -1 and
    // disables the row controls.
    showRow(row >= 0 ? row : (m_register->rowCount() > 0 ? 0 : -1));
}

void ChequeWindow::showRow(int row)
{
    // An amount typed but not yet left belongs to the cheque it was typed for. The grid has moved
    // on already; a refused amount is shown and its box set back to the stored one, so nothing
    // typed is kept for the wrong cheque.
    if (row != m_row)
        static_cast<void>(takeAmount());
    m_row = row;
    refreshBoxes();
    // The amount box is written only here and in takeAmount.
    m_amountEdit->setText(amountText(m_register->value(row, AmountField)));
    // The picker shows the cheque's own date; setting it is no change of the cheque.
    const QDate date(m_register->value(row, QStringLiteral("日期年小")).toInt(),
                     m_register->value(row, QStringLiteral("日期月小")).toInt(),
                     m_register->value(row, QStringLiteral("日期日小")).toInt());
    // Blocked so that showing a cheque's date does not run changeDate; an empty or invalid stored
    // date shows today without writing it.
    const QSignalBlocker block(m_datePicker);
    m_datePicker->setDate(date.isValid() ? date : m_ctx.today());
    // mm belongs to one print run: it starts empty for every cheque shown.
    m_freeText->clear();
    updateEnabled();
}

// The amount box is left alone here: it holds what is being typed until takeAmount() reads it.
void ChequeWindow::refreshBoxes()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        const QString text = m_register->value(m_row, b.field).toString();
        // Only a differing text is set: each keystroke goes through setValue and dataChanged back
        // to here, and leaving the equal text alone keeps the cursor where the user is typing.
        if (b.edit->text() != text)
            b.edit->setText(text);
    }
    const QVariant amount = m_register->value(m_row, AmountField);
    const QString currency = m_register->value(m_row, CurrencyField).toString();
    m_signLabel->setText(chequenumerals::currencySign(currency));
    m_stubAmount->setText(chequenumerals::stubAmount(amount, currency));
    const QSignalBlocker block(m_currencyBox);
    // A currency not in the list gives index -1 and an empty selection; blocked so that nothing is
    // written back.
    m_currencyBox->setCurrentIndex(m_currencyBox->findText(currency));
}

void ChequeWindow::updateEnabled()
{
    // Without a cheque the canvas, picker, currency box, edit and delete buttons and print actions
    // are disabled.
    const bool has = m_row >= 0;
    m_canvas->setEnabled(has);
    m_datePicker->setEnabled(has);
    m_currencyBox->setEnabled(has);
    for (QPushButton *b : std::as_const(m_rowButtons))
        b->setEnabled(has);
    for (QAction *a : std::as_const(m_printActions))
        a->setEnabled(has);
    for (QAction *a : std::as_const(m_designActions))
        a->setEnabled(bool(m_designOpener));
}

void ChequeWindow::setDesignOpener(DesignOpener opener)
{
    m_designOpener = std::move(opener);
    updateEnabled();
}

void ChequeWindow::changeDate(const QDate &date)
{
    // Only for a shown cheque and a valid date.
    if (m_row < 0 || !date.isValid())
        return;
    // E.g. 2012-03-05 gives 贰零壹贰, 叁 (March takes no 零), 零伍 (days below 10 do) and "2012", "03",
    // "05"; each of the six goes through setValue and is flagged on its own.
    const chequenumerals::ChequeDate d = chequenumerals::chequeDate(date);
    m_register->setValue(m_row, QStringLiteral("日期年大"), d.yearUpper);
    m_register->setValue(m_row, QStringLiteral("日期月大"), d.monthUpper);
    m_register->setValue(m_row, QStringLiteral("日期日大"), d.dayUpper);
    m_register->setValue(m_row, QStringLiteral("日期年小"), d.yearDigits);
    m_register->setValue(m_row, QStringLiteral("日期月小"), d.monthDigits);
    m_register->setValue(m_row, QStringLiteral("日期日小"), d.dayDigits);
}

bool ChequeWindow::takeAmount()
{
    // With no cheque shown there is nothing to take, and callers may go on.
    if (m_row < 0)
        return true;
    const QString text = m_amountEdit->text().trimmed();
    const QVariant stored = m_register->value(m_row, AmountField);
    // Unchanged text needs no write: a stored 1234.5 with "1234.50" in the box returns here.
    if (text == amountText(stored))
        return true;
    QVariant amount;
    // An empty box clears the amount: `amount` stays null and the words follow it.
    if (!text.isEmpty()) {
        const std::optional<double> parsed = numbertext::parse(text);
        QString refusal;
        if (!parsed)
            refusal = QStringLiteral("金额“%1”不是数字，请输入小写金额，例如 1234.50。").arg(text);
        else if (*parsed < 0)
            refusal = QStringLiteral("支票金额不能是负数。");
        else if (*parsed > LargestAmount)
            refusal = QStringLiteral("支票金额不能超过 999999999.99（金额栏只到亿位）。");
        if (!refusal.isEmpty()) {
            // On refusal the box is set back to the stored amount and false tells the caller to
            // stop, so nothing typed is kept for the wrong cheque.
            m_amountEdit->setText(amountText(stored));
            m_ctx.messenger().warn(refusal);
            return false;
        }
        // Rounded to the cent before storing, so the stored amount, the words and the two-decimal
        // box all agree.
        amount = rounding::roundCents(*parsed);
    }
    m_register->setValue(m_row, AmountField, amount);
    recomputeWords();
    // Rewritten in its stored form, e.g. "12.5" becomes "12.50", so the next comparison above
    // finds it unchanged.
    m_amountEdit->setText(amountText(amount));
    return true;
}

void ChequeWindow::changeCurrency(const QString &currency)
{
    if (m_row < 0)
        return;
    // The sign and the stub amount follow through dataChanged and refreshBoxes.
    m_register->setValue(m_row, CurrencyField, currency);
    recomputeWords();
}

void ChequeWindow::recomputeWords()
{
    // The words column is always derived from the stored amount; an empty amount gives empty
    // words, which setValue stores as null.
    m_register->setValue(m_row, WordsField,
                         chequenumerals::amountWords(m_register->value(m_row, AmountField)));
}

void ChequeWindow::addCheque()
{
    // A refused amount stops here: the clerk reads why while still on the cheque it was typed for.
    if (!takeAmount())
        return;
    const int row = m_register->add();
    // Moving the grid may already show the new row through currentRowChanged; the showRow below
    // then covers the case where it did not.
    m_grid->setCurrentCell(row, QStringLiteral("银行名称"));
    showRow(row);
    // A new cheque is dated today unless the clerk picks another day.
    m_datePicker->setDate(m_ctx.today());
    changeDate(m_ctx.today());
    recomputeWords();
    // The box was created by build() under this object name.
    findChild<QLineEdit *>(QStringLiteral("yxmc"))->setFocus();
}

void ChequeWindow::editCheque()
{
    if (m_row >= 0)
        findChild<QLineEdit *>(QStringLiteral("yxmc"))->setFocus();
}

bool ChequeWindow::saveCheques()
{
    // A typed amount is taken first; a refused one stops the save so the user can correct it.
    if (!takeAmount())
        return false;
    if (Status s = m_register->save(); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    // After a save the database sums include the new amounts.
    m_grid->refreshFooter();
    m_ctx.messenger().inform(QStringLiteral("资料已经保存"));
    return true;
}

void ChequeWindow::deleteCheque()
{
    if (m_row < 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), QStringLiteral("您是否确定要删除这笔支票记录吗?")))
        return;
    // What was typed for the deleted cheque goes with it, never to the cheque that takes its row.
    const int row0 = m_row;
    m_row = -1;
    if (Status s = m_register->remove(row0); !s) {
        m_ctx.messenger().warn(s.error());
        // On failure the row is still there; with m_row -1 showRow reads it again in full.
        showRow(row0);
        return;
    }
    m_grid->refreshFooter();
    // The next cheque takes the deleted one's index, or the last one when it was last: 3 rows,
    // delete row 2, min(2, 1) = 1; -1 when none is left.
    const int row = std::min(row0, m_register->rowCount() - 1);
    m_row = -1;
    if (row >= 0)
        m_grid->setCurrentCell(row, QStringLiteral("银行名称"));
    showRow(row);
}

void ChequeWindow::popupPrintMenu()
{
    m_printMenu->popup(QCursor::pos());
}

QVariantMap ChequeWindow::currentCheque() const
{
    // Every column of the current row by field name, the form ChequeFiller reads; empty without a
    // cheque.
    QVariantMap out;
    if (m_row < 0)
        return out;
    for (const QString &field : m_register->fields())
        out.insert(field, m_register->value(m_row, field));
    return out;
}

Status ChequeWindow::loadTemplate(Report &report, const ChequeLayout &layout)
{
    const Result<QByteArray> stored = TemplateStore(m_ctx.db()).bytes(layout.templateName);
    // A read error stops here; only an empty result falls back to the built-in design.
    if (!stored)
        return stored.status();
    // A database without the template still prints, on the program's own design.
    const QByteArray bytes =
        stored.value().isEmpty() ? TemplateWriter::write(ChequeDesign::builtIn(layout)) : stored.value();
    // A template that fails to load is reported with its name.
    if (Status s = report.load(bytes); !s)
        return Status::failure(
            QStringLiteral("支票模板“%1”无法使用：%2").arg(layout.templateName, s.error()));
    return Status::success();
}

Result<RenderedDocument> ChequeWindow::buildCheque(const ChequeLayout &layout)
{
    // A fresh Report for each print, so nothing of one cheque stays in the next.
    Report report;
    if (Status s = loadTemplate(report, layout); !s)
        return s;
    // mm comes from the box as it stands; it is never stored.
    if (Status s = ChequeFiller::fill(report, currentCheque(), m_freeText->text(), layout.stub); !s)
        return Status::failure(QStringLiteral("“%1”：%2").arg(layout.templateName, s.error()));
    report.setToday(m_ctx.today());
    return report.build();
}

void ChequeWindow::printCheque(const ChequeLayout &layout)
{
    // The amount is taken first so the printed words and digits follow what is in the box.
    if (m_row < 0 || !takeAmount())
        return;
    const Result<RenderedDocument> doc = buildCheque(layout);
    if (!doc) {
        m_ctx.messenger().warn(doc.error());
        return;
    }
    // Recorded only after the cheque has been built.
    m_lastLayout = layout.name;
    ReportPreview preview(doc.value(), m_ctx.messenger(), this);
    preview.setExportFileName(QStringLiteral("支票%1.pdf").arg(layout.name));
    preview.exec();
}

void ChequeWindow::designCheque(const ChequeLayout &layout)
{
    // Without an opener there is no designer to open; a refused amount stops here too.
    if (!m_designOpener || !takeAmount())
        return;
    Report report;
    if (Status s = loadTemplate(report, layout); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    const QStringList missing =
        ChequeFiller::fillPresent(report.layout(), currentCheque(), m_freeText->text(), layout.stub);
    // The designer is where a missing memo is added: say which, then open it all the same.
    if (!missing.isEmpty())
        m_ctx.messenger().warn(
            QStringLiteral("“%1”：%2").arg(layout.templateName, ChequeFiller::missingMessage(missing)));
    // The designer receives the template name and the layout, already filled with the shown
    // cheque.
    m_designOpener(layout.templateName, report.layout());
}

bool ChequeWindow::settlePending()
{
    // Nothing to do when no row is dirty and the amount box matches the stored amount; otherwise
    // everything is saved, and a failed save returns false so the caller does not read the
    // register again.
    if (!m_register->hasPendingEdits() &&
        (m_row < 0 || m_amountEdit->text().trimmed() == amountText(m_register->value(m_row, AmountField))))
        return true;
    return saveCheques();
}
