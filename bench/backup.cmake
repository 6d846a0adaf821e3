# Backup at scale: the checked copy of the million-note database beside the sqlite3 shell's .backup (bench_backup).
trfp_add_bench(bench_backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_backup.cpp LIBS trfp_maintenance trfp_benchdata)
