# Backup at scale: the checked copy of the million-note database beside the sqlite3 shell's .backup (bench_backup).
if(NOT TARGET trfp_benchdata)
  add_library(trfp_benchdata STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen.h ${CMAKE_CURRENT_LIST_DIR}/datagen.cpp)
  target_include_directories(trfp_benchdata PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(trfp_benchdata PUBLIC trfp_store Qt6::Sql)
endif()
trfp_add_bench(bench_backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_backup.cpp LIBS trfp_maintenance trfp_benchdata)
