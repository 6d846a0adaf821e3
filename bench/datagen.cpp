/*
 * Builds an SQLite file of delivery notes, their lines, a customer tree and a product list once
 * for each size and schema version, and later runs get the cached path. recordsDatabase reuses a
 * file of the exact name. Failing that, it tries upgradedCopy, which copies the newest file of an
 * older schema version and lets Database::open migrate it, and only then generates the data with
 * fill. fill draws everything from one QRandomGenerator with a fixed seed. Both the upgrade and
 * the generation work on a ".building" name that is renamed only on success.
 */
#include "datagen.h"

#include "store/database.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace datagen
{
namespace
{

// Every city here is two characters, which fillMasterData relies on when it takes name.left(2) of
// a customer name as its city.
const QStringList Cities{"深圳", "东莞", "广州", "佛山", "惠州", "中山", "江门", "珠海"};
const QStringList Words{"宏达", "鑫源", "华美", "永盛", "金利", "恒通", "嘉华", "利丰", "新辉", "富强",
                        "盛世", "兴业", "天成", "汇丰", "联合", "大众", "明珠", "长江", "海天", "锦程"};
const QStringList Trades{"包装", "电子", "五金", "塑胶", "家具", "食品", "玩具", "灯饰"};
const QStringList Roads{"人民路", "建设路", "工业大道", "新城路", "科技园路", "沿江路"};
const QStringList Users{"管理员", "小王", "小李", "陈会计"};
const QStringList Sales{"张三", "李四", "王五", ""};
const QStringList Plates{"粤B12345", "粤S88888", "粤A66601", "自提"};
const QStringList Invoices{"不开票", "普通发票", "增值税发票"};
const QStringList Shipping{"送货上门", "客户自提", "物流托运"};
const QStringList Payments{"现金", "月结", "银行转账"};
// Four of the eight entries are empty, so about half the notes carry no remark.
const QStringList Remarks{"", "", "", "", "加急", "下午送到", "货到付款", "请核对数量"};
const QStringList Goods{"纸箱", "彩盒", "卡板", "隔板", "天地盒", "飞机盒"};
const QStringList Grades{"A=A", "B=B", "K=K", "AB楞", "BC楞"};

// Customers is how many names are drawn before duplicates are dropped, so the customer table may
// end up with fewer rows. Products is the exact product count, and the product codes on note lines
// are drawn from the same range.
constexpr int Customers = 20000;
constexpr int Products = 50000;

// Status weights: most notes are long done, a few are still waiting to be printed.
QString statusFor(quint32 r)
{
    static const QStringList s{"已收款", "已收款", "已收款", "已签回", "已签回", "已过账",
                               "已打印", "已打印", "未打印", "已作废", "外发单"};
    // r % 11 over the eleven entries weights each status by how often it repeats: 3 in 11 notes
    // get 已收款, 2 in 11 each get 已签回 and 已打印, and 1 in 11 each get the other four.
    return s[r % s.size()];
}

template <typename T> const T &pick(const QList<T> &list, QRandomGenerator &rng)
{
    // bounded(n) returns a value in [0, n), so the list must not be empty. An empty-string entry
    // is still a valid pick.
    return list[int(rng.bounded(quint32(list.size())))];
}

bool fail(QSqlDatabase &db, const QString &what, const QSqlQuery &q)
{
    // Rolls back the open transaction and returns false, so each caller can end with `return
    // fail(...)` and leave no partial rows.
    qWarning().noquote() << "datagen:" << what << q.lastError().text();
    db.rollback();
    return false;
}

// The customer tree (a group per city, the customers under it) and the product list.
bool fillMasterData(QSqlDatabase &db, const QStringList &customers, QRandomGenerator &rng)
{
    QSqlQuery group(db);
    group.prepare(QStringLiteral("INSERT INTO cust (FatherId, 客户名称) VALUES (0, ?)"));
    QHash<QString, QVariant> groupIds;
    for (const QString &city : Cities) {
        group.addBindValue(QString(city + QStringLiteral("客户")));
        if (!group.exec())
            return fail(db, QStringLiteral("customer group"), group);
        // Each group's row id is kept by city, so every customer inserted below can be filed under
        // its city's group as FatherId.
        groupIds.insert(city, group.lastInsertId());
    }
    QSqlQuery customer(db);
    customer.prepare(QStringLiteral("INSERT INTO cust (FatherId, 客户名称, 客户编号, 送货地址, 联系电话) "
                                    "VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < customers.size(); ++i) {
        const QString &name = customers[i];
        customer.addBindValue(groupIds.value(name.left(2)));
        customer.addBindValue(name);
        // The index padded to five digits: index 7 gives K00007.
        customer.addBindValue(QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
        customer.addBindValue(QString(name.left(2) + pick(Roads, rng) +
                                      QString::number(1 + rng.bounded(300)) + QStringLiteral("号")));
        customer.addBindValue(QStringLiteral("0769-%1").arg(20000000 + i));
        if (!customer.exec())
            return fail(db, QStringLiteral("customer"), customer);
    }
    QSqlQuery product(db);
    product.prepare(QStringLiteral("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 售价, 库存) "
                                   "VALUES (?, ?, ?, '个', ?, ?)"));
    for (int i = 0; i < Products; ++i) {
        product.addBindValue(QStringLiteral("ZX%1").arg(i, 5, 10, QLatin1Char('0')));
        product.addBindValue(pick(Goods, rng));
        product.addBindValue(pick(Grades, rng));
        // Prices run from 1.00 to 9.99: bounded(900) gives 0..899, plus 100, divided by 100.
        product.addBindValue((100 + rng.bounded(900)) / 100.0);
        product.addBindValue(double(rng.bounded(10000)));
        if (!product.exec())
            return fail(db, QStringLiteral("product"), product);
    }
    return true;
}

bool fill(QSqlDatabase &db, const Sizes &sizes)
{
    // With a fixed seed, two builds of the same sizes produce the same rows, so timings from
    // different runs are taken on the same data.
    QRandomGenerator rng(20240305);
    QStringList customers;
    for (int i = 0; i < Customers; ++i)
        customers << pick(Cities, rng) + pick(Words, rng) + pick(Trades, rng) + QStringLiteral("有限公司") +
                         (i >= 1280 ? QString::number(i) : QString());
    customers.removeDuplicates();

    QSqlQuery pragma(db);
    // Turning journaling and syncing off makes the bulk insert fast. A crash can then leave a
    // broken file, but the file is still under its ".building" name and is removed on the next
    // attempt.
    pragma.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
    pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    pragma.exec(QStringLiteral("PRAGMA cache_size = -400000"));
    // One transaction covers the whole fill; without it every insert would be committed on its
    // own.
    if (!db.transaction())
        return false;
    if (!fillMasterData(db, customers, rng))
        return false;

    QSqlQuery note(db);
    note.prepare(QStringLiteral("INSERT INTO shd (送货单号, 日期, 日期2, 客户名称, 客户编号, 送货地址, "
                                "联系电话, 送货车牌, 开票方式, 发货方式, "
                                "收款方式, 业务员, 备注, 录入人员, 录入时间, 总金额, 大写金额, 已收金额, "
                                "欠款金额, 状态, 签回人员, 签回时间) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery line(db);
    line.prepare(QStringLiteral(
        "INSERT INTO shdsp (id, 送货单号, 客户名称, 商品编号, 名称, 规格型号, 单位, 数量, 售价, "
        "金额, 长, 宽, 高) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    const QDate first(2015, 1, 1);
    const int days = int(first.daysTo(QDate(2024, 12, 31)));
    int seq = 0;
    QString month;
    qint64 lineId = 0;
    qint64 linesLeft = sizes.lines;
    for (int i = 0; i < sizes.notes; ++i) {
        // Notes are spread evenly and in date order over the ten years. With 1000000 notes and
        // 3652 days, note 500000 falls 1826 days after the first date.
        const QDate date = first.addDays(qint64(i) * days / sizes.notes);
        const QString m = date.toString(QStringLiteral("yyyyMM"));
        if (m != month) {
            month = m;
            seq = 0;
        }
        // A note number is the month followed by a sequence that restarts each month: the third
        // note of March 2015 is 2015030003.
        const QString number = m + QStringLiteral("%1").arg(++seq, 4, 10, QLatin1Char('0'));
        const int c = int(rng.bounded(quint32(customers.size())));
        const QString customer = customers[c];
        const QString status = statusFor(rng.generate());
        const bool signedBack = status != QStringLiteral("未打印") && status != QStringLiteral("已打印");

        // Lines of this note: the rest spread evenly over the notes still to come.
        const int notesLeft = sizes.notes - i;
        // Each note gets linesLeft / notesLeft lines, plus one with probability (linesLeft %
        // notesLeft) / notesLeft. At the last note notesLeft is 1 and the remainder is 0, so it
        // takes exactly what is left and the total equals sizes.lines. With 7 lines over 3 notes,
        // the first note gets 3 lines when bounded(3) draws 0 and 2 lines otherwise.
        const int count =
            int(linesLeft / notesLeft) + (rng.bounded(quint32(notesLeft)) < linesLeft % notesLeft ? 1 : 0);
        // The lines are inserted before their note because the note's total is the sum of its
        // lines' amounts.
        double total = 0;
        for (int k = 0; k < count; ++k) {
            const double qty = 50 + rng.bounded(2000);
            const double price = (100 + rng.bounded(900)) / 100.0;
            const double amount = qty * price;
            total += amount;
            line.addBindValue(int(++lineId));
            line.addBindValue(number);
            line.addBindValue(customer);
            line.addBindValue(
                QStringLiteral("ZX%1").arg(rng.bounded(quint32(Products)), 5, 10, QLatin1Char('0')));
            line.addBindValue(pick(Goods, rng));
            line.addBindValue(pick(Grades, rng));
            line.addBindValue(QStringLiteral("个"));
            line.addBindValue(qty);
            line.addBindValue(price);
            line.addBindValue(amount);
            line.addBindValue(double(20 + rng.bounded(60)));
            line.addBindValue(double(20 + rng.bounded(40)));
            line.addBindValue(double(10 + rng.bounded(40)));
            if (!line.exec())
                return fail(db, QStringLiteral("line"), line);
        }
        linesLeft -= count;

        // A paid note records the total as received and leaves the amount owed null; every other
        // status does the reverse.
        const bool paid = status == QStringLiteral("已收款");
        note.addBindValue(number);
        note.addBindValue(date.toString(QStringLiteral("yyyy年MM月dd日")));
        note.addBindValue(date.toString(Qt::ISODate));
        note.addBindValue(customer);
        note.addBindValue(QStringLiteral("K%1").arg(c, 4, 10, QLatin1Char('0')));
        note.addBindValue(QString(pick(Cities, rng) + pick(Roads, rng) +
                                  QString::number(1 + rng.bounded(300)) + QStringLiteral("号")));
        note.addBindValue(QStringLiteral("13%1").arg(rng.bounded(1000000000u), 9, 10, QLatin1Char('0')));
        note.addBindValue(pick(Plates, rng));
        note.addBindValue(pick(Invoices, rng));
        note.addBindValue(pick(Shipping, rng));
        note.addBindValue(pick(Payments, rng));
        note.addBindValue(pick(Sales, rng));
        note.addBindValue(pick(Remarks, rng));
        note.addBindValue(pick(Users, rng));
        note.addBindValue(QString(date.toString(Qt::ISODate) + QStringLiteral(" 09:30:00")));
        note.addBindValue(total);
        note.addBindValue(QStringLiteral("人民币"));
        note.addBindValue(paid ? QVariant(total) : QVariant());
        note.addBindValue(paid ? QVariant() : QVariant(total));
        note.addBindValue(status);
        note.addBindValue(signedBack ? pick(Users, rng) : QString());
        note.addBindValue(signedBack ? date.toString(Qt::ISODate) + QStringLiteral(" 17:00:00") : QString());
        if (!note.exec())
            return fail(db, QStringLiteral("note"), note);
    }
    // A failed commit returns false without a rollback; recordsDatabase then removes the
    // ".building" file.
    if (!db.commit())
        return false;
    // ANALYZE runs after the commit so that SQLite's planner has statistics on the full tables
    // when the benchmarks query them.
    pragma.exec(QStringLiteral("ANALYZE"));
    return true;
}

// The newest file of the same sizes made under an older schema version, if there is one.
QString olderFile(const QString &dir, const Sizes &sizes)
{
    // The loop counts down from the version just below the current one, so the first file it finds
    // is the newest older one; versions below 1 are not tried.
    for (int version = Database::knownVersion() - 1; version >= 1; --version) {
        const QString older = QStringLiteral("%1/trfp_bench_g2_%2n_%3l_v%4.db")
                                  .arg(dir)
                                  .arg(sizes.notes)
                                  .arg(sizes.lines)
                                  .arg(version);
        if (QFileInfo::exists(older))
            return older;
    }
    return {};
}

// Generating a million notes takes long; a file of an older version holds the same data and only
// lacks the newer migrations. It is copied (the older file stays as it is, for the branches that
// still read it) and the copy is upgraded by opening it. Empty when there is no such file or the
// upgrade failed.
QString upgradedCopy(const QString &dir, const Sizes &sizes, const QString &path)
{
    const QString older = olderFile(dir, sizes);
    if (older.isEmpty())
        return {};
    QElapsedTimer timer;
    timer.start();
    // The copy is made under the ".building" name, so a failed or interrupted upgrade never leaves
    // a file at `path`.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    if (!QFile::copy(older, building)) {
        qWarning().noquote() << "datagen: cannot copy" << older << "to" << building;
        QFile::remove(building);
        return {};
    }
    const QString connection = QStringLiteral("datagen");
    // Opening runs the migrations on the copy. The connection is closed at once, whatever the
    // outcome, so the name "datagen" is free again and the file is released before the rename.
    const Status opened = Database::open(building, connection);
    Database::close(connection);
    // The rename happens only after a successful open, so `path` never holds a half-migrated file.
    if (!opened || !QFile::rename(building, path)) {
        qWarning().noquote() << "datagen: upgrading a copy of" << older << "failed:" << opened.error();
        QFile::remove(building);
        return {};
    }
    qInfo().noquote() << QStringLiteral("datagen: %1 upgraded to version %2 in %3 s -> %4")
                             .arg(older)
                             .arg(Database::knownVersion())
                             .arg(timer.elapsed() / 1000.0)
                             .arg(path);
    return path;
}

} // namespace

QString recordsDatabase(const Sizes &sizes, const QString &cacheDir)
{
    // TRFP_BENCH_DIR, when set, overrides the cacheDir argument.
    const QString dir =
        qEnvironmentVariableIsEmpty("TRFP_BENCH_DIR") ? cacheDir : qEnvironmentVariable("TRFP_BENCH_DIR");
    QDir().mkpath(dir);
    // "g2": customers and products in their own tables; a file of an older generator is not reused.
    const QString path = QStringLiteral("%1/trfp_bench_g2_%2n_%3l_v%4.db")
                             .arg(dir)
                             .arg(sizes.notes)
                             .arg(sizes.lines)
                             .arg(Database::knownVersion());
    // A file with the exact sizes and the current version is reused without its contents being
    // checked.
    if (QFileInfo::exists(path))
        return path;
    if (const QString upgraded = upgradedCopy(dir, sizes, path); !upgraded.isEmpty())
        return upgraded;

    // Built under a temporary name, so that an interrupted run leaves no half-filled cache.
    const QString building = path + QStringLiteral(".building");
    // A ".building" file left by an interrupted earlier run is removed before the fill starts.
    QFile::remove(building);
    QElapsedTimer timer;
    timer.start();
    const QString connection = QStringLiteral("datagen");
    bool ok = false;
    if (Status s = Database::open(building, connection); !s) {
        qWarning().noquote() << "datagen:" << s.error();
    } else {
        QSqlDatabase db = QSqlDatabase::database(connection);
        ok = fill(db, sizes);
    }
    // The connection is closed on both branches, so the connection name is free for the next call
    // and the file is closed before it is renamed.
    Database::close(connection);
    // A failure to open, to fill or to rename all end the same way: the half-built file is removed
    // and an empty path is returned.
    if (!ok || !QFile::rename(building, path)) {
        QFile::remove(building);
        return {};
    }
    qInfo().noquote() << QStringLiteral("datagen: %1 notes, %2 lines in %3 s -> %4")
                             .arg(sizes.notes)
                             .arg(sizes.lines)
                             .arg(timer.elapsed() / 1000.0)
                             .arg(path);
    return path;
}

} // namespace datagen
