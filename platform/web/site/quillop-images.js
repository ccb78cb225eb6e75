// Turns a sprite sheet's WebP tile into the bytes its raw file holds. The
// tiles carry premultiplied pixels already, so nothing may touch them on the
// way: the bitmap is made without premultiplying or colour conversion, goes
// into a WebGL texture as it is and is read back from a framebuffer (a 2D
// canvas would premultiply and round them). Runs as a worker, so decoding
// never holds up the game; a page without OffscreenCanvas loads this file as
// a script and calls quillopDecodeTile itself.
'use strict';

var quillopDecodeTile = (function () {
  var gl = null;

  function context() {
    if (gl) return gl;
    var canvas = typeof OffscreenCanvas == 'function' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    gl = canvas.getContext('webgl', { premultipliedAlpha: false, antialias: false, depth: false, stencil: false });
    if (!gl) throw new Error('no WebGL to read the pictures with');
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
    return gl;
  }

  // A Promise of the tile's RGBA8 rows, top row first.
  var decodeTile = async function (bytes, width, height) {
    var bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/webp' }),
                                         { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    if (bitmap.width !== width || bitmap.height !== height) {
      throw new Error('a ' + bitmap.width + 'x' + bitmap.height + ' picture where ' + width + 'x' + height +
                      ' was listed');
    }
    var g = context();
    var texture = g.createTexture();
    var framebuffer = g.createFramebuffer();
    try {
      g.bindTexture(g.TEXTURE_2D, texture);
      g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, g.RGBA, g.UNSIGNED_BYTE, bitmap);
      g.bindFramebuffer(g.FRAMEBUFFER, framebuffer);
      g.framebufferTexture2D(g.FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, texture, 0);
      if (g.checkFramebufferStatus(g.FRAMEBUFFER) !== g.FRAMEBUFFER_COMPLETE) {
        throw new Error('WebGL cannot read a picture of ' + width + 'x' + height);
      }
      var pixels = new Uint8Array(width * height * 4);
      g.readPixels(0, 0, width, height, g.RGBA, g.UNSIGNED_BYTE, pixels);
      return pixels;
    } finally {
      g.bindFramebuffer(g.FRAMEBUFFER, null);
      g.deleteFramebuffer(framebuffer);
      g.deleteTexture(texture);
      bitmap.close();
    }
  };
  decodeTile.context = context;
  return decodeTile;
})();

if (typeof WorkerGlobalScope != 'undefined' && self instanceof WorkerGlobalScope) {
  self.onmessage = function (event) {
    var job = event.data;
    // The page's WebGL check: a first context costs the better part of a
    // second on a slow phone, better spent here than on the main thread.
    if (job.probe) {
      var ok = false;
      try {
        ok = !!quillopDecodeTile.context();
      } catch (e) {
        ok = false;
      }
      self.postMessage({ id: job.id, webgl: ok });
      return;
    }
    quillopDecodeTile(job.bytes, job.width, job.height).then(
      function (pixels) { self.postMessage({ id: job.id, pixels: pixels }, [pixels.buffer]); },
      function (e) { self.postMessage({ id: job.id, error: e && e.message ? e.message : String(e) }); });
  };
}
