// The module against the native tool: every fixture of tests/data, and
// random inputs, must give the same report bytes, warnings, explanation and
// error as `fdpreserve [-e] [-q] INPUT REPORT` on Linux.
//
// FDPRESERVE_SITE is the built site, FDPRESERVE_NATIVE the native
// executable, FDPRESERVE_SOURCE the source tree; FDPRESERVE_WEB_SEED
// repeats one run of random inputs.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, test} from "node:test";
import {pathToFileURL} from "node:url";

const {FDPRESERVE_SITE: site, FDPRESERVE_NATIVE: native, FDPRESERVE_SOURCE: source} = process.env;
assert.ok(site && native && source, "FDPRESERVE_SITE, FDPRESERVE_NATIVE and FDPRESERVE_SOURCE");
const {run} = await import(pathToFileURL(join(site, "fdpreserve.mjs")).href);

const scratch = mkdtempSync(join(tmpdir(), "fdpreserve-web-"));
after(() => rmSync(scratch, {recursive: true, force: true}));

// The native run of `input` (bytes), named `name` in a scratch folder.
function nativeRun(input, name, {explain = false, quiet = false, utf8Report = false,
                                    language = "en"} = {}) {
  writeFileSync(join(scratch, name), input);
  const args = [...(explain ? ["-e"] : []), ...(quiet ? ["-q"] : []),
                ...(utf8Report ? ["--utf8-report"] : []), name, "report.out"];
  rmSync(join(scratch, "report.out"), {force: true});
  const locale = language === "hu" ? "hu_HU.UTF-8" : "C";
  const child = spawnSync(native, args, {cwd: scratch, env: {LC_ALL: locale}});
  assert.equal(child.error, undefined);
  let report = new Uint8Array(0);
  try {
    report = new Uint8Array(readFileSync(join(scratch, "report.out")));
  } catch {}
  return {status: child.status, stdout: child.stdout.toString("utf8"),
          stderr: child.stderr.toString("utf8"), report};
}

// Runs both and compares every part; returns the module's result.
async function compare(input, name, options, label) {
  const expected = nativeRun(input, name, options);
  const result = await run(new Uint8Array(input), {...options, name});
  const shown = `${label} ${JSON.stringify(options)}: ${JSON.stringify(Buffer.from(input).toString("latin1"))}`;
  assert.deepEqual(Buffer.from(result.report), Buffer.from(expected.report), `report of ${shown}`);
  assert.equal(result.explanation, expected.stdout, `explanation of ${shown}`);
  if (expected.status === 0) {
    assert.ok(result.verdict === "preserved" || result.verdict === "not_preserved", shown);
    assert.equal(result.error, undefined, shown);
    assert.equal(result.warnings, expected.stderr, `warnings of ${shown}`);
  } else {
    assert.equal(expected.status, 1, shown);
    assert.equal(result.verdict, null, shown);
    assert.equal(result.warnings + result.error + "\n", expected.stderr, `messages of ${shown}`);
  }
  return result;
}

const fixtureFolders = ["tests/data/e2e", "tests/data/explain"].map((folder) => join(source, folder));

test("every fixture gives the native report, explanation and warnings", async () => {
  let count = 0;
  for (const folder of fixtureFolders) {
    for (const file of readdirSync(folder).filter((name) => name.endsWith(".input"))) {
      const input = readFileSync(join(folder, file));
      for (const options of [{}, {explain: true}, {quiet: true}, {utf8Report: true},
                             {explain: true, language: "hu"}]) {
        await compare(input, file, options, file);
      }
      ++count;
    }
  }
  assert.ok(count > 0, "no fixture found");
});

test("the e2e fixtures' reports are the expected files", async () => {
  const folder = fixtureFolders[0];
  for (const file of readdirSync(folder).filter((name) => name.endsWith(".input"))) {
    const expected = readFileSync(join(folder, file.replace(/\.input$/, ".report")));
    const result = await run(new Uint8Array(readFileSync(join(folder, file))));
    assert.deepEqual(Buffer.from(result.report), expected, file);
  }
});

test("the verdict, and a failed run's message", async () => {
  const encode = (text) => new TextEncoder().encode(text);
  assert.equal((await run(encode("A,B\nB,C\n\nA->B\nB->C\nC->A\n"))).verdict, "preserved");
  assert.equal((await run(encode("A,C\nB,C\n\nA,B->C\nC->B\n"))).verdict, "not_preserved");
  const failed = await run(encode("A,B\n\nA B\n"), {name: "in.txt"});
  assert.equal(failed.verdict, null);
  assert.equal(failed.error, 'fdpreserve: in.txt:3: dependency line has no "->": A B');
  const hungarian = await run(encode("A,B\n\nA B\n"), {name: "in.txt", language: "hu"});
  assert.equal(hungarian.error, 'fdpreserve: in.txt:3: a függőségsorban nincs "->": A B');
  assert.deepEqual(hungarian.report, failed.report);
  assert.deepEqual(Buffer.from(failed.report), Buffer.from("A,B\n\nA B\n"));  // echoed, then refused
  await assert.rejects(run("A,B\n"), TypeError);
  // --strict: a clean input gets its verdict, one with a warning none.
  assert.equal((await run(encode("A,B\n\nA->B\n"), {strict: true})).verdict, "preserved");
  const strict = await run(encode("A,B\n\nA->C\n"), {strict: true, name: "in.txt"});
  assert.equal(strict.verdict, null);
  assert.match(strict.error, /--strict/);
  assert.deepEqual(Buffer.from(strict.report), Buffer.from("A,B\n\nA->C\n\n"));
  // --utf8-report: the verdict in UTF-8.
  const utf8 = await run(encode("N\u00e9v\n\nN\u00e9v->N\u00e9v\n"), {utf8Report: true});
  assert.ok(Buffer.from(utf8.report).toString("utf8").endsWith("\nf\u00fcgg\u0151s\u00e9g\u0151rz\u0151\n"));
  // The JSON document of --json, parsed.
  const document = JSON.parse((await run(encode("A,B\nB,C\n\nA->C\n"))).json);
  assert.equal(document.verdict, "not_preserved");
  assert.equal(document.dependencies[0].line, 4);
  assert.equal((await run(encode("A,B\n"), {json: false})).json, null);
});

// A small generator of inputs with the mistakes students make: stray
// blanks, empty and decorated names, a missing arrow, CR LF, high bytes,
// lines after the dependencies, no final line end.
function randomInput(random, large) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const chance = (p) => random() < p;
  const pool = large
    ? Array.from({length: 60}, (_, i) => `N${i}`)
    : ["A", "B", "C", "D", "E", "Zip", "City", "\xe9", "f\xfcgg", "\xc3\xa9", "A ", " B", "", "(C)", "a"];
  const names = (count) => Array.from({length: count}, () => pick(pool)).join(",");
  const end = chance(0.2) ? "\r\n" : "\n";
  const lines = [];
  const schemes = large ? 40 : 1 + Math.floor(random() * 5);
  for (let i = 0; i < schemes; ++i) {
    lines.push(chance(0.05) ? " \t" : names(1 + Math.floor(random() * (large ? 12 : 4))) +
                                        (chance(0.05) ? "," : ""));
  }
  if (!chance(0.05)) lines.push("");
  const dependencies = large ? 400 : Math.floor(random() * 7);
  for (let i = 0; i < dependencies; ++i) {
    const arrow = chance(large ? 0 : 0.03) ? " " : "->";
    lines.push(names(1 + Math.floor(random() * 3)) + arrow + names(1 + Math.floor(random() * 2)));
  }
  if (chance(0.1)) lines.push("", "after the dependencies", chance(0.5) ? "A->B" : "");
  let text = lines.join(end) + (chance(0.9) ? end : "");
  if (chance(0.02)) text = "\xef\xbb\xbf" + text;
  if (chance(0.02)) text += "\x1aA->B\n";
  return Buffer.from(text, "latin1");
}

test("1,000 random inputs give the native results", async () => {
  const seed = Number(process.env.FDPRESERVE_WEB_SEED ?? Date.now() % 2147483647);
  let state = seed;
  const random = () => {  // a Park-Miller generator: the seed repeats the run
    state = (state * 48271) % 2147483647;
    return state / 2147483647;
  };
  const verdicts = {preserved: 0, not_preserved: 0, null: 0};
  for (let i = 0; i < 1000; ++i) {
    const input = randomInput(random, i % 100 === 99);
    const options = {explain: i % 4 !== 3, quiet: i % 8 === 7};
    const result = await compare(input, "case.txt", options, `case ${i} of seed ${seed}`);
    ++verdicts[result.verdict];
  }
  // The generator must reach every outcome, or it tests less than it seems.
  for (const [verdict, count] of Object.entries(verdicts)) {
    assert.ok(count > 10, `seed ${seed}: ${count} runs ended ${verdict}`);
  }
});
