// The speed page: towertime's timed solve against the specialised solver's
// (bench/solvers.cpp), both compiled to WebAssembly and run in one worker,
// alternately. Each pair's ratio is the mean of the two towertime runs
// around a peer run over the peer's time; the page reports their median and
// spread, as bench/compare.sh does natively. ?pairs=N sets the pairs.
'use strict';

(function () {
  const stateText = document.getElementById('state');
  const notice = document.getElementById('notice');
  const firstRuns = document.getElementById('first');
  const pairRows = document.getElementById('pairs');
  const result = document.getElementById('result');
  const startButton = document.getElementById('start');
  const asked = Number(new URLSearchParams(location.search).get('pairs'));
  const pairs = Number.isInteger(asked) && asked > 0 ? asked : 21;

  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    notice.textContent = 'The comparison runs the programs as WebAssembly in a Web Worker, which this browser lacks.';
    notice.hidden = false;
    stateText.textContent = 'not started';
    return;
  }

  // The value at q (0 to 1) of sorted numbers, between neighbours as compare.sh takes it.
  function at(sorted, q) {
    const i = q * (sorted.length - 1);
    const low = Math.floor(i);
    const high = Math.min(low + 1, sorted.length - 1);
    return sorted[low] + (i - low) * (sorted[high] - sorted[low]);
  }

  function row(cells) {
    const tr = document.createElement('tr');
    for (const cell of cells) {
      const td = document.createElement('td');
      td.textContent = cell;
      tr.appendChild(td);
    }
    return tr;
  }

  function run() {
    startButton.disabled = true;
    firstRuns.textContent = '';
    pairRows.textContent = '';
    result.textContent = '';
    stateText.textContent = 'running';
    const ratios = [];
    const towertimeSeconds = [];
    const peerSeconds = [];
    const worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'bench-run' && message.kind === 'first') {
        const program = message.program === 'peer' ? 'specialised' : 'towertime';
        firstRuns.appendChild(row([program, message.seconds.toFixed(3)]));
      } else if (message.type === 'bench-run') {
        const [before, after] = message.towertime;
        const ratio = (before + after) / 2 / message.peer;
        ratios.push(ratio);
        towertimeSeconds.push(before, after);
        peerSeconds.push(message.peer);
        pairRows.appendChild(row([message.pair, before.toFixed(3), message.peer.toFixed(3), after.toFixed(3),
          ratio.toFixed(3)]));
      } else if (message.type === 'bench-done') {
        worker.terminate();
        const sorted = ratios.slice().sort((a, b) => a - b);
        const median = (numbers) => at(numbers.slice().sort((a, b) => a - b), 0.5);
        result.textContent = `towertime over specialised: median ${at(sorted, 0.5).toFixed(3)}, ` +
          `middle half ${at(sorted, 0.25).toFixed(3)} to ${at(sorted, 0.75).toFixed(3)}, ` +
          `all ${sorted[0].toFixed(3)} to ${sorted[sorted.length - 1].toFixed(3)}, over ${ratios.length} pairs; ` +
          `median seconds: towertime ${median(towertimeSeconds).toFixed(3)}, specialised ${median(peerSeconds).toFixed(3)}`;
        stateText.textContent = 'done';
        startButton.disabled = false;
      } else if (message.type === 'failed') {
        worker.terminate();
        notice.textContent = `The comparison could not run: ${message.message}.`;
        notice.hidden = false;
        stateText.textContent = 'failed';
        startButton.disabled = false;
      }
    };
    worker.postMessage({ type: 'bench', towertime: 'towertime.wasm', peer: 'towertime_specialised.wasm', pairs });
  }

  startButton.addEventListener('click', run);
  if (new URLSearchParams(location.search).has('start')) run();
})();
