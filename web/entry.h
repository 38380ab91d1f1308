// The web entry's C ABI (entry.cpp): what fdpreserve.mjs calls in the
// module, and what the native benchmark of the same entry
// (bench/memory_run_main.cpp) calls, so that both see one declaration.
#ifndef FDPRESERVE_WEB_ENTRY_H_
#define FDPRESERVE_WEB_ENTRY_H_

#include <cstddef>

extern "C" {

// Runs `size` bytes at `input`; `name` (NUL-terminated) names the input in
// messages, which are in Hungarian when `language` (NUL-terminated) begins
// with "hu", in English otherwise, and UTF-8 in either; each flag is an
// option, `utf8_report` that of --utf8-report. Returns 0 for preserved, 1
// for not preserved, -1 when the run failed (fdp_part(3) then holds the
// message).
int fdp_run(const char* input, std::size_t size, const char* name, int explain, int quiet,
            int strict, int json, int utf8_report, const char* language);

// The bytes of part `part` of the last run: 0 the report, 1 the warnings,
// 2 the explanation, 3 the error, 4 the JSON document; valid until the next
// run. Any other part is empty.
const char* fdp_part(int part);
std::size_t fdp_part_size(int part);

}  // extern "C"

#endif  // FDPRESERVE_WEB_ENTRY_H_
