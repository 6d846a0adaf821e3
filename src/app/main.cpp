/*
 * Reads the command line and either does one job without a window and exits, or runs the windowed
 * program until the clerk quits. The jobs are checked in a fixed order: --prepare-server,
 * --backup, --copy-to-server, --export-notes, --statements, then --export-note, and the first one
 * set decides. Each job opens the database, does its work, closes the connection and returns an
 * exit code; failures go to stderr through fail and return 1. The windowed path is a loop: it
 * connects to the chosen file or server, runs MainWindow with a ChangeWatch, ends the clerk's
 * session, runs a backup requested at close, and starts over when the window asks to reconnect to
 * another database.
 */
#include "app/datadir.h"
#include "issue/notepdfexport.h"
#include "maintenance/backupservice.h"
#include "maintenance/closingbackup.h"
#include "maintenance/restoreservice.h"
#include "maintenance/servercopy.h"
#include "maintenance/serverdump.h"
#include "maintenance/serversetup.h"
#include "platform/core/memoryarenas.h"
#include "platform/core/systemerror.h"
#include "platform/core/terminal.h"
#include "platform/ui/buttonenterfilter.h"
#include "platform/ui/focusframestyle.h"
#include "platform/ui/qtmessenger.h"
#include "platform/ui/qttranslations.h"
#include "shell/databasechoice.h"
#include "shell/mainwindow.h"
#include "shell/producttitle.h"
#include "shell/serverdialog.h"
#include "statistics/statementbatch.h"
#include "store/appcontext.h"
#include "store/changewatch.h"
#include "store/clerkscratch.h"
#include "store/database.h"
#include "store/serverfailure.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSqlDatabase>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace
{

bool hasOption(int argc, char **argv, const char *option)
{
    // The match is on a prefix, so "--backup=/srv/b" counts as "--backup" and "--export-notes"
    // also matches "--export-note". argv[0] is skipped.
    const size_t n = std::strlen(option);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option, n) == 0)
            return true;
    return false;
}

// Whether the command line asks for a PDF export, statements or a backup, read before the application exists:
// neither needs a screen, and without a display they run on the offscreen platform.
bool headlessRequested(int argc, char **argv)
{
    // Each option is listed with both one and two dashes, so either spelling is caught before
    // QCommandLineParser runs.
    for (const char *o : {"--export-note", "-export-note", "--export-notes", "-export-notes", "--statements",
                          "-statements", "--backup", "-backup", "--copy-to-server", "-copy-to-server",
                          "--prepare-server", "-prepare-server"})
        if (hasOption(argc, argv, o))
            return true;
    return false;
}

// Help and version texts need no screen either.
bool textOnly(int argc, char **argv)
{
    // Unlike hasOption, this matches whole arguments only.
    for (const char *o : {"--help", "-h", "--version", "-v", "--help-all"})
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], o) == 0)
                return true;
    return false;
}

int fail(const QString &message)
{
    // The message is split into a text and optional details; both go to stderr in the local
    // encoding, with the details on a line of their own.
    const systemerror::Shown shown = systemerror::shown(message);
    std::fprintf(stderr, "%s\n", shown.text.toLocal8Bit().constData());
    if (!shown.details.isEmpty())
        std::fprintf(stderr, "%s\n",
                     (QStringLiteral("详细信息：") + shown.details).toLocal8Bit().constData());
    // Returning 1 lets every branch without a window end with `return fail(...)` as the process's
    // exit code.
    return 1;
}

void showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误提示"), QString(), QMessageBox::Ok);
    ui::fillMessageBox(box, message);
    box.exec();
}

// A damaged working file leaves the program nothing to show, not even its restore window: offer
// the restore here, from the newest backup in the backup folders. Any other failure is only told.
bool restoreAtStart(AppContext &ctx, const QString &why)
{
    // With no backup to offer, or when restoreMayBeOffered rejects this error, the error is only
    // shown and false ends the start.
    const QString newest = BackupService::newestBackup(ctx.dataDir);
    if (newest.isEmpty() || !restoreMayBeOffered(ctx, why)) {
        showError(why);
        return false;
    }
    QMessageBox ask(QMessageBox::Question, QStringLiteral("错误提示"), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    ui::fillMessageBox(ask, why + QStringLiteral("\n\n是否从备份恢复数据？"));
    if (ask.exec() != QMessageBox::Yes)
        return false;
    // The file dialog opens at the newest backup. The clerk may pick another file, and cancelling
    // returns false just as answering No does.
    const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("数据恢复"), newest);
    if (file.isEmpty())
        return false;
    const auto restored = RestoreService(ctx).restoreFrom(file);
    if (!restored) {
        showError(restored.error());
        return false;
    }
    QMessageBox::information(nullptr, QStringLiteral("信息"), QStringLiteral("数据恢复完毕!"));
    return true;
}

// A new password: typed twice on a terminal, once when piped in.
std::optional<QString> readNewPassword(const QString &user)
{
    const auto first = terminal::readSecret(QStringLiteral("新数据库用户 %1 的密码：").arg(user));
    // When input is not a terminal, the first read is returned as is, so a piped password is read
    // only once; a failed read comes back as nullopt.
    if (!first || !terminal::interactive())
        return first;
    const auto again = terminal::readSecret(QStringLiteral("再输入一次："));
    if (!again)
        return std::nullopt;
    // A mismatch gives nullopt and a message instead of another try, so the callback handed to
    // serversetup::prepare yields no password.
    if (*again != *first) {
        std::fprintf(stderr, "%s\n", QStringLiteral("两次输入的密码不一样。").toLocal8Bit().constData());
        return std::nullopt;
    }
    return first;
}

// `--prepare-server`: the role, the database it owns and the extension, then the lines the
// administrator adds to the server's configuration for the clerks' computers. An administrator
// who connects with a password (over TCP) is asked for it on the terminal.
int prepareServer(const QString &url, const QString &owner)
{
    auto address = ServerAddress::parse(url);
    if (!address)
        return fail(address.error());
    ServerAddress admin = address.value();
    Result<serversetup::Outcome> done = Status::failure(QString());
    // Up to four calls: the loop stops on success, after the call made at tries 3, when there is
    // no terminal to ask, or when the error is not about a password. Otherwise it reads the
    // administrator's password, and the next call uses it.
    for (int tries = 0;; ++tries) {
        done = serversetup::prepare(admin, owner.trimmed(), [&] { return readNewPassword(owner.trimmed()); });
        if (done || tries == 3 || !terminal::interactive() || !Database::needsPassword(done.error()))
            break;
        // The prompt says the password was wrong only when the last error was a wrong password;
        // otherwise it just asks for the missing one.
        const auto password = terminal::readSecret((Database::wrongPassword(done.error())
                                                        ? QStringLiteral("密码不对。数据库管理员 %1 的密码：")
                                                        : QStringLiteral("数据库管理员 %1 的密码："))
                                                       .arg(admin.user));
        if (!password)
            break;
        admin.password = *password;
    }
    if (!done)
        return fail(done.error());
    QStringList out = done.value().steps;
    // The clerks' address is the given address with the owner as its user; the connection line
    // printed at the end shows it.
    ServerAddress clerks = address.value();
    clerks.user = owner.trimmed();
    out << QString() << QStringLiteral("让办公室的其他电脑连接这个数据库，请在服务器上修改两个配置文件：")
        << serversetup::configurationLines(done.value(), address.value().database, owner.trimmed(),
                                           serversetup::localNetworks())
        << QStringLiteral("然后重新启动 PostgreSQL（sudo systemctl restart postgresql）。") << QString()
        << QStringLiteral("每台开单电脑的程序连接：postgresql://%1@本服务器的地址:%2/%3")
               .arg(clerks.user)
               .arg(clerks.port)
               .arg(clerks.database);
    std::printf("%s\n", out.join(QLatin1Char('\n')).toLocal8Bit().constData());
    return 0;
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
    // Checking the file first makes the error name the missing path.
    if (Status s = Database::open(path, source); !s)
        return fail(s.error());
    // If the server cannot be opened, the source opened just before is closed before failing.
    if (Status s = Database::open(address.value(), target); !s) {
        Database::close(source);
        return fail(s.error());
    }
    std::printf("%s\n", QStringLiteral("正在把 %1 复制到服务器 %2 …")
                            .arg(QDir::toNativeSeparators(path), address.value().shown())
                            .toLocal8Bit()
                            .constData());
    // The callback prints each table's row count as that table is copied and flushes, so the
    // progress shows at once even on a pipe.
    auto copied = servercopy::copy(
        QSqlDatabase::database(source, false), QSqlDatabase::database(target, false),
        [](const servercopy::TableCount &c) {
            std::printf("  %s: %lld\n", c.table.toLocal8Bit().constData(), static_cast<long long>(c.rows));
            std::fflush(stdout);
        });
    // Both connections are closed before the result is checked, so success and failure alike leave
    // none open.
    Database::close(target);
    Database::close(source);
    if (!copied)
        return fail(copied.error());
    qint64 rows = 0;
    // The total is the sum of the per-table counts that servercopy returned.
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
    memoryarenas::limit();
    const bool headless = headlessRequested(argc, argv);
    // Qt picks its platform plugin when QApplication is built, so the offscreen platform has to be
    // set in the environment before that. A platform the user already chose, or a display that
    // exists, is left alone.
    if ((headless || textOnly(argc, argv)) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ui::setUpChineseInterface(app);
    QApplication::setStyle(new FocusFrameStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setOrganizationName(QStringLiteral("trfp"));
    QApplication::setApplicationName(QStringLiteral("trfp"));
    QApplication::setApplicationDisplayName(productTitle());
    QApplication::setApplicationVersion(productVersion());
    QApplication::setDesktopFileName(QStringLiteral("trfp"));
    QIcon icon;
    for (const char *size : {"32", "64", "256"})
        icon.addFile(QStringLiteral(":/icons/trfp-%1.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
    QFont font(QStringLiteral("Noto Sans CJK SC"), 10);
    QApplication::setFont(font);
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
    QCommandLineOption statements(
        QStringLiteral("statements"),
        QStringLiteral("把这段日期内每个有送货单的客户的对账单写到 --out 文件夹（每个客户一个 PDF 文件，"
                       "名为 客户名称_起止日期_对账单.pdf），或用 --pdf 写成一个 PDF 文件，然后退出；"
                       "作废的送货单不算"),
        QStringLiteral("FROM..TO"));
    QCommandLineOption out(QStringLiteral("out"), QStringLiteral("--statements 写入对账单的文件夹"),
                           QStringLiteral("FOLDER"));
    parser.addOption(statements);
    parser.addOption(out);
    QCommandLineOption backup(
        QStringLiteral("backup"),
        QStringLiteral(
            "把程序会打开的数据库（--server 的服务器，或 --data-dir 的文件；都没有时为登录窗口记住的"
            "服务器或本机文件）备份到这个文件夹（文件 trfp.db 或 trfp.dump，经检查后替换原有的备份）"
            "后退出"),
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
    QCommandLineOption prepare(
        QStringLiteral("prepare-server"),
        QStringLiteral("在数据库服务器上由数据库管理员执行一次：建立 --owner 指定的数据库用户（询问其密码）、"
                       "它所有的数据库和扩展 pg_trgm，并给出让其他电脑连接所需的配置，如 "
                       "--prepare-server postgresql://postgres@localhost/factory --owner trfp"),
        QStringLiteral("URL"));
    parser.addOption(prepare);
    QCommandLineOption owner(QStringLiteral("owner"),
                             QStringLiteral("--prepare-server 建立的数据库用户，各台电脑的程序都用它连接"),
                             QStringLiteral("NAME"));
    parser.addOption(owner);
    parser.process(app);

    // --prepare-server is handled before --server and the data folder are read, because it uses
    // neither.
    if (parser.isSet(prepare))
        return prepareServer(parser.value(prepare), parser.value(owner));

    std::optional<ServerAddress> serverAddress;
    // A malformed --server address ends the run here, before any job uses it.
    if (parser.isSet(server)) {
        auto parsed = ServerAddress::parse(parser.value(server));
        if (!parsed)
            return fail(parsed.error());
        serverAddress = parsed.value();
    }
    AppContext ctx;
    ctx.connectionName = QStringLiteral("cnn");
    // The folder is created only for a start with windows (create is !headless); a job without a
    // window uses the folder only if it already exists.
    ctx.dataDir = resolveDataDir(parser.value(dataDir), !headless);
    const QString path = QDir(ctx.dataDir).filePath(QString::fromLatin1(Database::FileName));

    // The database of a run without a window: the server or the data folder the command line
    // names, else the one the program itself would open (the server its login window remembers,
    // or the file), so that a scheduled backup copies the data the clerks work on.
    DatabaseChoice commandLineChoice;
    // With --data-dir and no --server the choice stays empty, which openDatabase and the messages
    // treat as the file at `path`.
    if (serverAddress) {
        commandLineChoice.server = serverAddress;
    } else if (!parser.isSet(dataDir)) {
        QSettings remembered;
        commandLineChoice = DatabaseChoice::remembered(remembered);
    }
    // This describes the chosen database in words for the backup messages, so the operator sees
    // which database was copied.
    const QString commandLineDatabase =
        commandLineChoice.server
            ? QStringLiteral("服务器上的数据库 %1").arg(commandLineChoice.server->shown())
            : QStringLiteral("数据库文件 %1").arg(QDir::toNativeSeparators(path));
    const auto openDatabase = [&]() -> Status {
        if (commandLineChoice.server)
            return Database::open(*commandLineChoice.server, ctx.connectionName);
        // A missing file is reported by its path before Database::open is called.
        if (!QFileInfo::exists(path))
            return Status::failure(
                QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(path)));
        return Database::open(path, ctx.connectionName);
    };

    if (parser.isSet(backup)) {
        // An empty folder is rejected before anything is opened.
        if (parser.value(backup).isEmpty())
            return fail(QStringLiteral("数据备份保存路径不能为空!"));
        if (Status s = openDatabase(); !s)
            return fail(s.error());
        // Only the success message uses this name: a server backup is written as
        // serverdump::FileName, a file backup as Database::FileName.
        const QString written =
            QDir(parser.value(backup))
                .filePath(QString::fromLatin1(commandLineChoice.server ? serverdump::FileName
                                                                       : Database::FileName));
        const Status s = BackupService(ctx).backupTo(parser.value(backup));
        // The connection is closed before the status is checked, so both outcomes release it.
        Database::close(ctx.connectionName);
        if (!s)
            return fail(QStringLiteral("备份的数据库：%1\n").arg(commandLineDatabase) + s.error());
        std::printf("%s\n", QStringLiteral("数据备份完毕!\n备份的数据库：%1\n备份文件：%2")
                                .arg(commandLineDatabase, QDir::toNativeSeparators(written))
                                .toLocal8Bit()
                                .constData());
        return 0;
    }

    if (parser.isSet(copyToServer))
        return copyFileToServer(path, parser.value(copyToServer));

    if (parser.isSet(exportNotes)) {
        // "2024030001..2024030050" splits into two numbers. A missing "..", a third part or an
        // empty side is rejected.
        const QStringList range = parser.value(exportNotes).split(QStringLiteral(".."));
        if (range.size() != 2 || range[0].trimmed().isEmpty() || range[1].trimmed().isEmpty())
            return fail(
                QStringLiteral("--export-notes 的写法是 起始单号..结束单号，例如 2024030001..2024030050。"));
        // Setting both export options is an error; neither one wins.
        if (parser.isSet(exportNote))
            return fail(QStringLiteral("--export-note 和 --export-notes 只能用一个。"));
        if (parser.value(pdf).isEmpty())
            return fail(QStringLiteral("请用 --pdf 指定要写入的 PDF 文件。"));
        if (Status s = openDatabase(); !s)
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

    if (parser.isSet(statements)) {
        const QStringList range = parser.value(statements).split(QStringLiteral(".."));
        const auto date = [](const QString &text) {
            return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
        };
        // Both dates must parse as yyyy-MM-dd, so 2024/03/01 is rejected.
        if (range.size() != 2 || !date(range[0]).isValid() || !date(range[1]).isValid())
            return fail(
                QStringLiteral("--statements 的写法是 开始日期..结束日期，例如 2024-03-01..2024-03-31。"));
        if (parser.isSet(exportNote) || parser.isSet(exportNotes))
            return fail(QStringLiteral("--statements 不能和 --export-note、--export-notes 一起用。"));
        // The comparison is true when both options are empty or both are given, so exactly one of
        // --out and --pdf must be set.
        if (parser.value(out).isEmpty() == parser.value(pdf).isEmpty())
            return fail(QStringLiteral(
                "请用 --out 指定写入对账单的文件夹，或用 --pdf 指定一个 PDF 文件（二者选一）。"));
        if (Status s = openDatabase(); !s)
            return fail(s.error());
        statementbatch::Request request;
        request.range.from = date(range[0]);
        request.range.to = date(range[1]);
        request.folder = parser.value(out);
        request.combinedPdf = parser.value(pdf);
        // ctx.db() is the connection openDatabase opened under ctx.connectionName.
        const Result<statementbatch::Outcome> done = statementbatch::print(ctx.db(), request);
        Database::close(ctx.connectionName);
        if (!done)
            return fail(done.error());
        std::printf("%s\n", QStringLiteral("已写对账单 %1 份，跳过没有送货单的客户 %2 个")
                                .arg(done.value().written)
                                .arg(done.value().skippedEmpty)
                                .toLocal8Bit()
                                .constData());
        return 0;
    }

    // --export-note, --pdf or --format alone selects the single-note export, so --pdf without a
    // note number is reported as an error instead of starting the window.
    if (parser.isSet(exportNote) || parser.isSet(pdf) || parser.isSet(format)) {
        if (!parser.isSet(exportNote) || parser.value(exportNote).isEmpty())
            return fail(QStringLiteral("请用 --export-note 指定要导出的送货单号。"));
        if (parser.value(pdf).isEmpty())
            return fail(QStringLiteral("请用 --pdf 指定要写入的 PDF 文件。"));
        if (Status s = openDatabase(); !s)
            return fail(s.error());
        const Status s =
            exportStoredNotePdf(ctx, parser.value(exportNote), parser.value(format), parser.value(pdf));
        Database::close(ctx.connectionName);
        if (!s)
            return fail(s.error());
        return 0;
    }

    QtMessenger messenger;
    // The messenger is set once before the loop, so every start of the window below reports
    // through it.
    ctx.setMessenger(messenger);
    ButtonEnterFilter enterPressesButtons;
    // Installed on the application, the filter sees key events for every window.
    app.installEventFilter(&enterPressesButtons);
    // The database of this start: the command line's server wins over the one remembered from
    // the login window; neither means the file in the data folder.
    QSettings settings;
    DatabaseChoice choice = DatabaseChoice::remembered(settings);
    // --server replaces only the server part of the remembered choice.
    if (serverAddress)
        choice.server = serverAddress;
    // This is handed to connectDatabase. Cancelling the dialog returns nullopt, and wrongBefore
    // switches the prompt to say the previous password was wrong.
    const PasswordAsker askPassword = [](const QString &address, bool wrongBefore) -> std::optional<QString> {
        bool ok = false;
        const QString password =
            QInputDialog::getText(nullptr, QStringLiteral("连接数据库服务器"),
                                  (wrongBefore ? QStringLiteral("密码不对，请重新输入数据库 %1 的密码：")
                                               : QStringLiteral("请输入数据库 %1 的密码："))
                                      .arg(address),
                                  QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return password;
    };
    // A choice made in a window is remembered once it connected: a mistyped database name must
    // not be what the next start tries.
    bool rememberOnceConnected = false;
    for (;;) {
        // A program closed on this file a moment ago may still be copying it into its backup.
        if (!choice.server && !closingbackup::waitAtStart(ctx.dataDir))
            return 1;
        if (Status s = connectDatabase(ctx, choice, askPassword); !s) {
            if (!choice.server) {
                // A failed connection to the file leads to the restore offer. Declining, or a
                // failed restore, ends the program with 1; after a successful restore the start
                // goes on.
                if (!restoreAtStart(ctx, s.error()))
                    return 1;
            } else {
                // A server that cannot be reached leaves the choice to the user: another server,
                // the file, or quit.
                showError(s.error());
                ServerDialog again(ctx, choice);
                if (again.exec() != QDialog::Accepted)
                    return 1;
                // The accepted dialog's choice replaces the current one and the loop connects
                // again; it is stored only after it connects.
                choice = again.choice().value();
                rememberOnceConnected = true;
                continue;
            }
        }
        if (rememberOnceConnected)
            choice.remember(settings);
        // The flag is cleared so that a later pass stores a choice only if a window made it.
        rememberOnceConnected = false;
        // Picks that runs which ended without cleaning up left behind; a failure leaves them for the
        // next start and hinders nobody, as every clerk sees only their own.
        if (Status s = clerkscratch::removeStale(ctx.db(), ctx.now().addDays(-1)); !s)
            qWarning("%s", qPrintable(s.error()));
        std::optional<DatabaseChoice> next;
        int rc = 0;
        QString backupFolder;
        {
            // Other clerks' writes reach the open lists, and a lost server connection is made again.
            ChangeWatch changes(ctx.db());
            // The braces destroy MainWindow, then ChangeWatch, before the session is ended and the
            // connection closed.
            changes.start();
            // ctx.changes points at the local ChangeWatch only while this scope lives, and is set
            // back to null right after it.
            ctx.changes = &changes;
            MainWindow mainWindow(ctx);
            // If start fails, the event loop never runs and rc stays 0.
            if (mainWindow.start())
                rc = app.exec();
            // These are read while the window still exists; an empty `next` means the program ends
            // after this pass.
            next = mainWindow.reconnectTo();
            backupFolder = mainWindow.backupFolderAtClose();
        }
        ctx.changes = nullptr;
        // The session is ended even when the window never started; a failure is only logged.
        if (Status s = clerkscratch::endSession(ctx.db(), ctx.session); !s)
            qWarning("%s", qPrintable(s.error()));
        // The window is gone; the clerk is not kept waiting for the copy.
        if (!backupFolder.isEmpty() && !closingbackup::run(ctx, backupFolder).ok() && rc == 0)
            rc = 1;
        // The connection is closed only after the closing backup above has finished, which turns
        // an exit code of 0 into 1 if it fails.
        Database::close(ctx.connectionName);
        // Without a new choice, the program ends with the event loop's code, or with 1 after a
        // failed closing backup.
        if (!next)
            return rc;
        // The choice of the login window: used for this start now, remembered for the next once it
        // connected.
        choice = *next;
        rememberOnceConnected = true;
    }
}
