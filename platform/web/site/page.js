// The page around the game: checks that the browser can run it, fetches the
// big files itself so the loading bar shows real progress, compiles the
// program while the assets arrive, hands both to the emscripten module, and
// turns every way the start can fail into a message instead of a blank page.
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

  function showProblem(text) {
    if (failed) return;
    failed = true;
    problemText.textContent = text;
    problem.hidden = false;
    loading.hidden = true;
    canvas.style.visibility = 'hidden';
    console.error('quillop: ' + text);
  }

  function setProgress(fraction, text) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    fill.style.width = percent + '%';
    bar.setAttribute('aria-valuenow', String(percent));
    if (text) loadingText.textContent = text;
  }

  function gameStarted() {
    if (started || failed) return;
    started = true;
    setProgress(1);
    loading.classList.add('gone');
    setTimeout(() => { loading.hidden = true; }, 400);
    canvas.focus();
  }

  // The probe's context is given back at once: browsers keep only a few
  // alive, and the game's own must not be the one they drop.
  function hasWebGL() {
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

    const list = await readFileList();
    const sizes = list.files || {};
    const needsData = !list.version || dataFile in sizes;
    const big = [wasmFile].concat(needsData ? [dataFile] : []);
    const total = big.reduce((sum, name) => sum + (sizes[name] || 0), 0);
    let loaded = 0;
    let filesDone = 0;
    const progress = () => {
      const fraction = total > 0 ? loaded / total : filesDone / big.length;
      setProgress(0.95 * Math.min(1, fraction),
                  total > 0 ? 'Loading… ' + (loaded / 1048576).toFixed(1) + ' of ' +
                              (total / 1048576).toFixed(1) + ' MB' : 'Loading…');
    };
    progress();

    // The downloads run while the WebGL check below makes its first context,
    // which can take the better part of a second on a software renderer.
    const [wasmArrives, dataArrives] = big.map((name) =>
      fetchWithProgress(name, (n) => { loaded += n; progress(); })
        .then((buffer) => { filesDone += 1; progress(); return buffer; }));
    // The compiler starts on the program while the assets still arrive. A
    // wrong file under the right name (an error page, a broken upload) gets
    // a message of ours rather than the compiler's.
    const compiled = wasmArrives.then((wasm) => {
      if (wasm.byteLength < 4 || new Uint32Array(wasm.slice(0, 4))[0] !== 0x6d736100) {
        throw new Error('The copy of ' + wasmFile + ' on this server is damaged (it is not WebAssembly). ' +
                        'Reload, or put the game\'s files on the server again.');
      }
      return WebAssembly.compile(wasm);
    });
    const data = dataArrives || Promise.resolve(null);
    // Nobody waits on these if the check below fails first.
    compiled.catch(() => {});
    data.catch(() => {});

    if (!hasWebGL()) {
      showProblem('Quillop draws with WebGL, which this browser does not offer or has turned off. ' +
                  'Turn on hardware acceleration in the browser\'s settings, or try another browser.');
      return;
    }

    let module, packed;
    try {
      [module, packed] = await Promise.all([compiled, data]);
    } catch (e) {
      showProblem(e.message);
      return;
    }
    setProgress(0.97, 'Starting…');

    window.Module = {
      canvas: canvas,
      arguments: argumentsFromQuery(),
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
      onGameStarted: gameStarted,
    };

    const poll = setInterval(() => {
      if (window.quillop && window.quillop.ready) gameStarted();
      if (started || failed) clearInterval(poll);
    }, 100);

    try {
      await loadScript(scriptFile);
    } catch (e) {
      showProblem(e.message);
      return;
    }
    registerServiceWorker(list.version);
  }

  start().catch((e) => showProblem('The game could not start: ' + e.message));
})();
