# sources and tests of the parameter values, maps and enums
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/params/EnumManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/params/ImageParameterValue.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/params/ImageParameters.cpp)

target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_enum_manager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_param_value.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_param_map.cpp)

# Script text of floats and strings against Python's own "%g" and string
# literal rules, over many random values; the printer is driven by the script.
add_executable(param_text_printer ${CMAKE_CURRENT_SOURCE_DIR}/tests/param_text_printer.cpp)
target_link_libraries(param_text_printer PRIVATE qorcim)
lumivex_add_oracle_test(qorcim_params.text_oracle
  ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_param_text.py $<TARGET_FILE:param_text_printer>)
