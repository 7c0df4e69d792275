# sources and tests of the history area
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/history/UuidV7Generator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryNode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryNodes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/HistoryNodeStatements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/HistoryScriptLines.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageProcessingContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/AutoNamingContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ZylImageProcHistory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageProcFlow.cpp)

target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_uuid.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_graph.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_kinds.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_naming.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_flow.cpp)

# History script writer: the FITS history block.
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/history/FITSHistoryGenerator.cpp)

target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_script.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_block.cpp)

# Statements of a corpus of histories against Python's own parser, and their
# HISTORY cards against astropy and fitsverify; the printer is driven by the
# script.
add_executable(history_script_printer ${CMAKE_CURRENT_SOURCE_DIR}/tests/history_script_printer.cpp)
target_link_libraries(history_script_printer PRIVATE qorcim)
lumivex_add_oracle_test(qorcim_history_script.python_oracle
  ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_history_script.py $<TARGET_FILE:history_script_printer>)

# History script reader: statements, parser, migration rules, the FITS
# history block reader and the node interpreter.
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryScriptStatementReader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryScriptParser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryScriptMigrationRule.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/FITSHistoryParser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/StoredHistory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryNodeInterpreter.cpp)
target_link_libraries(qorcim PRIVATE Boost::regex)

# The reader side: statements, scripts, blocks, replay, round trips and the
# fuzz run.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_parse_statement.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_parse_script.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_reader_block.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_interpreter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_migration.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_roundtrip.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_history_parse_fuzz.cpp)

# Statements in the written forms, and mutations of them, taken apart by the
# statement reader and by Python's own parser; the printer is driven by the
# script.
add_executable(history_reader_printer ${CMAKE_CURRENT_SOURCE_DIR}/tests/history_reader_printer.cpp)
target_link_libraries(history_reader_printer PRIVATE qorcim)
lumivex_add_oracle_test(qorcim_history_reader.python_oracle
  ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_history_reader.py $<TARGET_FILE:history_reader_printer>)

# The first Instance() of the process-wide registries from many threads at
# once; the migration manager's race runs in a fresh process of its own.
add_executable(qorcim_migration_manager_race ${CMAKE_CURRENT_SOURCE_DIR}/tests/migration_manager_race.cpp)
target_link_libraries(qorcim_migration_manager_race PRIVATE qorcim Threads::Threads)
target_sources(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_first_instance_race.cpp)
target_compile_definitions(qorcim_test PRIVATE
  "LUMIVEX_MIGRATION_RACE=\"$<TARGET_FILE:qorcim_migration_manager_race>\"")
add_dependencies(qorcim_test qorcim_migration_manager_race)
