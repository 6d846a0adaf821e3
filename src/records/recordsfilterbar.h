#pragma once

#include "platform/core/status.h"
#include "records/recordsquery.h"

#include <QDate>
#include <QGroupBox>
#include <QHash>

class FillOnOpenComboBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

// The filter bar "送货单记录查询" of the records tab and of the batch form: the smart search,
// the date range with its pickers and the seven filters, each with a drop-down that only fills
// its edit. Reports every change of an edit; the owner runs its list query.
class RecordsFilterBar : public QGroupBox
{
    Q_OBJECT
public:
    explicit RecordsFilterBar(QWidget *parent = nullptr);

    RecordsFilter filter() const;
    // Where the date pickers open; the date boxes stay as they are (empty at start, so that a
    // search covers every date until the user fills both).
    void setPickerDates(const QDate &from, const QDate &to);
    // The drop-downs list the distinct values stored in shd, read when each is first opened
    // after this call (not at once: at a million notes even indexed lists cost a moment).
    void resetLookups(const QSqlDatabase &db);
    QComboBox *dropDown(RecordsQuery::Lookup which) const;

Q_SIGNALS:
    void changed();
    // A date box was left or Enter was pressed in it: the moment to tell about a bad date.
    void dateBoxLeft();
    // A drop-down could not read its values.
    void lookupFailed(const QString &message);

private:
    QLineEdit *addEdit(const char *name);
    FillOnOpenComboBox *addDropDown(const char *name, QLineEdit *target);

    QLineEdit *m_searchEdit, *m_customerEdit, *m_statusEdit, *m_dateFromEdit, *m_vehicleEdit, *m_clerkEdit,
        *m_dateToEdit, *m_salesmanEdit, *m_paymentEdit, *m_signerEdit;
    QDateEdit *m_fromPicker, *m_toPicker;
    QHash<RecordsQuery::Lookup, FillOnOpenComboBox *> m_dropDowns;
    bool m_quiet = false;
};
