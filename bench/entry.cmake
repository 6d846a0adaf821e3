# Customer tree at 20,000 customers: building it, one quick-search keystroke, and that keystroke
# with the records tab it reloads, at a million notes.
trfp_add_bench(bench_entry SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_entry.cpp LIBS trfp_entry trfp_records trfp_benchdata)
