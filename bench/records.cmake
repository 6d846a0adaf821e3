# Records tab at scale: smart-search keystrokes over a million notes (bench_records).
trfp_add_bench(bench_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_records.cpp LIBS trfp_records trfp_benchdata)
# The real main window walked through start-up, typing, sorting, the statistics reports, the customer
# search and closing: the longest stall of each step, the peak memory, the bare SQL of each step.
trfp_add_bench(bench_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_window.cpp LIBS trfp_shell trfp_records trfp_entry
               trfp_statistics trfp_benchdata)
# Batch printing 500 notes to one PDF beside building the same pages without the database.
trfp_add_bench(bench_batchprint SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_batchprint.cpp LIBS trfp_records trfp_issue Qt6::Gui)
