#pragma once

#include "platform/report/pagesetup.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

// "页面设置": paper (A4, A5 or a custom width × height in millimetres), orientation, margins and
// whether printers scale the page to the sheet they have.
class PageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &page, QWidget *parent = nullptr);

    PageSetup pageSetup() const;

private:
    void paperChanged();

    QComboBox *m_paper;
    QDoubleSpinBox *m_width;
    QDoubleSpinBox *m_height;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QDoubleSpinBox *m_margins[4];
    QCheckBox *m_fit;
};
