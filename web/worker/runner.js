// runner: the worker's answer to its page's messages (runner.heard): runs
// one of the programs, a WASI command compiled to WebAssembly, in this
// worker, off the page's own thread, and tells the page what it prints,
// when it waits for a key and how it ends, in the messages of messages.js.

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
    post({ type: toPage.output, fd, bytes }, [bytes.buffer]);
  }

  function fail(error) {
    running = null;
    post({ type: toPage.failed, message: error instanceof Error ? error.message : String(error) });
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
      post({ type: toPage.exit, status });
    } else if (running.asleepFor === 'key') {
      post({ type: toPage.waiting });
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
    post({ type: toPage.running });
    carryOn();
  }

  function takeKey(key, modifiers) {
    keys.push({ key, modifiers });
    if (running !== null && running.asyncState === 'asleep' && running.asleepFor === 'key') carryOn();
  }

  function heard(event) {
    const message = event.data;
    if (message.type === toWorker.load) {
      // What goes wrong is said when it runs.
      program.compiled(message.name, message.bytes).catch(() => {});
    } else if (message.type === toWorker.run) {
      start(message.name);
    } else if (message.type === toWorker.key) {
      takeKey(message.key, message.modifiers);
    } else if (message.type === toWorker.shown) {
      shown = message.shown;
      takeTurn();
    } else if (message.type === toWorker.bench) {
      speed.bench(message.towertime, message.peers, message.pairs, post).catch(fail);
    }
  }

  return { heard };
})();

self.onmessage = runner.heard;
