// node run-wasi.mjs PROGRAM OUTPUT: runs PROGRAM, a WASI command, in
// Node.js's WASI (no arguments, no environment, no files) and writes what
// it prints to OUTPUT; fails, and writes no OUTPUT, if the program does.
import fs from 'node:fs';
import path from 'node:path';

// Node.js warns that its WASI is experimental each time it is loaded: known,
// and no news in a build's log.
process.removeAllListeners('warning');
const { WASI } = await import('node:wasi');

const [program, output] = process.argv.slice(2);
if (!program || !output) {
  console.error('usage: node run-wasi.mjs PROGRAM OUTPUT');
  process.exit(2);
}
fs.mkdirSync(path.dirname(output), { recursive: true });
const partial = `${output}.partial`;
const out = fs.openSync(partial, 'w');
let status;
try {
  const wasi = new WASI({ version: 'preview1', stdout: out, returnOnExit: true });
  const { instance } = await WebAssembly.instantiate(fs.readFileSync(program), wasi.getImportObject());
  status = wasi.start(instance);
} finally {
  fs.closeSync(out);
}
if (status !== 0) {
  fs.rmSync(partial);
  console.error(`run-wasi: ${program}: exit status ${status}`);
  process.exit(1);
}
fs.renameSync(partial, output);
