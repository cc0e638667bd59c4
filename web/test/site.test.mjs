// The site in real browsers: headless Chromium, then headless Firefox, on
// pages served by a plain static server of this machine. What a user sees
// is checked: #state's words, #output's text (all the program printed, LF
// line ends), the terminal's rows, and that every page keeps to the site
// and to itself (no request elsewhere, no error on the console).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  browsers, launch, openPage, penPress, press, processorSeconds, recordOutput, stateReads, textOf,
} from './browsers.mjs';
import { browserKeys, frame, keyCodes, millisecondsShown, root, towertimeOutputFault } from './expected.mjs';
import { serve } from './server.mjs';

// The site, and the tests' own pages beside it (make test-web names both).
const site = process.env.TOWERS_SITE;
const testSite = process.env.TOWERS_TEST_SITE;
if (!site || !testSite) throw new Error('TOWERS_SITE and TOWERS_TEST_SITE name the folders to serve');
const codes = keyCodes();
const sharedKeys = await browserKeys(testSite);

// The modifier bits of console/key_events_web.h, as the drivers name the keys.
const modifierKeys = [[1, 'Shift'], [2, 'Control'], [4, 'Alt'], [8, 'Meta'], [16, 'AltGraph']];

// What a browser's driver presses for a key of the shared table; null for
// one that it cannot: WebDriver, which Firefox is driven by, has no F13 and
// up, and no AltGr (a key that types the character it names is pressed
// without it).
function pressedFor(key, browserName) {
  if (browserName === 'firefox' && /^F(1[3-9]|2\d)$/.test(key.key)) return null;
  const held = modifierKeys.filter(([bit, name]) => (key.modifiers & bit) !== 0 &&
    !(name === 'AltGraph' && browserName === 'firefox')).map(([, name]) => name);
  return [...held, key.key];
}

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

    // What the page heard its worker write (recordOutput), as the test saw it.
    async function heard(page) {
      return page.evaluate(() => window.towersHeard);
    }

    async function focusedId(page) {
      return page.evaluate(() => document.activeElement && document.activeElement.id);
    }

    async function terminalHasFocus(page) {
      return page.evaluate(() => document.getElementById('terminal').contains(document.activeElement));
    }

    test('towertime prints its 68 progress lines, Ende!, the result line and the report of its seconds, ' +
      'then waits for a key, which ends it with exit status 0 and gives Run again the focus', patience, async () => {
      const opened = Date.now();
      const watched = await visit('/driven/trace/towertime.html', { prepare: recordOutput });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      const waited = Date.now() - opened;
      assert.ok(await terminalHasFocus(page), 'the terminal has the focus while the program runs');
      const output = await textOf(page, '#output');
      const milliseconds = millisecondsShown(resultLineOf(output));
      assert.notEqual(milliseconds, null, `the result line: ${resultLineOf(output)}`);
      assert.equal(towertimeOutputFault(output), '');
      // The span measured lies between the times of its first progress line
      // and its end line, as the worker took them by the same system clock,
      // and the time the test waited: bounds that no busy machine breaks.
      const writes = await heard(page);
      assert.equal(writes.map((write) => write.text).join(''), output, 'the page heard all of it');
      const writtenAt = (text) => writes.find((write) => write.text === text).at;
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
      assert.equal(await focusedId(page), 'again', 'Run again has the focus');
      await done(watched);
    });

    test('a key typed while towertime solves is kept, and ends its wait as soon as it begins', patience, async () => {
      const gate = `towertime-${browser.name}`;
      const watched = await visit(`/driven/gate=${gate}/towertime.html`);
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
      const watched = await visit(`/driven/gate=${gate}/key_probe.html`);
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

    const pressable = sharedKeys.filter((key) => pressedFor(key, browser.name) !== null);

    test(`each of ${pressable.length} keys of the shared table ends the wait with the code of every system`,
      patience, async () => {
      const watched = await visit('/key_probe.html');
      const { page } = watched;
      const read = {};
      const wanted = {};
      for (const key of pressable) {
        await stateReads(page, 'waiting for a key');
        await press(page, browser.name, pressedFor(key, browser.name));
        await stateReads(page, 'ended, exit status 0');
        read[key.name] = (await textOf(page, '#output')).split('\n')[1];
        wanted[key.name] = String(key.code);
        await page.click('#again');
      }
      assert.deepEqual(read, wanted);
      await done(watched);
    });

    // The middle of an element of the page.
    async function middleOf(page, selector) {
      const box = await (await page.$(selector)).boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    }

    const presses = {
      'a mouse click': async (page, { x, y }) => page.mouse.click(x, y),
      'a pen': async (page, { x, y }) => penPress(page, browser.name, x, y),
      'a tap': async (page, { x, y }) => page.touchscreen.tap(x, y),
    };

    test(`${Object.keys(presses).join(', ')} on the terminal each end the wait, as a key the browser cannot ` +
      'name, and a click elsewhere does not', patience, async () => {
      const watched = await visit('/key_probe.html', {
        prepare: (page) => page.setViewport({ width: 1000, height: 900, hasTouch: true }),
      });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      await page.mouse.click(...Object.values(await middleOf(page, 'h1')));
      await page.mouse.click(...Object.values(await middleOf(page, '#state')));
      await sleep(300);
      assert.equal(await textOf(page, '#state'), 'waiting for a key', 'a click beside the terminal ended the wait');
      for (const [way, pressOn] of Object.entries(presses)) {
        await stateReads(page, 'waiting for a key');
        await pressOn(page, await middleOf(page, '#terminal'));
        await stateReads(page, 'ended, exit status 0');
        assert.equal(await textOf(page, '#output'), `Taste?\n${codes.key_other}\n`, way);
        await page.click('#again');
      }
      await done(watched);
    });

    test('towerview draws its first frames byte for byte, each at least 500 ms after the one before by the ' +
      'clock it reads, and Stop ends it and gives Run again the focus', patience, async () => {
      const spacer = '\n'.repeat(11);
      const watched = await visit('/driven/trace/towerview.html', { prepare: recordOutput });
      const { page } = watched;
      await page.waitForFunction((end) => window.towersHeard.filter((write) => write.text === end).length >= 3,
        { timeout: 60000, polling: 50 }, spacer);
      assert.ok(await terminalHasFocus(page), 'the terminal has the focus while the program runs');
      await page.click('#stop');
      await stateReads(page, 'ended, exit status 130');
      assert.equal(await focusedId(page), 'again', 'Run again has the focus');
      const writes = await heard(page);
      const all = writes.map((write) => write.text).join('');
      assert.equal(all.slice(0, frame(0).length + frame(1).length), frame(0) + frame(1));
      // From the end of one frame to the start of the next.
      const pauses = [];
      writes.forEach((write, i) => {
        if (write.text === spacer && i + 1 < writes.length) pauses.push(writes[i + 1].at - write.at);
      });
      assert.ok(pauses.length >= 2, `${pauses.length} pauses seen`);
      for (const pause of pauses) assert.ok(pause >= 500, `a pause of ${pause} ms: ${pauses}`);
      await page.waitForFunction((kept) => document.getElementById('output').textContent === kept,
        { timeout: 10000 }, all);
      await done(watched);
    });

    test('towerview keeps its last 1000 lines in #output', patience, async () => {
      // Its clock 25 times as fast: a frame every 20 ms.
      const watched = await visit('/driven/clock=25/towerview.html', { prepare: recordOutput });
      const { page } = watched;
      await page.waitForFunction(() => window.towersHeard.map((write) => write.text).join('').split('\n').length > 1100,
        { timeout: 60000, polling: 50 });
      await page.click('#stop');
      await stateReads(page, 'ended, exit status 130');
      const all = (await heard(page)).map((write) => write.text).join('');
      assert.equal(await textOf(page, '#output'), lastLines(all, 1000));
      await done(watched);
    });

    test('Ctrl+C ends towerview, nothing is drawn after it, and Run again has the focus', patience, async () => {
      const watched = await visit('/towerview.html', { prepare: recordOutput });
      const { page } = watched;
      await page.waitForFunction(() => window.towersHeard.length > 0, { timeout: 60000, polling: 20 });
      await press(page, browser.name, ['Control', 'c']);
      await stateReads(page, 'ended, exit status 130');
      const writes = (await heard(page)).length;
      // More than two frames' time: a towerview still going would have drawn.
      await sleep(1200);
      assert.equal((await heard(page)).length, writes);
      assert.equal(await page.$eval('#stop', (button) => button.hidden), true);
      assert.equal(await focusedId(page), 'again', 'Run again has the focus');
      await done(watched);
    });

    test('towerview in a hidden page keeps no processor busy and draws nothing, and goes on with a frame ' +
      'within a second once it is shown', patience, async () => {
      const watched = await visit('/towerview.html', { prepare: recordOutput });
      const { page } = watched;
      const frames = async () => (await heard(page)).filter((write) => write.text.startsWith('steps: ')).length;
      await page.waitForFunction(() => window.towersHeard.length > 0, { timeout: 60000, polling: 20 });
      // Another page in front hides this one, as another tab does.
      const other = await launched.instance.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: 10000 });
      await sleep(1000); // what was under way settles
      const framesHidden = await frames();
      const before = processorSeconds(launched);
      const beganAt = Date.now();
      await sleep(3000);
      const cores = (processorSeconds(launched) - before) / ((Date.now() - beganAt) / 1000);
      assert.equal(await frames(), framesHidden, 'frames drawn while hidden');
      assert.ok(cores < 0.3, `${cores.toFixed(2)} of a core used while hidden`);
      await page.bringToFront();
      const shownAt = Date.now();
      await page.waitForFunction((count) => window.towersHeard.filter((write) => write.text.startsWith('steps: ')).length >
        count, { timeout: 10000, polling: 20 }, framesHidden);
      assert.ok(Date.now() - shownAt < 1000, `the next frame came ${Date.now() - shownAt} ms after the page was shown`);
      await other.close();
      await page.click('#stop');
      await done(watched);
    });

    for (const width of [390, 768]) {
      test(`on a ${width} px touch screen the result line and the report fit, with no sideways scrolling, ` +
        'in 80 columns', patience, async () => {
        const watched = await visit('/towertime.html', {
          prepare: (page) => page.setViewport({ width, height: 844, hasTouch: true, isMobile: true }),
        });
        const { page } = watched;
        await stateReads(page, 'waiting for a key');
        const output = await textOf(page, '#output');
        const fit = await page.evaluate(() => {
          const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
          return {
            pageScrolls: document.documentElement.scrollWidth > document.documentElement.clientWidth,
            boxScrolls: document.querySelector('.screen').scrollWidth > document.querySelector('.screen').clientWidth,
            right: screen.right,
            width: document.documentElement.clientWidth,
          };
        });
        assert.equal(fit.pageScrolls, false, 'the page scrolls sideways');
        assert.equal(fit.boxScrolls, false, 'the terminal scrolls sideways');
        assert.ok(fit.right <= fit.width, `the terminal ends at ${fit.right} px of ${fit.width}`);
        // The terminal's rows show the last lines whole: 80 columns, none cut.
        const rows = await terminalRows(page);
        assert.deepEqual(rows, lastRows(output, rows.length));
        assert.ok(rows.includes(resultLineOf(output)), 'the result line is on the screen');
        await page.touchscreen.tap(...Object.values(await middleOf(page, '#terminal')));
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      });
    }

    test('nothing in a page\'s address makes it or its worker reach another site or change the run',
      patience, async () => {
        const watched = await visit('/towertime.html?gate=http://elsewhere.invalid/hold&trace&lines=3');
        const { page } = watched;
        await stateReads(page, 'waiting for a key');
        assert.equal(towertimeOutputFault(await textOf(page, '#output')), '');
        await press(page, browser.name, ['x']);
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      });

    test('the worker keeps to the page\'s policy: a request to another site from it is refused before it is made',
      patience, async () => {
        // The refusal is said on the console, as the browser's own error.
        const watched = await visit('/driven/reach/towertime.html',
          { prepare: recordOutput, expected: [/elsewhere\.invalid|Content.Security.Policy|connect-src|Failed to fetch/i] });
        const { page } = watched;
        await page.waitForFunction(() => window.towersOther.some((message) => message.type === 'reached'),
          { timeout: 60000, polling: 50 });
        const [reached] = await page.evaluate(() => window.towersOther.filter((message) => message.type === 'reached'));
        assert.equal(reached.outcome, 'refused by connect-src');
        await stateReads(page, 'waiting for a key');
        await press(page, browser.name, ['x']);
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      });

    const axe = fs.readFileSync(path.join(root, 'web', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

    for (const [where, shown] of [['/index.html', null], ['/towertime.html', 'waiting for a key'],
      ['/towerview.html', 'running'], ['/bench.html', null]]) {
      test(`axe-core finds nothing on ${where}`, patience, async () => {
        const watched = await visit(where);
        const { page } = watched;
        if (shown) await stateReads(page, shown);
        // Evaluated by the test's driver, which the page's policy does not govern.
        await page.evaluate(axe);
        const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
          .violations.map((found) => `${found.id} (${found.impact}): ${found.help}: ` +
            found.nodes.map((node) => node.target.join(' ')).join(', ')));
        assert.deepEqual(violations, []);
        await done(watched);
      });
    }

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
