// Mirvo's gradient engine for JavaScript: mirvo-cli's own code compiled to WebAssembly, so
// that render() writes byte for byte what `mirvo-cli` writes for the same options.
//
// The build puts mirvo-cli's compiled module where the marker below stands and its
// WebAssembly inline, so that this one file is the whole package's code.

// @MIRVO_CORE@

const wasmBase64 = "@MIRVO_WASM_BASE64@";

let compiled = null;
function compiledModule() {
  if (!compiled) {
    const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
    compiled = new WebAssembly.Module(bytes);
  }
  return compiled;
}

// The options by their names here, their mirvo-cli spelling and the kind of value each takes.
// "switch" options take true or false and are given or left out; "number" ones a whole
// number; "flag" ones true/false or 1/0; "list" ones a string or an array joined with commas.
const optionTable = {
  format: { name: "format", kind: "string" },
  template: { name: "template", kind: "string" },
  colors: { name: "colors", kind: "list" },
  preset: { name: "preset", kind: "string" },
  blend: { name: "blend", kind: "string" },
  perceptual: { name: "perceptual", kind: "flag" },
  primary: { name: "primary", kind: "number" },
  secondary: { name: "secondary", kind: "number" },
  roll: { name: "roll", kind: "number" },
  window: { name: "window", kind: "number" },
  level: { name: "level", kind: "number" },
  smooth: { name: "smooth", kind: "flag" },
  humanReadable: { name: "human-readable", kind: "flag" },
  ignoreWhitespace: { name: "ignore-whitespace", kind: "flag" },
  back: { name: "back", kind: "list" },
  merge: { name: "merge", kind: "flag" },
  units: { name: "units", kind: "string" },
  apply: { name: "apply", kind: "list" },
  perLine: { name: "per-line", kind: "switch" },
  page: { name: "page", kind: "switch" },
};

// The command line that mirvo-cli would be given for these options and this text.
export function commandLine(text, options = {}) {
  if (typeof text !== "string") throw new TypeError("mirvo: the text must be a string");
  if (options === null || typeof options !== "object") {
    throw new TypeError("mirvo: the options must be an object");
  }
  const args = [];
  for (const [key, value] of Object.entries(options)) {
    if (value === undefined) continue;
    const row = Object.prototype.hasOwnProperty.call(optionTable, key) ? optionTable[key] : null;
    if (!row) throw new TypeError(`mirvo: unknown option '${key}'`);
    const option = `--${row.name}`;
    if (row.kind === "switch") {
      if (typeof value !== "boolean") throw new TypeError(`mirvo: ${key} takes true or false`);
      if (value) args.push(option);
    } else if (row.kind === "flag") {
      if (typeof value !== "boolean" && value !== 0 && value !== 1) {
        throw new TypeError(`mirvo: ${key} takes true or false`);
      }
      args.push(`${option}=${Number(value)}`);
    } else if (row.kind === "number") {
      if (!Number.isInteger(value)) throw new TypeError(`mirvo: ${key} takes a whole number`);
      args.push(`${option}=${value}`);
    } else if (row.kind === "list") {
      if (Array.isArray(value)) args.push(`${option}=${value.join(",")}`);
      else if (typeof value === "string") args.push(`${option}=${value}`);
      else throw new TypeError(`mirvo: ${key} takes a string or an array`);
    } else {
      if (typeof value !== "string") throw new TypeError(`mirvo: ${key} takes a string`);
      args.push(`${option}=${value}`);
    }
  }
  // The text after "--", so that one that starts with '-' stays text.
  args.push("--threads=1", "--", text);
  return args;
}

// Runs mirvo-cli once in a fresh instance, as a process runs; returns its exit status and
// what it wrote to standard output and standard error.
function run(args) {
  const out = [];
  const err = [];
  const collect = (into) => ({
    write(stream, buffer, offset, length) {
      into.push(buffer.slice(offset, offset + length));
      return length;
    },
  });
  const instance = {
    instantiateWasm(imports, receive) {
      const made = new WebAssembly.Instance(compiledModule(), imports);
      receive(made);
      return made.exports;
    },
    print() {},
    printErr() {},
  };
  MirvoCliCore(instance);
  instance.FS.streams[1].stream_ops = collect(out);
  instance.FS.streams[2].stream_ops = collect(err);

  const encoder = new TextEncoder();
  const argv = ["mirvo-cli", ...args].map((arg) => encoder.encode(arg));
  const pointers = [];
  for (const bytes of argv) {
    const at = instance._malloc(bytes.length + 1);
    instance.HEAPU8.set(bytes, at);
    instance.HEAPU8[at + bytes.length] = 0;
    pointers.push(at);
  }
  const table = instance._malloc(4 * (pointers.length + 1));
  pointers.forEach((at, i) => { instance.HEAPU32[(table >> 2) + i] = at; });
  instance.HEAPU32[(table >> 2) + pointers.length] = 0;
  const status = instance._mirvo_run(pointers.length, table);
  return { status, stdout: join(out), stderr: new TextDecoder().decode(join(err)) };
}

function join(chunks) {
  let length = 0;
  for (const chunk of chunks) length += chunk.length;
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

function check(result) {
  if (result.status !== 0) {
    throw new Error(result.stderr.trim().replace(/^mirvo-cli: /, "mirvo: ") || "mirvo: failed");
  }
  return result.stdout;
}

// The text in gradient-coloured markup, as a string; "" for a text without visible
// characters. Throws an Error with mirvo-cli's message for bad options.
export function render(text, options = {}) {
  return new TextDecoder().decode(check(run(commandLine(text, options))));
}

// The same as UTF-8 bytes, exactly as mirvo-cli writes them.
export function renderBytes(text, options = {}) {
  return check(run(commandLine(text, options)));
}

// The names of the built-in palettes, for the preset option.
export function listPresets() {
  const listed = new TextDecoder().decode(check(run(["--list-presets"])));
  return listed.split("\n").filter((name) => name !== "");
}

export default { render, renderBytes, listPresets, commandLine };
