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

# The latest entry of the changelog dates the release: its upstream version
# must be the project's, its Debian revision is the package's, and its date
# goes into the man page and, unless SOURCE_DATE_EPOCH is set, onto every
# file of the package.
set(debian_changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog} ${PROJECT_SOURCE_DIR}/README.md)
file(STRINGS ${debian_changelog} changelog_head LIMIT_COUNT 1)
file(STRINGS ${debian_changelog} changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^fdpreserve \\(([^)-]+)-([0-9]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The latest entry of packaging/debian/changelog is not for version "
                      "${PROJECT_VERSION}-REVISION: add one for it")
endif()
set(FDPRESERVE_DEBIAN_REVISION ${CMAKE_MATCH_2})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(JOIN "|" month_names ${months})
if(NOT changelog_trailer MATCHES ">  ([A-Z][a-z][a-z], ([0-9]?[0-9]) (${month_names}) ([0-9][0-9][0-9][0-9]) [0-9:]+ [-+][0-9]+)$")
  message(FATAL_ERROR "No date in the latest entry of packaging/debian/changelog: ${changelog_trailer}")
endif()
set(changelog_date ${CMAKE_MATCH_1})
set(day ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_4})
list(FIND months ${CMAKE_MATCH_3} month)
math(EXPR month "${month} + 1")
foreach(part day month)
  string(REGEX REPLACE "^([0-9])$" "0\\1" ${part} ${${part}})
endforeach()
set(FDPRESERVE_RELEASE_DATE ${year}-${month}-${day})
set(FDPRESERVE_RELEASE_YEAR ${year})

if(WIN32)
  # The version resource and the manifest: windres, from the toolchain.
  enable_language(RC)
  string(REPLACE "." "," version_commas "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(FDPRESERVE_VERSION_COMMAS ${version_commas})
  set(FDPRESERVE_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(FDPRESERVE_MANIFEST ${PROJECT_BINARY_DIR}/fdpreserve.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/fdpreserve.manifest.in ${FDPRESERVE_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/fdpreserve.rc.in ${PROJECT_BINARY_DIR}/fdpreserve.rc @ONLY)
  target_sources(fdpreserve PRIVATE ${PROJECT_BINARY_DIR}/fdpreserve.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/fdpreserve.rc APPEND PROPERTY OBJECT_DEPENDS ${FDPRESERVE_MANIFEST})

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
  configure_file(${PROJECT_SOURCE_DIR}/doc/fdpreserve.hu.1.in ${PROJECT_BINARY_DIR}/fdpreserve.hu.1
                 @ONLY)
  file(MAKE_DIRECTORY ${debian_docs})
  # A package with a Debian revision calls its changelog changelog.Debian;
  # the README is compressed as dh_compress does with documents over 4 kB.
  foreach(pair "fdpreserve.1;${PROJECT_BINARY_DIR}/fdpreserve.1"
          "fdpreserve.hu.1;${PROJECT_BINARY_DIR}/fdpreserve.hu.1" "changelog.Debian;${debian_changelog}"
          "README.md;${PROJECT_SOURCE_DIR}/README.md")
    list(GET pair 0 name)
    list(GET pair 1 source)
    execute_process(COMMAND ${FDPRESERVE_GZIP} -9n INPUT_FILE ${source}
                    OUTPUT_FILE ${debian_docs}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  install(FILES ${debian_docs}/fdpreserve.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The Hungarian page, where man finds it for a Hungarian locale.
  install(FILES ${debian_docs}/fdpreserve.hu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/hu/man1
          RENAME fdpreserve.1.gz)
  # The man pages format without a warning, for print and for a terminal;
  # the Hungarian one is UTF-8, which preconv (-k) reads, as man does.
  find_program(FDPRESERVE_GROFF groff)
  if(BUILD_TESTING AND FDPRESERVE_GROFF)
    foreach(device ps utf8)
      add_test(NAME man_page_${device}
               COMMAND ${FDPRESERVE_GROFF} -ww -man -z -T${device} ${PROJECT_BINARY_DIR}/fdpreserve.1)
      add_test(NAME man_page_hu_${device}
               COMMAND ${FDPRESERVE_GROFF} -k -ww -man -z -T${device}
                       ${PROJECT_BINARY_DIR}/fdpreserve.hu.1)
      set_tests_properties(man_page_${device} man_page_hu_${device}
                           PROPERTIES FAIL_REGULAR_EXPRESSION ".")
    endforeach()
  endif()
  # The copyright file holds the licence, as Debian has it.
  install(FILES ${debian_docs}/changelog.Debian.gz ${debian_docs}/README.md.gz
                ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
          FILES_MATCHING PATTERN "*.txt")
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
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${FDPRESERVE_DEBIAN_REVISION})
  # The control files get the modes that policy asks for, whatever the umask.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Derives the libc and libstdc++ dependencies from the built executable.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The same source gives the same package: every file and directory is
  # dated SOURCE_DATE_EPOCH, which is the changelog's date unless the
  # environment of cpack sets it, as dpkg-buildpackage does; and the modes
  # do not depend on the umask.
  execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE changelog_epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(FDPRESERVE_CHANGELOG_EPOCH ${changelog_epoch})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack-options.cmake.in
                 ${PROJECT_BINARY_DIR}/cpack-options.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/normalize-deb.cmake)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
include(CPack)
