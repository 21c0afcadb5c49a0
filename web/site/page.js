// The page around the game: its command line from the address, the fonts of
// its language, the save in the browser's storage (IndexedDB through IDBFS),
// the page's life as the game's pause and quit, the back gesture, and the
// test hooks on window.motos.
'use strict';
(function () {
  const DATA_DIR = '/motos';  // the game's --data-dir, kept in IndexedDB
  const params = new URLSearchParams(location.search);
  const note = document.getElementById('note');
  const canvas = document.getElementById('canvas');
  const headless = params.get('headless') === '1';

  const motos = window.motos = {
    ready: false,      // a normal start has shown the board
    done: false,       // a headless run ended and its save is durable
    exitCode: null,
    committed: 0,      // saves the game wrote to its store file
    durable: 0,        // of those, the ones the browser's storage holds
    storageProblem: '',
    // Frames drawn, their cost on the main thread, and when the first came
    // (performance.now(), from the opening of the page).
    frames: { count: 0, totalMs: 0, maxMs: 0, firstAt: 0 },
    log: [],
    // A target of an input file ("x,y" or an element's name) in the page's CSS
    // pixels, for real touches; null when it is not on the screen.
    point(target) {
      if (!runtimeUp) return null;
      const p = Module.ccall('motos_screen_point', 'number', ['string'], [target]);
      const text = Module.UTF8ToString(p);
      Module._free(p);
      if (!text) return null;
      const [x, y, w, h] = text.split(' ').map(Number);
      const r = canvas.getBoundingClientRect();
      return { x: r.left + (x / w) * r.width, y: r.top + (1 - y / h) * r.height };
    },
    // The active elements whose names start with `prefix`: [{name, x, y}] in CSS pixels.
    elements(prefix) {
      if (!runtimeUp) return [];
      const p = Module.ccall('motos_elements', 'number', ['string'], [prefix]);
      const text = Module.UTF8ToString(p);
      Module._free(p);
      const lines = text.split('\n').filter(Boolean);
      if (!lines.length) return [];
      const [w, h] = lines.shift().split(' ').map(Number);
      const r = canvas.getBoundingClientRect();
      return lines.map((line) => {
        const [name, x, y] = line.split(' ');
        return { name, x: r.left + (Number(x) / w) * r.width, y: r.top + (1 - Number(y) / h) * r.height };
      });
    },
    saveDump() {
      if (!runtimeUp) return 'error: the game has not started';
      const p = Module.ccall('motos_save_dump', 'number', ['string'], [DATA_DIR]);
      const text = Module.UTF8ToString(p);
      Module._free(p);
      return text;
    },
  };

  function say(text) {
    note.textContent = text;
    note.classList.toggle('off', !text);
  }
  function logLine(line) {
    motos.log.push(line);
    if (motos.log.length > 2000) motos.log.splice(0, 500);
    console.log(line);
  }

  // Threads need a cross-origin isolated page: the server's headers or, on a
  // static host that cannot send them, the service worker's.
  async function isolate() {
    if (!('serviceWorker' in navigator)) return;
    try {
      await navigator.serviceWorker.register('sw.js');
    } catch (e) {
      logLine('page: no service worker: ' + e);
      return;
    }
    if (!window.crossOriginIsolated && !sessionStorage.getItem('motos-isolating')) {
      await navigator.serviceWorker.ready;
      sessionStorage.setItem('motos-isolating', '1');
      location.reload();
      await new Promise(() => {});
    }
    // The game's files are fetched through the worker, which keeps them: the
    // first visit downloads them once and the next plays offline.
    if (!navigator.serviceWorker.controller) {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((ok) => {
          navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true });
          setTimeout(ok, 3000);
        });
    }
  }

  // The first of the browser's languages that the game ships, as a tag for
  // --lang (the game maps it through its own table); English otherwise.
  function pickLanguage(fontsByCode) {
    const primary = (tag) => {
      let p = tag.toLowerCase().split(/[-_]/)[0];
      if (p === 'iw') p = 'he';
      if (p === 'nb' || p === 'nn') p = 'no';
      return p;
    };
    const shipped = {};
    for (const code of Object.keys(fontsByCode)) shipped[primary(code)] = code;
    shipped['he'] = shipped['he'] || shipped['iw'];
    const wanted = params.get('lang') ? [params.get('lang')] : (navigator.languages || [navigator.language || 'en']);
    for (const tag of wanted) {
      if (!tag || !/^[A-Za-z]{2,3}([-_][A-Za-z0-9]{1,8})*$/.test(tag)) continue;
      const p = primary(tag);
      if (shipped[p]) return { tag: tag, file: shipped[p] };
    }
    return { tag: 'en', file: shipped['en'] };
  }

  async function fetchBytes(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url + ': ' + r.status);
    return new Uint8Array(await r.arrayBuffer());
  }

  async function prepare() {
    await isolate();
    if (!window.crossOriginIsolated) {
      say('motos needs a browser that can run WebAssembly threads (a cross-origin isolated page).');
      throw new Error('not cross-origin isolated');
    }
    const fontsByCode = await (await fetch('fonts/fonts.json')).json();
    const lang = pickLanguage(fontsByCode);
    const fontFiles = fontsByCode[lang.file] || [];
    const fonts = await Promise.all(fontFiles.map(async (f) => [f, await fetchBytes('fonts/' + f)]));
    let input = null;
    if (headless && params.get('input')) {
      const path = params.get('input');
      if (!/^[A-Za-z0-9_./-]+$/.test(path) || path.includes('..')) throw new Error('input: not a path of the site: ' + path);
      input = await fetchBytes(path);
    }
    return { lang, fonts, input };
  }

  function commandLine(lang, hasInput) {
    const args = ['--data-dir', DATA_DIR, '--lang', lang.tag];
    if (headless) {
      args.push('--headless');
      for (const k of ['seed', 'minutes']) {
        const v = params.get(k);
        if (v !== null) args.push('--' + k, v);
      }
      if (hasInput) args.push('--input', '/input.txt');
    } else {
      args.push('--size', Math.max(1, Math.round(window.innerWidth)) + 'x' + Math.max(1, Math.round(window.innerHeight)));
    }
    if (params.get('offline') === '1') args.push('--offline');
    return args;
  }

  // One sync of the store to IndexedDB at a time; a save is durable when a
  // sync that began after it has called back without an error.
  let syncing = false, again = false, runtimeUp = false, writesRefused = false;
  const afterSync = [];
  function sync() {
    if (writesRefused) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    const covers = motos.committed;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        const why = 'the browser did not store the save (' + (err.name || err.message || err) + ')';
        failStorage(why);
      } else if (covers > motos.durable) {
        motos.durable = covers;
        logLine('page: save ' + covers + ' is in the browser\'s storage');
      }
      if (again) {
        again = false;
        sync();
      } else {
        while (afterSync.length) afterSync.shift()();
      }
    });
  }
  function whenSynced(fn) {
    if (!syncing && !again) fn();
    else afterSync.push(fn);
  }
  function failStorage(why) {
    motos.storageProblem = why;
    writesRefused = true;
    logLine('page: ' + why);
    if (runtimeUp) Module.ccall('motos_storage_failed', null, ['string'], [why]);
  }

  window.Module = {
    canvas: canvas,
    noInitialRun: false,
    print: (t) => logLine(t),
    printErr: (t) => logLine(t),
    preRun: [],
    onRuntimeInitialized() { runtimeUp = true; },
    motosSync() {
      motos.committed++;
      sync();
    },
    motosFrame(ms) {
      const f = motos.frames;
      if (f.count === 0) f.firstAt = performance.now();
      f.count++;
      f.totalMs += ms;
      if (ms > f.maxMs) f.maxMs = ms;
    },
    // "Export save": the sealed file as a download.
    motosOfferFile(name, bytes) {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      a.download = name;
      document.body.appendChild(a);
      a.click();
      setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 10000);
    },
    // "Import save": the browser's file dialog; the game checks what comes.
    motosPickFile() {
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = '.motos-save,application/octet-stream';
      const answer = (bytes) => {
        input.remove();
        if (!bytes) {
          Module.ccall('motos_save_picked', null, ['number', 'number'], [0, -1]);
          return;
        }
        const p = Module._malloc(Math.max(1, bytes.length));
        Module.HEAPU8.set(bytes, p);
        Module.ccall('motos_save_picked', null, ['number', 'number'], [p, bytes.length]);
        Module._free(p);
      };
      input.addEventListener('change', async () => {
        const f = input.files && input.files[0];
        // A save file is a few kilobytes: anything huge is not one, and is not read.
        if (!f) answer(null);
        else answer(new Uint8Array(await f.slice(0, (4 << 20) + 1).arrayBuffer()));
      });
      input.addEventListener('cancel', () => answer(null));
      input.style.display = 'none';
      document.body.appendChild(input);
      input.click();
    },
    motosReady() {
      motos.ready = true;
      say('');
      logLine('page: the board is shown');
    },
    motosEnded(rc) {
      motos.exitCode = rc;
      whenSynced(() => {
        motos.done = true;
        logLine('page: the game ended (' + rc + ')');
        if (!headless) say('motos has ended. Reload the page to play again.');
      });
    },
  };

  say('');
  prepare().then(({ lang, fonts, input }) => {
    Module.arguments = commandLine(lang, !!input);
    Module.preRun.push(() => {
      // The fonts sit where the game looks for Debian's.
      for (const [f, bytes] of fonts) {
        const path = '/usr/share/fonts/' + f;
        FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
        FS.writeFile(path, bytes);
      }
      if (input) FS.writeFile('/input.txt', input);
      // The save: main() waits until the first sync has read it back.
      FS.mkdirTree(DATA_DIR);
      FS.mount(IDBFS, {}, DATA_DIR);
      addRunDependency('motos-storage');
      FS.syncfs(true, (err) => {
        if (err) {
          // Nothing was read: this session must never write over what is there.
          Module.motosStorageProblem = 'the browser refused its storage (' + (err.name || err.message || err) + ')';
          motos.storageProblem = Module.motosStorageProblem;
          writesRefused = true;
          logLine('page: ' + Module.motosStorageProblem);
        }
        removeRunDependency('motos-storage');
      });
      if (navigator.storage && navigator.storage.persist)
        navigator.storage.persist().then((ok) => logLine('page: persistent storage ' + (ok ? 'granted' : 'not granted')));
    });
    const s = document.createElement('script');
    s.src = 'motos.js';
    s.onerror = () => say('motos could not load. Check the connection and reload.');
    document.body.appendChild(s);
  }).catch((e) => {
    logLine('page: ' + e);
    if (!note.textContent) say('motos could not start: ' + e.message);
  });

  // The page's life: hidden is the game's pause (it saves), leaving is its quit.
  document.addEventListener('visibilitychange', () => {
    if (runtimeUp) Module.ccall('motos_page_hidden', null, ['number'], [document.hidden ? 1 : 0]);
  });
  window.addEventListener('pagehide', () => {
    if (runtimeUp) Module.ccall('motos_page_leave', null, [], []);
  });
  window.addEventListener('pageshow', (e) => {
    // Back from the browser's page cache: the game there has quit.
    if (e.persisted) location.reload();
  });

  // The back gesture or button: one history entry that the back key takes
  // and gives back, so the page itself is never left by it.
  if (!headless) {
    history.replaceState({ motos: 'base' }, '');
    history.pushState({ motos: 'game' }, '');
    window.addEventListener('popstate', () => {
      history.pushState({ motos: 'game' }, '');
      if (runtimeUp) Module.ccall('motos_back', null, [], []);
    });
  }

  // No scrolling, zooming or pull-to-refresh over the game.
  for (const t of ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'])
    document.addEventListener(t, (e) => { if (e.cancelable) e.preventDefault(); }, { passive: false });
  canvas.addEventListener('touchstart', () => canvas.focus(), { passive: true });

  // Sound may start only after a touch. SDL resumes its audio on touchstart,
  // which browsers do not count as one; the end of the touch does count.
  function resumeAudio() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const t of ['touchend', 'pointerup', 'keydown', 'mousedown'])
    document.addEventListener(t, resumeAudio, true);
})();
