// A plain static server of the site on a free port of this machine: no
// headers beyond the content type (so no cross-origin isolation, as with
// any simple server), GET and HEAD only. A path is looked up in each of its
// folders in turn (the site, then the tests' own pages). For the tests it
// can also leave a file out, hold a request to /gate/NAME until the test
// opens it, and serve the site at /driven/HOOKS/ with the test's hooks
// (driven-worker.js) in front of its worker: HOOKS is "trace", "gate=NAME",
// "clock=RATE" or "reach", several joined by "+".
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const drivenWorker = path.join(path.dirname(fileURLToPath(import.meta.url)), 'driven-worker.js');

// The hooks of /driven/HOOKS/, as driven-worker.js takes them.
function drivenHooks(words) {
  const hooks = {};
  for (const word of words.split('+')) {
    const [name, value] = word.split('=');
    if (name === 'trace') hooks.trace = true;
    else if (name === 'gate') hooks.gate = value;
    else if (name === 'clock') hooks.clockRate = Number(value);
    else if (name === 'reach') hooks.reach = true;
    else throw new Error(`no hook ${word}`);
  }
  return hooks;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
};

export async function serve(folders) {
  const hidden = new Set();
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
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let pathname = decodeURIComponent(url.pathname);
    let hooks = null;
    const driven = /^\/driven\/([^/]+)(\/.*)$/.exec(pathname);
    if (driven) {
      hooks = drivenHooks(driven[1]);
      pathname = driven[2];
    }
    if (pathname.startsWith('/gate/')) {
      const held = gate(pathname.slice('/gate/'.length));
      held.arrived();
      held.opened.then(() => response.writeHead(200, { 'Content-Type': 'text/plain' }).end('open'));
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    const file = folders.map((folder) => path.join(folder, pathname === '/' ? 'index.html' : pathname))
      .find((each, i) => each.startsWith(folders[i] + path.sep) && fs.existsSync(each) && fs.statSync(each).isFile());
    if (file === undefined || hidden.has(pathname)) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    if (request.method === 'HEAD') {
      response.end();
    } else if (hooks !== null && pathname === '/worker.js') {
      response.end(`'use strict';\nconst drivenHooks = ${JSON.stringify(hooks)};\n${fs.readFileSync(drivenWorker, 'utf8')}\n` +
        fs.readFileSync(file, 'utf8'));
    } else {
      fs.createReadStream(file).pipe(response);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    // Answers 404 for the path (such as /towertime.wasm) until shown again.
    hide(pathname) { hidden.add(pathname); },
    show(pathname) { hidden.delete(pathname); },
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
