#include "issue/notecopies.h"

#include <QtTest>

// Copies of one rendering, copy after copy, each carrying its caption; a single copy is the note
// as it always printed.
class TestNoteCopies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void collate_data();
    void collate();
};

namespace
{

// A note of `pages` pages, each with a caption object and the page number in another.
RenderedDocument noteOf(int pages)
{
    RenderedDocument doc;
    doc.pageSize = QSizeF(241, 140);
    for (int i = 0; i < pages; ++i) {
        RenderedPage page;
        PageItem caption;
        caption.object.name = notecopies::CaptionObject;
        PageItem number;
        number.object.name = QStringLiteral("page");
        number.object.text = QString::number(i + 1);
        page.items << caption << number;
        doc.pages << page;
    }
    return doc;
}

} // namespace

void TestNoteCopies::collate_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("expected"); // per printed page: "caption/page"

    QTest::newRow("one copy prints no caption") << 2 << 1 << QStringList{"存根"} << QStringList{"/1", "/2"};
    QTest::newRow("three copies, collated per note")
        << 2 << 3 << QStringList{} << QStringList{"第一联 存根/1", "第一联 存根/2", "第二联 客户/1",
                                                  "第二联 客户/2", "第三联 回单/1", "第三联 回单/2"};
    QTest::newRow("own captions, a blank one keeps the default")
        << 1 << 3 << QStringList{"白联 存根", "  ", "黄联 回单"}
        << QStringList{"白联 存根/1", "第二联 客户/1", "黄联 回单/1"};
    QTest::newRow("more than six copies print six")
        << 1 << 9 << QStringList{}
        << QStringList{"第一联 存根/1", "第二联 客户/1", "第三联 回单/1", "第四联/1", "第五联/1", "第六联/1"};
    QTest::newRow("no copies at all print one") << 1 << 0 << QStringList{} << QStringList{"/1"};
}

void TestNoteCopies::collate()
{
    QFETCH(int, pages);
    QFETCH(int, copies);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, expected);
    notecopies::Setting setting;
    setting.copies = copies;
    setting.captions = captions;
    // As stored and read back by the format's row.
    const notecopies::Setting stored =
        notecopies::Setting::fromStored(setting.count(), setting.storedCaptions());

    const RenderedDocument doc = notecopies::collate(noteOf(pages), stored);
    QStringList printed;
    for (const RenderedPage &page : doc.pages)
        printed << page.texts(notecopies::CaptionObject).join(QString()) + QLatin1Char('/') +
                       page.texts(QStringLiteral("page")).join(QString());
    QCOMPARE(printed, expected);
    QCOMPARE(doc.pageSize, QSizeF(241, 140));
}

QTEST_GUILESS_MAIN(TestNoteCopies)
#include "tst_notecopies.moc"
