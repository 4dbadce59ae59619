# nlohmann_jsonConfig.cmake - the host's header-only nlohmann-json for the Windows cross build
#
# The host package points its target at /usr/include, which would put the
# host's C library headers before mingw-w64's. Only the nlohmann/ folder is
# copied into the build tree and offered.
set(_kavel_json_include ${CMAKE_BINARY_DIR}/mingw-i686-include)
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  set(nlohmann_json_FOUND FALSE)
  set(nlohmann_json_NOT_FOUND_MESSAGE "the Debian package nlohmann-json3-dev is not installed")
  return()
endif()
file(COPY /usr/include/nlohmann DESTINATION ${_kavel_json_include})
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_kavel_json_include})
endif()
