// make bench-web: the speed page (bench.html) in headless Chromium, then
// headless Firefox, each with what it reports: the first run of each
// program, towertime's time over each peer's (median of the pairs and the
// spread), and every pair. PAIRS=N sets the pairs (21 by default).
import { browsers, launch, openPage } from './browsers.mjs';
import { serve } from './server.mjs';

const site = process.env.TOWERS_SITE;
if (!site) throw new Error('TOWERS_SITE names the site to serve');
const pairs = Number(process.env.PAIRS) || 21;
const chosen = (process.env.TOWERS_BROWSERS || 'chromium,firefox').split(',');

const server = await serve([site]);
let failed = false;
try {
  for (const browser of browsers.filter((each) => chosen.includes(each.name))) {
    const launched = await launch(browser);
    try {
      const watched = await openPage(launched, server.origin);
      const { page } = watched;
      await page.goto(`${server.origin}/bench.html?start&pairs=${pairs}`);
      // A guard against a hang only: 26-disk solves, three per pair and peer.
      await page.waitForFunction(() => ['done', 'failed'].includes(document.getElementById('state').textContent),
        { timeout: 1800000, polling: 500 });
      const report = await page.evaluate(() => ({
        version: navigator.userAgent,
        state: document.getElementById('state').textContent,
        notice: document.getElementById('notice').textContent,
        result: [...document.querySelectorAll('#result li')].map((item) => item.textContent),
        first: [...document.querySelectorAll('#first tr')].map((tr) => tr.innerText.replace(/\t/g, ' ')),
        pairs: [...document.querySelectorAll('#pairs tr')].map((tr) => tr.innerText.replace(/\t/g, ' ')),
      }));
      console.log(`== ${browser.name} (${report.version})`);
      if (report.state !== 'done') {
        failed = true;
        console.log(`failed: ${report.notice}`);
        continue;
      }
      console.log(`first runs, seconds: ${report.first.join(', ')}`);
      console.log('pairs: pair, peer, towertime before, peer, towertime after, ratio');
      for (const line of report.pairs) console.log(`  ${line}`);
      for (const line of report.result) console.log(line);
      const { outside, errors } = watched.clean();
      if (outside.length || errors.length) {
        failed = true;
        console.log('the page did not keep to itself:', { outside, errors });
      }
    } finally {
      await launched.close();
    }
  }
} finally {
  await server.close();
}
process.exitCode = failed ? 1 : 0;
