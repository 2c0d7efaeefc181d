// Draws the program's icon, the design of resources/icons/32x32.png on a 32-unit grid, as the
// scalable resources/icons/com.tavelin.svg and as PNGs at the sizes launchers show. Run it again
// after changing the design: `node scripts/draw-icons.mjs`.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const folder = join(import.meta.dirname, "..", "resources", "icons");
const dark = [34, 37, 41];
const blue = [0, 170, 255];
const light = [238, 239, 241];

// Each shape says how much of a point it covers (0 or 1), painted in order.
const shapes = [
  {
    color: dark,
    svg: '<rect x="2" y="2" width="28" height="28" rx="3" fill="COLOR"/>',
    covers: roundedSquare(2, 2, 30, 30, 3),
  },
  {
    color: blue,
    svg: '<rect x="9" y="9" width="14" height="14" fill="none" stroke="COLOR" stroke-width="2"/>',
    covers: (x, y) => inside(x, y, 8, 8, 24, 24) && !inside(x, y, 10, 10, 22, 22),
  },
  { color: light, svg: stroke(20, 2.5, 15.5, 8), covers: segment(20, 2.5, 15.5, 8, 0.6) },
  { color: light, svg: stroke(12.5, 15.5, 15.5, 19.5), covers: segment(12.5, 15.5, 15.5, 19.5, 0.6) },
];

function inside(x, y, left, top, right, bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

function roundedSquare(left, top, right, bottom, radius) {
  return (x, y) => {
    if (!inside(x, y, left, top, right, bottom)) return false;
    const dx = Math.max(left + radius - x, x - (right - radius), 0);
    const dy = Math.max(top + radius - y, y - (bottom - radius), 0);
    return dx * dx + dy * dy <= radius * radius;
  };
}

function segment(x1, y1, x2, y2, halfWidth) {
  return (x, y) => {
    const [dx, dy] = [x2 - x1, y2 - y1];
    const t = Math.max(0, Math.min(1, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)));
    return Math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= halfWidth;
  };
}

function stroke(x1, y1, x2, y2) {
  return `<path d="M${x1} ${y1}L${x2} ${y2}" stroke="COLOR" stroke-width="1.2" stroke-linecap="round"/>`;
}

const hex = (color) => `#${color.map((part) => part.toString(16).padStart(2, "0")).join("")}`;

function svg() {
  const drawn = shapes.map(({ color, svg: shape }) => `  ${shape.replace("COLOR", hex(color))}`);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="256" height="256">\n${drawn.join("\n")}\n</svg>\n`;
}

// Each pixel's colour from 4×4 samples, straight alpha.
function pixels(size) {
  const samples = 4;
  const data = Buffer.alloc(size * (size * 4 + 1));
  for (let row = 0; row < size; row++) {
    data[row * (size * 4 + 1)] = 0;
    for (let column = 0; column < size; column++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; sy++)
        for (let sx = 0; sx < samples; sx++) {
          const x = ((column + (sx + 0.5) / samples) * 32) / size;
          const y = ((row + (sy + 0.5) / samples) * 32) / size;
          const shape = shapes.findLast(({ covers }) => covers(x, y));
          if (!shape) continue;
          shape.color.forEach((part, index) => (sum[index] += part));
          sum[3] += 255;
        }
      const count = samples * samples;
      const covered = sum[3] / 255;
      const at = row * (size * 4 + 1) + 1 + column * 4;
      for (let index = 0; index < 3; index++)
        data[at + index] = covered ? Math.round(sum[index] / covered) : 0;
      data[at + 3] = Math.round(sum[3] / count);
    }
  }
  return data;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, body) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(body.length);
  const typed = Buffer.concat([Buffer.from(type, "ascii"), body]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

function png(size) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(pixels(size), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

writeFileSync(join(folder, "com.tavelin.svg"), svg());
for (const size of [48, 128, 256]) writeFileSync(join(folder, `${size}x${size}.png`), png(size));
