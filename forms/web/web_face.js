// The face every screen is drawn in, chosen while the program still loads:
// "Lucida Console" where this machine really has it, monospaced and with
// Cyrillic, and otherwise the copy of DejaVu Sans Mono that lies beside the
// page. A browser's own fallback chain says nothing of which face draws a
// letter, so the choice measures the faces themselves.
//
// The page runs this in its head, so that the face loads and is measured
// while the program's script and code are still on their way. It sets
// Module.mindpeekFace, which settles once: with the CSS font family to draw
// in, or with the reason why no face could be had within three seconds.
Module.mindpeekFace = (function() {
  var FILE = 'DejaVuSansMono.woff2';
  var BUNDLED = '"Mindpeek DejaVu Sans Mono"';
  var WAIT_MS = 3000;
  // A large size, so that two faces whose advances differ by one unit of
  // their design grid still measure differently.
  var PROBE = '1024px ';

  var face = new FontFace(BUNDLED.slice(1, -1), 'url(' + FILE + ') format("woff2")');
  document.fonts.add(face);

  var ctx = document.createElement('canvas').getContext('2d');
  // The advances of a narrow, a wide and a Cyrillic letter: a monospaced face
  // with Cyrillic gives them one advance.
  function advances(family) {
    ctx.font = PROBE + family;
    return ['i', 'W', '\u0416'].map(function(letter) { return ctx.measureText(letter).width; });
  }
  function one(widths) {
    return widths.every(function(width) { return width === widths[0]; });
  }

  function choose() {
    // Loaded is not yet drawn: a face that the browser refuses to use
    // measures as whatever stands in for it.
    var own = advances(BUNDLED);
    if (!one(own)) throw new Error('it does not draw as one monospaced face');
    // Behind "Lucida Console" stands the copy: a letter that the machine's
    // Lucida Console lacks, or a machine without it, measures as the copy.
    var lucida = advances('"Lucida Console", ' + BUNDLED);
    var all = lucida.every(function(width, k) { return width !== own[k]; });
    return one(lucida) && all ? '"Lucida Console", ' + BUNDLED : BUNDLED;
  }

  var timer;
  var late = new Promise(function(resolve, reject) {
    timer = setTimeout(function() { reject(new Error('not loaded within 3 s')); }, WAIT_MS);
  });
  var loaded = face.load().then(null, function(error) {
    throw new Error(error && error.message ? error.message : 'not loaded');
  });
  var chosen = Promise.race([loaded, late]).then(choose).then(
      function(family) {
        clearTimeout(timer);
        return family;
      },
      function(error) {
        clearTimeout(timer);
        throw new Error('cannot load the font ' + FILE + ': ' + error.message);
      });
  // The program takes the outcome once it runs, which may be after a fetch
  // has already failed: until then a refusal is not an unhandled error.
  chosen.catch(function() {});
  return chosen;
})();
