// The browser build end to end, as a person plays it, in each engine: the
// built site served from 127.0.0.1, the page at 1280 x 800, real key presses
// and clicks, and every check read off screenshots.
// SITE_DIR names the built site (scripts/web-build.sh).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { test } from 'node:test';

import { inEachEngine } from './browser.mjs';
import { ENGLISH, LANGUAGES } from './languages.mjs';
import { bounds, inkRows, lattice, readTable, same } from './screen.mjs';
import {
  H, SIDE, W, cellSide, centre, checkIntro, checkLattice, checkPictureFiles, checkPictures, checkTrick, clickPicture,
  faceOf, firstScreen, half, latticeLines, notBlack, open, readReveal, viewport,
} from './trick.mjs';

// After Escape in a window the page may not close: the program is gone, one
// line says so in the browser's language, a click does nothing, and Enter
// plays again from the intro.
async function checkEnded(tab, language) {
  const note = await tab.waitFor(() => !document.querySelector('canvas') && document.querySelector('body > p')?.textContent);
  assert.equal(note, language.ended);
  const image = await tab.screenshot();
  assert.equal(inkRows(image, { left: 0, top: 0, right: image.width, bottom: image.height }).length, 1, 'one line');
  await tab.click(W / 2, H / 2);
  assert.ok(same((await tab.screenshot()).data, image.data), 'a click does nothing');
  await tab.evaluate(() => { window.mindpeekTestOld = true; });
  await tab.press('Enter');
  await tab.waitForNewPage(() => !window.mindpeekTestOld && performance.getEntriesByName('mindpeek:first-screen').length);
  await checkIntro(tab, await tab.screenshot(), await faceOf(tab));
}

inEachEngine((run) => {
  const url = () => run.site.url;

  test('a person plays two rounds and leaves with Escape', async () => {
    const tab = await run.browser.newTab(viewport);
    try {
      await open(tab, url());
      assert.equal(await tab.title(), 'Mindpeek');
      const face = await faceOf(tab);
      const intro = await tab.screenshot();
      await checkIntro(tab, intro, face);
      for (const key of ['a', 'Space', 'Shift', 'ArrowDown']) {
        await tab.press(key);
        assert.ok(same((await tab.screenshot()).data, intro.data), `${key} changes nothing on the intro`);
      }
      await tab.click(W / 2, H / 2);
      assert.ok(same((await tab.screenshot()).data, intro.data), 'a click on the window changes nothing');

      // Round one: Enter, then the clicks 2, 2, 0 change nothing and 1 reveals.
      await tab.press('Enter');
      const first = await tab.screenshot();
      await checkLattice(first, face);
      const table1 = await readTable(tab, first, face);
      const pictures = checkPictures(first, table1);
      await checkPictureFiles(tab, first, pictures);
      const byIndex = [pictures.left, pictures.bottom, pictures.right];
      for (const index of [2, 2, 0]) {
        await clickPicture(tab, byIndex[index]);
        assert.ok(same((await tab.screenshot()).data, first.data), `click on picture ${index} changes nothing yet`);
      }
      await tab.press('Enter');
      assert.ok(same((await tab.screenshot()).data, first.data), 'Enter on the table changes nothing');
      // The last click drags a little, as a hand does: still a click, not a
      // drag of the picture.
      const { x, y } = centre(byIndex[1]);
      await tab.down(x, y);
      await tab.move(x + 30, y + 20);
      await tab.up();
      const letter1 = await readReveal(tab, await tab.screenshot(), table1, pictures, face);
      checkTrick(table1, letter1);

      // Round two, from the keypad's Enter with Shift held: a new table, and
      // every picture must be clicked anew.
      await tab.press('Shift+NumpadEnter');
      const second = await tab.screenshot();
      const table2 = await readTable(tab, second, face);
      checkPictures(second, table2);
      assert.notDeepEqual(table2.cells.map((c) => [c.number, c.symbol]), table1.cells.map((c) => [c.number, c.symbol]),
                          'a new table');
      for (const index of [1, 0]) {
        await clickPicture(tab, byIndex[index]);
        assert.ok(same((await tab.screenshot()).data, second.data), `click on picture ${index} changes nothing yet`);
      }
      await clickPicture(tab, byIndex[2]);
      const letter2 = await readReveal(tab, await tab.screenshot(), table2, pictures, face);
      checkTrick(table2, letter2);
      assert.deepEqual(tab.errors, []);

      // Escape ends the trick. A page the browser lets close closes its
      // window; any other says so in one line, and Enter plays again.
      if (run.engine.scriptsClose) await Promise.all([tab.closed(), tab.press('Escape').catch(() => {})]);
      else {
        await tab.press('Escape');
        await checkEnded(tab, ENGLISH);
      }
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
    }
  });

  test('Escape closes a window that a script opened', async () => {
    const tab = await run.browser.newTab(viewport);
    try {
      await tab.goto(`${url()}DejaVuSansMono-LICENSE.txt`);
      const popup = await tab.popup(url());
      await firstScreen(popup);
      await Promise.all([popup.closed(), popup.press('Escape').catch(() => {})]);
    } finally {
      await tab.close();
    }
  });

  test('every load of the page draws a table of its own', async () => {
    const tables = new Set();
    const loads = 10;
    for (let i = 0; i < loads; ++i) {
      const tab = await run.browser.newTab(viewport);
      try {
        await open(tab, url());
        await tab.press('Enter');
        tables.add(createHash('sha256').update((await tab.screenshot()).data).digest('hex'));
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    }
    assert.equal(tables.size, loads);
  });

  // The page grows and shrinks on the intro, as a window is maximised or
  // put back: the next screen is laid out for the page's size as it is then.
  for (const size of [{ width: W + 200, height: H + 100 }, { width: W - 80, height: H - 10 }]) {
    test(`after the page becomes ${size.width} x ${size.height}, Enter lays the table out for it`, async () => {
      const tab = await run.browser.newTab(viewport);
      try {
        await open(tab, url());
        await tab.resize(size.width, size.height);
        await tab.waitFor(([w, h]) => { const c = document.querySelector('canvas'); return c.width === w && c.height === h; },
                          [size.width, size.height]);
        await tab.press('Enter');
        const image = await tab.screenshot();
        assert.deepEqual([image.width, image.height], [size.width, size.height]);
        const face = await faceOf(tab);
        await checkLattice(image, face);
        checkPictures(image, await readTable(tab, image, face));
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    });
  }

  // The window moves to a monitor of another scale on the intro (WebKitGTK
  // has one scale for the whole browser).
  if (run.engine.fractionalRatio) {
    test('after devicePixelRatio becomes 2, Enter draws the table at ratio 2', async () => {
      const tab = await run.browser.newTab(viewport);
      try {
        await open(tab, url());
        await tab.setRatio(2);
        await tab.press('Enter');
        const image = await tab.screenshot();
        assert.deepEqual([image.width, image.height], [2 * W, 2 * H]);
        const face = await faceOf(tab);
        const line = (at) => ({ start: 2 * (at - 1), end: 2 * (at + 1) });
        const { columns } = lattice(image);
        assert.deepEqual(columns, latticeLines(W, cellSide(face), line),
          'the columns, in device pixels of ratio 2');
        const left = bounds(image, notBlack, { left: 0, top: 400, right: columns[0].start - 4, bottom: image.height });
        assert.deepEqual([left.right - left.left, left.bottom - left.top], [2 * SIDE, 2 * SIDE], 'the left picture');
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    });
  }
});

// A window that has been somewhere before is one that no engine lets a page
// close.
for (const language of LANGUAGES) {
  inEachEngine((run) => {
    test(`Escape in a window the page may not close: one line in ${language.name}, and Enter plays again`, async () => {
      const tab = await run.browser.newTab(viewport);
      try {
        await tab.goto(`${run.site.url}DejaVuSansMono-LICENSE.txt`);
        await open(tab, run.site.url);
        await tab.press('Enter');
        await tab.press('Escape');
        await checkEnded(tab, language);
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    });
  }, { language: language.code });
}

// At devicePixelRatio 2 the layout is the one of ratio 1, each length twice as
// long: the canvas holds every device pixel, the lattice's 2-pixel lines are
// 4 device pixels wide where ratio 1 has them, doubled, and the pictures are
// their files enlarged square by square.
inEachEngine((run) => {
  test('at devicePixelRatio 2 every line and picture is that of ratio 1, doubled', async () => {
    const tab = await run.browser.newTab(viewport);
    try {
      await open(tab, run.site.url);
      const size = await tab.evaluate(() => {
        const c = document.querySelector('canvas');
        return [c.width, c.height, c.clientWidth, c.clientHeight, devicePixelRatio];
      });
      assert.deepEqual(size, [2 * W, 2 * H, W, H, 2]);
      await tab.press('Enter');
      const image = await tab.screenshot();
      assert.deepEqual([image.width, image.height], [2 * W, 2 * H]);
      const face = await faceOf(tab);
      const cell = cellSide(face);
      const line = (at) => ({ start: 2 * (at - 1), end: 2 * (at + 1) });
      const { columns, rows } = lattice(image);
      assert.deepEqual(columns, latticeLines(W, cell, line), 'the columns');
      assert.deepEqual(rows, latticeLines(H, cell, line), 'the rows');
      const table = await readTable(tab, image, face, 2);
      // The pictures where ratio 1 has them, doubled, each of their pixels a
      // square of 2 x 2.
      const pictures = {
        left: bounds(image, notBlack, { left: 0, top: 260, right: table.left - 4, bottom: 2 * H }),
        right: bounds(image, notBlack, { left: table.right + 4, top: 260, right: 2 * W, bottom: 2 * H }),
        bottom: bounds(image, notBlack, { left: 0, top: table.bottom + 4, right: 2 * W, bottom: 2 * H }),
      };
      const files = { left: 'teleporter_red.gif', bottom: 'teleporter_green.gif', right: 'teleporter_blue.gif' };
      for (const [place, file] of Object.entries(files)) {
        const box = pictures[place];
        assert.deepEqual([box.right - box.left, box.bottom - box.top], [252, 252], `the ${place} picture's size`);
        const [width, data] = await tab.evaluate(async (name) => {
          const bitmap = await createImageBitmap(await (await fetch(name)).blob());
          const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
          ctx.drawImage(bitmap, 0, 0);
          return [bitmap.width, Array.from(ctx.getImageData(0, 0, bitmap.width, bitmap.height).data)];
        }, file);
        let differing = 0;
        for (let y = 0; y < 252; ++y) {
          for (let x = 0; x < 252; ++x) {
            const i = ((y >> 1) * width + (x >> 1)) * 4;
            const j = ((box.top + y) * image.width + box.left + x) * 4;
            if (image.data[j] !== data[i] || image.data[j + 1] !== data[i + 1] || image.data[j + 2] !== data[i + 2]) {
              ++differing;
            }
          }
        }
        assert.equal(differing, 0, `the ${place} picture is ${file} enlarged square by square`);
      }
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
    }
  });

  // A page whose logical size at ratio 2 is smaller than the layout needs
  // (1280 x 720 CSS pixels: the instructions would run into the table and the
  // bottom picture over its last row): the scale is lowered until the layout
  // fits, and the whole table stands on the page, every picture beside it
  // and clickable.
  test('at devicePixelRatio 2 on a page too small for the layout at 2, the table stands whole', async () => {
    const small = { width: W, height: 720 };
    const tab = await run.browser.newTab(small);
    try {
      await open(tab, run.site.url);
      await tab.press('Enter');
      const image = await tab.screenshot();
      assert.deepEqual([image.width, image.height], [2 * small.width, 2 * small.height]);
      const { columns, rows } = lattice(image);
      assert.equal(columns.length, 11, 'eleven columns');
      assert.equal(rows.length, 11, 'eleven rows');
      const grid = { left: columns[0].start, right: columns[10].end, top: rows[0].start, bottom: rows[10].end };
      const face = await faceOf(tab);
      const side = 10 * cellSide(face) + 2;
      const across = grid.right - grid.left;
      assert.ok(across < 2 * side && across >= side, `the table ${across} device pixels wide: between scale 1 and 2`);
      // Above the table, the five instructions, each whole on the page.
      const bands = inkRows(image, { left: 0, top: 0, right: image.width, bottom: grid.top });
      assert.equal(bands.length, 5, 'five instructions above the table');
      for (const band of bands) {
        const ink = bounds(image, notBlack, { left: 0, top: band.start, right: image.width, bottom: band.end });
        assert.ok(ink.left > 0 && ink.right < image.width, `an instruction cut at ${ink.left}..${ink.right}`);
      }
      // Beside and below it, each picture a whole square of its own, the
      // three of one size: none lies over the table or past the page's edge.
      const pictures = [
        bounds(image, notBlack, { left: 0, top: grid.top, right: grid.left, bottom: image.height }),
        bounds(image, notBlack, { left: 0, top: grid.bottom, right: image.width, bottom: image.height }),
        bounds(image, notBlack, { left: grid.right, top: grid.top, right: image.width, bottom: image.height }),
      ];
      const sides = pictures.map((p) => [p.right - p.left, p.bottom - p.top]);
      assert.ok(sides.every(([w, h]) => w === sides[0][0] && h === sides[0][0]), `the pictures ${JSON.stringify(sides)}`);
      assert.ok(sides[0][0] > SIDE && sides[0][0] < 2 * SIDE, `the pictures ${sides[0][0]} device pixels wide`);
      // Where they are seen, they are clicked: the three reveal.
      for (const p of pictures) await tab.click((p.left + p.right) / 4, (p.top + p.bottom) / 4);
      assert.equal(lattice(await tab.screenshot()).columns.length, 2, 'the reveal: the frame alone');
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
    }
  });
}, { ratio: 2 });

// At a fractional devicePixelRatio every length is rounded by itself, so that
// equal lengths stay equal: every line of the lattice is as wide as every
// other, where its corner rounds to, and every picture is its side times the
// ratio, rounded. (WebKitGTK takes whole scales only.)
const R = 1.25;
inEachEngine((run) => {
  if (!run.engine.fractionalRatio) return;
  test('at devicePixelRatio 1.25 every line of the lattice is 3 device pixels wide and every picture 158', async () => {
    const tab = await run.browser.newTab(viewport);
    try {
      await open(tab, run.site.url);
      await tab.press('Enter');
      const image = await tab.screenshot();
      assert.deepEqual([image.width, image.height], [R * W, R * H]);
      const face = await faceOf(tab);
      const cell = cellSide(face);
      const nearest = (v) => Math.floor(v + 0.5);
      const line = (at) => ({ start: nearest((at - 1) * R), end: nearest((at - 1) * R) + nearest(2 * R) });
      const { columns, rows } = lattice(image);
      assert.deepEqual(columns, latticeLines(W, cell, line), 'the columns');
      assert.deepEqual(rows, latticeLines(H, cell, line), 'the rows');
      const left = bounds(image, notBlack, { left: 0, top: 200, right: columns[0].start - 2, bottom: image.height });
      assert.deepEqual([left.left, left.top, left.right - left.left, left.bottom - left.top],
                       [nearest(16 * R), nearest(half(H - SIDE) * R), nearest(SIDE * R), nearest(SIDE * R)], 'the left picture');
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
    }
  });
}, { ratio: R });
