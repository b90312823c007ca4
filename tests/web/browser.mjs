// Headless Debian Chromium for the page's tests, driven by puppeteer-core, and a static
// server on a loopback port for build/web.
import { mkdtempSync, rmSync, readFileSync, existsSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, normalize, extname, resolve } from "node:path";
import { createRequire } from "node:module";

// puppeteer-core from the folder that the test set-up installed it into; a relative folder
// is taken from where the command runs, as the benchmark's usage line gives it.
const require = createRequire(
  join(resolve(process.env.MIRVO_TEST_MODULES || "."), "..", "package.json"));
const puppeteer = require("puppeteer-core");

// The browser on PATH, or the one MIRVO_CHROMIUM names.
export function chromiumPath() {
  if (process.env.MIRVO_CHROMIUM) return process.env.MIRVO_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "mirvo-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's own sandbox will not start as root; the users of the page are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args, ignoreDefaultArgs: ["--headless=new"],
    userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

const types = { ".html": "text/html; charset=utf-8", ".mjs": "text/javascript", ".js": "text/javascript",
  ".json": "application/json", ".png": "image/png" };

// Serves folder on 127.0.0.1 at a port the system picks; resolves to { url, close }.
export function serve(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    let file = join(folder, path);
    if (!file.startsWith(folder)) { response.writeHead(403).end(); return; }
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, "index.html");
    if (!existsSync(file)) { response.writeHead(404).end(); return; }
    response.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

// A page of the site, started: resolves once Mirvo has painted its first view.
export async function openMirvo(browser, url, { permissions = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1 });
  if (permissions) {
    await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
      ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  }
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error));
  page.on("console", (message) => { if (message.type() === "error") page.errors.push(message.text()); });
  await page.goto(url);
  await page.waitForFunction(() => document.body.classList.contains("ready") ||
    document.getElementById("message")?.textContent.startsWith("Mirvo could not"));
  return page;
}
