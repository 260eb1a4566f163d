// Debian's Chromium, headless, driven by playwright-core: the browser comes
// from PATH, never from a download.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const file = join(dir, name);
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {}
  }
  throw new Error(`${name} is not on PATH (install the chromium package)`);
}

function options(fontconfig) {
  const args = ['--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'];
  // Chromium refuses to start its sandbox as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const env = fontconfig ? { ...process.env, FONTCONFIG_FILE: fontconfig } : undefined;
  return { executablePath: onPath('chromium'), headless: true, args, env };
}

// `fontconfig`, if given, is a fontconfig file that the browser reads in place
// of the machine's own: the fonts it names are the only ones it has.
export async function launch({ fontconfig } = {}) {
  return chromium.launch(options(fontconfig));
}

// A browser with a profile of its own in `folder` (not a private context, as
// every context of launch() is), as a person's browser that can install an
// app; `contextOptions` as for browser.newContext.
export async function launchProfile(folder, contextOptions = {}) {
  return chromium.launchPersistentContext(folder, { ...options(), ...contextOptions });
}
