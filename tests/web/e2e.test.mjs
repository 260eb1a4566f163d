// The browser build end to end, as a person plays it: the built site served
// from 127.0.0.1, Debian's headless Chromium at 1280 x 800, real key presses
// and clicks, and every check read off screenshots.
// SITE_DIR names the built site (scripts/web-build.sh).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, test } from 'node:test';

import { launch } from './browser.mjs';
import { bounds, lattice, readTable, rgb, same, sameRgb, shot } from './screen.mjs';
import { serve } from './static_server.mjs';
import {
  H, W, centre, checkIntro, checkLattice, checkPictureFiles, checkPictures, checkTrick, clickPicture, faceOf,
  notBlack, open as openAt, readReveal,
} from './trick.mjs';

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

const open = (context) => openAt(context, site.url);

test('a person plays two rounds and leaves with Escape', async () => {
  const context = await browser.newContext({ viewport: { width: W, height: H } });
  const page = await open(context);
  assert.equal(await page.title(), 'Mindpeek');

  const face = await faceOf(page);
  const intro = await shot(page);
  await checkIntro(page, intro, face);
  for (const key of ['a', 'Space', 'Shift', 'ArrowDown']) {
    await page.keyboard.press(key);
    assert.ok(same((await shot(page)).data, intro.data), `${key} changes nothing on the intro`);
  }
  await page.mouse.click(W / 2, H / 2);
  assert.ok(same((await shot(page)).data, intro.data), 'a click on the window changes nothing');

  // Round one: Enter, then the clicks 2, 2, 0 change nothing and 1 reveals.
  await page.keyboard.press('Enter');
  const first = await shot(page);
  await checkLattice(page, first, face);
  const table1 = await readTable(page, first, face);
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
  const letter1 = await readReveal(page, await shot(page), table1, pictures, face);
  checkTrick(table1, letter1);

  // Round two, from the keypad's Enter with Shift held: a new table, and
  // every picture must be clicked anew.
  await page.keyboard.press('Shift+NumpadEnter');
  const second = await shot(page);
  const table2 = await readTable(page, second, face);
  checkPictures(second, table2);
  assert.notDeepEqual(table2.cells, table1.cells, 'a new table');
  for (const index of [1, 0]) {
    await clickPicture(page, byIndex[index]);
    assert.ok(same((await shot(page)).data, second.data), `click on picture ${index} changes nothing yet`);
  }
  await clickPicture(page, byIndex[2]);
  const letter2 = await readReveal(page, await shot(page), table2, pictures, face);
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
