// The backup of the million-note database (about how many MB it is), as the program makes it from
// the backup window or `--backup` (online copy through the window's connection) and at close (on a
// thread and a read-only connection of its own), each beside the bare copy a developer would
// write with SQLite's C API: one sqlite3_backup_step(-1) and a quick check of the copy.
// TRFP_BENCH_NOTES / TRFP_BENCH_LINES change the sizes; the copies go to the temporary folder
// (TMPDIR), never beside the benchmark file.

#include "benchcheck.h"
#include "datagen.h"
#include "maintenance/backupservice.h"
#include "ratioreporter.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

const QString Connection = QStringLiteral("bench");
AppContext ctx;
QString source;
QTemporaryDir *target = nullptr;

QString copyIn(const char *name)
{
    return QDir(target->path()).filePath(QString::fromLatin1(name));
}

void dropCopies()
{
    QDir folder(target->path());
    for (const QString &f : folder.entryList(QDir::Files))
        folder.remove(f);
    for (const QString &d : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(folder.filePath(d)).removeRecursively();
}

void BM_WindowBackup(benchmark::State &state)
{
    int steps = 0;
    for (auto _ : state) {
        require(BackupService(ctx).backupTo(target->path(), [&](int s) { steps = s; }));
        state.PauseTiming();
        dropCopies();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFileInfo(source).size()) / 1e6;
    state.counters["progress_steps"] = steps;
    state.counters["progress_max"] = BackupService::progressMaximum(QFileInfo(source).size());
}

void BM_CloseBackup(benchmark::State &state)
{
    const QString day = copyIn("day");
    for (auto _ : state) {
        require(BackupService(ctx).backupAtClose(day));
        state.PauseTiming();
        dropCopies();
        state.ResumeTiming();
    }
}

// The bare side: SQLite's online backup of the whole file in one step, then the quick check.
void bare(benchmark::State &state)
{
    const QByteArray copy = QFile::encodeName(copyIn("bare.db"));
    for (auto _ : state) {
        sqlite3 *from = nullptr;
        sqlite3 *to = nullptr;
        sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(copy.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
        const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(b);
        sqlite3_stmt *check = nullptr;
        sqlite3_prepare_v2(to, "PRAGMA quick_check", -1, &check, nullptr);
        const bool ok = sqlite3_step(check) == SQLITE_ROW &&
                        qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        sqlite3_close(to);
        sqlite3_close(from);
        if (rc != SQLITE_DONE || !ok)
            state.SkipWithError("bare backup failed");
        state.PauseTiming();
        dropCopies();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    datagen::Sizes sizes;
    sizes.notes = qEnvironmentVariableIntValue("TRFP_BENCH_NOTES") ?: sizes.notes;
    sizes.lines = qEnvironmentVariableIntValue("TRFP_BENCH_LINES") ?: sizes.lines;
    source = datagen::recordsDatabase(sizes);
    if (source.isEmpty())
        return 1;
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("trfp_bench_backup_XXXXXX")));
    target = &dir;
    // The backup at close copies the data folder's trfp.db: a folder of its own names the file so.
    QTemporaryDir dataDir(QDir::temp().filePath(QStringLiteral("trfp_bench_data_XXXXXX")));
    if (!QFile::link(QFileInfo(source).absoluteFilePath(), dataDir.filePath(QStringLiteral("trfp.db"))))
        return 1;
    ctx.connectionName = Connection;
    ctx.dataDir = dataDir.path();
    if (Status s = Database::open(source, Connection); !s) {
        qWarning().noquote() << s.error();
        return 1;
    }
    for (const auto &[name, run] :
         {std::pair{"BM_WindowBackup", &BM_WindowBackup}, std::pair{"BM_WindowBackup_Bare", &bare},
          std::pair{"BM_CloseBackup", &BM_CloseBackup}, std::pair{"BM_CloseBackup_Bare", &bare}})
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    Database::close(Connection);
    return 0;
}
