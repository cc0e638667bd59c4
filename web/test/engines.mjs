// The browser engines that the site is tested and measured in, the one list
// of them: make test-web and make bench-web run each (browsers.mjs drives
// them), the Makefile asks this file which tools they need, and the
// documents that name them are held to it (tests/documents/facts.py).
// Besides the browsers: Xvfb, WebKit's screen, and inotifywait, which sees
// the files that a page opened from the disk opens.
//
// node engines.mjs tools: the commands they need, one a line.
import { pathToFileURL } from 'node:url';

export const engines = [
  { name: 'chromium', shown: 'Chromium', tool: 'chromium', executable: process.env.TOWERS_CHROMIUM || '/usr/bin/chromium' },
  { name: 'firefox', shown: 'Firefox', tool: 'firefox-esr', executable: process.env.TOWERS_FIREFOX || '/usr/bin/firefox-esr' },
  { name: 'webkit', shown: 'WebKit', tool: 'WebKitWebDriver', executable: 'WebKitWebDriver' },
];

export const helpers = ['Xvfb', 'inotifywait'];

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  if (process.argv[2] !== 'tools') {
    console.error('usage: node engines.mjs tools');
    process.exit(2);
  }
  for (const tool of [...engines.map((engine) => engine.tool), ...helpers]) console.log(tool);
}
