// runner: the worker's answer to its page's messages (runner.heard): runs
// one of the programs, a WASI command compiled to WebAssembly, in this
// worker, off the page's own thread, and tells the page what it prints,
// when it waits for a key and how it ends.
//
// From the page:
//   {type: 'load', name, bytes}  compile the program of that file name, to run it soon
//   {type: 'run', name}          run the program loaded as name (compiled once)
//   {type: 'key', key, modifiers}
//                                a key press: KeyboardEvent.key and the
//                                modifier bits of console/web/key_events_web.h
//   {type: 'shown', shown}       whether the page can be seen
//   {type: 'bench', ...}         the speed comparison of bench.html (speed.js)
// To the page:
//   {type: 'running'}            the program has started
//   {type: 'output', fd, bytes}  what the program wrote to stdout (1) or stderr (2)
//   {type: 'waiting'}            the program waits for a key
//   {type: 'exit', status}       the program has ended
//   {type: 'failed', message}    it could not be loaded, or stopped with an error

const runner = (() => {
  // The program being run, if any.
  let running = null;
  // Key presses that came while the program ran, in order; the wait takes them
  // from the front. Messages that come while the program runs wait in the
  // worker's queue until it sleeps, so these are always in the order typed.
  let keys = [];
  // Whether the page can be seen; while it cannot, a program that sleeps for
  // a turn of the event loop sleeps on until it can.
  let shown = true;
  let turnComing = false;

  function post(message, transfer) {
    self.postMessage(message, transfer || []);
  }

  function writeToPage(fd, bytes) {
    post({ type: 'output', fd, bytes }, [bytes.buffer]);
  }

  function fail(error) {
    running = null;
    post({ type: 'failed', message: error instanceof Error ? error.message : String(error) });
  }

  // Runs the program on from where it is, and says what became of it.
  function carryOn() {
    let status;
    try {
      status = program.proceed(running);
    } catch (error) {
      fail(error);
      return;
    }
    if (status !== null) {
      running = null;
      post({ type: 'exit', status });
    } else if (running.asleepFor === 'key') {
      post({ type: 'waiting' });
    } else {
      takeTurn();
    }
  }

  // A turn of the event loop for a program in a busy wait: the page's
  // messages get in, and it goes on at once if the page can be seen, else
  // once it can.
  function takeTurn() {
    if (turnComing || !shown || running === null || running.asleepFor !== 'turn') return;
    turnComing = true;
    setTimeout(() => {
      turnComing = false;
      if (shown && running !== null && running.asyncState === 'asleep' && running.asleepFor === 'turn') carryOn();
      else takeTurn();
    }, 0);
  }

  async function start(file) {
    keys = [];
    let module;
    try {
      module = await program.loaded(file);
    } catch (error) {
      fail(error);
      return;
    }
    try {
      running = program.instantiate(module, writeToPage, true, () => (keys.length > 0 ? keys.shift() : null));
    } catch (error) {
      fail(error);
      return;
    }
    post({ type: 'running' });
    carryOn();
  }

  function takeKey(key, modifiers) {
    keys.push({ key, modifiers });
    if (running !== null && running.asyncState === 'asleep' && running.asleepFor === 'key') carryOn();
  }

  function heard(event) {
    const message = event.data;
    if (message.type === 'load') {
      // What goes wrong is said when it runs.
      program.compiled(message.name, message.bytes).catch(() => {});
    } else if (message.type === 'run') {
      start(message.name);
    } else if (message.type === 'key') {
      takeKey(message.key, message.modifiers);
    } else if (message.type === 'shown') {
      shown = message.shown;
      takeTurn();
    } else if (message.type === 'bench') {
      speed.bench(message.towertime, message.peers, message.pairs, post).catch(fail);
    }
  }

  return { heard };
})();

self.onmessage = runner.heard;
