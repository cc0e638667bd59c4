// The runner: runs one of the programs, a WASI command compiled to
// WebAssembly, in this worker, off the page's own thread, and tells the
// page what it prints, when it waits for a key and how it ends.
//
// From the page:
//   {type: 'run', url, gate}   compile the program at url (once) and run it;
//                              gate: see holdAtFirstOutput
//   {type: 'key', key, modifiers}
//                              a key press: KeyboardEvent.key and the
//                              modifier bits of console/key_events_web.h
//   {type: 'bench', towertime, peers: [{name, url}], pairs}
//                              the speed comparison of bench.html
// To the page:
//   {type: 'running'}            the program has started
//   {type: 'output', fd, bytes, at}
//                                what the program wrote to stdout (1) or stderr (2), and when
//   {type: 'waiting'}            the program waits for a key
//   {type: 'exit', status}       the program has ended
//   {type: 'failed', message}    it could not be loaded, or stopped with an error
//   {type: 'bench-run', ...}, {type: 'bench-done'}  see bench()
'use strict';

// WASI's error numbers that the calls below return.
const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_INVAL = 28;
const ERRNO_SPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;
const CLOCK_REALTIME = 0;
const CLOCK_MONOTONIC = 1;

class ProgramExit extends Error {
  constructor(status) {
    super(`exit ${status}`);
    this.status = status;
  }
}

const modules = new Map(); // url -> compiled module, kept for the next run
const encoder = new TextEncoder();

// The program being run, if any.
let program = null;
// Key presses that came while the program ran, in order; the wait takes them
// from the front. Messages that come while the program runs wait in the
// worker's queue until it yields, so these are always in the order typed.
let keys = [];

async function compiled(url) {
  if (modules.has(url)) return modules.get(url);
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new Error(`could not load ${url}: ${error.message}`);
  }
  if (!response.ok) throw new Error(`could not load ${url}: ${response.status} ${response.statusText}`);
  // Not compileStreaming: a plain static server may not send .wasm as application/wasm.
  const module = await WebAssembly.compile(await response.arrayBuffer());
  modules.set(url, module);
  return module;
}

// A program instance with the WASI calls it makes, writing through `write`
// (fd, bytes); its wait for a key takes the keys typed when `keysPossible`,
// and otherwise returns at once, as without a console.
function instantiate(module, write, keysPossible) {
  const run = {
    instance: null,
    memory: null,
    closed: new Set(),
    // Asyncify's state: 'normal', 'unwinding' (the wait is leaving the
    // stack), 'asleep' (unwound, waiting for a key), 'rewinding'.
    asyncState: 'normal',
    unwindSpace: 0,
  };
  const view = () => new DataView(run.memory.buffer);
  const wasi = {
    args_sizes_get(argcAt, bufferSizeAt) {
      view().setUint32(argcAt, 0, true);
      view().setUint32(bufferSizeAt, 0, true);
      return ERRNO_SUCCESS;
    },
    args_get() {
      return ERRNO_SUCCESS;
    },
    environ_sizes_get(countAt, bufferSizeAt) {
      view().setUint32(countAt, 0, true);
      view().setUint32(bufferSizeAt, 0, true);
      return ERRNO_SUCCESS;
    },
    environ_get() {
      return ERRNO_SUCCESS;
    },
    fd_write(fd, iovs, iovsLength, writtenAt) {
      if ((fd !== 1 && fd !== 2) || run.closed.has(fd)) return ERRNO_BADF;
      const data = view();
      let length = 0;
      for (let i = 0; i < iovsLength; i++) length += data.getUint32(iovs + 8 * i + 4, true);
      // A copy: the program's memory is not ours to hand on.
      const bytes = new Uint8Array(length);
      let at = 0;
      for (let i = 0; i < iovsLength; i++) {
        const start = data.getUint32(iovs + 8 * i, true);
        const size = data.getUint32(iovs + 8 * i + 4, true);
        bytes.set(new Uint8Array(run.memory.buffer, start, size), at);
        at += size;
      }
      write(fd, bytes);
      data.setUint32(writtenAt, length, true);
      return ERRNO_SUCCESS;
    },
    fd_close(fd) {
      if (fd > 2 || run.closed.has(fd)) return ERRNO_BADF;
      run.closed.add(fd);
      return ERRNO_SUCCESS;
    },
    fd_seek() {
      return ERRNO_SPIPE;
    },
    // Standard input, output and error are a terminal: a character device
    // that cannot seek.
    fd_fdstat_get(fd, statAt) {
      if (fd > 2 || run.closed.has(fd)) return ERRNO_BADF;
      const data = view();
      data.setUint8(statAt, FILETYPE_CHARACTER_DEVICE);
      data.setUint16(statAt + 2, 0, true);
      // Every right but seek (bit 2) and tell (bit 5), as a terminal has.
      data.setUint32(statAt + 8, ~0x24 >>> 0, true);
      data.setUint32(statAt + 12, 0xffffffff, true);
      data.setUint32(statAt + 16, 0, true);
      data.setUint32(statAt + 20, 0, true);
      return ERRNO_SUCCESS;
    },
    // Nanoseconds as a 64-bit count, written in two halves so that a busy
    // wait makes no BigInt per reading.
    clock_time_get(id, precision, timeAt) {
      let ms;
      if (id === CLOCK_REALTIME) ms = Date.now();
      else if (id === CLOCK_MONOTONIC) ms = performance.now();
      else return ERRNO_INVAL;
      const whole = Math.floor(ms);
      const nanoseconds = Math.round((ms - whole) * 1e6);
      const low = (whole % 0x100000000) * 1e6 + nanoseconds; // below 2^53: exact
      const high = Math.floor(whole / 0x100000000) * 1e6 + Math.floor(low / 0x100000000);
      const data = view();
      data.setUint32(timeAt, low % 0x100000000, true);
      data.setUint32(timeAt + 4, high, true);
      return ERRNO_SUCCESS;
    },
    proc_exit(status) {
      throw new ProgramExit(status);
    },
  };
  const towersWeb = {
    // console/terminal_web.cpp's wait for a key: see there.
    next_key(keyAt, capacity, modifiersAt, unwindSpace, unwindSize) {
      const exports = run.instance.exports;
      if (run.asyncState === 'rewinding') {
        exports.asyncify_stop_rewind();
        run.asyncState = 'normal';
      }
      if (!keysPossible || !exports.asyncify_start_unwind) return -1;
      if (keys.length === 0) {
        // Asyncify's data: where to write next, and where the space ends.
        view().setUint32(unwindSpace, unwindSpace + 8, true);
        view().setUint32(unwindSpace + 4, unwindSpace + unwindSize, true);
        run.unwindSpace = unwindSpace;
        exports.asyncify_start_unwind(unwindSpace);
        run.asyncState = 'unwinding';
        return 0;
      }
      const { key, modifiers } = keys.shift();
      const bytes = encoder.encode(key);
      new Uint8Array(run.memory.buffer, keyAt, Math.min(bytes.length, capacity)).set(bytes.subarray(0, capacity));
      view().setUint32(modifiersAt, modifiers >>> 0, true);
      return bytes.length;
    },
  };
  run.instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi, towers_web: towersWeb });
  run.memory = run.instance.exports.memory;
  return run;
}

// Runs the program, or carries on from its wait, until it ends or waits
// again. Returns its exit status, or null while it waits.
function proceed(run) {
  try {
    run.instance.exports._start();
  } catch (error) {
    if (error instanceof ProgramExit) return error.status;
    throw error;
  }
  if (run.asyncState === 'unwinding') {
    run.instance.exports.asyncify_stop_unwind();
    run.asyncState = 'asleep';
    return null;
  }
  return 0;
}

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

// Each write goes with the time it was made by the program's own clock, for
// the page's trace.
function writeToPage(fd, bytes) {
  post({ type: 'output', fd, bytes, at: Date.now() }, [bytes.buffer]);
}

// For the tests: holds the program at its first output (inside towertime's
// solve) until a synchronous request to `gate` is answered, so that a test
// can type keys while the program is sure to be running.
function holdAtFirstOutput(gate, write) {
  let held = false;
  return (fd, bytes) => {
    write(fd, bytes);
    if (held) return;
    held = true;
    const request = new XMLHttpRequest();
    request.open('GET', gate, false);
    try {
      request.send();
    } catch (error) {
      // No gate there: nothing to wait for.
    }
  };
}

function settle(status) {
  if (status === null) {
    post({ type: 'waiting' });
    return;
  }
  program = null;
  post({ type: 'exit', status });
}

function fail(error) {
  program = null;
  post({ type: 'failed', message: error instanceof Error ? error.message : String(error) });
}

async function start(url, gate) {
  keys = [];
  let module;
  try {
    module = await compiled(url);
  } catch (error) {
    fail(error);
    return;
  }
  try {
    program = instantiate(module, gate ? holdAtFirstOutput(gate, writeToPage) : writeToPage, true);
    post({ type: 'running' });
    settle(proceed(program));
  } catch (error) {
    fail(error);
  }
}

function takeKey(key, modifiers) {
  keys.push({ key, modifiers });
  if (program === null || program.asyncState !== 'asleep') return;
  program.asyncState = 'rewinding';
  program.instance.exports.asyncify_start_rewind(program.unwindSpace);
  try {
    settle(proceed(program));
  } catch (error) {
    fail(error);
  }
}

// One whole run of a program for the speed page, its output kept here: the
// seconds of its result line. A run that waits for a key finds none.
function timedRun(module) {
  const decoder = new TextDecoder();
  let text = '';
  const run = instantiate(module, (fd, bytes) => {
    text += decoder.decode(bytes);
  }, false);
  const status = proceed(run);
  const match = /Dauer: (-?[0-9.]+) Sekunden/.exec(text);
  if (status !== 0 || !match) throw new Error(`no result line (exit status ${status})`);
  return Number(match[1]);
}

// towertime against its peers, as bench/compare.sh runs them natively:
// first one run of each as a page's single run has it (the engine may
// still run a first, quick compilation of its code), then towertime and
// each peer alternately, towertime first and last, so that every peer run
// stands between two towertime runs.
async function bench(towertimeUrl, peers, pairs) {
  try {
    const towertime = await compiled(towertimeUrl);
    const peerModules = [];
    for (const peer of peers) peerModules.push(await compiled(peer.url));
    post({ type: 'bench-run', kind: 'first', program: 'towertime', seconds: timedRun(towertime) });
    peers.forEach((peer, i) => {
      post({ type: 'bench-run', kind: 'first', program: peer.name, seconds: timedRun(peerModules[i]) });
    });
    let before = timedRun(towertime);
    for (let pair = 1; pair <= pairs; pair++) {
      peers.forEach((peer, i) => {
        const other = timedRun(peerModules[i]);
        const after = timedRun(towertime);
        post({ type: 'bench-run', kind: 'pair', pair, program: peer.name, towertime: [before, after], peer: other });
        before = after;
      });
      // The page's messages get in between pairs.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    post({ type: 'bench-done' });
  } catch (error) {
    fail(error);
  }
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'run') start(message.url, message.gate);
  else if (message.type === 'key') takeKey(message.key, message.modifiers);
  else if (message.type === 'bench') bench(message.towertime, message.peers, message.pairs);
};
