// Runs inside quillop.js before the program starts (the page's records are
// quillop-store.js).
//
// It sets up window.quillop: `ready`, `dump()` and `run(options)`; run
// goes to a worker with its own copy of the program (quillop-worker.js), so
// the page's game is left alone.
'use strict';

if (typeof window == 'object') {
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
