// What a phone asks of the page around the game: the full-screen button
// kept off the game, the game paused and a request to turn the phone while
// it lies on its side, the screen kept on while a game runs, Back opening
// the pause menu in a game, and the records asked to be kept for good.
// page.js calls window.quillopPhone.gameState() and .started() from the
// game's hooks.
'use strict';

(function () {
  // The game's portrait design, shown whole and centred (the engine's
  // show-all policy); its top bar is the top 4 %.
  const design = { width: 169, height: 300, topBar: 0.04, pauseTouchLeft: 169 - 23.25 };
  // A control a finger can be sure of: 44 CSS px, and a little room round it.
  const button = 44;
  const gap = 4;

  const canvas = document.getElementById('canvas');
  const fullscreenButton = document.getElementById('fullscreen');
  const turn = document.getElementById('turn');
  const note = document.getElementById('storage-note');
  const coarse = window.matchMedia('(pointer: coarse)');

  let gameState = 0;  // 0: menus, 1: a game running, 2: a game paused or over
  let wakeLock = null;
  let wakeWanted = false;
  let backGuard = false;
  let leaving = false;
  let turned = false;

  function game() {
    const m = window.Module;
    return m && m.calledRun ? m : null;
  }

  // Where the game is drawn in the viewport, in CSS pixels.
  function gameBox() {
    const r = canvas.getBoundingClientRect();
    const scale = Math.min(r.width / design.width, r.height / design.height);
    const w = design.width * scale;
    const h = design.height * scale;
    return { left: r.left + (r.width - w) / 2, top: r.top + (r.height - h) / 2, width: w, height: h,
             scale, viewport: r };
  }

  // The full-screen button goes where the letterbox leaves room for it:
  // above the game, else beside it. With no letterbox it sits in the game's
  // top bar, drawn in the gap between the level's bar (to 0.81 of the
  // width) and where the pause button answers a finger (from 145.75 of the
  // design's 169 points, TouchBox.h); it answers a touch over 44 px ending
  // there, reaching over the level's bar, which takes no touch.
  function placeFullscreen() {
    if (!fullscreenButton) return;
    const g = gameBox();
    const v = g.viewport;
    const room = button + 2 * gap;
    let left;
    let centreY;
    let drawn = button;
    let shift = 0;
    let place = 'letterbox';
    if (g.top - v.top >= room) {
      left = g.left + gap;
      centreY = v.top + (g.top - v.top) / 2;
    } else if (g.left - v.left >= room) {
      left = v.left + (g.left - v.left - button) / 2;
      centreY = g.top + gap + button / 2;
    } else {
      const from = g.left + 0.81 * g.width;
      const to = g.left + (design.pauseTouchLeft / design.width) * g.width;
      const bar = design.topBar * g.height;
      drawn = Math.max(12, Math.min(to - from, bar) - 2);
      left = to - button;
      shift = (from + to) / 2 - (left + button / 2);
      centreY = g.top + bar / 2;
      place = 'top-bar';
    }
    fullscreenButton.style.left = left + 'px';
    fullscreenButton.style.top = Math.max(v.top, centreY - button / 2) + 'px';
    fullscreenButton.style.setProperty('--drawn', drawn + 'px');
    fullscreenButton.style.setProperty('--shift', shift + 'px');
    fullscreenButton.dataset.place = place;
  }

  // A phone on its side: the portrait game would be a strip in the middle.
  function checkTurn() {
    const sideways = coarse.matches && window.innerWidth > window.innerHeight;
    turn.hidden = !sideways;
    const m = game();
    if (!m || !m._quillop_set_turned || sideways === turned) return;
    turned = sideways;
    m._quillop_set_turned(sideways ? 1 : 0);
  }

  // ---- Wake Lock: the screen stays on while a game runs ----
  async function settleWakeLock() {
    const want = wakeWanted && !document.hidden && 'wakeLock' in navigator;
    if (want && !wakeLock) {
      try {
        const lock = await navigator.wakeLock.request('screen');
        // The browser lets it go when the page hides; asked again on return.
        lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
        if (wakeWanted && !document.hidden) wakeLock = lock;
        else lock.release().catch(() => {});
      } catch (e) {
        // Refused (battery saver, no user activation yet): the screen may dim.
      }
    } else if (!want && wakeLock) {
      const lock = wakeLock;
      wakeLock = null;
      lock.release().catch(() => {});
    }
  }

  // ---- Back: the pause menu while there is a game ----
  // One history entry of our own stands in front of the page while a game
  // is on; Back pops it, the game pauses, and it is put back.
  function settleBackGuard() {
    const inGame = gameState !== 0;
    if (inGame && !backGuard) {
      history.pushState({ quillopGame: true }, '');
      backGuard = true;
    } else if (!inGame && backGuard) {
      backGuard = false;
      leaving = true;
      history.back();
    }
  }

  window.addEventListener('popstate', () => {
    if (leaving) {
      leaving = false;
      return;
    }
    if (!backGuard) return;
    backGuard = false;
    const m = game();
    if (m && m._quillop_back && m._quillop_back()) settleBackGuard();
  });

  // ---- Records kept for good ----
  // A browser short of room may clear a site's storage, scores and all,
  // unless the site's storage is persistent. Where the browser says no,
  // the page says so once, in the letterbox under the game where there is
  // one, and lets the player put it away.
  async function askToPersist() {
    if (!navigator.storage || !navigator.storage.persist) return;
    let kept = false;
    try {
      kept = (await navigator.storage.persisted()) || (await navigator.storage.persist());
    } catch (e) {
      kept = false;
    }
    document.documentElement.dataset.storage = kept ? 'persistent' : 'refused';
    if (kept) return;
    console.warn('quillop: the browser may clear this game\'s scores and settings when it runs short of room ' +
                 '(it did not make the storage persistent)');
    const g = gameBox();
    const below = g.viewport.bottom - (g.top + g.height);
    note.classList.toggle('over-game', below < button);
    note.hidden = false;
    const hide = () => { note.hidden = true; };
    note.addEventListener('click', hide, { once: true });
    setTimeout(hide, 8000);
  }

  function layOut() {
    placeFullscreen();
    checkTurn();
  }

  window.addEventListener('resize', layOut);
  if (screen.orientation && screen.orientation.addEventListener) screen.orientation.addEventListener('change', layOut);
  if (coarse.addEventListener) coarse.addEventListener('change', layOut);
  document.addEventListener('visibilitychange', settleWakeLock);
  layOut();

  window.quillopPhone = {
    // The game's first frame is drawn.
    started() {
      turned = false;
      layOut();
      askToPersist();
    },
    gameState(state) {
      gameState = state;
      wakeWanted = state === 1;
      settleWakeLock();
      settleBackGuard();
    },
    get wakeLockHeld() { return !!wakeLock; },
  };
})();
