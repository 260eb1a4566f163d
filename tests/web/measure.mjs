// Sizes of the browser build and the time from navigation to the first screen
// drawn, in Debian's headless Chromium at 1280 x 800: the program marks
// "mindpeek:first-screen" once Load has drawn the intro. Each run is a fresh
// browser context, so nothing comes from a cache.
// Usage: node measure.mjs SITE_DIR [RUNS]
import { statSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch } from './browser.mjs';
import { serve } from './static_server.mjs';

const siteDir = process.argv[2];
const runs = Number(process.argv[3] ?? 15);

for (const file of ['mindpeek.wasm', 'mindpeek.js', 'index.html']) {
  const path = join(siteDir, file);
  const gzip = gzipSync(readFileSync(path), { level: 9 }).length;
  console.log(`${file}: ${statSync(path).size} bytes (${gzip} gzipped)`);
}

const site = await serve(siteDir);
const browser = await launch();
const marks = [];
const paints = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => performance.getEntriesByName('mindpeek:first-screen').length);
  const [mark, paint] = await page.evaluate(() => new Promise((resolve) => {
    const first = performance.getEntriesByName('mindpeek:first-screen')[0].startTime;
    // The first contentful paint is the canvas with the intro on it.
    new PerformanceObserver((list) => {
      const fcp = list.getEntries().find((e) => e.name === 'first-contentful-paint');
      if (fcp) resolve([first, fcp.startTime]);
    }).observe({ type: 'paint', buffered: true });
  }));
  marks.push(mark);
  paints.push(paint);
  await context.close();
}
await browser.close();
await site.close();

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const line = (name, v) =>
  console.log(`${name}: median ${median(v).toFixed(1)} ms, min ${Math.min(...v).toFixed(1)} ms, ` +
              `max ${Math.max(...v).toFixed(1)} ms (${v.length} runs)`);
line('navigation to intro drawn (mark after the first present)', marks);
line('navigation to first contentful paint', paints);
