# passthru-library.cmake - kavel_passthru_library(): a shared library shaped like a vendor's pass-thru library
#
# The test pass-thru libraries and the simulated vehicle are loaded exactly as
# a vendor's library is, so they must look like one: only the entry points
# are visible, and on Windows the DLL exports its __stdcall entry points under
# their plain names (PassThruOpen, not the PassThruOpen@8 the compiler makes
# of them; --kill-at drops the decoration) and has no "lib" prefix.
function(kavel_passthru_library target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  if(WIN32)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
endfunction()
