// The page in headless Chromium: the canvas against the shell's raster, the controls and the
// clipboard against mirvo-cli, every menu item, the settings across a reload, shared links,
// and hostile text that must run nothing.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, rmSync, readdirSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { deflateRawSync } from "node:zlib";
import { chromiumPath, launch, serve, openMirvo } from "./browser.mjs";

if (!chromiumPath()) {
  console.log("no chromium on PATH: skipped");
  process.exit(77);
}

const webDir = process.env.MIRVO_WEB_DIR;
const cli = process.env.MIRVO_CLI;
const work = mkdtempSync(join(tmpdir(), "mirvo-page-test-"));
let site;
let browser;

before(async () => {
  site = await serve(webDir);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  site?.close();
  rmSync(work, { recursive: true, force: true });
});

// A page with a profile of its own, so that no test sees another's settings.
async function freshPage(url = site.url) {
  const context = await browser.createBrowserContext();
  await context.overridePermissions(new URL(site.url).origin,
    ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  const page = await context.newPage();
  await page.setViewport({ width: 900, height: 800, deviceScaleFactor: 1 });
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(String(error)));
  page.on("dialog", (dialog) => dialog.dismiss());
  await page.goto(url);
  await ready(page);
  page.context = context;
  return page;
}

async function ready(page) {
  await page.waitForFunction(() => document.body.classList.contains("ready") ||
    (document.getElementById("message")?.textContent || "").startsWith("Mirvo could not"));
}

const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());
const message = (page) => page.$eval("#message", (line) => (line.hidden ? "" : line.textContent));
const editText = (page) => page.$eval("#client input[type=text]", (box) => box.value);

// Client-area pixels to page coordinates.
async function clientPoint(page, x, y) {
  const box = await (await page.$("#view")).boundingBox();
  return { x: box.x + x + 0.5, y: box.y + y + 0.5 };
}
async function clickClient(page, x, y, button = "left") {
  const at = await clientPoint(page, x, y);
  await page.mouse.click(at.x, at.y, { button });
}
const cellCentre = (position) => ({ x: 8 + 16 * (position % 32) + 8, y: 4 + 16 * Math.floor(position / 32) + 8 });
async function clickCell(page, position, button = "left") {
  const c = cellCentre(position);
  await clickClient(page, c.x, c.y, button);
}

async function menu(page, ...path) {
  await page.evaluate((names) => {
    const label = (element) => element.querySelector("span")?.textContent ?? element.textContent;
    let scope = document.getElementById("menubar");
    for (const [i, name] of names.entries()) {
      const items = [...scope.querySelectorAll(i === 0 ? ".menu-title" : ".menu-item")];
      const item = items.find((element) => label(element) === name);
      if (!item) throw new Error(`no menu item ${names.slice(0, i + 1).join(" > ")}`);
      item.click();
      scope = item.parentElement.querySelector(".menu-popup") || scope;
    }
  }, path);
}

async function typeText(page, text) {
  const box = await page.$("#client input[type=text]");
  await box.click({ clickCount: 3 });
  await page.keyboard.press("Backspace");
  await box.type(text);
}

async function button(page, name) {
  await page.evaluate((text) => {
    const found = [...document.querySelectorAll("#client button, #client label")]
      .find((element) => element.textContent.trim() === text);
    if (!found) throw new Error(`no control ${text}`);
    found.click();
  }, name);
}

// What the result frame shows: its page's background and body, once loaded; and the same for
// a page's text as the browser parses it. The white space after the page's body, which a
// parser moves into it, shows nothing and is left out.
async function shown(page) {
  await page.waitForFunction(() => document.getElementById("result").contentDocument?.readyState === "complete");
  return page.$eval("#result", (frame) => {
    const body = frame.contentDocument.body;
    return `${body.getAttribute("bgcolor")}|${body.innerHTML.trimEnd()}`;
  });
}
function parsed(page, html) {
  return page.evaluate((text) => {
    const body = new DOMParser().parseFromString(text, "text/html").body;
    return `${body.getAttribute("bgcolor")}|${body.innerHTML.trimEnd()}`;
  }, html);
}
async function waitForShown(page, html) {
  const want = await parsed(page, html);
  await page.waitForFunction((expected) => {
    const body = document.getElementById("result").contentDocument?.body;
    return body && `${body.getAttribute("bgcolor")}|${body.innerHTML.trimEnd()}` === expected;
  }, { timeout: 5000 }, want).catch(() => {});
  assert.equal(await shown(page), want);
}

function cliOutput(args) {
  const run = spawnSync(cli, args, { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

// ---- The palette view against the shell's raster ----------------------------------------

// The desktop tests' palette: no entry equals another, and the channels differ, so that a
// swapped channel or an entry off by one shows.
const fixture = (i) => [i, 255 - i, (i * 37) & 255];
function settingsText(keys) {
  const lines = ["[Mirvo]"];
  for (let n = 0; n < 256; ++n) lines.push(`PColor${String(n).padStart(3, "0")}=${fixture(n).join(" ")}`);
  for (const [key, value] of Object.entries(keys)) lines.push(`${key}=${value}`);
  return lines.join("\n") + "\n";
}

const viewStates = [
  { name: "the fixture palette", keys: {} },
  { name: "a roll of 1", keys: { Roll: 1 } },
  { name: "window 0 and level 100", keys: { Window: 0, Level: 100 } },
  { name: "a range the other way round", keys: { Primary: 40, Secondary: 3 } },
  { name: "a dark back colour", keys: { BackDrop: "128 127 127" } },
  { name: "a light back colour", keys: { BackDrop: "128 128 127" } },
  { name: "a yellow back colour", keys: { BackDrop: "255 200 10" } },
  { name: "rolled and mapped together", keys: { Roll: 200, Window: 128, Level: 30, Primary: 255, Secondary: 0 } },
];

// Reloads the page with these settings: they are stored after the page has stored its own as
// it goes.
async function reloadWithSettings(page, ini) {
  await page.evaluate((text) => window.addEventListener("pagehide",
    () => localStorage.setItem("mirvo.settings", text)), ini);
  await page.reload();
  await ready(page);
}

test("the canvas shows the shell's raster pixel for pixel at a device pixel ratio of 1", async () => {
  const page = await freshPage();
  for (const state of viewStates) {
    const ini = settingsText(state.keys);
    const iniPath = join(work, "view.ini");
    const rasterPath = join(work, "view.raster");
    writeFileSync(iniPath, ini);
    const dumped = spawnSync(process.env.MIRVO_VIEW_RASTER, [iniPath, rasterPath], { encoding: "utf8" });
    assert.equal(dumped.status, 0, dumped.stderr);
    const raster = readFileSync(rasterPath);
    const width = 522;
    const height = 261;
    const texts = raster.subarray(width * height * 3).toString().trim().split("\n").filter(Boolean)
      .map((line) => line.split(" ").map(Number));

    await reloadWithSettings(page, ini);
    await ready(page);
    const pixels = await page.$eval("#view", (canvas) =>
      Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data));
    let differing = 0;
    let first = null;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        if (texts.some(([l, t, r, b]) => x >= l && x < r && y >= t && y < b)) continue;
        const at = (y * width + x) * 3;
        const got = pixels.slice((y * width + x) * 4, (y * width + x) * 4 + 3);
        const want = [raster[at], raster[at + 1], raster[at + 2]];
        if (got.some((c, i) => c !== want[i])) {
          ++differing;
          first ??= `(${x}, ${y}) is ${got} instead of ${want}`;
        }
      }
    }
    assert.equal(differing, 0, `${state.name}: ${differing} pixels differ, first ${first}`);
  }
  assert.deepEqual(page.errors, []);
});

test("at a device pixel ratio of 2 each pixel of the view is a sharp 2 x 2 block", async () => {
  const page = await freshPage();
  await page.setViewport({ width: 900, height: 800, deviceScaleFactor: 2 });
  await page.reload();
  await ready(page);
  const blocks = await page.$eval("#view", (canvas) => {
    const context = canvas.getContext("2d");
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let unsharp = 0;
    // The grid and the strip, where every pixel is a colour of the palette or a frame.
    for (let y = 8; y < 276; y += 2) {
      for (let x = 16; x < 1040; x += 2) {
        const at = (dx, dy) => ((y + dy) * canvas.width + x + dx) * 4;
        for (const [dx, dy] of [[1, 0], [0, 1], [1, 1]]) {
          for (let c = 0; c < 3; ++c) if (data[at(0, 0) + c] !== data[at(dx, dy) + c]) ++unsharp;
        }
      }
    }
    return { unsharp, width: canvas.width, height: canvas.height };
  });
  assert.equal(blocks.width, 1044);
  assert.equal(blocks.height, 522);
  assert.equal(blocks.unsharp, 0);
});

// ---- Controls and the clipboard against mirvo-cli ---------------------------------------

const copyCases = [
  { name: "sunset from a cell to a cell", preset: "Sunset", cells: [40, 3], text: "Hello, <b>world</b> &amp; all",
    cli: ["--preset", "sunset", "--primary", "3", "--secondary", "40"] },
  { name: "human readable, no smoothing", preset: "Ocean", cells: [200], checks: ["Human Readable", "Smooth"],
    text: "Waves", cli: ["--preset", "ocean", "--primary", "200", "--secondary", "0", "--human-readable", "1", "--smooth", "0"] },
  { name: "BBCode, merged, whitespace left out", preset: "Greyscale", cells: [], format: "BBCode", merge: true,
    checks: ["Ignore Whitespace"], text: "a  b   c \u{1F44D}\u{1F3FD}",
    cli: ["--preset", "greyscale", "--format", "bbcode", "--merge", "1", "--ignore-whitespace", "1"] },
  { name: "ANSI 256 colours", preset: "Neon", cells: [7, 250], format: "ANSI 256 Colours", text: "e\u0301tude",
    cli: ["--preset", "neon", "--format", "ansi256", "--primary", "250", "--secondary", "7"] },
];

test("typing and clicking put mirvo-cli's output for the same state on the clipboard", async () => {
  for (const c of copyCases) {
    const page = await freshPage();
    await menu(page, "File", "Presets", c.preset);
    for (const position of c.cells) await clickCell(page, position);
    for (const name of c.checks || []) await button(page, name);
    if (c.format) await menu(page, "Options", "Output Format", c.format);
    if (c.merge) await menu(page, "Options", "Merge Same Colours");
    await typeText(page, c.text);
    await button(page, "Copy to Clipboard");
    await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy);
    assert.equal(await clipboard(page), cliOutput([...c.cli, "--", c.text]), c.name);
    assert.deepEqual(page.errors, [], c.name);
    await page.context.close();
  }
});

test("the W, L and R bars move the display mapping as mirvo-cli's options do", async () => {
  const page = await freshPage();
  await menu(page, "File", "Presets", "Sunset");
  await typeText(page, "Sliding along");
  const bars = await page.$$("#client input[type=range]");
  assert.equal(bars.length, 3);
  const keys = async (bar, ...names) => {
    await bar.focus();
    for (const name of names) await page.keyboard.press(name);
  };
  await keys(bars[0], "Home", "ArrowRight", "ArrowRight");
  await keys(bars[1], "ArrowRight", "ArrowRight", "ArrowRight", "ArrowLeft");
  await keys(bars[2], "End");
  assert.deepEqual(await page.$$eval("#client input[type=range]", (all) => all.map((b) => b.value)),
    ["2", "2", "256"]);
  await button(page, "Copy to Clipboard");
  await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy);
  assert.equal(await clipboard(page), cliOutput(["--preset", "sunset", "--window", "2", "--level", "2",
    "--roll", "256", "Sliding along"]));
});

test("the result below the controls is the preview page of the text, in a sandbox", async () => {
  const page = await freshPage();
  await menu(page, "File", "Presets", "Fire");
  await typeText(page, "Hot <i>stuff</i>");
  // Scripts stay off: the sandbox allows nothing but reading the shown page from here.
  assert.equal(await page.$eval("#result", (f) => f.getAttribute("sandbox")), "allow-same-origin");
  await waitForShown(page, cliOutput(["--preset", "fire", "--page", "--", "Hot <i>stuff</i>"]));
  await typeText(page, "Hot <i>stuff</i> again");
  await waitForShown(page, cliOutput(["--preset", "fire", "--page", "--", "Hot <i>stuff</i> again"]));
  // A new back colour, chosen on the swatch, loads the page anew with its background.
  await clickClient(page, 424, 150, "right");
  await page.waitForSelector("#colour-dialog[open]");
  await page.$eval("#colour-hex", (field) => { field.value = ""; });
  await page.type("#colour-hex", "#336699");
  await page.click("#colour-dialog button[value=ok]");
  await waitForShown(page, cliOutput(["--preset", "fire", "--back", "51,102,153", "--page", "--",
    "Hot <i>stuff</i> again"]));
});

test("a right click chooses a cell's colour with the colour dialog and its hex field", async () => {
  const page = await freshPage();
  await menu(page, "File", "Presets", "Greyscale");
  await clickCell(page, 0, "right");
  await page.waitForSelector("#colour-dialog[open]");
  await page.$eval("#colour-hex", (field) => { field.value = ""; });
  await page.type("#colour-hex", "#12ab3c");
  await page.click("#colour-dialog button[value=ok]");
  await typeText(page, "ab");
  await button(page, "Copy to Clipboard");
  await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy);
  const copied = await clipboard(page);
  assert.match(copied, /^<font color="#12ab3c">a<\/font>/);
  // Undo brings the old colour back; a cancelled dialog changes nothing.
  await clickCell(page, 5, "right");
  await page.waitForSelector("#colour-dialog[open]");
  await page.click("#colour-dialog button[value=cancel]");
  await button(page, "Undo");
  await button(page, "Copy to Clipboard");
  await page.waitForFunction((old) => navigator.clipboard.readText().then((t) => t !== old), {}, copied);
  assert.match(await clipboard(page), /^<font color="#000000">a<\/font>/);
});

test("the grid answers the keyboard and names its cells for screen readers", async () => {
  const page = await freshPage();
  await menu(page, "File", "Presets", "Greyscale");
  await page.focus("#grid");
  const cursor = () => page.$eval("#grid", (grid) => {
    const id = grid.getAttribute("aria-activedescendant");
    return { id, name: document.getElementById(id).getAttribute("aria-label") };
  });
  assert.deepEqual(await cursor(), { id: "cell-0", name: "entry 0, #000000" });
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowDown");
  assert.equal((await cursor()).id, "cell-33");
  await page.keyboard.press("Space");
  await page.keyboard.press("End");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Space");
  await page.keyboard.up("Shift");
  const selected = await page.$$eval("#grid [aria-selected=true]", (cells) => cells.map((c) => c.id));
  assert.deepEqual(selected, ["cell-33", "cell-63"]);
  assert.equal(await page.$eval("#grid", (g) => g.getAttribute("role")), "grid");
  await typeText(page, "xy");
  await button(page, "Copy to Clipboard");
  await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy);
  assert.equal(await clipboard(page), cliOutput(["--preset", "greyscale", "--primary", "33", "--secondary", "63", "xy"]));
});

test("the edit box holds 2,039 characters, cutting what a paste puts in and no character", async () => {
  const page = await freshPage();
  const fitted = await page.evaluate(() => {
    const box = document.querySelector("#client input[type=text]");
    box.focus();
    box.value = "ab";
    box.dispatchEvent(new Event("input"));
    // A paste of 3,000 emoji (two UTF-16 units each) between a and b.
    box.value = "a" + "\u{1F600}".repeat(3000) + "b";
    box.setSelectionRange(1 + 6000, 1 + 6000);
    box.dispatchEvent(new Event("input"));
    return { points: [...box.value].length, start: box.value.slice(0, 3), end: box.value.slice(-3),
      cursor: box.selectionStart, whole: !/[\ud800-\udbff](?![\udc00-\udfff])/.test(box.value) };
  });
  assert.deepEqual(fitted, { points: 2039, start: "a\u{1F600}", end: "\u{1F600}b", cursor: 1 + 2 * 2037, whole: true });
  await button(page, "Copy to Clipboard");
  await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy);
  assert.equal((await clipboard(page)).match(/<font /g).length, 2039);

  // A pasted text of several lines becomes one, each line break a blank.
  await menu(page, "File", "Presets", "Rainbow");
  const pasted = await page.evaluate(() => {
    const box = document.querySelector("#client input[type=text]");
    box.focus();
    box.select();
    const data = new DataTransfer();
    data.setData("text/plain", "one\ntwo\r\nthree\rfour");
    box.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    return box.value;
  });
  assert.equal(pasted, "one two three four");
  await waitForShown(page, cliOutput(["--page", "--preset", "rainbow", "one two three four"]));
});

test("the status line names the cell under the pointer, and the hex field sets the primary's colour", async () => {
  const page = await freshPage();
  const status = () => page.$eval("#statusbar .status", (line) => line.textContent);
  const undo = () => page.evaluate(() => [...document.querySelectorAll("#menubar .menu-item")]
    .find((e) => e.querySelector("span")?.textContent === "Undo").disabled);
  assert.equal(await undo(), true, "a run starts with nothing to undo");
  const cell = cellCentre(37);
  const at = await clientPoint(page, cell.x, cell.y);
  await page.mouse.move(at.x, at.y);
  assert.match(await status(), /^entry 37 /);

  await typeText(page, "ab");
  const hex = await page.$("#statusbar input");
  await hex.click({ clickCount: 3 });
  await hex.type("#123456");
  await page.keyboard.press("Enter");
  await button(page, "Copy to Clipboard");
  await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy);
  assert.match(await clipboard(page), /^<font color="#123456">a<\/font>/);
  assert.equal(await undo(), false);
  // Undo and Redo by their keys, away from the edit boxes.
  await page.focus("#grid");
  await page.keyboard.down("Control");
  await page.keyboard.press("z");
  await page.keyboard.up("Control");
  assert.notEqual(await page.$eval("#statusbar input", (field) => field.value), "#123456");
  await page.keyboard.down("Control");
  await page.keyboard.press("y");
  await page.keyboard.up("Control");
  assert.equal(await page.$eval("#statusbar input", (field) => field.value), "#123456");
});

// ---- Every menu item ----------------------------------------------------------------------

test("the menu bar holds the window's menus with their keys and the web's own File items", async () => {
  const page = await freshPage();
  const items = await page.$$eval("#menubar .menu-item", (elements) => elements.map((e) => ({
    text: e.querySelector("span")?.textContent ?? e.textContent,
    keys: e.querySelector("kbd")?.textContent ?? null, role: e.getAttribute("role") })));
  const titles = await page.$$eval("#menubar .menu-title", (elements) => elements.map((e) => e.textContent));
  assert.deepEqual(titles, ["File", "Edit", "Options", "View", "Help"]);
  const byText = Object.fromEntries(items.map((item) => [item.text, item]));
  for (const [text, keys] of [["Load Palette", "Ctrl+O"], ["Save Palette", "Ctrl+S"], ["Exit", "Ctrl+Q"],
    ["Undo", "Ctrl+Z"], ["Copy as Rich Text", "Ctrl+Shift+C"], ["Live Preview", "Ctrl+L"], ["Quick Help", "F1"]]) {
    assert.equal(byText[text]?.keys, keys, text);
  }
  for (const text of ["Copy Link", "Import Settings...", "Export Settings..."]) assert.ok(byText[text], text);
  assert.equal(byText["Merge Same Colours"].role, "menuitemcheckbox");
  assert.equal(byText["BBCode"].role, "menuitemradio");
});

// Each item, by what it changes: the state of the result, a mark, a dialog or a file.
test("every menu item does its work", async () => {
  const page = await freshPage();
  const result = () => shown(page);
  const checked = (text) => page.evaluate((name) => [...document.querySelectorAll("#menubar .menu-item")]
    .find((e) => e.querySelector("span")?.textContent === name).getAttribute("aria-checked"), text);
  await typeText(page, "Menus");

  for (const preset of ["Rainbow", "Sunset", "Ocean", "Fire", "Forest", "Pastel", "Neon", "Greyscale"]) {
    await menu(page, "File", "Presets", preset);
    await waitForShown(page, cliOutput(["--preset", preset.toLowerCase(), "--page", "Menus"]));
  }
  const beforeRandom = await result();
  await menu(page, "File", "Presets", "Random");
  assert.notEqual(await result(), beforeRandom);
  await menu(page, "Edit", "Undo");
  assert.equal(await result(), beforeRandom);

  for (const [format, name] of [["Span (HTML5)", "span"], ["BBCode", "bbcode"], ["MiniMessage", "minimessage"],
    ["Ampersand Codes", "ampersand"], ["ANSI True Colour", "ansi"], ["ANSI 256 Colours", "ansi256"], ["Font (HTML)", "font"]]) {
    await menu(page, "Options", "Output Format", format);
    assert.equal(await checked(format), "true", format);
    await button(page, "Copy to Clipboard");
    await page.waitForFunction((n) => navigator.clipboard.readText().then((t) => t.length > 0), {}, name);
    assert.equal(await clipboard(page), cliOutput(["--preset", "greyscale", "--format", name, "Menus"]), format);
  }
  for (const item of ["Merge Same Colours", "Follow Sliders", "Perceptual Spread"]) {
    await menu(page, "Options", item);
    assert.equal(await checked(item), "true", item);
    await menu(page, "Options", item);
    assert.equal(await checked(item), "false", item);
  }

  await menu(page, "Edit", "Copy as Rich Text");
  await page.waitForFunction(() => window.mirvoFrontEnd.lastCopy?.html);
  const rich = await page.evaluate(async () => {
    const [item] = await navigator.clipboard.read();
    return { types: item.types, html: await (await item.getType("text/html")).text(),
      text: await (await item.getType("text/plain")).text() };
  });
  assert.ok(rich.types.includes("text/html") && rich.types.includes("text/plain"));
  assert.match(rich.html, /<font color="#[0-9a-f]{6}">M<\/font>/);
  assert.equal(rich.text, "Menus");

  await menu(page, "View", "Live Preview");
  assert.equal(await page.$eval("#live-preview", (p) => p.hidden), false);
  assert.equal(await checked("Live Preview"), "true");
  // Resized by its corner, it paints the text at the new size, and the settings keep it.
  await page.$eval("#live-area", (area) => { area.style.width = "300px"; area.style.height = "120px"; });
  await page.waitForFunction(() => document.getElementById("live-canvas").width === 300);
  const painted = await page.$eval("#live-canvas", (canvas) => {
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) lit += data[i] + data[i + 1] + data[i + 2] > 0;
    return { height: canvas.height, lit };
  });
  assert.equal(painted.height, 120);
  assert.ok(painted.lit > 20, `${painted.lit} pixels of text`);
  await menu(page, "View", "Live Preview");
  assert.equal(await page.$eval("#live-preview", (p) => p.hidden), true);
  await page.waitForFunction(() => /LivePreviewGeometry=-?\d+ -?\d+ 300 120/.test(localStorage.getItem("mirvo.settings")));

  for (const [item, caption] of [["Quick Help", "Quick Help"], ["About", "About"]]) {
    await menu(page, "Help", item);
    const shown = await page.$$eval("dialog.info[open]", (ds) => ds.map((d) => d.getAttribute("aria-label")));
    assert.ok(shown.some((label) => label.includes(caption)), `${item}: ${shown}`);
    await page.click("dialog.info[open] button");
    assert.equal(await page.$$eval("dialog.info", (ds) => ds.length), 0, item);
  }

  // Save Palette asks for a name and type, then downloads the file.
  const downloads = join(work, "downloads");
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads,
    browserContextId: page.context.id });
  await menu(page, "File", "Save Palette");
  await page.waitForSelector("#save-dialog[open]");
  await page.$eval("#save-name", (field) => { field.value = "mine.gpl"; });
  await page.click("#save-dialog button[value=ok]");
  await waitForFile(join(downloads, "mine.gpl"));
  const gimp = readFileSync(join(downloads, "mine.gpl"), "utf8");
  assert.match(gimp, /^GIMP Palette/);

  // Load Palette reads any palette format through the file picker; the recent list keeps it.
  await menu(page, "File", "Presets", "Fire");
  const [chooser] = await Promise.all([page.waitForFileChooser(), menu(page, "File", "Load Palette")]);
  await chooser.accept([join(downloads, "mine.gpl")]);
  await page.waitForFunction(() => [...document.querySelectorAll("#menubar .menu-item span")]
    .some((s) => s.textContent.includes("mine.gpl")));
  await waitForShown(page, cliOutput(["--palette", join(downloads, "mine.gpl"), "--page", "Menus"]));

  // The recent list's item loads the file again.
  await menu(page, "File", "Presets", "Ocean");
  await page.evaluate(() => [...document.querySelectorAll("#menubar .menu-item")]
    .find((e) => e.textContent.includes("mine.gpl")).click());
  await waitForShown(page, cliOutput(["--palette", join(downloads, "mine.gpl"), "--page", "Menus"]));

  // Export Settings downloads tintforg.ini; Copy Link puts the page's address on the clipboard.
  await menu(page, "File", "Export Settings...");
  await waitForFile(join(downloads, "tintforg.ini"));
  assert.match(readFileSync(join(downloads, "tintforg.ini"), "utf8"), /LastHTML=Menus/);
  await menu(page, "File", "Copy Link");
  await page.waitForFunction(() => navigator.clipboard.readText().then((t) => t.includes("#s=")));
  assert.ok((await clipboard(page)).startsWith(site.url));

  // Import Settings reads a tintforg.ini and starts again from it.
  const imported = join(work, "tintforg.ini");
  writeFileSync(imported, settingsText({ LastHTML: "Imported", Format: "bbcode" }));
  const [settingsChooser] = await Promise.all([page.waitForFileChooser(), menu(page, "File", "Import Settings...")]);
  await settingsChooser.accept([imported]);
  await page.waitForFunction(() => document.querySelector("#client input[type=text]")?.value === "Imported");
  await ready(page);
  assert.equal(await checked("BBCode"), "true");

  await menu(page, "File", "Exit");
  assert.match(await message(page), /closed/);
  assert.deepEqual(page.errors, []);
});

async function waitForFile(path) {
  for (let i = 0; i < 100 && !existsSync(path); ++i) await new Promise((r) => setTimeout(r, 50));
  assert.ok(existsSync(path), `${path} was not downloaded`);
}

test("a palette file dropped on the page is loaded, whatever its format", async () => {
  const page = await freshPage();
  await typeText(page, "Drop");
  const cases = [
    { name: "two.hex", data: "ff0000\n0000ff\n", cli: "two.hex" },
    { name: "jasc.pal", data: "JASC-PAL\r\n0100\r\n2\r\n0 255 0\r\n255 0 255\r\n", cli: "jasc.pal" },
    { name: "whole.tfp", data: Buffer.from(Array.from({ length: 768 }, (_, i) => (i * 7) & 255)), cli: "whole.tfp" },
    { name: "photo.act", data: Buffer.from([...Array.from({ length: 768 }, (_, i) => (i * 11) & 255), 0, 16, 255, 255]),
      cli: "photo.act" },
    { name: "gimp.gpl", data: "GIMP Palette\nName: two\n#\n255 255 0 yellow\n0 128 255 blue\n", cli: "gimp.gpl" },
  ];
  for (const c of cases) {
    const path = join(work, c.name);
    writeFileSync(path, c.data);
    await page.evaluate(async (name, bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, c.name, [...readFileSync(path)]);
    const expected = cliOutput(["--palette", path, "--page", "Drop"]);
    await waitForShown(page, expected);
  }
  assert.deepEqual(page.errors, []);
});

// ---- Settings, links and hostile text ----------------------------------------------------

test("the settings survive a reload as the desktop programs' INI text", async () => {
  const page = await freshPage();
  await menu(page, "File", "Presets", "Forest");
  await clickCell(page, 100);
  await button(page, "Human Readable");
  await menu(page, "Options", "Output Format", "MiniMessage");
  await typeText(page, "Kept <u>across</u> reloads");
  const before = await shown(page);
  await page.reload();
  await ready(page);
  assert.equal(await editText(page), "Kept <u>across</u> reloads");
  assert.equal(await shown(page), before);
  const stored = await page.evaluate(() => localStorage.getItem("mirvo.settings"));
  assert.match(stored, /^\[Mirvo\]/);
  for (const line of ["LastHTML=Kept <u>across</u> reloads", "HumanReadable=1", "Format=minimessage", "Primary=100"]) {
    assert.ok(stored.includes(line), line);
  }
});

async function linkFor(page) {
  await menu(page, "File", "Copy Link");
  await page.waitForFunction(() => navigator.clipboard.readText().then((t) => t.includes("#s=")));
  return clipboard(page);
}

test("a shared link opens with the same text, range, palette and options", async () => {
  const page = await freshPage();
  await menu(page, "File", "Presets", "Pastel");
  await clickCell(page, 10);
  await clickCell(page, 70);
  await button(page, "Ignore Whitespace");
  await menu(page, "Options", "Output Format", "Span (HTML5)");
  await typeText(page, "Shared \u00e9t\u00e9 \u{1F44D}\u{1F3FD} link");
  const link = await linkFor(page);
  const shared = await shown(page);
  const view = await page.$eval("#view", (c) => c.toDataURL());
  assert.match(link, /#s=[A-Za-z0-9_-]+$/);

  const other = await freshPage(link);
  assert.equal(await editText(other), "Shared \u00e9t\u00e9 \u{1F44D}\u{1F3FD} link");
  assert.equal(await shown(other), shared);
  assert.equal(await other.$eval("#view", (c) => c.toDataURL()), view);
  assert.equal(await message(other), "");
  // The address no longer carries the state, so that a reload keeps what happens next.
  assert.equal(new URL(other.url()).hash, "");
  await other.context.close();
});

test("text in a link that holds scripts runs nothing, in the result or in Preview", async () => {
  const hostile = "<script>parent.mirvoMarker = 'script'; window.mirvoMarker = 'script'</script>" +
    "<img src=x onerror=\"parent.mirvoMarker = 'onerror'; window.mirvoMarker = 'onerror'\">" +
    "<a id=go href=\"javascript:parent.mirvoMarker = 'javascript'; window.mirvoMarker = 'javascript'\">go</a>" +
    "<svg onload=\"parent.mirvoMarker = 'svg'\"></svg>";
  const page = await freshPage();
  await page.evaluate(() => { window.mirvoMarker = undefined; });
  await typeText(page, "first");
  // Typed, it replaces the body of the page shown.
  await typeText(page, hostile);
  const typedFrame = await (await page.$("#result")).contentFrame();
  await typedFrame.waitForSelector("#go");
  await typedFrame.click("#go");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => window.mirvoMarker), undefined);
  const link = await linkFor(page);

  const other = await freshPage(link);
  assert.equal(await editText(other), hostile);
  await other.evaluate(() => { window.mirvoMarker = undefined; });
  const frame = await (await other.$("#result")).contentFrame();
  await frame.waitForSelector("#go");
  await frame.click("#go");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await other.evaluate(() => window.mirvoMarker), undefined);
  assert.equal(await frame.evaluate(() => window.mirvoMarker).catch(() => undefined), undefined);

  // Preview opens the page in a new tab, where its scripts do not run either.
  const opened = new Promise((resolve) => other.context.once("targetcreated", resolve));
  await button(other, "Preview");
  const tab = await (await opened).page();
  await tab.waitForFunction(() => document.readyState === "complete");
  assert.ok(tab.url().startsWith("blob:"));
  await tab.click("#go").catch(() => {});
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await tab.evaluate(() => window.mirvoMarker), undefined);
  assert.ok((await tab.content()).includes("id=\"go\""));
  assert.deepEqual(other.errors, []);
  await other.context.close();
});

test("a fragment that does not decode is ignored with a message", async () => {
  // The last expands a few kilobytes into a settings text of megabytes.
  const bomb = deflateRawSync(Buffer.from("LastHTML=" + "a".repeat(4 << 20))).toString("base64url");
  const bad = ["#s=!!!", "#s=AAAA", "#s=" + Buffer.from("not deflated").toString("base64url"), "#something-else",
    "#s=" + deflateRawSync(Buffer.from("Unknown=1\nRecent=/etc")).toString("base64url"), "#s=" + bomb];
  for (const fragment of bad) {
    const page = await freshPage(site.url + fragment);
    assert.match(await message(page), /could not be read/, fragment);
    assert.equal(await editText(page), "", fragment);
    await typeText(page, "still works");
    assert.match(await shown(page), /<font color="#[0-9a-f]{6}">s<\/font>/, fragment);
    assert.deepEqual(page.errors, [], fragment);
    await page.context.close();
  }
});

test("the page works opened straight from disk", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(pathToFileURL(join(webDir, "index.html")).href);
  await ready(page);
  await typeText(page, "From disk");
  assert.match(await shown(page), /<font color=/);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the page's files stay within 1 MB, 300 KB gzipped", () => {
  const files = readdirSync(webDir).filter((name) => name !== "npm");
  let size = 0;
  let gzipped = 0;
  for (const name of files) {
    const bytes = readFileSync(join(webDir, name));
    size += bytes.length;
    gzipped += spawnSync("gzip", ["-9c"], { input: bytes, maxBuffer: 1 << 26 }).stdout.length;
  }
  assert.ok(size <= 1 << 20, `${size} bytes`);
  assert.ok(gzipped <= 300 * 1024, `${gzipped} bytes gzipped`);
});

test("the JavaScript module renders in the browser as under Node", async () => {
  const folder = join(work, "module-site");
  spawnSync("mkdir", ["-p", folder]);
  writeFileSync(join(folder, "index.html"), "<!doctype html><title>module</title>");
  writeFileSync(join(folder, "mirvo.mjs"), readFileSync(join(webDir, "npm", "mirvo.mjs")));
  const moduleSite = await serve(folder);
  try {
    const page = await browser.newPage();
    await page.goto(moduleSite.url);
    const rendered = await page.evaluate(async (url) => {
      const mirvo = await import(url);
      return { html: mirvo.render("Hi <b>there</b>", { preset: "ocean", merge: true }), presets: mirvo.listPresets() };
    }, moduleSite.url + "mirvo.mjs");
    assert.equal(rendered.html, cliOutput(["--preset", "ocean", "--merge", "1", "Hi <b>there</b>"]));
    assert.ok(rendered.presets.includes("ocean"));
    await page.close();
  } finally {
    moduleSite.close();
  }
});
