// The site as an app, in each engine: a first visit fetches each file once, a
// second visit plays with the network gone, a new build is kept whole, the
// manifest and its icons make it installable (where the engine can say so),
// and every file the page cannot have as the build made it stops the page
// with one line instead of a black or broken trick.
// SITE_DIR names the built site (scripts/web-build.sh).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { inEachEngine } from './browser.mjs';
import { LANGUAGES } from './languages.mjs';
import { bounds, inkRows, same } from './screen.mjs';
import { serve } from './static_server.mjs';
import { H, W, firstScreen, open, playRound, ready, viewport } from './trick.mjs';

const siteFile = (name) => readFileSync(join(process.env.SITE_DIR, name));
const siteFiles = () => readdirSync(process.env.SITE_DIR);
const sha256 = (data) => createHash('sha256').update(data).digest('hex');

// Resolves once the service worker of the page is active: it has the site.
const kept = (tab) => tab.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  const worker = registration.active;
  if (worker.state !== 'activated') {
    await new Promise((done) => worker.addEventListener('statechange', () => worker.state === 'activated' && done()));
  }
  return worker.scriptURL;
});

// What the worker keeps: file name and SHA-256 of each entry of its cache.
const keptFiles = (tab) => tab.evaluate(async () => {
  const name = (await caches.keys()).find((n) => n.startsWith('mindpeek-') && n !== 'mindpeek-handed');
  const cache = await caches.open(name);
  const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('');
  return Promise.all((await cache.keys()).map(async (request) => [
    new URL(request.url).pathname.slice(1),
    hex(await crypto.subtle.digest('SHA-256', await (await cache.match(request)).arrayBuffer())),
  ]));
});

// The page stopped with one line, `pattern`, and no trick: no canvas, one
// line of text on the page, the same line in the console (where the engine
// hands its console out), and Enter brings up nothing.
async function checkStopped(tab, pattern) {
  const text = await tab.waitFor(() => !document.querySelector('canvas') && document.querySelector('body > p')?.textContent.startsWith('mindpeek:') && document.querySelector('body > p').textContent,
                                 undefined, { timeout: 20000 });
  assert.match(text, pattern);
  assert.match(text, /^mindpeek: /);
  if (tab.readsConsole) assert.deepEqual(tab.lines, [text], 'the same one line in the console');
  const image = await tab.screenshot();
  assert.equal(inkRows(image, { left: 0, top: 0, right: image.width, bottom: image.height }).length, 1,
               'one line of text');
  assert.equal(bounds(image, (c) => c[0] > 0, { left: 0, top: H / 4, right: W, bottom: H }), null, 'nothing below it');
  await tab.press('Enter');
  assert.ok(same((await tab.screenshot()).data, image.data), 'Enter brings up no table');
  assert.equal(await tab.evaluate(() => document.querySelectorAll('canvas').length), 0, 'no canvas');
  assert.deepEqual(tab.errors, []);
  return text;
}

const GARBAGE = Buffer.from('this is not a picture at all');
const wasm = () => siteFile('mindpeek.wasm');
// The module with four bytes in its code changed: each of them inverted, so
// that they differ from the build's whatever the build has there (zeros
// written over zeros would leave it whole).
const damagedWasm = () => Buffer.from(wasm()).map((byte, at) => (at >= 5000 && at < 5004 ? byte ^ 0xff : byte));

// Files the page cannot have as the build made them, each answered so by
// the server, with the line the page must stop with in each language that
// the row is read in.
const faults = [
  { name: 'the face file cannot be fetched', fault: { 'DejaVuSansMono.woff2': { drop: true } },
    lines: { 'en-US': /^mindpeek: cannot load the font DejaVuSansMono\.woff2: .+/,
             'ru-RU': /^mindpeek: не удаётся загрузить шрифт DejaVuSansMono\.woff2: .+/ } },
  { name: 'the face file arrives too late', fault: { 'DejaVuSansMono.woff2': { hold: true } },
    lines: { 'en-US': /^mindpeek: cannot load the font DejaVuSansMono\.woff2: not loaded within 3 s$/,
             'ru-RU': /^mindpeek: не удаётся загрузить шрифт DejaVuSansMono\.woff2: не загружен за 3 с$/ } },
  { name: 'the face file is a proportional face',
    fault: { 'DejaVuSansMono.woff2': { body: readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf') } },
    lines: { 'en-US': /^mindpeek: cannot load the font DejaVuSansMono\.woff2: it does not draw as one monospaced face$/,
             'ru-RU': /^mindpeek: не удаётся загрузить шрифт DejaVuSansMono\.woff2: он не рисует буквы одним моноширинным шрифтом$/ } },
  { name: 'the module is missing', fault: { 'mindpeek.wasm': { status: 404 } },
    lines: { 'en-US': /^mindpeek: cannot load mindpeek\.wasm: the server answered 404$/,
             'ru-RU': /^mindpeek: не удаётся загрузить mindpeek\.wasm: сервер ответил 404$/ } },
  { name: 'the module is empty', fault: { 'mindpeek.wasm': { body: Buffer.alloc(0) } },
    lines: { 'en-US': /^mindpeek: cannot load mindpeek\.wasm: 0 bytes where the build has \d+$/,
             'ru-RU': /^mindpeek: не удаётся загрузить mindpeek\.wasm: получено байт: 0, а в сборке их \d+$/ } },
  { name: 'the module is cut short', fault: { 'mindpeek.wasm': { body: wasm().subarray(0, 1000) } },
    lines: { 'en-US': /^mindpeek: cannot load mindpeek\.wasm: 1000 bytes where the build has \d+$/,
             'ru-RU': /^mindpeek: не удаётся загрузить mindpeek\.wasm: получено байт: 1000, а в сборке их \d+$/ } },
  { name: 'the module is damaged', fault: { 'mindpeek.wasm': { body: damagedWasm() } },
    lines: { 'en-US': /^mindpeek: cannot load mindpeek\.wasm: its bytes are not the build's$/,
             'ru-RU': /^mindpeek: не удаётся загрузить mindpeek\.wasm: его байты не совпадают с байтами сборки$/ } },
  // Its limit is read in Russian from the face's row.
  { name: 'the module stalls after 1,000 bytes', fault: { 'mindpeek.wasm': { stallAfter: 1000 } },
    lines: { 'en-US': /^mindpeek: cannot load mindpeek\.wasm: not loaded within 10 s$/ } },
  { name: 'a picture is missing', fault: { 'teleporter_green.gif': { status: 404 } },
    lines: { 'en-US': /^mindpeek: cannot load the picture teleporter_green\.gif: the server answered 404$/,
             'ru-RU': /^mindpeek: не удаётся загрузить картинку teleporter_green\.gif: сервер ответил 404$/ } },
  { name: 'the pictures are garbage',
    fault: { 'teleporter_red.gif': { body: GARBAGE }, 'teleporter_green.gif': { body: GARBAGE },
             'teleporter_blue.gif': { body: GARBAGE } },
    lines: { 'en-US': /^mindpeek: cannot load the picture teleporter_(red|green|blue)\.gif: it is not a picture$/,
             'ru-RU': /^mindpeek: не удаётся загрузить картинку teleporter_(red|green|blue)\.gif: это не картинка$/ } },
];

inEachEngine((run) => {
  test('a first visit fetches each file of the site once, and a second plays with the network gone', async () => {
    // A server of its own, to be stopped.
    const own = await serve(process.env.SITE_DIR);
    const tab = await run.browser.newTab(viewport);
    try {
      await open(tab, own.url);
      assert.equal(await kept(tab), `${own.url}sw.js`);
      // The worker keeps every file of the site but its own script, which the
      // browser keeps itself, each as the build made it.
      const files = siteFiles().filter((f) => f !== 'sw.js');
      assert.deepEqual(Object.fromEntries(await keptFiles(tab)),
                       Object.fromEntries(files.map((f) => [f, sha256(siteFile(f))])));
      // Each was fetched once: the page's own requests and the worker's
      // together, the page's folder and its index.html being one file.
      const counts = {};
      for (const { path } of own.requests) {
        const file = path === '/' ? 'index.html' : path.slice(1);
        counts[file] = (counts[file] ?? 0) + 1;
      }
      assert.deepEqual(counts, Object.fromEntries([...files, 'sw.js'].map((f) => [f, 1])), 'requests by file');
      const site = [...files, 'sw.js'].reduce((n, f) => n + siteFile(f).length, 0);
      const fetched = own.requests.reduce((n, r) => n + r.bytes, 0);
      assert.ok(fetched <= 1.1 * site, `${fetched} bytes fetched for a site of ${site}`);

      await own.close();
      await tab.reload();
      await ready(tab);
      await playRound(tab);
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
      await own.close();
    }
  });

  test('a copy damaged in the offline cache is never served, and is fetched again', async () => {
    const own = await serve(process.env.SITE_DIR);
    const tab = await run.browser.newTab(viewport);
    try {
      await open(tab, own.url);
      await kept(tab);
      await tab.evaluate(async () => {
        const name = (await caches.keys()).find((n) => n.startsWith('mindpeek-') && n !== 'mindpeek-handed');
        const cache = await caches.open(name);
        const bytes = new Uint8Array(await (await cache.match('mindpeek.wasm')).arrayBuffer());
        for (let at = 5000; at < 5004; ++at) bytes[at] ^= 0xff;  // unlike the build's, whatever it has
        await cache.put('mindpeek.wasm', new Response(bytes, { headers: { 'Content-Type': 'application/wasm' } }));
      });
      const before = own.requests.length;
      await tab.reload();
      await ready(tab);
      await playRound(tab);
      // (The browser may also look for a new service worker as it reloads.)
      assert.deepEqual(own.requests.slice(before).map((r) => r.path).filter((p) => p !== '/sw.js'), ['/mindpeek.wasm'],
                       'fetched again, alone');
      assert.equal(Object.fromEntries(await keptFiles(tab))['mindpeek.wasm'], sha256(wasm()), 'the cache is mended');
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
      await own.close();
    }
  });

  // A new build on an ordinary server, whose files the browser keeps for an
  // hour: the service worker of the new build keeps the new build's files,
  // not the copies of the old one that the browser's own cache still holds,
  // and once no page of the old build is open a page runs the new build alone.
  test('a new build is kept whole, whatever the browser still holds of the old one', async () => {
    const work = mkdtempSync(join(tmpdir(), 'mindpeek-builds-'));
    const live = join(work, 'live');
    const own = await serve(live, 0, { cacheControl: 'max-age=3600' });
    const tab = await run.browser.newTab(viewport);
    try {
      cpSync(process.env.SITE_DIR, live, { recursive: true });
      await open(tab, own.url);
      await kept(tab);
      const oldCache = await tab.evaluate(async () => (await caches.keys()).find((n) => n.startsWith('mindpeek-')));

      // The next build: another page, and a service worker that knows it.
      const MARK = '<!-- the next build -->';
      const oldPage = readFileSync(join(live, 'index.html'));
      const page = Buffer.from(oldPage.toString('utf8').replace('</title>', `</title>${MARK}`));
      writeFileSync(join(live, 'index.html'), page);
      const worker = readFileSync(join(live, 'sw.js'), 'utf8');
      assert.match(worker, new RegExp(oldCache));
      writeFileSync(join(live, 'sw.js'),
                    worker.replace(oldCache, 'mindpeek-next').replace(sha256(oldPage), sha256(page)));

      const keptPage = await tab.evaluate(async () => {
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

      // No page of the old build open: the next visit is the new build's.
      await tab.goto('about:blank');
      await open(tab, own.url);
      // The new build's worker takes over once the old build's page is gone
      // (some engines only after that first page has been served): from then
      // on a page is the new build's.
      await tab.waitFor(() => caches.keys().then((names) => names.includes('mindpeek-next') &&
                                                  !names.some((n) => n.startsWith('mindpeek-') && n !== 'mindpeek-next')));
      await tab.reload();
      await firstScreen(tab);
      assert.ok(await tab.evaluate((mark) => document.head.innerHTML.includes(mark.slice(4, -3)), MARK),
                'a new page runs the new build');
      assert.deepEqual(await tab.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('mindpeek-'))),
                       ['mindpeek-next'], 'the old build is gone');
      assert.deepEqual(tab.errors, []);
    } finally {
      await tab.close();
      await own.close();
      rmSync(work, { recursive: true, force: true });
    }
  });

  if (run.engine.installability) {
    test('the manifest names the app and its icons, and the engine finds the page installable', async () => {
      const profile = mkdtempSync(join(tmpdir(), 'mindpeek-profile-'));
      const browser = await run.engine.launchProfile(profile);
      try {
        const tab = await browser.newTab(viewport, { ownContext: false });
        await open(tab, run.site.url);
        const manifest = await tab.evaluate(async () => {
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
        for (const icon of icons) await checkIcon(tab, icon, run.site.url);
        await kept(tab);
        const cdp = await tab.page.createCDPSession();
        assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, [], 'the manifest parses');
        assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, [], 'installable');
        assert.deepEqual(tab.errors, []);
      } finally {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
      }
    });
  }
});

// The page's own lines, in each language it speaks: every file it cannot
// have, a page opened as a file, a slow link.
for (const language of LANGUAGES) {
  inEachEngine((run) => {
    for (const { name, fault, lines } of faults) {
      if (!lines[language.code]) continue;
      test(`one line in ${language.name} and no trick when ${name}`, async () => {
        const own = await serve(process.env.SITE_DIR, 0, { fault: (path) => fault[path.slice(1)] });
        const tab = await run.browser.newTab(viewport);
        try {
          // A file held back holds the page's load event back too.
          await tab.goto(own.url, { waitUntil: 'commit' });
          await checkStopped(tab, lines[language.code]);
          // What arrives after all changes nothing.
          own.release();
          await tab.evaluate(() => document.fonts.ready.then(() => null));
          assert.equal(await tab.evaluate(() => document.querySelectorAll('canvas').length), 0, 'still no canvas');
        } finally {
          await tab.close();
          await own.close();
        }
      });
    }

    // A browser refuses a page opened as a file its code: the page says how to
    // open it instead.
    test(`opened as a file, the page says in one line in ${language.name} that it must be served`, async () => {
      const tab = await run.browser.newTab(viewport);
      try {
        await tab.goto(pathToFileURL(join(process.env.SITE_DIR, 'index.html')).href);
        const text = await tab.waitFor(() => document.querySelector('body > p')?.textContent);
        assert.equal(text, language.file);
        const image = await tab.screenshot();
        assert.equal(inkRows(image, { left: 0, top: 0, right: image.width, bottom: image.height }).length, 1, 'one line');
      } finally {
        await tab.close();
      }
    });

    // On a slow link the page is black for a second at most, then says in one
    // dim line that it is loading, until the intro takes its place.
    test(`a module that takes long to come: a dim line in ${language.name} says the page is loading, then the intro`, async () => {
      const own = await serve(process.env.SITE_DIR, 0, { fault: (path) => (path === '/mindpeek.wasm' ? { hold: true } : null) });
      const tab = await run.browser.newTab(viewport);
      try {
        await tab.goto(own.url, { waitUntil: 'commit' });
        const text = await tab.waitFor(() => document.querySelector('body > p')?.textContent);
        assert.equal(text, language.loading);
        const shown = await tab.evaluate(() => performance.now());
        assert.ok(shown >= 1000, `shown after ${shown} ms, not before a second`);
        const image = await tab.screenshot();
        const ink = bounds(image, (c) => c[0] > 0);
        assert.ok(ink && ink.bottom < H / 4, 'one line at the top');
        let brightest = 0;
        for (let i = 0; i < image.data.length; i += 4) brightest = Math.max(brightest, image.data[i]);
        assert.ok(brightest <= 64, `dim, its brightest ${brightest}`);
        own.release();
        await firstScreen(tab);
        assert.equal(await tab.evaluate(() => document.querySelector('body > p')), null, 'the line is gone');
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
        await own.close();
      }
    });
  }, { language: language.code });
}

// The icon shows the red teleporter picture enlarged by the largest whole
// factor that fits, centred, on a transparent square.
async function checkIcon(tab, icon, base) {
  const [icons, picture] = await tab.evaluate(async (urls) => {
    const read = async (url) => {
      const bitmap = await createImageBitmap(await (await fetch(url)).blob());
      const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, height: bitmap.height,
               data: Array.from(ctx.getImageData(0, 0, bitmap.width, bitmap.height).data) };
    };
    return Promise.all(urls.map(read));
  }, [new URL(icon.src, base).href, new URL('teleporter_red.gif', base).href]);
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
