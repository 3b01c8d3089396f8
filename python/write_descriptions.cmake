# cmake -DHOSTSIM=<hostsim> -DOUT=<file> -P write_descriptions.cmake
# Writes hostsim --describe --json into OUT, whole or not at all.
execute_process(COMMAND ${HOSTSIM} --describe --json OUTPUT_FILE ${OUT}.partial RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.partial)
  message(FATAL_ERROR "${HOSTSIM} --describe --json failed: ${status}")
endif()
file(RENAME ${OUT}.partial ${OUT})
