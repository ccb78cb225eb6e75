// Runs inside quillop.js: the game in progress, kept when the page hides.
//
// A phone kills a hidden tab when it wants the memory back. The game keeps
// what it already is, a replay of the whole visit so far, in an IndexedDB
// database of its own (`quillop-resume`, apart from the store's IDBFS); the
// next visit finds it before the program starts and hands it over as
// /tmp/quillop-resume.replay, and the game runs it undrawn to the same
// frame and shows it paused as it was. A game over, or none, clears it.
'use strict';

if (typeof window == 'object') {
  (function () {
    var kDatabase = 'quillop-resume';
    var kGames = 'games';
    var kKey = 'inProgress';
    var warned = false;
    Module.quillopResumeFile = '/tmp/quillop-resume.replay';

    function withGames(mode, use) {
      return new Promise(function (resolve, reject) {
        if (typeof indexedDB == 'undefined' || !indexedDB) throw new Error('no IndexedDB');
        var opening = indexedDB.open(kDatabase, 1);
        opening.onupgradeneeded = function () { opening.result.createObjectStore(kGames); };
        opening.onerror = function () { reject(opening.error); };
        opening.onsuccess = function () {
          var db = opening.result;
          var tx = db.transaction(kGames, mode);
          var request = use(tx.objectStore(kGames));
          tx.oncomplete = function () { db.close(); resolve(request.result); };
          tx.onerror = tx.onabort = function () { db.close(); reject(tx.error); };
        };
      });
    }

    Module.preRun = [].concat(Module.preRun || []);
    Module.preRun.push(function () {
      addRunDependency('quillop-resume');
      var done = function () { removeRunDependency('quillop-resume'); };
      try {
        withGames('readonly', function (games) { return games.get(kKey); }).then(function (text) {
          if (typeof text == 'string' && text) FS.writeFile(Module.quillopResumeFile, text);
        }).catch(function (e) {
          console.warn('quillop: the game kept from the last visit could not be read (' + (e && e.message || e) + ')');
        }).then(done, done);
      } catch (e) {
        done();
      }
    });

    // Only the tab that keeps the records keeps its game (quillop-pre.js).
    Module.quillopResumeSave = function (text) {
      if (Module.quillopStore && !Module.quillopStore.writer) return;
      withGames('readwrite', function (games) { return games.put(text, kKey); }).catch(function (e) {
        if (warned) return;
        warned = true;
        console.warn('quillop: the game in progress could not be kept for the next visit (' +
                     (e && e.message || e) + ')');
      });
    };

    Module.quillopResumeClear = function () {
      if (Module.quillopStore && !Module.quillopStore.writer) return;
      withGames('readwrite', function (games) { return games.delete(kKey); }).catch(function () {});
    };
  })();
}
