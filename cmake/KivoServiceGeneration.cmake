# The rule that makes C++ classes of UPnP services from their service
# descriptions, as the device libraries of this project are made. Part of
# the installed package (find_package(Kivo)), which brings the generator
# as Kivo::servicegen.

# _kivo_service_options(<out var> <namespace> <type domain>)
#   The generator's options for a library's namespace and service types.
function(_kivo_service_options out namespace domain)
  set(options --namespace ${namespace})
  if(domain)
    list(APPEND options --type-domain ${domain})
  endif()
  set(${out} ${options} PARENT_SCOPE)
endfunction()

# kivo_generate_services(<out var> DESCRIPTIONS <file>... NAMESPACE <ns> [TYPE_DOMAIN <domain>])
#   Runs servicegen on each UPnP service description at build time and
#   returns the generated sources in <out var>; the headers land below
#   ${CMAKE_CURRENT_BINARY_DIR}/generated/include/<ns in lower case, "::"
#   as "/">. A description's file name is its service name, its trailing
#   digits the version of the service type
#   urn:<domain>:service:<name>:<version>; the domain is schemas-upnp-org
#   unless TYPE_DOMAIN gives another, as a service type of one's own needs.
#   The sources need Kivo::rpccore and Kivo::corelib.
function(kivo_generate_services out)
  cmake_parse_arguments(ARG "" "NAMESPACE;TYPE_DOMAIN" "DESCRIPTIONS" ${ARGN})
  if(NOT ARG_NAMESPACE OR NOT ARG_DESCRIPTIONS)
    message(FATAL_ERROR "kivo_generate_services needs DESCRIPTIONS and a NAMESPACE")
  endif()
  _kivo_service_options(options ${ARG_NAMESPACE} "${ARG_TYPE_DOMAIN}")
  string(TOLOWER ${ARG_NAMESPACE} include_directory)
  string(REPLACE "::" "/" include_directory ${include_directory})
  set(root ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(sources "")
  foreach(description IN LISTS ARG_DESCRIPTIONS)
    cmake_path(ABSOLUTE_PATH description BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(service ${description} NAME_WE)
    string(TOLOWER ${service} lower)
    set(outputs "")
    foreach(suffix "" server client)
      list(APPEND outputs ${root}/include/${include_directory}/${lower}${suffix}.h
                          ${root}/src/${lower}${suffix}.cpp)
    endforeach()
    add_custom_command(OUTPUT ${outputs}
      COMMAND Kivo::servicegen ${options} ${description} ${root}
      # Unchanged files keep their times; the outputs still count as fresh.
      COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${outputs}
      DEPENDS Kivo::servicegen ${description}
      COMMENT "Generating the ${service} service classes"
      VERBATIM)
    list(FILTER outputs INCLUDE REGEX "\\.cpp$")
    list(APPEND sources ${outputs})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
