# Records tab at scale: smart-search keystrokes over a million notes (bench_records).
if(NOT TARGET trfp_benchdata)
  add_library(trfp_benchdata STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen.h ${CMAKE_CURRENT_LIST_DIR}/datagen.cpp)
  target_include_directories(trfp_benchdata PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(trfp_benchdata PUBLIC trfp_store Qt6::Sql)
endif()
trfp_add_bench(bench_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_records.cpp LIBS trfp_records trfp_benchdata)
# The records tab as a window: start-up, and with --walk typing, sorting, scrolling and memory.
trfp_add_bench(bench_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_window.cpp LIBS trfp_records trfp_entry trfp_benchdata)
