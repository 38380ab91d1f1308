// The web build's run against the native one on the same inputs, under
// node, in turns: the module's run(bytes) in this process beside the same
// entry built natively (fdpreserve_memory_run: memory to memory, the same
// options), each after a first run that warms it, plain and with -q. The
// native entry still starts its second thread where a run would (a sort of
// 65,536 names or more, the engine's build of as many ids), which the module
// cannot, so it also runs pinned to one core (taskset), as the module's one
// thread is. And the native tool as a process from file to file, for
// reference. Medians, the ratios, and whether every report is the same
// bytes. Linux only.
//
//   NODE_PATH=/usr/share/nodejs node bench/web_run.mjs SITE BIN ROUNDS INPUT...
//
// SITE is build/web/site; BIN a release build with the benchmarks
// (build/default after bench/run.sh, or build/dev).
import {spawnSync} from "node:child_process";
import {createHash} from "node:crypto";
import {mkdtempSync, readFileSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {pathToFileURL} from "node:url";

const [site, bin, roundsText, ...inputs] = process.argv.slice(2);
const rounds = Number(roundsText);
if (!site || !bin || !(rounds > 0) || inputs.length === 0) {
  console.error("usage: node bench/web_run.mjs SITE BIN ROUNDS INPUT...");
  process.exit(2);
}
const {run} = await import(pathToFileURL(join(resolve(site), "fdpreserve.mjs")).href);
const scratch = mkdtempSync(join(tmpdir(), "fdpreserve-web-bench-"));
const report = join(scratch, "report.txt");
const sha = (bytes) => createHash("sha256").update(bytes).digest("hex");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The first core this process may run on, for the native runs on one core.
const core = readFileSync("/proc/self/status", "utf8").match(/Cpus_allowed_list:\s*(\d+)/)[1];

function spawn(program, args, oneCore = false) {
  const path = join(bin, program);
  const child = oneCore ? spawnSync("taskset", ["-c", core, path, ...args], {encoding: "utf8"})
                        : spawnSync(path, args, {encoding: "utf8"});
  if (child.status !== 0) throw new Error(`${program} ${args.join(" ")}: ${child.stderr}`);
  return child.stdout;
}

console.log("| input | size | native in memory | on one core | wasm in node | ratio | to one core " +
            "| with -q | wasm -q | ratio | native process | same report |");
console.log("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|");
for (const input of inputs) {
  const bytes = new Uint8Array(readFileSync(input));
  const times = {memory: [], oneCore: [], wasm: [], memoryQuiet: [], wasmQuiet: [], process: []};
  let same = true;
  await run(bytes, {json: false});  // compiles the module and grows its memory
  for (let round = 0; round < rounds; ++round) {
    for (const quiet of [false, true]) {
      const key = quiet ? "Quiet" : "";
      const lines = spawn("fdpreserve_memory_run", ["2", input, report, ...(quiet ? ["-q"] : [])]);
      times["memory" + key].push(Number(lines.trim().split("\n")[1]));
      const native = sha(readFileSync(report));
      const start = performance.now();
      const result = await run(bytes, {quiet, json: false});
      times["wasm" + key].push(performance.now() - start);
      same &&= sha(result.report) === native;
    }
    const lines = spawn("fdpreserve_memory_run", ["2", input, report], true);
    times.oneCore.push(Number(lines.trim().split("\n")[1]));
    const start = performance.now();
    spawn("fdpreserve", [input, report]);
    times.process.push(performance.now() - start);
  }
  const m = Object.fromEntries(Object.entries(times).map(([key, values]) => [key, median(values)]));
  const ms = (value) => `${value.toFixed(0)} ms`;
  console.log(`| ${input.split("/").pop()} | ${(bytes.length / 1e6).toFixed(1)} MB | ${ms(m.memory)} | ` +
              `${ms(m.oneCore)} | ${ms(m.wasm)} | ${(m.wasm / m.memory).toFixed(2)} | ` +
              `${(m.wasm / m.oneCore).toFixed(2)} | ${ms(m.memoryQuiet)} | ` +
              `${ms(m.wasmQuiet)} | ${(m.wasmQuiet / m.memoryQuiet).toFixed(2)} | ${ms(m.process)} | ` +
              `${same ? "yes" : "NO"} |`);
}
rmSync(scratch, {recursive: true, force: true});
