# The convolution engine (kernel matrices, row-ring convolution, window
# blocks and the footprint sort), the dark and highlight threshold band, and
# the blur and sharpening operations built on them.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/RowMath.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/MirroredBlur.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/FilterMatrix.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/FilterProc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/FilterBlock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ThresholdBand.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgFilterBlur.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgFilterSharp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgFilterMisc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgFilterSpecial.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgFilter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgRotational.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/ImgStarRemoval.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filter/UndefinedPixels.cpp)
lumivex_tsan_ifunc_sources(${CMAKE_CURRENT_SOURCE_DIR}/filter/RowMath.cpp)
# Star removal and dust repair filter and inpaint with OpenCV.
find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc photo)
target_link_libraries(qorimg PRIVATE opencv_imgproc opencv_photo)
# qorsmd's sort is loaded at run time from beside this library, never linked.
add_dependencies(qorimg qorsmd)

# The engine and the operations against numpy and scipy models
# (conv_oracle.py) and OpenCV, on both kinds of pixel store.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_filter_engine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_filter_ops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_unsharp_rows.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_filter_misc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_filter_special.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_CONV_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/conv_oracle.py\""
  "LUMIVEX_FILTER_MISC_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/filter_misc_oracle.py\""
  "LUMIVEX_SPECIAL_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/special_oracle.py\"")

# The footprint sort bound under the setting UseAVX2 off and on (a run of
# its own each: the sort is bound once per process).
foreach(setting off NO on)
  lumivex_add_gtest_rerun(qorimg_test.sort_use_avx2_${setting} PROGRAM qorimg_test ARGS --gtest_filter=FilterSort.*
    ENV LUMIVEX_TEST_USE_AVX2=${setting})
endforeach()

# The non-local-means denoise softens its mask and the Lab denoise blurs a
# and b with OpenCV's filters.
find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)
target_link_libraries(qorimg PRIVATE opencv_imgproc)

# Background smoothing, user kernels, contours, false colour and the
# non-local means against numpy and OpenCV (filter_misc_ops_oracle.py).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_filter_misc_ops.cpp)
target_link_libraries(qorimg_test PRIVATE opencv_imgproc)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_FILTER_MISC_OPS_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/filter_misc_ops_oracle.py\"")
