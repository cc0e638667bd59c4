// The worker that runs the programs, and the programs it runs, for a page
// of the site: the page holds both (web/build-page.mjs), so that it needs
// no other file and no server.
//
// The worker runs from a blob: of the page's own text (#worker), which
// holds it to the page's Content-Security-Policy: no request leaves it.
'use strict';

// A new worker that hands its messages to `heard`, and a sentence for
// `broke` should it stop by an error of its own.
function startWorker(heard, broke) {
  const source = URL.createObjectURL(new Blob([document.getElementById('worker').textContent],
    { type: 'text/javascript' }));
  const worker = new Worker(source);
  URL.revokeObjectURL(source);
  worker.onmessage = heard;
  worker.onerror = (event) => {
    event.preventDefault();
    broke(`its runner stopped: ${event.message || 'it did not start'}`);
  };
  return worker;
}

// The bytes of the program `file` (towertime.wasm) that the page holds, in
// base64 with its length beside it. A page cut short, or otherwise
// damaged, holds too few of them or none: that is thrown, in a sentence.
function programBytes(file) {
  const block = document.getElementById(file);
  if (block === null) throw new Error(`the page is damaged: it holds no ${file}`);
  const wanted = Number(block.dataset.bytes);
  let bytes;
  try {
    const text = atob(block.textContent);
    bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  } catch {
    bytes = null;
  }
  if (bytes === null || bytes.length !== wanted) {
    const held = bytes === null ? `text that is not base64 for ${file}` : `${bytes.length} of the ${wanted} bytes of ${file}`;
    throw new Error(`the page is damaged: it holds ${held}`);
  }
  return bytes;
}
