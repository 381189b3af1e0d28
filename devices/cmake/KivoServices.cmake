# How the device libraries are made: the service classes come from
# kivo_generate_services, the rule a user's project has from the package.
include(${PROJECT_SOURCE_DIR}/cmake/KivoServiceGeneration.cmake)

# kivo_add_generated_library(name SOURCES ... LINKS ...)
#   kivo_add_library for generated sources: the generated headers are part
#   of the library's interface and installed with it.
function(kivo_add_generated_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  kivo_add_library(${name} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/include)
  foreach(target ${name}_objects ${name} ${name}_static)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${generated}>)
  endforeach()
  install(DIRECTORY ${generated}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# kivo_add_regeneration_test(name DESCRIPTIONS <file>... NAMESPACE <ns> [TYPE_DOMAIN <domain>])
#   A test that the generated files equal, byte for byte, what the
#   generator writes from the descriptions now.
function(kivo_add_regeneration_test name)
  cmake_parse_arguments(ARG "" "NAMESPACE;TYPE_DOMAIN" "DESCRIPTIONS" ${ARGN})
  _kivo_service_options(options ${ARG_NAMESPACE} "${ARG_TYPE_DOMAIN}")
  foreach(description IN LISTS ARG_DESCRIPTIONS)
    get_filename_component(service ${description} NAME_WE)
    add_test(NAME ${name}_regenerates_${service}
      COMMAND Kivo::servicegen --compare ${options} ${description} ${CMAKE_CURRENT_BINARY_DIR}/generated)
  endforeach()
endfunction()

# kivo_generate_service_kits(<out var> DESCRIPTIONS <file>... NAMESPACE <ns>)
#   Runs servicegen --testkit on each description at build time and returns
#   the generated test kit sources in <out var>; a test program compiles
#   them and links kivo_drovik_testsupport (kivo/testsupport/servicekit.h).
function(kivo_generate_service_kits out)
  cmake_parse_arguments(ARG "" "NAMESPACE" "DESCRIPTIONS" ${ARGN})
  _kivo_service_options(options ${ARG_NAMESPACE} "")
  set(root ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(sources "")
  foreach(description IN LISTS ARG_DESCRIPTIONS)
    get_filename_component(service ${description} NAME_WE)
    string(TOLOWER ${service} lower)
    set(output ${root}/testkit/${lower}testkit.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND Kivo::servicegen --testkit ${options} ${description} ${root}
      COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${output}
      DEPENDS Kivo::servicegen ${description}
      COMMENT "Generating the ${service} test kit"
      VERBATIM)
    list(APPEND sources ${output})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# kivo_add_device_library(name NAMESPACE <ns> [TEST_KITS] [TEST_DEFINITIONS ...]
#                         [TESTS_ALONE ...])
#   A device library made of the services described in services/*.xml,
#   with its tests from tests/*.cpp and one regeneration test per service.
#   With TEST_KITS the tests also compile every service's generated test kit.
#   TESTS_ALONE: test sources compiled each on its own (see kivo_add_tests).
function(kivo_add_device_library name)
  cmake_parse_arguments(ARG "TEST_KITS" "NAMESPACE" "TEST_DEFINITIONS;TESTS_ALONE" ${ARGN})
  kivo_glob_sources(services ${CMAKE_CURRENT_SOURCE_DIR}/services/*.xml)
  kivo_generate_services(sources DESCRIPTIONS ${services} NAMESPACE ${ARG_NAMESPACE})
  kivo_add_generated_library(${name} SOURCES ${sources} LINKS rpccore corelib)
  if(NOT KIVO_BUILD_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    set(kits "")
    set(kit_links "")
    if(ARG_TEST_KITS)
      kivo_generate_service_kits(kits DESCRIPTIONS ${services} NAMESPACE ${ARG_NAMESPACE})
      set(kit_links servicegen_objects)
    endif()
    kivo_add_tests(${name}_tests SOURCES ${tests} ${kits}
      LINKS ${name} rpcstream devevents devcontrol devdiscovery devcore appframe sockweb rpccore corelib
            kivo_drovik_testsupport ${kit_links}
      ALONE ${ARG_TESTS_ALONE})
    target_compile_definitions(${name}_tests PRIVATE ${ARG_TEST_DEFINITIONS})
  endif()
  kivo_add_regeneration_test(${name} DESCRIPTIONS ${services} NAMESPACE ${ARG_NAMESPACE})
endfunction()
