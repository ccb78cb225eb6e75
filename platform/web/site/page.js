// The page around the game: checks that the browser can run it, fetches the
// big files itself so the loading bar shows real progress, compiles the
// program while the assets arrive, hands both to the emscripten module, and
// turns every way the start can fail into a message instead of a blank page.
// The sprite sheets come as WebP tiles (sheets.json): the home screen's
// before the game is shown, the rest while the player is on it.
'use strict';

(function () {
  const loading = document.getElementById('loading');
  const fill = document.getElementById('progress-fill');
  const bar = document.getElementById('progress');
  const loadingText = document.getElementById('loading-text');
  const problem = document.getElementById('problem');
  const problemText = document.getElementById('problem-text');
  const canvas = document.getElementById('canvas');
  const fullscreenButton = document.getElementById('fullscreen');

  // Files the module cannot start without, in the order they are fetched.
  const wasmFile = 'quillop.wasm';
  const dataFile = 'quillop.data';
  const scriptFile = 'quillop.js';

  let started = false;
  let failed = false;
  let lastError = '';
  // Set when the game has drawn its first frame, and when the home screen's
  // tiles are in: the loading screen goes when both are.
  let gameRunning = false;
  let homeTilesIn = false;

  // `overGame`: the game ran and its last frame stays on the screen, the
  // message at its foot (a run the address stops is a test's or a
  // recording's, which wants that frame).
  function showProblem(text, overGame) {
    if (failed) return;
    failed = true;
    problemText.textContent = text;
    problem.classList.toggle('over-game', !!overGame);
    problem.hidden = false;
    loading.hidden = true;
    if (!overGame) canvas.style.visibility = 'hidden';
    if (overGame) console.log('quillop: ' + text);
    else console.error('quillop: ' + text);
  }

  function setProgress(fraction, text) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    fill.style.width = percent + '%';
    bar.setAttribute('aria-valuenow', String(percent));
    if (text) loadingText.textContent = text;
  }

  function gameStarted() {
    if (started || failed || !gameRunning || !homeTilesIn) return;
    started = true;
    setProgress(1);
    loading.classList.add('gone');
    if (window.quillopPhone) window.quillopPhone.started();
    setTimeout(() => { loading.hidden = true; }, 400);
    canvas.focus();
  }

  // The worker that decodes the sheets' tiles (quillop-images.js), made for
  // the WebGL check, which it answers off the main thread. null where
  // workers cannot draw (no OffscreenCanvas): the page does both itself.
  let imageWorker = null;
  const makeImageWorker = () => {
    if (typeof OffscreenCanvas == 'undefined' || typeof Worker == 'undefined') return null;
    const worker = new Worker('quillop-images.js');
    const waiting = new Map();
    let jobs = 0;
    worker.onmessage = (event) => {
      const job = waiting.get(event.data.id);
      waiting.delete(event.data.id);
      if (event.data.error) job.reject(new Error(event.data.error));
      else job.resolve(event.data);
    };
    return {
      ask(message, transfer) {
        return new Promise((resolve, reject) => {
          const id = ++jobs;
          waiting.set(id, { resolve, reject });
          worker.postMessage(Object.assign({ id }, message), transfer || []);
        });
      },
    };
  };

  // The probe's context is given back at once: browsers keep only a few
  // alive, and the game's own must not be the one they drop.
  async function hasWebGL() {
    if (!window.WebGLRenderingContext) return false;
    imageWorker = makeImageWorker();
    if (imageWorker) return (await imageWorker.ask({ probe: true })).webgl;
    try {
      const probe = document.createElement('canvas');
      const gl = window.WebGLRenderingContext &&
                 (probe.getContext('webgl') || probe.getContext('experimental-webgl'));
      if (!gl) return false;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }

  // Reads a response body chunk by chunk so the bar moves while it arrives;
  // counts decoded bytes, which is what files.json's sizes are.
  async function fetchWithProgress(name, onBytes) {
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      throw new Error('Could not load ' + name + ': the connection failed. Check the connection and try again.');
    }
    if (!response.ok) {
      throw new Error('Could not load ' + name + ' (' + response.status + ' ' + response.statusText +
                      '). The game\'s files on this server are incomplete.');
    }
    if (!response.body || !response.body.getReader) {
      const whole = await response.arrayBuffer();
      onBytes(whole.byteLength);
      return whole;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      let part;
      try {
        part = await reader.read();
      } catch (e) {
        throw new Error('Could not load ' + name + ': the connection broke off. Check the connection and try again.');
      }
      if (part.done) break;
      chunks.push(part.value);
      length += part.value.byteLength;
      onBytes(part.value.byteLength);
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.byteLength;
    }
    return whole.buffer;
  }

  // The program is compiled as it arrives (the compiler keeps pace with a
  // phone's line, and what it does is off the page's thread), its bytes
  // counted on the way for the bar. A wrong file under the right name (an
  // error page, a broken upload) gets a message of ours rather than the
  // compiler's. Where the browser cannot stream, the whole file is fetched
  // and compiled after.
  function damagedWasm() {
    return new Error('The copy of ' + wasmFile + ' on this server is damaged (it is not WebAssembly). ' +
                     'Reload, or put the game\'s files on the server again.');
  }
  const isWasm = (bytes) => bytes.length >= 4 && bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73 &&
                            bytes[3] === 0x6d;

  async function compileWithProgress(onBytes) {
    if (!WebAssembly.compileStreaming || typeof TransformStream == 'undefined' || typeof Response == 'undefined') {
      const wasm = await fetchWithProgress(wasmFile, onBytes);
      if (!isWasm(new Uint8Array(wasm, 0, Math.min(4, wasm.byteLength)))) throw damagedWasm();
      return WebAssembly.compile(wasm);
    }
    let response;
    try {
      response = await fetch(wasmFile);
    } catch (e) {
      throw new Error('Could not load ' + wasmFile + ': the connection failed. Check the connection and try again.');
    }
    if (!response.ok || !response.body) {
      throw new Error('Could not load ' + wasmFile + ' (' + response.status + ' ' + response.statusText +
                      '). The game\'s files on this server are incomplete.');
    }
    let head = new Uint8Array(0);
    let whole = false;
    const counted = response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        if (head.length < 4) {
          const more = new Uint8Array(head.length + chunk.length);
          more.set(head);
          more.set(chunk, head.length);
          head = more.subarray(0, Math.min(4, more.length));
        }
        onBytes(chunk.byteLength);
        controller.enqueue(chunk);
      },
      flush() { whole = true; },
    }));
    try {
      return await WebAssembly.compileStreaming(new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }));
    } catch (e) {
      if (head.length && !isWasm(head)) throw damagedWasm();
      if (!whole) {
        throw new Error('Could not load ' + wasmFile + ': the connection broke off. Check the connection and try again.');
      }
      if (!isWasm(head)) throw damagedWasm();
      throw e;
    }
  }

  // files.json lists the site's files with their sizes and a version; a site
  // without it still starts, with a bar that moves by file.
  async function readFileList() {
    try {
      const response = await fetch('files.json', { cache: 'no-cache' });
      if (response.ok) return await response.json();
    } catch (e) {
      // Offline without a service worker yet, or an old copy of the site.
    }
    return { version: '', files: {} };
  }

  function argumentsFromQuery() {
    const args = [];
    const query = new URLSearchParams(location.search);
    for (const [key, value] of query) {
      if (key === 'demo' || key === 'mute') args.push('--' + key);
      else if (key === 'seed' || key === 'scene' || key === 'frames' || key === 'watch' || key === 'board-name')
        args.push('--' + key, value);
    }
    return args;
  }

  // The address can end the game (frames=N, for tests and recordings).
  function gameStoppedText(frames) {
    const asked = new URLSearchParams(location.search).get('frames');
    if (asked === null) return 'The game has ended. Reload the page to play again.';
    return 'The game stopped after ' + frames + ' frames, as the address asked (frames=' + asked + '). ' +
           'Open the page without it to play.';
  }

  function loadScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.async = true;
      script.onload = resolve;
      script.onerror = () => reject(new Error('Could not load ' + name + '. The game\'s files on this server are incomplete.'));
      document.body.appendChild(script);
    });
  }

  // The sheets' tiles: fetched in the order sheets.json gives, decoded off
  // the main thread, written into the raw sheet files the game reads, and
  // the game told, so what it drew transparent is drawn again.
  // window.quillopSheets says how far they are (the tests and the bench
  // wait on it).
  function sheetLoader(manifest) {
    const state = { home: false, game: false, all: false, tiles: 0, of: manifest.tiles.length };
    window.quillopSheets = state;
    const arrived = [];
    let fsReady = false;
    const rawPath = (sheet) => '/assets/' + manifest.sheets[sheet].path;

    function decode(bytes, width, height) {
      if (!imageWorker) {
        const ready = window.quillopDecodeTile ? Promise.resolve() : loadScript('quillop-images.js');
        return ready.then(() => window.quillopDecodeTile(bytes, width, height));
      }
      return imageWorker.ask({ bytes, width, height }, [bytes]).then((reply) => reply.pixels);
    }

    function write(tile, pixels) {
      const FS = window.Module.FS;
      const sheet = manifest.sheets[tile.sheet];
      const row = tile.width * 4;
      const at = (r) => 16 + ((tile.y + r) * sheet.width + tile.x) * 4;
      // The file's bytes in memory, copied into row by row: a few hundred
      // FS.write calls a tile cost a slow phone a tenth of a second.
      const contents = FS.lookupPath(rawPath(tile.sheet)).node.contents;
      if (contents instanceof Uint8Array && contents.length >= at(tile.height)) {
        for (let r = 0; r < tile.height; ++r) contents.set(pixels.subarray(r * row, (r + 1) * row), at(r));
      } else {
        const stream = FS.open(rawPath(tile.sheet), 'r+');
        try {
          for (let r = 0; r < tile.height; ++r) FS.write(stream, pixels, r * row, row, at(r));
        } finally {
          FS.close(stream);
        }
      }
      // The game reads (and uploads) a changed sheet anew, so it hears of
      // one when a tier of its tiles is whole, not of every tile.
      tile.written = true;
      const whole = !manifest.tiles.some((t) => t.sheet === tile.sheet && t.tier <= tile.tier && !t.written);
      if (whole && window.Module._quillop_image_changed && window.Module.calledRun) {
        window.Module.ccall('quillop_image_changed', null, ['string'], [rawPath(tile.sheet)]);
      }
    }

    function tileIn(tile, pixels) {
      if (fsReady) write(tile, pixels);
      else arrived.push([tile, pixels]);
      state.tiles += 1;
      const left = (tier) => manifest.tiles.some((t) => t.tier <= tier && !t.done);
      tile.done = true;
      state.home = !left(0);
      state.game = !left(1);
      state.all = !left(2);
    }

    function load(tile, onBytes) {
      return fetchWithProgress(tile.file, onBytes)
        .then((bytes) => decode(bytes, tile.width, tile.height).catch((e) => {
          throw new Error('The copy of ' + tile.file + ' on this server is damaged (' + e.message + '). ' +
                          'Reload, or put the game\'s files on the server again.');
        }))
        .then((pixels) => tileIn(tile, pixels));
    }

    return {
      state,
      home: manifest.tiles.filter((t) => t.tier === 0),
      rest: manifest.tiles.filter((t) => t.tier !== 0),
      load,
      // Tiles after the first, a few at a time, so the earlier ones are
      // whole first on a slow line.
      loadAll(tiles, atOnce) {
        let next = 0;
        const one = () => (next < tiles.length ? load(tiles[next++], () => {}).then(one) : Promise.resolve());
        return Promise.all(Array.from({ length: atOnce }, one));
      },
      // preRun: the raw files at their whole size (transparent until their
      // tiles come), the tiles that came before the program.
      makeFiles() {
        const FS = window.Module.FS;
        manifest.sheets.forEach((sheet, i) => {
          // "QPMA", version 1, the size: little-endian, as every browser's arrays are.
          const header = new Uint8Array(new Uint32Array([0x414d5051, 1, sheet.width, sheet.height]).buffer);
          const path = rawPath(i);
          FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, header);
          FS.truncate(path, 16 + sheet.width * sheet.height * 4);
        });
        fsReady = true;
        arrived.splice(0).forEach(([tile, pixels]) => write(tile, pixels));
      },
    };
  }

  // `asked` is the fetch of sheets.json, begun beside that of files.json
  // (one round trip less on a phone's line).
  async function readSheetList(list, asked) {
    if (list.version && !('sheets.json' in (list.files || {}))) return { sheets: [], tiles: [] };
    const response = await asked;
    if (!response || !response.ok) {
      throw new Error('Could not load sheets.json' + (response ? ' (' + response.status + ')' : '') +
                      '. The game\'s files on this server are incomplete.');
    }
    return response.json();
  }

  function registerServiceWorker(version) {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js?v=' + encodeURIComponent(version || 'dev'))
      .catch((e) => console.warn('quillop: no offline copy: ' + e.message));
  }

  // In full screen (or started from the home screen as an app) the button
  // would only cover the game: Escape or the back gesture leave it.
  function setUpFullscreen() {
    const root = document.documentElement;
    if (!root.requestFullscreen || !document.fullscreenEnabled) return;
    const asApp = window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)');
    const show = () => { fullscreenButton.hidden = !!document.fullscreenElement || asApp.matches; };
    document.addEventListener('fullscreenchange', show);
    if (asApp.addEventListener) asApp.addEventListener('change', show);
    show();
    fullscreenButton.addEventListener('click', () => {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
        return;
      }
      root.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('portrait'))
        .catch(() => {})
        .finally(() => canvas.focus());
    });
  }

  async function start() {
    document.getElementById('retry').addEventListener('click', () => location.reload());
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    setUpFullscreen();

    // Nothing is fetched for a browser that cannot draw the game.
    if (!(await hasWebGL())) {
      showProblem('Quillop draws with WebGL, which this browser does not offer or has turned off. ' +
                  'Turn on hardware acceleration in the browser\'s settings, or try another browser.');
      return;
    }

    const sheetListAsked = fetch('sheets.json').catch(() => null);
    const list = await readFileList();
    const sizes = list.files || {};
    const needsData = !list.version || dataFile in sizes;
    let sheets;
    try {
      sheets = sheetLoader(await readSheetList(list, sheetListAsked));
    } catch (e) {
      showProblem(e.message);
      return;
    }
    const big = [wasmFile].concat(needsData ? [dataFile] : []);
    const total = big.concat(sheets.home.map((t) => t.file)).reduce((sum, name) => sum + (sizes[name] || 0), 0);
    const count = big.length + sheets.home.length;
    let loaded = 0;
    let filesDone = 0;
    // The bar is drawn once an animation frame, however many pieces came
    // meanwhile: a phone's CPU spent a good part of each piece's time on
    // the bar's layout. It stops moving once the game starts.
    let barDue = false;
    let loadingDone = false;
    const drawBar = () => {
      barDue = false;
      if (loadingDone) return;
      const fraction = total > 0 ? loaded / total : filesDone / count;
      setProgress(0.95 * Math.min(1, fraction),
                  total > 0 ? 'Loading… ' + (loaded / 1048576).toFixed(1) + ' of ' +
                              (total / 1048576).toFixed(1) + ' MB' : 'Loading…');
    };
    const progress = () => {
      if (barDue) return;
      barDue = true;
      requestAnimationFrame(drawBar);
    };
    drawBar();
    const counted = (n) => { loaded += n; progress(); };

    const fileDone = (value) => { filesDone += 1; progress(); return value; };
    const compiled = compileWithProgress(counted).then(fileDone);
    const data = needsData ? fetchWithProgress(dataFile, counted).then(fileDone) : Promise.resolve(null);
    const homeTiles = Promise.all(sheets.home.map((tile) => sheets.load(tile, counted).then(fileDone)));
    // The module's script is small but wanted the moment the program is
    // compiled: it comes beside the big files rather than after them.
    const preload = document.createElement('link');
    preload.rel = 'preload';
    preload.as = 'script';
    preload.href = scriptFile;
    document.head.appendChild(preload);

    let module, packed;
    try {
      [module, packed] = await Promise.all([compiled, data]);
    } catch (e) {
      showProblem(e.message);
      return;
    }
    loadingDone = true;
    setProgress(0.97, 'Starting…');

    window.Module = {
      canvas: canvas,
      arguments: argumentsFromQuery(),
      // The sheets' files in a task of their own, after the package's: a
      // phone's CPU takes a good part of a second over the two together.
      preRun: [() => {
        window.Module.addRunDependency('quillop-sheets');
        setTimeout(() => {
          try {
            sheets.makeFiles();
          } catch (e) {
            showProblem('The game could not start: ' + e.message);
            return;
          }
          window.Module.removeRunDependency('quillop-sheets');
        }, 0);
      }],
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports)
          .then((instance) => receive(instance, module))
          .catch((e) => showProblem('The game could not start: ' + e.message));
        return {};
      },
      getPreloadedPackage: (name) => (packed && name.endsWith(dataFile) ? packed : null),
      locateFile: (path) => path,
      print: (text) => console.log(text),
      printErr: (text) => { lastError = text; console.warn(text); },
      onAbort: (what) => showProblem('The game stopped: ' + (lastError || what)),
      onExit: (code) => {
        if (code !== 0) showProblem(lastError || ('The game stopped (exit code ' + code + ').'));
      },
      onGameStarted: () => { gameRunning = true; gameStarted(); },
      onGameState: (state) => { if (window.quillopPhone) window.quillopPhone.gameState(state); },
      onGameStopped: (frames) => showProblem(gameStoppedText(frames), true),
    };

    const poll = setInterval(() => {
      if (window.quillop && window.quillop.ready) {
        gameRunning = true;
        gameStarted();
      }
      if (started || failed) clearInterval(poll);
    }, 100);

    try {
      await loadScript(scriptFile);
      await homeTiles;
    } catch (e) {
      showProblem(e.message);
      return;
    }
    homeTilesIn = true;
    gameStarted();
    // The rest of the pictures while the player looks at the home screen;
    // the offline copy only once they are in, so it never competes with them.
    try {
      await sheets.loadAll(sheets.rest, 3);
    } catch (e) {
      showProblem(e.message);
      return;
    }
    registerServiceWorker(list.version);
  }

  start().catch((e) => showProblem('The game could not start: ' + e.message));
})();
