/*
 * Checks the datetext helpers. One pair writes a QDate as the stored ISO text or as the
 * zero-padded 年月日 note date; fromIso reads an ISO text back. Reading takes the date part of a
 * date-and-time text. It yields an invalid QDate for empty text, for a day the calendar lacks and
 * for the note-date form, so a failed read shows as an invalid date.
 */
#include "platform/core/datetext.h"

#include <QtTest>

class TestDateText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedTexts_data();
    void storedTexts();
    void readingAStoredDate_data();
    void readingAStoredDate();
};

void TestDateText::storedTexts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("noteDate");

    QTest::newRow("one-digit month and day") << QDate(2024, 3, 5) << "2024-03-05"
                                             << "2024年03月05日";
    QTest::newRow("last day of a year") << QDate(2024, 12, 31) << "2024-12-31"
                                        << "2024年12月31日";
}

void TestDateText::storedTexts()
{
    QFETCH(QDate, date);
    QFETCH(QString, iso);
    QFETCH(QString, noteDate);
    QCOMPARE(datetext::iso(date), iso);
    QCOMPARE(datetext::noteDate(date), noteDate);
    // Reading the written ISO text gives back the same date, so stored dates survive the round
    // trip.
    QCOMPARE(datetext::fromIso(iso), date);
}

void TestDateText::readingAStoredDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    QTest::newRow("date and time") << "2024-03-05 14:30:00" << QDate(2024, 3, 5);
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("no such day") << "2024-02-30" << QDate();
    QTest::newRow("note-date text") << "2024年03月05日" << QDate();
}

void TestDateText::readingAStoredDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(datetext::fromIso(text), date);
}

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_datetext.moc"
