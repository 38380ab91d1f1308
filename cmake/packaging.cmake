# Installation and packages. `cpack` wraps the installed tree as a .deb on
# POSIX and as a .zip for Windows.
#
# POSIX: bin/fdpreserve, the man page, and in share/doc/fdpreserve the
# copyright and the changelog, compressed as Debian policy has them. Windows:
# one folder to unzip, with fdpreserve.exe, README.txt and LICENSE.txt (both
# CR LF, for Notepad) and the examples.
include(GNUInstallDirs)

set(FDPRESERVE_PACKAGE_MAINTAINER "fdpreserve developers <fdpreserve@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the .deb: a name and a mail address")

# The latest entry of the changelog dates the release: its version must be
# the project's, and its date goes into the man page.
set(debian_changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
file(STRINGS ${debian_changelog} changelog_head LIMIT_COUNT 1)
file(STRINGS ${debian_changelog} changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^fdpreserve \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The latest entry of packaging/debian/changelog is not for version "
                      "${PROJECT_VERSION}: add one for it")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(JOIN "|" month_names ${months})
if(NOT changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) (${month_names}) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "No date in the latest entry of packaging/debian/changelog: ${changelog_trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
foreach(part day month)
  string(REGEX REPLACE "^([0-9])$" "0\\1" ${part} ${${part}})
endforeach()
set(FDPRESERVE_RELEASE_DATE ${year}-${month}-${day})

if(WIN32)
  install(TARGETS fdpreserve RUNTIME DESTINATION .)
  set(windows_docs ${PROJECT_BINARY_DIR}/windows-docs)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${windows_docs}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${windows_docs}/README.txt ${windows_docs}/LICENSE.txt DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples FILES_MATCHING PATTERN "*.txt")
else()
  install(TARGETS fdpreserve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (`cmake --install --strip`, and CPack) also drops the
  # compiler's identification and the note section, as Debian's dh_strip does.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:fdpreserve>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

  # gzip -9n: the best compression, and no name or time stamp in the header,
  # so that the same source gives the same package.
  find_program(FDPRESERVE_GZIP gzip REQUIRED)
  set(debian_docs ${PROJECT_BINARY_DIR}/debian-docs)
  configure_file(${PROJECT_SOURCE_DIR}/doc/fdpreserve.1.in ${PROJECT_BINARY_DIR}/fdpreserve.1 @ONLY)
  file(MAKE_DIRECTORY ${debian_docs})
  foreach(pair "fdpreserve.1;${PROJECT_BINARY_DIR}/fdpreserve.1" "changelog;${debian_changelog}")
    list(GET pair 0 name)
    list(GET pair 1 source)
    execute_process(COMMAND ${FDPRESERVE_GZIP} -9n INPUT_FILE ${source}
                    OUTPUT_FILE ${debian_docs}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  install(FILES ${debian_docs}/fdpreserve.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The man page formats without a warning, for print and for a terminal.
  find_program(FDPRESERVE_GROFF groff)
  if(BUILD_TESTING AND FDPRESERVE_GROFF)
    foreach(device ps utf8)
      add_test(NAME man_page_${device}
               COMMAND ${FDPRESERVE_GROFF} -ww -man -z -T${device} ${PROJECT_BINARY_DIR}/fdpreserve.1)
      set_tests_properties(man_page_${device} PROPERTIES FAIL_REGULAR_EXPRESSION ".")
    endforeach()
  endif()
  install(FILES ${debian_docs}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME fdpreserve)
endif()

set(CPACK_PACKAGE_NAME fdpreserve)
set(CPACK_PACKAGE_VENDOR "fdpreserve developers")
set(CPACK_PACKAGE_CONTACT "${FDPRESERVE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FDPRESERVE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Derives the libc and libstdc++ dependencies from the built executable.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
