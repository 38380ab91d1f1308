# nlohmann/json, header-only, from Debian's nlohmann-json3-dev: the JSON
# document of --json. A native build finds its CMake package. A cross-build
# (the Windows one) looks for the headers on the build machine, outside its
# sysroot, and copies them into the build tree: the build machine's
# /usr/include as a whole would put glibc's headers before the target's.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.10 REQUIRED)
  return()
endif()

find_path(FDPRESERVE_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT FDPRESERVE_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found on the build machine: "
                      "install nlohmann-json3-dev")
endif()
set(nlohmann_json_copy ${PROJECT_BINARY_DIR}/nlohmann-json/include)
file(COPY ${FDPRESERVE_NLOHMANN_JSON_INCLUDE}/nlohmann DESTINATION ${nlohmann_json_copy})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_json_copy})
