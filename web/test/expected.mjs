// What the programs must print, worked out here independently of their own
// code: towertime's whole output for a measured span, the frames of
// towerview's testdata, and the key codes of console/console.h.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// A double's exact value as m * 2^e, m and e BigInts.
function exactly(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const exponent = Number((bits >> 52n) & 0x7ffn);
  const fraction = bits & ((1n << 52n) - 1n);
  if (exponent === 0) return { m: fraction, e: -1074n };
  return { m: fraction | (1n << 52n), e: BigInt(exponent - 1075) };
}

// printf's "%*.3f" of x: its exact binary value rounded to three decimals,
// halfway cases to even, as the C libraries round (JavaScript's toFixed
// would round them up), right-aligned in `width`.
export function fixed3(x, width) {
  const negative = x < 0 || Object.is(x, -0);
  const { m, e } = exactly(Math.abs(x));
  let numerator = m * 1000n;
  let denominator = 1n;
  if (e >= 0n) numerator <<= e;
  else denominator <<= -e;
  let thousandths = numerator / denominator;
  const twice = 2n * (numerator % denominator);
  if (twice > denominator || (twice === denominator && thousandths % 2n === 1n)) thousandths += 1n;
  const digits = `${thousandths / 1000n}.${String(thousandths % 1000n).padStart(3, '0')}`;
  return ((negative ? '-' : '') + digits).padStart(width, ' ');
}

const rows = [8, 16, 24, 32, 48, 56, 64];
// The doubles nearest to these, as C's constants are.
const minute = 1 / 60;
const hour = 1 / 3600;
const day = 1 / 86400;
const year = 1 / 31556736;
const thousandYears = 1 / 31556736000;

// towertime's fifteen report lines for a solve of `seconds`.
export function reportLines(seconds) {
  const n = (x) => fixed3(x, 18);
  const first = [];
  const second = [];
  for (const disks of rows) {
    const t = seconds * 2 ** (disks - 26); // a power of two: exact
    const label = `Dauer ${String(disks).padStart(2, ' ')} Sch.: `;
    first.push(`${label}${n(t)}s - ${n(t * minute)}m ${n(t * hour)}h`);
    second.push(`${label}${n(t * day)}d - ${n(t * year)}y ${n(t * thousandYears)}yk`);
  }
  return [...first, '', ...second];
}

// The seconds of a span of whole milliseconds as towertime has them: the
// count times the double nearest to 0.001, not divided by 1000.
export function secondsOf(milliseconds) {
  return milliseconds * 0.001;
}

// The milliseconds that a result line's "%lf" seconds show (its last three
// decimals are zeros: the clock counts milliseconds); null if it shows none.
export function millisecondsShown(resultLine) {
  const match = /^Scheiben: 26 {3}steps: 67108863 {3}Dauer: (-?)(\d+)\.(\d{3})000 Sekunden$/.exec(resultLine);
  if (!match) return null;
  const magnitude = Number(match[2]) * 1000 + Number(match[3]);
  return match[1] === '-' ? -magnitude : magnitude;
}

// All that towertime prints for a solve of `milliseconds`, LF line ends.
export function towertimeOutput(milliseconds) {
  const lines = [];
  for (let k = 0; k < 68; k++) lines.push(`steps: ${k * 1000000}`);
  lines.push('Ende!');
  const seconds = secondsOf(milliseconds);
  const sign = milliseconds < 0 ? '-' : '';
  const magnitude = Math.abs(milliseconds);
  const shown = `${sign}${Math.floor(magnitude / 1000)}.${String(magnitude % 1000).padStart(3, '0')}000`;
  lines.push(`Scheiben: 26   steps: 67108863   Dauer: ${shown} Sekunden`);
  lines.push(...reportLines(seconds));
  return lines.map((line) => `${line}\n`).join('');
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
