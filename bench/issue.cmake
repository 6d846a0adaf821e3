# Issuing a 50-line note ("以后打印&K") on the million-note data, beside its bare statements.
trfp_add_bench(bench_issue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_issue.cpp LIBS trfp_issue trfp_benchdata)
