#pragma once

#include "platform/core/question.h"
#include "platform/core/status.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class AppContext;

// Correcting a stored note (the modify form) and duplicating it.
class NoteEditService
{
public:
    // Recomputes a carton line (面积, 平方价, 金额) in place from its 类别's formula; a failure
    // refuses the write of that line.
    using CartonRecompute = std::function<Status(QVariantMap &line)>;

    // The header changes the form collects until "保存 &S".
    struct HeaderEdit {
        QVariantMap fields;        // editable header columns (see editableColumns()) → value
        std::optional<QDate> date; // a date picked in kp: writes 日期 and 日期2
        QString received;          // the 已收金额 box as typed; empty leaves it empty
        // The note's stamp (`版本`) as the form read it: when set, the save is refused, with who
        // changed the note and when, if another clerk has written the note since.
        std::optional<qint64> seen;
    };

    struct Totals {
        double linesSum = 0; // the 金额 footer, unrounded
        double total = 0;    // 总金额: the sum to the cent, halves to even
        QString capitals;    // 大写金额: "人民币" + capitals of the unrounded sum
        double owed = 0;     // 欠款金额
    };

    explicit NoteEditService(const AppContext &ctx);

    // The line recomputation for a line with a 类别 (by default the entry screen's formula).
    void setCartonRecompute(CartonRecompute recompute) { m_recompute = std::move(recompute); }

    // The recomputation alone, for a line shown in the grid (the user left one of its cells); a
    // line without 类别 gets the plain amount rule (ComputeLineAmount).
    Status recomputeLine(QVariantMap &line) const;

    static QStringList editableColumns();
    // 日期 (2024年03月05日) and 日期2 (2024-03-05) of a picked date.
    static QVariantMap dateColumns(const QDate &date);
    // The outstanding amount the 欠款金额 box shows: the sum less the typed received amount (empty:
    // nothing received), to the cent.
    static Result<double> owed(double linesSum, const QString &receivedText);

    // "修改 &E" and the line menu's "增加"/"修改"/"删除": refused unless the note is "未打印".
    Status beginModify(const QString &noteNo) const;
    Status canAddLine(const QString &noteNo) const;
    Status canEditLine(const QString &noteNo) const;
    // The line menu's "删除": the question the window asks first, or, when the note is no longer
    // "未打印", the refusal in its place.
    Result<Question> confirmationForDeleteLine(const QString &noteNo) const;
    // Deletes the line at once, without asking; refused unless the note is "未打印". With `seen`
    // (the note's stamp as the form read it) refused too when another clerk wrote the note since.
    // Every write of the form moves the stamp on by one.
    Status deleteLine(const QString &noteNo, int lineId, std::optional<qint64> seen = std::nullopt);

    // The note's stored header row, column → value; fails when the note is gone.
    Result<QVariantMap> header(const QString &noteNo) const;
    // The 金额 footer of the note's stored lines.
    Result<double> linesSum(const QString &noteNo) const;
    // Writes one line when the user leaves it: `line` holds the changed cells and "id"; a line
    // without "id" is appended after the note's last line. The line is recomputed first
    // (recomputeLine) and not written when that fails. Returns the line as stored. `seen` as for
    // deleteLine().
    Result<QVariantMap> saveLine(const QString &noteNo, QVariantMap line,
                                 std::optional<qint64> seen = std::nullopt);

    // The note's stamp as stored now; -1 when the note is gone.
    Result<qint64> storedVersion(const QString &noteNo) const;

    // "保存 &S": header changes plus 总金额, 大写金额, 已收金额 and 欠款金额, in one transaction. A
    // received text that is no number is refused before the transaction begins.
    Result<Totals> save(const QString &noteNo, const HeaderEdit &edit);

    // "复制送货单&F": the question the window asks before copy().
    static Question confirmationForCopy();
    // Stores the note under `newNo` as "未打印" with its lines and advances the note counter, in
    // one transaction, without asking. Returns the text to show; an empty source number (an empty
    // list) does nothing and gives an empty text.
    Result<QString> copy(const QString &sourceNo, const QString &newNo);

    static QString savedText() { return QStringLiteral("资料已保存！"); }

private:
    Status requireUnprinted(const QString &noteNo, const QString &refusal) const;
    // Inside a write's transaction: moves the note's stamp on, on condition that it still is
    // `seen` when given.
    Status stamp(const QString &noteNo, std::optional<qint64> seen) const;

    const AppContext &m_ctx;
    CartonRecompute m_recompute;
};
