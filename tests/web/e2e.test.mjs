// The browser build end to end, as a person plays it: the built site served
// from 127.0.0.1, Debian's headless Chromium at 1280 x 800, real key presses
// and clicks, and every check read off screenshots.
// SITE_DIR names the built site (index.html, mindpeek.js, mindpeek.wasm, GIFs).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, test } from 'node:test';

import { launch } from './browser.mjs';
import {
  FACE, LETTERS, bounds, glyphShapes, inkRows, lattice, px, readTable, recognise, rgb, same,
  sameRgb, shape, shot,
} from './screen.mjs';
import { serve } from './static_server.mjs';

const W = 1280, H = 800, SIDE = 126, MARGIN = 16;
const INTRO = [
  'Intel встраивают в компьютеры',
  'нейроинтерфейс. Не верите?',
  'Нажмите Enter и убедитесь',
  'Нажмите Escape и живите спокойно...',
];

let site, browser;
before(async () => {
  assert.ok(process.env.SITE_DIR, 'SITE_DIR must name the built site');
  site = await serve(process.env.SITE_DIR);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// A fresh page with the program started: resolves once the first screen has
// been drawn. page.errors collects the page's uncaught errors.
async function open(context) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(site.url);
  await page.waitForFunction(() => performance.getEntriesByName('mindpeek:first-screen').length);
  return page;
}

// The program's centring: rounded with ties to even, then halved toward zero.
const roundEven = (v) => (Math.abs(v % 1) === 0.5 ? 2 * Math.round(v / 2) : Math.round(v));
const half = (v) => Math.trunc(roundEven(v) / 2);
const isBlack = (c) => c[0] === 0 && c[1] === 0 && c[2] === 0;
const notBlack = (c) => !isBlack(c);

async function measure(page, points, texts) {
  return page.evaluate(({ size, face, texts }) => {
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = `${size}px ${face}`;
    const m = ctx.measureText('A');
    return { height: m.fontBoundingBoxAscent + m.fontBoundingBoxDescent,
             widths: texts.map((t) => ctx.measureText(t).width) };
  }, { size: px(points), face: FACE, texts });
}

// Each of the four intro lines has its ink inside the box where a centred
// line of its measured width stands, and reaches to within a glyph's side
// bearing of both ends; the four stand one under the other, the block centred.
async function checkIntro(page, image) {
  const { height: h, widths } = await measure(page, 24, INTRO);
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
  // The credit line: barely visible dim grey in the top-left corner.
  const credit = bounds(image, notBlack, { left: 0, top: 0, right: W, bottom: 40 });
  assert.ok(credit && credit.left < 4 && credit.top < 4 && credit.right < W / 2, 'credit line at the corner');
  let brightest = 0;
  for (let y = credit.top; y < credit.bottom; ++y) {
    for (let x = credit.left; x < credit.right; ++x) brightest = Math.max(brightest, ...rgb(image, x, y));
  }
  assert.equal(brightest, 32, 'credit line in dim grey');
}

// The three pictures: where the table screen puts them, whole 126 x 126
// squares, red at the left, green at the bottom, blue at the right.
function checkPictures(image, table) {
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
async function checkPictureFiles(page, image, pictures) {
  const files = { left: 'teleporter_red.gif', bottom: 'teleporter_green.gif', right: 'teleporter_blue.gif' };
  for (const [place, file] of Object.entries(files)) {
    const pixels = await page.evaluate(async (url) => {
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

const centre = (p) => ({ x: p.left + SIDE / 2, y: p.top + SIDE / 2 });

// The reveal: the pictures gone, the grey outline of the vanished table, the
// letter in the middle, read by its shape.
async function readReveal(page, image, table, pictures) {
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
  const letter = recognise(shape(image, inside), await glyphShapes(page, 72, LETTERS));
  return letter;
}

// The trick: the revealed letter stands at every multiple of 9 and, in
// neither case, at any other number; the table holds 00 to 99 once each.
function checkTrick(table, letter) {
  assert.deepEqual(table.cells.map((c) => c.number).sort((a, b) => a - b),
                   [...Array(100).keys()], 'the numbers 00 to 99, each once');
  for (const cell of table.cells) {
    if (cell.number % 9 === 0) assert.equal(cell.symbol, letter, `${cell.number} shows the letter`);
    else assert.notEqual(cell.symbol.toLowerCase(), letter, `${cell.number} does not show it`);
  }
}

async function clickPicture(page, picture) {
  const { x, y } = centre(picture);
  await page.mouse.click(x, y);
}

test('a person plays two rounds and leaves with Escape', async () => {
  const context = await browser.newContext({ viewport: { width: W, height: H } });
  const page = await open(context);
  assert.equal(await page.title(), 'Mindpeek');

  const intro = await shot(page);
  await checkIntro(page, intro);
  for (const key of ['a', 'Space', 'Shift', 'ArrowDown']) {
    await page.keyboard.press(key);
    assert.ok(same((await shot(page)).data, intro.data), `${key} changes nothing on the intro`);
  }
  await page.mouse.click(W / 2, H / 2);
  assert.ok(same((await shot(page)).data, intro.data), 'a click on the window changes nothing');

  // Round one: Enter, then the clicks 2, 2, 0 change nothing and 1 reveals.
  await page.keyboard.press('Enter');
  const first = await shot(page);
  const table1 = await readTable(page, first);
  const pictures = checkPictures(first, table1);
  await checkPictureFiles(page, first, pictures);
  const byIndex = [pictures.left, pictures.bottom, pictures.right];
  for (const index of [2, 2, 0]) {
    await clickPicture(page, byIndex[index]);
    assert.ok(same((await shot(page)).data, first.data), `click on picture ${index} changes nothing yet`);
  }
  await page.keyboard.press('Enter');
  assert.ok(same((await shot(page)).data, first.data), 'Enter on the table changes nothing');
  // The last click drags a little, as a hand does: still a click, not a drag
  // of the picture.
  const { x, y } = centre(byIndex[1]);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 30, y + 20, { steps: 5 });
  await page.mouse.up();
  const letter1 = await readReveal(page, await shot(page), table1, pictures);
  checkTrick(table1, letter1);

  // Round two, from the keypad's Enter with Shift held: a new table, and
  // every picture must be clicked anew.
  await page.keyboard.press('Shift+NumpadEnter');
  const second = await shot(page);
  const table2 = await readTable(page, second);
  checkPictures(second, table2);
  assert.notDeepEqual(table2.cells, table1.cells, 'a new table');
  for (const index of [1, 0]) {
    await clickPicture(page, byIndex[index]);
    assert.ok(same((await shot(page)).data, second.data), `click on picture ${index} changes nothing yet`);
  }
  await clickPicture(page, byIndex[2]);
  const letter2 = await readReveal(page, await shot(page), table2, pictures);
  checkTrick(table2, letter2);

  // Escape: the program leaves the page; nothing it drew remains and no key
  // brings it back.
  await page.keyboard.press('Escape');
  const isEmpty = () => page.evaluate(() => !document.querySelector('canvas, img'));
  assert.ok(await isEmpty(), 'canvas and pictures removed');
  const black = await shot(page);
  assert.equal(bounds(black, notBlack), null, 'the page is black');
  await page.keyboard.press('Enter');
  await page.mouse.click(centre(pictures.left).x, centre(pictures.left).y);
  assert.ok(await isEmpty() && same((await shot(page)).data, black.data), 'later events do nothing');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Escape closes a window that a script opened', async () => {
  const context = await browser.newContext({ viewport: { width: W, height: H } });
  const opener = await context.newPage();
    const [popup] = await Promise.all([
    context.waitForEvent('page'),
    opener.evaluate((url) => { window.open(url, 'mindpeek', 'popup'); }, site.url),
  ]);
  await popup.waitForFunction(() => performance.getEntriesByName('mindpeek:first-screen').length);
  await Promise.all([popup.waitForEvent('close'), popup.keyboard.press('Escape').catch(() => {})]);
  assert.ok(popup.isClosed());
  await context.close();
});

test('every load of the page draws a table of its own', async () => {
  const tables = new Set();
  const loads = 10;
  for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext({ viewport: { width: W, height: H } });
    const page = await open(context);
    await page.keyboard.press('Enter');
    tables.add(createHash('sha256').update((await shot(page)).data).digest('hex'));
    assert.deepEqual(page.errors, []);
    await context.close();
  }
  assert.equal(tables.size, loads);
});

test('a resized page keeps what was drawn and runs no handler', async () => {
  const context = await browser.newContext({ viewport: { width: W, height: H } });
  const page = await open(context);
  await page.keyboard.press('Enter');
  const before = await shot(page);
  await page.setViewportSize({ width: W + 200, height: H + 100 });
  await page.waitForFunction((w) => document.querySelector('canvas').clientWidth === w, W + 200);
  const after = await shot(page);
  let differing = 0;
  for (let y = 0; y < H; ++y) {
    for (let x = 0; x < W; ++x) if (!sameRgb(rgb(before, x, y), rgb(after, x, y))) ++differing;
  }
  assert.equal(differing, 0, 'the table and pictures stay as drawn');
  assert.equal(bounds(after, notBlack, { left: W, top: 0, right: W + 200, bottom: H + 100 }), null);
  assert.equal(bounds(after, notBlack, { left: 0, top: H, right: W, bottom: H + 100 }), null);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('at devicePixelRatio 2 the layout stays in CSS pixels and the canvas is drawn at full resolution', async () => {
  const context = await browser.newContext({ viewport: { width: W, height: H }, deviceScaleFactor: 2 });
  const page = await open(context);
  const size = await page.evaluate(() => {
    const c = document.querySelector('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  assert.deepEqual(size, [2 * W, 2 * H, W, H]);
  await page.keyboard.press('Enter');
  const image = await shot(page);
  assert.equal(image.width, 2 * W);
  // The lattice's lines are 2 CSS pixels, so 4 device pixels, wide and lie
  // where they lie at ratio 1, doubled.
  const { columns } = lattice(image);
  assert.equal(columns.length, 11);
  for (const c of columns) assert.equal(c.end - c.start, 4);
  const reference = await browser.newContext({ viewport: { width: W, height: H } });
  const plain = await open(reference);
  await plain.keyboard.press('Enter');
  const plainColumns = lattice(await shot(plain)).columns;
  assert.deepEqual(columns.map((c) => c.start), plainColumns.map((c) => 2 * c.start));
  assert.deepEqual([...page.errors, ...plain.errors], []);
  await reference.close();
  await context.close();
});
