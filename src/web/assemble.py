#!/usr/bin/env python3
"""Assembles the web build's output from what emcc wrote.

  assemble.py package SOURCE_DIR CORE_MJS NPM_DIR VERSION LICENSE UTF8PROC_LICENSE
      the npm package: mirvo.mjs (the wrapper with mirvo-cli's module and its WebAssembly
      inline), its types, package.json, README.md, the project's LICENSE and that of
      utf8proc, whose code the WebAssembly holds.
  assemble.py page SOURCE_DIR PAGE_JS OUT_DIR LICENSE UTF8PROC_LICENSE
      index.html with the page's script, style and WebAssembly inline, and a
      Content-Security-Policy that allows exactly that script by its hash, so that the page
      works from disk too.
"""
import base64
import hashlib
import json
import pathlib
import sys



def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def core_factory(core_mjs):
    """emcc's ES module without its default export, which the wrapper replaces."""
    text = core_mjs.read_text(encoding="utf-8")
    marker = "export default "
    at = text.rfind(marker)
    if at < 0:
        sys.exit(f"assemble.py: no default export in {core_mjs}")
    return text[:at].rstrip() + "\n"


def package(source, core_mjs, npm_dir, version, license_file, utf8proc_license):
    wasm = core_mjs.with_suffix(".wasm").read_bytes()
    wrapper = (source / "npm" / "mirvo.mjs").read_text(encoding="utf-8")
    for marker in ("// @MIRVO_CORE@", "@MIRVO_WASM_BASE64@"):
        if wrapper.count(marker) != 1:
            sys.exit(f"assemble.py: the wrapper must hold {marker} once")
    wrapper = wrapper.replace("// @MIRVO_CORE@", core_factory(core_mjs))
    wrapper = wrapper.replace("@MIRVO_WASM_BASE64@", base64.b64encode(wasm).decode("ascii"))
    write(npm_dir / "mirvo.mjs", wrapper)
    write(npm_dir / "mirvo.d.ts", (source / "npm" / "mirvo.d.ts").read_text(encoding="utf-8"))
    write(npm_dir / "README.md", (source / "npm" / "README.md").read_text(encoding="utf-8"))
    write(npm_dir / "LICENSE", license_file.read_text(encoding="utf-8"))
    write(npm_dir / "LICENSE.utf8proc.md", utf8proc_license.read_text(encoding="utf-8"))
    manifest = {
        "name": "mirvo",
        "version": version if version.count(".") == 2 else version + ".0",
        "description": "Gradient-coloured text as HTML, BBCode, Minecraft or terminal codes",
        "license": "MIT",
        "author": "the Mirvo authors",
        "type": "module",
        "main": "./mirvo.mjs",
        "module": "./mirvo.mjs",
        "types": "./mirvo.d.ts",
        "exports": {".": {"types": "./mirvo.d.ts", "import": "./mirvo.mjs", "default": "./mirvo.mjs"}},
        "files": ["mirvo.mjs", "mirvo.d.ts", "README.md", "LICENSE", "LICENSE.utf8proc.md"],
        "engines": {"node": ">=18"},
        "sideEffects": False,
        "keywords": ["gradient", "text", "color", "html", "bbcode", "minecraft", "ansi"],
    }
    write(npm_dir / "package.json", json.dumps(manifest, indent=2) + "\n")


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def notice(*licenses):
    """The licences as one HTML comment, which no "--" may end early."""
    text = "\n\n".join(path.read_text(encoding="utf-8").strip() for path in licenses)
    return "<!--\n" + text.replace("--", "- -") + "\n-->\n"


def page(source, page_js, out_dir, license_file, utf8proc_license):
    template = (source / "index.html").read_text(encoding="utf-8")
    style = (source / "page.css").read_text(encoding="utf-8")
    script = page_js.read_text(encoding="utf-8") + "\n" + (source / "page.js").read_text(encoding="utf-8")
    # The inline text must not close its own element early.
    if "</script" in script.lower() or "</style" in style.lower():
        sys.exit("assemble.py: the script or the style holds its own end tag")
    policy = "; ".join([
        "default-src 'none'",
        f"script-src {csp_hash(script)} 'wasm-unsafe-eval'",
        # The result's own markup carries style attributes (the span format).
        "style-src 'unsafe-inline'",
        "img-src data: blob:",
        "frame-src 'self' blob: about:",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    html = template.replace("@MIRVO_CSP@", policy)
    html = html.replace("@MIRVO_NOTICE@", notice(license_file, utf8proc_license))
    # The WebAssembly as base64 in a data block, which is never run as script: the script
    # decodes it, and its hundreds of kilobytes are not parsed as JavaScript.
    wasm = base64.b64encode(page_js.with_suffix(".wasm").read_bytes()).decode("ascii")
    html = html.replace("@MIRVO_STYLE@", style).replace("@MIRVO_WASM@", wasm)
    html = html.replace("@MIRVO_SCRIPT@", script)
    write(out_dir / "index.html", html)


def main():
    command = sys.argv[1]
    if command == "package":
        package(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4]), sys.argv[5],
                pathlib.Path(sys.argv[6]), pathlib.Path(sys.argv[7]))
    elif command == "page":
        page(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4]),
             pathlib.Path(sys.argv[5]), pathlib.Path(sys.argv[6]))
    else:
        sys.exit(f"assemble.py: unknown command {command}")


if __name__ == "__main__":
    main()
