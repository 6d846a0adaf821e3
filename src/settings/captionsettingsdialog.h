#pragma once

#include <QDialog>
#include <QHash>

class AppContext;
class QCheckBox;
class QLineEdit;
class ScreenCaptions;

// "设置修改软件界面" (Tsetlm_Form): which product-grid columns the entry tab shows and what they
// are called, and new names for twelve header fields of the note. Managers only; the opener checks.
class CaptionSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CaptionSettingsDialog(AppContext &ctx, QWidget *parent = nullptr);

    // Reads the stored captions into the boxes.
    void load();
    // "确定 &T": stores the boxes, has the captions applied, says so.
    void confirm();

Q_SIGNALS:
    // The captions were stored: whoever shows them applies them now.
    void captionsSaved(const ScreenCaptions &captions);

private:
    ScreenCaptions fromBoxes() const;

    AppContext &m_ctx;
    QHash<QString, QCheckBox *> m_shown;
    QHash<QString, QLineEdit *> m_titles;
    QHash<QString, QLineEdit *> m_names;
};
