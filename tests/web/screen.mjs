// Reading the page as a person sees it: screenshots decoded to pixels, lines
// of text found as bands of ink, the table's lattice found by its colour, and
// letters and numbers recognised by their shapes, whatever their colour.
export const px = (points) => (points * 96) / 72;

export function rgb(image, x, y) {
  const i = (y * image.width + x) * 4;
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

// Two screenshots' pixels, or two colours, are the same.
export const same = (a, b) => Buffer.compare(a, b) === 0;
export const sameRgb = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// Text of any of the screen's light colours, not the grey lines behind it.
const INK = 128;
const isInk = (c) => Math.max(...c) >= INK;

// The smallest box holding every pixel that passes `test`, or null.
export function bounds(image, test, box = { left: 0, top: 0, right: image.width, bottom: image.height }) {
  let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
  for (let y = box.top; y < box.bottom; ++y) {
    for (let x = box.left; x < box.right; ++x) {
      if (!test(rgb(image, x, y))) continue;
      left = Math.min(left, x);
      right = Math.max(right, x + 1);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y + 1);
    }
  }
  return left === Infinity ? null : { left, top, right, bottom };
}

// Runs of consecutive rows (or columns) whose count of matching pixels in
// `box` is at least `least`, as { start, end } with end exclusive.
export function runs(image, test, { along = 'rows', least = 1, box } = {}) {
  box ??= { left: 0, top: 0, right: image.width, bottom: image.height };
  const rows = along === 'rows';
  const [from, to] = rows ? [box.top, box.bottom] : [box.left, box.right];
  const found = [];
  for (let i = from; i < to; ++i) {
    let count = 0;
    if (rows) for (let x = box.left; x < box.right; ++x) count += test(rgb(image, x, i)) ? 1 : 0;
    else for (let y = box.top; y < box.bottom; ++y) count += test(rgb(image, i, y)) ? 1 : 0;
    if (count < least) continue;
    const last = found[found.length - 1];
    if (last && last.end === i) last.end = i + 1;
    else found.push({ start: i, end: i + 1 });
  }
  return found;
}

export const inkRows = (image, box) => runs(image, isInk, { box });

// The ink of `box` as a shape: a bit per pixel of its bounding box. A pixel
// is ink where it is at least half as bright as the brightest one, so the
// shape of a text is the same in any light colour; below the brightness of
// text there is no ink at all (the grey lines).
export function shape(image, box) {
  let peak = 0;
  for (let y = box.top; y < box.bottom; ++y) {
    for (let x = box.left; x < box.right; ++x) peak = Math.max(peak, ...rgb(image, x, y));
  }
  if (peak < INK) return null;
  const on = (c) => Math.max(...c) * 2 >= peak;
  const b = bounds(image, on, box);
  const bits = [];
  for (let y = b.top; y < b.bottom; ++y) {
    for (let x = b.left; x < b.right; ++x) bits.push(on(rgb(image, x, y)) ? 1 : 0);
  }
  return { width: b.right - b.left, height: b.bottom - b.top, bits };
}

// The shapes of `texts` as the page's own canvas draws them in `face` (the
// CSS font family the page draws in), white on black; what `shape` reads off
// a screenshot of the same text in any light colour comes out the same, give
// or take the odd edge pixel.
export async function glyphShapes(tab, points, texts, face, ratio = 1) {
  return tab.evaluate(
    ({ size, face, ascent, advance, texts }) => {
      const canvas = document.createElement('canvas');
      canvas.width = Math.ceil(size * texts.reduce((n, t) => Math.max(n, t.length), 1) + 2 * size);
      canvas.height = Math.ceil(3 * size);
      const ctx = canvas.getContext('2d', { alpha: false });
      ctx.font = `${size}px ${face}`;
      const shapes = {};
      for (const text of texts) {
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        ctx.fillStyle = '#fff';
        [...text].forEach((glyph, k) => ctx.fillText(glyph, Math.round(size) + k * advance, Math.round(size) + ascent));
        const { data, width, height } = ctx.getImageData(0, 0, canvas.width, canvas.height);
        const on = (x, y) => 2 * Math.max(data[(y * width + x) * 4], data[(y * width + x) * 4 + 1],
                                          data[(y * width + x) * 4 + 2]) >= 255;
        let left = width, top = height, right = -1, bottom = -1;
        for (let y = 0; y < height; ++y) {
          for (let x = 0; x < width; ++x) {
            if (!on(x, y)) continue;
            left = Math.min(left, x); right = Math.max(right, x + 1);
            top = Math.min(top, y); bottom = Math.max(bottom, y + 1);
          }
        }
        const bits = [];
        for (let y = top; y < bottom; ++y) for (let x = left; x < right; ++x) bits.push(on(x, y) ? 1 : 0);
        shapes[text] = { width: right - left, height: bottom - top, bits };
      }
      return shapes;
    },
    { size: px(points) * ratio, face: face.family, ascent: Math.round(face.ascent * px(points) * ratio),
      advance: face.advance * px(points) * ratio, texts },
  );
}

// Pixels in which two shapes differ, laid over each other by their top-left
// corners.
function difference(a, b) {
  const width = Math.max(a.width, b.width), height = Math.max(a.height, b.height);
  const at = (s, x, y) => (x < s.width && y < s.height ? s.bits[y * s.width + x] : 0);
  let count = 0;
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) count += at(a, x, y) ^ at(b, x, y);
  return count;
}

// The text whose shape is nearest to `seen`; throws unless it is a clear
// winner, so a misreading fails loudly instead of passing as some letter.
export function recognise(seen, shapes) {
  if (!seen) throw new Error('no ink where a text should be');
  const scored = Object.entries(shapes)
    .map(([text, s]) => ({ text, score: difference(seen, s) }))
    .sort((a, b) => a.score - b.score);
  const [best, next] = scored;
  const ink = seen.bits.reduce((n, b) => n + b, 0);
  if (process.env.SHOW_SCORES) console.log(best, next, ink);
  if (best.score > ink * 0.1 || next.score < best.score * 2 + 2) {
    throw new Error(`cannot tell ${best.text} (${best.score}) from ${next.text} (${next.score})`);
  }
  return best.text;
}

export const LETTERS = [...'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'];
export const NUMBERS = Array.from({ length: 100 }, (_, n) => String(n).padStart(2, '0'));

// The lattice of the table: 11 vertical and 11 horizontal lines of grid grey,
// each as the run of pixel columns (rows) it covers.
export function lattice(image) {
  const grey = (c) => c[0] === 64 && c[1] === 64 && c[2] === 64;
  const columns = runs(image, grey, { along: 'columns', least: 200 });
  const rows = runs(image, grey, { along: 'rows', least: 200 });
  return { columns, rows };
}

// Reads every cell of the table screen: its number and its letter, by column
// and row, from the lattice, the dim grey separator in each cell and the
// shapes of the texts on either side of it, in `face`; each cell's number
// and letter with the box of its ink.
export async function readTable(tab, image, face, ratio = 1) {
  const { columns, rows } = lattice(image);
  if (columns.length !== 11 || rows.length !== 11) {
    throw new Error(`expected an 11 x 11 lattice, found ${columns.length} x ${rows.length}`);
  }
  const digits = await glyphShapes(tab, 14, NUMBERS, face, ratio);
  const letters = await glyphShapes(tab, 14, LETTERS, face, ratio);
  const dim = (c) => c[0] === 32 && c[1] === 32 && c[2] === 32;
  const cells = [];
  for (let i = 0; i < 10; ++i) {
    for (let j = 0; j < 10; ++j) {
      const box = { left: columns[i].end, right: columns[i + 1].start, top: rows[j].end,
                    bottom: rows[j + 1].start };
      const [separator] = runs(image, dim, { along: 'columns', least: box.bottom - box.top, box });
      if (!separator) throw new Error(`no separator in cell ${i}, ${j}`);
      const left = { ...box, right: separator.start }, right = { ...box, left: separator.end };
      const number = recognise(shape(image, left), digits);
      const symbol = recognise(shape(image, right), letters);
      cells.push({ column: i, row: j, number: Number(number), symbol, box,
                   numberInk: bounds(image, isInk, left), symbolInk: bounds(image, isInk, right) });
    }
  }
  return { cells, left: columns[0].start, right: columns[10].end, top: rows[0].start,
           bottom: rows[10].end };
}
