# Products window at scale: a smart-search keystroke over 50,000 products and a 10,000-row .xls
# import, each beside the bare SQL it stands for (bench_products).
trfp_add_bench(bench_products SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_products.cpp LIBS trfp_masterdata)
target_compile_definitions(bench_products PRIVATE MAKE_XLS="${CMAKE_CURRENT_LIST_DIR}/make_products_xls.py")
