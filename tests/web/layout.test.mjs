// One layout in every engine: at devicePixelRatio 1 and 2, every text's ink
// box, every line of the grid and every picture's box on the intro, the table
// and the reveal stands in Firefox and WebKit where it stands in Chromium,
// to within one device pixel. The table is drawn anew for every load, so its
// cells are compared number by number (each number is in every table) and
// letter by letter where both tables hold the letter, each against its cell.
// SITE_DIR names the built site; with LAYOUT_REPORT set, the boxes found are
// printed too.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { engines } from './engines.mjs';
import { bounds, inkRows, lattice, readTable } from './screen.mjs';
import { serve } from './static_server.mjs';
import { SIDE, centre, faceOf, open, viewport } from './trick.mjs';

const isInk = (c) => Math.max(...c) >= 128;
const lit = (c) => c[0] > 0 || c[1] > 0 || c[2] > 0;

// The ink box of each line of text in `box`, top to bottom.
function lines(image, box) {
  return inkRows(image, box).map((band) => bounds(image, isInk, { ...box, top: band.start, bottom: band.end }));
}

// Every box of one engine's round, by name, in device pixels.
async function layoutOf(tab, ratio) {
  const boxes = {};
  const face = await faceOf(tab);
  const intro = await tab.screenshot();
  const wide = { left: 0, right: intro.width };
  boxes['credit line'] = bounds(intro, lit, { left: 0, top: 0, right: intro.width / 2, bottom: 30 * ratio });
  lines(intro, { ...wide, top: 30 * ratio, bottom: intro.height }).forEach((b, k) => { boxes[`intro line ${k + 1}`] = b; });

  await tab.press('Enter');
  const table = await tab.screenshot();
  const grid = lattice(table);
  lines(table, { ...wide, top: 0, bottom: grid.rows[0].start }).forEach((b, k) => { boxes[`instruction ${k + 1}`] = b; });
  grid.columns.forEach((c, k) => { boxes[`grid column ${k}`] = { left: c.start, right: c.end }; });
  grid.rows.forEach((r, k) => { boxes[`grid row ${k}`] = { top: r.start, bottom: r.end }; });
  const read = await readTable(tab, table, face, ratio);
  const relative = (ink, cell) => ({ left: ink.left - cell.left, right: ink.right - cell.left, top: ink.top - cell.top,
                                     bottom: ink.bottom - cell.top });
  const letters = {};
  for (const cell of read.cells) {
    boxes[`number ${String(cell.number).padStart(2, '0')} in its cell`] = relative(cell.numberInk, cell.box);
    letters[`letter ${cell.symbol} in its cell`] ??= relative(cell.symbolInk, cell.box);
  }
  const below = 140 * ratio;
  const pictures = {
    left: bounds(table, lit, { left: 0, top: below, right: read.left - 2 * ratio, bottom: table.height }),
    bottom: bounds(table, lit, { left: 0, top: read.bottom + 2 * ratio, right: table.width, bottom: table.height }),
    right: bounds(table, lit, { left: read.right + 2 * ratio, top: below, right: table.width, bottom: table.height }),
  };
  for (const [place, box] of Object.entries(pictures)) boxes[`${place} picture`] = box;

  for (const place of ['left', 'bottom', 'right']) {
    const { x, y } = centre({ left: pictures[place].left / ratio, top: pictures[place].top / ratio });
    await tab.click(x, y);
  }
  const reveal = await tab.screenshot();
  const frame = lattice(reveal);
  boxes['frame'] = { left: frame.columns[0].start, right: frame.columns[1].end, top: frame.rows[0].start,
                     bottom: frame.rows[1].end };
  lines(reveal, { ...wide, top: frame.rows[1].end, bottom: reveal.height })
    .forEach((b, k) => { boxes[`closing line ${k + 1}`] = b; });
  return { boxes, letters };
}

for (const ratio of [1, 2]) {
  test(`at devicePixelRatio ${ratio} every text, line and picture stands where Chromium puts it`, async (t) => {
    const chosen = engines();
    if (!chosen.some((e) => e.name === 'Chromium') || chosen.length < 2) {
      t.skip('needs Chromium and another engine');
      return;
    }
    const site = await serve(process.env.SITE_DIR);
    try {
      const layouts = Object.fromEntries(await Promise.all(chosen.map(async (engine) => {
        const browser = await engine.launch({ ratio });
        try {
          const tab = await browser.newTab(viewport);
          await open(tab, site.url);
          const layout = await layoutOf(tab, ratio);
          await tab.close();
          return [engine.name, layout];
        } finally {
          await browser.close();
        }
      })));
      const reference = layouts.Chromium;
      assert.equal(Object.keys(reference.boxes).filter((n) => n.startsWith('intro line')).length, 4);
      assert.equal(Object.keys(reference.boxes).filter((n) => n.startsWith('instruction')).length, 5);
      assert.equal(Object.keys(reference.boxes).filter((n) => n.startsWith('closing line')).length, 3);
      for (const [place, box] of Object.entries(reference.boxes).filter(([n]) => n.endsWith('picture'))) {
        assert.deepEqual([box.right - box.left, box.bottom - box.top], [SIDE * ratio, SIDE * ratio], `${place}'s size`);
      }
      const off = [];
      for (const [name, layout] of Object.entries(layouts)) {
        if (name === 'Chromium') continue;
        const compare = (what, mine, theirs) => {
          if (!theirs) return;
          for (const edge of Object.keys(theirs)) {
            if (!mine || Math.abs(mine[edge] - theirs[edge]) > 1) {
              off.push(`${name}: ${what} ${edge} ${mine?.[edge]} where Chromium has ${theirs[edge]}`);
            }
          }
        };
        assert.deepEqual(Object.keys(layout.boxes).sort(), Object.keys(reference.boxes).sort(), `${name}: the same boxes`);
        for (const [what, box] of Object.entries(reference.boxes)) compare(what, layout.boxes[what], box);
        for (const [what, box] of Object.entries(reference.letters)) {
          if (layout.letters[what]) compare(what, layout.letters[what], box);
        }
      }
      if (process.env.LAYOUT_REPORT) {
        for (const [what, box] of Object.entries(reference.boxes)) {
          if (what.includes('in its cell')) continue;
          const row = Object.entries(layouts).map(([name, l]) => `${name} ${JSON.stringify(l.boxes[what])}`);
          console.log(`ratio ${ratio} ${what}: ${row.join('; ')}`);
        }
      }
      assert.deepEqual(off, [], 'within one device pixel of Chromium');
    } finally {
      await site.close();
    }
  });
}

