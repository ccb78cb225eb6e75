// window.quillop.run() in a worker: the same program as the page's game,
// started without main(), runs headless runs one after another and answers
// each with its dump and trace (the per-frame objects --trace writes).
'use strict';

var pending = [];
var started = false;

// The sprite sheets are not in the package but come as tiles the page
// fetches (sheets.json); a headless run draws nothing, so their raw files'
// headers, which give the sheets' sizes, are all it needs of them.
function sheetHeaders() {
  var request = new XMLHttpRequest();
  request.open('GET', 'sheets.json', false);
  request.send();
  if (request.status !== 200) return;
  JSON.parse(request.responseText).sheets.forEach(function (sheet) {
    // "QPMA", version 1, the size: little-endian, as every browser's arrays are.
    var header = new Uint8Array(new Uint32Array([0x414d5051, 1, sheet.width, sheet.height]).buffer);
    var path = '/assets/' + sheet.path;
    Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    Module.FS.writeFile(path, header);
  });
}

self.Module = {
  noInitialRun: true,
  preRun: [sheetHeaders],
  locateFile: function (path) { return path; },
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onRuntimeInitialized: function () {
    started = true;
    pending.splice(0).forEach(answer);
  },
};

function answer(message) {
  var id = message.id;
  try {
    var options = message.options || {};
    var request = {
      seed: options.seed,
      frames: options.frames,
      demo: !!options.demo,
      scene: options.scene || '',
      store: options.store || 'memory',
      input: options.input || '',
    };
    var pointer = Module.ccall('quillop_run', 'number', ['string'], [JSON.stringify(request)]);
    var reply = JSON.parse(Module.UTF8ToString(pointer));
    Module._free(pointer);
    if (reply.error) {
      self.postMessage({ id: id, error: reply.error });
      return;
    }
    // The trace goes back as JSON text, parsed once on the page's side: a
    // long run is tens of thousands of objects, and copying them across
    // costs more than reading them.
    var path = '/tmp/quillop-trace.jsonl';
    var lines = Module.FS.readFile(path, { encoding: 'utf8' }).trim();
    Module.FS.unlink(path);
    var trace = '[' + (lines ? lines.split('\n').join(',') : '') + ']';
    self.postMessage({ id: id, dump: reply.dump, trace: trace });
  } catch (e) {
    self.postMessage({ id: id, error: 'quillop.run: ' + (e && e.message ? e.message : String(e)) });
  }
}

self.onmessage = function (event) {
  if (started) answer(event.data);
  else pending.push(event.data);
};

importScripts('quillop.js');
