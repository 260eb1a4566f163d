// The browser build's figures: the size of every file of the site, and the
// time from navigation to the first screen drawn in Debian's headless
// Chromium at 1280 x 800, beside the yardstick page (one canvas and the
// intro's lines in the same face, from the same server), alternating, each
// load a fresh browser context so that nothing comes from a cache. Then the
// same time on a second visit with the network off, from the service worker.
// The program marks "mindpeek:first-screen" once Load has drawn the intro;
// the yardstick marks "yardstick:first-screen".
// Usage: node measure.mjs BUILD_DIR [RUNS]   (BUILD_DIR holds site/ and yardstick/)
import { loadavg } from 'node:os';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch } from './browser.mjs';
import { serve } from './static_server.mjs';

const buildDir = process.argv[2];
const runs = Number(process.argv[3] ?? 15);
const siteDir = join(buildDir, 'site');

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
console.log(Object.entries(totals).map(([kind, t]) => `${kind} ${t.bytes} (${t.gzip})`).join(', ') +
            `; site ${sum('bytes')} bytes (${sum('gzip')} gzipped)`);

const server = await serve(buildDir);
const browser = await launch();
const viewport = { width: 1280, height: 800 };

// Navigation to `mark`, and to the first contentful paint, in ms.
async function timeLoad(page, url, mark) {
  await page.goto(url);
  await page.waitForFunction((name) => performance.getEntriesByName(name).length, mark);
  return page.evaluate((name) => new Promise((resolve) => {
    const drawn = performance.getEntriesByName(name)[0].startTime;
    new PerformanceObserver((list) => {
      const fcp = list.getEntries().find((e) => e.name === 'first-contentful-paint');
      if (fcp) resolve([drawn, fcp.startTime]);
    }).observe({ type: 'paint', buffered: true });
  }), mark);
}

async function fresh(url, mark) {
  const context = await browser.newContext({ viewport });
  const times = await timeLoad(await context.newPage(), url, mark);
  await context.close();
  return times;
}

// A first visit, until the service worker holds the site; then a new page of
// the same browser with the network off.
async function offline() {
  const context = await browser.newContext({ viewport });
  const first = await context.newPage();
  await timeLoad(first, `${server.url}site/`, 'mindpeek:first-screen');
  await first.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    if (registration.active.state !== 'activated') {
      await new Promise((done) => registration.active.addEventListener('statechange', done));
    }
  });
  await first.close();
  await context.setOffline(true);
  const times = await timeLoad(await context.newPage(), `${server.url}site/`, 'mindpeek:first-screen');
  await context.close();
  return times;
}

const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`load average before: ${load()}`);
const mindpeek = [], yardstick = [], away = [];
for (let i = 0; i < runs; ++i) {
  // Each pair in turn starts with the other page, so that neither always
  // follows the other.
  const order = i % 2 ? ['yardstick', 'mindpeek'] : ['mindpeek', 'yardstick'];
  for (const which of order) {
    if (which === 'mindpeek') mindpeek.push(await fresh(`${server.url}site/`, 'mindpeek:first-screen'));
    else yardstick.push(await fresh(`${server.url}yardstick/`, 'yardstick:first-screen'));
  }
}
// A site without a service worker (an older build) has no offline figure.
const keeps = existsSync(join(siteDir, 'sw.js'));
for (let i = 0; keeps && i < runs; ++i) away.push(await offline());
console.log(`load average after: ${load()}`);
await browser.close();
await server.close();

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const line = (name, v) =>
  console.log(`${name}: median ${median(v).toFixed(1)} ms, min ${Math.min(...v).toFixed(1)} ms, ` +
              `max ${Math.max(...v).toFixed(1)} ms (${v.length} runs)`);
const drawn = (v) => v.map(([d]) => d);
const painted = (v) => v.map(([, p]) => p);
line('Mindpeek: navigation to intro drawn', drawn(mindpeek));
line('yardstick: navigation to intro drawn', drawn(yardstick));
console.log(`ratio (target <= 1.3): ${(median(drawn(mindpeek)) / median(drawn(yardstick))).toFixed(2)}`);
line('Mindpeek: navigation to first contentful paint', painted(mindpeek));
line('yardstick: navigation to first contentful paint', painted(yardstick));
console.log(`ratio: ${(median(painted(mindpeek)) / median(painted(yardstick))).toFixed(2)}`);
if (keeps) line('Mindpeek, second visit offline: navigation to intro drawn', drawn(away));
