// The site in real browsers, one after another: headless Chromium,
// headless Firefox and WebKit, on pages served by a plain static server of
// this machine, and on pages opened from the disk. What a user sees is
// checked: #state's words, #output's text (all the program printed, LF
// line ends), the terminal's rows, and that every page keeps to itself
// (no request but its own address, no error on the console).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { pathToFileURL } from 'node:url';
import { chosenBrowsers, focusIn, follow, freePort, launch, middleOf, stateReads, textOf, until } from './drivers.mjs';
import { browserKeys, frame, keyCodes, millisecondsShown, resultLineOf, root, towertimeOutputFault } from './expected.mjs';
import { browsers } from './browsers.mjs';
import { serve } from './server.mjs';

// The site, and the tests' own pages beside it (make test-web names both).
const site = process.env.TOWERS_SITE;
const testSite = process.env.TOWERS_TEST_SITE;
if (!site || !testSite) throw new Error('TOWERS_SITE and TOWERS_TEST_SITE name the folders to serve');
const codes = keyCodes();
const sharedKeys = browserKeys(testSite);
// The eleven line breaks that end each of towerview's frames, written at once.
const frameSpacer = '\n'.repeat(11);

// What a browser's driver presses for a key of the shared table; null for
// one that it cannot (browsers.mjs says why). WebDriver has no AltGr: a key
// that types the character it names is pressed without it.
function pressedFor(key, browser) {
  if (browser.cannotPress?.(key)) return null;
  const held = key.held.filter((name) => !(name === 'AltGraph' && browser.protocol === 'webdriver'));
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
  return page.evaluate(() => [...document.querySelectorAll('.xterm-rows > div')]
    .map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()));
}

// The output's last lines as a terminal of that many rows shows them.
function lastRows(output, count) {
  return output.split('\n').slice(-count).map((line) => line.trimEnd());
}

// The terminal's rows once they show the output's last lines: xterm.js
// draws at the browser's next frame, not when it is written to.
async function rowsShowing(page, output) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const rows = await terminalRows(page);
    const wanted = lastRows(output, rows.length);
    if (JSON.stringify(rows) === JSON.stringify(wanted) || Date.now() > deadline) return { rows, wanted };
    await sleep(50);
  }
}

async function answering(origin) {
  const deadline = Date.now() + 30000;
  let last = null;
  for (;;) {
    try {
      const answer = await fetch(`${origin}/index.html`);
      if (answer.ok) return;
      last = `status ${answer.status}`;
    } catch (error) {
      last = error.message; // not listening yet
    }
    if (Date.now() > deadline) throw new Error(`${origin} never served index.html: ${last}`);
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

// A folder of its own that holds the site's pages, all of them, as the
// unpacked zip does; or `page` alone, with nothing beside it. Nothing but
// the test that made it opens its files.
function folderWith(page) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'towers-disk-'));
  for (const file of page ? [page] : fs.readdirSync(site)) fs.copyFileSync(path.join(site, file), path.join(folder, file));
  return folder;
}

// Waits until `text()` includes `line` as a line of its own, the deadline at most.
async function lineComes(what, text, line) {
  const deadline = Date.now() + 30000;
  while (!text().split('\n').includes(line)) {
    if (Date.now() > deadline) throw new Error(`${what} never said ${JSON.stringify(line)}; it said: ${text()}`);
    await sleep(10);
  }
}

// The files of `folder` that are opened from now until `stop()`, which
// returns their names (inotifywait, of inotify-tools): a page opened from
// the disk must open itself and nothing beside it. The watch has begun once
// inotifywait says so; `stop()` opens a file of its own there, and once that
// is reported, so is every opening before it.
async function filesOpened(folder) {
  const watcher = spawn('inotifywait', ['-m', '-e', 'open', '--format', '%f', folder],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let opened = '';
  let said = '';
  watcher.stdout.on('data', (data) => { opened += data; });
  watcher.stderr.on('data', (data) => { said += data; });
  const failed = new Promise((resolve, reject) => watcher.on('error', reject));
  await Promise.race([failed, lineComes('inotifywait', () => said, 'Watches established.')]);
  const last = '.watched-to-here';
  return {
    async stop() {
      fs.closeSync(fs.openSync(path.join(folder, last), 'w'));
      await lineComes('inotifywait', () => opened, last);
      watcher.kill();
      fs.rmSync(path.join(folder, last));
      return [...new Set(opened.split('\n').filter((name) => name !== '' && name !== last))].sort();
    },
  };
}

// The browsers whose group has run, as far as launching them.
const ran = [];

// TOWERS_BROWSERS=firefox (or chromium, webkit) runs one of them alone.
for (const browser of chosenBrowsers()) {
  describe(browser.name, () => {
    let launched;
    let started;

    before(async () => {
      started = Date.now();
      launched = await launch(browser, { server });
      ran.push(browser.name);
    });
    after(async () => {
      await launched.close();
      process.stderr.write(`${browser.name}: ${((Date.now() - started) / 1000).toFixed(1)} s for its tests\n`);
    });

    // Opens `where` on the test's server with the test's `hooks`
    // (server.mjs), and those that the browser needs to be watched, or a
    // page at another `origin`; `viewport` sizes the page first. The page is
    // checked at `done`.
    async function visit(where, { origin = server.origin, expected = [], hooks = [], viewport } = {}) {
      const page = await launched.newPage({ origin, expected });
      if (viewport) await page.setViewport(viewport);
      const all = origin === server.origin ? [...hooks, ...launched.hooks] : [];
      const asked = all.length > 0 ? `/driven/${all.join('+')}${where}` : where;
      const mark = server.mark();
      await page.goto(`${origin}${asked}`);
      // The path alone: what follows ? is the page's own address too.
      return { page, mark, asked: origin === server.origin ? asked.replace(/\?.*/, '') : null };
    }

    async function done({ page, mark, asked }) {
      const { outside, errors } = await page.clean();
      await page.close();
      assert.deepEqual(outside, [], 'requests that left the site');
      assert.deepEqual(errors, [], 'errors on the console');
      if (asked !== null) {
        const others = server.askedSince(mark).filter((each) => each !== asked && !launched.asksItself.includes(each));
        assert.deepEqual(others, [], 'the page asked for more than itself');
      }
    }

    // Waits until the program is held at the gate (the gate hook): until its
    // first output; at once a failure where the page's program has failed.
    async function gateReached(page, gate) {
      let requested = false;
      server.gateRequested(gate).then(() => { requested = true; });
      await until(page, `the program held at its first output (gate ${gate})`, () => true, () => requested);
    }

    // What the page heard its worker write (the record hook), as the test saw it.
    async function heard(page) {
      return page.evaluate(() => window.towersHeard);
    }

    // Waits until the page has heard its program write at least `count`
    // times (the record hook): when it has begun, for one.
    async function writesHeard(page, count = 1) {
      await until(page, `${count} writes of the program heard`, () => window.towersHeard.length,
        (heardSoFar) => heardSoFar >= count);
    }

    // Waits until the page has heard its program write the text of `count`
    // frames (the record hook), each ended by its spacer.
    async function framesHeard(page, count) {
      await until(page, `${count} frames heard`,
        (spacer) => window.towersHeard.filter((write) => write.text === spacer).length, (seen) => seen >= count,
        { args: [frameSpacer] });
    }

    // Waits until #output holds `text`.
    async function outputHolds(page, text) {
      await until(page, '#output to hold all that the program printed',
        () => document.getElementById('output').textContent, (seen) => seen === text, { timeout: 10000 });
    }

    test('towertime prints its 68 progress lines, Ende!, the result line and the report of its seconds, ' +
      'then waits for a key, which ends it with exit status 0 and gives Run again the focus', patience, async () => {
      const opened = Date.now();
      const watched = await visit('/towertime.html', { hooks: ['trace', 'record'] });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      const waited = Date.now() - opened;
      await focusIn(page, '#terminal');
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
      const { rows, wanted } = await rowsShowing(page, output);
      assert.ok(rows.length >= 24, `${rows.length} rows`);
      assert.deepEqual(rows, wanted);
      // It ran without SharedArrayBuffer: no server header isolated it.
      assert.equal(await page.evaluate(() => self.crossOriginIsolated), false);
      await page.press(['x']);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), output, 'nothing printed after the key');
      assert.equal(await page.evaluate(() => document.getElementById('again').hidden), false, 'offers to run it again');
      await focusIn(page, '#again');
      await done(watched);
    });

    test('a key typed while towertime solves is kept, and ends its wait as soon as it begins', patience, async () => {
      const gate = `towertime-${browser.name}`;
      const watched = await visit('/towertime.html', { hooks: [`gate=${gate}`] });
      const { page } = watched;
      // Held at its first progress line, inside the timed solve.
      await gateReached(page, gate);
      await stateReads(page, 'running');
      await page.press(['q']);
      server.openGate(gate);
      await stateReads(page, 'ended, exit status 0');
      const output = await textOf(page, '#output');
      assert.equal(towertimeOutputFault(output), '');
      await done(watched);
    });

    test('of two keys typed before the wait, the first is the one it reads', patience, async () => {
      const gate = `probe-${browser.name}`;
      const watched = await visit('/page_key_probe.html', { hooks: [`gate=${gate}`] });
      const { page } = watched;
      await gateReached(page, gate);
      await page.press(['a']);
      await page.press(['b']);
      server.openGate(gate);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), 'Taste?\n97\n');
      await done(watched);
    });

    // WebDriver's keys have no lock keys and no AltGr.
    const alone = browser.protocol === 'devtools'
      ? ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', 'CapsLock']
      : ['Shift', 'Control', 'Alt', 'Meta'];

    test(`${alone.join(', ')} pressed alone leave the wait going; the next key ends it`, patience, async () => {
      const watched = await visit('/page_key_probe.html');
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      for (const key of alone) await page.press([key]);
      await page.press(['z']);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), 'Taste?\n122\n');
      await done(watched);
    });

    const pressable = sharedKeys.filter((key) => pressedFor(key, browser) !== null);

    test(`each of ${pressable.length} keys of the shared table ends the wait with the code of every system`,
      patience, async () => {
      const watched = await visit('/page_key_probe.html');
      const { page } = watched;
      const read = {};
      const wanted = {};
      for (const key of pressable) {
        await stateReads(page, 'waiting for a key');
        await page.press(pressedFor(key, browser));
        await stateReads(page, 'ended, exit status 0');
        read[key.name] = (await textOf(page, '#output')).split('\n')[1];
        wanted[key.name] = String(key.code);
        await page.click('#again');
      }
      assert.deepEqual(read, wanted);
      await done(watched);
    });

    const unpressed = sharedKeys.filter((key) => pressedFor(key, browser) === null);
    if (unpressed.length > 0) {
      test(`${unpressed.map((key) => key.name).join(', ')} of the shared table`,
        { skip: `its driver cannot press them: ${[...new Set(unpressed.map(browser.cannotPress))].join('; ')}` },
        () => {});
    }

    const presses = {
      'a mouse click': (page, at) => page.clickAt(at),
      'a pen': (page, at) => page.penAt(at),
      'a tap': (page, at) => page.tapAt(at),
    };

    test(`${Object.keys(presses).join(', ')} on the terminal each end the wait, as a key the browser cannot ` +
      'name, and a click elsewhere does not', patience, async () => {
      const watched = await visit('/page_key_probe.html', { viewport: { width: 1000, height: 900, touch: true } });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      // Had a click beside the terminal counted, the key after it would not be the one read.
      await page.clickAt(await middleOf(page, 'h1'));
      await page.clickAt(await middleOf(page, '#state'));
      await page.press(['z']);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), 'Taste?\n122\n', 'a click beside the terminal ended the wait');
      await page.click('#again');
      for (const [way, pressOn] of Object.entries(presses)) {
        await stateReads(page, 'waiting for a key');
        await pressOn(page, await middleOf(page, '#terminal'));
        await stateReads(page, 'ended, exit status 0');
        assert.equal(await textOf(page, '#output'), `Taste?\n${codes.key_other}\n`, way);
        await page.click('#again');
      }
      await done(watched);
    });

    for (const [input, way] of [['pen', 'a pen'], ['touch', 'a tap']]) {
      if (browser.lacks?.[input]) {
        test(`${way} by the driver's own ${input}`, { skip: browser.lacks[input] }, () => {});
      }
    }

    test('towerview draws its first frames byte for byte, each at least 500 ms after the one before by the ' +
      'clock it reads, and Stop ends it and gives Run again the focus', patience, async () => {
      const watched = await visit('/towerview.html', { hooks: ['trace', 'record'] });
      const { page } = watched;
      await framesHeard(page, 3);
      await focusIn(page, '#terminal');
      await page.click('#stop');
      await stateReads(page, 'ended, exit status 130');
      await focusIn(page, '#again');
      const writes = await heard(page);
      const all = writes.map((write) => write.text).join('');
      assert.equal(all.slice(0, frame(0).length + frame(1).length), frame(0) + frame(1));
      // From the end of one frame to the start of the next.
      const pauses = [];
      writes.forEach((write, i) => {
        if (write.text === frameSpacer && i + 1 < writes.length) pauses.push(writes[i + 1].at - write.at);
      });
      assert.ok(pauses.length >= 2, `${pauses.length} pauses seen`);
      for (const pause of pauses) assert.ok(pause >= 500, `a pause of ${pause} ms: ${pauses}`);
      await outputHolds(page, all);
      await done(watched);
    });

    test('towerview keeps its last 1000 lines in #output', patience, async () => {
      // Its clock 25 times as fast: a frame every 20 ms.
      const watched = await visit('/towerview.html', { hooks: ['clock=25', 'record'] });
      const { page } = watched;
      await until(page, 'more than 1100 lines heard',
        () => window.towersHeard.map((write) => write.text).join('').split('\n').length, (lines) => lines > 1100);
      await page.click('#stop');
      await stateReads(page, 'ended, exit status 130');
      const all = (await heard(page)).map((write) => write.text).join('');
      assert.equal(await textOf(page, '#output'), lastLines(all, 1000));
      await done(watched);
    });

    test('Ctrl+C ends towerview, nothing is drawn after it, and Run again has the focus', patience, async () => {
      const watched = await visit('/towerview.html', { hooks: ['record'] });
      const { page } = watched;
      await writesHeard(page);
      await page.press(['Control', 'c']);
      await stateReads(page, 'ended, exit status 130');
      const writes = (await heard(page)).length;
      // More than two frames' time: a towerview still going would have drawn.
      await sleep(1200);
      assert.equal((await heard(page)).length, writes);
      assert.equal(await page.evaluate(() => document.getElementById('stop').hidden), true);
      await focusIn(page, '#again');
      await done(watched);
    });

    test('towerview in a hidden page rests: its worker reads no clock, sets no timer and writes nothing until ' +
      'the page is shown, and then goes on with its next frame at its first look at the clock', patience, async () => {
      const watched = await visit('/towerview.html', { hooks: ['record', 'rest'] });
      const { page } = watched;
      await writesHeard(page);
      await page.hide();
      await until(page, 'the page to be hidden', () => document.hidden, (hidden) => hidden === true);
      // Time enough for a busy wait or a frame to show in the counts.
      await sleep(1500);
      await page.show();
      const [rest] = await until(page, "the worker's count of its rest",
        () => window.towersOther.filter((message) => message.type === 'driven-rest'), (told) => told.length > 0);
      assert.deepEqual(rest.hidden, { readings: 0, turns: 0, writes: 0 }, 'what the worker did while hidden');
      // The frame that it owes: its pause ran out while it rested.
      assert.ok(rest.readingsToNextWrite <= 1, `${rest.readingsToNextWrite} readings of the clock before the next frame`);
      await page.click('#stop');
      await done(watched);
    });

    // A phone's width, or the narrowest that the browser gives a page.
    const atLeastNarrowest = (width) => Math.max(width, browser.narrowest ?? 0);

    for (const width of [390, 768].map(atLeastNarrowest)) {
      test(`on a ${width} px touch screen the result line and the report fit, with no sideways scrolling, ` +
        'in 80 columns', patience, async () => {
        const watched = await visit('/towertime.html', { viewport: { width, height: 844, touch: true } });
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
        const { rows, wanted } = await rowsShowing(page, output);
        assert.deepEqual(rows, wanted);
        assert.ok(rows.includes(resultLineOf(output)), 'the result line is on the screen');
        await page.tapAt(await middleOf(page, '#terminal'));
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      });
    }

    // towertime's result as its page says it in words: the seconds of the
    // result line and the whole years of the report's second line for 64
    // disks, as the output shows them; and the row of run `run` of the visit.
    function resultInWords(output, run) {
      const milliseconds = millisecondsShown(resultLineOf(output));
      assert.notEqual(milliseconds, null, `the result line: ${resultLineOf(output)}`);
      const seconds = `${(milliseconds / 1000).toFixed(3)}\u00a0s`;
      const years = /^Dauer 64 Sch\.: +-?\d+\.\d{3}d - +(-?\d+)\.\d{3}y /m.exec(output)[1];
      return {
        sentence: `Solved 67108863 moves in ${seconds}. A 64-disk tower would take about ${years} years.`,
        row: `Run ${run}: ${seconds}`,
      };
    }

    // What the page shows of the result, and how it fits the screen.
    async function resultShown(page) {
      return page.evaluate(() => {
        const result = document.getElementById('result');
        const box = result.getBoundingClientRect();
        return {
          sentence: result.textContent,
          live: result.getAttribute('aria-live'),
          rows: document.getElementById('visit').hidden ? [] : [...document.querySelectorAll('#runs li')].map((row) => row.textContent),
          fontSize: parseFloat(getComputedStyle(result).fontSize),
          inside: box.left >= 0 && box.right <= document.documentElement.clientWidth,
          pageScrolls: document.documentElement.scrollWidth > document.documentElement.clientWidth,
        };
      });
    }

    for (const place of ['served', 'from the disk']) {
      for (const width of [1280, 390].map(atLeastNarrowest)) {
        test(`towertime ${place}, at ${width} px, says its result in words in body type that fits the screen, ` +
          'once a run to a screen reader, and lists each run of the visit', patience, async () => {
          const viewport = { width, height: 844, touch: width < 450 };
          const folder = place === 'served' ? null : folderWith('towertime.html');
          try {
            let watched;
            if (folder === null) {
              watched = await visit('/towertime.html', { viewport });
            } else {
              const address = pathToFileURL(path.join(folder, 'towertime.html')).href;
              const page = await launched.newPage({ origin: address });
              await page.setViewport(viewport);
              await page.goto(address);
              watched = { page, mark: null, asked: null };
            }
            const { page } = watched;
            await stateReads(page, 'waiting for a key');
            const first = resultInWords(await textOf(page, '#output'), 1);
            const shown = await resultShown(page);
            assert.equal(shown.sentence, first.sentence);
            assert.deepEqual(shown.rows, [first.row]);
            assert.equal(shown.live, 'polite', 'the result is a polite live region');
            assert.ok(shown.fontSize >= 16, `the result's text is ${shown.fontSize} px`);
            assert.ok(shown.inside, 'the result lies within the screen');
            assert.equal(shown.pageScrolls, false, 'the page scrolls sideways');
            // What the live region holds after each change, from here on.
            await page.evaluate(() => {
              const result = document.getElementById('result');
              window.towersResultChanges = [];
              new MutationObserver(() => window.towersResultChanges.push(result.textContent))
                .observe(result, { childList: true, characterData: true, subtree: true });
            });
            await page.press(['x']);
            await stateReads(page, 'ended, exit status 0');
            await page.click('#again');
            await stateReads(page, 'waiting for a key');
            const second = resultInWords(await textOf(page, '#output'), 2);
            const again = await resultShown(page);
            assert.equal(again.sentence, second.sentence);
            assert.deepEqual(again.rows, [first.row, second.row], 'Run again adds a row');
            await page.press(['x']);
            await stateReads(page, 'ended, exit status 0');
            const said = await page.evaluate(() => window.towersResultChanges.filter((text) => text !== ''));
            assert.deepEqual(said, [second.sentence], 'what the live region said from Run again to the end');
            if (folder === null) {
              await done(watched);
            } else {
              const { outside, errors } = await page.clean();
              await page.close();
              assert.deepEqual({ outside, errors }, { outside: [], errors: [] });
            }
          } finally {
            if (folder !== null) fs.rmSync(folder, { recursive: true, force: true });
          }
        });
      }
    }

    test('a hyperlink that a program prints opens nothing: a press on its text leaves the page where it is, and ' +
      'neither opens a window nor asks to', patience, async () => {
      const watched = await visit('/page_key_probe.html', { hooks: ['link'] });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      // xterm.js opens a link's address with window.open, once confirm says yes.
      await page.evaluate(() => {
        window.towersAsked = [];
        window.open = (...args) => { window.towersAsked.push(['open', ...args]); return null; };
        window.confirm = (text) => { window.towersAsked.push(['confirm', text]); return true; };
      });
      // The middle of the link's text on the terminal, once it is drawn.
      const at = await until(page, 'the link drawn on the terminal', (text) => {
        const shown = (row) => row.textContent.replace(/\u00a0/g, ' ');
        const row = [...document.querySelectorAll('.xterm-rows > div')].find((each) => shown(each).includes(text));
        if (!row) return null;
        const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
        const column = screen.width / 80;
        const box = row.getBoundingClientRect();
        const start = shown(row).indexOf(text);
        return { x: screen.left + (start + text.length / 2) * column, y: box.top + box.height / 2 };
      }, (found) => found !== null, { args: ['a link elsewhere'] });
      const address = await page.evaluate(() => location.href);
      // A press on the terminal ends the probe's wait, after the page has heard it all.
      await page.clickAt(at);
      await stateReads(page, 'ended, exit status 0');
      assert.deepEqual(await page.evaluate(() => window.towersAsked), [], 'what the press asked for');
      assert.equal(await page.evaluate(() => location.href), address, 'the page it is at');
      await done(watched);
    });

    test('nothing in a page\'s address makes it or its worker reach another site or change the run',
      patience, async () => {
        const watched = await visit('/towertime.html?gate=http://elsewhere.invalid/hold&trace&lines=3');
        const { page } = watched;
        await stateReads(page, 'waiting for a key');
        assert.equal(towertimeOutputFault(await textOf(page, '#output')), '');
        await page.press(['x']);
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      });

    test('the worker keeps to the page\'s policy: a request to another site from it is refused before it is made',
      patience, async () => {
        // The refusal is said on the console, as the browser's own error.
        const watched = await visit('/towertime.html',
          { hooks: ['reach', 'record'], expected: [/elsewhere\.invalid|Content.Security.Policy|connect-src|Failed to fetch/i] });
        const { page } = watched;
        const [reached] = await until(page, "the worker's attempt at another site",
          () => window.towersOther.filter((message) => message.type === 'reached'), (told) => told.length > 0);
        // Where a worker hears nothing of its policy's refusals, the request
        // fails, and the proxy, which every request passes (done), saw none.
        assert.equal(reached.outcome, browser.workerRefusalsTold === false ? 'failed' : 'refused by connect-src');
        await stateReads(page, 'waiting for a key');
        await page.press(['x']);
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

    // The speed page, and make bench's page of the solve alone: one pair,
    // a row for each peer, each run's seconds read from its output.
    for (const [where, peers] of [['/bench.html', ['yardstick', 'no Asyncify']], ['/solve_alone.html', ['the solve alone']]]) {
      test(`${where} compares towertime with its peers: one pair, a row of seconds for each peer`, patience, async () => {
        const watched = await visit(where);
        const { page } = watched;
        await page.evaluate(() => { document.getElementById('pair-count').value = '1'; });
        await page.click('#start');
        await until(page, `${where} to have compared`, () => document.getElementById('state').textContent,
          (state) => ['done', 'failed'].includes(state), { timeout: 120000 });
        assert.equal(await textOf(page, '#state'), 'done', await textOf(page, '#notice'));
        const rows = await page.evaluate(() => [...document.querySelectorAll('#pairs tr')]
          .map((row) => [...row.cells].map((cell) => cell.textContent)));
        assert.deepEqual(rows.map((row) => row.slice(0, 2)), peers.map((peer) => ['1', peer]));
        for (const row of rows) for (const seconds of row.slice(2, 5)) assert.match(seconds, /^\d+\.\d{3}$/);
        await done(watched);
      });
    }

    for (const [feature, words] of [['WebAssembly', 'no WebAssembly'], ['Worker', 'no Web Workers']]) {
      test(`a browser without ${feature} is told so in a sentence`, patience, async () => {
        const watched = await visit('/towertime.html', { hooks: [`without=${feature}`] });
        const { page } = watched;
        await stateReads(page, 'not started');
        assert.match(await textOf(page, '#notice'), new RegExp(`this browser has ${words}`));
        assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), false);
        await done(watched);
      });
    }

    test('a page cut short, its program with it, says so in a sentence, served and from the disk', patience, async () => {
      const whole = fs.readFileSync(path.join(site, 'towertime.html'), 'latin1');
      const program = whole.indexOf('<script type="application/wasm" id="towertime.wasm"');
      const bytes = Number(/data-bytes="(\d+)"/.exec(whole.slice(program))[1]);
      const base64 = whole.indexOf('>', program) + 1;
      // Cut where a whole number of base64's quads ends: what is left decodes, and is too short.
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'towers-cut-'));
      fs.writeFileSync(path.join(folder, 'towertime.html'), whole.slice(0, base64 + 4 * 20000), 'latin1');
      const cut = await serve([folder]);
      try {
        for (const origin of [cut.origin, pathToFileURL(folder).href]) {
          const page = await launched.newPage({ origin });
          await page.goto(`${origin}/towertime.html`);
          await stateReads(page, 'not started');
          assert.equal(await textOf(page, '#notice'),
            `towertime could not run: the page is damaged: it holds 60000 of the ${bytes} bytes of towertime.wasm.`, origin);
          // No run printed a result: the page says none, and lists no run.
          assert.deepEqual(await page.evaluate(() => [document.getElementById('result')?.textContent,
            document.getElementById('visit')?.hidden]), ['', true], origin);
          const { outside, errors } = await page.clean();
          await page.close();
          assert.deepEqual({ outside, errors }, { outside: [], errors: [] }, origin);
        }
      } finally {
        await cut.close();
        fs.rmSync(folder, { recursive: true, force: true });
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
        await page.press(['Enter']);
        await stateReads(page, 'ended, exit status 0');
        await done(watched);
      } finally {
        python.kill();
      }
    });

    // A page as a visitor keeps it: opened from the disk, in the unpacked
    // site or alone, where nothing else is beside it.
    const fromTheDisk = {
      async 'towertime.html'(page) {
        await stateReads(page, 'waiting for a key');
        assert.equal(towertimeOutputFault(await textOf(page, '#output')), '');
        await page.press(['x']);
        await stateReads(page, 'ended, exit status 0');
      },
      async 'towerview.html'(page) {
        const frames = frame(0) + frame(1);
        const output = await until(page, 'two frames in #output', () => document.getElementById('output').textContent,
          (text) => text.length >= frames.length);
        assert.equal(output.slice(0, frames.length), frames);
        await page.press(['Control', 'c']);
        await stateReads(page, 'ended, exit status 130');
      },
    };
    test('index.html opened from the disk leads to towertime.html beside it, which runs', patience, async () => {
      const folder = folderWith();
      try {
        const page = await launched.newPage({ origin: pathToFileURL(folder).href });
        await page.goto(pathToFileURL(path.join(folder, 'index.html')).href);
        await follow(page, 'a[href="towertime.html"]');
        assert.equal(await page.evaluate(() => location.href), pathToFileURL(path.join(folder, 'towertime.html')).href);
        await stateReads(page, 'waiting for a key');
        const { outside, errors } = await page.clean();
        await page.close();
        assert.deepEqual({ outside, errors }, { outside: [], errors: [] });
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    for (const [file, runs] of Object.entries(fromTheDisk)) {
      for (const [where, folderOf] of [['in the site\'s folder', () => folderWith()], ['alone in a folder', () => folderWith(file)]]) {
        test(`${file} opened from the disk, ${where}, runs exactly and opens no file but itself`, patience, async () => {
          const folder = folderOf();
          try {
            const opened = await filesOpened(folder);
            const address = pathToFileURL(path.join(folder, file)).href;
            const page = await launched.newPage({ origin: address });
            await page.goto(address);
            await runs(page);
            const { outside, errors } = await page.clean();
            await page.close();
            assert.deepEqual(outside, [], 'requests that left the page');
            assert.deepEqual(errors, [], 'errors on the console');
            assert.deepEqual(await opened.stop(), [file], 'the files of its folder that it opened');
          } finally {
            fs.rmSync(folder, { recursive: true, force: true });
          }
        });
      }
    }
  });
}

// Every browser of browsers.mjs has had its group here (the documents that
// list them are held to browsers.mjs by tests/documents/facts.py).
const chosen = process.env.TOWERS_BROWSERS;
test('every browser has been tested', { skip: chosen && `TOWERS_BROWSERS chose ${chosen}` }, () => {
  assert.deepEqual([...ran].sort(), browsers.map((browser) => browser.name).sort());
});
