// Remakes docs/web.png: the page in headless Chromium with the sunset preset, a text and
// its result, and the Live Preview open.
// Usage: MIRVO_TEST_MODULES=build/native/tests/web/npm/node_modules node docs/web_screenshot.mjs build/web
import { resolve, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launch, serve } from "../tests/web/browser.mjs";

const site = await serve(resolve(process.argv[2] || "build/web"));
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 560, height: 470, deviceScaleFactor: 1 });
  const settings = "[Mirvo]\nLastHTML=Hello, <b>gradient</b> &amp; world in the browser\nFormat=font\n";
  await page.evaluateOnNewDocument((text) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("mirvo.settings", text);
      sessionStorage.setItem("seeded", "1");
    }
  }, settings);
  await page.goto(site.url);
  await page.waitForFunction(() => document.body.classList.contains("ready"));
  await page.evaluate(() => {
    const item = [...document.querySelectorAll("#menubar .menu-item")]
      .find((e) => e.querySelector("span")?.textContent === "Sunset");
    item.click();
  });
  await page.click("#client input[type=text]");
  await page.mouse.click(20, 400);
  await new Promise((r) => setTimeout(r, 200));
  const out = join(dirname(fileURLToPath(import.meta.url)), "web.png");
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  site.close();
}
