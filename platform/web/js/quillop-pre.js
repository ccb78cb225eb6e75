// Runs inside quillop.js before the program starts.
//
// In the page: the store's folder /store is the browser's IndexedDB (IDBFS),
// read in before main() so the game opens its records as they were; after
// each commit the game asks for it to be written back (quillopStoreSync),
// in the one tab that holds the store's lock.
// Where IndexedDB is refused (private windows, blocked storage, no quota)
// the game runs on a memory store and says so on the console once.
//
// It also sets up window.quillop: `ready`, `dump()` and `run(options)`; run
// goes to a worker with its own copy of the program (quillop-worker.js), so
// the page's game is left alone.
'use strict';

if (typeof window == 'object') {
  Module.quillopStore = { available: false, writer: false, syncing: false, again: false, since: 0, warned: false };
  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(function () {
    var store = Module.quillopStore;
    var blocked = function (why) {
      store.available = false;
      console.warn('quillop: the browser refused its storage (' + why +
                   '); scores and settings last only while this page is open');
    };
    try {
      if (typeof indexedDB == 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mkdir('/store');
      FS.mount(IDBFS, {}, '/store');
    } catch (e) {
      blocked(e.message || String(e));
      return;
    }
    addRunDependency('quillop-store');
    var done = false;
    var finish = function (error) {
      if (done) return;
      done = true;
      if (error) blocked(error.message || String(error));
      else store.available = true;
      store.since = Date.now();
      removeRunDependency('quillop-store');
    };
    var load = function () {
      try {
        FS.syncfs(true, finish);
      } catch (e) {
        finish(e);
      }
    };
    // Each tab has its own copy of the file and writes all of it back, so two
    // tabs saving would lose each other's records. The first tab holds a lock
    // for as long as it is open and is the only one that saves; a second
    // tab reads the records as they were and keeps its own changes to itself.
    if (typeof navigator == 'object' && navigator.locks && navigator.locks.request) {
      navigator.locks.request('quillop-store', { ifAvailable: true }, function (lock) {
        if (lock) {
          store.writer = true;
          load();
          return new Promise(function () {});  // held until the page goes
        }
        console.warn('quillop: the game is open in another tab, which keeps the records; ' +
                     'this tab\'s scores and settings are not saved');
        load();
        return null;
      }).catch(function (e) {
        store.writer = true;
        load();
      });
    } else {
      store.writer = true;
      load();
    }
  });

  // Writes /store back to IndexedDB when the database file changed since the
  // last write (or always, with `force`). One write at a time; a change made
  // while one is running is written right after it.
  Module.quillopStoreSync = function (force) {
    var store = Module.quillopStore;
    if (!store.available || !store.writer) return;
    if (store.syncing) {
      store.again = true;
      return;
    }
    var changed = 0;
    try {
      FS.readdir('/store').forEach(function (name) {
        if (name == '.' || name == '..') return;
        changed = Math.max(changed, FS.stat('/store/' + name).mtime.getTime());
      });
    } catch (e) {
      return;
    }
    // A file touched in the very millisecond a write started is written
    // again rather than missed.
    if (!force && changed < store.since) return;
    var started = Date.now();
    store.syncing = true;
    store.again = false;
    FS.syncfs(false, function (error) {
      store.syncing = false;
      // A failed write is tried again with the next change, not every frame.
      store.since = started;
      if (error && !store.warned) {
        // Once: a full quota fails every later write the same way.
        store.warned = true;
        console.warn('quillop: saving to the browser\'s storage failed (' + (error.message || error) +
                     '); the game goes on, and tries again at the next save');
      }
      if (store.again) Module.quillopStoreSync(false);
    });
  };

  (function () {
    var worker = null;
    var queue = Promise.resolve();
    var waiting = {};
    var nextId = 1;

    function startWorker() {
      if (worker) return worker;
      worker = new Worker('quillop-worker.js');
      worker.onmessage = function (event) {
        var reply = event.data;
        var job = waiting[reply.id];
        if (!job) return;
        delete waiting[reply.id];
        if (reply.error) job.reject(new Error(reply.error));
        else job.resolve({ dump: reply.dump, trace: JSON.parse(reply.trace) });
      };
      worker.onerror = function (event) {
        var message = 'quillop.run: the worker failed: ' + (event.message || 'unknown error');
        for (var id in waiting) waiting[id].reject(new Error(message));
        waiting = {};
        worker = null;
      };
      return worker;
    }

    window.quillop = {
      ready: false,
      // The page's game as --dump writes it.
      dump: function () {
        if (!Module.calledRun || !Module._quillop_dump) return null;
        var pointer = Module._quillop_dump();
        var text = UTF8ToString(pointer);
        Module._free(pointer);
        return text ? JSON.parse(text) : null;
      },
      // A headless run: {seed, frames, input, demo, scene, store} -> {dump, trace}.
      run: function (options) {
        var request = Object.assign({}, options || {});
        var result = queue.then(function () {
          return new Promise(function (resolve, reject) {
            var id = nextId++;
            waiting[id] = { resolve: resolve, reject: reject };
            startWorker().postMessage({ id: id, options: request });
          });
        });
        queue = result.catch(function () {});
        return result;
      },
    };
  })();
}
