// The site as an app: a second visit plays with the network gone, the
// manifest and its icons make it installable, and a face that cannot be had
// stops the page with one line instead of a trick in the wrong face.
// SITE_DIR names the built site (scripts/web-build.sh).
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launch, launchProfile } from './browser.mjs';
import { bounds, inkRows, same, shot } from './screen.mjs';
import { serve } from './static_server.mjs';
import { H, W, open, playRound } from './trick.mjs';

const viewport = { width: W, height: H };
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

// Resolves once the service worker of `page` is active: it has the site.
const kept = (page) => page.evaluate(async () => (await navigator.serviceWorker.ready).active.scriptURL);

test('a second visit plays a whole round with the network gone', async () => {
  // A server of its own, to be stopped.
  const own = await serve(process.env.SITE_DIR);
  const context = await browser.newContext({ viewport });
  const page = await open(context, own.url);
  assert.equal(await kept(page), `${own.url}sw.js`);
  // What the worker keeps is the whole site, every file of it but its own
  // script, which the browser keeps itself.
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith('mindpeek-')));
    return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
  });
  assert.deepEqual(cached.sort(), ['', ...readdirSync(process.env.SITE_DIR).filter((f) => f !== 'sw.js')].sort());
  await own.close();
  await context.setOffline(true);
  page.errors = [];
  await page.reload();
  await page.waitForFunction(() => performance.getEntriesByName('mindpeek:first-screen').length);
  await playRound(page, shot);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// A new build on an ordinary server, whose files the browser keeps for an
// hour: the service worker of the new build keeps the new build's files, not
// the copies of the old one that the browser's own cache still holds, and once
// no page of the old build is open a page runs the new build alone.
test('a new build is kept whole, whatever the browser still holds of the old one', async () => {
  const work = mkdtempSync(join(tmpdir(), 'mindpeek-builds-'));
  const live = join(work, 'live');
  const own = await serve(live, 0, { cacheControl: 'max-age=3600' });
  try {
    cpSync(process.env.SITE_DIR, live, { recursive: true });
    const context = await browser.newContext({ viewport });
    const old = await open(context, own.url);
    await kept(old);
    const oldCache = await old.evaluate(async () => (await caches.keys()).find((n) => n.startsWith('mindpeek-')));

    // The next build: another page and another service worker.
    const MARK = '<!-- the next build -->';
    const page = readFileSync(join(live, 'index.html'), 'utf8');
    writeFileSync(join(live, 'index.html'), page.replace('</title>', `</title>${MARK}`));
    const worker = readFileSync(join(live, 'sw.js'), 'utf8');
    assert.match(worker, new RegExp(oldCache));
    writeFileSync(join(live, 'sw.js'), worker.replace(oldCache, 'mindpeek-next'));

    const keptPage = await old.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const next = registration.installing ?? registration.waiting;
      if (next.state !== 'installed') {
        await new Promise((done) => next.addEventListener('statechange', () => {
          if (next.state === 'installed' || next.state === 'activated') done();
        }));
      }
      return (await (await caches.open('mindpeek-next')).match('index.html')).text();
    });
    assert.ok(keptPage.includes(MARK), "the new build's page is kept, not the old one's");

    await old.close();
    const fresh = await open(context, own.url);
    assert.ok((await fresh.content()).includes(MARK), 'a new page runs the new build');
    assert.deepEqual(await fresh.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('mindpeek-'))),
                     ['mindpeek-next'], 'the old build is gone');
    assert.deepEqual([...old.errors, ...fresh.errors], []);
    await context.close();
  } finally {
    await own.close();
    rmSync(work, { recursive: true, force: true });
  }
});

// The icon shows the red teleporter picture enlarged by the largest whole
// factor that fits, centred, on a transparent square.
async function checkIcon(page, icon) {
  const [icons, picture] = await page.evaluate(async (urls) => {
    const read = async (url) => {
      const bitmap = await createImageBitmap(await (await fetch(url)).blob());
      const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, height: bitmap.height,
               data: Array.from(ctx.getImageData(0, 0, bitmap.width, bitmap.height).data) };
    };
    return Promise.all(urls.map(read));
  }, [new URL(icon.src, site.url).href, new URL('teleporter_red.gif', site.url).href]);
  const size = Number(icon.sizes.split('x')[0]);
  assert.deepEqual([icons.width, icons.height], [size, size], `${icon.src} is ${icon.sizes}`);
  const factor = Math.floor(size / picture.width);
  const offset = (size - factor * picture.width) / 2;
  let wrong = 0;
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const px = Math.floor((x - offset) / factor), py = Math.floor((y - offset) / factor);
      const inside = x >= offset && y >= offset && px < picture.width && py < picture.height;
      const got = icons.data.slice((y * size + x) * 4, (y * size + x) * 4 + 4);
      const want = inside ? picture.data.slice((py * picture.width + px) * 4, (py * picture.width + px) * 4 + 4)
                          : [0, 0, 0, 0];
      if (inside ? !same(Buffer.from(got), Buffer.from(want)) : got[3] !== 0) ++wrong;
    }
  }
  assert.equal(wrong, 0, `${icon.src}: the red teleporter, ${factor} x, centred`);
}

test('the manifest names the app and its icons, and Chromium finds the page installable', async () => {
  // Installing is for a browser profile of one's own, not a private context.
  const profile = mkdtempSync(join(tmpdir(), 'mindpeek-profile-'));
  const context = await launchProfile(profile, { viewport });
  try {
    const page = await open(context, site.url);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      return { theme: document.querySelector('meta[name=theme-color]').content,
               manifest: await (await fetch(link.href)).json() };
    });
    assert.equal(manifest.theme, '#000000');
    const { name, display, background_color: background, theme_color: theme, icons } = manifest.manifest;
    assert.deepEqual({ name, display, background, theme }, {
      name: 'Mindpeek', display: 'fullscreen', background: '#000000', theme: '#000000',
    });
    assert.deepEqual(icons.map((i) => [i.sizes, i.type]), [['192x192', 'image/png'], ['512x512', 'image/png']]);
    for (const icon of icons) await checkIcon(page, icon);
    await kept(page);
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, [], 'the manifest parses');
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, [], 'installable');
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
});

// Without its face the page shows one line where the canvas was, says the
// same in the console, and plays nothing: a key does not bring the trick up,
// nor does the face arriving after all. `route` may hold a request back in
// `held`, to be answered with the real face once the line is up.
const faceFaults = [
  { name: 'the face file cannot be fetched', route: (route) => route.abort(), why: /: .+/ },
  { name: 'the face file arrives too late', route: (route, held) => { held.push(route); },
    why: /: not loaded within 3 s$/ },
  {
    name: 'the face file is a proportional face',
    route: async (route) => route.fulfill({ contentType: 'font/ttf',
                                            body: await readFile('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf') }),
    why: /: it does not draw as one monospaced face$/,
  },
];
for (const fault of faceFaults) {
  test(`one line and no trick when ${fault.name}`, async () => {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const errors = [], lines = [];
    page.on('pageerror', (e) => errors.push(e));
    page.on('console', (m) => { if (m.type() === 'error' && m.text().startsWith('mindpeek:')) lines.push(m.text()); });
    const held = [];
    await page.route('**/DejaVuSansMono.woff2', (route) => fault.route(route, held));
    // A face that never arrives holds the page's load event back too.
    await page.goto(site.url, { waitUntil: 'commit' });
    const note = await page.waitForSelector('body > p', { timeout: 10000 });
    const text = await note.textContent();
    assert.match(text, /^mindpeek: cannot load the font DejaVuSansMono\.woff2/);
    assert.match(text, fault.why);
    assert.deepEqual(lines, [text], 'the same one line in the console');
    const face = join(process.env.SITE_DIR, 'DejaVuSansMono.woff2');
    await Promise.all(held.map((route) => route.fulfill({ path: face, contentType: 'font/woff2' })));
    if (held.length) await page.evaluate(() => document.fonts.ready);
    assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 0, 'no canvas');
    const image = await shot(page);
    assert.equal(inkRows(image, { left: 0, top: 0, right: W, bottom: H }).length, 1, 'one line of text');
    await page.keyboard.press('Enter');
    assert.ok(same((await shot(page)).data, image.data), 'Enter brings up no table');
    assert.equal(bounds(image, (c) => c[0] > 0, { left: 0, top: H / 4, right: W, bottom: H }), null,
                 'nothing below the line');
    assert.deepEqual(errors, []);
    await context.close();
  });
}
