# mingw-i686.cmake - cross-build the 32-bit Windows kavel with Debian's mingw-w64
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# 32-bit x86 because the vendors' J2534 libraries are 32-bit DLLs and a
# program can only load libraries of its own width. The -posix compilers are
# the mingw-w64 flavour with std::thread and std::mutex. Everything is linked
# statically, so kavel.exe and the pass-thru DLLs built here need no compiler
# DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KAVEL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVEL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw-w64 tree only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Test programs (also CTest's discovery of the tests at build time) run
# under Wine in the build folder's own prefix (tools/wine.sh BUILD --fresh
# makes it; Wine makes one itself on first use).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine.sh ${CMAKE_BINARY_DIR} wine
    CACHE STRING "Runs the Windows test programs")

# nlohmann-json is header-only; mingw-i686/ holds a package description that
# offers the host's headers alone (not the rest of the host's include folder).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-i686 CACHE PATH "nlohmann-json for the cross build")
# GoogleTest likewise: built from Debian's sources with the cross compiler.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-i686 CACHE PATH "GoogleTest for the cross build")
