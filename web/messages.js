// The messages between a page and its worker, the one definition of them:
// each page that starts a worker includes this file as a script of its
// own, and it is the first part of the worker's source (web/CMakeLists.txt).
// A message is an object whose `type` is one of the names below, with the
// fields said beside it.
'use strict';

// From a page (page.js, bench.js) to its worker (worker/runner.js).
const toWorker = Object.freeze({
  // {type, name, bytes}: compile the program of that file name
  // (towertime.wasm) from its bytes, to run it soon
  load: 'load',
  // {type, name}: run the program loaded as name (compiled once)
  run: 'run',
  // {type, key, modifiers}: a key press: KeyboardEvent.key, and the
  // modifier bits of console/browser/key_events_browser.h
  key: 'key',
  // {type, shown}: whether the page can be seen
  shown: 'shown',
  // {type, towertime, peers, pairs}: the speed page's comparison
  // (worker/speed.js) of towertime with each of peers, all {name, file,
  // bytes}, in that many pairs
  bench: 'bench',
});

// From a worker to its page.
const toPage = Object.freeze({
  // {type}: the program has started
  running: 'running',
  // {type, fd, bytes}: what the program wrote to stdout (1) or stderr (2)
  output: 'output',
  // {type}: the program waits for a key
  waiting: 'waiting',
  // {type, status}: the program has ended, with that exit status
  exit: 'exit',
  // {type, message}: a program could not be loaded, or it stopped with an
  // error, or the comparison could not run: message says why
  failed: 'failed',
  // {type, kind, program, ...}: a run of the comparison's, by the program's name:
  //   kind benchRunKind.first, seconds: its first run
  //   kind benchRunKind.pair, pair, towertime: [before, after], peer: the
  //   seconds of the pair numbered so: towertime's before and after the peer's
  benchRun: 'bench-run',
  // {type}: the comparison is done
  benchDone: 'bench-done',
});

// The kinds of a toPage.benchRun.
const benchRunKind = Object.freeze({ first: 'first', pair: 'pair' });
