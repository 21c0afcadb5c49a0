// The web build in Chromium on this machine, as a phone (412x915, 2.625 dpr):
// the time from opening the page to its first frame and to the board, what a
// frame costs the page's main thread, and the site's size. A benchmark, run by
// hand after ./run web build:
//   node bench/web_bench.mjs [--site build-web/site] [--seconds 10]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(ROOT, 'tests', 'web', 'package.json'));
const puppeteer = require('puppeteer-core');

const opt = { site: path.join(ROOT, 'build-web', 'site'), seconds: '10' };
for (let i = 2; i < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const site = path.resolve(opt.site);

function siteSize() {
  let total = 0;
  const walk = (d) => {
    for (const n of fs.readdirSync(d)) {
      const p = path.join(d, n);
      if (fs.statSync(p).isDirectory()) walk(p);
      else total += fs.statSync(p).size;
    }
  };
  walk(site);
  const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const core = JSON.parse(sw.match(/const FIRST_VISIT = (\[.*\]);/)[1]).filter((f) => f !== './');
  let gz = 0, br = 0;
  for (const f of core) {
    const b = fs.readFileSync(path.join(site, f));
    gz += zlib.gzipSync(b, { level: 9 }).length;
    br += zlib.brotliCompressSync(b).length;
  }
  return { total, gz, br, files: core.length };
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json' };
function serve() {
  const server = http.createServer((req, res) => {
    let p = new URL(req.url, 'http://x').pathname;
    if (p.endsWith('/')) p += 'index.html';
    const file = path.join(site, path.normalize(p));
    if (!file.startsWith(site) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

async function main() {
  const size = siteSize();
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'motos-bench-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.MOTOS_CHROMIUM || '/usr/bin/chromium',
    headless: false, userDataDir: profile, args, protocolTimeout: 300000 });
  const rows = [];
  try {
    for (const visit of ['first visit', 'second visit (cached)']) {
      const page = await browser.newPage();
      await page.emulate({ viewport: { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
        userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
      await page.goto(base);
      await page.waitForFunction('window.motos && window.motos.ready', { timeout: 120000 });
      const ready = await page.evaluate(() => performance.now());
      const first = await page.evaluate(() => window.motos.frames.firstAt);
      await page.evaluate(() => { const f = window.motos.frames; f.count = 0; f.totalMs = 0; f.maxMs = 0; });
      await new Promise((ok) => setTimeout(ok, Number(opt.seconds) * 1000));
      const f = await page.evaluate(() => ({ ...window.motos.frames }));
      rows.push({ visit, first, ready, fps: f.count / Number(opt.seconds), mean: f.totalMs / f.count, max: f.maxMs });
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`site: ${(size.total / 1e6).toFixed(2)} MB in all; first visit in English: ${size.files} files, ` +
    `${(size.gz / 1e6).toFixed(2)} MB gzip, ${(size.br / 1e6).toFixed(2)} MB brotli (goal: at most 3 MB)`);
  for (const r of rows)
    console.log(`${r.visit}: first frame ${r.first.toFixed(0)} ms, board ${r.ready.toFixed(0)} ms after opening; ` +
      `${r.fps.toFixed(1)} frames/s, a frame costs ${r.mean.toFixed(2)} ms on average (${r.max.toFixed(1)} ms at most)`);
}

main().catch((e) => { console.error(e); process.exit(1); });
