// The world board from the page's side: the game's requests go out through
// fetch, each with a time limit, tried again with growing pauses when no
// answer came or the board was briefly unable, the answer capped in size.
// The browser verifies TLS and keeps cookies out of it. Answers wait here
// until the game takes them between frames (WebHttpClient::poll).
'use strict';

Module.quillopBoard = (function () {
  var attempts = 3;
  var firstPause = 400;
  var timeLimit = 15000;
  var largest = 8 << 20;
  var finished = [];
  var underway = 0;

  function once(method, url, body) {
    var controller = typeof AbortController == 'function' ? new AbortController() : null;
    var timer = controller ? setTimeout(function () { controller.abort(); }, timeLimit) : 0;
    var init = { method: method, headers: { 'Accept': 'application/json' }, credentials: 'omit',
                 redirect: 'error', cache: 'no-store' };
    if (controller) init.signal = controller.signal;
    if (method == 'POST') {
      init.body = body;
      init.headers['Content-Type'] = 'application/json';
    }
    return fetch(url, init).then(function (response) {
      return response.text().then(function (text) {
        clearTimeout(timer);
        if (text.length > largest) return { status: 0, body: '', problem: 'the answer was larger than 8 MB' };
        return { status: response.status, body: text,
                 retryAfter: parseInt(response.headers.get('Retry-After') || '0', 10) || 0 };
      });
    }, function (e) {
      clearTimeout(timer);
      var late = e && e.name == 'AbortError';
      return { status: 0, body: '', problem: late ? 'the board did not answer in time' : 'the board cannot be reached' };
    });
  }

  function passing(answer) {
    return answer.status == 0 || answer.status == 502 || answer.status == 503 || answer.status == 504;
  }

  return {
    send: function (id, method, url, body) {
      var attempt = 1;
      var pause = firstPause;
      underway++;
      var go = function () {
        once(method, url, body).then(function (answer) {
          if (passing(answer) && attempt < attempts) {
            attempt++;
            setTimeout(go, pause);
            pause *= 2;
            return;
          }
          underway--;
          answer.id = id;
          finished.push(JSON.stringify(answer));
        });
      };
      go();
    },
    // The next finished answer as JSON text, or null.
    next: function () { return finished.length ? finished.shift() : null; },
    // The page's own origin, where a board served beside the site answers.
    origin: function () { return typeof location == 'object' ? location.origin : ''; }
  };
})();
