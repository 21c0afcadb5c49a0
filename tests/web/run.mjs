// The browser suite: the web site in Debian's chromium as a touch phone
// (412x915 at 2.625 pixels per point). Run by ./run web test and ./run test.
//   node tests/web/run.mjs --site build-web/site --native build/motos [--only NAME] [--shots DIR]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(HERE, '..', '..');
const opt = { site: path.join(ROOT, 'build-web', 'site'), native: path.join(ROOT, 'build', 'motos'), only: '',
  shots: path.join(ROOT, 'build-web', 'screenshots') };
for (let i = 2; i < process.argv.length; i += 2) {
  const k = process.argv[i].replace(/^--/, '');
  if (!(k in opt) || process.argv[i + 1] === undefined) {
    console.error('usage: run.mjs [--site DIR] [--native MOTOS] [--only NAME] [--shots DIR]');
    process.exit(2);
  }
  opt[k] = process.argv[i + 1];
}

const PHONE = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const PHONE_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36';
const WALL_CLOCK = /^(TotalMinutes|LastConnectionDate):/;

function chromiumPath() {
  if (process.env.MOTOS_CHROMIUM) return process.env.MOTOS_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const n of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, n);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on the PATH (Debian: chromium; or set MOTOS_CHROMIUM)');
}

// --- the site's server, with the headers threads need -----------------------
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.txt': 'text/plain', '.data': 'application/octet-stream' };
let port = 0;
const served = {};  // requests per path, over the whole suite
async function serve(site, { isolating = true, at = null } = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    served[url.pathname] = (served[url.pathname] || 0) + 1;
    let p = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
    if (p.endsWith('/')) p += 'index.html';
    const file = path.join(site, p);
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (isolating) Object.assign(headers, { 'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp', 'Cross-Origin-Resource-Policy': 'same-origin' });
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  if (at !== null) {
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  } else {
    await new Promise((ok) => server.listen(port, '127.0.0.1', ok));
    port = server.address().port;  // the same port again after a restart: one origin, one storage
  }
  const p = server.address().port;
  return { base: `http://127.0.0.1:${p}/`, close: () => new Promise((ok) => { server.closeAllConnections(); server.close(ok); }) };
}

// --- the browser ---------------------------------------------------------------
async function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    '--enable-features=SharedArrayBuffer'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: false, userDataDir: profile, args,
    defaultViewport: null, protocolTimeout: 300000 });
}

async function phonePage(browser, viewport = PHONE) {
  const page = await browser.newPage();
  await page.emulate({ viewport, userAgent: PHONE_UA });
  page.on('pageerror', (e) => console.log('  page error: ' + e.message));
  return page;
}

const profiles = [];
function freshProfile() {
  const p = fs.mkdtempSync(path.join(os.tmpdir(), 'motos-web-profile-'));
  profiles.push(p);
  return p;
}

async function waitFor(page, expr, timeout, what) {
  try {
    await page.waitForFunction(expr, { timeout, polling: 100 });
  } catch (e) {
    const log = await page.evaluate(() => (window.motos ? window.motos.log.slice(-25).join('\n') : '(no motos)')).catch(() => '');
    throw new Error(`${what}: not within ${timeout / 1000} s\n${log}`);
  }
}

function entries(dump) {
  const out = {};
  for (const line of dump.split('\n').filter(Boolean)) {
    const [key, text] = line.split('\t');
    out[key] = (text || '').split('|').filter((e) => !WALL_CLOCK.test(e)).join('|');
  }
  return out;
}

function assert(ok, msg) {
  if (!ok) throw new Error(msg);
}

function sameTexts(a, b, keys, what) {
  const x = entries(a), y = entries(b);
  for (const k of keys) {
    if (x[k] === y[k]) continue;
    const xs = (x[k] || '').split('|'), ys = (y[k] || '').split('|');
    const diff = xs.filter((e) => !ys.includes(e)).slice(0, 5).join(' ') + '  vs  ' + ys.filter((e) => !xs.includes(e)).slice(0, 5).join(' ');
    throw new Error(`${what}: the "${k}" texts differ: ${diff}`);
  }
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// --- the suite -----------------------------------------------------------------
const state = { profile: '', firstRide: '' };
let server;

async function startNormal(browser, viewport) {
  const page = await phonePage(browser, viewport);
  await page.goto(server.base, { waitUntil: 'load' });
  await waitFor(page, 'window.motos && window.motos.ready', 90000, 'the board is shown');
  return page;
}

async function tapAt(page, p, holdMs = 0) {
  await page.touchscreen.touchStart(p.x, p.y);
  if (holdMs) await sleep(holdMs);
  await page.touchscreen.touchEnd();
}

async function elements(page, prefix) {
  return page.evaluate((p) => window.motos.elements(p), prefix);
}

async function dragTouch(page, a, b) {
  await page.touchscreen.touchStart(a.x, a.y);
  for (let i = 1; i <= 12; i++) {
    await page.touchscreen.touchMove(a.x + ((b.x - a.x) * i) / 12, a.y + ((b.y - a.y) * i) / 12);
    await sleep(25);
  }
  await page.touchscreen.touchEnd();
}

async function durableSave(page) {
  // The page turns hidden as when the phone goes to its home screen: the game's pause saves.
  const before = await page.evaluate(() => window.motos.committed);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitFor(page, `window.motos.committed > ${before} && window.motos.durable >= window.motos.committed`, 20000,
    'the save is durable');
  return page.evaluate(() => window.motos.saveDump());
}

const tests = [
  ['first ride as on the desktop', async () => {
    state.profile = freshProfile();
    const browser = await launch(state.profile);
    try {
      const page = await phonePage(browser);
      await page.goto(server.base + '?headless=1&seed=7&minutes=1.5&input=demo/first_ride.txt');
      await waitFor(page, 'window.motos && window.motos.done', 240000, 'the headless first ride ends');
      assert(await page.evaluate(() => window.motos.exitCode) === 0, 'the run did not end cleanly');
      assert(await page.evaluate(() => crossOriginIsolated), 'the page has no threads (not cross-origin isolated)');
      state.firstRide = await page.evaluate(() => window.motos.saveDump());
      // The service worker has the game cached for the offline test, and a
      // first visit downloads the game's code and data once, not twice.
      await page.evaluate(() => navigator.serviceWorker.ready);
      for (const f of ['/motos.wasm', '/motos.data'])
        assert(served[f] === 1, `the first visit fetched ${f} ${served[f] || 0} times`);
    } finally {
      await browser.close();
    }
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'motos-native-'));
    const env = { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' };
    const run = spawnSync(opt.native, ['--headless', '--seed', '7', '--minutes', '1.5', '--lang', 'en-US', '--input',
      path.join(ROOT, 'data', 'demo', 'first_ride.txt'), '--data-dir', dir], { env, encoding: 'utf8' });
    assert(run.status === 0, 'the native first ride failed: ' + run.stderr.slice(-500));
    const dump = spawnSync(opt.native, ['save', 'dump', '--data-dir', dir], { env, encoding: 'utf8' });
    fs.rmSync(dir, { recursive: true, force: true });
    assert(dump.status === 0, 'native save dump failed: ' + dump.stderr);
    assert(!state.firstRide.startsWith('error'), 'web save dump: ' + state.firstRide);
    sameTexts(state.firstRide, dump.stdout, ['moto', 'slot', 'money', 'others', 'services'], 'web vs desktop');
  }],

  ['real touches: a box, a merge, the back gesture; a reload keeps the save', async () => {
    assert(state.profile, 'needs the first ride');
    const browser = await launch(state.profile);
    try {
      const page = await startNormal(browser);
      const loaded = await page.evaluate(() => window.motos.saveDump());
      sameTexts(loaded, state.firstRide, ['moto', 'slot', 'money'], 'the reloaded save');
      const clones = async (prefix) => (await elements(page, prefix)).filter((e) => e.name.endsWith('(Clone)'));
      const names = async (prefix) => (await elements(page, prefix)).map((e) => e.name).join(' ');
      const tapNamed = async (name) => {
        const e = (await elements(page, name)).find((x) => x.name === name);
        assert(e, `no ${name} on the screen (panels: ${await names('Panel_')})`);
        await tapAt(page, e, 80);
      };
      // The shop opens with a tap and closes with the phone's back gesture.
      await tapNamed('Button_Shop');
      await waitFor(page, "window.motos.elements('buy_Moto1').length > 0", 5000, 'the shop opens');
      await page.goBack({ timeout: 3000 }).catch(() => {});
      await waitFor(page, "window.motos.elements('buy_Moto1').length === 0", 5000, 'the back gesture closes the shop');
      assert(page.url().startsWith(server.base), 'the back gesture left the page');
      // A moto bought in the shop comes in a box; a tap opens it.
      const motosBefore = (await clones('Moto')).length;
      await tapNamed('Button_Shop');
      await waitFor(page, "window.motos.elements('buy_Moto1').length > 0", 5000, 'the shop opens again');
      await tapNamed('buy_Moto1/Button_Buy_Moto');
      await sleep(300);
      await tapNamed('Button_Shop_Cerrar');
      const cloneCount = (prefix) => `window.motos.elements(${JSON.stringify(prefix)}).filter((e) => e.name.endsWith('(Clone)')).length`;
      await waitFor(page, `${cloneCount('Box')} >= 1`, 10000, 'the purchase drops a box');
      await sleep(1000);  // it lands
      for (const b of await clones('Box')) {
        await tapAt(page, b, 80);
        await sleep(500);
      }
      await waitFor(page, `${cloneCount('Box')} === 0`, 10000, 'a tap on a box opens it');
      assert((await clones('Moto')).length > motosBefore, 'the box gave no moto: ' + (await names('Moto')));
      await sleep(500);
      for (const close of await elements(page, 'Button_NewMoto_Cerrar')) await tapAt(page, close, 80);
      // Two of one model: a drag of one onto the other merges them.
      for (let k = 0; k < 2; k++) {
        await tapNamed('Button_LastBuyed');
        await sleep(700);
      }
      await waitFor(page, `${cloneCount('Moto1')} >= 2`, 10000, 'two Moto1 on the board');
      await sleep(800);
      const ones = await clones('Moto1');
      const twosBefore = (await clones('Moto2')).length;
      await dragTouch(page, ones[0], ones[1]);
      await waitFor(page, `${cloneCount('Moto2')} === ${twosBefore + 1}`, 10000, 'the drag merges two Moto1 into a Moto2');
      await page.screenshot({ path: path.join(opt.shots, 'after-touches.png') });
      state.afterTouches = await durableSave(page);
    } finally {
      await browser.close();
    }
  }],

  ['a save is durable when the game says so (the browser killed right after)', async () => {
    assert(state.profile, 'needs the first ride');
    let browser = await launch(state.profile);
    let saved;
    try {
      const page = await startNormal(browser);
      const buy = (await elements(page, 'Button_LastBuyed'))[0];
      await tapAt(page, buy);
      await sleep(1500);
      saved = await durableSave(page);
    } finally {
      browser.process().kill('SIGKILL');
      await sleep(500);
    }
    browser = await launch(state.profile);
    try {
      const page = await phonePage(browser);
      await page.goto(server.base);
      await waitFor(page, 'window.Module && window.Module.calledRun', 60000, 'the game starts again');
      const back = await page.evaluate(() => window.motos.saveDump());
      sameTexts(back, saved, ['moto', 'slot', 'money'], 'the store read back after the kill');
    } finally {
      await browser.close();
    }
  }],

  ['the page hands a save file out as a download and in from the file dialog', async () => {
    // The menu's buttons and the game's checks run on the desktop's tests
    // (SaveFileButtons); here, the browser's half: the download and the dialog.
    assert(state.profile, 'needs the first ride');
    const browser = await launch(state.profile);
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'motos-downloads-'));
    try {
      const page = await startNormal(browser);
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      await page.evaluate(() => Module.motosOfferFile('motos-test.motos-save', new TextEncoder().encode('motos-save 1 x')));
      let file = '';
      for (let i = 0; i < 50 && !file; i++) {
        await sleep(100);
        file = fs.readdirSync(downloads).find((f) => f === 'motos-test.motos-save') || '';
      }
      assert(file, 'no download');
      assert(fs.readFileSync(path.join(downloads, file), 'utf8') === 'motos-save 1 x', 'the download has other bytes');
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), page.evaluate(() => Module.motosPickFile())]);
      await chooser.accept([path.join(downloads, file)]);
      await waitFor(page, "window.motos.log.some((l) => l.includes('save file: picked 14 bytes'))", 5000,
        'the picked file reaches the game');
    } finally {
      await browser.close();
      fs.rmSync(downloads, { recursive: true, force: true });
    }
  }],

  ['the language is the browser\'s, and only its fonts are fetched', async () => {
    const browser = await launch(freshProfile());
    try {
      for (const [langs, name, cjk] of [[['xx-YY', 'de-AT', 'en'], 'German', false], [['ja'], 'Japanese', true]]) {
        const page = await phonePage(browser);
        const fonts = [];
        page.on('request', (r) => { if (r.url().includes('/fonts/truetype/')) fonts.push(r.url()); });
        await page.evaluateOnNewDocument((l) => {
          Object.defineProperty(navigator, 'languages', { configurable: true, get: () => l });
        }, langs);
        await page.goto(server.base, { waitUntil: 'load' });
        await waitFor(page, `window.motos && window.motos.log.some((l) => l.includes('SystemLanguage: ${name}'))`, 60000,
          `${langs.join(',')} plays in ${name}`);
        assert(fonts.some((f) => f.includes('wqy')) === cjk, `${name}: the CJK font was ${cjk ? 'not ' : ''}fetched`);
        await page.close();
      }
    } finally {
      await browser.close();
    }
  }],

  ['a static host without the headers: the service worker gives the threads', async () => {
    const plain = await serve(opt.site, { isolating: false, at: 0 });
    const browser = await launch(freshProfile());
    try {
      const page = await phonePage(browser);
      await page.goto(plain.base, { waitUntil: 'load' });
      await waitFor(page, 'window.motos && window.motos.ready', 90000, 'the board is shown');
      assert(await page.evaluate(() => crossOriginIsolated), 'the page is not cross-origin isolated');
    } finally {
      await browser.close();
      await plain.close();
    }
  }],

  ['storage refused: the game says so on screen', async () => {
    const browser = await launch(freshProfile());
    try {
      const page = await phonePage(browser);
      await page.evaluateOnNewDocument(() => {
        // As a private window that gives no IndexedDB.
        const refuse = () => { throw new DOMException('The user denied permission to access the database.', 'InvalidStateError'); };
        Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => ({ open: refuse, deleteDatabase: refuse }) });
      });
      await page.goto(server.base, { waitUntil: 'load' });
      await waitFor(page, 'window.motos && window.motos.storageProblem', 30000, 'the page sees the refusal');
      // The introduction plays on a first start; the notice is on screen over it.
      await waitFor(page, "window.motos.elements && window.motos.elements('Panel_SaveProblem').length > 0", 60000,
        'the save-problem notice shows');
    } finally {
      await browser.close();
    }
  }],

  ['screenshots at 360x800, 412x915 and 768x1024', async () => {
    assert(state.profile, 'needs the first ride');
    fs.mkdirSync(opt.shots, { recursive: true });
    const browser = await launch(state.profile);
    try {
      for (const [w, h, dpr] of [[360, 800, 3], [412, 915, 2.625], [768, 1024, 2]]) {
        const page = await startNormal(browser, { width: w, height: h, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
        await sleep(1500);
        const size = await page.evaluate(() => [canvas.width, canvas.height, innerWidth, innerHeight, devicePixelRatio]);
        assert(Math.abs(size[0] - size[2] * size[4]) <= 2 && Math.abs(size[1] - size[3] * size[4]) <= 2,
          `${w}x${h}: the canvas is ${size[0]}x${size[1]}, not the screen's pixels (${size[2]}x${size[3]} x ${size[4]})`);
        await page.screenshot({ path: path.join(opt.shots, `phone-${w}x${h}.png`) });
        await page.close();
      }
      // Turned to landscape: the game takes the new shape as --size would, at full resolution.
      const page = await startNormal(browser);
      await page.setViewport({ width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true });
      await waitFor(page, 'Math.abs(canvas.width - innerWidth * devicePixelRatio) <= 2 && canvas.width > canvas.height', 5000,
        'the canvas follows the rotation');
      await sleep(1000);
      const screen = await page.evaluate(() => Module.UTF8ToString(Module.ccall('motos_elements', 'number', ['string'], ['\u0001'])));
      const [sw, sh] = screen.split('\n')[0].split(' ').map(Number);
      const cw = await page.evaluate(() => [canvas.width, canvas.height]);
      assert(Math.abs(sw - cw[0]) <= 2 && Math.abs(sh - cw[1]) <= 2, `the game's screen is ${sw}x${sh}, the canvas ${cw[0]}x${cw[1]}`);
      await page.screenshot({ path: path.join(opt.shots, 'phone-landscape-915x412.png') });
      await page.close();
    } finally {
      await browser.close();
    }
  }],

  ['the service worker serves the game with the network off', async () => {
    assert(state.profile, 'needs the first ride');
    const browser = await launch(state.profile);
    try {
      let page = await startNormal(browser);
      await page.evaluate(() => navigator.serviceWorker.ready);
      assert(await page.evaluate(() => !!navigator.serviceWorker.controller), 'no service worker controls the page');
      await page.close();
      await server.close();
      page = await phonePage(browser);
      await page.goto(server.base, { waitUntil: 'load' });
      await waitFor(page, 'window.motos && window.motos.ready', 90000, 'the board is shown offline');
      assert(await page.evaluate(() => crossOriginIsolated), 'offline, the page lost its threads');
    } finally {
      await browser.close();
      server = await serve(opt.site);
    }
  }],
];

async function main() {
  if (!fs.existsSync(path.join(opt.site, 'index.html'))) throw new Error(opt.site + ' has no site: ./run web build');
  opt.site = path.resolve(opt.site);
  // Any test may keep a picture of what it saw, not only the screenshot test.
  fs.mkdirSync(opt.shots, { recursive: true });
  server = await serve(opt.site);
  let passed = 0, failed = 0;
  const t0 = Date.now();
  for (const [name, fn] of tests) {
    if (opt.only && !new RegExp(opt.only).test(name)) continue;
    const t = Date.now();
    try {
      await fn();
      passed++;
      console.log(`ok   ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)\n  ${String(e.stack || e).split('\n').join('\n  ')}`);
    }
  }
  await server.close();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
  console.log(`browser suite: ${((Date.now() - t0) / 1000).toFixed(0)} s; screenshots in ${opt.shots}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
