// For the browser tests only: put by the test server in front of the
// worker's source in a page opened at /driven/HOOKS/PAGE (server.mjs), so
// that the page runs the site's worker with the test's hooks around it.
// `drivenHooks`, which the server defines before this script, names them:
//   trace      each output message carries `at`, when the program wrote it
//              by the clock it reads
//   gate       the name of a gate: the program is held at its first output
//              (inside towertime's solve, or the probe's line) until the test opens /gate/NAME
//   clockRate  the clock the program reads runs that many times as fast
//   reach      a request to another site is tried as the worker starts, as
//              a hole in the site would make it, and how it went is told
//              the page: {type: 'reached', outcome}
//   watch      what the worker says on its console as an error, and what
//              is thrown in it or refused by its policy, is told the page
//              ({type: 'driven-error', text}), for a browser whose driver
//              does not show the worker's console (WebKit's)
//   link       before the program's first output, the worker writes a
//              hyperlink (OSC 8) to another site, as a tampered program
//              could print one: "a link elsewhere", on a line of its own
//   rest       what the worker does while its page is hidden, counted from
//              the message that says so to the one that says it is shown
//              again: the program's readings of the clock, the turns that
//              the worker sets for itself (its timers) and the program's
//              writes; then the program's readings of the clock from there
//              to its next write. Told the page at that write:
//              {type: 'driven-rest', hidden: {readings, turns, writes},
//              readingsToNextWrite}
// None of this is part of the site.

if (drivenHooks.clockRate) {
  const realNow = Date.now;
  const began = realNow();
  Date.now = () => began + (realNow() - began) * drivenHooks.clockRate;
}
// The program's clock, as the hooks read it themselves: uncounted by `rest`.
const programNow = Date.now;

// The counts of `rest`: while hidden, and from being shown to the next write.
const rest = { hidden: null, shown: null };
if (drivenHooks.rest) {
  const counted = (read) => (...args) => {
    if (rest.hidden) rest.hidden.readings++;
    else if (rest.shown) rest.shown.readings++;
    return read(...args);
  };
  Date.now = counted(Date.now);
  performance.now = counted(performance.now.bind(performance));
  const setTimer = self.setTimeout.bind(self);
  self.setTimeout = (...args) => {
    if (rest.hidden) rest.hidden.turns++;
    return setTimer(...args);
  };
  // Heard before the runner hears it: this listener is the worker's first.
  self.addEventListener('message', ({ data }) => {
    if (data.type !== toWorker.shown) return;
    if (!data.shown) {
      rest.hidden = { readings: 0, turns: 0, writes: 0 };
      rest.shown = null;
    } else if (rest.hidden) {
      rest.shown = { hidden: rest.hidden, readings: 0 };
      rest.hidden = null;
    }
  });
}

{
  const postToPage = self.postMessage.bind(self);
  let held = false;
  // The site's messages (messages.js) are defined after these hooks, so
  // they are looked up as each message is posted.
  let linked = false;
  self.postMessage = (message, transfer) => {
    const written = message.type === toPage.output;
    if (written && drivenHooks.link && !linked) {
      linked = true;
      const link = '\x1b]8;;http://elsewhere.invalid/linked\x1b\\a link elsewhere\x1b]8;;\x1b\\\n';
      postToPage({ type: toPage.output, fd: 1, bytes: new TextEncoder().encode(link) });
    }
    if (written && rest.hidden) rest.hidden.writes++;
    if (written && rest.shown) {
      postToPage({ type: 'driven-rest', hidden: rest.shown.hidden, readingsToNextWrite: rest.shown.readings });
      rest.shown = null;
    }
    if (written && drivenHooks.trace) message.at = programNow();
    postToPage(message, transfer);
    if (message.type !== toPage.output || !drivenHooks.gate || held) return;
    held = true;
    // A synchronous request holds the worker, and the program in it.
    const request = new XMLHttpRequest();
    request.open('GET', `${self.location.origin}/gate/${drivenHooks.gate}`, false);
    request.send();
  };
}

if (drivenHooks.reach) {
  let refusedBy = null;
  self.addEventListener('securitypolicyviolation', (event) => {
    refusedBy = event.effectiveDirective;
  });
  fetch('http://elsewhere.invalid/reached').then(
    () => self.postMessage({ type: 'reached', outcome: 'answered' }),
    // The event of the refusal may come just after the failure.
    () => setTimeout(() => self.postMessage({ type: 'reached', outcome: refusedBy ? `refused by ${refusedBy}` : 'failed' }), 200));
}

if (drivenHooks.watch) {
  const tell = (text) => self.postMessage({ type: 'driven-error', text: `worker: ${text}` });
  const error = console.error.bind(console);
  console.error = (...said) => {
    tell(said.map(String).join(' '));
    error(...said);
  };
  self.addEventListener('error', (event) => tell(`uncaught: ${event.message}`));
  self.addEventListener('securitypolicyviolation', (event) =>
    tell(`Content-Security-Policy refused ${event.blockedURI} by ${event.effectiveDirective}`));
}
