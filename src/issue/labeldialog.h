#pragma once

#include <QDialog>
#include <QVariantMap>

class AppContext;
class QLineEdit;
class QPushButton;

// The label dialog "打印条码" (TtmForm) for the product chosen in the products window.
class LabelDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LabelDialog(AppContext &ctx, QWidget *parent = nullptr);

    void setProduct(const QVariantMap &product) { m_product = product; }
    // "打印条码&P": checks the count, builds the labels and shows them in the preview.
    void printLabels();
    // "条码设置&S": the label template in the report designer.
    void designLabels();

private:
    AppContext &m_ctx;
    QVariantMap m_product;
    QLineEdit *m_countEdit;
};
