// The site in real browsers: headless Chromium, then headless Firefox, on
// pages served by a plain static server of this machine. What a user sees
// is checked: #state's words, #output's text (all the program printed, LF
// line ends), the terminal's rows, and that every page keeps to the site
// and to itself (no request elsewhere, no error on the console).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { browsers, launch, openPage, press, stateReads, textOf } from './browsers.mjs';
import { frame, keyCodes, millisecondsShown, towertimeOutputFault } from './expected.mjs';
import { serve } from './server.mjs';

// The site, and the tests' own pages beside it (make test-web names both).
const site = process.env.TOWERS_SITE;
const testSite = process.env.TOWERS_TEST_SITE;
if (!site || !testSite) throw new Error('TOWERS_SITE and TOWERS_TEST_SITE name the folders to serve');
const codes = keyCodes();

// The last `count` lines of text, as the page keeps towerview's.
function lastLines(text, count) {
  const lines = text.split('\n');
  const ended = lines[lines.length - 1] === '';
  if (ended) lines.pop();
  return lines.slice(-count).join('\n') + (ended ? '\n' : '');
}

// The rows the terminal shows, without the blanks at their ends.
async function terminalRows(page) {
  return page.$$eval('.xterm-rows > div', (rows) => rows.map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()));
}

// The output's last lines as a terminal of that many rows shows them.
function lastRows(output, count) {
  return output.split('\n').slice(-count).map((line) => line.trimEnd());
}

function resultLineOf(output) {
  return output.split('\n')[69];
}

async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

async function answering(origin) {
  for (;;) {
    try {
      if ((await fetch(`${origin}/index.html`)).ok) return;
    } catch {
      // not listening yet
    }
    await sleep(50);
  }
}

// A test that hangs fails instead: a guard, not a measure of speed.
const patience = { timeout: 180000 };

let server;
before(async () => {
  server = await serve([site, testSite]);
});
after(async () => {
  await server.close();
});

// TOWERS_BROWSERS=firefox (or chromium) runs one of them alone.
const chosen = (process.env.TOWERS_BROWSERS || 'chromium,firefox').split(',');

for (const browser of browsers.filter((each) => chosen.includes(each.name))) {
  describe(browser.name, () => {
    let launched;
    let started;

    before(async () => {
      started = Date.now();
      launched = await launch(browser);
    });
    after(async () => {
      await launched.close();
      process.stderr.write(`${browser.name}: ${((Date.now() - started) / 1000).toFixed(1)} s for its tests\n`);
    });

    // Opens `where` on the test's server (or another origin's page), with
    // `prepare` run on the page first; the page is checked at `done`.
    async function visit(where, { origin = server.origin, expected = [], prepare } = {}) {
      const watched = await openPage(launched, origin, { expected });
      if (prepare) await prepare(watched.page);
      await watched.page.goto(`${origin}${where}`);
      return watched;
    }

    async function done({ page, clean }) {
      const { outside, errors } = clean();
      await page.close();
      assert.deepEqual(outside, [], 'requests that left the site');
      assert.deepEqual(errors, [], 'errors on the console');
    }

    test('towertime prints its 68 progress lines, Ende!, the result line and the report of its seconds, ' +
      'then waits for a key, which ends it with exit status 0', patience, async () => {
      const opened = Date.now();
      const watched = await visit('/towertime.html?trace');
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      const waited = Date.now() - opened;
      const output = await textOf(page, '#output');
      const milliseconds = millisecondsShown(resultLineOf(output));
      assert.notEqual(milliseconds, null, `the result line: ${resultLineOf(output)}`);
      assert.equal(towertimeOutputFault(output), '');
      // The span measured lies between the times of its first progress line
      // and its end line, as the worker took them by the same system clock,
      // and the time the test waited: bounds that no busy machine breaks.
      const trace = await page.evaluate(() => window.towersTrace);
      const writtenAt = (text) => trace.find((write) => write.text === text).at;
      const solving = writtenAt('Ende!\n') - writtenAt('steps: 0\n');
      assert.ok(milliseconds >= solving && milliseconds <= waited,
        `${milliseconds} ms measured, ${solving} ms between its first and its end line, ${waited} ms waited`);
      const rows = await terminalRows(page);
      assert.ok(rows.length >= 24, `${rows.length} rows`);
      assert.deepEqual(rows, lastRows(output, rows.length));
      // It ran without SharedArrayBuffer: no server header isolated it.
      assert.equal(await page.evaluate(() => self.crossOriginIsolated), false);
      await press(page, browser.name, ['x']);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), output, 'nothing printed after the key');
      assert.equal(await page.$eval('#again', (button) => button.hidden), false, 'offers to run it again');
      await done(watched);
    });

    test('a key typed while towertime solves is kept, and ends its wait as soon as it begins', patience, async () => {
      const gate = `towertime-${browser.name}`;
      const watched = await visit(`/towertime.html?gate=/gate/${gate}`);
      const { page } = watched;
      // Held at its first progress line, inside the timed solve.
      await server.gateRequested(gate);
      await stateReads(page, 'running');
      await press(page, browser.name, ['q']);
      server.openGate(gate);
      await stateReads(page, 'ended, exit status 0');
      const output = await textOf(page, '#output');
      assert.equal(towertimeOutputFault(output), '');
      await done(watched);
    });

    test('of two keys typed before the wait, the first is the one it reads', patience, async () => {
      const gate = `probe-${browser.name}`;
      const watched = await visit(`/key_probe.html?gate=/gate/${gate}`);
      const { page } = watched;
      await server.gateRequested(gate);
      await press(page, browser.name, ['a']);
      await press(page, browser.name, ['b']);
      server.openGate(gate);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), 'Taste?\n97\n');
      await done(watched);
    });

    // WebDriver's keys, which Firefox is driven by, have no lock keys and no AltGr.
    const alone = browser.name === 'chromium'
      ? ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', 'CapsLock']
      : ['Shift', 'Control', 'Alt', 'Meta'];

    test(`${alone.join(', ')} pressed alone leave the wait going; the next key ends it`, patience, async () => {
      const watched = await visit('/key_probe.html');
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      for (const key of alone) await press(page, browser.name, [key]);
      await press(page, browser.name, ['z']);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), 'Taste?\n122\n');
      await done(watched);
    });

    // The keys of console/key_table_test.h, by its names, each with the code
    // that every system gives it. F13 and up are not among WebDriver's keys.
    const keys = [
      ['Letter', ['x'], 'x'.charCodeAt(0)],
      ['Enter', ['Enter'], 13],
      ['CtrlC', ['Control', 'c'], 3],
      ['CtrlH', ['Control', 'h'], 8],
      ['CtrlS', ['Control', 's'], 0x13],
      ['CtrlBackslash', ['Control', '\\'], 0x1c],
      ['Backspace', ['Backspace'], 127],
      ['Tab', ['Tab'], 9],
      ['ShiftTab', ['Shift', 'Tab'], codes.key_back_tab],
      ['CtrlSpace', ['Control', ' '], 0],
      ['CtrlAt', ['Control', 'Shift', '@'], 0],
      ['Escape', ['Escape'], 27],
      ['Up', ['ArrowUp'], codes.key_up],
      ['Down', ['ArrowDown'], codes.key_down],
      ['Left', ['ArrowLeft'], codes.key_left],
      ['CtrlRight', ['Control', 'ArrowRight'], codes.key_right],
      ['AltUp', ['Alt', 'ArrowUp'], codes.key_up],
      ['Home', ['Home'], codes.key_home],
      ['End', ['End'], codes.key_end],
      ['Insert', ['Insert'], codes.key_insert],
      ['Delete', ['Delete'], codes.key_delete],
      ['PageUp', ['PageUp'], codes.key_page_up],
      ['PageDown', ['PageDown'], codes.key_page_down],
      ['F1', ['F1'], codes.key_f1],
      ['ShiftF2', ['Shift', 'F2'], codes.key_f1 + 1],
      ['F5', ['F5'], codes.key_f1 + 4],
      ['ShiftF12', ['Shift', 'F12'], codes.key_f1 + 11],
      ...(browser.name === 'chromium' ? [['F20', ['F20'], codes.key_f20]] : []),
      ['AltX', ['Alt', 'x'], 'x'.charCodeAt(0)],
      ['Umlaut', ['\u00e4'], 0xe4],
      ['AltUmlaut', ['Alt', '\u00e4'], 0xe4],
      ['Euro', ['\u20ac'], codes.key_wide_char],
      ['Emoji', ['\u{1F600}'], codes.key_wide_char],
    ];

    test(`each of ${keys.length} keys ends the wait with the code of every system`, patience, async () => {
      const watched = await visit('/key_probe.html');
      const { page } = watched;
      const read = {};
      const wanted = {};
      for (const [name, typed, code] of keys) {
        await stateReads(page, 'waiting for a key');
        await press(page, browser.name, typed);
        await stateReads(page, 'ended, exit status 0');
        read[name] = (await textOf(page, '#output')).split('\n')[1];
        wanted[name] = String(code);
        await page.click('#again');
      }
      assert.deepEqual(read, wanted);
      await done(watched);
    });

    test('a tap on the terminal ends the wait, as a key the browser cannot name', patience, async () => {
      const watched = await visit('/key_probe.html', {
        prepare: (page) => page.setViewport({ width: 1000, height: 900, hasTouch: true }),
      });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      const box = await (await page.$('#terminal')).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), `Taste?\n${codes.key_other}\n`);
      await done(watched);
    });

    test('towerview draws its first frames byte for byte, each at least 500 ms after the one before by the ' +
      'clock it reads, keeps its last lines in #output, and Stop ends it', patience, async () => {
      const spacer = '\n'.repeat(11);
      const watched = await visit('/towerview.html?trace&lines=30');
      const { page } = watched;
      await page.waitForFunction((end) => window.towersTrace.filter((write) => write.text === end).length >= 3,
        { timeout: 60000, polling: 50 }, spacer);
      await page.click('#stop');
      await stateReads(page, 'ended, exit status 130');
      const trace = await page.evaluate(() => window.towersTrace);
      const all = trace.map((write) => write.text).join('');
      assert.equal(all.slice(0, frame(0).length + frame(1).length), frame(0) + frame(1));
      // From the end of one frame to the start of the next.
      const pauses = [];
      trace.forEach((write, i) => {
        if (write.text === spacer && i + 1 < trace.length) pauses.push(trace[i + 1].at - write.at);
      });
      assert.ok(pauses.length >= 2, `${pauses.length} pauses seen`);
      for (const pause of pauses) assert.ok(pause >= 500, `a pause of ${pause} ms: ${pauses}`);
      await page.waitForFunction((kept) => document.getElementById('output').textContent === kept,
        { timeout: 10000 }, lastLines(all, 30));
      await done(watched);
    });

    test('Ctrl+C ends towerview, and nothing is drawn after it', patience, async () => {
      const watched = await visit('/towerview.html?trace');
      const { page } = watched;
      await page.waitForFunction(() => window.towersTrace.length > 0, { timeout: 60000, polling: 20 });
      await press(page, browser.name, ['Control', 'c']);
      await stateReads(page, 'ended, exit status 130');
      const writes = await page.evaluate(() => window.towersTrace.length);
      // More than two frames' time: a towerview still going would have drawn.
      await sleep(1200);
      assert.equal(await page.evaluate(() => window.towersTrace.length), writes);
      assert.equal(await page.$eval('#stop', (button) => button.hidden), true);
      await done(watched);
    });

    for (const [feature, words] of [['WebAssembly', 'no WebAssembly'], ['Worker', 'no Web Workers']]) {
      test(`a browser without ${feature} is told so in a sentence`, patience, async () => {
        const watched = await visit('/towertime.html', {
          prepare: (page) => page.evaluateOnNewDocument((name) => {
            delete globalThis[name];
          }, feature),
        });
        const { page } = watched;
        await stateReads(page, 'not started');
        assert.match(await textOf(page, '#notice'), new RegExp(`this browser has ${words}`));
        assert.equal(await page.$eval('#notice', (notice) => notice.hidden), false);
        await done(watched);
      });
    }

    test('a .wasm that cannot be loaded is said so', patience, async () => {
      server.hide('/towertime.wasm');
      try {
        const watched = await visit('/towertime.html', { expected: [/404/] });
        const { page } = watched;
        await stateReads(page, 'not started');
        assert.equal(await textOf(page, '#notice'), 'towertime could not run: could not load towertime.wasm: 404 Not Found.');
        await done(watched);
      } finally {
        server.show('/towertime.wasm');
      }
    });

    test('towertime runs from python3 -m http.server, which sends no headers of its own', patience, async () => {
      const port = await freePort();
      const origin = `http://127.0.0.1:${port}`;
      const python = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '-d', site, String(port)],
        { stdio: 'ignore' });
      try {
        await answering(origin);
        const watched = await visit('/towertime.html', { origin });
        const { page } = watched;
        await stateReads(page, 'waiting for a key');
        const output = await textOf(page, '#output');
        assert.equal(towertimeOutputFault(output), '');
        await press(page, browser.name, ['Enter']);
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      } finally {
        python.kill();
      }
    });
  });
}
