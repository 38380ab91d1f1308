// Runs the tool off the page's thread, so that the page stays responsive on
// a large input. A message {id, input, keep, options, shown} gets {id,
// result, records, lines} back, or {id, failure} when the run itself threw.
// `input` is a Uint8Array, which with `keep` is kept for later messages
// whose `input` is null: an opened file's bytes cross once, and are never
// copied on the page's thread. The JSON document, tens of megabytes on a
// large input, crosses as UTF-8 bytes, moved rather than copied, and the
// records of its dependency lines up to `shown` are read here: on the
// page's thread its copy and its search alone took longer than a frame.
// So does counting a million lines: `lines` is the input's count.
let kept = new Uint8Array(0);
self.onmessage = async (event) => {
  const {id, input, keep = false, options, shown = Infinity} = event.data;
  try {
    if (keep) kept = input;
    const result = await run(input ?? kept, options);
    const records = readDependencies(result.json, shown);
    const lines = lineCount(input ?? kept);
    const moved = [result.report.buffer];
    if (result.json !== null) {
      result.json = new TextEncoder().encode(result.json);
      moved.push(result.json.buffer);
    }
    self.postMessage({id, result, records, lines}, moved);
  } catch (error) {
    self.postMessage({id, failure: String(error)});
  }
};

// The JSON document holds a record per line of its arrays (doc/json.md):
// only the records of the dependency lines up to `limit` are parsed,
// however long the input. Map: line number -> its record.
function readDependencies(json, limit) {
  const records = new Map();
  const head = '\n"dependencies":[';
  let at = json ? json.indexOf(head) : -1;
  if (at < 0) return records;
  at += head.length + 1;  // past the line's end
  while (at < json.length) {
    let end = json.indexOf("\n", at);
    if (end < 0) end = json.length;
    const row = json.slice(at, end);
    at = end + 1;
    if (!row.startsWith("{")) break;  // the array's end
    const record = JSON.parse(row.endsWith(",") ? row.slice(0, -1) : row);
    if (record.line > limit) break;
    records.set(record.line, record);
  }
  return records;
}

// The lines of `bytes` as text.split(/\r?\n|\r/) counts those of their
// text, in either encoding, which gives CR and LF no other byte.
function lineCount(bytes) {
  let count = 1;
  if (bytes.indexOf(13) < 0) {
    for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) ++count;
    return count;
  }
  for (let at = 0; at < bytes.length; ++at) {
    if (bytes[at] === 13) {
      ++count;
      if (bytes[at + 1] === 10) ++at;
    } else if (bytes[at] === 10) {
      ++count;
    }
  }
  return count;
}
