# Order window at scale: the browse tab with "只显示有剩余数量的订单" over 100,000 orders and
# 500,000 order lines, beside the bare SQL it stands for (bench_orders).
trfp_add_bench(bench_orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_orders.cpp LIBS trfp_orders)
