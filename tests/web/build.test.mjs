// The built page and its embedding as base64 in the generated C++ source.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { PAGE_FILE } from "./plugin-side.mjs";

const page = readFileSync(PAGE_FILE);
const cpp = readFileSync(join(dirname(PAGE_FILE), "EmbeddedPage.cpp"), "ascii");

test("the page is one pure-ASCII document from the doctype to a final line feed, with nothing to fetch", () => {
  const text = page.toString("latin1");
  assert.ok(text.startsWith('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN" "http://www.w3.org/TR/REC-html40/loose.dtd">\n'));
  assert.ok(text.endsWith("</html>\n"));
  assert.ok(page.every((byte) => byte > 0 && byte < 0x80), "ASCII only, no zero byte");
  assert.doesNotMatch(text, /<(link|script)[^>]+(href|src)=|url\((?!["']?data:)|sourceMappingURL/);
  assert.equal((text.match(/@font-face/g) ?? []).length, 2);
});

test("the generated source holds the page as base64 in short literals, with its decoded size", () => {
  const literals = [...cpp.matchAll(/^ {2}"([A-Za-z0-9+/=]*)";?$/gm)].map((m) => m[1]);
  assert.ok(literals.length > 1 && literals.every((literal) => literal.length <= 4000));
  const base64 = literals.join("");
  assert.deepEqual(Buffer.from(base64, "base64"), page);
  assert.equal(base64.length, 4 * Math.ceil(page.length / 3));
  assert.match(cpp, new RegExp(`extern const int kEmbeddedPageDecodedSize = ${page.length};`));
  assert.match(cpp, /namespace tavrel \{[\s\S]*extern const char kEmbeddedPageBase64\[\] =/);
});
