#pragma once

#include "issue/printformatservice.h"

#include <QDialog>
#include <functional>

class AppContext;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// "选择送货单打印格式": picks the format of a print (print mode) or adds and removes formats
// (manage mode), or opens one in the report designer (manage mode). The print button (or Enter in the
// name box) checks the name and hands it to the opener's print handler, which loads, fills and previews;
// once the preview has printed the dialog closes, else it stays open for another format.
class PrintFormatDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Print, Manage };
    // True when the format was printed (or exported) from its preview: the dialog has done its
    // work and closes. False keeps it open for another format.
    using PrintHandler = std::function<bool(const QString &format)>;
    using FileChooser = std::function<QString()>;

    explicit PrintFormatDialog(const AppContext &ctx, QWidget *parent = nullptr);

    // Set by the opener before the dialog is shown.
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The print source: "z" for a new note from the entry tab, "s" for a stored note.
    void setSource(const QString &ptype) { m_ptype = ptype; }
    QString source() const { return m_ptype; }
    void setPrintHandler(PrintHandler handler) { m_print = std::move(handler); }
    // Asks for the package file to import; the file dialog unless replaced.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    QString formatName() const;
    // Re-reads the list and puts the default format into the name box.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void printClicked();
    void setDefaultClicked();
    void importClicked();
    void deleteClicked();
    void designClicked();
    // The copies box shows the format in the name box; saving stores them on that format.
    void showCopies();
    void saveCopiesClicked();
    void reprintMarkToggled(bool on);

    const AppContext &m_ctx;
    PrintFormatService m_service;
    Mode m_mode = Mode::Print;
    QString m_ptype = QStringLiteral("z");
    PrintHandler m_print;
    FileChooser m_chooseFile;
    QLineEdit *m_name = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_designButton = nullptr;
    QGroupBox *m_copiesBox = nullptr;
    QSpinBox *m_copies = nullptr;
    QList<QLineEdit *> m_captions;
    QCheckBox *m_reprintMark = nullptr;
};
