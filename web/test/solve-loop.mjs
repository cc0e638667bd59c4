// node solve-loop.mjs PROGRAM.wasm WASM_OPT_REPORT...: fails unless every
// function of the timed solve's stretches (tower_detail::solve_stretch, in
// tower/solve.h) in each program, as the site holds it, is a loop with no
// br_table and no call in it. A br_table there is the dispatch that
// WebAssembly needs where a loop is entered in its middle: an indirect jump
// at every move. A call there, even one on a path that the loop rarely
// takes, makes a browser keep the loop's values out of the registers that
// the call may clobber. And there are three of them, one for each start
// peg, which the warm-up runs as the timed solve does: a warm-up on other
// functions would leave the timed solve's in a browser's quick first code.
// The report is what wasm-opt said as it made the program
// (web/CMakeLists.txt): its function map, INDEX:NAME a line, names the
// functions, which the program itself holds without names. binaryen's
// wasm-dis shows the program's code.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

const pairs = process.argv.slice(2);
if (pairs.length === 0 || pairs.length % 2 !== 0) {
  console.error('usage: node solve-loop.mjs PROGRAM.wasm WASM_OPT_REPORT...');
  process.exit(2);
}

// The functions whose names hold `part`, by their indices among all of the
// program's functions, its imports first.
function indicesOf(report, part) {
  const found = [];
  for (const line of fs.readFileSync(report, 'utf8').split('\n')) {
    const entry = /^(\d+):(.*)$/.exec(line);
    if (entry && decodeURIComponent(entry[2].replace(/\\([0-9a-f]{2})/g, '%$1')).includes(part)) {
      found.push(Number(entry[1]));
    }
  }
  return found;
}

// The text of each function that the program defines, by index among all
// of its functions: wasm-dis names the imported ones apart and numbers the
// others from 0.
function definedFunctions(program) {
  const shown = spawnSync('wasm-dis', [program], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  if (shown.status !== 0) throw new Error(`wasm-dis ${program}: ${shown.stderr || shown.error}`);
  const imported = (shown.stdout.match(/^ \(import "[^"]*" "[^"]*" \(func /gm) ?? []).length;
  const functions = new Map();
  for (const text of shown.stdout.split(/\n(?= \(func )/)) {
    const defined = /^ \(func \$(\d+) /.exec(text);
    if (defined) functions.set(imported + Number(defined[1]), text);
  }
  return functions;
}

let faults = 0;
for (let i = 0; i < pairs.length; i += 2) {
  const [program, report] = [pairs[i], pairs[i + 1]];
  const stretches = indicesOf(report, 'tower_detail::solve_stretch<');
  const functions = definedFunctions(program);
  if (stretches.length !== 3) {
    console.log(`${program}: ${stretches.length} stretches of the solve among its functions, not 3 (${report})`);
    faults++;
    continue;
  }
  for (const index of stretches) {
    const text = functions.get(index);
    const calls = text?.match(/\(call(_indirect|_ref)? /g) ?? [];
    const fault = text === undefined ? 'is not among its functions'
      : !text.includes('(loop') ? 'has no loop'
        : text.includes('br_table') ? `has ${text.match(/br_table/g).length} br_table in its loop`
          : calls.length > 0 ? `makes ${calls.length} calls` : '';
    console.log(`${program}: the solve's stretch, function ${index}, ${fault || 'is a loop with no br_table and no call'}`);
    if (fault) faults++;
  }
}
process.exitCode = faults > 0 ? 1 : 0;
