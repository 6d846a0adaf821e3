trfp_add_bench(bench_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_report.cpp LIBS trfp_report trfp_store Qt6::Gui)
