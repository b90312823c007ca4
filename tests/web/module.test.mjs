// The JavaScript module (build/web/npm) under Node: byte for byte mirvo-cli's output for the
// same options, its errors, and a package that npm can pack and install.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const npmDir = join(process.env.MIRVO_WEB_DIR, "npm");
const cli = process.env.MIRVO_CLI;
const mirvo = await import(pathToFileURL(join(npmDir, "mirvo.mjs")).href);

function runCli(args) {
  return spawnSync(cli, args, { encoding: "buffer", maxBuffer: 1 << 28 });
}

// Texts with markup, entities, clusters that must stay whole, and whitespace.
const texts = {
  plain: "Hello, world",
  markup: "Hi <b>bold</b> &amp; <i>it</i><br>next",
  clusters: "e\u0301\u00e9 \u{1F44D}\u{1F3FD} \u{1F1E9}\u{1F1EA} \u0915\u094D\u0937",
  spaces: "  a  b\tc  ",
  dashes: "--not an option",
  long: "The quick brown fox jumps over the lazy dog. ".repeat(50),
};

const optionSets = [
  {},
  { colors: ["#ff0000", "#0000ff"] },
  { colors: "red,lime,#00f", merge: true },
  { preset: "sunset", format: "span" },
  { preset: "ocean", format: "bbcode", merge: 1 },
  { preset: "fire", format: "minimessage", perceptual: true },
  { colors: ["#ff0000", "#00ffff", "#ff00ff"], blend: "oklch-longer" },
  { preset: "sunset", blend: "hsv", format: "span" },
  { preset: "neon", format: "ampersand" },
  { preset: "forest", format: "ansi" },
  { preset: "pastel", format: "ansi256", merge: true },
  { preset: "rainbow", primary: 200, secondary: 10, roll: 17 },
  { window: 100, level: 40, smooth: false },
  { humanReadable: true, ignoreWhitespace: true },
  { template: "[{HEX}]{text}", colors: ["#123456", "#fedcba"] },
  { apply: ["negative", "mirror"], preset: "greyscale" },
  { units: "codepoint", colors: ["#000", "#fff"] },
  { page: true, back: [10, 20, 30] },
  { perLine: true, back: "1,2,3" },
];

test("render writes mirvo-cli's bytes for every option set and text", () => {
  for (const options of optionSets) {
    for (const [name, text] of Object.entries(texts)) {
      const args = mirvo.commandLine(text, options);
      const expected = runCli(args);
      assert.equal(expected.status, 0, `mirvo-cli ${args.join(" ")}: ${expected.stderr}`);
      const got = mirvo.renderBytes(text, options);
      assert.ok(Buffer.from(got).equals(expected.stdout),
        `${name} with ${JSON.stringify(options)} differs from mirvo-cli`);
      assert.equal(mirvo.render(text, options), expected.stdout.toString("utf8"));
    }
  }
});

test("a per-line text starts the gradient anew on each line", () => {
  const text = "one\ntwo\r\nthree";
  const args = mirvo.commandLine(text, { perLine: true });
  assert.ok(Buffer.from(mirvo.renderBytes(text, { perLine: true })).equals(runCli(args).stdout));
});

test("each call starts afresh, as a new process does", () => {
  const first = mirvo.render("abc", { format: "bbcode", back: "9,9,9" });
  mirvo.render("abc", { format: "ansi", preset: "fire", merge: true });
  assert.equal(mirvo.render("abc", { format: "bbcode", back: "9,9,9" }), first);
  assert.equal(mirvo.render("abc"), runCli(mirvo.commandLine("abc")).stdout.toString());
});

test("a text without visible characters gives an empty string", () => {
  assert.equal(mirvo.render(""), "");
  assert.equal(mirvo.render("<b></b>"), "");
});

test("bad options throw mirvo-cli's message", () => {
  const cases = [
    { format: "nope" }, { primary: 300 }, { primary: 5, secondary: 5 }, { colors: ["#fff"] },
    { preset: "plaid" }, { template: "{nope}" }, { units: "words" }, { blend: "cmyk" },
  ];
  for (const options of cases) {
    const expected = runCli(mirvo.commandLine("x", options));
    assert.equal(expected.status, 2, JSON.stringify(options));
    const message = expected.stderr.toString().trim().replace(/^mirvo-cli: /, "mirvo: ");
    assert.throws(() => mirvo.render("x", options), (error) => error instanceof Error &&
      error.message === message, `${JSON.stringify(options)}: ${message}`);
  }
});

test("options that mirvo-cli has no name for, or of the wrong type, are refused", () => {
  const cases = [
    [{ input: "/etc/passwd" }, /unknown option 'input'/],
    [{ savePalette: "x.tfp" }, /unknown option 'savePalette'/],
    [{ primary: "3" }, /primary takes a whole number/],
    [{ merge: "yes" }, /merge takes true or false/],
    [{ colors: 5 }, /colors takes a string or an array/],
    [{ toString: 1 }, /unknown option 'toString'/],
  ];
  for (const [options, message] of cases) {
    assert.throws(() => mirvo.render("x", options), (error) => error instanceof TypeError &&
      message.test(error.message), JSON.stringify(options));
  }
  assert.throws(() => mirvo.render(42), TypeError);
});

test("listPresets names mirvo-cli's presets", () => {
  const listed = runCli(["--list-presets"]).stdout.toString().split("\n").filter(Boolean);
  assert.deepEqual(mirvo.listPresets(), listed);
});

// The declarations against a use of every function and option, and against mistakes that
// they must refuse.
test("the TypeScript declarations describe the module", () => {
  const work = mkdtempSync(join(tmpdir(), "mirvo-types-"));
  try {
    writeFileSync(join(work, "use.ts"), [
      'import mirvo, { render, renderBytes, listPresets, commandLine, type RenderOptions } from "mirvo";',
      'const options: RenderOptions = { format: "bbcode", colors: ["#f00", "blue"], preset: "ocean", blend: "hsl",',
      '  perceptual: true, primary: 1, secondary: 2, roll: 3, window: 4, level: 5, smooth: 0,',
      '  humanReadable: false, ignoreWhitespace: 1, back: [1, 2, 3], merge: true, units: "codepoint",',
      '  apply: ["negative"], perLine: true, page: false, template: "{text}" };',
      'const text: string = render("x", options) + mirvo.render("y");',
      'const bytes: Uint8Array = renderBytes("x");',
      'const names: string[] = listPresets();',
      'const args: string[] = commandLine("x", { back: "1,2,3" });',
      'console.log(text, bytes, names, args);',
    ].join("\n"));
    writeFileSync(join(work, "wrong.ts"), [
      'import { render } from "mirvo";',
      'render("x", { format: "html" });',
      'render("x", { primary: "3" });',
      'render("x", { colour: ["#f00"] });',
      'const n: number = render("x");',
    ].join("\n"));
    // Installed as a user's project has it, found by its name.
    const installed = join(work, "node_modules", "mirvo");
    mkdirSync(installed, { recursive: true });
    for (const name of ["package.json", "mirvo.mjs", "mirvo.d.ts"]) {
      writeFileSync(join(installed, name), readFileSync(join(npmDir, name)));
    }
    writeFileSync(join(work, "package.json"), JSON.stringify({ type: "module" }));
    const tsc = join(process.env.MIRVO_TEST_MODULES, "typescript", "bin", "tsc");
    const flags = ["--noEmit", "--strict", "--module", "nodenext", "--moduleResolution", "nodenext",
      "--target", "es2022"];
    const good = spawnSync(process.execPath, [tsc, ...flags, join(work, "use.ts")], { encoding: "utf8" });
    assert.equal(good.status, 0, good.stdout + good.stderr);
    const bad = spawnSync(process.execPath, [tsc, ...flags, join(work, "wrong.ts")], { encoding: "utf8" });
    assert.equal((bad.stdout.match(/error TS/g) || []).length, 4, bad.stdout);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("npm packs a package that installs and imports by its name", () => {
  const work = mkdtempSync(join(tmpdir(), "mirvo-pack-"));
  try {
    const packed = spawnSync("npm", ["pack", npmDir, "--pack-destination", work, "--json"],
      { encoding: "utf8" });
    assert.equal(packed.status, 0, packed.stderr);
    const [info] = JSON.parse(packed.stdout);
    const files = info.files.map((f) => f.path).sort();
    assert.deepEqual(files, ["LICENSE", "LICENSE.utf8proc.md", "README.md", "mirvo.d.ts", "mirvo.mjs", "package.json"]);
    const project = join(work, "project");
    spawnSync("mkdir", [project]);
    writeFileSync(join(project, "package.json"), JSON.stringify({ name: "user", private: true, type: "module" }));
    const installed = spawnSync("npm", ["install", "--offline", "--no-audit", "--no-fund",
      join(work, info.filename)], { cwd: project, encoding: "utf8" });
    assert.equal(installed.status, 0, installed.stderr);
    writeFileSync(join(project, "use.mjs"),
      "import { render } from 'mirvo';\nprocess.stdout.write(render('Hi', { colors: ['#f00', '#00f'] }));\n");
    const used = spawnSync(process.execPath, ["use.mjs"], { cwd: project, encoding: "utf8" });
    assert.equal(used.status, 0, used.stderr);
    assert.equal(used.stdout, runCli(["--colors", "#f00,#00f", "Hi"]).stdout.toString());
    assert.ok(readdirSync(join(project, "node_modules", "mirvo")).includes("mirvo.d.ts"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
