// A program's page: runs the program in a worker (start-worker.js), shows what it
// prints in an xterm.js terminal and, as plain text, in #output, passes key
// presses and presses on the terminal on to it, and says in #state what it
// is doing.
//
// The body's data-program names the program (its .wasm, which the page holds);
// data-kind is 'wait' for a program that ends with a wait for a key
// (towertime), 'animation' for one that runs until it is stopped
// (towerview).
//
// Its parts, in this order, each a namespace of its name that uses only
// those before it:
//   phases    the run's phase, and what #state, #notice, #hint and the buttons say
//   terminal  the xterm.js terminal, and its fitting of 80 columns
//   output    what the program prints, drawn on the terminal, and #output's text
//   result    towertime's result in the page's words, and this visit's runs
//   run       the worker's start, the program's runs in it, and their stop
//   input     the visitor's keys, presses on the terminal, the page hidden, the buttons
'use strict';

(function () {
  const body = document.body;
  const name = body.dataset.program;
  const program = `${name}.wasm`;
  const animation = body.dataset.kind === 'animation';

  // phases: the run's phase, and what #state, #notice, #hint and the buttons say.
  const phases = (() => {
    const stateText = document.getElementById('state');
    const notice = document.getElementById('notice');
    const hint = document.getElementById('hint');
    const stopButton = document.getElementById('stop');
    const againButton = document.getElementById('again');
    // 'loading', 'running', 'waiting', 'ended'
    let phase = 'loading';

    function say(state) {
      stateText.textContent = state;
    }

    function tell(text) {
      notice.textContent = text;
      notice.hidden = !text;
    }

    function offerAgain() {
      stopButton.hidden = true;
      againButton.hidden = false;
      againButton.focus();
    }

    function notStarted(sentence) {
      tell(sentence);
      say('not started');
    }

    function loading() {
      tell('');
      againButton.hidden = true;
      stopButton.hidden = !animation;
      hint.textContent = '';
      phase = 'loading';
      say('loading');
    }

    function running() {
      phase = 'running';
      say('running');
    }

    function waiting() {
      phase = 'waiting';
      say('waiting for a key');
      hint.textContent = `${name} waits for a key: press one, or click or tap the terminal.`;
    }

    function ended(status) {
      phase = 'ended';
      say(`ended, exit status ${status}`);
      hint.textContent = `${name} has ended.`;
      offerAgain();
    }

    function stopped(status) {
      ended(status);
      hint.textContent = `${name} was stopped, as Ctrl+C stops it in a terminal.`;
    }

    function failed(message) {
      const started = phase !== 'loading';
      phase = 'ended';
      tell(started ? `${name} stopped with an error: ${message}.` : `${name} could not run: ${message}.`);
      say(started ? 'ended with an error' : 'not started');
      offerAgain();
    }

    return { now: () => phase, notStarted, loading, running, waiting, ended, stopped, failed };
  })();

  // A browser that lacks what the page needs is told so, and nothing starts.
  const missing = [];
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.compile !== 'function') missing.push('WebAssembly');
  if (typeof Worker !== 'function') missing.push('Web Workers');
  if (missing.length > 0) {
    phases.notStarted(`${name} runs here as WebAssembly in a Web Worker, and this browser has no ` +
      `${missing.join(' and no ')}: it runs in current versions of Firefox, Chrome, Edge and Safari.`);
    return;
  }
  if (typeof Terminal !== 'function') {
    phases.notStarted('The terminal (xterm/xterm.js) could not be loaded, so the program cannot be shown.');
    return;
  }

  // terminal: the xterm.js terminal, and its fitting of 80 columns.
  const terminal = (() => {
    const screenBox = document.querySelector('.screen');
    const terminalBox = document.getElementById('terminal');
    // The terminal keeps its 80 columns; where they do not fit at the usual
    // size (a phone), the font shrinks until they do.
    const usualFontSize = 15;
    const terminal = new Terminal({
      cols: 80,
      rows: animation ? 21 : 30,
      convertEol: true, // the program's LF shown as CR LF; #output keeps its LF
      disableStdin: true,
      cursorBlink: false,
      scrollback: 5000,
      fontFamily: 'monospace',
      fontSize: usualFontSize,
    });
    terminal.open(terminalBox);
    // Keys are the page's to pass on, not the terminal's to interpret.
    terminal.attachCustomKeyEventHandler(() => false);
    // The programs print no hyperlink (OSC 8), and the page asks for nothing
    // beyond itself: such a link is taken and dropped, its text shown plain,
    // so that no press on the terminal opens another address.
    terminal.parser.registerOscHandler(8, () => true);

    function terminalWidth() {
      return terminalBox.querySelector('.xterm-screen').getBoundingClientRect().width;
    }

    function fitColumns() {
      const room = screenBox.clientWidth - (terminalBox.parentElement.offsetWidth - terminalBox.offsetWidth);
      let size = usualFontSize;
      terminal.options.fontSize = size;
      // The width of a column is the font's own, so it is measured, not known.
      if (terminalWidth() > room) {
        size = Math.max(1, Math.floor((usualFontSize * room) / terminalWidth()));
        terminal.options.fontSize = size;
        while (size > 1 && terminalWidth() > room) terminal.options.fontSize = --size;
      }
    }
    fitColumns();
    window.addEventListener('resize', fitColumns);
    return terminal;
  })();

  // output: what the program prints, drawn on the terminal, and #output's text.
  const output = (() => {
    const outputText = document.getElementById('output');
    // towerview's text is kept to its last lines; towertime's is kept whole.
    const keptLines = animation ? 1000 : Infinity;
    let text = '';
    const decoder = new TextDecoder();

    // While towertime solves, what it prints is drawn at most four times a
    // second: drawing takes processor time from the solve, which on a machine
    // of two cores shows in its seconds. towerview's frames are drawn as they
    // come. Either way, what comes together is drawn once.
    const drawEveryMs = animation ? 0 : 250;
    let undrawn = [];
    let drawing = null;

    function draw() {
      clearTimeout(drawing);
      drawing = null;
      for (const bytes of undrawn) terminal.write(bytes);
      undrawn = [];
      outputText.textContent = text;
    }

    function drawSoon() {
      if (drawing === null) drawing = setTimeout(draw, drawEveryMs);
    }

    function keepLastLines() {
      if (keptLines === Infinity) return;
      const lines = text.split('\n');
      const ended = lines[lines.length - 1] === '';
      if (ended) lines.pop();
      if (lines.length <= keptLines) return;
      text = lines.slice(-keptLines).join('\n') + (ended ? '\n' : '');
    }

    function printed(fd, bytes) {
      undrawn.push(bytes);
      drawSoon();
      if (fd !== 1) return;
      text += decoder.decode(bytes, { stream: true });
      keepLastLines();
    }

    // Nothing printed yet, on a terminal as new: for a new run.
    function clear() {
      undrawn = [];
      terminal.reset();
      text = '';
      decoder.decode();
      draw();
    }

    return { printed, draw, clear, text: () => text };
  })();

  // result: towertime's result in the page's own words (#result), once a run
  // has printed all of it, and a row in this visit's runs (#runs) for each
  // run that did: the figures as towertime printed them, read by
  // towertimeResult (towertime-result.js), never worked out again. #result
  // is a polite live region, written once a run: a screen reader says it
  // once. A run that printed no result line (stopped, failed) shows none and
  // adds no row. The page of any other program has neither.
  const result = (() => {
    const sentence = document.getElementById('result');
    if (sentence === null) return { started() {}, printed() {} };
    const visit = document.getElementById('visit');
    const rows = document.getElementById('runs');
    let runs = 0;
    let told = true;

    function started() {
      runs += 1;
      told = false;
      sentence.textContent = '';
    }

    // The printed seconds, to the milliseconds that the clock counts: their
    // last three decimals are zeros.
    const secondsOf = (found) => found.seconds.replace(/000$/, '');

    function printed(text) {
      if (told) return;
      told = true;
      const found = towertimeResult.of(text);
      if (found === null) return;
      const years = found.years64.split('.')[0];
      sentence.textContent = `Solved ${found.moves} moves in ${secondsOf(found)}\u00a0s. ` +
        `A 64-disk tower would take about ${years} ${years === '1' ? 'year' : 'years'}.`;
      const row = document.createElement('li');
      row.textContent = `Run ${runs}: ${secondsOf(found)}\u00a0s`;
      rows.appendChild(row);
      visit.hidden = false;
    }

    return { started, printed };
  })();

  // run: the worker's start, the program's runs in it, and their stop.
  const run = (() => {
    // How a Ctrl+C ends a program in a shell: 128 + SIGINT.
    const interruptedStatus = 130;
    let worker = null;
    // Keys typed before the worker is asked for the run wait here: it
    // forgets the keys of a run before.
    let runAsked = false;
    let early = [];

    function ended(status) {
      // All that was printed is drawn, and in #output, before #state says it has ended.
      output.draw();
      phases.ended(status);
    }

    function failed(message) {
      output.draw();
      phases.failed(message);
    }

    // The worker, and the program compiled in it: while the first run waits
    // for the page to settle, a browser that compiles the program's optimised
    // code in the background (Firefox) has it done.
    function prepare() {
      if (worker !== null) return true;
      let bytes;
      try {
        bytes = programBytes(program);
        worker = startWorker(heard, failed);
      } catch (error) {
        failed(error.message);
        return false;
      }
      worker.postMessage({ type: toWorker.load, name: program, bytes });
      return true;
    }

    function tellShown() {
      if (worker !== null) worker.postMessage({ type: toWorker.shown, shown: !document.hidden });
    }

    function start() {
      output.clear();
      result.started();
      phases.loading();
      runAsked = false;
      terminal.focus();
      if (!prepare()) return;
      tellShown();
      worker.postMessage({ type: toWorker.run, name: program });
      runAsked = true;
      for (const key of early) worker.postMessage(key);
      early = [];
    }

    function heard(event) {
      const message = event.data;
      if (message.type === toPage.output) {
        output.printed(message.fd, message.bytes);
      } else if (message.type === toPage.running) {
        phases.running();
      } else if (message.type === toPage.waiting) {
        output.draw();
        result.printed(output.text());
        phases.waiting();
      } else if (message.type === toPage.exit) {
        result.printed(output.text());
        ended(message.status);
      } else if (message.type === toPage.failed) {
        failed(message.message);
      }
    }

    // Stopped as Ctrl+C stops it in a terminal: the worker ends at once, in
    // the middle of its busy wait.
    function stop() {
      if (worker === null) return;
      worker.terminate();
      worker = null;
      output.draw();
      phases.stopped(interruptedStatus);
    }

    function sendKey(key, modifiers) {
      const message = { type: toWorker.key, key, modifiers };
      if (runAsked) worker.postMessage(message);
      else early.push(message);
    }

    // Opening a page keeps a browser busy for a while after its scripts run
    // (compiling them, laying out the terminal), and on a machine of two cores
    // that work would be timed with towertime's first solve: towertime
    // starts a second after the page began to open (the animation at once).
    // #state says loading until then.
    function opened() {
      if (prepare()) setTimeout(start, animation ? 0 : Math.max(0, 1000 - performance.now()));
    }

    return { opened, start, stop, sendKey, tellShown };
  })();

  // input: the visitor's keys, presses on the terminal, the page hidden, the buttons.
  (function input() {
    // The bits of the modifiers held, by the table of console/browser/key_events_browser.h (key-modifiers.js).
    function modifiersOf(event) {
      let bits = 0;
      for (const modifier of keyModifiers) if (event.getModifierState(modifier.name)) bits |= modifier.bit;
      return bits;
    }

    // Until a program that waits for a key ends, every key press is its
    // own: none moves the focus, reloads the page or opens a dialog. Keys
    // typed before towertime's wait (while it loads or solves) wait in the
    // worker's queue for it. The animation takes Ctrl+C alone, which stops
    // it, and leaves every other key to the browser.
    document.addEventListener('keydown', (event) => {
      if (phases.now() === 'ended') return;
      if (animation) {
        const ctrlC = event.key.toLowerCase() === 'c' && event.ctrlKey && !event.getModifierState('AltGraph');
        if (!ctrlC) return;
        event.preventDefault();
        run.stop();
        return;
      }
      event.preventDefault();
      run.sendKey(event.key, modifiersOf(event));
    }, true);

    // A press on the terminal, by mouse, pen or finger, is a key for the
    // wait, one that the browser cannot name: a touch screen has no keys to
    // spare, and a visitor with a mouse may well click.
    document.getElementById('terminal').addEventListener('pointerup', () => {
      if (animation || phases.now() !== 'waiting') return;
      run.sendKey('Unidentified', 0);
    });

    // A page that no one sees has nothing to show: the worker lets a busy
    // wait rest while the page is hidden (worker/runner.js).
    document.addEventListener('visibilitychange', run.tellShown);

    document.getElementById('stop').addEventListener('click', run.stop);
    document.getElementById('again').addEventListener('click', run.start);
  })();

  // The page's programs and worker follow its scripts: they are there once
  // the whole page is.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run.opened);
  else run.opened();
})();
