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

// `fontconfig`, if given, is a fontconfig file that the browser reads in place
// of the machine's own: the fonts it names are the only ones it has.
export async function launch({ fontconfig } = {}) {
  const args = ['--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'];
  // Chromium refuses to start its sandbox as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const env = fontconfig ? { ...process.env, FONTCONFIG_FILE: fontconfig } : undefined;
  return chromium.launch({ executablePath: onPath('chromium'), headless: true, args, env });
}
