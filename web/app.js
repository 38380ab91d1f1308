// The page: the input as typed, pasted, opened or dropped; the run in a
// worker (worker.mjs, or in the single file the worker-source script); the
// verdict, each line's status and marks from the JSON document, and a
// line's account from the explanation's text, drawn.
"use strict";

(() => {
  // ----- The page's own words, in Hungarian and English.
  const words = {
    hu: {
      title: "Függőségőrzés",
      languageNote: "Az oldal nyelve",
      switchTo: "English",
      inputHeading: "Bemenet",
      inputHint: "Az első blokk a részsémák sorai (pl. <code>A,B</code>), üres sor után a függőségek (pl. <code>A,B-&gt;C</code>).",
      run: "Futtatás",
      open: "Fájl megnyitása…",
      examples: "Példák:",
      inputLabel: "A bemenet szövege",
      inputKeys: "Húzzon ide egy fájlt, vagy írjon; Ctrl+Enter futtat.",
      resultHeading: "Eredmény",
      busy: "Számolás…",
      download: "A jelentés letöltése",
      downloadJson: "JSON letöltése",
      linesHeading: "Sorok",
      linesHint: "Válasszon egy függőséget (a nyilakkal is): alább látszik, miért őrződik meg vagy vész el.",
      accountHeading: "Magyarázat",
      wholeExplanation: "A teljes magyarázat és a figyelmeztetések",
      footer: "Minden a böngészőben fut: a bemenet nem hagyja el ezt a gépet.",
      preserved: "megőrzött",
      lost: "elveszett",
      scheme: "részséma",
      separator: "üres sor",
      warning: "figyelmeztetés",
      line: "sor",
      noAccount: "Ennek a sornak nincs külön magyarázata.",
      chooseLine: "Válasszon egy függőségi sort.",
      leftSide: "bal oldal",
      reached: "elért halmaz",
      missing: "hiányzik",
      adds: "hozzáad",
      using: "felhasznált sorok",
      encodingUtf8: "UTF-8",
      encodingLatin2: "ISO 8859-2",
      encodingBytes: "a fájl bájtjai",
      failed: "A futás megállt",
      moreLines: "további sor: a teljes magyarázat alább",
      largeFile: "bájt, túl nagy a szerkesztéshez; a fájl bájtjai futnak. Írjon ide egy új bemenetet.",
    },
    en: {
      title: "Dependency preservation",
      languageNote: "The page's language",
      switchTo: "Magyar",
      inputHeading: "Input",
      inputHint: "The first block is the sub-schemes, one a line (e.g. <code>A,B</code>); after an empty line, the dependencies (e.g. <code>A,B-&gt;C</code>).",
      run: "Run",
      open: "Open a file…",
      examples: "Examples:",
      inputLabel: "The input's text",
      inputKeys: "Drop a file here, or type; Ctrl+Enter runs.",
      resultHeading: "Result",
      busy: "Working…",
      download: "Download the report",
      downloadJson: "Download JSON",
      linesHeading: "Lines",
      linesHint: "Choose a dependency (the arrow keys move) to see why it is preserved or lost.",
      accountHeading: "Explanation",
      wholeExplanation: "The whole explanation and the warnings",
      footer: "Everything runs in the browser: the input never leaves this machine.",
      preserved: "preserved",
      lost: "lost",
      scheme: "sub-scheme",
      separator: "empty line",
      warning: "warning",
      line: "line",
      noAccount: "This line has no account of its own.",
      chooseLine: "Choose a dependency line.",
      leftSide: "left side",
      reached: "reached set",
      missing: "missing",
      adds: "adds",
      using: "using lines",
      encodingUtf8: "UTF-8",
      encodingLatin2: "ISO 8859-2",
      encodingBytes: "the file's bytes",
      failed: "The run stopped",
      moreLines: "more lines: see the whole explanation below",
      largeFile: "bytes, too large to edit here; the file's bytes run. Type here for a new input.",
    },
  };
  const verdictWords = {
    preserved: ["függőségőrző", "dependency-preserving"],
    not_preserved: ["nem függőségőrző", "not dependency-preserving"],
  };

  // The README's examples.
  const examples = {
    preserved: {name: "preserved.txt", text: "A,B\nB,C\n\nA->B\nB->C\nC->A\n"},
    notPreserved: {name: "not-preserved.txt", text: "A,C\nB,C\n\nA,B->C\nC->B\n"},
    address: {name: "address.txt", text: "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n"},
    timetable: {name: "timetable.txt",
                text: "C,S,G\nC,T\nC,H,R\nC,H,S\n\nC->T\nH,R->C\nH,T->R\nC,S->G\nH,S->R\n"},
  };

  // Lines beyond these are run and counted but not drawn one by one, so
  // that a large input does not hold up the page.
  const kShownLines = 500;
  const kShownChars = 2000;
  // A larger file runs as its bytes without being put in the editor, whose
  // layout alone would take seconds.
  const kEditableBytes = 256 * 1024;
  const $ = (id) => document.getElementById(id);
  const input = $("input");
  const gutter = $("gutter");
  let language = (navigator.languages && navigator.languages[0] || navigator.language || "hu")
                     .toLowerCase().startsWith("hu") ? "hu" : "en";
  try {
    language = localStorage.getItem("fdpreserve-language") || language;
  } catch {}
  const say = (key) => words[language][key] ?? key;

  function applyLanguage() {
    document.documentElement.lang = language;
    for (const element of document.querySelectorAll("[data-text]")) {
      element.innerHTML = say(element.dataset.text);
    }
    $("language").textContent = say("switchTo");
    $("language").lang = language === "hu" ? "en" : "hu";
    if (last) show(last);
  }
  $("language").addEventListener("click", () => {
    language = language === "hu" ? "en" : "hu";
    try {
      localStorage.setItem("fdpreserve-language", language);
    } catch {}
    applyLanguage();
    // The tool's messages and explanation come in the page's language.
    if (last) schedule(0);
  });

  // ----- The input as bytes. Typed text is UTF-8. An opened file runs as
  // its own bytes until it is edited; then it is written back in the
  // encoding it was read in, when every character has a byte there.
  // `bytes` go to the worker at the first run, which keeps them for the
  // runs after it (`kept`) while the input is unedited: no copy of a large
  // file's bytes holds up the page.
  let source = {name: "input.txt", bytes: null, text: "", encoding: "utf-8", large: false,
                kept: false};
  const latin2 = (() => {
    const decoder = new TextDecoder("iso-8859-2");
    const table = new Map();
    for (let byte = 0; byte < 256; ++byte) table.set(decoder.decode(Uint8Array.of(byte)), byte);
    return table;
  })();

  function encode(text, encoding) {
    if (encoding === "iso-8859-2") {
      const bytes = new Uint8Array(text.length);
      let i = 0;
      for (const character of text) {
        const byte = latin2.get(character);
        if (byte === undefined) return new TextEncoder().encode(text);
        bytes[i++] = byte;
      }
      return bytes.subarray(0, i);
    }
    return new TextEncoder().encode(text);
  }

  function unedited() {
    return (source.bytes !== null || source.kept) &&
           input.value === (source.large ? "" : source.text);
  }

  // The file's text: UTF-8 if it is that, ISO 8859-2 otherwise. A large
  // file is decoded a piece to a task, so that the page is never held up
  // for long; `loads` counts the files opened, and a decode that a later
  // file overtook gives up (null).
  let loads = 0;
  async function decoded(bytes) {
    const kPiece = 1 << 20;
    const load = ++loads;
    for (const encoding of ["utf-8", "iso-8859-2"]) {
      const decoder = new TextDecoder(encoding, {fatal: encoding === "utf-8"});
      const parts = [];
      try {
        for (let at = 0; at < bytes.length; at += kPiece) {
          parts.push(decoder.decode(bytes.subarray(at, at + kPiece), {stream: true}));
          if (bytes.length > kEditableBytes) await new Promise((resolve) => setTimeout(resolve));
          if (load !== loads) return null;
        }
        parts.push(decoder.decode());
        return {text: parts.join(""), encoding};
      } catch (error) {
        if (encoding !== "utf-8") throw error;
      }
    }
  }

  async function load(name, bytes) {
    const read = await decoded(bytes);
    if (read === null) return;
    const {text, encoding} = read;
    const large = bytes.length > kEditableBytes;
    source = {name, bytes, text, encoding, large, kept: false};
    input.value = large ? "" : text;
    input.placeholder = large ? `${name}: ${bytes.length} ${say("largeFile")}` : "";
    if (large) gutter.replaceChildren();
    $("encoding").textContent = `${name}: ${say(encoding === "utf-8" ? "encodingUtf8" : "encodingLatin2")}`;
    schedule(0);
  }

  $("open").addEventListener("click", () => $("file").click());
  $("file").addEventListener("change", async () => {
    const file = $("file").files[0];
    if (file) load(file.name, new Uint8Array(await file.arrayBuffer()));
  });
  for (const button of document.querySelectorAll("[data-example]")) {
    button.addEventListener("click", () => {
      const example = examples[button.dataset.example];
      load(example.name, new TextEncoder().encode(example.text));
      input.focus();
    });
  }
  const dropZone = document.body;
  dropZone.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  dropZone.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  dropZone.addEventListener("drop", async (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    const file = event.dataTransfer.files[0];
    if (file) load(file.name, new Uint8Array(await file.arrayBuffer()));
  });

  // ----- The run, in a worker; the latest input wins.
  let worker = null;
  let nextId = 0;
  let pending = null;  // the id of the run under way
  let queued = false;
  let last = null;     // {result, records, name, text, lines, ...}: the result shown
  let timer = 0;
  let started = 0;
  let sent = null;     // {source, value}: what the run under way was given

  function makeWorker() {
    const inline = document.getElementById("worker-source");
    if (inline) {
      const url = URL.createObjectURL(new Blob([inline.textContent], {type: "text/javascript"}));
      return new Worker(url);
    }
    return new Worker("worker.mjs", {type: "module"});
  }

  function start() {
    if (pending !== null) {
      queued = true;
      return;
    }
    if (!worker) {
      worker = makeWorker();
      worker.onmessage = finished;
      worker.onerror = (event) => {
        event.preventDefault();
        pending = null;
        showFailure(String(event.message || event));
      };
    }
    pending = ++nextId;
    started = performance.now();
    $("busy").hidden = false;
    // The bytes move to the worker, not copied; `input` null runs the ones
    // it keeps, and `keep` has it keep these.
    sent = {source, value: input.value};
    let bytes = null;
    const keep = unedited() && !source.kept;
    if (keep) {
      bytes = source.bytes;
      source.bytes = null;
      source.kept = true;
    } else if (!unedited()) {
      bytes = encode(input.value, source.encoding);
    }
    worker.postMessage({id: pending, input: bytes, keep, shown: kShownLines,
                        options: {explain: true, name: source.name, language}},
                       bytes ? [bytes.buffer] : []);
  }

  function finished(event) {
    const {id, result, records, lines, failure} = event.data;
    if (id !== pending) return;
    pending = null;
    if (failure) {
      $("busy").hidden = true;
      showFailure(failure);
    } else {
      const large = source.large && input.value === "";
      // The worker's count of lines is the text's while it is the input run.
      const text = large ? source.text : input.value;
      last = {result, records, name: source.name, text,
              lines: sent.source === source && sent.value === input.value ? lines : null};
      // Drawn in a task of its own: taking in a large result's message is
      // one already.
      const shown = last;
      setTimeout(() => {
        if (last !== shown) return;
        if (pending === null) $("busy").hidden = true;
        show(last);
        // For the tests and the benchmarks: the run, from the message to the page shown.
        document.documentElement.dataset.runMs = (performance.now() - started).toFixed(1);
      });
    }
    if (queued) {
      queued = false;
      start();
    }
  }

  function schedule(delay) {
    clearTimeout(timer);
    timer = setTimeout(start, delay);
  }
  input.addEventListener("input", () => {
    updateGutter(null);
    schedule(input.value.length < 100000 ? 300 : 1500);
  });
  input.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      schedule(0);
    }
  });
  $("run").addEventListener("click", () => schedule(0));
  input.addEventListener("scroll", () => {
    gutter.scrollTop = input.scrollTop;
  });

  // ----- The lines of a result. The statuses come from the records of the
  // JSON document that the worker read (worker_body.js), those of the
  // dependency lines up to kShownLines.

  // The first `limit` lines of `text`, as text.split(/\r?\n|\r/) gives them,
  // and the number of all its lines, without splitting the rest; `known`,
  // the count if the worker has made it.
  function headLines(text, limit, known = null) {
    const rows = [];
    const ends = /\r?\n|\r/g;
    let at = 0;
    for (let match; rows.length < limit && (match = ends.exec(text));) {
      rows.push(text.slice(at, match.index));
      at = ends.lastIndex;
    }
    if (rows.length < limit) {
      rows.push(text.slice(at));
      return {rows, count: rows.length};
    }
    if (known !== null) return {rows, count: known};
    let count = rows.length + 1;
    if (text.indexOf("\r", at) < 0) {
      for (let end = text.indexOf("\n", at); end >= 0; end = text.indexOf("\n", end + 1)) ++count;
    } else {
      for (ends.lastIndex = at; ends.exec(text);) ++count;
    }
    return {rows, count};
  }

  // The accounts of the explanation: one starts "line N: ..." and its steps
  // are indented; a rule "rule K: ..." likewise. Only the accounts of the
  // lines up to `limit` are read, and a rule only when an account cites
  // it, so that a long explanation costs the page little.
  function* rows(text, from = 0) {
    for (let at = from; at < text.length;) {
      let end = text.indexOf("\n", at);
      if (end < 0) end = text.length;
      yield text.slice(at, end);
      at = end + 1;
    }
  }

  function block(head, rest, lines) {
    const steps = [];
    for (const row of lines) {
      if (!row.startsWith("  ")) break;
      steps.push(row.slice(2));
    }
    return {head, rest, steps};
  }

  function readExplanation(text, limit) {
    const accounts = new Map();
    const lines = rows(text);
    let row = lines.next();
    while (!row.done) {
      const match = /^(?:line (\d+)|(\d+)\. sor): (.*)$/.exec(row.value);
      if (!match) {
        row = lines.next();
        continue;
      }
      const number = Number(match[1] ?? match[2]);
      if (number > limit) break;
      const steps = [];
      for (row = lines.next(); !row.done && row.value.startsWith("  "); row = lines.next()) {
        steps.push(row.value.slice(2));
      }
      accounts.set(number, {head: match[0], rest: match[3], steps, number});
    }
    return {accounts, text};
  }

  // Rule `number` of the explanation `text`, or null.
  function readRule(text, number) {
    let head = `rule ${number}: `;
    if (!text.startsWith(head) && !text.includes("\n" + head)) head = `${number}. szabály: `;
    const at = text.startsWith(head) ? 0 : text.indexOf("\n" + head) + 1;
    if (at <= 0 && !text.startsWith(head)) return null;
    const lines = rows(text, at);
    const first = lines.next().value;
    return block(first, first.slice(head.length), lines);
  }

  function readWarnings(text, name) {
    const byLine = new Map();
    const whole = [];
    const prefix = `fdpreserve: ${name}:`;
    for (const row of text.split("\n")) {
      if (!row) continue;
      const match = row.startsWith(prefix)
          ? /^(\d+): (?:warning|figyelmeztetés): (.*)$/.exec(row.slice(prefix.length)) : null;
      if (match) {
        const number = Number(match[1]);
        if (!byLine.has(number)) byLine.set(number, []);
        byLine.get(number).push(match[2]);
      } else {
        whole.push(row.replace(/^fdpreserve: /, ""));
      }
    }
    return {byLine, whole};
  }

  // ----- Showing a result.
  let chosen = 0;

  // The whole explanation, megabytes on a large input, is put in only when
  // its panel is open, and then in a task of its own.
  let wholeShown = null;
  function fillWhole() {
    if (!$("whole").open || !last || wholeShown === last) return;
    wholeShown = last;
    setTimeout(() => {
      if (wholeShown !== last) return;
      $("explanation").textContent = last.result.explanation;
      $("warnings").textContent = last.result.warnings;
    });
  }
  $("whole").addEventListener("toggle", fillWhole);

  function showFailure(message) {
    $("busy").hidden = true;
    $("error").hidden = false;
    $("error").textContent = message;
  }

  function show({result, name, text}) {
    const verdict = verdictWords[result.verdict];
    $("verdict").className = "verdict " + (result.verdict ?? "failed");
    $("verdict-word").textContent = verdict ? verdict[0] : say("failed");
    $("verdict-word").lang = "hu";
    $("verdict-gloss").textContent = verdict ? verdict[1] : "";
    $("verdict-gloss").lang = "en";
    $("error").hidden = !result.error;
    $("error").textContent = result.error ?? "";
    $("download").disabled = false;
    $("download-json").disabled = result.json === null;
    wholeShown = null;
    fillWhole();

    const explained = readExplanation(result.explanation, kShownLines);
    const warned = readWarnings(result.warnings, name);
    const records = last.records;
    const {rows, count} = headLines(text, kShownLines, last.lines);
    Object.assign(last, {explained, warned, rows});
    const list = $("lines");
    list.replaceChildren();
    let dependencies = false;
    const marks = [];
    // The count holds the empty text after a final line end: no line.
    const end = text.charCodeAt(text.length - 1);
    const ended = rows.length === count ? rows[count - 1] === "" : end === 10 || end === 13;
    const lineCount = ended ? count - 1 : count;
    rows.forEach((row, index) => {
      const number = index + 1;
      if (number > lineCount) return;
      const record = records.get(number);
      const warnings = warned.byLine.get(number) ?? [];
      const item = document.createElement("li");
      item.value = number;
      const kind = record ? "dependency" : row === "" ? "separator" : dependencies ? "other" : "scheme";
      if (row === "" && !dependencies) dependencies = true;
      const status = record?.status ?? null;
      marks[number] = {status, warned: warnings.length > 0};
      const button = document.createElement(record ? "button" : "div");
      button.className = `line ${kind} ${status ?? ""}`;
      if (record) {
        button.type = "button";
        button.setAttribute("aria-pressed", String(number === chosen));
        button.addEventListener("click", () => choose(number));
      }
      const numberCell = document.createElement("span");
      numberCell.className = "number";
      numberCell.textContent = number;
      const textCell = document.createElement("code");
      // A line of megabytes is drawn only as far as a screen shows it.
      textCell.textContent = row === "" ? `(${say("separator")})`
          : row.length > kShownChars ? row.slice(0, kShownChars) + "…" : row;
      button.append(numberCell, textCell);
      if (status) {
        const badge = document.createElement("span");
        badge.className = `badge ${status}`;
        badge.textContent = (status === "preserved" ? "✓ " : "✗ ") + say(status);
        button.append(badge);
      }
      item.append(button);
      for (const message of warnings) {
        const note = document.createElement("p");
        note.className = "warning";
        note.textContent = `⚠ ${say("warning")}: ${message}`;
        item.append(note);
      }
      list.append(item);
    });
    if (lineCount > kShownLines) {
      const item = document.createElement("li");
      item.className = "more";
      item.textContent = `… ${lineCount - kShownLines} ${say("moreLines")}`;
      list.append(item);
    }
    for (const message of warned.whole) {
      const item = document.createElement("li");
      item.className = "whole-warning";
      const note = document.createElement("p");
      note.className = "warning";
      note.textContent = `⚠ ${message}`;
      item.append(note);
      list.append(item);
    }
    if (input.value === text) {
      updateGutter(marks, count);
    } else if (input.value === "") {
      gutter.replaceChildren();  // a large file, not in the editor
    }
    if (!records.has(chosen)) {
      const first = [...records.values()].find((record) => record.status === "lost") ??
                    records.values().next().value;
      chosen = first ? first.line : 0;
    }
    showAccount();
  }

  // Up and down move between the dependency lines of the list.
  $("lines").addEventListener("keydown", (event) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const buttons = [...$("lines").querySelectorAll("button.line")];
    const at = buttons.indexOf(document.activeElement);
    if (at < 0) return;
    const next = buttons[at + (event.key === "ArrowDown" ? 1 : -1)];
    if (next) {
      event.preventDefault();
      next.focus();
      choose(Number(next.parentElement.value));
    }
  });

  function choose(number) {
    chosen = number;
    for (const button of $("lines").querySelectorAll("button.line")) {
      button.setAttribute("aria-pressed",
                          String(Number(button.parentElement.value) === number));
    }
    showAccount();
  }

  function updateGutter(marks, count = input.value.split("\n").length) {
    gutter.replaceChildren();
    const marked = Math.min(count, kShownLines);
    for (let number = 1; number <= marked; ++number) {
      const cell = document.createElement("div");
      const mark = marks?.[number];
      cell.className = mark ? `${mark.status ?? ""} ${mark.warned ? "warned" : ""}` : "";
      cell.textContent = (mark?.warned ? "⚠" : mark?.status === "lost" ? "✗" :
                          mark?.status === "preserved" ? "✓" : "") + number;
      gutter.append(cell);
    }
    if (count > marked) {  // the rest only numbered, in one block
      const rest = document.createElement("div");
      rest.className = "rest";
      rest.textContent = Array.from({length: count - marked}, (_, i) => marked + 1 + i).join("\n");
      gutter.append(rest);
    }
    gutter.scrollTop = input.scrollTop;
  }

  // ----- A line's account: its text, and its derivation as boxes.
  function showAccount() {
    const box = $("account");
    box.replaceChildren();
    if (!last || !chosen) {
      box.textContent = say("chooseLine");
      return;
    }
    const {accounts, text} = last.explained;
    const account = accounts.get(chosen);
    if (!account || !last.records.has(chosen)) {
      box.textContent = say("noAccount");
      return;
    }
    const pre = document.createElement("pre");
    const cited = new Set();
    for (const step of account.steps) {
      for (const match of step.matchAll(/\brules? ([\d, ]+)/g)) {
        for (const rule of match[1].split(",")) if (rule.trim()) cited.add(Number(rule));
      }
      // "a(z) 3. szabály", "a(z) 3. és 4. szabály".
      for (const match of step.matchAll(/a\(z\) (\d+)\. (?:és (\d+)\. )?szabály/g)) {
        cited.add(Number(match[1]));
        if (match[2]) cited.add(Number(match[2]));
      }
    }
    const texts = [account.head, ...account.steps.map((step) => "  " + step)];
    for (const rule of cited) {
      const written = readRule(text, rule);
      if (written) texts.push(written.head, ...written.steps.map((step) => "  " + step));
    }
    pre.textContent = texts.join("\n");
    box.append(pre);
    box.append(drawing(account, last.records.get(chosen)));
  }

  // The derivation as a column of boxes: the left side, then one box per
  // step (the sub-scheme or the line it rests on), each arrow labelled
  // with the names the step adds; a lost line ends in its reached set and
  // its missing names.
  function drawing(account, record) {
    const figure = document.createElement("figure");
    figure.className = "derivation";
    const caption = document.createElement("figcaption");
    caption.textContent =
        language === "hu" ? `${account.number}. ${say("line")}` : `${say("line")} ${account.number}`;
    figure.append(caption);
    const start = document.createElement("div");
    start.className = "box start";
    start.textContent = `${say("leftSide")}: ${leftSide(account)}`;
    figure.append(start);
    for (const step of account.steps) {
      // "B,C (line 2): from C adds B using lines 6, 4", or in Hungarian
      // "B,C (2. sor): C ismeretében hozzáveszi: B (felhasznált sorok: 6, 4)".
      const match = /^(.*): from (.*) adds (.*?)(?: using lines? ([\d, ]+))?$/.exec(step) ??
          /^(.*): (.*) ismeretében hozzáveszi: (.*?)(?: \(felhasznált sorok?: ([\d, ]+)\))?$/.exec(step);
      const connector = document.createElement("div");
      connector.className = "arrow";
      connector.textContent = match ? `↓ ${say("adds")} ${match[3]}` : "↓";
      figure.append(connector);
      const box = document.createElement("div");
      box.className = "box";
      box.textContent = match
        ? `${match[1]}  (${match[2]} → ${match[3]})` + (match[4] ? `  ${say("using")} ${match[4]}` : "")
        : step;
      figure.append(box);
    }
    if (record.status === "lost" && record.reached) {
      const connector = document.createElement("div");
      connector.className = "arrow";
      connector.textContent = "↓";
      const reached = document.createElement("div");
      reached.className = "box reached";
      reached.textContent = `${say("reached")}: ${record.reached.join(",")}`;
      const missing = document.createElement("div");
      missing.className = "box missing";
      missing.textContent = `${say("missing")}: ${record.missing.join(",")}`;
      figure.append(connector, reached, missing);
    }
    return figure;
  }

  // The left side as the input line wrote it.
  function leftSide(account) {
    const row = last.rows[account.number - 1] ?? "";
    const at = row.indexOf("->");
    return at < 0 ? row : row.slice(0, at);
  }

  // ----- The report's exact bytes, and the JSON document.
  function download(bytes, type, suffix) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const link = document.createElement("a");
    link.href = url;
    link.download = last.name.replace(/(\.[^.]*)?$/, suffix);
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  $("download").addEventListener("click", () => {
    if (last) download(last.result.report, "application/octet-stream", ".report.txt");
  });
  $("download-json").addEventListener("click", () => {
    if (last && last.result.json !== null) download(last.result.json, "application/json", ".json");
  });

  applyLanguage();
  load(examples.preserved.name, new TextEncoder().encode(examples.preserved.text));
})();
