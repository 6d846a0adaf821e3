/*
 * Checks how the next delivery-note number is worked out from the numbering rule, the counter row
 * in djno and the notes already stored in shd. Helpers write the rule into 销货单位, write the counter
 * and the prefix it last restarted under into djno, and insert dated notes into shd. Each test
 * then calls NoteNumbering's settleNext, takeNumber or check and compares the resulting number and
 * what is left in djno. Numbers are a date or custom prefix followed by a sequence padded to four
 * digits that widens past 9999.
 */
#include "issue/notenumbering.h"
#include "support/testdb.h"

#include <QtTest>

namespace
{

void setRule(TestDb &t, const QString &rule, const QString &custom = QString())
{
    // 月天格式 selects the rule. 自定格式 holds the prefix used by the "自定格式" rule.
    t.exec(QStringLiteral("UPDATE 销货单位 SET 月天格式 = :r, 自定格式 = :c"),
           {{QStringLiteral(":r"), rule}, {QStringLiteral(":c"), custom}});
}

void setCounter(TestDb &t, qint64 counter, const QString &restartedUnder)
{
    // The counter and the prefix it belongs to; a prefix that differs from today's makes the
    // monthly and daily rules restart at 1.
    t.exec(QStringLiteral("UPDATE djno SET 送货单号 = :n, 送货单日期 = :d"),
           {{QStringLiteral(":n"), counter}, {QStringLiteral(":d"), restartedUnder}});
}

// Notes given as "number@yyyy-MM-dd", or just "number" for a note dated today.
void addNotes(TestDb &t, const QStringList &notes)
{
    for (const QString &n : notes) {
        const QStringList parts = n.split(QLatin1Char('@'));
        // A note without '@' takes the context's today, so it counts among today's notes.
        const QString date = parts.size() > 1 ? parts[1] : t.ctx().today().toString(Qt::ISODate);
        t.exec(QStringLiteral("INSERT INTO shd (送货单号, 日期2) VALUES (:n, :d)"),
               {{QStringLiteral(":n"), parts[0]}, {QStringLiteral(":d"), date}});
    }
}

qint64 storedCounter(TestDb &t)
{
    return t.value(QStringLiteral("SELECT 送货单号 FROM djno")).toLongLong();
}

} // namespace

class TestNoteNumbering : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts();
    void numberingStep_data();
    void numberingStep();
    void advanceCountsOnFromTheUsedNumber();
    void numberCheck_data();
    void numberCheck();
};

void TestNoteNumbering::texts()
{
    // The sequence is padded to four digits and widens without being cut: 10000 prints as five
    // digits.
    QCOMPARE(NoteNumbering::sequenceText(7), QStringLiteral("0007"));
    QCOMPARE(NoteNumbering::sequenceText(99), QStringLiteral("0099"));
    QCOMPARE(NoteNumbering::sequenceText(100), QStringLiteral("0100"));
    QCOMPARE(NoteNumbering::sequenceText(9999), QStringLiteral("9999"));
    QCOMPARE(NoteNumbering::sequenceText(10000), QStringLiteral("10000"));
}

void TestNoteNumbering::numberingStep_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("restartedUnder");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("shown"); // empty: no number at all
    QTest::addColumn<qint64>("counterAfter");
    QTest::addColumn<QString>("restartedAfter");

    const QDate march5(2024, 3, 5);
    const QString monthly = QStringLiteral("每月从1开始");
    // The stored 202402 differs from March's 202403, so the counter restarts at 1 and the stored
    // prefix moves to 202403.
    QTest::newRow("new month restarts")
        << monthly << ""
        << "202402" << qint64(57) << QStringList() << march5 << "2024030001" << qint64(1) << "202403";
    // Although dated today, 2024020099 carries the old month's prefix, so it does not steer the
    // new sequence.
    QTest::newRow("new month ignores today's notes") << monthly << ""
                                                     << "202402" << qint64(57) << QStringList{"2024020099"}
                                                     << march5 << "2024030001" << qint64(1) << "202403";
    QTest::newRow("today's notes set the counter")
        << monthly << ""
        << "202403" << qint64(3) << QStringList{"2024030001", "2024030002"} << march5 << "2024030003"
        << qint64(3) << "202403";
    // The shown number is the larger of the counter and today's highest matching sequence plus
    // one. Counter 1 with today's 0001 and 0002 gives 0003, and 3 is stored.
    QTest::newRow("stale counter follows today's notes")
        << monthly << ""
        << "202403" << qint64(1) << QStringList{"2024030001", "2024030002"} << march5 << "2024030003"
        << qint64(3) << "202403";
    // A note dated the day before does not count, even with a higher sequence.
    QTest::newRow("note of another day is ignored")
        << monthly << ""
        << "202403" << qint64(5) << QStringList{"2024030009@2024-03-04"} << march5 << "2024030005"
        << qint64(5) << "202403";
    // The highest of 0001, 0500 and 0002 is 0500, so 0501 is shown and 501 is stored.
    QTest::newRow("H is a text maximum")
        << monthly << ""
        << "202403" << qint64(3) << QStringList{"2024030001", "2024030500", "2024030002"} << march5
        << "2024030501" << qint64(501) << "202403";
    QTest::newRow("day rule restarts next day")
        << QStringLiteral("每天从1开始") << ""
        << "20240305" << qint64(12) << QStringList() << QDate(2024, 3, 6) << "202403060001" << qint64(1)
        << "20240306";
    // Under the monthly rule, the stored prefix 20240305 is kept without a restart and is used as
    // the shown number's prefix.
    QTest::newRow("later stored prefix is kept")
        << monthly << ""
        << "20240305" << qint64(4) << QStringList() << march5 << "202403050004" << qint64(4) << "20240305";
    // An empty stored prefix counts as another period, so the counter restarts.
    QTest::newRow("empty stored prefix restarts")
        << monthly << ""
        << "" << qint64(40) << QStringList() << march5 << "2024030001" << qint64(1) << "202403";
    // The prefix follows April, but the counter and the stored prefix stay as they were.
    QTest::newRow("running never restarts") << QStringLiteral("分月累加") << ""
                                            << "202403" << qint64(128) << QStringList() << QDate(2024, 4, 1)
                                            << "2024040128" << qint64(128) << "202403";
    // The custom prefix is followed by the padded counter. The stored prefix stays empty because
    // this rule does not use it.
    QTest::newRow("custom prefix") << QStringLiteral("自定格式") << "SH-"
                                   << "" << qint64(7) << QStringList() << march5 << "SH-0007" << qint64(7)
                                   << "";
    QTest::newRow("custom prefix after today's note")
        << QStringLiteral("自定格式") << "SH-"
        << "" << qint64(3) << QStringList{"SH-0010"} << march5 << "SH-0011" << qint64(11) << "";
    QTest::newRow("9999") << monthly << ""
                          << "202403" << qint64(9999) << QStringList() << march5 << "2024039999"
                          << qint64(9999) << "202403";
    QTest::newRow("past 9999 more digits")
        << monthly << ""
        << "202403" << qint64(9999) << QStringList{"2024039998", "2024039999"} << march5 << "20240310000"
        << qint64(10000) << "202403";
    // Longer numbers rank first. By text alone, 2024039999 would beat 20240310000, since 9 > 1 at
    // the seventh character, yet the next number comes from 10000.
    QTest::newRow("past 9999 H is the longest")
        << monthly << ""
        << "202403" << qint64(5) << QStringList{"2024039999", "20240310000"} << march5 << "20240310001"
        << qint64(10001) << "202403";
    // Numbers the rule did not make (typed by hand, copied with a typed number) cannot collide
    // with the ones it makes: they neither stop the step nor steer the counter.
    QTest::newRow("hand-typed number of today is left out")
        << QStringLiteral("自定格式") << "SH-"
        << "" << qint64(6) << QStringList{"SH-0005", "SH-手写单号", "SH-0003-补"} << march5 << "SH-0006"
        << qint64(6) << "";
    // Numbers that do not begin with today's prefix are ignored, so counter 2 stands.
    QTest::newRow("other prefix of today is left out")
        << monthly << ""
        << "202403" << qint64(2) << QStringList{"2024030001", "A1-2024030099", "X9999"} << march5
        << "2024030002" << qint64(2) << "202403";
    QTest::newRow("only foreign numbers today")
        << monthly << ""
        << "202403" << qint64(7) << QStringList{"手写1"} << march5 << "2024030007" << qint64(7) << "202403";
    // An empty rule yields no number and leaves djno untouched.
    QTest::newRow("unknown rule shows nothing")
        << ""
        << ""
        << "202401" << qint64(8) << QStringList{"2024030001"} << march5 << "" << qint64(8) << "202401";
}

void TestNoteNumbering::numberingStep()
{
    QFETCH(QString, rule);
    QFETCH(QString, custom);
    QFETCH(QString, restartedUnder);
    QFETCH(qint64, counter);
    QFETCH(QStringList, notes);
    QFETCH(QDate, today);
    QFETCH(QString, shown);
    QFETCH(qint64, counterAfter);
    QFETCH(QString, restartedAfter);

    TestDb t;
    // Today is fixed so that the date prefixes and "today's notes" are known for each row.
    t.setNow(QDateTime(today, QTime(9, 0)));
    setRule(t, rule, custom);
    setCounter(t, counter, restartedUnder);
    addNotes(t, notes);

    // The result holds an optional number that is empty under an unknown rule; ok() here only
    // tells whether the step worked.
    const auto next = NoteNumbering(t.ctx()).settleNext();
    QVERIFY2(next.ok(), qPrintable(next.error()));
    QCOMPARE(next.value().value_or(QString()), shown);
    QCOMPARE(next.value().has_value(), !shown.isEmpty());
    // settleNext writes the settled counter and prefix back to djno.
    QCOMPARE(storedCounter(t), counterAfter);
    QCOMPARE(t.value(QStringLiteral("SELECT 送货单日期 FROM djno")).toString(), restartedAfter);
}

void TestNoteNumbering::advanceCountsOnFromTheUsedNumber()
{
    TestDb t;
    setCounter(t, 3, QStringLiteral("202403"));
    // One instance serves both takes, and the second still sees the note inserted in between.
    const NoteNumbering numbering(t.ctx());
    // A note dated another day does not steer the counter: it simply moves on by one.
    addNotes(t, {QStringLiteral("2024030003@2024-03-06")});
    auto next = numbering.takeNumber();
    QVERIFY(next.ok());
    // From counter 3, takeNumber hands out 0004 and stores 4.
    QCOMPARE(next.value().value(), QStringLiteral("2024030004"));
    QCOMPARE(storedCounter(t), qint64(4));

    // Today's highest note wins over the counter.
    addNotes(t, {QStringLiteral("2024030009")});
    next = numbering.takeNumber();
    // Today's 0009 outranks counter 4, so 0010 is handed out and 10 stored.
    QCOMPARE(next.value().value(), QStringLiteral("2024030010"));
    QCOMPARE(storedCounter(t), qint64(10));
}

void TestNoteNumbering::numberCheck_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // empty: refused

    const QString monthly = QStringLiteral("每月从1开始");
    QTest::newRow("sequence follows counter") << monthly << "" << qint64(7) << "2024030007"
                                              << "2024030007";
    // The typed prefix is kept and the sequence follows the counter: SH-0007 with counter 9 gives
    // SH-0009.
    QTest::newRow("counter moved on") << QStringLiteral("自定格式") << "SH-" << qint64(9) << "SH-0007"
                                      << "SH-0009";
    QTest::newRow("prefix changed by hand") << monthly << "" << qint64(3) << "A1-2024030003"
                                            << "A1-2024030003";
    // A hand-changed prefix such as A1- is kept; only the sequence follows the counter.
    QTest::newRow("prefix changed by hand, old sequence") << monthly << "" << qint64(4) << "A1-2024030003"
                                                          << "A1-2024030004";
    QTest::newRow("short number equal") << monthly << "" << qint64(17) << "17"
                                        << "17";
    // A number shorter than four digits is kept as typed when it equals the counter; otherwise it
    // is replaced by the padded counter, 0018.
    QTest::newRow("short number differs") << monthly << "" << qint64(18) << "17"
                                          << "0018";
    QTest::newRow("sequence not a number") << monthly << "" << qint64(3) << "2024-ABCD"
                                           << "";
    // Both a non-numeric sequence and an empty number are refused with a text containing 不是数字.
    QTest::newRow("empty") << monthly << "" << qint64(3) << ""
                           << "";
    // The sequence widens: 2024039999 with counter 10000 becomes 20240310000.
    QTest::newRow("into five digits") << monthly << "" << qint64(10000) << "2024039999"
                                      << "20240310000";
    QTest::newRow("five digits equal") << monthly << "" << qint64(10000) << "20240310000"
                                       << "20240310000";
    QTest::newRow("five digits on") << monthly << "" << qint64(10001) << "20240310000"
                                    << "20240310001";
}

void TestNoteNumbering::numberCheck()
{
    QFETCH(QString, rule);
    QFETCH(QString, custom);
    QFETCH(qint64, counter);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    TestDb t;
    setRule(t, rule, custom);
    setCounter(t, counter, QStringLiteral("202403"));
    // check returns the number to store together with the counter it matched.
    const auto checked = NoteNumbering(t.ctx()).check(shown);
    if (stored.isEmpty()) {
        QVERIFY(!checked.ok());
        QVERIFY(checked.error().contains(QStringLiteral("不是数字")));
    } else {
        QVERIFY2(checked.ok(), qPrintable(checked.error()));
        QCOMPARE(checked.value().number, stored);
        QCOMPARE(checked.value().counter, counter);
    }
    // In every row, check leaves the stored counter as it found it.
    QCOMPARE(storedCounter(t), counter);
}

QTEST_GUILESS_MAIN(TestNoteNumbering)
#include "tst_notenumbering.moc"
