# Puts the web page together (cmake -P), from the files of web/ and the
# core that emscripten linked:
#   SITE/fdpreserve.mjs   module_head.mjs + runner.js + the export of run;
#   SITE/worker.mjs       the module worker: an import of run + worker_body.js;
#   SITE/index.html, app.js, style.css   as written;
#   SINGLE                index.html with the style, the script and a classic
#                         worker (INLINE_CORE + runner.js + worker_body.js)
#                         inlined: one file that opens from file:// too.
foreach(variable SOURCE_DIR SITE INLINE_CORE SINGLE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "assemble.cmake: ${variable} is not set")
  endif()
endforeach()

function(read name variable)
  file(READ ${SOURCE_DIR}/${name} text)
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

read(module_head.mjs head)
read(runner.js runner)
read(worker_body.js worker_body)
read(index.html page)
read(app.js app)
read(style.css style)
file(READ ${INLINE_CORE} core)

file(WRITE ${SITE}/fdpreserve.mjs "${head}${runner}\nexport const run = makeRunner(load);\n")
file(WRITE ${SITE}/worker.mjs "import {run} from \"./fdpreserve.mjs\";\n\n${worker_body}")
foreach(name index.html app.js style.css)
  configure_file(${SOURCE_DIR}/${name} ${SITE}/${name} COPYONLY)
endforeach()

set(worker "${core}\n${runner}\nconst run = makeRunner(() => createCore());\n${worker_body}")
# Inside a script element, "</script" would end it and "<!--" would change
# how the parser looks for that end.
foreach(text worker app style)
  foreach(sequence "</script" "</style" "<!--")
    string(FIND "${${text}}" "${sequence}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "assemble.cmake: the ${text} text holds ${sequence} and cannot be inlined")
    endif()
  endforeach()
endforeach()
set(style_link "<link rel=\"stylesheet\" href=\"style.css\">")
set(app_script "<script src=\"app.js\"></script>")
foreach(marker style_link app_script)
  string(FIND "${page}" "${${marker}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "assemble.cmake: index.html lacks ${${marker}}")
  endif()
endforeach()
string(REPLACE "${style_link}" "<style>\n${style}</style>" page "${page}")
string(REPLACE "${app_script}"
  "<script type=\"text/plain\" id=\"worker-source\">${worker}</script>\n<script>\n${app}</script>"
  page "${page}")
file(WRITE ${SINGLE} "${page}")
