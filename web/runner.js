// The run over the core's C ABI (entry.cpp), shared by the module
// (fdpreserve.mjs) and the single-file page: assemble.cmake puts this text
// into both, so it is a plain script, neither importing nor exporting.
//
// makeRunner(load) takes a function that resolves to the core's instance
// and returns run(input, options), which resolves to
//   {report, verdict, warnings, explanation, json}
// and, when the run fails, error too.
function makeRunner(load) {
  "use strict";
  const kReport = 0, kWarnings = 1, kExplanation = 2, kError = 3, kJson = 4;
  const text = new TextDecoder("utf-8");
  let core = null;
  let loading = null;  // the first run's load, which later runs wait for too

  function part(which) {
    const pointer = core._fdp_part(which) >>> 0;
    const size = core._fdp_part_size(which) >>> 0;
    return core.HEAPU8.slice(pointer, pointer + size);
  }

  function cString(value) {
    const bytes = new TextEncoder().encode(value + "\0");
    const pointer = core._malloc(bytes.length);
    core.HEAPU8.set(bytes, pointer);
    return pointer;
  }

  function failed(error) {
    return {report: new Uint8Array(0), verdict: null, warnings: "", explanation: "", json: null,
            error};
  }

  return async function run(input, options = {}) {
    if (!(input instanceof Uint8Array)) throw new TypeError("run: input must be a Uint8Array");
    if (core === null) core = await (loading ??= load());
    // `json: false` spares the document (json is then null); `utf8Report`
    // is --utf8-report. `language` "hu" gives the messages, the warnings and
    // the explanation in Hungarian; any other, English. The report is the
    // same in both.
    const {explain = false, quiet = false, strict = false, json = true, utf8Report = false,
           name = "input", language = "en"} = options;
    const inputPointer = core._malloc(Math.max(input.length, 1));
    if (inputPointer === 0) return failed("fdpreserve: out of memory");
    const namePointer = cString(String(name));
    const languagePointer = cString(String(language));
    let status;
    try {
      core.HEAPU8.set(input, inputPointer);
      status = core._fdp_run(inputPointer, input.length, namePointer, explain ? 1 : 0,
                             quiet ? 1 : 0, strict ? 1 : 0, json ? 1 : 0, utf8Report ? 1 : 0,
                             languagePointer);
    } finally {
      core._free(languagePointer);
      core._free(namePointer);
      core._free(inputPointer);
    }
    const result = {
      report: part(kReport),
      verdict: status === 0 ? "preserved" : status === 1 ? "not_preserved" : null,
      warnings: text.decode(part(kWarnings)),
      explanation: text.decode(part(kExplanation)),
      json: json ? text.decode(part(kJson)) : null,
    };
    if (status < 0) result.error = text.decode(part(kError));
    return result;
  };
}
