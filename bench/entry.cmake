# Customer tree: building it for 20,000 customers and one quick-search keystroke.
trfp_add_bench(bench_entry SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_entry.cpp LIBS trfp_entry)
