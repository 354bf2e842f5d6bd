# What both MinGW toolchains share; the including file sets CMAKE_SYSTEM_PROCESSOR and
# MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${MINGW_TRIPLE}-ar     CACHE FILEPATH "")
set(CMAKE_RANLIB       ${MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Headers and libraries: the MinGW sysroot (zlib) and our cross-built libpng, libjpeg, GoogleTest.
if(NOT DEFINED MINGW_DEPS_PREFIX)
  if(DEFINED ENV{QVAPK_DEPS})
    set(MINGW_DEPS_PREFIX "$ENV{QVAPK_DEPS}/${MINGW_TRIPLE}")
  else()
    set(MINGW_DEPS_PREFIX "$ENV{HOME}/.cache/qvapk-deps/${MINGW_TRIPLE}")
  endif()
endif()
set(MINGW_DEPS_PREFIX "${MINGW_DEPS_PREFIX}" CACHE PATH "cross-built dependencies")
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${MINGW_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The sysroot has both libz.a and libz.dll.a; we link statically.
set(ZLIB_USE_STATIC_LIBS ON)
