// What the programs must print: towertime's whole output as the project's
// one checker of it judges it, the frames of towerview's testdata, the key
// codes of console/console.h, and the keys of the shared table.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The result line of towertime's whole output: after its 68 progress lines and Ende!.
export function resultLineOf(output) {
  return output.split('\n')[69];
}

// The milliseconds that a result line's "%lf" seconds show (its last three
// decimals are zeros: the clock counts milliseconds); null if it shows none.
export function millisecondsShown(resultLine) {
  const match = /^Scheiben: 26 {3}steps: 67108863 {3}Dauer: (-?)(\d+)\.(\d{3})000 Sekunden$/.exec(resultLine);
  if (!match) return null;
  const magnitude = Number(match[2]) * 1000 + Number(match[3]);
  return match[1] === '-' ? -magnitude : magnitude;
}

// What is wrong with `output` as towertime's whole output (LF line ends),
// as tests/towertime_output.py judges it, the one checker of that output:
// empty when nothing is.
export function towertimeOutputFault(output) {
  const checked = spawnSync('python3', [path.join(root, 'tests', 'towertime_output.py')], { input: output });
  if (checked.error) return `python3 could not run: ${checked.error.message}`;
  return checked.status === 0 ? '' : `${checked.stdout}${checked.stderr}` || `status ${checked.status}`;
}

// towerview's frame after `moves` moves, as its testdata keeps it.
export function frame(moves) {
  return fs.readFileSync(path.join(root, 'towerview', 'testdata', `frame_${moves}.txt`), 'latin1');
}

// The codes of KeyCode in console/console.h, by name: key_wide_char = 256
// and so on, each one more than the one before unless it says otherwise.
export function keyCodes() {
  const header = fs.readFileSync(path.join(root, 'console', 'console.h'), 'utf8');
  const body = /enum KeyCode : int \{([^}]*)\}/.exec(header)[1];
  const codes = {};
  let next = 0;
  for (const line of body.split('\n')) {
    const match = /^\s*(key_\w+)(?:\s*=\s*([^,/]+))?,/.exec(line);
    if (!match) continue;
    let value = next;
    if (match[2] !== undefined) {
      const [name, plus] = match[2].trim().split(/\s*\+\s*/);
      value = /^-?\d+$/.test(name) ? Number(name) : codes[name] + Number(plus || 0);
    }
    codes[match[1]] = value;
    next = value + 1;
  }
  return codes;
}

// The keys of the shared table (console/key_table_test.h) that a browser
// reports, as key_table.wasm prints them (the web build writes its lines
// into key_table.jsonl beside the tests' own pages): name,
// code, and the keydown event's key and the modifiers held, by their names
// (held), which are the drivers' names of those keys.
export function browserKeys(testSite) {
  const lines = fs.readFileSync(path.join(testSite, 'key_table.jsonl'), 'utf8').trim().split('\n');
  return lines.map((line) => JSON.parse(line));
}
