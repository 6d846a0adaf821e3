/*
 * Builds the filter group box: ten line edits, seven lookup drop-downs that each write their
 * chosen item into one edit, and two date pickers tied to the date edits, laid out as label and
 * field pairs on a grid. Every text change in an edit emits changed() unless m_quiet is set, and
 * leaving a date edit emits dateBoxLeft. The owner calls filter(), which copies the ten edit texts
 * into a RecordsFilter for its query. The drop-downs have nothing to list until resetLookups gives
 * each one a filler that reads its values from the database.
 */
#include "records/recordsfilterbar.h"

#include "platform/sql/sqldialect.h"

#include "platform/ui/datebox.h"
#include "platform/ui/fillonopencombobox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

RecordsFilterBar::RecordsFilterBar(QWidget *parent) : QGroupBox(QStringLiteral("送货单记录查询"), parent)
{
    setObjectName(QStringLiteral("GroupBox1"));
    m_searchEdit = addEdit("locedit");
    m_customerEdit = addEdit("khedit");
    m_statusEdit = addEdit("ztedit");
    m_dateFromEdit = addEdit("rqedit");
    m_vehicleEdit = addEdit("cpedit");
    m_clerkEdit = addEdit("kdedit");
    m_dateToEdit = addEdit("TqEdit");
    m_salesmanEdit = addEdit("ywedit");
    m_paymentEdit = addEdit("skedit");
    m_signerEdit = addEdit("qhedit");
    m_searchEdit->setToolTip(
        QStringLiteral("送货单号、客户名称、日期、状态、车牌、地址、电话等任一栏含有的文字"));

    // Each drop-down is stored under its lookup kind. resetLookups walks this hash and dropDown()
    // reads it, so a drop-down left out of it would never get a filler.
    m_dropDowns.insert(RecordsQuery::Lookup::Customer, addDropDown("skh", m_customerEdit));
    m_dropDowns.insert(RecordsQuery::Lookup::Status, addDropDown("szt", m_statusEdit));
    m_dropDowns.insert(RecordsQuery::Lookup::Plate, addDropDown("scp", m_vehicleEdit));
    m_dropDowns.insert(RecordsQuery::Lookup::Issuer, addDropDown("skd", m_clerkEdit));
    m_dropDowns.insert(RecordsQuery::Lookup::Salesman, addDropDown("syw", m_salesmanEdit));
    m_dropDowns.insert(RecordsQuery::Lookup::Payment, addDropDown("skloc", m_paymentEdit));
    m_dropDowns.insert(RecordsQuery::Lookup::Signer, addDropDown("sqh", m_signerEdit));
    m_fromPicker = ui::datePickerFor(m_dateFromEdit, "sfd", this);
    m_toPicker = ui::datePickerFor(m_dateToEdit, "std", this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    // Each cell puts its right-aligned label in the even column col*2, and the edit with its
    // optional button in the odd column col*2+1. For example, cell(1, 2, ...) puts the label in
    // column 4 and the edit in column 5.
    const auto cell = [&](int row, int col, const QString &label, QLineEdit *edit, QWidget *extra) {
        grid->addWidget(new QLabel(label, this), row, col * 2, Qt::AlignRight);
        auto *box = new QHBoxLayout;
        box->setSpacing(1);
        box->addWidget(edit, 1);
        if (extra)
            box->addWidget(extra);
        grid->addLayout(box, row, col * 2 + 1);
    };
    cell(0, 0, QStringLiteral("智能查询"), m_searchEdit, nullptr);
    cell(0, 1, QStringLiteral("客户名称"), m_customerEdit, m_dropDowns.value(RecordsQuery::Lookup::Customer));
    cell(0, 2, QStringLiteral("状态"), m_statusEdit, m_dropDowns.value(RecordsQuery::Lookup::Status));
    cell(1, 0, QStringLiteral("日期从"), m_dateFromEdit, m_fromPicker);
    cell(1, 1, QStringLiteral("车牌"), m_vehicleEdit, m_dropDowns.value(RecordsQuery::Lookup::Plate));
    cell(1, 2, QStringLiteral("开单人"), m_clerkEdit, m_dropDowns.value(RecordsQuery::Lookup::Issuer));
    cell(2, 0, QStringLiteral("日期到"), m_dateToEdit, m_toPicker);
    cell(2, 1, QStringLiteral("业务员"), m_salesmanEdit, m_dropDowns.value(RecordsQuery::Lookup::Salesman));
    cell(2, 2, QStringLiteral("收款方式"), m_paymentEdit, m_dropDowns.value(RecordsQuery::Lookup::Payment));
    // 签回人 takes the fourth column pair on row 0, so the grid spans columns 0 to 7.
    cell(0, 3, QStringLiteral("签回人"), m_signerEdit, m_dropDowns.value(RecordsQuery::Lookup::Signer));
    // Only the edit columns 1, 3, 5 and 7 stretch, so the labels keep their width and any extra
    // width goes to the edits.
    for (int c = 1; c < 8; c += 2)
        grid->setColumnStretch(c, 1);

    for (QLineEdit *date : {m_dateFromEdit, m_dateToEdit})
        connect(date, &QLineEdit::editingFinished, this, &RecordsFilterBar::dateBoxLeft);
    // QLineEdit also emits editingFinished on Enter, so dateBoxLeft fires before the focus moves
    // on to the "to" box.
    connect(m_dateFromEdit, &QLineEdit::returnPressed, m_dateToEdit,
            [this] { m_dateToEdit->setFocus(Qt::TabFocusReason); });
}

QLineEdit *RecordsFilterBar::addEdit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(80);
    // The bar only reports the change; the owner decides when to search.
    connect(e, &QLineEdit::textChanged, this, [this] {
        if (!m_quiet)
            Q_EMIT changed();
    });
    return e;
}

FillOnOpenComboBox *RecordsFilterBar::addDropDown(const char *name, QLineEdit *target)
{
    auto *c = new FillOnOpenComboBox(this);
    c->setObjectName(QLatin1String(name));
    // At 22 pixels and without focus, the combo acts as a button beside its edit and Tab skips it.
    // The popup is widened so the values are not cut to that width.
    c->setFixedWidth(22);
    c->setFocusPolicy(Qt::NoFocus);
    c->view()->setMinimumWidth(160);
    // Choosing an item only sets the edit's text. The edit's textChanged then emits changed(), so
    // picking a value filters just like typing it.
    connect(c, &QComboBox::activated, target, [c, target](int i) { target->setText(c->itemText(i)); });
    connect(c, &FillOnOpenComboBox::fillFailed, this, &RecordsFilterBar::lookupFailed);
    return c;
}

RecordsFilter RecordsFilterBar::filter() const
{
    RecordsFilter f;
    f.smart = m_searchEdit->text();
    f.dateFrom = m_dateFromEdit->text();
    f.dateTo = m_dateToEdit->text();
    f.customer = m_customerEdit->text();
    f.plate = m_vehicleEdit->text();
    f.status = m_statusEdit->text();
    f.signer = m_signerEdit->text();
    f.issuer = m_clerkEdit->text();
    f.salesman = m_salesmanEdit->text();
    f.payment = m_paymentEdit->text();
    return f;
}

void RecordsFilterBar::setPickerDates(const QDate &from, const QDate &to)
{
    // The pickers report every change of their date; this one is not the user's and leaves the
    // boxes empty.
    const QSignalBlocker quietFrom(m_fromPicker);
    const QSignalBlocker quietTo(m_toPicker);
    m_fromPicker->setDate(from);
    m_toPicker->setDate(to);
}

void RecordsFilterBar::resetLookups(const QSqlDatabase &db)
{
    for (auto it = m_dropDowns.cbegin(); it != m_dropDowns.cend(); ++it) {
        const RecordsQuery::Lookup which = it.key();
        it.value()->clear();
        // The filler captures the database and the lookup kind by value, so it reads through the
        // database given to this call whenever the drop-down runs it.
        it.value()->setFiller([db, which]() -> Result<QStringList> {
            QSqlQuery q(db);
            SqlDialect::streamRows(q);
            // A failed open returns its Status as the Result's error, which the drop-down reports
            // through fillFailed.
            if (Status s = RecordsQuery::open(q, RecordsQuery::lookup(which)); !s)
                return s;
            QStringList values;
            while (q.next()) {
                const QString v = q.value(0).toString();
                // Empty values are skipped, and so is a value equal to the one just before it.
                // Only neighbouring repeats go: A, A, B gives A, B, but A, B, A stays A, B, A.
                if (!v.isEmpty() && (values.isEmpty() || values.last() != v))
                    values << v;
            }
            return values;
        });
    }
}

// Returns null for a lookup kind that was never inserted.
QComboBox *RecordsFilterBar::dropDown(RecordsQuery::Lookup which) const
{
    return m_dropDowns.value(which);
}
