// The page over the shell: builds the window's controls and menu bar from the shell's tables,
// turns DOM events into calls of the shell's handlers, and answers the shell's platform calls
// (Module.frontEnd). The palette view is painted by the shell into a raster that is put onto
// the <canvas> pixel for pixel; the result is shown in a sandboxed frame without scripts.
"use strict";
(function () {
  const STORAGE_SETTINGS = "mirvo.settings";   // the settings file's INI text
  const STORAGE_PALETTES = "mirvo.palettes";   // palette files loaded, for the recent list
  const SETTINGS_PATH = "/settings/tintforg.ini";
  const PALETTE_FOLDER = "/palettes";
  const DOWNLOAD_FOLDER = "/downloads";
  const LINK_PREFIX = "#s=";
  // A link's settings text: the palette's lines and a text of 2,039 characters at most, each
  // as long as UTF-8 makes it, fit well within this.
  const LINK_TEXT_LIMIT = 64 * 1024;
  // The settings keys that a shared link carries: the text, the range, the palette and the
  // options; not the recent files, folders or window places of the one who shared it.
  const LINK_KEYS = new Set(["LastHTML", "Smooth", "Window", "Level", "Roll", "HumanReadable",
    "IgnoreSpaces", "PerceptualSpread", "Primary", "Secondary", "BackDrop", "Format", "Merge"]);
  const isLinkKey = (key) => LINK_KEYS.has(key) || /^PColor\d{3}$/.test(key);
  // The shell's ScrollAction and GridKey values.
  const Scroll = { ThumbPosition: 4, ThumbTrack: 5, End: 8 };
  const GridKey = { Left: 0, Right: 1, Up: 2, Down: 3, Home: 4, End: 5, Select: 6,
    SelectOtherEnd: 7, ChooseColour: 8 };
  const PREVIEW_FONT_SIZE = 16;
  const PREVIEW_FONT = "\"DejaVu Sans\", \"Liberation Sans\", Arial, sans-serif";
  const LABEL_FONT = "12px \"Liberation Sans\", Arial, sans-serif";

  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  let core = null;     // the compiled shell
  let tables = null;   // controls, menu, geometry and dialog templates
  const controls = new Map();   // control id -> element
  const menuItems = new Map();  // command id -> menu item element
  let fileMenu = null;
  let closed = false;
  let viewDirty = true;
  let previewDirty = true;
  let lastResult = null;
  let settingsTimer = 0;

  // ---- Messages --------------------------------------------------------------------------

  function say(text) {
    const line = $("message");
    line.textContent = text;
    line.hidden = text === "";
  }

  function showDialog(dialog) {
    if (!dialog.open) dialog.showModal();
  }

  // ---- Answers for the shell's modal calls -----------------------------------------------
  // A gesture runs once; should it ask for a colour or a file, the page shows its dialog and
  // runs the gesture again with the answer queued.
  let answers = [];
  let asked = null;

  function gesture(run) {
    if (closed) return;
    answers = [];
    asked = null;
    run();
    flush();
    const request = asked;
    asked = null;
    if (request) ask(request, (answer) => replay(run, answer));
  }

  function replay(run, answer) {
    answers = [answer];
    run();
    answers = [];
    asked = null;
    flush();
    if (answer.after) answer.after();
  }

  function nextAnswer(kind) {
    if (answers.length === 0) return null;
    const answer = answers.shift();
    return answer.kind === kind ? answer : null;
  }

  function ask(request, answer) {
    if (request.kind === "colour") askColour(request.initial, answer);
    else if (request.kind === "file" && request.request.save) askSaveName(request.request, answer);
    else if (request.kind === "file") askPaletteFile(answer);
  }

  const hex = (packed) => "#" + [packed & 255, (packed >> 8) & 255, (packed >> 16) & 255]
    .map((c) => c.toString(16).padStart(2, "0")).join("");
  const packed = (text) => {
    const n = parseInt(text.slice(1), 16);
    return ((n >> 16) & 255) | (n & 0xff00) | ((n & 255) << 16);
  };
  const HEX_COLOUR = /^#?([0-9a-f]{6}|[0-9a-f]{3})$/i;
  const fullHex = (text) => {
    const m = HEX_COLOUR.exec(text.trim());
    if (!m) return null;
    const digits = m[1].length === 3 ? m[1].replace(/./g, "$&$&") : m[1];
    return "#" + digits.toLowerCase();
  };

  function askColour(initial, answer) {
    const dialog = $("colour-dialog");
    const picker = $("colour-picker");
    const field = $("colour-hex");
    picker.value = hex(initial);
    field.value = hex(initial);
    field.setCustomValidity("");
    dialog.onclose = () => {
      dialog.onclose = null;
      if (dialog.returnValue !== "ok") return;
      answer({ kind: "colour", value: packed(picker.value) });
    };
    dialog.returnValue = "";
    showDialog(dialog);
    field.focus();
    field.select();
  }

  function askSaveName(request, answer) {
    const dialog = $("save-dialog");
    const name = $("save-name");
    const type = $("save-type");
    type.replaceChildren(...request.types.map((row, i) => {
      const option = document.createElement("option");
      option.value = String(i + 1);
      option.textContent = row.label;
      return option;
    }));
    type.value = String(Math.min(Math.max(request.fileType, 1), request.types.length));
    const extensionOf = (i) => {
      const m = /^\*\.(\w+)$/.exec(request.types[i - 1].patterns);
      return m ? m[1] : request.defaultExtension;
    };
    name.value = "palette." + extensionOf(Number(type.value));
    type.onchange = () => {
      name.value = name.value.replace(/(\.\w+)?$/, "." + extensionOf(Number(type.value)));
    };
    $("save-title").textContent = request.title;
    dialog.onclose = () => {
      dialog.onclose = null;
      const chosen = name.value.trim().replace(/[\\/]/g, "_");
      if (dialog.returnValue !== "ok" || chosen === "") return;
      const withExtension = /\.\w+$/.test(chosen) ? chosen : chosen + "." + request.defaultExtension;
      const path = DOWNLOAD_FOLDER + "/" + withExtension;
      answer({ kind: "file", path, fileType: Number(type.value), after: () => download(path) });
    };
    dialog.returnValue = "";
    showDialog(dialog);
    name.focus();
  }

  // Load Palette's file picker; the file goes into the in-memory file system, where the
  // shell reads it as any palette file, whatever its format.
  let pendingFileAnswer = null;
  function askPaletteFile(answer) {
    pendingFileAnswer = answer;
    const input = $("palette-file");
    input.value = "";
    input.click();
  }

  async function paletteFileChosen(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const path = storePaletteFile(file.name, bytes);
    return { kind: "file", path, fileType: 1 };
  }

  function storePaletteFile(name, bytes) {
    const cleaned = name.replace(/[\\/]/g, "_");
    const safe = cleaned === "" || cleaned === "." || cleaned === ".." ? "palette" : cleaned;
    const path = PALETTE_FOLDER + "/" + safe;
    core.FS.writeFile(path, bytes);
    rememberPaletteFile(safe, bytes);
    return path;
  }

  // The recent list names files of the in-memory file system, which a reload empties: the
  // last few palette files come back from localStorage (each is small).
  function rememberPaletteFile(name, bytes) {
    let kept = {};
    try { kept = JSON.parse(localStorage.getItem(STORAGE_PALETTES) || "{}"); } catch { kept = {}; }
    delete kept[name];
    kept[name] = toBase64(bytes);
    const names = Object.keys(kept);
    for (const old of names.slice(0, Math.max(0, names.length - 8))) delete kept[old];
    try { localStorage.setItem(STORAGE_PALETTES, JSON.stringify(kept)); } catch { /* full */ }
  }

  function restorePaletteFiles() {
    let kept = {};
    try { kept = JSON.parse(localStorage.getItem(STORAGE_PALETTES) || "{}"); } catch { kept = {}; }
    for (const [name, data] of Object.entries(kept)) {
      try { core.FS.writeFile(PALETTE_FOLDER + "/" + name, fromBase64(data)); } catch { /* skip */ }
    }
  }

  function loadDroppedPalette(file) {
    paletteFileChosen(file).then((answer) => {
      gesture(() => {
        answers = [answer];
        core._mirvo_command(tables.loadPaletteId);
      });
    });
  }

  function download(path, name) {
    let bytes;
    try { bytes = core.FS.readFile(path); } catch { return; }
    try { core.FS.unlink(path); } catch { /* gone */ }
    saveBytes(bytes, name || path.slice(path.lastIndexOf("/") + 1), "application/octet-stream");
  }

  function saveBytes(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // ---- The front end that the shell calls -------------------------------------------------

  const frontEnd = {
    invalidate() { viewDirty = true; },
    closeMainWindow() {
      if (closed) return;
      core._mirvo_destroy();
      storeSettings();
      closed = true;
      document.body.classList.add("closed");
      say("Mirvo is closed; your settings are kept. Reload the page to start it again.");
    },
    isChecked(id) { const box = controls.get(id); return !!(box && box.checked); },
    setChecked(id, checked) { const box = controls.get(id); if (box && "checked" in box) box.checked = checked; },
    setScrollPosition(id, position) {
      const bar = controls.get(id);
      if (bar) {
        bar.value = String(position);
        bar.setAttribute("aria-valuenow", String(position));
      }
    },
    getControlText(id) {
      const element = controls.get(id);
      if (!element) return "";
      if (element.tagName === "INPUT" && element.type === "text") return element.value;
      return element.dataset.text || element.textContent;
    },
    setControlText(id, text) {
      const element = controls.get(id);
      if (!element) return;
      if (element.tagName === "INPUT" && element.type === "text") element.value = text;
      else element.textContent = text;
    },
    selectAllAndFocus(id) {
      const element = controls.get(id);
      if (element && element.select) {
        element.select();
        element.focus();
      }
    },
    setMenuItemChecked(id, checked) {
      const item = menuItems.get(id);
      if (item) item.setAttribute("aria-checked", checked ? "true" : "false");
    },
    // A greyed item takes no clicks, and its keys do nothing either.
    setMenuItemEnabled(id, enabled) {
      const item = menuItems.get(id);
      if (item) item.disabled = !enabled;
    },
    removeFileMenuItem(id) {
      const item = menuItems.get(id);
      if (item) {
        item.remove();
        menuItems.delete(id);
      }
    },
    appendFileMenuItem(id, text) {
      if (!fileMenu) return;
      fileMenu.append(menuItem({ kind: "command", text, id, shortcut: null }));
    },
    copyText(text) {
      frontEnd.lastCopy = { text };
      writeClipboard(() => navigator.clipboard.writeText(text));
    },
    copyRichText(html, plain) {
      frontEnd.lastCopy = { html, text: plain };
      writeClipboard(() => navigator.clipboard.write([new ClipboardItem({
        "text/html": new Blob([html], { type: "text/html" }),
        "text/plain": new Blob([plain], { type: "text/plain" }),
      })]));
    },
    openPage(path) {
      let bytes;
      try { bytes = core.FS.readFile(path); } catch { return false; }
      const url = URL.createObjectURL(new Blob([withoutScripts(decoder.decode(bytes))],
        { type: "text/html" }));
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      // The tab cannot reach back into this page.
      window.open(url, "_blank", "noopener");
      return true;
    },
    showErrorMessage(title, message) {
      $("error-title").textContent = title;
      $("error-text").textContent = message;
      showDialog($("error-dialog"));
    },
    // Only the shut-down asks, and a save into memory does not fail: go on.
    askRetryOrQuit() { return false; },
    chooseColour(initial) {
      const answer = nextAnswer("colour");
      if (answer) return answer.value;
      asked = { kind: "colour", initial };
      return -1;
    },
    fileDialog(request) {
      const answer = nextAnswer("file");
      if (answer) return { path: answer.path, fileType: answer.fileType };
      asked = { kind: "file", request };
      return null;
    },
    createInfoDialog(name) { return createInfoDialog(name); },
    setDialogItemText(dialog, id, text) {
      const element = infoDialogs.get(dialog)?.items.get(id);
      if (!element) return;
      if (element.tagName === "INPUT") element.value = text;
      else element.textContent = text;
    },
    endInfoDialog(dialog) {
      const entry = infoDialogs.get(dialog);
      if (!entry) return;
      infoDialogs.delete(dialog);
      entry.element.close();
      entry.element.remove();
    },
    openLivePreview(width, height) {
      const panel = $("live-preview");
      const area = $("live-area");
      // The size it was last given; the page's layout places it.
      area.style.width = (width > 0 ? Math.min(width, 1200) : 480) + "px";
      area.style.height = (height > 0 ? Math.min(height, 800) : 200) + "px";
      panel.hidden = false;
      sizeLivePreview();
      previewDirty = true;
      requestFlush();
      return true;
    },
    closeLivePreview() { $("live-preview").hidden = true; },
    invalidateLivePreview() { previewDirty = true; },
    measureText(text, style) {
      const context = measureContext();
      context.font = previewFont(style);
      const metrics = context.measureText(text);
      return { width: Math.round(metrics.width), height: previewLineHeight() };
    },
    // What the page last gave the clipboard, which the browser may refuse to read back.
    lastCopy: null,
  };
  // For scripts that drive the page, as the tests do: the front end, when the start-up was
  // done (window.mirvoReady, in milliseconds of the page's clock) and its promise.
  window.mirvoFrontEnd = frontEnd;

  function writeClipboard(write) {
    if (!navigator.clipboard) {
      say("This browser gives the page no clipboard.");
      return;
    }
    write().then(() => say(""), () => say("The browser did not let the page use the clipboard."));
  }

  // A preview page for a new tab: the same page, with a policy that lets no script in it
  // run, since the text may have come from someone else's link.
  function withoutScripts(page) {
    const policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; " +
      "style-src 'unsafe-inline'; img-src data:\">";
    const head = /<head[^>]*>/i.exec(page);
    return head ? page.slice(0, head.index + head[0].length) + policy +
      page.slice(head.index + head[0].length) : policy + page;
  }

  let measuring = null;
  function measureContext() {
    if (!measuring) measuring = document.createElement("canvas").getContext("2d");
    return measuring;
  }
  function previewFont(style) {
    return (style & 2 ? "italic " : "") + (style & 1 ? "bold " : "") + PREVIEW_FONT_SIZE + "px " +
      PREVIEW_FONT;
  }
  function previewLineHeight() { return Math.round(PREVIEW_FONT_SIZE * 1.25); }

  // ---- Painting ---------------------------------------------------------------------------

  function scale() { return Math.max(1, Math.round(window.devicePixelRatio || 1)); }

  // Puts a surface's raster on a canvas, device pixels an exact multiple of its pixels, and
  // draws its texts over it.
  function putSurface(id, canvas, width, height) {
    const factor = scale();
    if (canvas.width !== width * factor || canvas.height !== height * factor) {
      canvas.width = width * factor;
      canvas.height = height * factor;
    }
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    const context = canvas.getContext("2d");
    const at = core._mirvo_surface_pixels(id);
    const pixels = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, at, width * height * 4)
      .slice(), width, height);
    if (factor === 1) {
      context.putImageData(pixels, 0, 0);
    } else {
      const raster = document.createElement("canvas");
      raster.width = width;
      raster.height = height;
      raster.getContext("2d").putImageData(pixels, 0, 0);
      context.imageSmoothingEnabled = false;
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.drawImage(raster, 0, 0, width * factor, height * factor);
    }
    context.setTransform(factor, 0, 0, factor, 0, 0);
    const texts = JSON.parse(core.UTF8ToString(core._mirvo_surface_texts(id)));
    for (const draw of texts) drawText(context, draw);
    context.setTransform(1, 0, 0, 1, 0, 0);
  }

  function drawText(context, draw) {
    context.textBaseline = draw.styled ? "top" : "middle";
    if (draw.styled) {
      context.font = previewFont(draw.style);
      context.fillStyle = draw.colour;
      context.fillText(draw.text, draw.x ?? draw.left, draw.top);
      if (draw.style & 4) {
        const width = context.measureText(draw.text).width;
        const y = draw.top + PREVIEW_FONT_SIZE + 1;
        context.fillRect(draw.left, y, width, 1);
      }
      return;
    }
    context.font = LABEL_FONT;
    const middle = (draw.top + draw.bottom) / 2;
    if (draw.opaque) {
      const width = Math.ceil(context.measureText(draw.text).width);
      context.fillStyle = draw.back;
      context.fillRect(draw.left, draw.top, Math.min(width, draw.right - draw.left),
        draw.bottom - draw.top);
    }
    context.fillStyle = "#000000";
    context.save();
    context.beginPath();
    context.rect(draw.left, draw.top, draw.right - draw.left, draw.bottom - draw.top);
    context.clip();
    context.fillText(draw.text, draw.left, middle);
    context.restore();
  }

  let flushQueued = false;
  function requestFlush() {
    if (flushQueued) return;
    flushQueued = true;
    requestAnimationFrame(() => { flushQueued = false; flush(); });
  }

  // Everything that the last calls into the shell made stale, brought up to date at once.
  function flush() {
    if (!core || closed) return;
    if (viewDirty) {
      viewDirty = false;
      core._mirvo_paint_view();
      putSurface(0, $("view"), tables.clientWidth, tables.clientHeight);
      describeView();
    }
    const panel = $("live-preview");
    if (previewDirty && !panel.hidden) {
      previewDirty = false;
      const canvas = $("live-canvas");
      const width = Number(canvas.dataset.width);
      const height = Number(canvas.dataset.height);
      core._mirvo_paint_preview(width, height);
      putSurface(1, canvas, width, height);
    }
    const page = core.UTF8ToString(core._mirvo_result_page());
    if (page !== lastResult) {
      lastResult = page;
      showResult(page);
    }
    scheduleSettingsSave();
  }

  // The result frame: a sandbox in which no script runs (and the page's policy, which it
  // inherits, allows none). A new text only changes the body of the page shown where it
  // differs, which is far quicker than loading the page anew; anything else about the page
  // loads it anew.
  let frameLoaded = false;
  let shownPage = null;
  function pageParts(page) {
    const open = /<body[^>]*>/i.exec(page);
    const close = page.toLowerCase().lastIndexOf("</body>");
    if (!open || close < open.index + open[0].length) return null;
    const start = open.index + open[0].length;
    return { head: page.slice(0, start), body: page.slice(start, close), tail: page.slice(close) };
  }
  // Makes target's children those of source, changing only what differs: a keystroke mostly
  // changes colours and the text of elements, which the browser lays out again cheaply.
  function patchChildren(target, source) {
    let node = target.firstChild;
    for (let wanted = source.firstChild; wanted; wanted = wanted.nextSibling) {
      if (node && node.nodeType === wanted.nodeType && node.nodeName === wanted.nodeName) {
        if (wanted.nodeType === 1) {
          const attributes = wanted.attributes;
          for (let i = 0; i < attributes.length; ++i) {
            const { name, value } = attributes[i];
            if (node.getAttribute(name) !== value) node.setAttribute(name, value);
          }
          if (node.attributes.length !== attributes.length) {
            for (const { name } of [...node.attributes]) {
              if (!wanted.hasAttribute(name)) node.removeAttribute(name);
            }
          }
          patchChildren(node, wanted);
        } else if (node.nodeValue !== wanted.nodeValue) {
          node.nodeValue = wanted.nodeValue;
        }
        node = node.nextSibling;
      } else {
        target.insertBefore(target.ownerDocument.importNode(wanted, true), node);
      }
    }
    while (node) {
      const next = node.nextSibling;
      node.remove();
      node = next;
    }
  }

  function showResult(page) {
    const frame = $("result");
    const parts = pageParts(page);
    const document = frameLoaded ? frame.contentDocument : null;
    if (document?.body && parts && shownPage && parts.head === shownPage.head &&
        parts.tail === shownPage.tail) {
      // Parsed as a body's content, in a document without a window: nothing in it loads.
      const parsed = document.implementation.createHTMLDocument("");
      parsed.body.innerHTML = parts.body;
      patchChildren(document.body, parsed.body);
    } else {
      frameLoaded = false;
      frame.srcdoc = page;
    }
    shownPage = parts;
  }

  // ---- Screen readers: the grid as 256 cells, the swatch with its colour ----------------

  function describeView() {
    const grid = $("grid");
    const swatch = $("swatch");
    swatch.setAttribute("aria-label", core.UTF8ToString(core._mirvo_swatch_name()));
    if (document.activeElement !== grid) return;
    describeCells();
  }

  function describeCells() {
    const grid = $("grid");
    for (let position = 0; position < 256; ++position) {
      const cell = grid.cells[position];
      cell.setAttribute("aria-label", core.UTF8ToString(core._mirvo_cell_name(position)));
      cell.setAttribute("aria-selected", core._mirvo_cell_selected(position) ? "true" : "false");
    }
    grid.setAttribute("aria-activedescendant", "cell-" + core._mirvo_grid_cursor());
  }

  // ---- Settings: the INI text in localStorage --------------------------------------------

  function storeSettings() {
    const failed = core.UTF8ToString(core._mirvo_save_settings());
    if (failed) {
      say("The settings could not be kept: " + failed);
      return;
    }
    try {
      localStorage.setItem(STORAGE_SETTINGS, decoder.decode(core.FS.readFile(SETTINGS_PATH)));
    } catch { /* storage full or refused: the settings stay for this visit */ }
  }

  let keepStoredSettings = false;  // an import is reloading the page
  function scheduleSettingsSave() {
    clearTimeout(settingsTimer);
    settingsTimer = setTimeout(() => { if (!closed && !keepStoredSettings) storeSettings(); }, 250);
  }

  function exportSettings() {
    storeSettings();
    saveBytes(core.FS.readFile(SETTINGS_PATH), "tintforg.ini", "text/plain");
  }

  function importSettings(file) {
    file.text().then((text) => {
      if (!/^\s*\[Mirvo\]/im.test(text)) {
        frontEnd.showErrorMessage("Import Settings", `${file.name} is not a settings file.`);
        return;
      }
      keepStoredSettings = true;
      clearTimeout(settingsTimer);
      localStorage.setItem(STORAGE_SETTINGS, text);
      location.reload();
    });
  }

  // The [Mirvo] section's lines of an INI text, key by key.
  function settingsLines(text) {
    const lines = new Map();
    let inSection = false;
    for (const line of text.split(/\r?\n/)) {
      const section = /^\s*\[([^\]]*)\]\s*$/.exec(line);
      if (section) { inSection = section[1].trim().toLowerCase() === "mirvo"; continue; }
      const pair = /^([^=;#]+)=/.exec(line);
      if (inSection && pair) lines.set(pair[1].trim(), line);
    }
    return lines;
  }

  function mergeSettings(stored, shared) {
    const lines = settingsLines(stored || "");
    for (const [key, line] of shared) lines.set(key, line);
    return "[Mirvo]\n" + [...lines.values()].join("\n") + "\n";
  }

  // ---- The link: the shared state in the # fragment, compressed and base64url ------------

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  function fromBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The bytes through a compression stream; more than limit bytes out is a failure, so that
  // a small link cannot expand into a huge one.
  async function streamBytes(bytes, transform, limit = Infinity) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel();
        throw new RangeError("too long");
      }
      parts.push(value);
    }
    const out = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  async function linkFragment() {
    storeSettings();
    const lines = settingsLines(decoder.decode(core.FS.readFile(SETTINGS_PATH)));
    const shared = [...lines].filter(([key]) => isLinkKey(key)).map(([, line]) => line);
    const packed = await streamBytes(encoder.encode(shared.join("\n")),
      new CompressionStream("deflate-raw"));
    return LINK_PREFIX + toBase64(packed).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // The link's settings lines, or null with a message when the fragment does not decode.
  async function readLink(fragment) {
    if (!fragment || fragment === "#") return null;
    const fail = () => {
      say("The link's settings could not be read, so it was ignored: Mirvo starts as it was.");
      return null;
    };
    if (!fragment.startsWith(LINK_PREFIX)) return fail();
    const data = fragment.slice(LINK_PREFIX.length);
    if (!/^[A-Za-z0-9_-]+$/.test(data) || data.length > 200000) return fail();
    try {
      const bytes = fromBase64(data.replace(/-/g, "+").replace(/_/g, "/"));
      const text = new TextDecoder("utf-8", { fatal: true }).decode(
        await streamBytes(bytes, new DecompressionStream("deflate-raw"), LINK_TEXT_LIMIT));
      const lines = settingsLines("[Mirvo]\n" + text);
      for (const key of lines.keys()) if (!isLinkKey(key)) lines.delete(key);
      return lines.size > 0 ? lines : fail();
    } catch {
      return fail();
    }
  }

  async function copyLink() {
    const address = location.href.replace(/#.*$/, "") + await linkFragment();
    frontEnd.lastCopy = { text: address };
    writeClipboard(() => navigator.clipboard.writeText(address));
  }

  // ---- Building the window -----------------------------------------------------------------

  const plainText = (text) => (text || "").replace(/&&/g, "\u0000").replace(/&/g, "")
    .replace(/\u0000/g, "&");

  // Shortcuts as the menu table writes them ("Ctrl+Shift+C", "F1"), matched against a key.
  function matchesShortcut(shortcut, event) {
    const parts = shortcut.split("+");
    const key = parts.pop();
    const ctrl = parts.includes("Ctrl");
    const shift = parts.includes("Shift");
    if ((event.ctrlKey || event.metaKey) !== ctrl || event.shiftKey !== shift || event.altKey) {
      return false;
    }
    return event.key.toUpperCase() === key.toUpperCase();
  }

  // The page's own File menu items, before Exit: what the web adds to the window.
  const webFileItems = [
    { text: "Copy &Link", run: () => copyLink() },
    { text: "&Import Settings...", run: () => { $("settings-file").value = ""; $("settings-file").click(); } },
    { text: "E&xport Settings...", run: () => exportSettings() },
  ];

  function menuItem(row) {
    const item = document.createElement("button");
    item.type = "button";
    item.className = "menu-item";
    item.setAttribute("role", row.kind === "check" ? "menuitemcheckbox"
      : row.kind === "radio" ? "menuitemradio" : "menuitem");
    if (row.kind === "check" || row.kind === "radio") item.setAttribute("aria-checked", "false");
    const label = document.createElement("span");
    label.textContent = plainText(row.text);
    item.append(label);
    if (row.shortcut) {
      const keys = document.createElement("kbd");
      keys.textContent = row.shortcut;
      item.append(keys);
      item.setAttribute("aria-keyshortcuts", row.shortcut.replace("Ctrl", "Control"));
    }
    item.tabIndex = -1;
    item.addEventListener("click", () => {
      closeMenus();
      if (row.run) row.run();
      else gesture(() => core._mirvo_command(row.id));
    });
    if (row.id) {
      item.dataset.command = String(row.id);
      menuItems.set(row.id, item);
    }
    return item;
  }

  function closeMenus() {
    for (const popup of document.querySelectorAll(".menu-popup")) popup.hidden = true;
    for (const title of document.querySelectorAll(".menu-title")) title.setAttribute("aria-expanded", "false");
  }

  function buildMenu() {
    const bar = $("menubar");
    const open = [];
    const shortcuts = [];
    for (const row of tables.menu) {
      if (row.kind === "popup") {
        const popup = document.createElement("div");
        popup.className = "menu-popup";
        popup.setAttribute("role", "menu");
        popup.hidden = true;
        const title = document.createElement("button");
        title.type = "button";
        title.textContent = plainText(row.text);
        title.setAttribute("aria-haspopup", "menu");
        title.setAttribute("aria-expanded", "false");
        const holder = document.createElement("div");
        holder.className = "menu";
        holder.append(title, popup);
        popup.setAttribute("aria-label", plainText(row.text));
        if (open.length === 0) {
          title.className = "menu-title";
          title.setAttribute("role", "menuitem");
          bar.append(holder);
          title.addEventListener("click", () => {
            const wasOpen = !popup.hidden;
            closeMenus();
            if (!wasOpen) {
              popup.hidden = false;
              title.setAttribute("aria-expanded", "true");
              popup.querySelector(".menu-item, .submenu-title")?.focus();
            }
          });
          title.addEventListener("mouseenter", () => {
            if (document.querySelector(".menu-popup:not([hidden])") && popup.hidden) title.click();
          });
        } else {
          title.className = "submenu-title menu-item";
          title.setAttribute("role", "menuitem");
          title.tabIndex = -1;
          holder.className = "menu submenu";
          open[open.length - 1].append(holder);
          const show = () => { popup.hidden = false; title.setAttribute("aria-expanded", "true"); };
          title.addEventListener("click", (event) => { event.stopPropagation(); show(); });
          holder.addEventListener("mouseenter", show);
          holder.addEventListener("mouseleave", () => { popup.hidden = true; });
        }
        if (!fileMenu) fileMenu = popup;
        open.push(popup);
      } else if (row.kind === "end") {
        open.pop();
      } else if (row.kind === "separator") {
        const line = document.createElement("hr");
        line.setAttribute("role", "separator");
        open[open.length - 1]?.append(line);
      } else if (open.length) {
        // The web's own items go before Exit, with a line between them and the shell's.
        if (row.id === tables.exitId && open[open.length - 1] === fileMenu) {
          for (const extra of webFileItems) fileMenu.append(menuItem({ kind: "command", ...extra }));
          const line = document.createElement("hr");
          line.setAttribute("role", "separator");
          fileMenu.append(line);
        }
        open[open.length - 1].append(menuItem(row));
        if (row.shortcut) shortcuts.push(row);
      }
    }
    document.addEventListener("keydown", (event) => {
      if (closed) return;
      if (event.key === "Escape") closeMenus();
      for (const row of shortcuts) {
        const keys = [row.shortcut, row.alternate].filter(Boolean);
        const matched = keys.find((shortcut) => matchesShortcut(shortcut, event));
        if (!matched) continue;
        // A focused edit box keeps the keys that it uses itself (Ctrl+Z undoes its typing).
        const editing = document.activeElement?.tagName === "INPUT" &&
          document.activeElement.type === "text" && matched === "Ctrl+Z";
        if (editing || document.querySelector("dialog[open]")) return;
        if (menuItems.get(row.id)?.disabled) return;
        event.preventDefault();
        gesture(() => core._mirvo_command(row.id));
        return;
      }
    });
    document.addEventListener("click", (event) => {
      if (!event.target.closest("#menubar")) closeMenus();
    });
    // Arrow keys within an open popup.
    bar.addEventListener("keydown", (event) => {
      const popup = event.target.closest(".menu-popup");
      if (!popup || (event.key !== "ArrowDown" && event.key !== "ArrowUp")) return;
      const items = [...popup.querySelectorAll(":scope > .menu-item, :scope > .menu > .menu-item")];
      const at = items.indexOf(event.target);
      const next = items[(at + (event.key === "ArrowDown" ? 1 : items.length - 1)) % items.length];
      next?.focus();
      event.preventDefault();
    });
  }

  function codePoints(text) { let n = 0; for (const _ of text) ++n; return n; }

  // Calls the shell with JavaScript strings as UTF-16 in its memory, and reads back the
  // UTF-16 text it returns, whose length it writes to the first of the out numbers.
  function withUtf16(texts, outs, call) {
    const pointers = texts.map((text) => {
      const at = core._malloc(2 * text.length + 2);
      for (let i = 0; i < text.length; ++i) core.HEAPU16[(at >> 1) + i] = text.charCodeAt(i);
      return at;
    });
    const out = core._malloc(4 * outs);
    try {
      const args = [];
      texts.forEach((text, i) => args.push(pointers[i], text.length));
      for (let i = 0; i < outs; ++i) args.push(out + 4 * i);
      const result = call(...args);
      const numbers = Array.from({ length: outs }, (_, i) => core.HEAP32[(out >> 2) + i]);
      let text = "";
      for (let i = 0; i < numbers[0]; i += 0x4000) {
        text += String.fromCharCode(...core.HEAPU16.subarray((result >> 1) + i,
          (result >> 1) + Math.min(numbers[0], i + 0x4000)));
      }
      return { text, numbers };
    } finally {
      for (const at of pointers) core._free(at);
      core._free(out);
    }
  }

  // Keeps an edit within the text limit by the edit box's rule: what the edit put in is
  // shortened, so that the text around it stays.
  function fitEdit(before, after) {
    const fitted = withUtf16([before, after], 2, core._mirvo_fit_edited_text);
    return { text: fitted.text, cursor: fitted.numbers[1] };
  }

  // A paste is one line: each line break becomes one blank, as in the desktops' edit boxes.
  function flattenLineBreaks(text) {
    return withUtf16([text], 1, core._mirvo_flatten_line_breaks).text;
  }

  function buildControls() {
    const client = $("client");
    client.style.width = tables.clientWidth + "px";
    client.style.height = tables.clientHeight + "px";
    let label = null;
    for (const row of tables.controls) {
      let element;
      if (row.kind === "check") {
        const box = document.createElement("input");
        box.type = "checkbox";
        box.id = "control-" + row.id;
        const holder = document.createElement("label");
        holder.className = "control check";
        holder.append(box, document.createTextNode(plainText(row.text)));
        box.dataset.text = row.text;
        box.addEventListener("click", () => gesture(() => core._mirvo_command(row.id)));
        place(holder, row);
        client.append(holder);
        element = box;
      } else if (row.kind === "button") {
        element = document.createElement("button");
        element.type = "button";
        element.className = "control";
        element.textContent = plainText(row.text);
        element.addEventListener("click", () => gesture(() => core._mirvo_command(row.id)));
      } else if (row.kind === "label") {
        element = document.createElement("span");
        element.className = "control label";
        element.textContent = plainText(row.text);
        label = element;
      } else if (row.kind === "scroll") {
        element = document.createElement("input");
        element.type = "range";
        element.className = "control";
        element.min = String(row.minimum);
        element.max = String(row.maximum);
        element.step = "1";
        element.addEventListener("input", () =>
          gesture(() => core._mirvo_scroll(row.id, Scroll.ThumbTrack, Number(element.value))));
        element.addEventListener("change", () => gesture(() => {
          core._mirvo_scroll(row.id, Scroll.ThumbPosition, Number(element.value));
          core._mirvo_scroll(row.id, Scroll.End, 0);
        }));
        element.addEventListener("mouseenter", () => {
          element.title = core.UTF8ToString(core._mirvo_tooltip(row.id));
        });
        if (label) label.id = "label-" + row.id;
        label = null;
      } else if (row.kind === "edit") {
        element = document.createElement("input");
        element.type = "text";
        element.className = "control";
        element.spellcheck = false;
        element.autocomplete = "off";
        let before = "";
        element.addEventListener("focus", () => { before = element.value; });
        element.addEventListener("paste", (event) => {
          const pasted = event.clipboardData?.getData("text/plain");
          if (pasted === undefined || !/[\r\n]/.test(pasted)) return;
          event.preventDefault();
          // As typed, so that the box's own Undo takes it back.
          const line = flattenLineBreaks(pasted);
          if (!document.execCommand("insertText", false, line)) {
            element.setRangeText(line, element.selectionStart, element.selectionEnd, "end");
            element.dispatchEvent(new Event("input"));
          }
        });
        element.addEventListener("input", () => {
          if (codePoints(element.value) > tables.textMaxChars) {
            const fitted = fitEdit(before, element.value);
            element.value = fitted.text;
            element.selectionStart = element.selectionEnd = fitted.cursor;
          }
          before = element.value;
          gesture(() => core._mirvo_command(row.id));
        });
      }
      if (!element) continue;  // a kind this page does not know
      if (row.kind !== "check") {
        place(element, row);
        client.append(element);
      }
      if (row.id) {
        controls.set(row.id, element);
        if (row.name) element.setAttribute("aria-label", plainText(row.name));
        if (row.description) {
          element.setAttribute("aria-description", row.description);
          if (row.kind !== "scroll" && row.kind !== "edit") element.title = row.description;
        }
      }
    }
    buildGrid(client);
    buildStatusBar();
  }

  // Below the client area: the status line, and at its right end the hex field of the
  // primary entry, which Enter applies. The field comes after the grid in the Tab order.
  function buildStatusBar() {
    const bar = $("statusbar");
    const status = document.createElement("span");
    status.className = "status";
    status.setAttribute("role", "status");
    status.setAttribute("aria-label", plainText(tables.statusName));
    status.setAttribute("aria-description", tables.statusDescription);
    const hex = document.createElement("input");
    hex.type = "text";
    hex.maxLength = 32;
    hex.spellcheck = false;
    hex.autocomplete = "off";
    hex.style.width = tables.hexWidth + "px";
    hex.setAttribute("aria-label", plainText(tables.hexName));
    hex.setAttribute("aria-description", tables.hexDescription);
    hex.title = tables.hexDescription;
    hex.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      gesture(() => core._mirvo_command(tables.hexId));
    });
    bar.append(status, hex);
    controls.set(tables.statusId, status);
    controls.set(tables.hexId, hex);
  }

  function place(element, row) {
    element.style.left = row.x + "px";
    element.style.top = row.y + "px";
    element.style.width = row.width + "px";
    element.style.height = row.height + "px";
  }

  function clientPoint(event) {
    const canvas = $("view");
    const box = canvas.getBoundingClientRect();
    return {
      x: Math.floor((event.clientX - box.left) * tables.clientWidth / box.width),
      y: Math.floor((event.clientY - box.top) * tables.clientHeight / box.height),
    };
  }

  function buildGrid(client) {
    const canvas = $("view");
    let rightPress = null;
    canvas.addEventListener("mousedown", (event) => {
      const at = clientPoint(event);
      if (event.button === 0) gesture(() => core._mirvo_mouse(0, at.x, at.y));
      if (event.button === 2) rightPress = at;
    });
    canvas.addEventListener("mouseup", (event) => {
      if (event.button !== 2 || !rightPress) return;
      const press = rightPress;
      const at = clientPoint(event);
      rightPress = null;
      gesture(() => {
        core._mirvo_mouse(1, press.x, press.y);
        core._mirvo_mouse(2, at.x, at.y);
      });
    });
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    // The status line names the cell under the pointer; only a repaint that this asks for
    // waits for the next frame.
    canvas.addEventListener("mousemove", (event) => {
      if (closed) return;
      const at = clientPoint(event);
      core._mirvo_mouse_move(at.x, at.y);
      if (viewDirty) requestFlush();
    });
    canvas.addEventListener("mouseleave", () => {
      if (closed) return;
      core._mirvo_mouse_leave();
      if (viewDirty) requestFlush();
    });

    // The grid for the keyboard and screen readers, over the painted cells.
    const grid = document.createElement("div");
    grid.id = "grid";
    grid.className = "grid";
    grid.tabIndex = 0;
    grid.setAttribute("role", "grid");
    grid.setAttribute("aria-label", plainText(tables.gridName));
    grid.setAttribute("aria-rowcount", String(tables.gridRows));
    grid.setAttribute("aria-colcount", String(tables.gridColumns));
    grid.style.left = tables.gridLeft + "px";
    grid.style.top = tables.gridTop + "px";
    grid.style.width = tables.cellSize * tables.gridColumns + "px";
    grid.style.height = tables.cellSize * tables.gridRows + "px";
    grid.cells = [];
    for (let r = 0; r < tables.gridRows; ++r) {
      const line = document.createElement("div");
      line.setAttribute("role", "row");
      for (let c = 0; c < tables.gridColumns; ++c) {
        const cell = document.createElement("div");
        cell.setAttribute("role", "gridcell");
        cell.id = "cell-" + (r * tables.gridColumns + c);
        line.append(cell);
        grid.cells.push(cell);
      }
      grid.append(line);
    }
    const keys = [
      ["ArrowLeft", false, GridKey.Left], ["ArrowRight", false, GridKey.Right],
      ["ArrowUp", false, GridKey.Up], ["ArrowDown", false, GridKey.Down],
      ["Home", false, GridKey.Home], ["End", false, GridKey.End],
      [" ", false, GridKey.Select], ["Enter", false, GridKey.Select],
      [" ", true, GridKey.SelectOtherEnd], ["ContextMenu", false, GridKey.ChooseColour],
      ["F10", true, GridKey.ChooseColour],
    ];
    grid.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const binding = keys.find(([key, shift]) => key === event.key && shift === event.shiftKey);
      if (!binding) return;
      event.preventDefault();
      gesture(() => core._mirvo_grid_key(binding[2]));
      describeCells();
    });
    grid.addEventListener("focus", () => { gesture(() => core._mirvo_grid_focus(1)); describeCells(); });
    grid.addEventListener("blur", () => gesture(() => core._mirvo_grid_focus(0)));
    grid.addEventListener("contextmenu", (event) => event.preventDefault());
    client.append(grid);

    const swatch = document.createElement("div");
    swatch.id = "swatch";
    swatch.className = "swatch";
    swatch.setAttribute("role", "img");
    swatch.style.left = tables.swatchLeft + "px";
    swatch.style.top = tables.swatchTop + "px";
    swatch.style.width = tables.swatchRight + 1 - tables.swatchLeft + "px";
    swatch.style.height = tables.swatchBottom + 1 - tables.swatchTop + "px";
    client.append(swatch);
  }

  // ---- Information dialogs -----------------------------------------------------------------

  const infoDialogs = new Map();
  let nextDialog = 1;
  // Dialog units of an 8-point dialog font, in pixels.
  const UNIT_X = 1.6;
  const UNIT_Y = 1.75;

  function createInfoDialog(name) {
    const form = tables.dialogs[name];
    if (!form) return 0;
    const id = nextDialog++;
    const dialog = document.createElement("dialog");
    dialog.className = "info";
    dialog.setAttribute("aria-label", form.caption);
    const heading = document.createElement("h2");
    heading.textContent = form.caption;
    const body = document.createElement("div");
    body.className = "info-body";
    body.style.width = Math.round(form.width * UNIT_X) + "px";
    body.style.height = Math.round(form.height * UNIT_Y) + "px";
    const items = new Map();
    for (const row of form.controls) {
      let element;
      if (row.kind === "button") {
        element = document.createElement("button");
        element.type = "button";
        element.textContent = plainText(row.text);
        element.addEventListener("click", () => core._mirvo_dialog_command(id, row.id));
        element.autofocus = true;
      } else if (row.kind === "address") {
        element = document.createElement("input");
        element.readOnly = true;
        element.value = row.text || "";
        element.setAttribute("aria-label", "Address");
      } else {
        element = document.createElement("div");
        element.className = row.kind === "centred" ? "centred" : "left";
        element.textContent = row.text || "";
      }
      element.style.left = Math.round(row.x * UNIT_X) + "px";
      element.style.top = Math.round(row.y * UNIT_Y) + "px";
      element.style.width = Math.round(row.width * UNIT_X) + "px";
      element.style.height = Math.round(row.height * UNIT_Y) + "px";
      body.append(element);
      if (row.id) items.set(row.id, element);
    }
    dialog.append(heading, body);
    dialog.addEventListener("cancel", (event) => {
      event.preventDefault();
      core._mirvo_dialog_close(id);
    });
    document.body.append(dialog);
    infoDialogs.set(id, { element: dialog, items });
    dialog.show();
    dialog.querySelector("button")?.focus();
    return id;
  }

  // ---- Start-up ------------------------------------------------------------------------------

  // The Live Preview panel is resized by its corner; the shell hears of each new size, which
  // the settings keep.
  function sizeLivePreview() {
    const area = $("live-area");
    const canvas = $("live-canvas");
    const width = Math.max(1, Math.round(area.clientWidth));
    const height = Math.max(1, Math.round(area.clientHeight));
    if (canvas.dataset.width === String(width) && canvas.dataset.height === String(height)) return false;
    canvas.dataset.width = String(width);
    canvas.dataset.height = String(height);
    previewDirty = true;
    return true;
  }

  function wireStaticElements() {
    const picker = $("colour-picker");
    const field = $("colour-hex");
    picker.addEventListener("input", () => { field.value = picker.value; field.setCustomValidity(""); });
    field.addEventListener("input", () => {
      const value = fullHex(field.value);
      field.setCustomValidity(value ? "" : "A colour is #rrggbb or #rgb");
      if (value) picker.value = value;
    });
    $("colour-form").addEventListener("submit", (event) => {
      if (!fullHex(field.value)) event.preventDefault();
    });
    $("palette-file").addEventListener("change", (event) => {
      const file = event.target.files[0];
      const answer = pendingFileAnswer;
      pendingFileAnswer = null;
      if (file && answer) paletteFileChosen(file).then(answer);
    });
    $("settings-file").addEventListener("change", (event) => {
      const file = event.target.files[0];
      if (file) importSettings(file);
    });
    new ResizeObserver(() => {
      if ($("live-preview").hidden || !sizeLivePreview()) return;
      const box = $("live-preview").getBoundingClientRect();
      const canvas = $("live-canvas");
      gesture(() => core._mirvo_live_preview_placed(Math.round(box.left), Math.round(box.top),
        Number(canvas.dataset.width), Number(canvas.dataset.height)));
    }).observe($("live-area"));
    $("live-close").addEventListener("click", () => {
      $("live-preview").hidden = true;
      gesture(() => core._mirvo_live_preview_closed());
    });
    document.addEventListener("dragover", (event) => {
      if (event.dataTransfer?.types.includes("Files")) event.preventDefault();
    });
    document.addEventListener("drop", (event) => {
      const file = event.dataTransfer?.files[0];
      if (!file) return;
      event.preventDefault();
      loadDroppedPalette(file);
    });
    $("result").addEventListener("load", () => { frameLoaded = true; });
    window.addEventListener("pagehide", () => { if (!closed && !keepStoredSettings) storeSettings(); });
  }

  async function start() {
    const link = await readLink(location.hash);
    // Compiled at once: the instance is ready when the call returns.
    const instance = { frontEnd, wasmBinary: fromBase64($("mirvo-wasm").textContent),
      print: () => {}, printErr: (text) => console.warn(text) };
    MirvoPage(instance);
    core = instance;
    tables = JSON.parse(core.UTF8ToString(core._mirvo_tables()));
    tables.loadPaletteId = tables.menu.find((row) => row.text === "&Load Palette").id;
    tables.exitId = tables.menu.find((row) => row.text === "E&xit").id;
    document.title = tables.caption;
    for (const folder of ["/settings", PALETTE_FOLDER, DOWNLOAD_FOLDER]) {
      try { core.FS.mkdir(folder); } catch { /* there */ }
    }
    restorePaletteFiles();
    let stored = null;
    try { stored = localStorage.getItem(STORAGE_SETTINGS); } catch { stored = null; }
    const settings = link ? mergeSettings(stored, link) : stored;
    if (settings !== null) core.FS.writeFile(SETTINGS_PATH, settings);
    // Once applied, the link has done its work: a reload keeps what the user does next.
    if (link) history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    core._mirvo_start();
    buildMenu();
    buildControls();
    wireStaticElements();
    // The bars start where the state puts them, as the desktops create them.
    for (const row of tables.controls) {
      if (row.kind === "scroll") frontEnd.setScrollPosition(row.id, core._mirvo_scroll_value(row.id));
    }
    core._mirvo_create();
    viewDirty = true;
    flush();
    document.body.classList.add("ready");
    window.mirvoReady = performance.now();
  }

  window.mirvoStarted = start().catch((error) => {
    say("Mirvo could not start: " + error.message);
    throw error;
  });
})();
