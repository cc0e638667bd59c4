// How the tests drive each browser of browsers.mjs: headless Chromium and
// Firefox by puppeteer-core, and WebKit (WebKitGTK's MiniBrowser) through
// its WebDriver by selenium-webdriver, under an Xvfb screen of its own.
// Each is the machine's own browser.
//
// A page of each is used the same way (the methods of a page below), and
// watched: no request that leaves the site, no error on the console.
// Where a driver lacks an input, `lacks` says so, and the test says so in
// its skip message.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import puppeteer from 'puppeteer-core';
import { Builder, Key } from 'selenium-webdriver';
import input from 'selenium-webdriver/lib/input.js';
import { browsers } from './browsers.mjs';

// WebKitGTK's MiniBrowser, where Debian's package puts it for this CPU.
function miniBrowser() {
  if (process.env.TOWERS_MINIBROWSER) return process.env.TOWERS_MINIBROWSER;
  for (const lib of ['/usr/lib', ...fs.readdirSync('/usr/lib').map((each) => `/usr/lib/${each}`)]) {
    for (const version of ['webkit2gtk-4.1', 'webkit2gtk-4.0']) {
      const file = path.join(lib, version, 'MiniBrowser');
      if (fs.existsSync(file)) return file;
    }
  }
  return '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
}

// Why a browser's driver cannot press a key of the shared table, or null:
// WebDriver has no F13 and up, and some browsers' WebDriver makes keys
// "Unidentified" (browsers.mjs).
function cannotPress(browser, key) {
  if (browser.protocol === 'webdriver' && webDriverKey(key.key) === null) return 'WebDriver has no F13 and up';
  if (!browser.unidentified) return null;
  const character = [...key.key].length === 1 ? key.key.codePointAt(0) : 0;
  const unidentified = (key.key === 'Tab' && key.held.includes('Shift')) ||
    (key.held.includes('Alt') && character > 0x7e) || character > 0xffff;
  return unidentified ? `${browser.shown}'s WebDriver makes Shift+Tab, a character beyond ASCII with Alt, and one ` +
    'beyond 16 bits, an "Unidentified" key' : null;
}

// Each browser of browsers.mjs with its driver's answers.
const driven = browsers.map((browser) => ({ ...browser, cannotPress: (key) => cannotPress(browser, key) }));

// The browsers that TOWERS_BROWSERS names (all of them by default).
export function chosenBrowsers() {
  const names = (process.env.TOWERS_BROWSERS || driven.map((each) => each.name).join(',')).split(',');
  for (const name of names) {
    if (!driven.some((each) => each.name === name)) throw new Error(`TOWERS_BROWSERS: no browser ${name}`);
  }
  return driven.filter((each) => names.includes(each.name));
}

// A new browser with a new profile. `server` (server.mjs) is the proxy of
// a browser that takes one, and tells what left the site through it.
// `environment` is added to the browser's own, and `errors`, a file
// descriptor, takes what WebKit's processes write to their standard error
// (its web process writes there the code it compiles, when told to). The
// browser launched names the first of its processes (processId): the
// others descend from it.
export async function launch(browser, { server, environment = {}, errors = 'ignore' } = {}) {
  return browser.driver === 'puppeteer' ? launchPuppeteer(browser, environment)
    : launchWebKit(browser, server, environment, errors);
}

// Whether a request of a page at `origin` keeps to it: its own folder or
// site, or no request at all (data: and blob: addresses are the page's own).
const keepsTo = (origin) => (url) =>
  url === origin || url.startsWith(`${origin}/`) || url.startsWith('data:') || url.startsWith('blob:');

// ---- Chromium and Firefox, by puppeteer

async function launchPuppeteer(browser, environment) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), `towers-${browser.name}-`));
  const instance = await puppeteer.launch({
    headless: true,
    userDataDir,
    executablePath: browser.executable,
    browser: browser.puppeteerAs,
    args: browser.arguments ?? [],
    env: { ...process.env, ...environment },
  });
  return {
    name: browser.name,
    processId: instance.process()?.pid ?? null,
    hooks: [],
    lacks: browser.lacks ?? {},
    asksItself: browser.asksItself ?? [],
    version: () => instance.version(),
    newPage: async (options) => puppeteerPage(browser, instance, await instance.newPage(), options),
    async close() {
      await instance.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// A new page, watched: every request outside `origin` is refused and
// noted, and so is every error on the console. `expected` lets through
// errors that the test itself provokes.
async function puppeteerPage(browser, instance, page, { origin, expected = [] }) {
  const outside = [];
  const errors = [];
  const inSite = keepsTo(origin);
  if (browser.protocol === 'devtools') await interceptWithFetch(page, inSite, outside);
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
    if (browser.protocol === 'devtools') {
      worker.client.on('Log.entryAdded', ({ entry }) => {
        if (entry.level === 'error' && unexpected(entry.text)) errors.push(`worker: ${entry.text}`);
      });
      worker.client.send('Log.enable').catch(() => {}); // the worker may be gone
    }
  });
  let other = null;
  const watched = {
    goto: (url) => page.goto(url),
    evaluate: (script, ...args) => page.evaluate(script, ...args),
    click: (selector) => page.click(selector),
    press: (keys) => press(page, browser.protocol === 'devtools', keys),
    clickAt: ({ x, y }) => page.mouse.click(x, y),
    penAt: ({ x, y }) => penPress(page, browser.protocol === 'devtools', x, y),
    tapAt: ({ x, y }) => page.touchscreen.tap(x, y),
    // Emulated: in place once puppeteer's call returns.
    setViewport: ({ width, height, touch = false }) =>
      page.setViewport({ width, height, hasTouch: touch, isMobile: touch && width < 800 }),
    // Another page in front hides this one, as another tab does.
    async hide() {
      other = await instance.newPage();
      await other.bringToFront();
    },
    async show() {
      await page.bringToFront();
      await other?.close();
      other = null;
    },
    async clean() {
      return { outside, errors };
    },
    close: () => page.close(),
  };
  return watched;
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

// The modifier keys that a raw key event carries, as the DevTools
// protocol's Input.dispatchKeyEvent takes them, one bit each.
const modifierBits = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };

// Types a key, with modifiers before it (['Control', 'c']). A character
// beyond the US layout that puppeteer knows is sent to Chromium as a raw
// key event; Firefox's WebDriver input takes any character.
async function press(page, devtools, keys) {
  const modifiers = keys.slice(0, -1);
  const key = keys[keys.length - 1];
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  if (devtools && [...key].length === 1 && key.codePointAt(0) > 0x7e) {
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

// A press with a pen at (x, y): down and up. Firefox's WebDriver has no
// pen, so there the pointer events are made on the page, as it receives
// them from one.
async function penPress(page, devtools, x, y) {
  if (devtools) {
    const session = await page.createCDPSession();
    for (const type of ['mousePressed', 'mouseReleased']) {
      await session.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1, pointerType: 'pen' });
    }
    await session.detach();
  } else {
    await page.evaluate(pointerEvents, 'pen', x, y);
  }
}

// The pointer events of a press by `pointerType` at (x, y), made on the page.
function pointerEvents(pointerType, atX, atY) {
  const target = document.elementFromPoint(atX, atY);
  for (const type of ['pointerdown', 'pointerup']) {
    target.dispatchEvent(new PointerEvent(type, { pointerType, bubbles: true, clientX: atX, clientY: atY }));
  }
}

// ---- WebKit, by its WebDriver

// A port of this machine's that nothing listens on now.
export async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// An X screen of its own: Xvfb picks a free display and names it on fd 3.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let said = '';
    xvfb.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve(`:${said.trim()}`);
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (status) => reject(new Error(`Xvfb ended with status ${status}`)));
  });
  return { display, stop: () => xvfb.kill() };
}

async function answers(url) {
  for (let tries = 0; tries < 200; tries++) {
    try {
      await fetch(url);
      return;
    } catch {
      await sleep(50);
    }
  }
  throw new Error(`nothing answers at ${url}`);
}

async function launchWebKit(browser, server, environment, errors) {
  if (!server) throw new Error('WebKit is driven through the test server, its proxy');
  const screen = await startXvfb();
  const port = await freePort();
  const webdriver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', errors],
    env: { ...process.env, ...environment, DISPLAY: screen.display },
  });
  const stop = () => {
    webdriver.kill();
    screen.stop();
  };
  let driver;
  try {
    await answers(`http://127.0.0.1:${port}/status`);
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
      proxy: { proxyType: 'manual', httpProxy: server.proxy },
    }).build();
  } catch (error) {
    stop();
    throw error;
  }
  // The pages are shown one at a time, in the one window: a tab that
  // WebDriver opens beside it is a hidden one in WebKitGTK, which draws
  // nothing there. A new page takes the window over from the last.
  const version = (await driver.getCapabilities()).get('browserVersion');
  return {
    name: browser.name,
    processId: webdriver.pid,
    hooks: browser.hooks ?? [],
    lacks: browser.lacks ?? {},
    asksItself: browser.asksItself ?? [],
    version: async () => `WebKitGTK ${version}`,
    async newPage(options) {
      await driver.get('about:blank');
      return webKitPage(driver, server, options, () => driver.get('about:blank'));
    },
    async close() {
      try {
        await driver.quit();
      } finally {
        stop();
      }
    },
  };
}

// WebDriver's keys for the names of KeyboardEvent.key; a name beyond them
// (F13 and up, the lock keys, AltGraph) it cannot press.
const webDriverKeys = {
  Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META, Enter: Key.ENTER, Tab: Key.TAB,
  Backspace: Key.BACK_SPACE, Escape: Key.ESCAPE, Insert: Key.INSERT, Delete: Key.DELETE, Home: Key.HOME,
  End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, Key[`F${i + 1}`]])),
};

export function webDriverKey(name) {
  if ([...name].length === 1) return name;
  return webDriverKeys[name] ?? null;
}

// A script for WebDriver: a function called with the arguments, or a
// script's text as it stands.
function asScript(script) {
  return typeof script === 'function' ? `return (${script}).apply(null, arguments);` : script;
}

function webKitPage(driver, server, { origin, expected = [] }, closed) {
  const mark = server.mark();
  const unexpected = (text) => !expected.some((pattern) => pattern.test(text));
  const evaluate = async (script, ...args) => {
    return driver.executeScript(asScript(script), ...args);
  };
  const pointer = (type) => async ({ x, y }) => {
    const device = new input.Pointer(type, type === 'pen' ? input.Pointer.Type.PEN : input.Pointer.Type.MOUSE);
    await driver.actions().insert(device, device.move({ x: Math.round(x), y: Math.round(y), origin: input.Origin.VIEWPORT }),
      device.press(), device.release()).perform();
  };
  let shownRect = null;
  const watched = {
    async goto(url) {
      await driver.get(url);
    },
    evaluate,
    async click(selector) {
      await (await driver.findElement({ css: selector })).click();
    },
    async press(keys) {
      const named = keys.map(webDriverKey);
      if (named.includes(null)) throw new Error(`WebKit's WebDriver has no key ${keys[named.indexOf(null)]}`);
      let actions = driver.actions();
      for (const modifier of named.slice(0, -1)) actions = actions.keyDown(modifier);
      actions = actions.keyDown(named[named.length - 1]).keyUp(named[named.length - 1]);
      for (const modifier of named.slice(0, -1).reverse()) actions = actions.keyUp(modifier);
      await actions.perform();
    },
    clickAt: pointer('mouse'),
    penAt: pointer('pen'),
    // WebKitGTK's WebDriver takes a touch pointer and makes nothing of it:
    // the events of a tap are made on the page instead.
    tapAt: ({ x, y }) => evaluate(pointerEvents, 'touch', x, y),
    // The window is sized so that the page gets the width asked for; a
    // GTK window is at least some 447 px wide (`narrowest`, browsers.mjs). GTK
    // gives a window its new size some time after it is asked, later on a
    // busy machine.
    async setViewport({ width, height }) {
      const [innerWidth, innerHeight] = await evaluate(() => [window.innerWidth, window.innerHeight]);
      const rect = await driver.manage().window().getRect();
      await driver.manage().window().setRect({ width: rect.width + width - innerWidth, height: rect.height + height - innerHeight });
      await until(watched, `the page to be ${width} px wide`, () => window.innerWidth, (seen) => seen === width,
        { timeout: 30000 });
    },
    // A window made small hides its pages; WebKitGTK's tabs do not hide one another.
    async hide() {
      shownRect = await driver.manage().window().getRect();
      await driver.manage().window().minimize();
    },
    async show() {
      await driver.manage().window().setRect(shownRect);
    },
    async clean() {
      // The server proxies every request: what went elsewhere went through it.
      const outside = server.outsideSince(mark);
      let errors = [];
      try {
        errors = (await evaluate(() => window.towersErrors ?? [])).filter(unexpected);
      } catch (error) {
        errors = [`the page could not be asked: ${error.message}`];
      }
      return { outside, errors };
    },
    close: () => closed(),
  };
  return watched;
}

// ---- what the tests ask of every page

// What a wait saw last, as a failure tells it: a long text by its end.
function shown(seen) {
  const text = typeof seen === 'string' ? JSON.stringify(seen) : String(JSON.stringify(seen));
  return text.length <= 300 ? text : `${text.length} characters, ending ${text.slice(-240)}`;
}

// What a program's page says when its program failed to start or stopped
// with an error (web/page.js), where #state says so: its #notice; null on a
// page whose program has not failed, or of no program.
function programFailure() {
  const state = document.getElementById('state')?.textContent;
  if (!document.body?.dataset.program || !['not started', 'ended with an error'].includes(state)) return null;
  return `#state says "${state}": ${document.getElementById('notice')?.textContent ?? ''}`;
}

// Looks at the page until what it sees holds, or the deadline passes: `look`
// is evaluated in the page with `args`, and `holds` judges what it returns,
// which is the wait's result. A look that fails (the page on its way to
// another address, or not yet built) is seen as its error and made again.
// On a timeout the wait fails, naming `what` it waited for and what it saw
// last. Every wait of the tests for a page's state that fails at its
// deadline is one of these (site.test.mjs's rowsShowing returns what it
// saw instead, for the test to judge). A
// program's page whose program has failed will show nothing more: there the
// wait fails at once, saying so, rather than wait out its deadline.
export async function until(page, what, look, holds, { timeout = 60000, every = 20, args = [] } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    let seen;
    try {
      seen = await page.evaluate(look, ...args);
      if (holds(seen)) return seen;
    } catch (error) {
      seen = `the page could not be looked at: ${error.message.split('\n')[0]}`;
    }
    let failure = null;
    try {
      failure = await page.evaluate(programFailure);
    } catch {
      // the page on its way to another address: looked at again
    }
    if (failure !== null) throw new Error(`waited for ${what}, but the page's program has failed: ${failure}`);
    if (Date.now() > deadline) throw new Error(`waited ${timeout / 1000} s for ${what}; saw last: ${shown(seen)}`);
    await sleep(every);
  }
}

// Waits for #state to read `state` (a string, or a RegExp to match).
export async function stateReads(page, state, timeout = 60000) {
  const wanted = state instanceof RegExp ? (text) => state.test(text) : (text) => text === state;
  await until(page, `#state to read ${state instanceof RegExp ? state : JSON.stringify(state)}`,
    () => document.getElementById('state')?.textContent ?? null, (text) => text !== null && wanted(text),
    { timeout });
}

// Clicks the link `selector` and waits until the page is the one it leads
// to: the address that it names, loaded.
export async function follow(page, selector) {
  const address = await page.evaluate((chosen) => document.querySelector(chosen).href, selector);
  await page.click(selector);
  await until(page, `the page at ${address}`, () => [location.href, document.readyState],
    ([at, ready]) => at === address && ready !== 'loading');
}

// Waits for the element `selector` to have the focus, or hold it.
export async function focusIn(page, selector) {
  await until(page, `the focus in ${selector}`,
    (chosen) => [document.querySelector(chosen).contains(document.activeElement), document.activeElement?.outerHTML.slice(0, 80)],
    ([inside]) => inside, { args: [selector], timeout: 10000 });
}

export async function textOf(page, selector) {
  return page.evaluate((chosen) => document.querySelector(chosen).textContent, selector);
}

// The middle of an element of the page, in the viewport's pixels.
export async function middleOf(page, selector) {
  return page.evaluate((chosen) => {
    const box = document.querySelector(chosen).getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, selector);
}
