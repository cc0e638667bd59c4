// towertime's result as its output says it, the one reading of its result
// line: towertimeResult.of(output) finds the result line, which follows
// "Ende!", and the report's second line for 64 disks after it, and returns
// their figures as towertime printed them, as text: {moves, seconds,
// years64}; or null where the output holds no such lines, whole and as
// towertime prints them. The towertime page (page.js) shows them in its own
// words, and the worker's speed comparison (worker/speed.js) reads the
// seconds; web/test/towertime-result.test.mjs holds it to towertime's output.
'use strict';

const towertimeResult = (() => {
  // "Scheiben: %i   steps: %i   Dauer: %lf Sekunden": counts of at most ten
  // digits, and seconds with the six decimals of %lf.
  const resultLine = /^Scheiben: (\d{1,10}) {3}steps: (\d{1,10}) {3}Dauer: (-?\d{1,10}\.\d{6}) Sekunden$/;
  // "Dauer 64 Sch.: %18.3lfd - %18.3lfy %18.3lfyk": days, years, thousands of years.
  const yearsLine = /^Dauer 64 Sch\.: +-?\d+\.\d{3}d - +(-?\d+\.\d{3})y +-?\d+\.\d{3}yk$/;
  const mostInt32 = 2147483647;
  // The seconds of a span of clock_ms, a signed 32-bit count of milliseconds.
  const mostSeconds = 2147483.648;

  function of(output) {
    const lines = output.split('\n');
    const at = lines.indexOf('Ende!');
    const result = at >= 0 ? resultLine.exec(lines[at + 1] ?? '') : null;
    if (!result) return null;
    const [, disks, moves, seconds] = result;
    if (Number(disks) > mostInt32 || Number(moves) > mostInt32 || Math.abs(Number(seconds)) > mostSeconds) return null;
    const report = lines.slice(at + 2).filter((line) => line.startsWith('Dauer 64 Sch.:'));
    const years = report.length === 2 ? yearsLine.exec(report[1]) : null;
    if (!years) return null;
    return { moves, seconds, years64: years[1] };
  }

  return { of };
})();
