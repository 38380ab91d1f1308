# Run by cpack after it packs (CPACK_POST_BUILD_SCRIPTS): sets the mode of
# each member of the .deb's ar archive to 100644. cpack writes the members
# with modes from the umask, which dpkg ignores but which would make two
# packs of the same files differ.
cmake_minimum_required(VERSION 3.25)
set(mode_bytes ${CMAKE_CURRENT_BINARY_DIR}/ar-member-mode)
file(WRITE ${mode_bytes} "100644  ")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${deb} deb_size)
  file(READ ${deb} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is not an ar archive")
  endif()
  # Each member: a 60-byte header (name 16, date 12, owner 6, group 6,
  # mode 8, size 10, "`\n"), then its bytes, padded to an even count.
  set(header 8)
  while(header LESS deb_size)
    math(EXPR size_at "${header} + 48")
    file(READ ${deb} member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no member size at byte ${size_at}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE ${mode_bytes} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
