// The speed page: towertime's timed solve against its peers, all compiled
// to WebAssembly and run in one worker, alternately, as bench/compare.sh
// runs them natively: each peer run stands between two towertime runs, and
// that pair's ratio is their mean time over the peer's. Reported for each
// peer: the median of the ratios and their spread. The page names its
// peers: the site's speed page (bench.html) the yardstick and towertime
// without Asyncify, and make bench's own page (web/test/solve_alone.html)
// the solve alone.
'use strict';

(function () {
  const stateText = document.getElementById('state');
  const notice = document.getElementById('notice');
  const firstRuns = document.getElementById('first');
  const pairRows = document.getElementById('pairs');
  const result = document.getElementById('result');
  const startButton = document.getElementById('start');
  const pairCount = document.getElementById('pair-count');
  // The peers, as the page names them (data-peers on its body: NAME=FILE,
  // separated by ";"), each a program that the page holds.
  const peers = document.body.dataset.peers.split(';').map((peer) => {
    const [name, file] = peer.trim().split('=');
    return { name, file };
  });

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

  function summary(name, ratios, seconds) {
    const sorted = ratios.slice().sort((a, b) => a - b);
    const median = at(seconds.slice().sort((a, b) => a - b), 0.5);
    const line = document.createElement('li');
    line.textContent = `towertime over ${name}: median ${at(sorted, 0.5).toFixed(3)}, ` +
      `middle half ${at(sorted, 0.25).toFixed(3)} to ${at(sorted, 0.75).toFixed(3)}, ` +
      `all ${sorted[0].toFixed(3)} to ${sorted[sorted.length - 1].toFixed(3)}, over ${sorted.length} pairs ` +
      `(${name}: median ${median.toFixed(3)} s)`;
    return line;
  }

  function failed(message) {
    notice.textContent = `The comparison could not run: ${message}.`;
    notice.hidden = false;
    stateText.textContent = 'failed';
    startButton.disabled = false;
  }

  function run() {
    const asked = Number(pairCount.value);
    const pairs = Number.isInteger(asked) && asked > 0 ? asked : 21;
    startButton.disabled = true;
    notice.hidden = true;
    firstRuns.textContent = '';
    pairRows.textContent = '';
    result.textContent = '';
    stateText.textContent = 'running';
    const ratios = new Map(peers.map((peer) => [peer.name, []]));
    const seconds = new Map(peers.map((peer) => [peer.name, []]));
    const towertimeSeconds = [];
    let worker = null;
    const heard = (event) => {
      const message = event.data;
      if (message.type === toPage.benchRun && message.kind === benchRunKind.first) {
        firstRuns.appendChild(row([message.program, message.seconds.toFixed(3)]));
      } else if (message.type === toPage.benchRun) {
        const [before, after] = message.towertime;
        const ratio = (before + after) / 2 / message.peer;
        ratios.get(message.program).push(ratio);
        seconds.get(message.program).push(message.peer);
        towertimeSeconds.push(after);
        pairRows.appendChild(row([message.pair, message.program, before.toFixed(3), message.peer.toFixed(3),
          after.toFixed(3), ratio.toFixed(3)]));
      } else if (message.type === toPage.benchDone) {
        worker.terminate();
        const list = document.createElement('ul');
        for (const peer of peers) list.appendChild(summary(peer.name, ratios.get(peer.name), seconds.get(peer.name)));
        const median = at(towertimeSeconds.slice().sort((a, b) => a - b), 0.5);
        const own = document.createElement('li');
        own.textContent = `towertime: median ${median.toFixed(3)} s`;
        list.appendChild(own);
        result.appendChild(list);
        stateText.textContent = 'done';
        startButton.disabled = false;
      } else if (message.type === toPage.failed) {
        worker.terminate();
        failed(message.message);
      }
    };
    let programs;
    try {
      programs = [{ name: 'towertime', file: 'towertime.wasm' }, ...peers]
        .map((each) => ({ name: each.name, file: each.file, bytes: programBytes(each.file) }));
      worker = startWorker(heard, (message) => {
        worker.terminate();
        failed(message);
      });
    } catch (error) {
      failed(error.message);
      return;
    }
    worker.postMessage({ type: toWorker.bench, towertime: programs[0], peers: programs.slice(1), pairs });
  }

  startButton.addEventListener('click', run);
})();
