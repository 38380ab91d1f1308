# Packs the Windows build as a user gets it, unzips it, and checks what the
# zip holds: fdpreserve.exe, README.txt and LICENSE.txt with CR LF line ends,
# and the examples, byte for byte; that fdpreserve.exe has its version
# resource and manifest; then runs the unzipped fdpreserve.exe on
# each example.
#   cmake -DCPACK=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DEMULATOR=...
#         -P check-windows-zip.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unzipped)
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                OUTPUT_VARIABLE cpack_output ERROR_VARIABLE cpack_output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("cpack failed:\n" ${cpack_output})
endif()
file(GLOB zips ${WORK_DIR}/*.zip)
list(LENGTH zips zip_count)
if(NOT zip_count EQUAL 1)
  fail("expected one zip in " ${WORK_DIR} ", found: " "${zips}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK_DIR}/unzipped
                COMMAND_ERROR_IS_FATAL ANY)

# One folder, named as the zip, holding exactly these files.
get_filename_component(top ${zips} NAME_WLE)
file(GLOB examples RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/examples/*.txt)
set(expected fdpreserve.exe LICENSE.txt README.txt ${examples})
list(TRANSFORM expected PREPEND ${top}/)
list(SORT expected)
file(GLOB_RECURSE found RELATIVE ${WORK_DIR}/unzipped ${WORK_DIR}/unzipped/*)
list(SORT found)
if(NOT found STREQUAL expected)
  fail("the zip holds\n  " "${found}" "\nexpected\n  " "${expected}")
endif()
set(unzipped ${WORK_DIR}/unzipped/${top})

# Notepad before Windows 10 shows a file with bare LFs as one line. file(READ)
# drops CRs from text, so the files are compared as hex bytes, one "xx " each.
function(read_bytes path out)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
foreach(text README.txt LICENSE.txt)
  read_bytes(${unzipped}/${text} bytes)
  string(REPLACE "0d 0a " "" rest "${bytes}")
  if(bytes STREQUAL "" OR NOT bytes MATCHES "0d 0a $" OR rest MATCHES "(^| )0[ad] ")
    fail(${text} " does not end every line with CR LF")
  endif()
endforeach()
read_bytes(${unzipped}/LICENSE.txt license)
string(REPLACE "0d 0a " "0a " license "${license}")
read_bytes(${SOURCE_DIR}/LICENSE source_license)
if(NOT license STREQUAL source_license)
  fail("LICENSE.txt is not the project's LICENSE")
endif()
foreach(example IN LISTS examples)
  file(SHA256 ${unzipped}/${example} shipped)
  file(SHA256 ${SOURCE_DIR}/${example} source)
  if(NOT shipped STREQUAL source)
    fail(${example} " differs from the source tree's")
  endif()
endforeach()

# The version resource and the manifest: the version and the file's name as
# UTF-16 strings of the resource, the execution level in the manifest's XML.
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(fdpreserve VERSION ")
string(REGEX MATCH "VERSION ([0-9.]+)" project_line "${project_line}")
set(version ${CMAKE_MATCH_1})
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
file(READ ${unzipped}/fdpreserve.exe executable HEX)
utf16_hex("ProductVersion" product_version)
utf16_hex("${version}" version_hex)
utf16_hex("fdpreserve.exe" file_name)
string(HEX "level=\"asInvoker\"" as_invoker)
foreach(part product_version version_hex file_name as_invoker)
  string(FIND "${executable}" "${${part}}" at)
  if(at EQUAL -1)
    fail("fdpreserve.exe has no version resource or manifest: " ${part} " not found")
  endif()
endforeach()

# The verdicts, in ISO 8859-2, with the Windows line end.
set(verdict_preserved.txt "66fc6767f573e967f5727af50d0a")
set(verdict_not-preserved.txt "6e656d2066fc6767f573e967f5727af50d0a")
foreach(example preserved.txt not-preserved.txt)
  execute_process(COMMAND ${EMULATOR} fdpreserve.exe examples/${example} report.txt
                  WORKING_DIRECTORY ${unzipped} RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(READ ${unzipped}/report.txt report HEX)
  if(NOT status EQUAL 0 OR NOT report MATCHES "0d0a0d0a${verdict_${example}}$")
    fail("the unzipped fdpreserve.exe on examples/" ${example} ": status " ${status} ", "
         ${errors} "report " ${report})
  endif()
endforeach()
