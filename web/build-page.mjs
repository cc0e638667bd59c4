// node build-page.mjs SOURCE OUTPUT [NAME=PATH ...]: the page SOURCE as one
// file, OUTPUT, that holds all it uses, so that it runs wherever it lies:
// opened from the disk, alone in a folder, offline, or from any server.
//
// In SOURCE, every file the page uses is named as a plain page names it,
// and each is put into the page in its place:
//   <link rel="stylesheet" href="F">     its style sheet, as a <style>
//   <link rel="icon" href="F">           its picture, as a data: address
//   <link rel="license" href="F">        a licence's text, as a comment, so
//                                        that the page carries the notices
//                                        of what it holds wherever it goes
//   <script src="F"></script>            its script, inline
//   <script type="text/plain" id="worker" src="F"></script>
//                                        the worker's source, as text for
//                                        the page to start a worker from
//   <script type="application/wasm" id="F" src="F"></script>
//                                        a program, as base64, with
//                                        data-bytes, its length, so that a
//                                        cut page knows it is cut
// F is a file of web/ unless a NAME=PATH names it. Links to other
// pages stay as they are: pages side by side reach one another.
//
// The page's policy is written here, once, for every page: nothing but
// what the page holds runs, each inline script allowed by its hash, the
// worker from a blob: of the page's own text, the programs compiled by
// 'wasm-unsafe-eval'; no request goes anywhere. Style sheets are allowed by
// their hashes too, except on a page with the terminal: xterm.js writes
// style elements of its own, whose text follows the font it measures.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { policyHash } from './policy-hash.mjs';

function policy({ scripts, styles }) {
  const none = "'none'";
  return [
    `default-src ${none}`,
    scripts.length > 0 ? `script-src ${scripts.join(' ')} 'wasm-unsafe-eval'` : `script-src ${none}`,
    ...(scripts.length > 0 ? ['worker-src blob:'] : []),
    `style-src ${styles.length > 0 ? styles.join(' ') : none}`,
    'img-src data:',
    `base-uri ${none}`,
    `form-action ${none}`,
  ].join('; ');
}

const [source, output, ...named] = process.argv.slice(2);
if (!source || !output) {
  console.error('usage: node build-page.mjs SOURCE OUTPUT [NAME=PATH ...]');
  process.exit(2);
}
const places = new Map(named.map((pair) => {
  const at = pair.indexOf('=');
  return [pair.slice(0, at), pair.slice(at + 1)];
}));

function fail(message) {
  console.error(`build-page: ${path.basename(source)}: ${message}`);
  process.exit(1);
}

function fileOf(name) {
  const file = places.get(name) ?? path.join(path.dirname(fileURLToPath(import.meta.url)), name);
  if (!fs.existsSync(file)) fail(`${name} is not there (${file})`);
  return file;
}

// Text inside <script> or <style> ends at the first closing tag of its
// kind, and in a script "<!--" and "<script" change how the rest is read:
// such text cannot be put inline as it is.
function inlineText(name, kind) {
  // A source map's address would be asked for by a browser's developer
  // tools, and the map is not in the page.
  const text = fs.readFileSync(fileOf(name), 'utf8').replace(/^\/\/# sourceMappingURL=.*\n?/m, '');
  const breaks = kind === 'script' ? /<\/script|<!--|<script/i : /<\/style/i;
  const found = breaks.exec(text);
  if (found) fail(`${name} holds "${found[0]}", which would end its <${kind}> early`);
  return text;
}

const scripts = [];
const styles = [];
let terminal = false;
let page = fs.readFileSync(source, 'utf8');

page = page.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
  const text = `\n${inlineText(name, 'style')}`;
  styles.push(policyHash(text));
  return `<style>${text}</style>`;
});
page = page.replace(/<link rel="icon" href="([^"]+)">/g, (_, name) => {
  const base64 = fs.readFileSync(fileOf(name)).toString('base64');
  return `<link rel="icon" href="data:image/svg+xml;base64,${base64}">`;
});
page = page.replace(/<link rel="license" href="([^"]+)">/g, (_, name) => {
  const text = fs.readFileSync(fileOf(name), 'utf8').trimEnd();
  if (text.includes('--')) fail(`${name} holds "--", which a comment cannot`);
  return `<!--\n${text}\n-->`;
});
page = page.replace(/<script src="([^"]+)"><\/script>/g, (_, name) => {
  if (name.endsWith('xterm.js')) terminal = true;
  const text = `\n${inlineText(name, 'script')}`;
  scripts.push(policyHash(text));
  return `<script>${text}</script>`;
});
page = page.replace(/<script type="text\/plain" id="worker" src="([^"]+)"><\/script>/g,
  (_, name) => `<script type="text/plain" id="worker">\n${inlineText(name, 'script')}</script>`);
page = page.replace(/<script type="application\/wasm" id="([^"]+)" src="([^"]+)"><\/script>/g, (_, id, name) => {
  const bytes = fs.readFileSync(fileOf(name));
  return `<script type="application/wasm" id="${id}" data-bytes="${bytes.length}">${bytes.toString('base64')}</script>`;
});

const left = /<(?:link|script|img)\b[^>]*\b(?:src|href)="(?!data:)[^"]*"[^>]*>/.exec(page);
if (left) fail(`nothing puts this into the page: ${left[0]}`);
const meta = '<meta http-equiv="Content-Security-Policy">';
if (!page.includes(meta)) fail(`no ${meta} to write the policy into`);
page = page.replace(meta, `<meta http-equiv="Content-Security-Policy" content="${
  policy({ scripts, styles: terminal ? ["'unsafe-inline'"] : styles })}">`);
fs.mkdirSync(path.dirname(output), { recursive: true });
fs.writeFileSync(output, page);
