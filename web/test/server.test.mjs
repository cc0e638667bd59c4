// The tests' server (server.mjs) answers a request it cannot serve, and
// goes on serving: 400 to a path that does not decode and to one that
// names no hook, 404 to a file that is not there, and the next request,
// for a page of the site, is served.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from './server.mjs';

let folder;
let server;
before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'towers-served-'));
  fs.writeFileSync(path.join(folder, 'index.html'), '<!DOCTYPE html><title>index</title>');
  server = await serve([folder]);
});
after(async () => {
  await server.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

for (const [what, asked, status] of [
  ['a path that does not decode', '/%E0%A4%A', 400],
  ['a byte of no character', '/%FF.html', 400],
  ['a hook that the server does not have', '/driven/nohook/index.html', 400],
  ['a hook among others that it has', '/driven/record+nohook=1/index.html', 400],
  ['a file that is not there', '/missing.html', 404],
]) {
  test(`${what} is answered ${status}, and the site is served after it`, async () => {
    // A server that has stopped answering fails the test in seconds.
    const answer = await fetch(`${server.origin}${asked}`, { signal: AbortSignal.timeout(10000) });
    assert.equal(answer.status, status);
    await answer.arrayBuffer();
    const page = await fetch(`${server.origin}/index.html`, { signal: AbortSignal.timeout(10000) });
    assert.equal(page.status, 200);
    assert.equal(await page.text(), '<!DOCTYPE html><title>index</title>');
  });
}
