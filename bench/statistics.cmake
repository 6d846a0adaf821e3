# Statistics at scale: the nine delivery reports and the customer accounts over a million notes
# (bench_statistics), each beside its bare SQL.
if(NOT TARGET trfp_benchdata)
  add_library(trfp_benchdata STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen.h ${CMAKE_CURRENT_LIST_DIR}/datagen.cpp)
  target_include_directories(trfp_benchdata PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(trfp_benchdata PUBLIC trfp_store Qt6::Sql)
endif()
trfp_add_bench(bench_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_statistics.cpp LIBS trfp_statistics
               trfp_benchdata)
