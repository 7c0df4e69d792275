# The operation framework: parameter sets, operation definition records,
# executors, the operation registry, the image registry of a replay and the
# execution context.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcParameterSet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcOperationRecord.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcExecutor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcRegistry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcExecuteByName.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageRegistry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcExecuteContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcHistoryCommitters.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ZylImageContextRect.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageMask.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ZylImageApplyMask.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcGenerate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/RefusedParameter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageSnapshotRegistry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/opframe/ImageProcFlowEditor.cpp)

target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_parameters.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_executors.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_registry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_first_instance.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_context.cpp)

target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_blend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_run_by_name.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_BLEND_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/blend_oracle.py\"")

# The replay tests save and reopen histories with the FITS reader and writer.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_replay.cpp)
target_link_libraries(qorimg_test PRIVATE qorfts)
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_snapshots.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_CHECK_SNAPSHOT=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/check_snapshot.py\"")
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_opframe_image_list.cpp)

# The blending tests once more with the SIMD setting 0 (serial line blend).
lumivex_add_gtest_rerun(qorimg_test.simd0 PROGRAM qorimg_test
  ARGS --gtest_filter=ImageSelection*:ImageMask*:ApplyMask*:RunByName* ENV LUMIVEX_TEST_SIMD=0)
