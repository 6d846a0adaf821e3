/*
 * Builds a form of editors for the document's current object and keeps it in step with the
 * document. Each editor writes through set(), which makes one setProperty call on the document.
 * The document's changed and selectionChanged signals call refresh(), which reads the stored
 * values back into the editors. While it does so, m_refreshing stops the editors' own change
 * signals from writing those values back. Every form row is recorded under a property in m_rows,
 * so refresh() can hide the rows that do not apply to the kind of the current object.
 */
#include "platform/report/designpropertypanel.h"

#include "platform/core/messenger.h"
#include "platform/ui/fullwidthdigits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

DesignPropertyPanel::DesignPropertyPanel(ReportDesignDocument &doc, Messenger &messenger,
                                         const QStringList &fields, const QStringList &functions,
                                         QWidget *parent)
    : QWidget(parent), m_doc(doc), m_messenger(messenger), m_functions(functions)
{
    setObjectName(QStringLiteral("propertyPanel"));
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(4, 4, 4, 4);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_hint = new QLabel(QStringLiteral("在页面上点选对象（Ctrl 或 Shift 加选，拖出方框选多个），"
                                       "再在这里修改它的属性。"),
                        this);
    m_hint->setObjectName(QStringLiteral("propertyHint"));
    m_hint->setWordWrap(true);
    m_form->addRow(m_hint);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    // editingFinished also fires when focus simply leaves the box, so the text is compared with
    // the stored name to avoid a needless setProperty call.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_refreshing && m_name->text() != m_doc.property(P::Name).toString())
            set(P::Name, m_name->text());
    });
    addRow(P::Name, QStringLiteral("名称"), m_name);

    // The X and Y boxes share one row, and the row is registered under P::X only, so its
    // visibility follows whether X applies to the object.
    auto *place = new QHBoxLayout;
    place->addWidget(number(P::X, QStringLiteral("xBox"), 0, 2000, 0.1, QString()));
    place->addWidget(number(P::Y, QStringLiteral("yBox"), 0, 2000, 0.1, QString()));
    addRow(P::X, QStringLiteral("左, 上"), place);
    auto *size = new QHBoxLayout;
    size->addWidget(number(P::Width, QStringLiteral("widthBox"), 0, 2000, 0.1, QString()));
    size->addWidget(number(P::Height, QStringLiteral("heightBox"), 0, 2000, 0.1, QString()));
    addRow(P::Width, QStringLiteral("宽, 高"), size);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setFixedHeight(54);
    m_text->setToolTip(QStringLiteral("固定文字，或用 [ ] 括起的表达式，如 [sdbst.\"名称\"]"));
    // textChanged fires on every keystroke, so each keystroke is its own setProperty call; the
    // guard skips the signal raised by refresh's setPlainText.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            set(P::Text, m_text->toPlainText());
    });
    // The cast chain in refresh() matches no QPlainTextEdit, so the loop passes over this entry;
    // the text is loaded separately at the end of refresh().
    m_editors.insert(P::Text, m_text);
    addRow(P::Text, QStringLiteral("文字"), m_text);

    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("fieldList"));
    m_fields->setFixedHeight(84);
    m_fields->setToolTip(QStringLiteral("双击把数据字段或函数插入文字"));
    for (const QString &field : fields)
        m_fields->addItem(field);
    // Function items show the name with "( )" and keep the bare name under Qt::UserRole; field
    // items carry no such data, which is how the double-click handler tells the two apart.
    for (const QString &function : functions) {
        auto *item = new QListWidgetItem(function + QStringLiteral("( )"), m_fields);
        item->setData(Qt::UserRole, function);
    }
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        insertField(item->data(Qt::UserRole).isValid()
                        ? item->data(Qt::UserRole).toString() + QStringLiteral("()")
                        : item->text());
    });
    // This second row is also registered under P::Text, so the list shows and hides together with
    // the text box; this is why m_rows keeps a list of rows per property.
    addRow(P::Text, QStringLiteral("字段"), m_fields);

    m_font = new QComboBox(this);
    m_font->setObjectName(QStringLiteral("fontBox"));
    m_font->setEditable(true);
    m_font->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"),
                      QStringLiteral("仿宋"), ReportObject::songFont(), ReportObject::heiFont()});
    m_editors.insert(P::Font, m_font);
    // activated is emitted only on a user's pick from the list, not on refresh's setCurrentText,
    // so it needs no m_refreshing guard; typed names arrive through the line edit below.
    connect(m_font, &QComboBox::activated, this, [this] { set(P::Font, m_font->currentText()); });
    connect(m_font->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_refreshing && m_font->currentText() != m_doc.property(P::Font).toString())
            set(P::Font, m_font->currentText());
    });
    addRow(P::Font, QStringLiteral("字体"), m_font);

    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(number(P::FontSize, QStringLiteral("sizeBox"), 1, 200, 0.5, QStringLiteral(" 磅")));
    fontRow->addWidget(check(P::Bold, QStringLiteral("boldBox"), QStringLiteral("粗体")));
    fontRow->addWidget(check(P::Italic, QStringLiteral("italicBox"), QStringLiteral("斜体")));
    addRow(P::FontSize, QStringLiteral("字号"), fontRow);

    auto *alignRow = new QHBoxLayout;
    alignRow->addWidget(choice(P::HAlign, QStringLiteral("halignBox"),
                               {QStringLiteral("靠左"), QStringLiteral("居中"), QStringLiteral("靠右")}));
    alignRow->addWidget(choice(P::VAlign, QStringLiteral("valignBox"),
                               {QStringLiteral("靠上"), QStringLiteral("居中"), QStringLiteral("靠下")}));
    addRow(P::HAlign, QStringLiteral("对齐"), alignRow);

    auto *frameRow = new QHBoxLayout;
    const QString sides[4] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("右"),
                              QStringLiteral("下")};
    // refresh() ticks box i from bit 1 << i, so this order has to put each frame flag at that bit
    // position. Toggling reads the stored frame and changes only one bit: with left and top set,
    // unticking top keeps left.
    const int bits[4] = {ReportObject::FrameLeft, ReportObject::FrameTop, ReportObject::FrameRight,
                         ReportObject::FrameBottom};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(sides[i], this);
        m_frame[i]->setObjectName(QStringLiteral("frame%1").arg(i));
        frameRow->addWidget(m_frame[i]);
        connect(m_frame[i], &QCheckBox::toggled, this, [this, bit = bits[i]](bool on) {
            if (m_refreshing)
                return;
            const int frame = m_doc.property(P::Frame).toInt();
            set(P::Frame, on ? frame | bit : frame & ~bit);
        });
    }
    addRow(P::Frame, QStringLiteral("边框"), frameRow);
    addRow(P::LineWidth, QStringLiteral("线宽"),
           number(P::LineWidth, QStringLiteral("lineWidthBox"), 0, 10, 0.1, QStringLiteral(" 毫米")));
    addRow(P::CharSpacing, QStringLiteral("字距"),
           number(P::CharSpacing, QStringLiteral("spacingBox"), 0, 50, 0.1, QStringLiteral(" 毫米")));

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("formatBox"));
    m_format->setEditable(true);
    // The empty first entry lets the user clear the display format.
    m_format->addItems({QString(), QStringLiteral("%2.2n"), QStringLiteral("%2.1n"), QStringLiteral("%2.3n"),
                        QStringLiteral("%d"), QStringLiteral("yyyy-MM-dd"),
                        QStringLiteral("yyyy年MM月dd日")});
    m_format->setToolTip(QStringLiteral("数字：%2.2n 为两位小数；日期：yyyy-MM-dd"));
    m_editors.insert(P::Format, m_format);
    connect(m_format, &QComboBox::activated, this, [this] { set(P::Format, m_format->currentText()); });
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_refreshing && m_format->currentText() != m_doc.property(P::Format).toString())
            set(P::Format, m_format->currentText());
    });
    addRow(P::Format, QStringLiteral("显示格式"), m_format);

    auto *flags = new QHBoxLayout;
    flags->addWidget(check(P::WordWrap, QStringLiteral("wrapBox"), QStringLiteral("自动换行")));
    flags->addWidget(check(P::Visible, QStringLiteral("visibleBox"), QStringLiteral("打印")));
    // The wrap box sits on the row registered under P::Visible, so it is shown exactly when
    // Visible applies.
    addRow(P::Visible, QString(), flags);

    // A non-editable combo stores its index (0 for Code 128, 1 for EAN-13, 2 for QR), and
    // refresh() sets the index back from the stored int, so the item order is part of the stored
    // value.
    addRow(P::BarcodeType, QStringLiteral("条码类型"),
           choice(P::BarcodeType, QStringLiteral("barcodeTypeBox"),
                  {QStringLiteral("Code 128"), QStringLiteral("EAN-13"), QStringLiteral("二维码 (QR)")}));
    addRow(P::ShowBarcodeText, QString(),
           check(P::ShowBarcodeText, QStringLiteral("barcodeTextBox"), QStringLiteral("条码下方显示文字")));

    auto *pictureRow = new QHBoxLayout;
    m_picture = new QPushButton(QStringLiteral("载入图片…"), this);
    m_picture->setObjectName(QStringLiteral("pictureButton"));
    // Keeps Enter pressed in another box from clicking this button when the panel sits inside a
    // dialog.
    m_picture->setAutoDefault(false);
    connect(m_picture, &QPushButton::clicked, this, &DesignPropertyPanel::choosePicture);
    pictureRow->addWidget(m_picture);
    pictureRow->addWidget(check(P::KeepAspect, QStringLiteral("keepAspectBox"), QStringLiteral("保持比例")));
    // The keep-aspect box is registered as an editor under P::KeepAspect, but its row's visibility
    // follows P::Picture.
    addRow(P::Picture, QStringLiteral("图片"), pictureRow);

    connect(&m_doc, &ReportDesignDocument::changed, this, &DesignPropertyPanel::refresh);
    connect(&m_doc, &ReportDesignDocument::selectionChanged, this, &DesignPropertyPanel::refresh);
    refresh();
}

QDoubleSpinBox *DesignPropertyPanel::number(P property, const QString &name, double min, double max,
                                            double step, const QString &suffix)
{
    auto *box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    ui::readFullWidthDigits(box);
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    // Without keyboard tracking, valueChanged fires only on Enter, focus loss or the arrows.
    // Typing 12.5 is therefore one change, not the separate values 1, 12 and 12.5.
    box->setKeyboardTracking(false);
    m_editors.insert(property, box);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, property](double v) {
        if (!m_refreshing)
            set(property, v);
    });
    return box;
}

QCheckBox *DesignPropertyPanel::check(P property, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    m_editors.insert(property, box);
    connect(box, &QCheckBox::toggled, this, [this, property](bool on) {
        if (!m_refreshing)
            set(property, on);
    });
    return box;
}

QComboBox *DesignPropertyPanel::choice(P property, const QString &name, const QStringList &items)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    m_editors.insert(property, box);
    // The property receives the item index as an int, not the item's text.
    connect(box, &QComboBox::currentIndexChanged, this, [this, property](int index) {
        if (!m_refreshing)
            set(property, index);
    });
    return box;
}

void DesignPropertyPanel::addRow(P property, const QString &label, QWidget *field)
{
    // rowCount() before addRow equals the new row's index: with three rows present, the new row is
    // row 3.
    m_rows[property] << m_form->rowCount();
    m_form->addRow(label, field);
}

void DesignPropertyPanel::addRow(P property, const QString &label, QLayout *field)
{
    m_rows[property] << m_form->rowCount();
    m_form->addRow(label, field);
}

void DesignPropertyPanel::set(P property, const QVariant &value)
{
    // On success nothing is done here, and the box already shows the value the user entered.
    if (Status s = m_doc.setProperty(property, value); !s) {
        // Back to the stored value first: the box losing focus to the message must not try again.
        refresh();
        m_messenger.warn(s.error());
    }
}

void DesignPropertyPanel::refresh()
{
    // With no current object, only the hint stays visible, because every recorded row is hidden.
    const ReportObject *o = m_doc.object(m_doc.current());
    m_refreshing = true;
    m_hint->setVisible(!o);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        for (int row : it.value())
            m_form->setRowVisible(row, o && ReportDesignDocument::applies(it.key(), o->kind));
    if (o) {
        // Values are compared before being set because each text edit calls set() and then
        // refresh(). An unconditional setText or setPlainText would reset the cursor in the middle
        // of the user's typing.
        if (m_name->text() != o->name)
            m_name->setText(o->name);
        // Names can be edited only when exactly one object is selected; the other boxes also
        // accept edits with several objects selected.
        m_name->setEnabled(m_doc.selection().size() == 1);
        for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
            const QVariant value = m_doc.property(it.key());
            if (auto *spin = qobject_cast<QDoubleSpinBox *>(it.value()))
                spin->setValue(value.toDouble());
            else if (auto *box = qobject_cast<QCheckBox *>(it.value()))
                box->setChecked(value.toBool());
            else if (auto *combo = qobject_cast<QComboBox *>(it.value())) {
                // Editable combos hold free text and are matched by text, while fixed ones are set
                // by index.
                if (combo->isEditable()) {
                    if (combo->currentText() != value.toString())
                        combo->setCurrentText(value.toString());
                } else {
                    combo->setCurrentIndex(value.toInt());
                }
            }
        }
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(o->frame & (1 << i));
        // The button caption switches from load to replace once the object holds a picture.
        m_picture->setText(o->picture.isNull() ? QStringLiteral("载入图片…") : QStringLiteral("更换图片…"));
    }
    m_refreshing = false;
}

void DesignPropertyPanel::focusText()
{
    m_text->setFocus();
    // Selecting all the text means the next typing replaces it.
    m_text->selectAll();
}

// Wraps an entry in brackets at the text cursor. A field splits at its first dot and quotes the
// rest, so "sdbst.名称" becomes [sdbst."名称"] and "a.b.c" becomes [a."b.c"]. Functions such as
// "sum()" and entries without a dot are only bracketed, as [sum()].
void DesignPropertyPanel::insertField(const QString &entry)
{
    QString inserted;
    const int dot = entry.indexOf(QLatin1Char('.'));
    if (entry.endsWith(QLatin1String("()")) || dot < 0)
        inserted = QStringLiteral("[%1]").arg(entry);
    else
        inserted = QStringLiteral("[%1.\"%2\"]").arg(entry.left(dot), entry.mid(dot + 1));
    // The insertion raises textChanged, which stores the new text right away.
    m_text->insertPlainText(inserted);
    m_text->setFocus();
}

void DesignPropertyPanel::choosePicture()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    // Applies the orientation stored in the image file, so a rotated photo loads upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_messenger.warn(QStringLiteral("无法读取图片 %1：%2").arg(path, reader.errorString()));
        return;
    }
    set(P::Picture, image);
}
