// The tests' waits (until, drivers.mjs), on a page of the test's own making
// whose "page side" runs here: a wait on a program's page whose program has
// failed fails at once, naming the failure, rather than wait out its
// deadline; a wait on one whose program is alive waits to its deadline,
// and one whose state comes returns it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stateReads, until } from './drivers.mjs';

// A page whose #state and #notice say `state` and `notice`, and whose body
// names a program (or none); its evaluate runs the function here, on it.
function pageSaying(state, notice = '', program = 'towertime') {
  const elements = { state: { textContent: state }, notice: { textContent: notice } };
  return {
    elements,
    async evaluate(look, ...args) {
      globalThis.document = { body: { dataset: program ? { program } : {} }, getElementById: (id) => elements[id] ?? null };
      try {
        return look(...args);
      } finally {
        delete globalThis.document;
      }
    },
  };
}

for (const state of ['not started', 'ended with an error']) {
  test(`a wait on a page whose program says "${state}" fails at once, naming it`, async () => {
    const page = pageSaying(state, 'towertime stopped with an error: unreachable.');
    const began = Date.now();
    await assert.rejects(stateReads(page, 'waiting for a key', 30000),
      /waited for #state to read "waiting for a key", but the page's program has failed: #state says ".*": towertime stopped with an error/);
    assert.ok(Date.now() - began < 5000, `it failed after ${Date.now() - began} ms`);
  });
}

test('a wait for the failure itself is met', async () => {
  await stateReads(pageSaying('not started'), 'not started', 30000);
});

test('a page of no program that says "not started" (the speed page) is waited on to the deadline', async () => {
  await assert.rejects(until(pageSaying('not started', '', null), 'something', () => null, (seen) => seen !== null,
    { timeout: 200 }), /waited 0.2 s for something/);
});

test('a wait on a program that runs waits to its deadline, and one whose state comes returns it', async () => {
  const page = pageSaying('running');
  await assert.rejects(stateReads(page, 'waiting for a key', 200), /waited 0.2 s for #state to read "waiting for a key"/);
  setTimeout(() => { page.elements.state.textContent = 'waiting for a key'; }, 100);
  await stateReads(page, 'waiting for a key', 30000);
});
