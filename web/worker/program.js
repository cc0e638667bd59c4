// program: a program compiled, instantiated and run on (program.compiled,
// loaded, instantiate, proceed), with the two calls of console/ that leave
// it for the worker's event loop: the wait for a key (console/browser/terminal_browser.cpp)
// and a turn for the event loop during a busy wait (console/browser/platform_browser.cpp).
// A page without cross-origin isolation (any plain server) has no
// SharedArrayBuffer for a worker to block on, so each of them unwinds the
// program's call stack into space the program gives, with Binaryen's
// Asyncify, and the runner rewinds it when the program may go on.

const program = (() => {
  // A program's file (towertime.wasm) -> its compiled module, as a promise:
  // a run asked for while the page's early load still compiles waits for
  // that compile rather than starting another; kept for the next run. The
  // bytes are the page's own, so a compile that failed would fail again.
  const modules = new Map();
  const encoder = new TextEncoder();

  function compiled(file, bytes) {
    if (!modules.has(file)) {
      modules.set(file, WebAssembly.compile(bytes).catch((error) => {
        throw new Error(`${file} is not a program this browser can run: ${error.message}`);
      }));
    }
    return modules.get(file);
  }

  // The compile of `file` that compiled() began, as a promise; none if it began none.
  function loaded(file) {
    return modules.get(file);
  }

  // The program instantiated, writing through `write` (fd, bytes). With
  // `yields`, its wait for a key takes the keys that `nextKey()` hands out
  // (null while there is none, and it sleeps), and its busy waits take turns;
  // without, its wait returns at once, as without a console, and it takes no
  // turn: a run that must not leave the program (the speed page's).
  function instantiate(module, write, yields, nextKey) {
    const run = {
      instance: null,
      memory: null,
      // 'normal'; 'unwinding', leaving the stack; 'asleep', unwound until
      // the runner rewinds it (asleepFor: 'key' or 'turn'); 'rewinding'.
      asyncState: 'normal',
      asleepFor: null,
      unwindSpace: 0,
    };

    // Back from a rewind: the call that unwound returns as if it had waited.
    function rewound() {
      if (run.asyncState !== 'rewinding') return false;
      run.instance.exports.asyncify_stop_rewind();
      run.asyncState = 'normal';
      return true;
    }

    function unwind(space, size, reason) {
      const data = new DataView(run.memory.buffer);
      // Asyncify's data: where to write next, and where the space ends.
      data.setUint32(space, space + 8, true);
      data.setUint32(space + 4, space + size, true);
      run.unwindSpace = space;
      run.asleepFor = reason;
      run.instance.exports.asyncify_start_unwind(space);
      run.asyncState = 'unwinding';
    }

    const towersWeb = {
      next_key(keyAt, capacity, modifiersAt, unwindSpace, unwindSize) {
        rewound();
        if (!yields || !run.instance.exports.asyncify_start_unwind) return -1;
        const pressed = nextKey();
        if (pressed === null) {
          unwind(unwindSpace, unwindSize, 'key');
          return 0;
        }
        const bytes = encoder.encode(pressed.key);
        new Uint8Array(run.memory.buffer, keyAt, Math.min(bytes.length, capacity)).set(bytes.subarray(0, capacity));
        new DataView(run.memory.buffer).setUint32(modifiersAt, pressed.modifiers >>> 0, true);
        return bytes.length;
      },
      take_a_turn(unwindSpace, unwindSize) {
        if (rewound() || !yields || !run.instance.exports.asyncify_start_unwind) return;
        unwind(unwindSpace, unwindSize, 'turn');
      },
    };
    run.instance = new WebAssembly.Instance(module, {
      wasi_snapshot_preview1: wasi.calls(run, write),
      towers_web: towersWeb,
    });
    run.memory = run.instance.exports.memory;
    return run;
  }

  // Runs the program, or carries on from where it slept, until it ends or
  // sleeps again. Returns its exit status, or null while it sleeps.
  function proceed(run) {
    if (run.asyncState === 'asleep') {
      run.asyncState = 'rewinding';
      run.instance.exports.asyncify_start_rewind(run.unwindSpace);
    }
    try {
      run.instance.exports._start();
    } catch (error) {
      if (error instanceof wasi.ProgramExit) return error.status;
      throw error;
    }
    if (run.asyncState === 'unwinding') {
      run.instance.exports.asyncify_stop_unwind();
      run.asyncState = 'asleep';
      return null;
    }
    return 0;
  }

  return { compiled, loaded, instantiate, proceed };
})();
