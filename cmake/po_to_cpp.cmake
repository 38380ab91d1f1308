# Turns a gettext catalogue into a C++ table of translations:
#     cmake -DPO=po/hu.po -DOUTPUT=hu_catalogue.cpp -DNAME=kHungarian -P po_to_cpp.cmake
#
# A .po file's strings are C string literals already, so each msgid and
# msgstr is copied as the literals it is written in, which the compiler
# joins: no escape is decoded here. The header entry (msgid ""), fuzzy
# entries and untranslated ones are left out, so that their English text
# shows; msgid_plural entries keep both forms, for a catalogue whose
# Plural-Forms are "nplurals=2; plural=(n != 1);" (the only rule the
# runtime has). The file is read line by line with string(FIND), never as a
# CMake list, which would cut the text at its semicolons and brackets.
cmake_minimum_required(VERSION 3.25)

file(READ "${PO}" text)
string(REPLACE "\r" "" text "${text}")
string(APPEND text "\n\n")  # the last entry ends like the others

string(FIND "${text}" "Plural-Forms: nplurals=2; plural=(n != 1);" plural_forms)
if(plural_forms EQUAL -1)
  message(FATAL_ERROR "${PO}: Plural-Forms must be \"nplurals=2; plural=(n != 1);\"")
endif()

set(entries "")
set(count 0)
# The fields of the entry being read, empty between entries.
macro(reset_entry)
  set(field "")
  set(fuzzy FALSE)
  set(msgid "")
  set(msgid_plural "")
  set(msgstr "")
  set(msgstr0 "")
  set(msgstr1 "")
endmacro()
reset_entry()

macro(flush_entry)
  if(NOT "${msgid}" STREQUAL "" AND NOT "${msgid}" STREQUAL "\"\"" AND NOT fuzzy)
    if("${msgid_plural}" STREQUAL "")
      if(NOT "${msgstr}" STREQUAL "" AND NOT "${msgstr}" STREQUAL "\"\"")
        string(APPEND entries "    {${msgid}, nullptr, ${msgstr}, nullptr},\n")
        math(EXPR count "${count} + 1")
      endif()
    elseif(NOT "${msgstr0}" STREQUAL "\"\"" AND NOT "${msgstr1}" STREQUAL "\"\"")
      string(APPEND entries "    {${msgid}, ${msgid_plural}, ${msgstr0}, ${msgstr1}},\n")
      math(EXPR count "${count} + 1")
    endif()
  endif()
  reset_entry()
endmacro()

while(NOT text STREQUAL "")
  string(FIND "${text}" "\n" end)
  string(SUBSTRING "${text}" 0 ${end} line)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${text}" ${end} -1 text)
  if(line MATCHES "^[ \t]*$")
    flush_entry()
  elseif(line MATCHES "^#,.*fuzzy")
    set(fuzzy TRUE)
  elseif(line MATCHES "^#")
  elseif(line MATCHES "^msgctxt ")
    message(FATAL_ERROR "${PO}: msgctxt is not supported: ${line}")
  elseif(line MATCHES "^(msgid|msgid_plural|msgstr|msgstr\\[0\\]|msgstr\\[1\\]) (\".*\")$")
    set(key "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    if(key STREQUAL "msgstr[0]")
      set(key msgstr0)
    elseif(key STREQUAL "msgstr[1]")
      set(key msgstr1)
    endif()
    set(field "${key}")
    set(${field} "${value}")
  elseif(line MATCHES "^\".*\"$" AND NOT "${field}" STREQUAL "")
    string(APPEND ${field} " ${line}")
  else()
    message(FATAL_ERROR "${PO}: cannot read the line: ${line}")
  endif()
endwhile()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${PO} by cmake/po_to_cpp.cmake; do not edit.\n"
"#include \"messages/catalogue.h\"\n"
"\n"
"namespace fdpreserve::messages {\n"
"\n"
"const CatalogueEntry ${NAME}[] = {\n"
"${entries}"
"};\n"
"const std::size_t ${NAME}Size = ${count};\n"
"\n"
"}  // namespace fdpreserve::messages\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
