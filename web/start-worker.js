// The worker that runs the programs (worker.js), for a page of the site.
//
// It runs a copy of worker.js made by the page, from an address of the
// page's own (blob:), so that it is held to the page's
// Content-Security-Policy: a worker loaded from worker.js's own address
// keeps only the policy of that response's headers, which a plain static
// server does not send. Its addresses are therefore whole ones (absolute).
'use strict';

// A new worker that hands its messages to `heard`, and a sentence for
// `broke` should it stop by an error of its own.
async function startWorker(heard, broke) {
  let response;
  try {
    response = await fetch('worker.js');
  } catch (error) {
    throw new Error(`its runner (worker.js) did not load: ${error.message}`);
  }
  if (!response.ok) throw new Error(`its runner (worker.js) did not load: ${response.status} ${response.statusText}`);
  const source = URL.createObjectURL(new Blob([await response.text()], { type: 'text/javascript' }));
  const worker = new Worker(source);
  URL.revokeObjectURL(source);
  worker.onmessage = heard;
  worker.onerror = (event) => {
    event.preventDefault();
    broke(`its runner (worker.js) stopped: ${event.message || 'it did not start'}`);
  };
  return worker;
}

// The whole address of a file of the site, for the worker.
function siteAddress(file) {
  return new URL(file, location.href).href;
}
