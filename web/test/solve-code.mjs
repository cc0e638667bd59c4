// make solve-code: each browser's machine code for towertime's solve, as it
// runs it, with where the time goes. The browser runs the solve over and
// over (make bench's page of the solve alone, web/test/solve_alone.html,
// served with the tests' own pages), and once its optimised code is there
// (after a second), its processes are sampled for SAMPLE_SECONDS (perf record, as
// a processor clock; perf script says where each sample was). The
// hottest code is what the busiest process ran most: the stretches of the
// solve. Printed for each browser: the process, and its REGIONS hottest
// stretches of code, each instruction with the samples that fell on it.
//
// - Chromium and Firefox: the instructions are read from the process's
//   memory while it still runs (/proc/PID/mem, at the addresses sampled),
//   and disassembled (objdump).
// - WebKit: its web process writes the code of each WebAssembly function
//   that it compiles, at both its tiers (BBQ, the quick one, and OMG), to
//   its standard error when JSC_dumpWasmDisassembly is true in its
//   environment; the addresses sampled are looked up in that, so its
//   instructions are printed as WebKit wrote them, with its own names for
//   the tier and the function.
//
// TOWERS_SITE and TOWERS_TEST_SITE name the site and the tests' pages; the
// Makefile gives them, and SAMPLE_SECONDS (2) and REGIONS (3). TOWERS_BROWSERS
// chooses the browsers. perf must be allowed to sample another process
// (root, or kernel.perf_event_paranoid at 1 or less).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chosenBrowsers, launch, stateReads, until } from './drivers.mjs';
import { serve } from './server.mjs';

const site = process.env.TOWERS_SITE;
const testSite = process.env.TOWERS_TEST_SITE;
if (!site || !testSite) throw new Error('TOWERS_SITE and TOWERS_TEST_SITE name the site and the tests\' pages to serve');
const seconds = Number(process.env.SAMPLE_SECONDS || 2);
const regionCount = Number(process.env.REGIONS || 3);
// Samples farther apart than this are in stretches of code of their own.
const regionGap = 256n;

// The processes of the tree under `root`, by their parents in /proc.
function processTree(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

// The processor time that `pid` has had, in clock ticks; 0 once it is gone.
function processorTime(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// The process of `pids` that takes the most processor time over a fifth of a second.
async function busiest(pids) {
  const before = pids.map(processorTime);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const taken = pids.map((pid, i) => processorTime(pid) - before[i]);
  return pids[taken.indexOf(Math.max(...taken))];
}

// The instruction addresses that perf sampled in the busiest thread of
// `pid`, the one that runs the solve, with their counts.
function sample(pid, folder) {
  const data = path.join(folder, 'perf.data');
  const recorded = spawnSync('perf', ['record', '-q', '-e', 'cpu-clock', '-F', '10000', '-p', String(pid),
    '-o', data, '--', 'sleep', String(seconds)], { encoding: 'utf8' });
  if (recorded.status !== 0) throw new Error(`perf record: ${recorded.stderr.trim() || `status ${recorded.status}`}`);
  const script = execFileSync('perf', ['script', '-i', data, '-F', 'tid,ip'],
    { encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'] });
  const byThread = new Map();
  for (const line of script.split('\n')) {
    const found = /^\s*(\d+)\s+([0-9a-f]+)\s*$/.exec(line);
    if (!found) continue;
    if (!byThread.has(found[1])) byThread.set(found[1], new Map());
    const counts = byThread.get(found[1]);
    const address = BigInt(`0x${found[2]}`);
    counts.set(address, (counts.get(address) ?? 0) + 1);
  }
  return [...byThread.values()].sort((a, b) => total(b) - total(a))[0] ?? new Map();
}

// The sampled addresses gathered into stretches of code, the hottest first.
function hotRegions(counts) {
  const regions = [];
  for (const [address, samples] of [...counts].sort(([a], [b]) => (a < b ? -1 : 1))) {
    const last = regions[regions.length - 1];
    if (last && address - last.high < regionGap) {
      last.high = address;
      last.samples += samples;
    } else {
      regions.push({ low: address, high: address, samples });
    }
  }
  return regions.sort((a, b) => b.samples - a.samples);
}

const hex = (address) => `0x${address.toString(16)}`;
const shownSamples = (samples) => (samples ? String(samples).padStart(6) : '      ');

// A region's instructions as read from the running process and disassembled:
// from a little before its first sample, should the code go back so far.
function disassembled(pid, region, counts, folder) {
  const memory = fs.openSync(`/proc/${pid}/mem`, 'r');
  let low;
  let bytes;
  try {
    for (const before of [32n, 0n]) {
      low = region.low - before;
      bytes = Buffer.alloc(Number(region.high - low) + 16);
      try {
        fs.readSync(memory, bytes, 0, bytes.length, low);
        break;
      } catch (error) {
        if (before === 0n) throw new Error(`the code at ${hex(low)} cannot be read: ${error.message}`);
      }
    }
  } finally {
    fs.closeSync(memory);
  }
  const file = path.join(folder, 'region.bin');
  fs.writeFileSync(file, bytes);
  const text = execFileSync('objdump', ['-D', '-b', 'binary', '-m', os.arch() === 'arm64' ? 'aarch64' : 'i386:x86-64',
    `--adjust-vma=${hex(low)}`, file], { encoding: 'utf8' });
  return text.split('\n').filter((line) => /^\s*[0-9a-f]+:\t/.test(line)).map((line) => {
    const address = BigInt(`0x${/^\s*([0-9a-f]+):/.exec(line)[1]}`);
    return `${shownSamples(counts.get(address))} ${line}`;
  });
}

// WebKit's dump, as instructions by address: each with the function and
// tier that it belongs to. Compiles on threads of their own write their
// lines in turn, so a function's heading can come between another's lines:
// the tiers write in forms of their own ("asm" lines for OMG, plain
// address lines for BBQ), by which each line finds its heading.
function webKitCode(dump) {
  const code = new Map();
  const heading = { OMG: null, BBQ: null };
  for (const line of fs.readFileSync(dump, 'utf8').split('\n')) {
    const title = /^Generated (OMG|BBQ) code for WebAssembly (.*)$/.exec(line);
    if (title) {
      heading[title[1]] = `${title[1]}: ${title[2]}`;
      continue;
    }
    const omg = /^asm\s+0x([0-9a-f]+): (.*)$/.exec(line);
    const bbq = /^\s+0x([0-9a-f]+): (.*)$/.exec(line);
    const [tier, found] = omg ? ['OMG', omg] : bbq ? ['BBQ', bbq] : [null, null];
    if (found && heading[tier]) code.set(BigInt(`0x${found[1]}`), { heading: heading[tier], text: found[2] });
  }
  return code;
}

function webKitRegion(code, region, counts) {
  const lines = [];
  let heading = null;
  for (const [address, { heading: its, text }] of [...code].sort(([a], [b]) => (a < b ? -1 : 1))) {
    if (address < region.low - 32n || address > region.high + 32n) continue;
    if (its !== heading) lines.push(`  (${its})`);
    heading = its;
    lines.push(`${shownSamples(counts.get(address))} ${hex(address)}: ${text}`);
  }
  return lines.length > 0 ? lines : ['  (no code of the dump at these addresses)'];
}

async function solveCode(browser, server, folder) {
  const dump = path.join(folder, 'webkit-code.txt');
  const errors = fs.openSync(dump, 'w');
  const launched = await launch(browser, { server, environment: { JSC_dumpWasmDisassembly: 'true' }, errors });
  try {
    const page = await launched.newPage({ origin: server.origin });
    await page.goto(`${server.origin}/solve_alone.html`);
    // Pairs enough to outlast the sampling and the reading of the code, at
    // some 0.07 s each (the browser's close ends them).
    await page.evaluate((value) => { document.getElementById('pair-count').value = value; }, String(30 * (seconds + 3)));
    await page.click('#start');
    await stateReads(page, 'running');
    await until(page, 'the first runs of towertime and its solve alone',
      () => document.querySelectorAll('#first tr').length, (rows) => rows >= 2, { timeout: 60000 });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const pid = await busiest(processTree(launched.processId));
    const counts = sample(pid, folder);
    if (counts.size === 0) throw new Error(`perf sampled nothing in process ${pid}`);
    const name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    console.log(`== ${browser.shown} (${await launched.version()}): ${total(counts)} samples in the busiest thread of process ${pid} (${name})`);
    const code = browser.name === 'webkit' ? webKitCode(dump) : null;
    for (const region of hotRegions(counts).slice(0, regionCount)) {
      console.log(`-- ${hex(region.low)} to ${hex(region.high)}: ${region.samples} samples ` +
        `(${(100 * region.samples / total(counts)).toFixed(1)} per cent)`);
      const lines = code ? webKitRegion(code, region, counts) : disassembled(pid, region, counts, folder);
      for (const line of lines) console.log(line);
    }
  } finally {
    await launched.close();
    fs.closeSync(errors);
  }
}

function total(counts) {
  let sum = 0;
  for (const samples of counts.values()) sum += samples;
  return sum;
}

const server = await serve([site, testSite]);
let failed = false;
try {
  for (const browser of chosenBrowsers()) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), `towers-code-${browser.name}-`));
    try {
      await solveCode(browser, server, folder);
    } catch (error) {
      failed = true;
      console.log(`${browser.name}: ${error.message}`);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
} finally {
  await server.close();
}
process.exitCode = failed ? 1 : 0;
