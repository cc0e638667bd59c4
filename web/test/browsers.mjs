// The browsers that the site is tested and measured in, the one table of
// them: make test-web and make bench-web run each (drivers.mjs drives
// them), the Makefile asks this file which tools they need, and the
// documents that list them are held to it (tests/documents/facts.py).
// Besides the browsers: Xvfb, WebKit's screen, and inotifywait, which sees
// the files that a page opened from the disk opens.
//
// Each browser, by what the tests know of it (they know none by its name):
//   name, shown   its name in code, and in the documents
//   tool          the command that it needs, which the Makefile asks for
//   executable    what its driver starts
//   driver        'puppeteer' (puppeteer-core, which takes it for
//                 `puppeteerAs`) or 'webdriver' (selenium-webdriver,
//                 through the browser's WebDriver)
//   protocol      what the driver speaks to it: 'devtools', Chromium's
//                 DevTools protocol (requests held by its Fetch domain, any
//                 key and a pen pressed by its Input domain), or
//                 'webdriver', whose keys have no F13 and up, no lock keys
//                 and no AltGr
//   arguments     for the browser's command line
//   unidentified  its WebDriver types Shift+Tab, a character beyond ASCII
//                 with Alt held, and a character beyond 16 bits (an emoji)
//                 as a key that the page hears as "Unidentified"
//   lacks         an input that its driver lacks, and how the tests make do
//   hooks         test hooks (server.mjs) that its pages need
//   asksItself    paths that the browser asks its server for on its own
//   workerRefusalsTold  false where a worker hears nothing of what its
//                 policy refuses
//
// node browsers.mjs tools: the commands they need, one a line.
import { pathToFileURL } from 'node:url';

export const browsers = [
  {
    name: 'chromium',
    shown: 'Chromium',
    tool: 'chromium',
    executable: process.env.TOWERS_CHROMIUM || '/usr/bin/chromium',
    driver: 'puppeteer',
    puppeteerAs: 'chrome',
    protocol: 'devtools',
    // Without the networking flags Chromium reaches out at start, and a
    // closed network refuses it many times over. Its sandbox will not start
    // as root, and is left on for everyone else.
    arguments: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  },
  {
    name: 'firefox',
    shown: 'Firefox',
    tool: 'firefox-esr',
    executable: process.env.TOWERS_FIREFOX || '/usr/bin/firefox-esr',
    driver: 'puppeteer',
    puppeteerAs: 'firefox',
    // puppeteer drives Firefox by WebDriver BiDi.
    protocol: 'webdriver',
    lacks: { pen: "Firefox's WebDriver has no pen (a pen's pointer events are made on the page instead)" },
  },
  {
    // WebKitGTK's MiniBrowser, the engine of Safari.
    name: 'webkit',
    shown: 'WebKit',
    tool: 'WebKitWebDriver',
    executable: 'WebKitWebDriver',
    driver: 'webdriver',
    protocol: 'webdriver',
    // The GDK event that its WebDriver makes of those keys is one that no
    // keyboard sends.
    unidentified: true,
    // A WebKit worker hears of no refusal by its policy: there the request
    // fails, and the proxy, which every request passes, sees none.
    workerRefusalsTold: false,
    // WebKitGTK's WebDriver shows neither the console nor the requests:
    // the test server watches its pages (driven-page.js) and is its proxy.
    hooks: ['watch'],
    lacks: {
      touch: "WebKitGTK's WebDriver has no touch screen (a tap's pointer events are made on the page instead)",
    },
    // A WebKitGTK window is at least some 447 px wide: a phone's narrower
    // screen is shown at 450 px there, the narrowest width it gives a page.
    narrowest: 450,
    // WebKitGTK's own favicon database asks for /favicon.ico of every page
    // it shows, whatever the page names: that request is the browser's.
    asksItself: ['/favicon.ico'],
  },
];

export const helpers = ['Xvfb', 'inotifywait'];

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  if (process.argv[2] !== 'tools') {
    console.error('usage: node browsers.mjs tools');
    process.exit(2);
  }
  for (const tool of [...browsers.map((browser) => browser.tool), ...helpers]) console.log(tool);
}
