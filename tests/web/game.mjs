// What the browser tests do to a running game: find its design points on the
// page, touch them with real touch events (CDP Input.dispatchTouchEvent, as a
// phone's touch screen delivers them), and wait on the game's own frame count.

export const design = { width: 169, height: 300 };

// The game shows its 169 × 300 design whole, centred in the canvas (the
// engine's show-all policy), with y pointing up.
export async function designToPage(page, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const scale = Math.min(box.width / design.width, box.height / design.height);
  const left = box.left + (box.width - design.width * scale) / 2;
  const top = box.top + (box.height - design.height * scale) / 2;
  return { x: left + x * scale, y: top + (design.height - y) * scale, scale };
}

export function dump(page) {
  return page.evaluate(() => window.quillop.dump());
}

export async function frame(page) {
  return (await dump(page)).frame;
}

// Waits until the game has run `count` more frames (real frames, at the
// page's own pace), so an input has surely been seen by a step.
export async function waitFrames(page, count) {
  const start = await frame(page);
  await page.waitForFunction((until) => window.quillop.dump().frame >= until, start + count,
                             { polling: 16, timeout: 20000 + count * 100 });
}

export async function waitFor(page, predicate, arg, timeout = 20000) {
  await page.waitForFunction(predicate, arg, { polling: 50, timeout });
}

export async function waitScene(page, scene, timeout = 20000) {
  await waitFor(page, (name) => window.quillop.dump().scene === name, scene, timeout);
}

export class Finger {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.at = null;
    this.second = null;
  }

  // Every finger on the glass is in every event, as a touch screen reports
  // them; the first finger has id 0, a second one resting elsewhere id 1.
  async points(x, y) {
    const first = await designToPage(this.page, x, y);
    const points = [{ x: first.x, y: first.y, id: 0 }];
    if (this.second) {
      const other = await designToPage(this.page, this.second[0], this.second[1]);
      points.push({ x: other.x, y: other.y, id: 1 });
    }
    return points;
  }

  async send(type, x, y) {
    this.at = [x, y];
    const touchPoints = type === 'touchEnd' ? [] : await this.points(x, y);
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    if (type === 'touchEnd') this.second = null;
  }

  // A second finger comes down at (x, y) while the first stays where it is;
  // both lift with the first.
  async secondDown(x, y) {
    this.second = [x, y];
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: await this.points(...this.at) });
  }

  down(x, y) { return this.send('touchStart', x, y); }
  move(x, y) { return this.send('touchMove', x, y); }
  up(x, y) { return this.send('touchEnd', x, y); }

  async tap(x, y) {
    await this.down(x, y);
    await waitFrames(this.page, 2);
    await this.up(x, y);
    await waitFrames(this.page, 2);
  }

  // A drag through the given points, one move per game frame or so, as a
  // finger sliding over the glass delivers them.
  async drag(points) {
    const [first, ...rest] = points;
    await this.down(first[0], first[1]);
    await waitFrames(this.page, 1);
    for (const [x, y] of rest) {
      await this.move(x, y);
      await waitFrames(this.page, 1);
    }
    const last = points[points.length - 1];
    await this.up(last[0], last[1]);
    await waitFrames(this.page, 1);
  }
}

// From the home screen through Play and Next into a running story game:
// the touch button touched, the hero free to move. Returns the game's dump.
export async function intoStoryGame(page, finger) {
  await finger.tap(0.65 * design.width, 0.1 * design.height);
  await waitScene(page, 'IntroScene');
  const next = label(await dump(page), 'Next');
  await finger.tap(next.x, next.y);
  await waitScene(page, 'GameScene');
  const { game } = await dump(page);
  await finger.tap(game.hero.x, game.hero.y - 35);
  return game;
}

export function label(state, text) {
  return state.labels.find((l) => l.text === text);
}

// The parity test compares per-frame `game` objects by this hash, in Node
// for the native trace and in the page (from its source) for the browser's.
export function hashText(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; ++i) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h.toString(16) + ':' + text.length;
}

// JSON with its keys sorted, so two writers that order keys differently
// still give the same text for the same state.
export function canonical(value) {
  if (Array.isArray(value)) return '[' + value.map(canonical).join(',') + ']';
  if (value && typeof value === 'object') {
    return '{' + Object.keys(value).sort().map((k) => JSON.stringify(k) + ':' + canonical(value[k])).join(',') + '}';
  }
  return JSON.stringify(value === undefined ? null : value);
}

// Runs in the page before any of its scripts: records every AudioContext and
// listens to whatever reaches its speakers, so a test can tell a running,
// sounding mix from a silent one. Headless Chromium lets any page play; here
// a context starts suspended and resumes only inside a user gesture, as a
// phone's browser has it.
export function listenToAudio() {
  const Original = window.AudioContext || window.webkitAudioContext;
  const audio = { contexts: [] };
  window.__quillopAudio = audio;
  if (!Original) return;
  const analyser = (context) => {
    if (!context.__quillopAnalyser) {
      context.__quillopAnalyser = context.createAnalyser();
      context.__quillopAnalyser.fftSize = 2048;
    }
    return context.__quillopAnalyser;
  };
  class Recorded extends Original {
    constructor(...args) {
      super(...args);
      audio.contexts.push(this);
      super.suspend();
    }

    resume() {
      if (navigator.userActivation && !navigator.userActivation.isActive) return Promise.resolve();
      return super.resume();
    }
  }
  window.AudioContext = Recorded;
  if (window.webkitAudioContext) window.webkitAudioContext = Recorded;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) connect.call(this, analyser(target.context));
    return result;
  };
  // The loudest sample that reached the speakers in the next `ms`.
  audio.peak = (ms) => new Promise((resolve) => {
    const samples = new Float32Array(2048);
    let peak = 0;
    const started = performance.now();
    const look = () => {
      for (const context of audio.contexts) {
        if (!context.__quillopAnalyser) continue;
        context.__quillopAnalyser.getFloatTimeDomainData(samples);
        for (const s of samples) peak = Math.max(peak, Math.abs(s));
      }
      if (performance.now() - started < ms) setTimeout(look, 20);
      else resolve(peak);
    };
    look();
  });
}

// The page's visibility as a phone's tab switcher changes it. Headless
// Chromium keeps every tab visible, so the state is set and the event sent
// here, as the browser would send it.
export function setHidden(page, hidden) {
  return page.evaluate((isHidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => isHidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (isHidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

export async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { polling: 50, timeout: 30000 });
}

// Screenshots decoded by the browser itself (no image library in the
// tests): `measure(contexts, arg)` runs in the page with a 2D context
// holding each picture, and what it returns comes back.
export function inPictures(page, pngs, measure, arg) {
  return page.evaluate(async ({ images, source, extra }) => {
    const contexts = [];
    for (const b64 of images) {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      contexts.push(g);
    }
    return (0, eval)('(' + source + ')')(contexts, extra);
  }, { images: pngs.map((png) => png.toString('base64')), source: measure.toString(), extra: arg });
}
