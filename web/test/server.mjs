// A plain static server of the site on a free port of this machine: no
// headers beyond the content type (so no cross-origin isolation, as with
// any simple server), GET and HEAD only; 400 to a path that does not
// decode or names no hook. A path is looked up in each of its
// folders in turn (the site, then the tests' own pages). It notes every
// path it is asked for, so that a test can tell that a page asked for
// nothing but itself.
//
// For the tests it can also hold a request to /gate/NAME until the test
// opens it, and serve a page at /driven/HOOKS/PAGE with the test's hooks
// put into it: HOOKS is one or more of these, joined by "+":
//   trace, gate=NAME, clock=RATE, reach, watch, rest,  into the page's
//   link                                               worker (driven-worker.js)
//   record, watch, without=NAME                        into the page itself,
//                                                      first (driven-page.js)
// A hook in the page is allowed by its hash in the page's policy, and the
// gate's request by connect-src 'self': nothing else of the policy changes.
//
// It is a proxy too, for a browser that can be given one (WebKit): it
// serves its own origin, passes a request to another port of this machine
// on, and refuses any other, noting it as one that left the site.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { policyHash } from '../policy-hash.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const hookScripts = {
  worker: fs.readFileSync(path.join(here, 'driven-worker.js'), 'utf8'),
  page: fs.readFileSync(path.join(here, 'driven-page.js'), 'utf8'),
};

// The hooks of /driven/HOOKS/, as driven-worker.js and driven-page.js take them.
function drivenHooks(words) {
  const hooks = {};
  for (const word of words.split('+')) {
    const [name, value] = word.split('=');
    if (['trace', 'reach', 'record', 'watch', 'rest', 'link'].includes(name) && value === undefined) hooks[name] = true;
    else if (name === 'gate') hooks.gate = value;
    else if (name === 'clock') hooks.clockRate = Number(value);
    else if (name === 'without') hooks.without = value;
    else throw new Error(`no hook ${word}`);
  }
  return hooks;
}

const workerHooks = ['trace', 'gate', 'clockRate', 'reach', 'watch', 'rest', 'link'];
const pageHooks = ['record', 'watch', 'without'];

// The page with the hooks put into it.
function driven(page, hooks) {
  const defined = `const drivenHooks = ${JSON.stringify(hooks)};\n`;
  const block = '<script type="text/plain" id="worker">\n';
  if (page.includes(block)) {
    if (workerHooks.some((hook) => hook in hooks)) page = page.replace(block, `${block}'use strict';\n${defined}${hookScripts.worker}\n`);
  } else if (workerHooks.some((hook) => hook in hooks && hook !== 'watch')) {
    throw new Error('the page has no worker to put the hooks into');
  }
  const policy = /(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)/;
  if (!policy.test(page)) throw new Error('the page has no policy');
  let added = '';
  if (pageHooks.some((hook) => hook in hooks)) {
    const text = `\n'use strict';\n{\n${defined}${hookScripts.page}}\n`;
    const hash = policyHash(text);
    page = page.replace(policy, (_, start, rules, end) =>
      `${start}${rules.replace(/script-src /, `script-src ${hash} `)}${end}`);
    added = `\n<script>${text}</script>`;
  }
  if (hooks.gate) page = page.replace(policy, (_, start, rules, end) => `${start}${rules}; connect-src 'self'${end}`);
  return page.replace(policy, (whole) => `${whole}${added}`);
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
};

// A request that this server, as a proxy, passes on to another port of
// this machine.
function passOn(request, response, url) {
  const onward = http.request(url, { method: request.method, headers: request.headers }, (answer) => {
    response.writeHead(answer.statusCode, answer.headers);
    answer.pipe(response);
  });
  onward.on('error', () => response.writeHead(502).end());
  request.pipe(onward);
}

export async function serve(folders) {
  const asked = [];
  const outside = [];
  const gates = new Map(); // name -> {requested: Promise, arrived, open}
  const gate = (name) => {
    if (!gates.has(name)) {
      let arrived;
      let open;
      const requested = new Promise((resolve) => { arrived = resolve; });
      const opened = new Promise((resolve) => { open = resolve; });
      gates.set(name, { requested, arrived, opened, open });
    }
    return gates.get(name);
  };
  let origin;
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, origin);
    if (url.origin !== origin) {
      if (['127.0.0.1', 'localhost'].includes(url.hostname) && url.protocol === 'http:') {
        passOn(request, response, url);
      } else {
        outside.push(url.href);
        response.writeHead(403, { 'Content-Type': 'text/plain' }).end('refused');
      }
      return;
    }
    // A path that does not decode, or that names no hook, is the asker's
    // mistake: answered so, and the server goes on serving.
    const refuse = (why) => response.writeHead(400, { 'Content-Type': 'text/plain' }).end(why);
    let pathname;
    try {
      pathname = decodeURIComponent(url.pathname);
    } catch {
      refuse('the path does not decode');
      return;
    }
    if (pathname.startsWith('/gate/')) {
      const held = gate(pathname.slice('/gate/'.length));
      held.arrived();
      held.opened.then(() => response.writeHead(200, { 'Content-Type': 'text/plain' }).end('open'));
      return;
    }
    asked.push(pathname);
    let hooks = null;
    const hooked = /^\/driven\/([^/]+)(\/.*)$/.exec(pathname);
    if (hooked) {
      try {
        hooks = drivenHooks(hooked[1]);
      } catch (error) {
        refuse(error.message);
        return;
      }
      pathname = hooked[2];
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    const file = folders.map((folder) => path.join(folder, pathname === '/' ? 'index.html' : pathname))
      .find((each, i) => each.startsWith(folders[i] + path.sep) && fs.existsSync(each) && fs.statSync(each).isFile());
    if (file === undefined) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    if (request.method === 'HEAD') {
      response.end();
    } else if (hooks !== null && file.endsWith('.html')) {
      let page;
      try {
        page = driven(fs.readFileSync(file, 'utf8'), hooks);
      } catch (error) {
        page = `<!DOCTYPE html><title>not driven</title><p>${error.message}</p>`;
      }
      response.end(page);
    } else {
      fs.createReadStream(file).pipe(response);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    // The proxy that a browser is given: this server.
    proxy: origin.slice('http://'.length),
    // How many requests have come so far: what came since is `askedSince`
    // (paths of the site) and `outsideSince` (whole addresses elsewhere).
    mark() { return { asked: asked.length, outside: outside.length }; },
    askedSince(mark) { return asked.slice(mark.asked); },
    outsideSince(mark) { return outside.slice(mark.outside); },
    // Resolves when a request to /gate/NAME has come, and holds it.
    gateRequested(name) { return gate(name).requested; },
    openGate(name) { gate(name).open(); },
    close() {
      for (const held of gates.values()) held.open();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
