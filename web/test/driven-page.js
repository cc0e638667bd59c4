// For the browser tests only: put by the test server into a page opened at
// /driven/HOOKS/PAGE (server.mjs), before the page's own scripts. The hooks
// of `drivenHooks`, which the server defines before this script:
//   record     what the page hears from each worker it starts: each piece
//              of standard output as text, with `at`, its time by the
//              program's clock where the trace hook gives one, in
//              window.towersHeard; and any other message that the page
//              does not know, in window.towersOther
//   watch      every error said on the console, thrown, refused by the
//              policy, or told by the worker's watch (driven-worker.js), in
//              window.towersErrors: for a browser whose driver does not
//              show the console (WebKit's)
//   without    the name of a global (WebAssembly, Worker) that the browser
//              is to lack
// None of this is part of the site.

if (drivenHooks.without) delete globalThis[drivenHooks.without];

// The messages that the page knows: the site's (messages.js, whose script
// follows this one, so they are looked up as each message comes), and the
// watch's own.
const pageKnows = (type) => Object.values(toPage).includes(type) || type === 'driven-error';

if (drivenHooks.record) {
  window.towersHeard = [];
  window.towersOther = [];
}
if (drivenHooks.watch) {
  window.towersErrors = [];
  const error = console.error.bind(console);
  console.error = (...said) => {
    window.towersErrors.push(said.map(String).join(' '));
    error(...said);
  };
  window.addEventListener('error', (event) => window.towersErrors.push(`uncaught: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) => window.towersErrors.push(`uncaught: ${event.reason}`));
  document.addEventListener('securitypolicyviolation', (event) =>
    window.towersErrors.push(`Content-Security-Policy refused ${event.blockedURI} by ${event.effectiveDirective}`));
}
if ((drivenHooks.record || drivenHooks.watch) && typeof window.Worker === 'function') {
  const Original = window.Worker;
  window.Worker = class extends Original {
    constructor(...args) {
      super(...args);
      const decoder = new TextDecoder();
      this.addEventListener('message', (event) => {
        const message = event.data;
        if (message.type === 'driven-error' && drivenHooks.watch) window.towersErrors.push(message.text);
        if (!drivenHooks.record) return;
        if (message.type === toPage.output && message.fd === 1) {
          window.towersHeard.push({ at: message.at, text: decoder.decode(message.bytes, { stream: true }) });
        } else if (!pageKnows(message.type)) {
          window.towersOther.push(message);
        }
      });
      if (drivenHooks.watch) this.addEventListener('error', (event) => window.towersErrors.push(`worker: ${event.message}`));
    }
  };
}
