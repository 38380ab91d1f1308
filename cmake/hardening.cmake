# The hardening flags of a Debian release build, as dpkg-buildflags gives
# them on amd64: buffer-overflow checks in the C library (which need
# optimisation), stack protectors, format-string warnings, a read-only
# relocation table resolved at start-up, and a position-independent
# executable. Off by default: _FORTIFY_SOURCE conflicts with the sanitizer
# builds, and the default preset, the build that is packaged, turns it on.
option(FDPRESERVE_HARDENING "Build with the Debian hardening flags (the default preset turns it on)" OFF)

if(FDPRESERVE_HARDENING)
  if(MSVC OR WIN32)
    message(FATAL_ERROR "FDPRESERVE_HARDENING holds the flags of an ELF build with gcc or clang")
  endif()
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
