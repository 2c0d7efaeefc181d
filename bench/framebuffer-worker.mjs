// The framebuffer watch's thread (see screen.mjs): reads the pixels of Xvfb's framebuffer file and
// answers when they change.
import { openSync, readSync } from "node:fs";
import { parentPort, workerData } from "node:worker_threads";

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// An XWD file: a header of big-endian 32-bit fields (its size first, the colour count at field 19),
// the colour map of 12 bytes a colour, then the pixels.
const fd = openSync(workerData.file, "r");
const header = Buffer.alloc(100);
readSync(fd, header, 0, 100, 0);
const field = (at) => header.readUInt32BE(at * 4);
const offset = field(0) + field(19) * 12;
const bytesPerLine = field(12);
const bytesPerPixel = field(11) / 8;
const size = bytesPerLine * field(5);
let baseline = Buffer.alloc(size);
let current = Buffer.alloc(size);

const read = (into) => readSync(fd, into, 0, size, offset);

async function still(ms, timeout) {
  const end = now() + timeout;
  read(baseline);
  let since = now();
  while (now() - since < ms && now() < end) {
    await sleep(5);
    read(current);
    if (!current.equals(baseline)) {
      [baseline, current] = [current, baseline];
      since = now();
    }
  }
}

async function change(timeout) {
  const end = now() + timeout;
  for (;;) {
    read(current);
    const at = now();
    if (!current.equals(baseline)) return at;
    if (at > end) return null;
    // About a millisecond between reads: a read and a comparison take about as long.
    await sleep(1);
  }
}

// Whether the pixels of a screen rectangle differ between the two buffers.
function differsIn(a, b, { x, y, width, height }) {
  const from = x * bytesPerPixel;
  const to = (x + width) * bytesPerPixel;
  for (let line = y; line < y + height; line++) {
    const start = line * bytesPerLine;
    if (a.compare(b, start + from, start + to, start + from, start + to) !== 0) return true;
  }
  return false;
}

/**
 * From the first change of the region after the baseline: the time of the last change of the
 * region before it stays still for `ms`; null when it does not change within `timeout`.
 */
async function settle(wanted, ms, timeout) {
  const end = now() + timeout;
  // Within the screen: a window may reach past its edges.
  const x = Math.max(0, Math.floor(wanted.x));
  const y = Math.max(0, Math.floor(wanted.y));
  const region = {
    x,
    y,
    width: Math.max(0, Math.min(field(4), Math.ceil(wanted.x + wanted.width)) - x),
    height: Math.max(0, Math.min(field(5), Math.ceil(wanted.y + wanted.height)) - y),
  };
  const seen = Buffer.alloc(size);
  baseline.copy(seen);
  let last = null;
  for (;;) {
    read(current);
    const at = now();
    if (differsIn(current, seen, region)) {
      last = at;
      current.copy(seen);
    }
    if (last !== null && at - last >= ms) return last;
    if (at > end) return last;
    await sleep(1);
  }
}

parentPort.on("message", async ({ id, type, ms, timeout, region }) => {
  let value = null;
  if (type === "still") await still(ms, timeout);
  else if (type === "baseline") read(baseline);
  else if (type === "change") value = await change(timeout);
  else if (type === "settle") value = await settle(region, ms, timeout);
  parentPort.postMessage({ id, value });
});
