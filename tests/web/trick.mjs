// What a person checks while playing the page (at 1280 x 800 unless said):
// the intro's lines, the table and its pictures, the reveal, and the trick
// itself. Every place a text should stand is predicted from the page's own
// face and the metrics the program lays out by (the program's layout rules
// applied to them), never from fixed numbers, so the checks hold whichever
// fonts the machine has and whichever engine draws them.
import assert from 'node:assert/strict';

import { bounds, glyphShapes, inkRows, lattice, LETTERS, px, readTable, recognise, rgb, sameRgb, shape } from './screen.mjs';

export const W = 1280, H = 800, SIDE = 126, MARGIN = 16;
export const viewport = { width: W, height: H };
export const INTRO = [
  'Intel встраивают в компьютеры',
  'нейроинтерфейс. Не верите?',
  'Нажмите Enter и убедитесь',
  'Нажмите Escape и живите спокойно...',
];

// The program's roundings: to the nearest integer with ties to even, and that
// halved toward zero.
export const rounded = (v) => (Math.abs(v % 1) === 0.5 ? 2 * Math.round(v / 2) : Math.round(v));
export const half = (v) => Math.trunc(rounded(v) / 2);
export const isBlack = (c) => c[0] === 0 && c[1] === 0 && c[2] === 0;
export const notBlack = (c) => !isBlack(c);

// A page of the site opened in `tab`, resolved once the program has drawn
// its first screen and has its pictures (which it fetches only then), as a
// person finds it a moment later.
export async function open(tab, url) {
  await tab.goto(url);
  await ready(tab);
  return tab;
}

export async function ready(tab) {
  await firstScreen(tab);
  await tab.waitFor(() => performance.getEntriesByName('mindpeek:pictures').length);
}

// Resolves once the program has drawn its first screen; fails with the
// page's own line where the page stopped instead.
export async function firstScreen(tab) {
  const outcome = await tab.waitFor(() => (performance.getEntriesByName('mindpeek:first-screen').length ? 'drawn'
    : document.querySelector('body > p')?.textContent.startsWith('mindpeek:') && document.querySelector('body > p').textContent));
  if (outcome !== 'drawn') throw new Error(`the page stopped: ${outcome}`);
}

// The face the page draws in: its CSS font family, as the canvas names it,
// and the metrics (in ems) that the program lays its texts out by.
export async function faceOf(tab) {
  const { face: family, metrics } = await tab.evaluate(() => {
    const canvas = document.querySelector('canvas');
    if (!canvas) throw new Error(`no canvas; the page holds: ${[...document.body.children].map((e) => e.tagName + (e.textContent.length < 200 ? e.textContent : "")).join(" ")}; ${location.href} ${performance.getEntriesByName("mindpeek:first-screen").length}`);
    return { ...canvas.dataset };
  });
  const [advance, ascent, descent] = metrics.split(' ').map(Number);
  return { family, advance, ascent, descent };
}

// `texts` at `points` in `face`, as the program measures them: the widths,
// the line's height and the ascent above the baseline, in CSS pixels.
export function measure(face, points, texts) {
  const size = px(points);
  return { height: (face.ascent + face.descent) * size, ascent: face.ascent * size,
           widths: texts.map((t) => [...t].length * face.advance * size) };
}

// How high a capital of `face` reaches above the baseline, as the engine's
// canvas measures the ink of "A".
export const capitalOf = (tab, face, points) => tab.evaluate(({ size, family }) => {
  const ctx = document.createElement('canvas').getContext('2d');
  ctx.font = `${size}px ${family}`;
  return ctx.measureText('A').actualBoundingBoxAscent;
}, { size: px(points), family: face.family });

// Each of the four intro lines has its ink inside the box where a centred
// line of its measured width stands, and reaches to within a glyph's side
// bearing of both ends; the four stand one under the other, the block centred.
// The credit line stands in the first line of the window, in dim grey.
export async function checkIntro(tab, image, face) {
  const W = image.width, H = image.height;
  const { height: h, widths } = measure(face, 24, INTRO);
  const bands = inkRows(image, { left: 0, top: 40, right: W, bottom: H });
  assert.equal(bands.length, 4, 'four lines of large white text');
  bands.forEach((band, k) => {
    const left = half(W - widths[k]);
    const top = half(H - 4 * h + 2 * k * h);
    const ink = bounds(image, (c) => Math.max(...c) >= 128,
                       { left: 0, top: band.start, right: W, bottom: band.end });
    // In a fixed-pitch face every glyph's ink lies inside its own advance.
    const bearing = 0.45 * (widths[k] / [...INTRO[k]].length);
    const right = left + widths[k];
    assert.ok(ink.left >= left && ink.left <= left + bearing, `line ${k + 1} starts at ${left}, ink at ${ink.left}`);
    assert.ok(ink.right <= right + 1 && ink.right >= right - bearing,
              `line ${k + 1} ends at ${right}, ink at ${ink.right}`);
    assert.ok(band.start >= top && band.end <= top + h + 1,
              `line ${k + 1} lies in rows ${top}..${top + h}, ink in ${band.start}..${band.end}`);
  });
  // The credit line is printed at the corner in the window's first font
  // size: its ink lies in that first line, and its capitals and digits reach
  // up from the baseline as high as a capital does.
  const small = { ...measure(face, 8.25, ['0']), capital: await capitalOf(tab, face, 8.25) };
  const credit = bounds(image, notBlack, { left: 0, top: 0, right: W, bottom: 40 });
  assert.ok(credit, 'a credit line at the corner');
  const baseline = Math.round(small.ascent);
  assert.ok(credit.left < small.widths[0] / 2 && credit.right < W / 2, `credit line at the left, ink at ${credit.left}`);
  assert.ok(credit.top >= 0 && credit.top <= baseline - small.capital + 1 && credit.bottom <= small.height + 1,
            `credit line in rows 0..${small.height}, capitals from ${baseline - small.capital}; ink in ` +
            `${credit.top}..${credit.bottom}`);
  let brightest = 0;
  for (let y = credit.top; y < credit.bottom; ++y) {
    for (let x = credit.left; x < credit.right; ++x) brightest = Math.max(brightest, ...rgb(image, x, y));
  }
  // WebKit's text blends a level darker than its colour.
  assert.ok(brightest === 32 || brightest === 31, `credit line in dim grey, its brightest ${brightest}`);
}

// The side of the table's cells in logical pixels: as wide as "A" and "00"
// and 16 pixels.
export function cellSide(face) {
  const { widths: [a, digits] } = measure(face, 14, ['A', '00']);
  return rounded(a + digits + 16);
}

// The lattice's eleven lines across a screen `length` logical pixels long,
// the grid centred on it, each drawn by `line` from its logical middle.
export function latticeLines(length, cell, line) {
  return [...Array(11).keys()].map((i) => line(half(length - 10 * cell) + i * cell));
}

// The table's lattice where the program's grid puts it, each line 2 pixels
// wide.
export async function checkLattice(image, face) {
  const cell = cellSide(face);
  const line = (at) => ({ start: at - 1, end: at + 1 });
  const { columns, rows } = lattice(image);
  assert.deepEqual(columns, latticeLines(image.width, cell, line), 'the columns');
  assert.deepEqual(rows, latticeLines(image.height, cell, line), 'the rows');
}

// The three pictures: where the table screen puts them, whole 126 x 126
// squares, red at the left, green at the bottom, blue at the right.
export function checkPictures(image, table) {
  const W = image.width, H = image.height;
  // Below the instructions, outside the table, nothing but the pictures.
  const top = 130;
  const found = {
    left: bounds(image, notBlack, { left: 0, top, right: table.left - 2, bottom: H }),
    bottom: bounds(image, notBlack, { left: 0, top: table.bottom + 2, right: W, bottom: H }),
    right: bounds(image, notBlack, { left: table.right + 2, top, right: W, bottom: H }),
  };
  const expected = {
    left: { left: MARGIN, top: half(H - SIDE) },
    bottom: { left: half(W - SIDE), top: H - SIDE - MARGIN },
    right: { left: W - SIDE - MARGIN, top: half(H - SIDE) },
  };
  const channel = { left: 0, bottom: 1, right: 2 };
  for (const place of Object.keys(expected)) {
    const { left, top } = expected[place];
    assert.deepEqual(found[place], { left, top, right: left + SIDE, bottom: top + SIDE },
                     `the ${place} picture`);
    // Its frame glows in its own colour: red, green or blue.
    const frame = rgb(image, left + 12, top + SIDE / 2);
    assert.equal(frame.indexOf(Math.max(...frame)), channel[place], `colour of the ${place} picture`);
  }
  return expected;
}

// Each picture shows its GIF file pixel for pixel: unscaled and opaque.
export async function checkPictureFiles(tab, image, pictures) {
  const files = { left: 'teleporter_red.gif', bottom: 'teleporter_green.gif', right: 'teleporter_blue.gif' };
  for (const [place, file] of Object.entries(files)) {
    const pixels = await tab.evaluate(async (url) => {
      const bitmap = await createImageBitmap(await (await fetch(url)).blob());
      const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return [bitmap.width, bitmap.height, Array.from(ctx.getImageData(0, 0, bitmap.width, bitmap.height).data)];
    }, file);
    const [width, height, data] = pixels;
    assert.deepEqual([width, height], [SIDE, SIDE], `${file} is ${SIDE} x ${SIDE}`);
    const { left, top } = pictures[place];
    let differing = 0;
    for (let y = 0; y < SIDE; ++y) {
      for (let x = 0; x < SIDE; ++x) {
        const i = (y * SIDE + x) * 4;
        if (!sameRgb(rgb(image, left + x, top + y), data.slice(i, i + 3))) ++differing;
      }
    }
    assert.equal(differing, 0, `the ${place} picture shows ${file}`);
  }
}

export const centre = (p) => ({ x: p.left + SIDE / 2, y: p.top + SIDE / 2 });

export async function clickPicture(tab, picture) {
  const { x, y } = centre(picture);
  await tab.click(x, y);
}

// The reveal: the pictures gone, the grey outline of the vanished table, the
// letter in the middle, read by its shape. Its ink lies in the box of one
// letter of the 72-point face centred in the window.
export async function readReveal(tab, image, table, pictures, face) {
  const W = image.width, H = image.height;
  const area = (p) => ({ left: p.left, top: p.top, right: p.left + SIDE, bottom: p.top + SIDE });
  assert.equal(bounds(image, notBlack, area(pictures.left)), null, 'the left picture is gone');
  assert.equal(bounds(image, notBlack, area(pictures.right)), null, 'the right picture is gone');
  // The closing lines run across the bottom picture's place, in white.
  assert.equal(bounds(image, (c) => c[1] > c[0] + 32, area(pictures.bottom)), null,
               'the bottom picture is gone');
  const { columns, rows } = lattice(image);
  assert.equal(columns.length, 2, 'the frame has two sides');
  assert.equal(rows.length, 2, 'the frame has a top and a bottom');
  assert.deepEqual([columns[0].start, columns[1].end, rows[0].start, rows[1].end],
                   [table.left, table.right, table.top, table.bottom], 'the frame is the table outline');
  const inside = { left: columns[0].end, right: columns[1].start, top: rows[0].end, bottom: rows[1].start };
  const letter = recognise(shape(image, inside), await glyphShapes(tab, 72, LETTERS, face));
  const { widths: [width], height } = measure(face, 72, ['A']);
  const box = { left: half(W - width), top: half(H - height) };
  const ink = bounds(image, (c) => Math.max(...c) >= 128, inside);
  assert.ok(ink.left >= box.left - 1 && ink.right <= box.left + width + 1 && ink.top >= box.top &&
            ink.bottom <= box.top + height + 1,
            `the letter in ${box.left}..${box.left + width} x ${box.top}..${box.top + height}, ink in ` +
            `${ink.left}..${ink.right} x ${ink.top}..${ink.bottom}`);
  return letter;
}

// The trick: the revealed letter stands at every multiple of 9 and, in
// neither case, at any other number; the table holds 00 to 99 once each.
export function checkTrick(table, letter) {
  assert.deepEqual(table.cells.map((c) => c.number).sort((a, b) => a - b),
                   [...Array(100).keys()], 'the numbers 00 to 99, each once');
  for (const cell of table.cells) {
    if (cell.number % 9 === 0) assert.equal(cell.symbol, letter, `${cell.number} shows the letter`);
    else assert.notEqual(cell.symbol.toLowerCase(), letter, `${cell.number} does not show it`);
  }
}

// One whole round from the intro: Enter, the table read and checked, the
// three pictures clicked, the reveal read, and the trick checked.
export async function playRound(tab) {
  const face = await faceOf(tab);
  await checkIntro(tab, await tab.screenshot(), face);
  await tab.press('Enter');
  const image = await tab.screenshot();
  await checkLattice(image, face);
  const table = await readTable(tab, image, face);
  const pictures = checkPictures(image, table);
  for (const place of ['left', 'bottom', 'right']) await clickPicture(tab, pictures[place]);
  checkTrick(table, await readReveal(tab, await tab.screenshot(), table, pictures, face));
}
