// wasi: WASI's system calls for a program (wasi.calls), as far as the
// programs make them: no arguments, no environment, standard output and
// error written through `write(fd, bytes)` (standard input, output and
// error are a terminal), the clocks, and the exit (wasi.ProgramExit).
// `run.memory` is the program's memory once it is instantiated.

const wasi = (() => {
  // WASI's error numbers that the calls below return.
  const ERRNO_SUCCESS = 0;
  const ERRNO_BADF = 8;
  const ERRNO_INVAL = 28;
  const ERRNO_SPIPE = 70;
  const FILETYPE_CHARACTER_DEVICE = 2;
  const CLOCK_REALTIME = 0;
  const CLOCK_MONOTONIC = 1;

  // How proc_exit leaves the program: thrown through its frames to the runner.
  class ProgramExit extends Error {
    constructor(status) {
      super(`exit ${status}`);
      this.status = status;
    }
  }

  function calls(run, write) {
    const closed = new Set();
    const view = () => new DataView(run.memory.buffer);
    return {
      args_sizes_get(argcAt, bufferSizeAt) {
        view().setUint32(argcAt, 0, true);
        view().setUint32(bufferSizeAt, 0, true);
        return ERRNO_SUCCESS;
      },
      args_get() {
        return ERRNO_SUCCESS;
      },
      environ_sizes_get(countAt, bufferSizeAt) {
        view().setUint32(countAt, 0, true);
        view().setUint32(bufferSizeAt, 0, true);
        return ERRNO_SUCCESS;
      },
      environ_get() {
        return ERRNO_SUCCESS;
      },
      fd_write(fd, iovs, iovsLength, writtenAt) {
        if ((fd !== 1 && fd !== 2) || closed.has(fd)) return ERRNO_BADF;
        const data = view();
        let length = 0;
        for (let i = 0; i < iovsLength; i++) length += data.getUint32(iovs + 8 * i + 4, true);
        // A copy: the program's memory is not ours to hand on.
        const bytes = new Uint8Array(length);
        let at = 0;
        for (let i = 0; i < iovsLength; i++) {
          const start = data.getUint32(iovs + 8 * i, true);
          const size = data.getUint32(iovs + 8 * i + 4, true);
          bytes.set(new Uint8Array(run.memory.buffer, start, size), at);
          at += size;
        }
        write(fd, bytes);
        data.setUint32(writtenAt, length, true);
        return ERRNO_SUCCESS;
      },
      fd_close(fd) {
        if (fd > 2 || closed.has(fd)) return ERRNO_BADF;
        closed.add(fd);
        return ERRNO_SUCCESS;
      },
      fd_seek() {
        return ERRNO_SPIPE;
      },
      // Standard input, output and error are a terminal: a character device
      // that cannot seek.
      fd_fdstat_get(fd, statAt) {
        if (fd > 2 || closed.has(fd)) return ERRNO_BADF;
        const data = view();
        data.setUint8(statAt, FILETYPE_CHARACTER_DEVICE);
        data.setUint16(statAt + 2, 0, true);
        // Every right but seek (bit 2) and tell (bit 5), as a terminal has.
        data.setUint32(statAt + 8, ~0x24 >>> 0, true);
        data.setUint32(statAt + 12, 0xffffffff, true);
        data.setUint32(statAt + 16, 0, true);
        data.setUint32(statAt + 20, 0, true);
        return ERRNO_SUCCESS;
      },
      // Nanoseconds as a 64-bit count, written in two halves so that a busy
      // wait makes no BigInt per reading.
      clock_time_get(id, precision, timeAt) {
        let ms;
        if (id === CLOCK_REALTIME) ms = Date.now();
        else if (id === CLOCK_MONOTONIC) ms = performance.now();
        else return ERRNO_INVAL;
        const whole = Math.floor(ms);
        const nanoseconds = Math.round((ms - whole) * 1e6);
        const low = (whole % 0x100000000) * 1e6 + nanoseconds; // below 2^53: exact
        const high = Math.floor(whole / 0x100000000) * 1e6 + Math.floor(low / 0x100000000);
        const data = view();
        data.setUint32(timeAt, low % 0x100000000, true);
        data.setUint32(timeAt + 4, high, true);
        return ERRNO_SUCCESS;
      },
      proc_exit(status) {
        throw new ProgramExit(status);
      },
    };
  }

  return { calls, ProgramExit };
})();
