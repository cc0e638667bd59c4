// The site in real browsers, one engine after another: headless Chromium,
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
import { chosenBrowsers, freePort, launch, middleOf, stateReads, textOf } from './browsers.mjs';
import { browserKeys, frame, keyCodes, millisecondsShown, resultLineOf, root, towertimeOutputFault } from './expected.mjs';
import { engines } from './engines.mjs';
import { serve } from './server.mjs';

// The site, and the tests' own pages beside it (make test-web names both).
const site = process.env.TOWERS_SITE;
const testSite = process.env.TOWERS_TEST_SITE;
if (!site || !testSite) throw new Error('TOWERS_SITE and TOWERS_TEST_SITE name the folders to serve');
const codes = keyCodes();
const sharedKeys = browserKeys(testSite);

// What a browser's driver presses for a key of the shared table; null for
// one that it cannot (browsers.mjs says why). WebDriver has no AltGr: a key
// that types the character it names is pressed without it.
function pressedFor(key, browser) {
  if (browser.cannotPress?.(key)) return null;
  const held = key.held.filter((name) => !(name === 'AltGraph' && browser.keys === 'webdriver'));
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
  const until = Date.now() + 10000;
  for (;;) {
    const rows = await terminalRows(page);
    const wanted = lastRows(output, rows.length);
    if (JSON.stringify(rows) === JSON.stringify(wanted) || Date.now() > until) return { rows, wanted };
    await sleep(50);
  }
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

// The folder of a page copied alone, with nothing beside it.
function aloneInAFolder(page) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'towers-alone-'));
  fs.copyFileSync(path.join(site, page), path.join(folder, page));
  return folder;
}

// The files of `folder` that are opened from now until `stop()`, which
// returns their names (inotifywait, of inotify-tools): a page opened from
// the disk must open itself and nothing beside it.
async function filesOpened(folder) {
  const watcher = spawn('inotifywait', ['-m', '-q', '-e', 'open', '--format', '%f', folder],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let opened = '';
  watcher.stdout.on('data', (data) => { opened += data; });
  // It says on standard error when its watch is set, with -q as without.
  await new Promise((resolve, reject) => {
    watcher.on('error', reject);
    setTimeout(resolve, 300);
  });
  return {
    async stop() {
      await sleep(200);
      watcher.kill();
      return [...new Set(opened.split('\n').filter((name) => name !== ''))].sort();
    },
  };
}

// The engines whose group has run, as far as launching their browser.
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

    // What the page heard its worker write (the record hook), as the test saw it.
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
      const watched = await visit('/towertime.html', { hooks: ['trace', 'record'] });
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
      const { rows, wanted } = await rowsShowing(page, output);
      assert.ok(rows.length >= 24, `${rows.length} rows`);
      assert.deepEqual(rows, wanted);
      // It ran without SharedArrayBuffer: no server header isolated it.
      assert.equal(await page.evaluate(() => self.crossOriginIsolated), false);
      await page.press(['x']);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), output, 'nothing printed after the key');
      assert.equal(await page.evaluate(() => document.getElementById('again').hidden), false, 'offers to run it again');
      assert.equal(await focusedId(page), 'again', 'Run again has the focus');
      await done(watched);
    });

    test('a key typed while towertime solves is kept, and ends its wait as soon as it begins', patience, async () => {
      const gate = `towertime-${browser.name}`;
      const watched = await visit('/towertime.html', { hooks: [`gate=${gate}`] });
      const { page } = watched;
      // Held at its first progress line, inside the timed solve.
      await server.gateRequested(gate);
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
      const watched = await visit('/key_probe.html', { hooks: [`gate=${gate}`] });
      const { page } = watched;
      await server.gateRequested(gate);
      await page.press(['a']);
      await page.press(['b']);
      server.openGate(gate);
      await stateReads(page, 'ended, exit status 0');
      assert.equal(await textOf(page, '#output'), 'Taste?\n97\n');
      await done(watched);
    });

    // WebDriver's keys have no lock keys and no AltGr.
    const alone = browser.keys === 'devtools'
      ? ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', 'CapsLock']
      : ['Shift', 'Control', 'Alt', 'Meta'];

    test(`${alone.join(', ')} pressed alone leave the wait going; the next key ends it`, patience, async () => {
      const watched = await visit('/key_probe.html');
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
      const watched = await visit('/key_probe.html');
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
      const watched = await visit('/key_probe.html', { viewport: { width: 1000, height: 900, touch: true } });
      const { page } = watched;
      await stateReads(page, 'waiting for a key');
      await page.clickAt(await middleOf(page, 'h1'));
      await page.clickAt(await middleOf(page, '#state'));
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

    for (const [input, way] of [['pen', 'a pen'], ['touch', 'a tap']]) {
      if (browser.lacks?.[input]) {
        test(`${way} by the driver's own ${input}`, { skip: browser.lacks[input] }, () => {});
      }
    }

    test('towerview draws its first frames byte for byte, each at least 500 ms after the one before by the ' +
      'clock it reads, and Stop ends it and gives Run again the focus', patience, async () => {
      const spacer = '\n'.repeat(11);
      const watched = await visit('/towerview.html', { hooks: ['trace', 'record'] });
      const { page } = watched;
      await page.waitFor((end) => window.towersHeard.filter((write) => write.text === end).length >= 3,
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
      await page.waitFor((kept) => document.getElementById('output').textContent === kept,
        { timeout: 10000 }, all);
      await done(watched);
    });

    test('towerview keeps its last 1000 lines in #output', patience, async () => {
      // Its clock 25 times as fast: a frame every 20 ms.
      const watched = await visit('/towerview.html', { hooks: ['clock=25', 'record'] });
      const { page } = watched;
      await page.waitFor(() => window.towersHeard.map((write) => write.text).join('').split('\n').length > 1100,
        { timeout: 60000, polling: 50 });
      await page.click('#stop');
      await stateReads(page, 'ended, exit status 130');
      const all = (await heard(page)).map((write) => write.text).join('');
      assert.equal(await textOf(page, '#output'), lastLines(all, 1000));
      await done(watched);
    });

    test('Ctrl+C ends towerview, nothing is drawn after it, and Run again has the focus', patience, async () => {
      const watched = await visit('/towerview.html', { hooks: ['record'] });
      const { page } = watched;
      await page.waitFor(() => window.towersHeard.length > 0, { timeout: 60000, polling: 20 });
      await page.press(['Control', 'c']);
      await stateReads(page, 'ended, exit status 130');
      const writes = (await heard(page)).length;
      // More than two frames' time: a towerview still going would have drawn.
      await sleep(1200);
      assert.equal((await heard(page)).length, writes);
      assert.equal(await page.evaluate(() => document.getElementById('stop').hidden), true);
      assert.equal(await focusedId(page), 'again', 'Run again has the focus');
      await done(watched);
    });

    test('towerview in a hidden page keeps no processor busy and draws nothing, and goes on with a frame ' +
      'within a second once it is shown', patience, async () => {
      const watched = await visit('/towerview.html', { hooks: ['record'] });
      const { page } = watched;
      const frames = async () => (await heard(page)).filter((write) => write.text.startsWith('steps: ')).length;
      await page.waitFor(() => window.towersHeard.length > 0, { timeout: 60000, polling: 20 });
      await page.hide();
      await page.waitFor(() => document.hidden, { timeout: 10000 });
      await sleep(1000); // what was under way settles
      const framesHidden = await frames();
      const before = launched.processorSeconds();
      const beganAt = Date.now();
      await sleep(3000);
      const cores = (launched.processorSeconds() - before) / ((Date.now() - beganAt) / 1000);
      assert.equal(await frames(), framesHidden, 'frames drawn while hidden');
      assert.ok(cores < 0.3, `${cores.toFixed(2)} of a core used while hidden`);
      await page.show();
      const shownAt = Date.now();
      await page.waitFor((count) => window.towersHeard.filter((write) => write.text.startsWith('steps: ')).length >
        count, { timeout: 10000, polling: 20 }, framesHidden);
      assert.ok(Date.now() - shownAt < 1000, `the next frame came ${Date.now() - shownAt} ms after the page was shown`);
      await page.click('#stop');
      await done(watched);
    });

    for (const width of [390, 768]) {
      const skip = width < 450 ? browser.lacks?.narrow : undefined;
      test(`on a ${width} px touch screen the result line and the report fit, with no sideways scrolling, ` +
        'in 80 columns', { ...patience, skip }, async () => {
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
        await page.waitFor(() => window.towersOther.some((message) => message.type === 'reached'),
          { timeout: 60000, polling: 50 });
        const [reached] = await page.evaluate(() => window.towersOther.filter((message) => message.type === 'reached'));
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
        await page.waitFor((length) => document.getElementById('output').textContent.length >= length,
          { timeout: 60000, polling: 50 }, frames.length);
        assert.equal((await textOf(page, '#output')).slice(0, frames.length), frames);
        await page.press(['Control', 'c']);
        await stateReads(page, 'ended, exit status 130');
      },
    };
    test('index.html opened from the disk leads to towertime.html beside it, which runs', patience, async () => {
      const address = pathToFileURL(path.join(site, 'index.html')).href;
      const page = await launched.newPage({ origin: pathToFileURL(site).href });
      await page.goto(address);
      await page.click('a[href="towertime.html"]');
      await stateReads(page, 'waiting for a key');
      assert.equal(await page.evaluate(() => location.href), pathToFileURL(path.join(site, 'towertime.html')).href);
      const { outside, errors } = await page.clean();
      await page.close();
      assert.deepEqual({ outside, errors }, { outside: [], errors: [] });
    });

    for (const [file, runs] of Object.entries(fromTheDisk)) {
      for (const [where, folderOf] of [['in the site\'s folder', () => site], ['alone in a folder', () => aloneInAFolder(file)]]) {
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
            if (folder !== site) fs.rmSync(folder, { recursive: true, force: true });
          }
        });
      }
    }
  });
}

// Every engine of engines.mjs has had its group here (the documents that
// list them are held to engines.mjs by tests/documents/facts.py).
const chosen = process.env.TOWERS_BROWSERS;
test('every engine has been tested', { skip: chosen && `TOWERS_BROWSERS chose ${chosen}` }, () => {
  assert.deepEqual([...ran].sort(), engines.map((engine) => engine.name).sort());
});
