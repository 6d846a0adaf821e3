#include "app/datadir.h"
#include "issue/notepdfexport.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreservice.h"
#include "maintenance/servercopy.h"
#include "platform/ui/buttonenterfilter.h"
#include "platform/ui/focusframestyle.h"
#include "platform/ui/qtmessenger.h"
#include "platform/ui/qttranslations.h"
#include "shell/databasechoice.h"
#include "shell/mainwindow.h"
#include "shell/producttitle.h"
#include "shell/serverdialog.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSqlDatabase>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>
#include <optional>

namespace
{

bool hasOption(int argc, char **argv, const char *option)
{
    const size_t n = std::strlen(option);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option, n) == 0)
            return true;
    return false;
}

// Whether the command line asks for a PDF export or a backup, read before the application exists:
// neither needs a screen, and without a display they run on the offscreen platform.
bool headlessRequested(int argc, char **argv)
{
    for (const char *o : {"--export-note", "-export-note", "--export-notes", "-export-notes", "--backup",
                          "-backup", "--copy-to-server", "-copy-to-server"})
        if (hasOption(argc, argv, o))
            return true;
    return false;
}

// Help and version texts need no screen either.
bool textOnly(int argc, char **argv)
{
    for (const char *o : {"--help", "-h", "--version", "-v", "--help-all"})
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], o) == 0)
                return true;
    return false;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

// A working file that cannot be opened leaves the program nothing to show, not even its restore
// window: offer the restore here, from the newest backup in the backup folders.
bool restoreAtStart(AppContext &ctx, const QString &why)
{
    const QString newest = BackupService::newestBackup(ctx.dataDir);
    if (newest.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("错误提示"), why);
        return false;
    }
    if (QMessageBox::question(nullptr, QStringLiteral("错误提示"),
                              why + QStringLiteral("\n\n是否从备份恢复数据？")) != QMessageBox::Yes)
        return false;
    const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("数据恢复"), newest);
    if (file.isEmpty())
        return false;
    const auto restored = RestoreService(ctx).restoreFrom(file);
    if (!restored) {
        QMessageBox::critical(nullptr, QStringLiteral("错误提示"), restored.error());
        return false;
    }
    QMessageBox::information(nullptr, QStringLiteral("信息"), QStringLiteral("数据恢复完毕!"));
    return true;
}

// Connects to the server; when it wants a password that neither libpq's password file nor
// PGPASSWORD gave, a window asks for it (never stored). Without a window, the failure is reported.
Status openServer(ServerAddress address, const QString &connectionName, bool mayAsk)
{
    for (;;) {
        Status s = Database::open(address, connectionName);
        if (s || !mayAsk || !Database::needsPassword(s.error()))
            return s;
        bool ok = false;
        const QString password = QInputDialog::getText(
            nullptr, QStringLiteral("连接数据库服务器"),
            QStringLiteral("请输入数据库用户 %1 在服务器 %2 上的密码：").arg(address.user, address.shown()),
            QLineEdit::Password, QString(), &ok);
        if (!ok)
            return s;
        address.password = password;
    }
}

// `--copy-to-server`: the data folder's file into an empty database on the server, in one
// transaction on the server, with the rows of every table counted on both sides.
int copyFileToServer(const QString &path, const QString &url)
{
    auto address = ServerAddress::parse(url);
    if (!address)
        return fail(address.error());
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(path)));
    const QString source = QStringLiteral("copy-source");
    const QString target = QStringLiteral("copy-target");
    if (Status s = Database::open(path, source); !s)
        return fail(s.error());
    if (Status s = Database::open(address.value(), target); !s) {
        Database::close(source);
        return fail(
            Database::needsPassword(s.error())
                ? s.error() +
                      QStringLiteral("\n请用 libpq 的密码文件（~/.pgpass）或环境变量 PGPASSWORD 提供密码。")
                : s.error());
    }
    std::printf("%s\n", QStringLiteral("正在把 %1 复制到服务器 %2 …")
                            .arg(QDir::toNativeSeparators(path), address.value().shown())
                            .toLocal8Bit()
                            .constData());
    auto copied = servercopy::copy(
        QSqlDatabase::database(source, false), QSqlDatabase::database(target, false),
        [](const servercopy::TableCount &c) {
            std::printf("  %s: %lld\n", c.table.toLocal8Bit().constData(), static_cast<long long>(c.rows));
            std::fflush(stdout);
        });
    Database::close(target);
    Database::close(source);
    if (!copied)
        return fail(copied.error());
    qint64 rows = 0;
    for (const auto &c : copied.value())
        rows += c.rows;
    std::printf("%s\n", QStringLiteral("复制完毕：%1 个表，共 %2 行，两边的行数一致。")
                            .arg(copied.value().size())
                            .arg(rows)
                            .toLocal8Bit()
                            .constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool headless = headlessRequested(argc, argv);
    if ((headless || textOnly(argc, argv)) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setStyle(new FocusFrameStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setOrganizationName(QStringLiteral("trfp"));
    QApplication::setApplicationName(QStringLiteral("trfp"));
    QApplication::setApplicationDisplayName(productTitle());
    QApplication::setApplicationVersion(productVersion());
    QFont font(QStringLiteral("Noto Sans CJK SC"), 10);
    QApplication::setFont(font);
    ui::installQtTranslations(app);
    // Boxes the clerk cannot type into look so.
    app.setStyleSheet(
        QStringLiteral("QLineEdit[readOnly=\"true\"] { background: #eef0f3; color: #303030; }"));

    QCommandLineParser parser;
    parser.setApplicationDescription(productTitle());
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption dataDir(QStringLiteral("data-dir"),
                               QStringLiteral("数据文件夹（trfp.db 所在的文件夹）"), QStringLiteral("DIR"));
    parser.addOption(dataDir);
    QCommandLineOption exportNote(
        QStringLiteral("export-note"),
        QStringLiteral("把这张送货单打印到 PDF 文件后退出（不显示窗口，不改库存和状态）"),
        QStringLiteral("NUMBER"));
    QCommandLineOption format(QStringLiteral("format"),
                              QStringLiteral("打印格式名称（默认为系统设置的默认格式）"),
                              QStringLiteral("NAME"));
    QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("PDF 文件"), QStringLiteral("FILE"));
    QCommandLineOption exportNotes(
        QStringLiteral("export-notes"),
        QStringLiteral("把单号从 FROM 到 TO 的送货单依次打印到一个 PDF 文件后退出（作废的不打；不显示窗口，"
                       "不改库存和状态）"),
        QStringLiteral("FROM..TO"));
    parser.addOption(exportNote);
    parser.addOption(exportNotes);
    parser.addOption(format);
    parser.addOption(pdf);
    QCommandLineOption backup(
        QStringLiteral("backup"),
        QStringLiteral("把数据库备份到这个文件夹（文件名 trfp.db，经检查后替换原有的备份）后退出"),
        QStringLiteral("FOLDER"));
    parser.addOption(backup);
    QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("使用 PostgreSQL 数据库服务器上的数据库（多人同时开单），地址如 "
                       "postgresql://用户名@主机:端口/数据库名；密码取自 libpq 的密码文件或 PGPASSWORD，"
                       "没有时程序会询问"),
        QStringLiteral("URL"));
    parser.addOption(server);
    QCommandLineOption copyToServer(
        QStringLiteral("copy-to-server"),
        QStringLiteral("把数据文件夹中的数据库整个复制到服务器上一个空的数据库（地址同 --server）后退出"),
        QStringLiteral("URL"));
    parser.addOption(copyToServer);
    parser.process(app);

    std::optional<ServerAddress> serverAddress;
    if (parser.isSet(server)) {
        auto parsed = ServerAddress::parse(parser.value(server));
        if (!parsed)
            return fail(parsed.error());
        serverAddress = parsed.value();
    }
    // The database of this run: the server when one is named, else the file in the data folder.
    const auto openDatabase = [&](AppContext &ctx, const QString &path, bool mayAsk) -> Status {
        if (serverAddress)
            return openServer(*serverAddress, ctx.connectionName, mayAsk);
        return Database::open(path, ctx.connectionName);
    };

    AppContext ctx;
    ctx.connectionName = QStringLiteral("cnn");
    ctx.dataDir = resolveDataDir(parser.value(dataDir));
    const QString path = QDir(ctx.dataDir).filePath(QString::fromLatin1(Database::FileName));

    if (parser.isSet(backup)) {
        if (parser.value(backup).isEmpty())
            return fail(QStringLiteral("数据备份保存路径不能为空!"));
        if (!serverAddress && !QFileInfo::exists(path))
            return fail(QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(path)));
        if (Status s = openDatabase(ctx, path, false); !s)
            return fail(s.error());
        const Status s = BackupService(ctx).backupTo(parser.value(backup));
        Database::close(ctx.connectionName);
        if (!s)
            return fail(s.error());
        std::printf("%s\n", QStringLiteral("数据备份完毕!").toLocal8Bit().constData());
        return 0;
    }

    if (parser.isSet(copyToServer))
        return copyFileToServer(path, parser.value(copyToServer));

    if (parser.isSet(exportNotes)) {
        const QStringList range = parser.value(exportNotes).split(QStringLiteral(".."));
        if (range.size() != 2 || range[0].trimmed().isEmpty() || range[1].trimmed().isEmpty())
            return fail(
                QStringLiteral("--export-notes 的写法是 起始单号..结束单号，例如 2024030001..2024030050。"));
        if (parser.isSet(exportNote))
            return fail(QStringLiteral("--export-note 和 --export-notes 只能用一个。"));
        if (parser.value(pdf).isEmpty())
            return fail(QStringLiteral("请用 --pdf 指定要写入的 PDF 文件。"));
        if (!serverAddress && !QFileInfo::exists(path))
            return fail(QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(path)));
        if (Status s = openDatabase(ctx, path, false); !s)
            return fail(s.error());
        const Result<NotesExport> done = exportStoredNotesPdf(ctx, range[0].trimmed(), range[1].trimmed(),
                                                              parser.value(format), parser.value(pdf));
        Database::close(ctx.connectionName);
        if (!done)
            return fail(done.error());
        std::printf("%s\n", QStringLiteral("已导出 %1 张，跳过作废 %2 张")
                                .arg(done.value().exported)
                                .arg(done.value().skippedVoid)
                                .toLocal8Bit()
                                .constData());
        return 0;
    }

    if (parser.isSet(exportNote) || parser.isSet(pdf) || parser.isSet(format)) {
        if (!parser.isSet(exportNote) || parser.value(exportNote).isEmpty())
            return fail(QStringLiteral("请用 --export-note 指定要导出的送货单号。"));
        if (parser.value(pdf).isEmpty())
            return fail(QStringLiteral("请用 --pdf 指定要写入的 PDF 文件。"));
        if (!serverAddress && !QFileInfo::exists(path))
            return fail(QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(path)));
        if (Status s = openDatabase(ctx, path, false); !s)
            return fail(s.error());
        const Status s =
            exportStoredNotePdf(ctx, parser.value(exportNote), parser.value(format), parser.value(pdf));
        Database::close(ctx.connectionName);
        if (!s)
            return fail(s.error());
        return 0;
    }

    QtMessenger messenger;
    ctx.setMessenger(messenger);
    ButtonEnterFilter enterPressesButtons;
    app.installEventFilter(&enterPressesButtons);
    // The database of this start: the command line's server wins over the one remembered from
    // the login window; neither means the file in the data folder.
    QSettings settings;
    DatabaseChoice choice = DatabaseChoice::remembered(settings);
    if (serverAddress)
        choice.server = serverAddress;
    const PasswordAsker askPassword = [](const QString &address) -> std::optional<QString> {
        bool ok = false;
        const QString password = QInputDialog::getText(
            nullptr, QStringLiteral("连接数据库服务器"),
            QStringLiteral("请输入数据库 %1 的密码：").arg(address), QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return password;
    };
    for (;;) {
        if (Status s = connectDatabase(ctx, choice, askPassword); !s) {
            if (!choice.server) {
                if (!restoreAtStart(ctx, s.error()))
                    return 1;
            } else {
                // A server that cannot be reached leaves the choice to the user: another server,
                // the file, or quit.
                QMessageBox::critical(nullptr, QStringLiteral("错误提示"), s.error());
                ServerDialog again(ctx, choice);
                if (again.exec() != QDialog::Accepted)
                    return 1;
                choice = again.choice().value();
                choice.remember(settings);
                continue;
            }
        }
        std::optional<DatabaseChoice> next;
        int rc = 0;
        {
            MainWindow mainWindow(ctx);
            if (mainWindow.start())
                rc = app.exec();
            next = mainWindow.reconnectTo();
        }
        Database::close(ctx.connectionName);
        if (!next)
            return rc;
        // The choice of the login window: remembered for the next start, used for this one now.
        choice = *next;
        choice.remember(settings);
    }
}
