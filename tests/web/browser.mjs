// What every browser test file starts from: the built site (SITE_DIR,
// scripts/web-build.sh) served from 127.0.0.1, and one suite of tests per
// engine of engines.mjs, each with its own browser.
import assert from 'node:assert/strict';
import { after, before, describe } from 'node:test';

import { engines } from './engines.mjs';
import { serve } from './static_server.mjs';

// Declares `suite(run)` once for each engine, under the engine's name; the
// engines' suites run side by side. `run.site` (the served site), `run.engine`
// and `run.browser` (launched with `options`: its ratio, its language...) are
// set once the tests run.
export function inEachEngine(suite, options = {}) {
  describe('in each engine', { concurrency: true }, () => {
    for (const engine of engines()) {
      describe(options.language ? `${engine.name}, set to ${options.language}` : engine.name, { concurrency: 1 }, () => {
        const run = { engine };
        before(async () => {
          assert.ok(process.env.SITE_DIR, 'SITE_DIR must name the built site');
          run.site = await serve(process.env.SITE_DIR);
          run.browser = await engine.launch(options);
        });
        after(async () => {
          await run.browser?.close();
          await run.site?.close();
        });
        suite(run);
      });
    }
  });
}
