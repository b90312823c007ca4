// Types of mirvo.mjs: mirvo-cli's options by their names in camelCase.
export interface RenderOptions {
  /** font (default), span, bbcode, minimessage, ampersand, ansi or ansi256 */
  format?: "font" | "span" | "bbcode" | "minimessage" | "ampersand" | "ansi" | "ansi256";
  /** written for each coloured unit instead of a format: {text} {hex} {HEX} {r} {g} {b} */
  template?: string;
  /** 2 to 16 gradient stops: "#rrggbb", "rrggbb", "#rgb" or CSS colour names */
  colors?: string | string[];
  /** a built-in palette (see listPresets) */
  preset?: string;
  /** what stops, presets and spread join colours in (default rgb) */
  blend?: "rgb" | "oklab" | "oklch" | "oklch-longer" | "oklch-increasing" | "oklch-decreasing" | "hsl" | "hsv";
  /** 1 is blend oklab, 0 blend rgb */
  perceptual?: boolean | 0 | 1;
  /** first end of the range, entry 0..255 */
  primary?: number;
  /** other end of the range, entry 0..255 */
  secondary?: number;
  /** rotation of the display order, 0..256 */
  roll?: number;
  /** contrast of the display mapping, 0..255 */
  window?: number;
  /** floor of the display mapping, 0..255 */
  level?: number;
  /** blend between entries (default) or step through them */
  smooth?: boolean | 0 | 1;
  /** a line feed instead of a blank inside each font tag */
  humanReadable?: boolean | 0 | 1;
  /** leave whitespace uncoloured */
  ignoreWhitespace?: boolean | 0 | 1;
  /** background of the preview page: "R,G,B" or [r, g, b] */
  back?: string | [number, number, number];
  /** neighbouring units of one colour share one element or code */
  merge?: boolean | 0 | 1;
  /** grapheme (default) or codepoint */
  units?: "grapheme" | "codepoint";
  /** palette operations applied in order, as mirvo-cli --apply names them */
  apply?: string | string[];
  /** start the gradient anew on each line */
  perLine?: boolean;
  /** the whole preview page, not just the fragment */
  page?: boolean;
}

/** The text in gradient-coloured markup; "" when it has no visible character. */
export function render(text: string, options?: RenderOptions): string;
/** The same as the UTF-8 bytes that mirvo-cli writes. */
export function renderBytes(text: string, options?: RenderOptions): Uint8Array;
/** The names of the built-in palettes. */
export function listPresets(): string[];
/** The mirvo-cli arguments that these options and this text stand for. */
export function commandLine(text: string, options?: RenderOptions): string[];

declare const mirvo: {
  render: typeof render;
  renderBytes: typeof renderBytes;
  listPresets: typeof listPresets;
  commandLine: typeof commandLine;
};
export default mirvo;
