// The page's face on machines with other fonts: it draws in the copy of
// DejaVu Sans Mono that comes with the site, or in the machine's own Lucida
// Console where that really is monospaced with Cyrillic, never in whatever
// the browser's fallback chain offers; and on each machine a whole round
// stands where the page's own measurements put it.
// SITE_DIR names the built site, MINDPEEK_FACE_CHARACTERS the list of
// characters its face was cut to, MINDPEEK_FONT_PACKAGES the unpacked font
// packages (all from scripts/web-test.sh).
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { engines } from './engines.mjs';
import { fontSetups } from './fonts.mjs';
import { serve } from './static_server.mjs';
import { px } from './screen.mjs';
import { INTRO, faceOf, open, playRound, viewport } from './trick.mjs';

const BUNDLED = '"Mindpeek DejaVu Sans Mono"';
const LUCIDA = `"Lucida Console", ${BUNDLED}`;
const FACE_FILE = 'DejaVuSansMono.woff2';

// The set-ups are made before the tests are declared: node's runner needs
// the list of tests up front.
const work = mkdtempSync(join(tmpdir(), 'mindpeek-fonts-'));
const setups = fontSetups(work, process.env.MINDPEEK_FONT_PACKAGES);

let site;
before(async () => {
  assert.ok(process.env.SITE_DIR, 'SITE_DIR must name the built site');
  site = await serve(process.env.SITE_DIR);
});
after(async () => {
  await site?.close();
  rmSync(work, { recursive: true, force: true });
});

// `texts` at `points` in the CSS font family `family`, as the engine's own
// canvas measures them.
const canvasMeasure = (tab, points, texts, family) => tab.evaluate(({ size, family, texts }) => {
  const ctx = document.createElement('canvas').getContext('2d');
  ctx.font = `${size}px ${family}`;
  const m = ctx.measureText('A');
  return { height: m.fontBoundingBoxAscent + m.fontBoundingBoxDescent, widths: texts.map((t) => ctx.measureText(t).width) };
}, { size: px(points), family, texts });

// The page's face measures as `reference` does: the site's face file loaded
// afresh under a name of the test's own, or the machine's Lucida Console.
async function checkMeasuresAs(tab, face, reference) {
  if (reference === FACE_FILE) {
    await tab.evaluate(async (file) => {
      const face = new FontFace('Reference Face', `url(${file})`);
      document.fonts.add(face);
      await face.load();
    }, FACE_FILE);
    reference = '"Reference Face"';
  }
  for (const points of [8.25, 14, 24, 72]) {
    const texts = [...INTRO, 'A', '00', 'Ж'];
    assert.deepEqual(await canvasMeasure(tab, points, texts, face), await canvasMeasure(tab, points, texts, reference),
                     `${face} at ${points} points measures as ${reference}`);
  }
}

describe('in each engine', { concurrency: true }, () => {
  for (const engine of engines()) {
    describe(engine.name, { concurrency: 1 }, () => {
      for (const setup of setups) {
        test(`the face and a whole round on ${setup.name}`, async () => {
          const browser = await engine.launch({ fontconfig: setup.fontconfig });
          try {
            const tab = await browser.newTab(viewport);
            await open(tab, site.url);
            const { family } = await faceOf(tab);
            // This machine as it is may have a Lucida Console of its own.
            const lucida = setup.lucida ?? family === LUCIDA;
            assert.equal(family, lucida ? LUCIDA : BUNDLED, 'the face the page chose');
            await checkMeasuresAs(tab, family, lucida ? '"Lucida Console"' : FACE_FILE);
            await playRound(tab);
            assert.deepEqual(tab.errors, []);
            await tab.close();
          } finally {
            await browser.close();
          }
        });
      }
// Every character the face holds has one advance, and is the face's own: a
// missing glyph would be drawn by a fallback, and the serif and sans-serif
// fallbacks give it other widths.
      test('the face is one advance for Latin, digits and Cyrillic, and its licence lies beside it', async () => {
        const list = readFileSync(process.env.MINDPEEK_FACE_CHARACTERS, 'utf8');
        const characters = [];
        for (const [, first, last] of list.replace(/#.*/g, '').matchAll(/U\+([0-9A-F]+)(?:-([0-9A-F]+))?/gi)) {
          for (let c = parseInt(first, 16); c <= parseInt(last ?? first, 16); ++c) characters.push(String.fromCodePoint(c));
        }
        assert.ok(characters.includes('Ж') && characters.includes('W') && characters.includes('0'));
        const browser = await engine.launch();
        try {
          const tab = await browser.newTab(viewport);
          await tab.goto(`${site.url}DejaVuSansMono-LICENSE.txt`);
          const widths = await tab.evaluate(async ({ file, characters }) => {
            const face = new FontFace('Under Test', `url(${file})`);
            document.fonts.add(face);
            await face.load();
            const ctx = document.createElement('canvas').getContext('2d');
            const width = (family, c) => {
              ctx.font = `100px ${family}`;
              return ctx.measureText(c).width;
            };
            return characters.map((c) => [c, width('"Under Test", serif', c), width('"Under Test", sans-serif', c)]);
          }, { file: `${site.url}${FACE_FILE}`, characters });
          const advance = widths.find(([c]) => c === '0')[1];
          const odd = widths.filter(([, serif, sans]) => serif !== advance || sans !== advance);
          assert.deepEqual(odd, [], `every character ${advance} px wide at 100 px`);
          assert.match(await tab.evaluate(() => document.body.textContent), /Bitstream Vera/, 'the licence of the face');
          await tab.close();
        } finally {
          await browser.close();
        }
      });
    });
  }
});
