// The browser tests' own reckoning of what the programs print, checked
// against the outputs that the native tests keep (towertime/testdata) and
// against known cases of the rounding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fixed3, keyCodes, root, towertimeOutput } from './expected.mjs';

const runs = [
  ['run_850ms.txt', 850],
  ['run_9ms.txt', 9],
  ['run_0ms.txt', 0],
  ['run_1000ms.txt', 1000],
  ['run_minus600ms.txt', -600],
  ['run_minus1000ms.txt', -1000],
];

for (const [file, milliseconds] of runs) {
  test(`towertime's output for ${milliseconds} ms is ${file}, byte for byte`, () => {
    const kept = fs.readFileSync(path.join(root, 'towertime', 'testdata', file), 'latin1');
    assert.equal(towertimeOutput(milliseconds), kept);
  });
}

// Halfway cases go to the even neighbour, as printf has them, where
// toFixed would round up; digits far beyond a double's own are exact.
const numbers = [
  [0.0625, '0.062'],
  [0.1875, '0.188'],
  [2.5e-4, '0.000'],
  [7.5e-4, '0.001'],
  [-0.0625, '-0.062'],
  [-0, '-0.000'],
  [0, '0.000'],
  [1e23, '99999999999999991611392.000'],
  [0.0035, '0.004'],
  [0.21 * (1 / 60), '0.003'],
];

for (const [x, printed] of numbers) {
  test(`%.3f of ${x} is ${printed}`, () => {
    assert.equal(fixed3(x, 0), printed);
  });
}

test('the key codes are those of console.h', () => {
  const codes = keyCodes();
  assert.equal(codes.key_none, -1);
  assert.equal(codes.key_wide_char, 256);
  assert.equal(codes.key_up, 257);
  assert.equal(codes.key_f1, 267);
  assert.equal(codes.key_f20, 286);
  assert.equal(codes.key_other, 287);
  assert.equal(codes.key_back_tab, 288);
});
