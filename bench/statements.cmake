# Month-end statements for 2,000 customers at a million notes, beside building the same pages
# without the database (bench_statements).
trfp_add_bench(bench_statements SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_statements.cpp LIBS trfp_statistics
               trfp_documents trfp_benchdata Qt6::Gui)
