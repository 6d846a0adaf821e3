trfp_add_bench(bench_issue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_issue.cpp LIBS trfp_issue trfp_benchdata)
