// The three browser engines the page is played in, behind one driver: every
// test is written once against a tab (go to a page, run a script in it, wait
// for a condition, press keys, click, read the screen) and runs in each
// engine of ENGINES.
// - Chromium (Debian's chromium) and Firefox ESR (Debian's firefox-esr),
//   headless, through npm's puppeteer-core (CDP and WebDriver BiDi);
// - WebKitGTK's MiniBrowser (Debian's webkit2gtk-driver) through its
//   WebDriver, plain W3C WebDriver over HTTP, on an Xvfb of the test's own.
// No browser is ever downloaded.
import { spawn } from 'node:child_process';
import { accessSync, constants, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { delimiter, join } from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

function onPath(name, hint) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const file = join(dir, name);
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {}
  }
  throw new Error(`${name} is not on PATH (install the ${hint} package)`);
}

function executable(file, hint) {
  try {
    accessSync(file, constants.X_OK);
    return file;
  } catch {
    throw new Error(`${file} is missing (install the ${hint} package)`);
  }
}

const decode = (png) => {
  const image = PNG.sync.read(png);
  return { width: image.width, height: image.height, data: image.data };
};

// Waits in the page for `fn(arg)` to be true, checking on every frame and
// whenever the page's timers run; resolves with its value.
const POLL = `(source, arg, timeout) => new Promise((resolve, reject) => {
  const fn = eval('(' + source + ')');
  const started = performance.now();
  const check = () => {
    new Promise((done) => done(fn(arg))).then((value) => {
      if (value) resolve(value);
      else if (performance.now() - started > timeout) reject(new Error('timed out waiting for ' + source));
      else setTimeout(check, 10);
    }, reject);
  };
  check();
})`;

// Asks the page again and again, through every navigation, until `fn(arg)`
// holds; a question cut short by the page going away is asked again.
async function waitAcrossPages(tab, fn, arg, timeout = 15000) {
  const started = Date.now();
  for (;;) {
    const value = await tab.evaluate(fn, arg).catch(() => false);
    if (value) return value;
    if (Date.now() - started > timeout) throw new Error(`timed out waiting for ${fn}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A window opened by the page, as a page opens one: on a person's click
// (a browser blocks a window opened without one).
async function openByClick(tab, url) {
  await tab.evaluate((u) => {
    addEventListener('click', () => { window.open(u, 'mindpeek', 'popup'); }, { once: true });
  }, url);
  await tab.click(5, 5);
}

// ---- Chromium and Firefox, through puppeteer-core.

class PuppeteerTab {
  constructor(page, context, ratio, readsConsole) {
    this.page = page;
    this.context = context;
    this.ratio = ratio;
    this.readsConsole = readsConsole;
    this.errors = [];
    this.lines = [];
    page.on('pageerror', (e) => this.errors.push(e));
    page.on('console', (m) => {
      if (m.type() === 'error' && m.text().startsWith('mindpeek:')) this.lines.push(m.text());
    });
  }
  async goto(url, { waitUntil = 'load' } = {}) {
    await this.page.goto(url, { waitUntil: waitUntil === 'commit' ? 'domcontentloaded' : waitUntil });
  }
  async reload() { await this.page.reload(); }
  async url() { return this.page.url(); }
  async title() { return this.page.title(); }
  async evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  async waitFor(fn, arg, { timeout = 15000 } = {}) {
    return (await this.page.waitForFunction(fn, { timeout, polling: 'raf' }, arg)).jsonValue();
  }
  // As waitFor, for a condition that holds only once the page has been
  // replaced by another (a reload that the page starts itself).
  async waitForNewPage(fn, arg) { return waitAcrossPages(this, fn, arg); }
  async screenshot() { return decode(await this.page.screenshot({ type: 'png' })); }
  async press(key) {
    const parts = key.split('+');
    const main = parts.pop();
    for (const modifier of parts) await this.page.keyboard.down(modifier);
    // Over WebDriver BiDi, the keypad's Enter has only WebDriver's own name.
    const bidi = this.page.browser().protocol === 'webDriverBiDi';
    await this.page.keyboard.press(main === 'Space' ? ' ' : bidi && main === 'NumpadEnter' ? '\uE007' : main);
    for (const modifier of parts.reverse()) await this.page.keyboard.up(modifier);
  }
  async click(x, y) { await this.page.mouse.click(x, y); }
  async down(x, y) {
    await this.page.mouse.move(x, y);
    await this.page.mouse.down();
  }
  async move(x, y) { await this.page.mouse.move(x, y, { steps: 5 }); }
  async up() { await this.page.mouse.up(); }
  async resize(width, height) {
    await this.page.setViewport({ width, height, deviceScaleFactor: this.ratio });
  }
  // The page's devicePixelRatio changes, as when its window moves to another
  // monitor.
  async setRatio(ratio) {
    this.ratio = ratio;
    const { width, height } = this.page.viewport();
    await this.page.setViewport({ width, height, deviceScaleFactor: ratio });
  }
  // Opens `url` in a window of this page's own (window.open), and returns it.
  async popup(url) {
    const target = this.page.browser().waitForTarget((t) => t.type() === 'page' && t.url() === url);
    await openByClick(this, url);
    const page = await (await target).page();
    return new PuppeteerTab(page, this.context, this.ratio, this.readsConsole);
  }
  // Resolves once this tab's window has closed.
  async closed() {
    if (this.page.isClosed()) return;
    await new Promise((resolve) => this.page.once('close', resolve));
  }
  isClosed() { return this.page.isClosed(); }
  async close() { await this.context.close(); }
}

class PuppeteerBrowser {
  constructor(browser, ratio, readsConsole) {
    this.browser = browser;
    this.ratio = ratio;
    this.readsConsole = readsConsole;
  }
  // A fresh tab in a context of its own: nothing shared with any other tab;
  // or, with `ownContext` false, in the browser's profile.
  async newTab({ width, height }, { ownContext = true } = {}) {
    const context = ownContext ? await this.browser.createBrowserContext() : this.browser.defaultBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: this.ratio });
    return new PuppeteerTab(page, ownContext ? context : page, this.ratio, this.readsConsole);
  }
  async close() { await this.browser.close(); }
}

// The language the browser is set to, as a person sets it: its first
// language (navigator.language) is `language`, e.g. "ru-RU".
export const DEFAULT_LANGUAGE = 'en-US';

function chromiumOptions({ fontconfig, profile, language = DEFAULT_LANGUAGE } = {}) {
  // Headless Chromium takes its languages from this switch alone.
  const args = ['--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--hide-scrollbars',
                `--accept-lang=${language}`];
  // Chromium refuses to start its sandbox as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const env = fontconfig ? { ...process.env, FONTCONFIG_FILE: fontconfig } : process.env;
  return { browser: 'chrome', executablePath: onPath('chromium', 'chromium'), headless: true, args, env,
           userDataDir: profile, defaultViewport: null };
}

// The folders a fontconfig file names: Firefox's content processes may read
// fonts only from folders they are told of.
function fontFolders(fontconfig) {
  const text = readFileSync(fontconfig, 'utf8');
  return [...text.matchAll(/<(?:dir|cachedir)>([^<]*)<\/(?:dir|cachedir)>/g)].map(([, dir]) => `${dir}/`);
}

function firefoxOptions({ fontconfig, language = DEFAULT_LANGUAGE } = {}) {
  const env = fontconfig ? { ...process.env, FONTCONFIG_FILE: fontconfig } : process.env;
  const readable = fontconfig ? { 'security.sandbox.content.read_path_whitelist': fontFolders(fontconfig).join(',') } : {};
  return {
    browser: 'firefox',
    executablePath: executable('/usr/lib/firefox-esr/firefox-esr', 'firefox-esr'),
    headless: true, env, defaultViewport: null,
    extraPrefsFirefox: { ...readable, 'intl.accept_languages': language },
  };
}

// ---- WebKit, through WebKitWebDriver.

const KEYS = { Enter: '\uE006', NumpadEnter: '\uE007', Escape: '\uE00C', Shift: '\uE008', Control: '\uE009',
               Alt: '\uE00A', Space: ' ', ArrowDown: '\uE015' };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An Xvfb of its own: the number it took, read from -displayfd.
async function startXvfb() {
  const xvfb = spawn(onPath('Xvfb', 'xvfb'), ['-displayfd', '3', '-screen', '0', '3000x2000x24', '-nolisten', 'tcp',
                                              '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  return { display, stop: () => xvfb.kill() };
}

class WebDriver {
  constructor(base) { this.base = base; }
  async send(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (reply.value?.error) throw new Error(`WebDriver ${method} ${path}: ${reply.value.error}: ${reply.value.message}`);
    return reply.value;
  }
}

class WebKitTab {
  constructor(driver, session, ratio, ownsSession = true) {
    this.driver = driver;
    this.session = session;
    this.ratio = ratio;
    this.ownsSession = ownsSession;
    // Automation windows do not hand their console out.
    this.readsConsole = false;
    this.errors = [];
    this.lines = [];
  }
  call(method, path, body) { return this.driver.send(method, `/session/${this.session}${path}`, body); }
  async goto(url, { waitUntil = 'load' } = {}) {
    if (waitUntil === 'load') {
      await this.call('POST', '/url', { url });
      return;
    }
    // Navigation returns only once the page has loaded: started from the
    // page, it returns at once.
    await this.call('POST', '/execute/sync', { script: 'location.href = arguments[0];', args: [url] });
    await this.waitForNewPage((u) => location.href === u, url);
  }
  async reload() { await this.call('POST', '/refresh', {}); }
  async url() { return this.call('GET', '/url'); }
  async title() { return this.call('GET', '/title'); }
  async evaluate(fn, arg) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn.toString()})(arguments[0]))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.message || error) + ' ' + String(error && error.stack) }));`;
    const { value, error } = await this.call('POST', '/execute/async', { script, args: [arg ?? null] });
    if (error) throw new Error(error);
    return value;
  }
  async waitFor(fn, arg, { timeout = 15000 } = {}) {
    return this.evaluate(new Function('a', `return (${POLL})(a.source, a.arg, a.timeout);`),
                         { source: fn.toString(), arg: arg ?? null, timeout });
  }
  async waitForNewPage(fn, arg) { return waitAcrossPages(this, fn, arg); }
  // WebKit's screenshot is the frame it last showed: what the page has just
  // changed is shown once two frames have begun since.
  async screenshot() {
    await this.evaluate(() => new Promise((shown) => requestAnimationFrame(() => requestAnimationFrame(shown))));
    return decode(Buffer.from(await this.call('GET', '/screenshot'), 'base64'));
  }
  async actions(actions) {
    await this.call('POST', '/actions', { actions });
    await this.call('DELETE', '/actions');
  }
  async press(key) {
    const parts = key.split('+').map((k) => KEYS[k] ?? k);
    const main = parts.pop();
    const steps = [...parts.map((k) => ({ type: 'keyDown', value: k })), { type: 'keyDown', value: main },
                   { type: 'keyUp', value: main }, ...parts.reverse().map((k) => ({ type: 'keyUp', value: k }))];
    await this.actions([{ type: 'key', id: 'keyboard', actions: steps }]);
  }
  pointer(steps) {
    return this.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }]);
  }
  move_(x, y) { return { type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y), duration: 0 }; }
  async click(x, y) {
    await this.pointer([this.move_(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  }
  // A press held across moves: WebDriver releases what a sequence of actions
  // left pressed, so the whole drag is one sequence.
  async down(x, y) { this.drag = [this.move_(x, y), { type: 'pointerDown', button: 0 }]; }
  async move(x, y) {
    const last = this.drag.filter((s) => s.type === 'pointerMove').pop();
    for (let k = 1; k <= 5; ++k) this.drag.push(this.move_(last.x + ((x - last.x) * k) / 5, last.y + ((y - last.y) * k) / 5));
  }
  async up() {
    await this.pointer([...this.drag, { type: 'pointerUp', button: 0 }]);
    this.drag = null;
  }
  // The window is sized until the page inside it (below MiniBrowser's
  // toolbar) is as large as asked.
  async resize(width, height) {
    let rect = await this.call('GET', '/window/rect');
    for (let tries = 0; tries < 5; ++tries) {
      const inner = await this.evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      rect = await this.call('POST', '/window/rect', {
        x: 0, y: 0, width: rect.width + width - inner[0], height: rect.height + height - inner[1],
      });
      await this.waitFor(([w, h]) => innerWidth === w && innerHeight === h, [width, height], { timeout: 2000 })
        .catch(() => {});
    }
    throw new Error(`cannot size the page to ${width} x ${height}`);
  }
  async popup(url) {
    const before = await this.call('GET', '/window/handles');
    const mine = await this.call('GET', '/window');
    await openByClick(this, url);
    let handles = before;
    const started = Date.now();
    while (handles.length === before.length) {
      if (Date.now() - started > 10000) throw new Error('no window opened');
      await new Promise((resolve) => setTimeout(resolve, 20));
      handles = await this.call('GET', '/window/handles');
    }
    const handle = handles.find((h) => !before.includes(h));
    await this.call('POST', '/window', { handle });
    const tab = new WebKitTab(this.driver, this.session, this.ratio, false);
    tab.handle = handle;
    tab.opener = mine;
    return tab;
  }
  async closed() {
    for (;;) {
      const handles = await this.call('GET', '/window/handles');
      if (!handles.includes(this.handle)) break;
    }
    await this.call('POST', '/window', { handle: this.opener });
  }
  async isClosed() {
    return !(await this.call('GET', '/window/handles')).includes(this.handle);
  }
  async close() {
    if (this.ownsSession) await this.driver.send('DELETE', `/session/${this.session}`).catch(() => {});
  }
}

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

class WebKitBrowser {
  constructor(driver, stop, ratio) {
    this.driver = driver;
    this.stop = stop;
    this.ratio = ratio;
  }
  // Each tab is a session of its own: a new MiniBrowser, sharing nothing.
  async newTab({ width, height }) {
    const { sessionId } = await this.driver.send('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    });
    const tab = new WebKitTab(this.driver, sessionId, this.ratio);
    await tab.resize(width, height);
    return tab;
  }
  async close() { await this.stop(); }
}

// WebKitGTK speaks the language of its process's locale, which must exist:
// the tests compile their own into MINDPEEK_LOCALES (scripts/web-test.sh).
function localeEnvironment(language) {
  const locale = `${language.replace('-', '_')}.UTF-8`;
  const folder = process.env.MINDPEEK_LOCALES;
  try {
    accessSync(join(folder ?? '', locale, 'LC_CTYPE'));
  } catch {
    throw new Error(`no locale ${locale} in MINDPEEK_LOCALES (${folder}): scripts/web-test.sh compiles it`);
  }
  const env = { ...process.env, LOCPATH: folder, LANG: locale };
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LC_CTYPE']) delete env[name];
  return env;
}

async function launchWebKit({ fontconfig, ratio = 1, language = DEFAULT_LANGUAGE } = {}) {
  const base = localeEnvironment(language);
  const x = await startXvfb();
  const port = await freePort();
  const env = { ...base, DISPLAY: x.display, GDK_SCALE: String(ratio), GDK_BACKEND: 'x11' };
  if (fontconfig) env.FONTCONFIG_FILE = fontconfig;
  // MiniBrowser and WebKit's own processes want a session bus; without one
  // they print complaints but run.
  const driver = spawn(onPath('WebKitWebDriver', 'webkit2gtk-driver'), [`--port=${port}`],
                       { env, stdio: ['ignore', 'ignore', 'ignore'] });
  const client = new WebDriver(`http://127.0.0.1:${port}`);
  for (let tries = 0; ; ++tries) {
    try {
      await client.send('GET', '/status');
      break;
    } catch (error) {
      if (tries > 500 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${error.message}`);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }
  const stop = async () => {
    driver.kill();
    await new Promise((resolve) => (driver.exitCode !== null ? resolve() : driver.once('exit', resolve)));
    x.stop();
  };
  return new WebKitBrowser(client, stop, ratio);
}

// The engines, as one table: how each is launched, and what it can be asked.
export const ENGINES = [
  {
    name: 'Chromium',
    launch: async ({ fontconfig, ratio = 1, language } = {}) =>
      new PuppeteerBrowser(await puppeteer.launch(chromiumOptions({ fontconfig, language })), ratio, true),
    // A browser profile of its own, which can install an app.
    launchProfile: async (folder, { ratio = 1 } = {}) =>
      new PuppeteerBrowser(await puppeteer.launch(chromiumOptions({ profile: folder })), ratio, true),
    installability: true,
    fractionalRatio: true,
  },
  {
    name: 'Firefox',
    // It lets a page close a window that has shown nothing else.
    scriptsClose: true,
    launch: async ({ fontconfig, ratio = 1, language } = {}) =>
      new PuppeteerBrowser(await puppeteer.launch(firefoxOptions({ fontconfig, language })), ratio, true),
    installability: false,
    fractionalRatio: true,
  },
  {
    name: 'WebKit',
    launch: launchWebKit,
    installability: false,
    // GDK_SCALE, its only way to a ratio, is a whole number.
    fractionalRatio: false,
  },
];

// ENGINES, or those that MINDPEEK_ENGINES names (comma-separated).
export function engines() {
  const wanted = process.env.MINDPEEK_ENGINES?.split(',').map((n) => n.trim().toLowerCase());
  return wanted ? ENGINES.filter((e) => wanted.includes(e.name.toLowerCase())) : ENGINES;
}

