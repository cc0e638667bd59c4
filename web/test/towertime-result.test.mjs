// The one reading of towertime's result line (web/towertime-result.js), on the
// program's real output (towertime/testdata, byte for byte as towertime
// prints it) and on outputs whose result line or report is broken: those
// hold no result, and the page shows none.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { root } from './expected.mjs';

const towertimeResult = vm.runInNewContext(
  `${fs.readFileSync(path.join(root, 'web', 'towertime-result.js'), 'utf8')}\ntowertimeResult`, {});
const output = (name) => fs.readFileSync(path.join(root, 'towertime', 'testdata', name), 'utf8');

// The real output: every span that the tests give towertime's clock.
for (const [file, seconds, years64] of [
  ['run_850ms.txt', '0.850000', '7404.005'],
  ['run_9ms.txt', '0.009000', '78.395'],
  ['run_0ms.txt', '0.000000', '0.000'],
  ['run_1000ms.txt', '1.000000', '8710.594'],
  // The system time set back during the solve: printed with its sign.
  ['run_minus600ms.txt', '-0.600000', '-5226.356'],
  ['run_minus1000ms.txt', '-1.000000', '-8710.594'],
]) {
  test(`the result of ${file}: ${seconds} s, ${years64} years for 64 disks`, () => {
    assert.deepEqual({ ...towertimeResult.of(output(file)) }, { moves: '67108863', seconds, years64 });
  });
}

// One output's result line and report, changed by `edit` (each line at
// once, LF ends kept).
const real = output('run_850ms.txt');
const resultLine = 'Scheiben: 26   steps: 67108863   Dauer: 0.850000 Sekunden';
const yearsLine = 'Dauer 64 Sch.:        2704238.668d -           7404.005y              7.404yk';
const edited = (from, to) => {
  assert.ok(real.includes(from), `the real output holds ${from}`);
  return real.replace(from, to);
};

for (const [what, broken] of [
  ['no output at all', ''],
  ['the output of a run stopped before its result line', real.slice(0, real.indexOf(resultLine))],
  ['a result line without its seconds', edited(resultLine, 'Scheiben: 26   steps: 67108863   Dauer:  Sekunden')],
  ['a result line without its moves', edited(resultLine, 'Scheiben: 26   Dauer: 0.850000 Sekunden')],
  ['a negative count of moves', edited(resultLine, 'Scheiben: 26   steps: -67108863   Dauer: 0.850000 Sekunden')],
  ['a count of moves beyond 32 bits', edited(resultLine, 'Scheiben: 26   steps: 4294967295   Dauer: 0.850000 Sekunden')],
  ['seconds beyond any span of the clock', edited(resultLine, 'Scheiben: 26   steps: 67108863   Dauer: 9999999.000000 Sekunden')],
  ['seconds of too few decimals', edited(resultLine, 'Scheiben: 26   steps: 67108863   Dauer: 0.85 Sekunden')],
  ['seconds in another notation', edited(resultLine, 'Scheiben: 26   steps: 67108863   Dauer: 8.5e-01 Sekunden')],
  ['text after the result line', edited(resultLine, `${resultLine} <b>fast</b>`)],
  ['text before the result line', edited(resultLine, `x${resultLine}`)],
  ['a result line that does not follow Ende!', edited('Ende!\n', 'Ende?\n')],
  ['no report after the result line', real.slice(0, real.indexOf(resultLine) + resultLine.length + 1)],
  ['a report with no years for 64 disks', edited(yearsLine, 'Dauer 64 Sch.:        2704238.668d -               soony              7.404yk')],
  ['a report line for 64 disks with text after it', edited(yearsLine, `${yearsLine}!`)],
]) {
  test(`${what}: no result`, () => {
    assert.equal(towertimeResult.of(broken), null);
  });
}
