# Statistics at scale: the nine delivery reports and the customer accounts over a million notes
# (bench_statistics), each beside its bare SQL.
trfp_add_bench(bench_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_statistics.cpp LIBS trfp_statistics
               trfp_benchdata)
