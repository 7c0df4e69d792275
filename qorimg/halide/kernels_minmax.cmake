# min/max filter kernels: a minimum and a maximum filter over the disk of
# each radius 1 to 10, named after the square around the disk.
set(QORIMG_MINMAX_KERNELS)
foreach(r RANGE 1 10)
  math(EXPR n "2 * ${r} + 1")
  foreach(kind min max)
    set(k ${kind}_filter_${n}x${n}_float)
    if(kind STREQUAL "max")
      set(is_max true)
    else()
      set(is_max false)
    endif()
    lumivex_halide_kernel(qorimg ${k} GENERATOR min_max_filter PARAMS radius=${r} maximum=${is_max}
      NAMESPACE lumivex::kernels)
    list(APPEND QORIMG_MINMAX_KERNELS ${k})
  endforeach()
endforeach()

target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/ImgMinMaxKernels.cpp)

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)

# The filters through qorimg's exported entries, its dispatchers and runtime.
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_minmax.cpp)
target_link_libraries(qorimg_test PRIVATE opencv_core opencv_imgproc)
target_include_directories(qorimg_test PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(qorimg_test PRIVATE
  "MINMAX_ORACLE_SCRIPT=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/minmax_oracle.py\"")

# Both builds of every filter called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own).
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_minmax_builds.cpp)
target_link_libraries(qorimg_kernel_builds_test PRIVATE opencv_core opencv_imgproc)
target_include_directories(qorimg_kernel_builds_test PRIVATE ${OpenCV_INCLUDE_DIRS})
foreach(k IN LISTS QORIMG_MINMAX_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
