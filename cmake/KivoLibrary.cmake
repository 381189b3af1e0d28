# Helpers that build every deliverable the same way.
#
# kivo_add_library(name SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
#   Compiles the sources once into an OBJECT library (position independent)
#   and makes a shared library <name> and a static library <name>_static
#   from those objects. LINKS are deliverables or imported targets the
#   library's interface needs; for the static variant a deliverable is
#   replaced by its own _static variant. The sources are compiled
#   KIVO_LIBRARY_UNITY_BATCH at a time in one unit (the CI presets' test
#   builds; 0, each on its own, elsewhere).
#
# kivo_add_tests(name SOURCES ... [LINKS ...] [ALONE ...] [COST seconds])
#   One GoogleTest executable <name>, linked against the static variants,
#   registered with ctest. Its sources are compiled KIVO_TEST_UNITY_BATCH at
#   a time in one unit, with a precompiled GoogleTest header shared by every
#   test executable (KIVO_USE_PCH): most of a test's compile time is spent
#   on the same headers. ALONE names sources compiled each on its own, for
#   a source whose file-local names clash with another's; generated sources
#   always are. A clash shows as a redefinition error when a new source
#   joins a unit: rename the helper, or list the source under ALONE.
#   COST: about how long each of its tests runs, for executables of long
#   tests: ctest starts the costly ones first even on a first run, which
#   has no timings of its own, so they do not stretch the end of the run.
#
# kivo_add_program(name [TOOL] SOURCES ... [LINKS ...])
#   A program linked against the static variants of its deliverables. A
#   TOOL, a generator a user's own build runs, is also a target of the
#   installed package, Kivo::<name>, and has that name in this build too.
#
# kivo_glob_sources(var pattern ...)
#   The files matching the patterns, looked at again whenever the build runs.
#   No match stops the configure step: a target whose sources moved or were
#   deleted must not vanish from the build unnoticed.
#
# Each helper stops the configure step when given no sources, for the same
# reason.

set(KIVO_EXPORT_SET KivoTargets)
set_property(GLOBAL PROPERTY KIVO_DELIVERABLES "")

# The standard headers take about half of the time a source of ours needs
# to compile: with KIVO_USE_PCH the objects of every library reuse one
# precompiled header of them, those of programs and internal libraries
# another (kivo_use_pch; the code differs in position independence).
set(KIVO_STANDARD_HEADERS <algorithm> <atomic> <chrono> <condition_variable> <cstddef> <cstring> <deque>
  <functional> <iostream> <istream> <list> <map> <memory> <mutex> <ostream> <set> <sstream> <string> <thread>
  <utility> <vector>)
if(KIVO_USE_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/kivo_pch.cpp "")
  add_library(kivo_libpch OBJECT ${CMAKE_BINARY_DIR}/kivo_pch.cpp)
  set_target_properties(kivo_libpch PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(kivo_libpch PRIVATE ${KIVO_STANDARD_HEADERS})
  add_library(kivo_programpch OBJECT ${CMAKE_BINARY_DIR}/kivo_pch.cpp)
  target_precompile_headers(kivo_programpch PRIVATE ${KIVO_STANDARD_HEADERS})
endif()

# kivo_use_pch(target ...)
#   Compiles the targets (programs and internal libraries made without the
#   helpers below, never position independent) with the shared precompiled
#   standard headers.
function(kivo_use_pch)
  if(KIVO_USE_PCH)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM kivo_programpch)
    endforeach()
  endif()
endfunction()

function(kivo_glob_sources out)
  file(GLOB result CONFIGURE_DEPENDS ${ARGN})
  if(NOT result)
    message(FATAL_ERROR "no files match ${ARGN}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(_kivo_require_sources name)
  if(NOT ARGN)
    message(FATAL_ERROR "${name} has no sources")
  endif()
endfunction()

function(_kivo_static_links out)
  set(result "")
  foreach(item IN LISTS ARGN)
    if(TARGET ${item}_static)
      list(APPEND result ${item}_static)
    else()
      list(APPEND result ${item})
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Compiles a target's sources batch at a time in one unit (tests
# KIVO_TEST_UNITY_BATCH, libraries KIVO_LIBRARY_UNITY_BATCH), but for those
# listed after it and those outside the current source directory (generated
# ones). Objects of namespace scope in one unit are made in the order of
# their sources; code must not rely on an order between units or libraries
# (the linker picks it): what threads may use at exit is made on first use.
function(_kivo_unity target batch)
  get_target_property(sources ${target} SOURCES)
  set(alone ${ARGN})
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR ${source} NORMALIZE inside)
    if(NOT inside)
      list(APPEND alone ${source})
    endif()
  endforeach()
  if(alone)
    set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(batch GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # A fixture in a source's anonymous namespace is the usual thing in a
    # test; included into a unit with others it is no header's type.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(kivo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  _kivo_require_sources(${name} ${ARG_SOURCES})
  set(objects ${name}_objects)
  add_library(${objects} OBJECT ${ARG_SOURCES})
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  _kivo_unity(${objects} ${KIVO_LIBRARY_UNITY_BATCH})
  if(KIVO_USE_PCH)
    target_precompile_headers(${objects} REUSE_FROM kivo_libpch)
  endif()
  target_include_directories(${objects} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  # The objects see the interfaces of what they link against.
  foreach(item IN LISTS ARG_LINKS ARG_PRIVATE_LINKS)
    target_link_libraries(${objects} PRIVATE ${item})
  endforeach()

  _kivo_static_links(static_links ${ARG_LINKS})
  _kivo_static_links(static_private ${ARG_PRIVATE_LINKS})

  add_library(${name} SHARED $<TARGET_OBJECTS:${objects}>)
  add_library(${name}_static STATIC $<TARGET_OBJECTS:${objects}>)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  foreach(variant ${name} ${name}_static)
    target_include_directories(${variant} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    add_library(Kivo::${variant} ALIAS ${variant})
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # A static library's private links still reach the final link, but not
  # their include directories.
  target_link_libraries(${name}_static PUBLIC ${static_links} PRIVATE ${static_private})

  install(TARGETS ${name} ${name}_static EXPORT ${KIVO_EXPORT_SET}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Generated libraries may have no headers of their own.
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY KIVO_DELIVERABLES ${name})
endfunction()

function(kivo_add_tests name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LINKS;ALONE" ${ARGN})
  _kivo_require_sources(${name} ${ARG_SOURCES})
  _kivo_static_links(links ${ARG_LINKS})
  add_executable(${name} ${ARG_SOURCES})
  _kivo_unity(${name} ${KIVO_TEST_UNITY_BATCH} ${ARG_ALONE})
  if(KIVO_USE_PCH)
    target_precompile_headers(${name} REUSE_FROM kivo_testpch)
  endif()
  target_link_libraries(${name} PRIVATE ${links} kivo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  set(cost "")
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${cost})
endfunction()

function(kivo_add_program name)
  cmake_parse_arguments(ARG "TOOL" "" "SOURCES;LINKS" ${ARGN})
  _kivo_require_sources(${name} ${ARG_SOURCES})
  _kivo_static_links(links ${ARG_LINKS})
  add_executable(${name} ${ARG_SOURCES})
  kivo_use_pch(${name})
  target_link_libraries(${name} PRIVATE ${links})
  if(ARG_TOOL)
    kivo_install_tool(${name})
  else()
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY KIVO_DELIVERABLES ${name})
endfunction()

# kivo_install_tool(name)
#   Installs the executable name as the package's imported target
#   Kivo::<name>, the name it also has in this build, so that the rules that
#   run it read the same here and in a user's project.
function(kivo_install_tool name)
  install(TARGETS ${name} EXPORT ${KIVO_EXPORT_SET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_executable(Kivo::${name} ALIAS ${name})
endfunction()

# Installs the export set and a package configuration, so that an installed
# tree is used with find_package(Kivo) and Kivo::<deliverable>; the package
# brings the generators as Kivo::servicegen, Kivo::devicecompiler and
# Kivo::schemacompiler, and kivo_generate_services.
function(kivo_install_package)
  include(CMakePackageConfigHelpers)
  set(dest ${CMAKE_INSTALL_LIBDIR}/cmake/Kivo)
  install(EXPORT ${KIVO_EXPORT_SET} NAMESPACE Kivo:: DESTINATION ${dest})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KivoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/KivoConfig.cmake INSTALL_DESTINATION ${dest})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/KivoConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/KivoConfig.cmake ${PROJECT_BINARY_DIR}/KivoConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/KivoServiceGeneration.cmake
    DESTINATION ${dest})
endfunction()
