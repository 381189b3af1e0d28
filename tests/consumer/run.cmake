# Installs the build into a scratch prefix, then configures, builds and runs
# the consumer project against it.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

# Configures and builds the project in source into build, against the prefix.
function(build_project source build)
  run(${CMAKE_COMMAND} -S ${source} -B ${build} -G Ninja
      -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  run(${CMAKE_COMMAND} --build ${build})
endfunction()

run(${CMAKE_COMMAND} --install ${KIVO_BUILD_DIR} --prefix ${prefix})
build_project(${CONSUMER_SOURCE_DIR} ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)

# Every example of the README, as a user builds it from the installed copy.
build_project(${EXAMPLES_SOURCE_DIR} ${WORK_DIR}/examples)

# The device of the README: its service classes come from the installed
# generator. Without an address it stops at once and says how to call it.
build_project(${DEVICE_SOURCE_DIR} ${WORK_DIR}/device)
foreach(file ${WORK_DIR}/device/generated/include/example/heating/heater1server.h ${WORK_DIR}/device/Heater1.xml)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the device project made no ${file}")
  endif()
endforeach()
execute_process(COMMAND ${WORK_DIR}/device/heaterdevice RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 78 OR NOT err MATCHES "usage: heaterdevice")
  message(FATAL_ERROR "heaterdevice without arguments: exit code ${rc}, ${err}")
endif()
