// Run in the kit's input world of the top document just before the web
// view hands the engine a touch: tells the page's world (pointer-capture.js)
// when the finger was there. `detail`: "<type> <x> <y> <time> <sent>", the
// touch event's type, where the finger was (the viewport's CSS pixels), its
// time and the time it is handed on (milliseconds of the web view's clock).
(function (detail) {
  window.dispatchEvent(new CustomEvent('kit:touch-time', {detail: detail}));
})
