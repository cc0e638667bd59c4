// Headless Chromium and Firefox for the tests, driven by puppeteer-core
// with the machine's own browsers, and what every page is watched for:
// no request that leaves the site, no error on the console.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const browsers = [
  {
    name: 'chromium',
    options: {
      executablePath: process.env.TOWERS_CHROMIUM || '/usr/bin/chromium',
      // Without the networking flags Chromium reaches out at start, and
      // this machine's closed network refuses it many times over.
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    },
  },
  {
    name: 'firefox',
    options: {
      browser: 'firefox',
      executablePath: process.env.TOWERS_FIREFOX || '/usr/bin/firefox-esr',
    },
  },
];

export async function launch(browser) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), `towers-${browser.name}-`));
  const instance = await puppeteer.launch({ headless: true, userDataDir, ...browser.options });
  return {
    name: browser.name,
    instance,
    async close() {
      await instance.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// A new page of the site at `origin`, watched: every request outside the
// site is refused and noted, and so is every error on the console.
// `expected` lets through errors that the test itself provokes.
export async function openPage(browser, origin, { expected = [] } = {}) {
  const page = await browser.instance.newPage();
  const outside = [];
  const errors = [];
  // A data: URL is no request at all (Firefox reports one for a font of
  // its own on some pages).
  const inSite = (url) => url === origin || url.startsWith(`${origin}/`) || url.startsWith('data:');
  if (browser.name === 'chromium') await interceptWithFetch(page, inSite, outside);
  else await interceptWithPuppeteer(page, inSite, outside);
  const unexpected = (text) => !expected.some((pattern) => pattern.test(text));
  page.on('console', (message) => {
    if (message.type() === 'error' && unexpected(message.text())) errors.push(message.text());
  });
  page.on('pageerror', (error) => {
    if (unexpected(error.message)) errors.push(`uncaught: ${error.message}`);
  });
  page.on('workercreated', (worker) => {
    worker.on?.('console', (message) => {
      if (message.type() === 'error' && unexpected(message.text())) errors.push(`worker: ${message.text()}`);
    });
    // Chromium says what a worker's policy refused in its log, not on its console.
    if (browser.name === 'chromium') {
      worker.client.on('Log.entryAdded', ({ entry }) => {
        if (entry.level === 'error' && unexpected(entry.text)) errors.push(`worker: ${entry.text}`);
      });
      worker.client.send('Log.enable').catch(() => {}); // the worker may be gone
    }
  });
  return {
    page,
    // Whether the page kept to the site and to itself.
    clean() {
      return { outside, errors };
    },
  };
}

// Chromium: the DevTools protocol's Fetch domain on the page, which holds
// the requests of the page's worker too. (puppeteer's own interception
// left a worker's request held now and then: it intercepts on the
// worker's session as well.)
async function interceptWithFetch(page, inSite, outside) {
  const session = await page.createCDPSession();
  session.on('Fetch.requestPaused', ({ requestId, request }) => {
    const answer = inSite(request.url)
      ? session.send('Fetch.continueRequest', { requestId })
      : (outside.push(request.url), session.send('Fetch.failRequest', { requestId, errorReason: 'BlockedByClient' }));
    answer.catch(() => {}); // the page may be closing
  });
  await session.send('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
}

// Firefox: puppeteer's interception, over WebDriver BiDi.
async function interceptWithPuppeteer(page, inSite, outside) {
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.isInterceptResolutionHandled()) return;
    if (inSite(request.url())) {
      request.continue();
    } else {
      outside.push(request.url());
      request.abort();
    }
  });
}

// The modifier keys that puppeteer holds with `down`; the last of `keys` is
// pressed with them held.
const modifierBits = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };

// Types a key, with modifiers before it (['Control', 'c']). A character
// beyond the US layout that puppeteer knows is sent to Chromium as a raw
// key event; Firefox's WebDriver input takes any character.
export async function press(page, browserName, keys) {
  const modifiers = keys.slice(0, -1);
  const key = keys[keys.length - 1];
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  if (browserName === 'chromium' && [...key].length === 1 && key.codePointAt(0) > 0x7e) {
    const session = await page.createCDPSession();
    const bits = modifiers.reduce((sum, modifier) => sum | (modifierBits[modifier] || 0), 0);
    await session.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key, modifiers: bits });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key, modifiers: bits });
    await session.detach();
  } else {
    await page.keyboard.press(key);
  }
  for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
}

// Waits for #state to read `state` (a string, or a RegExp to match).
export async function stateReads(page, state, timeout = 60000) {
  const source = state instanceof RegExp ? state.source : null;
  await page.waitForFunction((text, pattern) => {
    const now = document.getElementById('state').textContent;
    return pattern === null ? now === text : new RegExp(pattern).test(now);
  }, { timeout, polling: 20 }, state instanceof RegExp ? null : state, source);
}

export async function textOf(page, selector) {
  return page.$eval(selector, (element) => element.textContent);
}

// What the page hears from each worker it starts, recorded by the test (not
// the site) from the page's first script on: each piece of standard output
// as text, with `at`, its time by the program's clock where the driven
// worker gives one (/driven/trace/, server.mjs), in window.towersHeard; and
// any other message that the page does not know, in window.towersOther.
export async function recordOutput(page) {
  await page.evaluateOnNewDocument(() => {
    const Original = window.Worker;
    window.towersHeard = [];
    window.towersOther = [];
    window.Worker = class extends Original {
      constructor(...args) {
        super(...args);
        const decoder = new TextDecoder();
        this.addEventListener('message', (event) => {
          const message = event.data;
          if (message.type === 'output' && message.fd === 1) {
            window.towersHeard.push({ at: message.at, text: decoder.decode(message.bytes, { stream: true }) });
          } else if (!['output', 'running', 'waiting', 'exit', 'failed'].includes(message.type)) {
            window.towersOther.push(message);
          }
        });
      }
    };
  });
}

// A press with a pen at (x, y): down and up. Firefox's WebDriver has no
// pen, so there the test makes the pointer events themselves, as the page
// receives them from one.
export async function penPress(page, browserName, x, y) {
  if (browserName === 'chromium') {
    const session = await page.createCDPSession();
    for (const type of ['mousePressed', 'mouseReleased']) {
      await session.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1, pointerType: 'pen' });
    }
    await session.detach();
  } else {
    await page.evaluate((atX, atY) => {
      const target = document.elementFromPoint(atX, atY);
      for (const type of ['pointerdown', 'pointerup']) {
        target.dispatchEvent(new PointerEvent(type, { pointerType: 'pen', bubbles: true, clientX: atX, clientY: atY }));
      }
    }, x, y);
  }
}

// Seconds of processor time that the browser's processes, all of them,
// have used so far (Linux's /proc).
export function processorSeconds(launched) {
  const ticksPerSecond = 100;
  const parents = new Map();
  const used = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    // After the command's name, in parentheses: state, parent, ... utime (14th field), stime (15th).
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    used.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const root = launched.instance.process().pid;
  const inTree = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at)) if (at === root) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, each] of used) if (inTree(pid)) ticks += each;
  return ticks / ticksPerSecond;
}
