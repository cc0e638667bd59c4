// speed: the speed page's comparison (bench.html, speed.bench): towertime
// against its peers, as bench/compare.sh runs them natively.
// Asked for by toWorker.bench, answered by toPage.benchRun for each run and
// toPage.benchDone (messages.js).

const speed = (() => {
  // One whole run of a program, its output kept here: the seconds of its
  // result line, read as the towertime page reads them (towertimeResult),
  // from the output's end as towertime prints it. A run that waits for a
  // key finds none.
  function timedRun(module) {
    const decoder = new TextDecoder();
    let text = '';
    const run = program.instantiate(module, (fd, bytes) => {
      text += decoder.decode(bytes);
    }, false, () => null);
    const status = program.proceed(run);
    const found = towertimeResult.of(text);
    if (status !== 0 || found === null) throw new Error(`no result line (exit status ${status})`);
    return Number(found.seconds);
  }

  // First one run of each as a page's single run has it, then towertime and
  // each peer alternately, towertime first and last, so that every peer run
  // stands between two towertime runs. Each result is handed to `tell`, for
  // the page; what goes wrong rejects the promise.
  async function bench(towertimeProgram, peers, pairs, tell) {
    const towertime = await program.compiled(towertimeProgram.file, towertimeProgram.bytes);
    const peerModules = [];
    for (const peer of peers) peerModules.push(await program.compiled(peer.file, peer.bytes));
    tell({ type: toPage.benchRun, kind: benchRunKind.first, program: 'towertime', seconds: timedRun(towertime) });
    peers.forEach((peer, i) => {
      tell({ type: toPage.benchRun, kind: benchRunKind.first, program: peer.name, seconds: timedRun(peerModules[i]) });
    });
    let before = timedRun(towertime);
    for (let pair = 1; pair <= pairs; pair++) {
      peers.forEach((peer, i) => {
        const other = timedRun(peerModules[i]);
        const after = timedRun(towertime);
        tell({ type: toPage.benchRun, kind: benchRunKind.pair, pair, program: peer.name, towertime: [before, after], peer: other });
        before = after;
      });
      // The page's messages get in between pairs.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    tell({ type: toPage.benchDone });
  }

  return { bench };
})();
