// fdpreserve as a module: run(input, options) over the same core as the
// command line, compiled to WebAssembly. Put together by assemble.cmake from
// this head, runner.js and the line at the end.
import createCore from "./fdpreserve_core.mjs";

// The core's loader fetches the .wasm beside it; under node, which cannot
// fetch a file, its bytes are read from the disk and handed over instead.
async function load() {
  if (typeof process === "object" && process.versions && process.versions.node) {
    const {readFile} = await import("node:fs/promises");
    const wasmBinary = await readFile(new URL("./fdpreserve_core.wasm", import.meta.url));
    return createCore({wasmBinary});
  }
  return createCore();
}

