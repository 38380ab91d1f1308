# The fuzz targets and their input length limits, shared by run_fuzzers.sh
# and merge_corpus.sh.
# shellcheck shell=bash
# shellcheck disable=SC2034  # used by the scripts that source this file
fuzz_targets=(attribute_list_fuzzer run_report_fuzzer preservation_fuzzer)

# attribute_list_fuzzer needs lines of more than 4096 fields, two bytes each
# or more, to merge a second parse batch into a set; longer inputs only slow
# each run down: a line of 4100 fields already takes 10 to 15 ms with the
# sanitizers and the coverage instrumentation.
fuzz_max_len() {
  case $1 in
    attribute_list_fuzzer) echo 12288 ;;
    *) echo 4096 ;;
  esac
}
