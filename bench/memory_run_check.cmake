# The native build of the web entry, as the benchmarks run it, against the
# tool (cmake -P): fdpreserve_memory_run must write the report that
# `fdpreserve INPUT REPORT` writes, with each of the option sets that
# bench/web_run.mjs and bench/web_chromium.py give it.
#   -DMEMORY_RUN=... -DTOOL=... -DINPUT=... -DOUT=dir
foreach(variable MEMORY_RUN TOOL INPUT OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "memory_run_check.cmake: ${variable} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/tool.report)
execute_process(COMMAND ${TOOL} ${INPUT} ${OUT}/tool.report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fdpreserve ${INPUT}: exit status ${status}")
endif()
foreach(options "" "-q" "-e;--json")
  execute_process(COMMAND ${MEMORY_RUN} 2 ${INPUT} ${OUT}/memory.report ${options}
                  RESULT_VARIABLE status OUTPUT_VARIABLE times ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "fdpreserve_memory_run with '${options}': exit status ${status}: ${error}")
  endif()
  string(REGEX MATCHALL "[0-9.]+\n" rounds "${times}")
  list(LENGTH rounds count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "fdpreserve_memory_run with '${options}' timed ${count} rounds, not 2")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/tool.report ${OUT}/memory.report
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "fdpreserve_memory_run with '${options}': not the tool's report")
  endif()
endforeach()
