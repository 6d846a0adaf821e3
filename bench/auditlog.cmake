trfp_add_bench(bench_auditlog SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_auditlog.cpp LIBS trfp_issue trfp_benchdata)
