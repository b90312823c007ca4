// The web page's speed in headless Chromium: the first render after the page loads, and a
// keystroke to an updated result at the longest text the edit box holds (2,039 characters).
// Prints the median of several runs.
// Usage: MIRVO_TEST_MODULES=build/native/tests/web/npm/node_modules node bench/web_speed.mjs build/web
import { resolve } from "node:path";
import { launch, serve } from "../tests/web/browser.mjs";

const site = await serve(resolve(process.argv[2] || "build/web"));
const browser = await launch();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  const loads = [];
  for (let run = 0; run < 7; ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.body.classList.contains("ready"));
    // From the start of the navigation to the view painted and the result written.
    loads.push(await page.evaluate(() => window.mirvoReady));
    await context.close();
  }

  const page = await browser.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => document.body.classList.contains("ready"));
  const keystrokes = await page.evaluate(async () => {
    const box = document.querySelector("#client input[type=text]");
    const frame = document.getElementById("result");
    const words = "Mirvo <b>colours</b> every &amp; character ";
    let text = "";
    while ([...text].length < 2038) text += words;
    text = [...text].slice(0, 2038).join("");
    box.focus();
    box.value = text;
    box.dispatchEvent(new Event("input"));
    await new Promise((r) => setTimeout(r, 500));
    const handled = [];
    const shown = [];
    const written = [];
    const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r()));
    for (let i = 0; i < 21; ++i) {
      await nextFrame();
      const start = performance.now();
      box.value = text + String.fromCharCode(97 + (i % 26));
      box.dispatchEvent(new Event("input"));
      written.push(performance.now() - start);
      // The frame's new body laid out, as the next paint needs it.
      void frame.contentDocument.body.offsetHeight;
      handled.push(performance.now() - start);
      await nextFrame();
      shown.push(performance.now() - start);
    }
    return { handled, shown, written, length: [...box.value].length };
  });
  console.log(`first render after load: ${median(loads).toFixed(1)} ms (median of ${loads.length})`);
  console.log(`keystroke at ${keystrokes.length} characters: ` +
    `${median(keystrokes.written).toFixed(2)} ms to the new result written into the frame, ` +
    `${median(keystrokes.handled).toFixed(2)} ms ` +
    `to the new result laid out, ${median(keystrokes.shown).toFixed(2)} ms to the next frame ` +
    `(median of ${keystrokes.handled.length})`);
} finally {
  await browser.close();
  site.close();
}
