# nlohmann_json is header-only, so a cross build takes it from the build
# machine. Only its own folder may go on the include path: the rest of the
# build machine's /usr/include belongs to another C library.
find_package(nlohmann_json 3.11.2 REQUIRED PATHS /usr/share/cmake NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
get_target_property(_tavrel_json_includes nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_path(_tavrel_json_root nlohmann/json.hpp PATHS ${_tavrel_json_includes} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_tavrel_json_stage ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_tavrel_json_stage})
file(CREATE_LINK ${_tavrel_json_root}/nlohmann ${_tavrel_json_stage}/nlohmann SYMBOLIC)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_tavrel_json_stage})
