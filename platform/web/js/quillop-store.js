// Runs inside quillop.js before the program starts: the page's records.
//
// The game's SQLite file lives in memory at /store/quillop.sqlite; this code
// keeps a copy of it in the browser's IndexedDB (the database '/store',
// object store 'FILE_DATA', keyed by the file's path, where earlier versions
// of the game kept it too), reads it in before main() and writes it back
// after each commit, in the one tab that holds the store's Web Lock.
//
// Every IndexedDB request here settles: by its own answer or by a timeout.
// A browser that never answers, refuses one write or keeps the database
// locked from another tab costs records only for as long as it lasts, and
// the player is told in one line over the game while it does
// (Module.quillopStore.notice, shown by showNotice below and asked for by
// the game through quillopRecordsNotice()).
'use strict';

if (typeof window == 'object') {
  (function () {
    var DB_NAME = '/store';
    var DB_VERSION = 21;
    var OBJECTS = 'FILE_DATA';
    var FILE = '/store/quillop.sqlite';
    // How long the first read may take before the game starts on memory.
    var OPEN_WAIT_MS = 3000;
    // How long one write may take before it counts as failed.
    var WRITE_WAIT_MS = 10000;
    var RETRY_FIRST_MS = 1000;
    var RETRY_MOST_MS = 30000;

    var store = Module.quillopStore = {
      available: false,  // the game runs on FILE, read from the database
      writer: false,     // this tab holds the lock and saves
      writing: false,
      again: false,
      failures: 0,
      retryAt: 0,
      savedAt: 0,        // the file's mtime at the last good write
      notice: '',
      warned: {},
    };
    var db = null;

    function warnOnce(key, text) {
      if (store.warned[key]) return;
      store.warned[key] = true;
      console.warn('quillop: ' + text);
    }

    // A promise that settles by itself after `ms` if the browser does not.
    function settling(ms, what, body) {
      return new Promise(function (resolve, reject) {
        var done = false;
        var timer = setTimeout(function () { finish(new Error(what + ' did not answer in ' + (ms / 1000) + ' s')); }, ms);
        function finish(error, value) {
          if (done) return;
          done = true;
          clearTimeout(timer);
          if (error) reject(error);
          else resolve(value);
        }
        try {
          body(function (value) { finish(null, value); }, function (error) { finish(error || new Error(what + ' failed')); });
        } catch (e) {
          finish(e);
        }
      });
    }

    // Opens the database. `late` is called with it if it answers only after
    // the wait (another tab holding it at an older version, say).
    function openDatabase(ms, late) {
      var request;
      var answered = settling(ms, 'opening IndexedDB', function (resolve, reject) {
        if (typeof indexedDB == 'undefined' || !indexedDB) throw new Error('no IndexedDB');
        request = indexedDB.open(DB_NAME, DB_VERSION);
        request.onupgradeneeded = function () {
          var objects = request.result.objectStoreNames.contains(OBJECTS)
            ? request.transaction.objectStore(OBJECTS)
            : request.result.createObjectStore(OBJECTS);
          if (!objects.indexNames.contains('timestamp')) objects.createIndex('timestamp', 'timestamp', { unique: false });
        };
        request.onsuccess = function () { resolve(request.result); };
        request.onerror = function () { reject(request.error); };
      });
      return answered.then(adopt, function (error) {
        if (request && late && /did not answer/.test(error.message)) {
          request.onsuccess = function () { late(adopt(request.result)); };
        }
        throw error;
      });
    }

    function adopt(opened) {
      db = opened;
      // A newer copy of the game in another tab needs it: let it go, and
      // open it again at the next save.
      db.onversionchange = function () {
        db.close();
        db = null;
      };
      db.onclose = function () { db = null; };
      return db;
    }

    function database() {
      return db ? Promise.resolve(db) : openDatabase(OPEN_WAIT_MS, null);
    }

    function readSaved(from) {
      return settling(OPEN_WAIT_MS, 'reading IndexedDB', function (resolve, reject) {
        var tx = from.transaction([OBJECTS], 'readonly');
        var request = tx.objectStore(OBJECTS).get(FILE);
        request.onsuccess = function () {
          var entry = request.result;
          resolve(entry && entry.contents ? new Uint8Array(entry.contents) : null);
        };
        request.onerror = function () { reject(request.error); };
        tx.onabort = function () { reject(tx.error); };
      });
    }

    function writeSaved(to, bytes, mtime) {
      return settling(WRITE_WAIT_MS, 'saving to IndexedDB', function (resolve, reject) {
        var tx = to.transaction([OBJECTS], 'readwrite');
        tx.oncomplete = function () { resolve(); };
        tx.onerror = function () { reject(tx.error); };
        tx.onabort = function () { reject(tx.error); };
        tx.objectStore(OBJECTS).put({ timestamp: new Date(mtime), mode: 33206, contents: bytes }, FILE);
      });
    }

    function putFile(bytes) {
      try {
        FS.unlink(FILE + '-journal');
      } catch (e) {
        // None: the usual case.
      }
      if (bytes) FS.writeFile(FILE, bytes);
      else {
        try {
          FS.unlink(FILE);
        } catch (e) {
          // A first visit: nothing saved yet.
        }
      }
    }

    function fileTime() {
      try {
        return FS.stat(FILE).mtime.getTime();
      } catch (e) {
        return 0;
      }
    }

    var NOTICES = {
      refused: 'This browser keeps no records here: scores last only while the page is open',
      busy: 'Storage is not answering yet: scores and settings are not being kept',
      failing: 'Saving failed: scores and settings are not being kept (trying again)',
      reader: 'Another tab keeps the records: this tab\'s are not saved',
    };

    function setNotice(key) {
      store.notice = key ? NOTICES[key] : '';
      showNotice();
    }

    // The line over the game, at the foot of the canvas. It takes no touches.
    function showNotice() {
      if (typeof document != 'object' || !document.body) return;
      var line = document.getElementById('store-notice');
      if (!line && store.notice) {
        line = document.createElement('div');
        line.id = 'store-notice';
        line.setAttribute('role', 'status');
        line.style.cssText = 'position:fixed;left:0;right:0;bottom:0;padding:4px 8px;text-align:center;' +
          'font:12px/1.3 sans-serif;color:#fff;background:rgba(0,0,0,0.6);pointer-events:none;z-index:5';
        document.body.appendChild(line);
      }
      if (!line) return;
      line.textContent = store.notice;
      line.hidden = !store.notice;
    }

    function keptNow() {
      if (!store.available) return;
      setNotice(!store.writer ? 'reader' : store.failures ? 'failing' : '');
    }

    // The saved records arrived after the game had started without them:
    // the game takes them as its store from now on (its own changes fill
    // only what the saved ones lack), and saves from then on.
    function takeLate(bytes) {
      store.taken = bytes;
      if (Module._quillop_store_take) Module._quillop_store_take();
      store.taken = null;
      store.available = true;
      store.savedAt = fileTime() - 1;  // written once more: see quillopStoreSync
    }
    // Called by the game between closing its store and opening it again.
    Module.quillopStoreInstallTaken = function () {
      putFile(store.taken);
    };

    function becomeWriter() {
      store.writer = true;
      if (!store.available) return;
      // The tab that saved until now may have saved after this one read the
      // records: its last save is the one to go on from.
      database().then(readSaved).then(function (bytes) {
        takeLate(bytes);
        keptNow();
        Module.quillopStoreSync(true);
      }, function (error) {
        warnOnce('take', 'the records the other tab saved could not be read (' + (error.message || error) + ')');
        keptNow();
      });
    }

    // Each tab has its own copy of the file and writes all of it back, so two
    // tabs saving would lose each other's records. The first tab holds a lock
    // for as long as it is open and is the only one that saves; a second one
    // waits for the lock and saves once the first tab has gone.
    function askForLock(then) {
      if (typeof navigator != 'object' || !navigator.locks || !navigator.locks.request) {
        store.writer = true;
        then();
        return;
      }
      var held = function () { return new Promise(function () {}); };  // until the page goes
      navigator.locks.request('quillop-store', { ifAvailable: true }, function (lock) {
        if (lock) {
          store.writer = true;
          then();
          return held();
        }
        warnOnce('reader', 'the game is open in another tab, which keeps the records; ' +
                 'this tab saves once that one is closed');
        then();
        navigator.locks.request('quillop-store', function () {
          becomeWriter();
          return held();
        }).catch(function () {});
        return null;
      }).catch(function () {
        store.writer = true;
        then();
      });
    }

    Module.preRun = [].concat(Module.preRun || []);
    Module.preRun.push(function () {
      FS.mkdir('/store');
      addRunDependency('quillop-store');
      var started = false;
      var start = function () {
        if (started) return;
        started = true;
        removeRunDependency('quillop-store');
      };
      askForLock(function () {
        openDatabase(OPEN_WAIT_MS, function (late) {
          readSaved(late).then(function (bytes) {
            warnOnce('late', 'the browser\'s storage answered at last; the records are kept from now on');
            takeLate(bytes);
            keptNow();
            Module.quillopStoreSync(true);
          }, function () {});
        }).then(readSaved).then(function (bytes) {
          putFile(bytes);
          store.available = true;
          store.savedAt = fileTime() - 1;  // written once more: see quillopStoreSync
          keptNow();
          start();
        }, function (error) {
          var busy = /did not answer/.test(error.message || '');
          warnOnce('refused', (busy ? 'the browser\'s storage did not answer' : 'the browser refused its storage') +
                   ' (' + (error.message || error) + '); the game starts without its records');
          setNotice(busy ? 'busy' : 'refused');
          start();
        });
      });
    });

    // Writes the file back when it changed since the last good write (or
    // always, with `force`). One write at a time; a change made while one is
    // running is written right after it. A failed write is tried again after
    // a pause that grows to half a minute, whether or not more changes come.
    Module.quillopStoreSync = function (force) {
      if (!store.available || !store.writer) return;
      if (store.writing) {
        store.again = true;
        return;
      }
      var mtime = fileTime();
      var dirty = mtime > store.savedAt || store.failures > 0;
      if (!dirty && !force) return;
      if (store.failures > 0 && !force && Date.now() < store.retryAt) return;
      var bytes;
      var readAt = Date.now();
      try {
        bytes = FS.readFile(FILE);
      } catch (e) {
        return;  // nothing written yet
      }
      // A change in the very millisecond of this read may not be in it:
      // such a file counts as changed again after this write.
      var covered = readAt > mtime ? mtime : mtime - 1;
      store.writing = true;
      store.again = false;
      database().then(function (to) { return writeSaved(to, bytes, mtime); }).then(function () {
        store.savedAt = Math.max(store.savedAt, covered);
        store.failures = 0;
        store.warned.failing = false;
      }, function (error) {
        store.failures += 1;
        store.retryAt = Date.now() + Math.min(RETRY_MOST_MS, RETRY_FIRST_MS * Math.pow(2, store.failures - 1));
        warnOnce('failing', 'saving to the browser\'s storage failed (' + (error.message || error) +
                 '); the game goes on, and tries again');
      }).then(function () {
        store.writing = false;
        keptNow();
        if (store.again) Module.quillopStoreSync(false);
      });
    };

    // The game asks this for its own line: '' while records are kept.
    Module.quillopRecordsNotice = function () {
      return store.notice;
    };
  })();
}
