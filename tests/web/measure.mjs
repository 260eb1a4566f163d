// The browser build's figures, in each engine of engines.mjs: the size of
// every file of the site; the bytes and requests of a first visit (until the
// service worker holds the site); the time from navigation to the first
// screen drawn at 1280 x 800 beside the yardstick page (one canvas and the
// intro's lines in the same face, from the same server), alternating, each
// load in a fresh context so that nothing comes from a cache; and the
// timeline of a first visit on a slow link (400 ms, 400 kbit/s), with what the
// page shows. The program marks "mindpeek:loading" when it says it is
// loading and "mindpeek:first-screen" once Load has drawn the intro; the
// yardstick marks "yardstick:first-screen".
// Usage: node measure.mjs BUILD_DIR [RUNS]   (BUILD_DIR holds site/ and yardstick/)
import { loadavg } from 'node:os';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { engines } from './engines.mjs';
import { serve } from './static_server.mjs';

const buildDir = process.argv[2];
const runs = Number(process.argv[3] ?? 9);
const siteDir = join(buildDir, 'site');
const viewport = { width: 1280, height: 800 };

// The site's files by what they are, in bytes and gzipped. The page holds
// the program's script.
const kinds = [
  ['wasm', /\.wasm$/], ['page', /\.html$/], ['face', /\.woff2$/], ['pictures', /\.gif$/], ['icons', /\.png$/],
  ['rest', /./],
];
const totals = Object.fromEntries(kinds.map(([kind]) => [kind, { bytes: 0, gzip: 0 }]));
for (const file of readdirSync(siteDir).sort()) {
  const data = readFileSync(join(siteDir, file));
  const gzip = gzipSync(data, { level: 9 }).length;
  const [kind] = kinds.find(([, pattern]) => pattern.test(file));
  totals[kind].bytes += data.length;
  totals[kind].gzip += gzip;
  console.log(`${file}: ${data.length} bytes (${gzip} gzipped)`);
}
const sum = (key) => Object.values(totals).reduce((n, t) => n + t[key], 0);
const siteBytes = sum('bytes');
console.log(Object.entries(totals).map(([kind, t]) => `${kind} ${t.bytes} (${t.gzip})`).join(', ') +
            `; site ${siteBytes} bytes (${sum('gzip')} gzipped)`);

const first = (tab, mark) => tab.waitFor((name) => performance.getEntriesByName(name).length, mark, { timeout: 30000 });
const markTime = (tab, mark) => tab.evaluate((name) => performance.getEntriesByName(name)[0]?.startTime ?? null, mark);

// Navigation to `mark` in a fresh tab, in ms.
async function timeLoad(browser, url, mark) {
  const tab = await browser.newTab(viewport);
  try {
    await tab.goto(url);
    await first(tab, mark);
    return await markTime(tab, mark);
  } finally {
    await tab.close();
  }
}

// A first visit until the service worker holds the site: requests and bytes.
async function firstVisit(browser) {
  const own = await serve(siteDir);
  const tab = await browser.newTab(viewport);
  try {
    await tab.goto(own.url);
    await first(tab, 'mindpeek:first-screen');
    await tab.evaluate(async () => {
      const worker = (await navigator.serviceWorker.ready).active;
      if (worker.state !== 'activated') {
        await new Promise((done) => worker.addEventListener('statechange', () => worker.state === 'activated' && done()));
      }
    });
    const byFile = {};
    for (const { path, bytes } of own.requests) byFile[path] = [...(byFile[path] ?? []), bytes];
    return { requests: own.requests.length, bytes: own.requests.reduce((n, r) => n + r.bytes, 0), byFile };
  } finally {
    await tab.close();
    await own.close();
  }
}

// A first visit on a slow link: when the page said it was loading, and when
// the intro was drawn; the yardstick's intro on the same link.
async function slowLink(browser) {
  const link = { latency: 400, kbps: 400 };
  const own = await serve(buildDir, 0, { link });
  try {
    const tab = await browser.newTab(viewport);
    await tab.goto(`${own.url}site/`);
    await first(tab, 'mindpeek:first-screen');
    const loading = await markTime(tab, 'mindpeek:loading');
    const drawn = await markTime(tab, 'mindpeek:first-screen');
    await tab.close();
    const yardstick = await timeLoad(browser, `${own.url}yardstick/`, 'yardstick:first-screen');
    return { loading, drawn, yardstick };
  } finally {
    await own.close();
  }
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const ms = (v) => (v === null ? 'never' : `${v.toFixed(0)} ms`);
const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');

const server = await serve(buildDir);
for (const engine of engines()) {
  const browser = await engine.launch();
  try {
    console.log(`\n${engine.name}, load average ${load()}`);
    const visit = await firstVisit(browser);
    console.log(`first visit: ${visit.requests} requests, ${visit.bytes} bytes (${(visit.bytes / siteBytes).toFixed(2)} x the site)`);
    console.log(`  ${Object.entries(visit.byFile).map(([p, b]) => `${p} ${b.join('+')}`).join(', ')}`);
    const mindpeek = [], yardstick = [];
    for (let i = 0; i < runs; ++i) {
      // Each pair in turn starts with the other page, so that neither always
      // follows the other.
      const order = i % 2 ? ['yardstick', 'mindpeek'] : ['mindpeek', 'yardstick'];
      for (const which of order) {
        if (which === 'mindpeek') mindpeek.push(await timeLoad(browser, `${server.url}site/`, 'mindpeek:first-screen'));
        else yardstick.push(await timeLoad(browser, `${server.url}yardstick/`, 'yardstick:first-screen'));
      }
    }
    const line = (name, v) => console.log(`${name}: median ${median(v).toFixed(1)} ms, min ${Math.min(...v).toFixed(1)} ms, ` +
                                          `max ${Math.max(...v).toFixed(1)} ms (${v.length} runs)`);
    line('Mindpeek: navigation to intro drawn', mindpeek);
    line('yardstick: navigation to intro drawn', yardstick);
    console.log(`ratio: ${(median(mindpeek) / median(yardstick)).toFixed(2)}`);
    const slow = await slowLink(browser);
    console.log(`slow link (400 ms, 400 kbit/s): black until ${ms(slow.loading ?? slow.drawn)}, ` +
                `"loading" line ${slow.loading === null ? 'never shown' : `from ${ms(slow.loading)}`}, ` +
                `intro drawn at ${ms(slow.drawn)}; yardstick's intro at ${ms(slow.yardstick)}`);
  } finally {
    await browser.close();
  }
}
await server.close();
