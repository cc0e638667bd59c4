// make bench-web: towertime's speed in each browser (headless Chromium,
// headless Firefox, WebKit), as a visitor meets it and settled:
//
// - fresh pages, served and from the disk: LAUNCHES times a new browser
//   with a new profile opens towertime.html, and towertime runs RUNS times
//   on it (Run again): how long the page took to open (its load event) and
//   to say "running", the first and the second run over the settled
//   figure of the same page (the median of its third run on), and the
//   settled figure. The page opens two seconds after the browser starts,
//   as a visitor's browser is already running: a browser's own start keeps
//   it busy for a second or more;
// - the speed page (bench.html): towertime against the yardstick and
//   against towertime without Asyncify, all as WebAssembly in one worker,
//   in PAIRS alternating pairs;
// - the solve alone (web/test/solve_alone.html, of the tests' own pages in
//   TOWERS_TEST_SITE): towertime's program against its solve with nothing
//   around it, both in the page's worker, in PAIRS alternating pairs: the
//   browser's code for the solve apart from what the program and the page
//   add to it;
// - the settled figure and the solve alone over the native build's
//   (TOWERS_NATIVE, a towertime run with no terminal through
//   TOWERS_DETACHED), timed just before.
//
// LAUNCHES, RUNS and PAIRS set the amounts (the Makefile's bench-web gives
// its own); TOWERS_FROM (served,disk) where the fresh pages come from.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chosenBrowsers, launch, stateReads, textOf, until } from './drivers.mjs';
import { millisecondsShown, resultLineOf } from './expected.mjs';
import { serve } from './server.mjs';

const site = process.env.TOWERS_SITE;
const testSite = process.env.TOWERS_TEST_SITE;
if (!site || !testSite) throw new Error('TOWERS_SITE and TOWERS_TEST_SITE name the site and the tests\' pages to serve');
const count = (name, least) => {
  const given = Number(process.env[name]);
  if (!process.env[name] || !Number.isInteger(given) || given < least) {
    throw new Error(`${name} must be a whole number, at least ${least} (make bench-web gives it)`);
  }
  return given;
};
const launches = count('LAUNCHES', 1);
const runs = count('RUNS', 3);
const pairs = count('PAIRS', 1);
const places = (process.env.TOWERS_FROM || 'served,disk').split(',');

function median(values) {
  return quantile(values, 0.5);
}

// The value at q (0 to 1) of the numbers, between neighbours as bench/compare.sh takes it.
function quantile(values, q) {
  const sorted = values.slice().sort((a, b) => a - b);
  const i = q * (sorted.length - 1);
  const low = Math.floor(i);
  const high = Math.min(low + 1, sorted.length - 1);
  return sorted[low] + (i - low) * (sorted[high] - sorted[low]);
}

function spread(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return `median ${median(values).toFixed(2)}, all ${sorted[0].toFixed(2)} to ${sorted[sorted.length - 1].toFixed(2)}`;
}

function secondsShown(output) {
  const milliseconds = millisecondsShown(resultLineOf(output) ?? '');
  if (milliseconds === null) throw new Error(`no result line in: ${output.slice(-300)}`);
  return milliseconds / 1000;
}

// The native build's seconds, median of `times` runs; null without one.
function nativeSeconds(times) {
  const native = process.env.TOWERS_NATIVE;
  const detached = process.env.TOWERS_DETACHED;
  if (!native || !detached) return null;
  const seconds = [];
  for (let i = 0; i < times; i++) {
    const run = spawnSync(detached, [native], { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`${native}: status ${run.status}`);
    seconds.push(secondsShown(run.stdout));
  }
  return median(seconds);
}

// Every page is watched as the tests watch it: what leaves the site or
// reaches the console as an error makes the figures worthless.
async function keptToItself(page, where) {
  const { outside, errors } = await page.clean();
  if (outside.length || errors.length) throw new Error(`${where} did not keep to itself: ${JSON.stringify({ outside, errors })}`);
}

// When the page said "running" first, in ms from its opening, as the page
// itself reads its clock; watched from its load event on (towertime starts
// a second after the page opens).
function watchRunning() {
  const state = document.getElementById('state');
  window.towersRunningAt = null;
  const look = () => {
    if (state.textContent === 'running' && window.towersRunningAt === null) window.towersRunningAt = performance.now();
  };
  new MutationObserver(look).observe(state, { childList: true, characterData: true, subtree: true });
  look();
}

// One fresh browser: towertime.html opened at `address`, towertime run
// `runs` times on it; its seconds, and the ms to its load event and to
// "running".
async function freshPage(browser, origin, address) {
  const launched = await launch(browser, { server });
  try {
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const page = await launched.newPage({ origin });
    await page.goto(address);
    await page.evaluate(watchRunning);
    const seconds = [];
    for (let run = 0; run < runs; run++) {
      await stateReads(page, 'waiting for a key', 120000);
      seconds.push(secondsShown(await textOf(page, '#output')));
      await page.press(['x']);
      await stateReads(page, 'ended, exit status 0');
      if (run + 1 < runs) await page.click('#again');
    }
    const opening = await page.evaluate(() => ({
      loaded: performance.getEntriesByType('navigation')[0].loadEventEnd,
      running: window.towersRunningAt,
    }));
    await keptToItself(page, address);
    await page.close();
    return { seconds, opening };
  } finally {
    await launched.close();
  }
}

// A comparison page's run of PAIRS pairs (bench.js): its report lines, and
// the seconds of each of its pair runs, towertime's and the peers'.
async function comparison(browser, origin, page) {
  const launched = await launch(browser, { server });
  try {
    const opened = await launched.newPage({ origin });
    await opened.goto(`${origin}/${page}`);
    await opened.evaluate((value) => { document.getElementById('pair-count').value = value; }, String(pairs));
    await opened.click('#start');
    // A guard against a hang only: two 26-disk solves per pair and peer,
    // the peer's and towertime's after it, besides the first runs.
    await until(opened, `${page} to be done`, () => document.getElementById('state').textContent,
      (state) => ['done', 'failed'].includes(state), { timeout: 1800000, every: 500 });
    const state = await textOf(opened, '#state');
    if (state !== 'done') throw new Error(`${page} failed: ${await textOf(opened, '#notice')}`);
    const lines = await opened.evaluate(() => [...document.querySelectorAll('#result li')].map((item) => item.textContent));
    // Each pair's row: its number, the peer, towertime before, the peer, towertime after, the ratio.
    const rows = await opened.evaluate(() => [...document.querySelectorAll('#pairs tr')]
      .map((row) => [...row.cells].map((cell) => cell.textContent)));
    await keptToItself(opened, page);
    await opened.close();
    return {
      lines,
      towertime: rows.flatMap((row) => [Number(row[2]), Number(row[4])]),
      peer: rows.map((row) => Number(row[3])),
    };
  } finally {
    await launched.close();
  }
}

const server = await serve([site, testSite]);
let failed = false;
try {
  for (const browser of chosenBrowsers()) {
    try {
      const probe = await launch(browser, { server });
      const version = await probe.version();
      await probe.close();
      console.log(`== ${browser.name} (${version})`);
      const native = nativeSeconds(11);
      const pageSettled = [];
      for (const place of places) {
        // From the disk a page keeps to its own address, which is its origin here.
        const file = pathToFileURL(path.join(site, 'towertime.html')).href;
        const [origin, address] = place === 'disk' ? [file, file] : [server.origin, `${server.origin}/towertime.html`];
        console.log(`fresh pages ${place === 'disk' ? 'from the disk' : 'served'}: ${launches} new browsers, ` +
          `${runs} runs of towertime each, in seconds:`);
        const firsts = [];
        const seconds = [];
        const settled = [];
        const loaded = [];
        const running = [];
        for (let each = 1; each <= launches; each++) {
          const fresh = await freshPage(browser, origin, address);
          const times = fresh.seconds;
          const later = median(times.slice(2));
          firsts.push(times[0] / later);
          seconds.push(times[1] / later);
          settled.push(later);
          loaded.push(fresh.opening.loaded);
          if (fresh.opening.running !== null) running.push(fresh.opening.running);
          console.log(`  ${times.map((time) => time.toFixed(3)).join(' ')}`);
        }
        console.log(`first run over settled:  ${spread(firsts)}`);
        console.log(`second run over settled: ${spread(seconds)}`);
        console.log(`settled: median ${median(settled).toFixed(3)} s`);
        console.log(`opening: loaded after ${median(loaded).toFixed(0)} ms, "running" after ${
          running.length > 0 ? median(running).toFixed(0) : '?'} ms (medians)`);
        if (native !== null) console.log(`settled over the native build: ${(median(settled) / native).toFixed(2)}`);
        pageSettled.push(`${median(settled).toFixed(3)} s ${place === 'disk' ? 'from the disk' : 'served'}`);
      }
      if (native !== null) console.log(`native build: median ${native.toFixed(3)} s`);
      console.log(`speed page, ${pairs} pairs:`);
      for (const line of (await comparison(browser, server.origin, 'bench.html')).lines) console.log(`  ${line}`);
      console.log(`the solve alone in the page's worker, ${pairs} pairs:`);
      const alone = await comparison(browser, server.origin, 'solve_alone.html');
      for (const line of alone.lines) console.log(`  ${line}`);
      if (native !== null) console.log(`the solve alone over the native build: ${(median(alone.peer) / native).toFixed(2)}`);
      console.log(`${browser.shown}, apart: the page ${pageSettled.join(', ')}; in the page's worker, towertime ${
        median(alone.towertime).toFixed(3)} s and the solve alone ${median(alone.peer).toFixed(3)} s` +
        `${native !== null ? `; native ${native.toFixed(3)} s` : ''}`);
    } catch (error) {
      failed = true;
      console.log(`${browser.name}: ${error.message}`);
    }
  }
} finally {
  await server.close();
}
process.exitCode = failed ? 1 : 0;
