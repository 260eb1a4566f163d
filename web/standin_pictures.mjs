// Stand-in teleporter pictures for the page while the real artwork is not in
// assets/ yet: the same glowing frame of 15 one-pixel rings around a dark
// centre, without the speckle, written as 16-colour GIF87a files.
// Usage: node standin_pictures.mjs OUTPUT_DIR
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const side = 126;

// Level 0 is a near black shared by all three; the ramp runs in one channel.
const ramps = {
  red: [4, 20, 36, 52, 68, 84, 100, 116, 140, 156, 172, 188, 204, 220, 236, 252],
  green: [2, 18, 34, 50, 70, 86, 102, 118, 138, 154, 170, 186, 206, 222, 238, 254],
  blue: [4, 20, 36, 52, 68, 84, 100, 116, 140, 156, 172, 188, 204, 220, 236, 252],
};

function palette(name) {
  return ramps[name].map((v, level) => {
    const base = [4, 2, 4];
    if (level === 0) return base;
    const channel = { red: 0, green: 1, blue: 2 }[name];
    base[channel] = v;
    return base;
  });
}

// Ring k (distance k from the edge of the 125 x 125 frame) has level k + 1;
// the centre and the one-pixel margin at the right and bottom are level 0.
function level(x, y) {
  if (x === side - 1 || y === side - 1) return 0;
  const k = Math.min(x, y, side - 2 - x, side - 2 - y);
  return k <= 14 ? k + 1 : 0;
}

// LZW without compression: every pixel is sent as its own 5-bit code, with a
// clear code often enough that the decoder's table never grows to 6 bits.
function imageData() {
  const clear = 16;
  const end = 17;
  const bytes = [];
  let acc = 0;
  let bits = 0;
  const put = (code) => {
    acc |= code << bits;
    bits += 5;
    while (bits >= 8) {
      bytes.push(acc & 0xff);
      acc >>= 8;
      bits -= 8;
    }
  };
  let run = 0;
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      if (run === 0) put(clear);
      put(level(x, y));
      run = (run + 1) % 12;
    }
  }
  put(end);
  if (bits > 0) bytes.push(acc & 0xff);
  const blocks = [4];
  for (let i = 0; i < bytes.length; i += 255) {
    const chunk = bytes.slice(i, i + 255);
    blocks.push(chunk.length, ...chunk);
  }
  blocks.push(0);
  return blocks;
}

function gif(name) {
  const le = (v) => [v & 0xff, v >> 8];
  return Buffer.from([
    ...Buffer.from('GIF87a'),
    ...le(side), ...le(side), 0xf3, 0, 0, // global colour table of 16, background 0
    ...palette(name).flat(),
    0x2c, ...le(0), ...le(0), ...le(side), ...le(side), 0, // one image, no local table
    ...imageData(),
    0x3b,
  ]);
}

const out = process.argv[2];
for (const name of Object.keys(ramps)) writeFileSync(join(out, `teleporter_${name}.gif`), gif(name));
