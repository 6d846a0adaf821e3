// The backup of the million-note database (about how many MB it is): the program's checked copy
// (online copy in 64 KiB steps, integrity check, schema version, rename) and its parts, next to the
// sqlite3 shell's ".backup" of the same file in the same run. TRFP_BENCH_NOTES / TRFP_BENCH_LINES
// change the sizes.

#include "benchcheck.h"
#include "datagen.h"
#include "maintenance/backupservice.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

const QString Connection = QStringLiteral("bench");
AppContext ctx;
QString source;
QTemporaryDir *target = nullptr;

void BM_ProgramBackup(benchmark::State &state)
{
    int steps = 0;
    for (auto _ : state)
        require(BackupService(ctx).backupTo(target->path(), [&](int s) { steps = s; }));
    state.counters["MB"] = double(QFileInfo(source).size()) / 1e6;
    state.counters["progress_steps"] = steps;
    state.counters["progress_max"] = BackupService::progressMaximum(QFileInfo(source).size());
}

// The check alone, on the copy the program made: what it adds to the bare copy.
void BM_IntegrityCheckOfCopy(benchmark::State &state)
{
    const QString copy = QDir(target->path()).filePath(QStringLiteral("trfp.db"));
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {copy, QStringLiteral("PRAGMA integrity_check")});
        p.waitForFinished(-1);
        if (p.readAllStandardOutput().trimmed() != "ok")
            state.SkipWithError("integrity check failed");
    }
}

// The bare SQL tool's copy of the same file.
void BM_Sqlite3ShellBackup(benchmark::State &state)
{
    const QString copy = QDir(target->path()).filePath(QStringLiteral("shell.db"));
    for (auto _ : state) {
        QFile::remove(copy);
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {source, QStringLiteral(".backup '%1'").arg(copy)});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("sqlite3 .backup failed");
    }
}

BENCHMARK(BM_ProgramBackup)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IntegrityCheckOfCopy)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Sqlite3ShellBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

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
    QTemporaryDir dir(QFileInfo(source).absolutePath() + QStringLiteral("/trfp_bench_backup_XXXXXX"));
    target = &dir;
    ctx.connectionName = Connection;
    ctx.dataDir = QFileInfo(source).absolutePath();
    // The bench file is not named trfp.db; the service reads the working file only for its size.
    if (Status s = Database::open(source, Connection); !s) {
        qWarning().noquote() << s.error();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Database::close(Connection);
    return 0;
}
