// In every frame, in the page's world, before the page's own scripts: the
// page's side of a finger's pointer events (touch-layer.js).
//
// setPointerCapture, releasePointerCapture and hasPointerCapture take the
// pointers of fingers too: a request goes to the kit's layer as a DOM event
// on the element, which the layer answers by preventing its default when
// the pointer is a finger's (one that is down, or one whose pointerup or
// pointercancel is being dispatched); the id of a finger that has ended is
// answered here as a browser answers a pointer that is not active (never
// by the engine's mouse's methods); any other pointer is the engine's.
// A tap's click (the engine makes it with a mouse) says that a finger made
// it: pointerType "touch" and the finger's pointerId. A touch event is
// stamped with the finger's own time (below).
//
// Once the web view scrolls with a finger, the finger's touchmoves are not
// cancelable, and preventing them does nothing, as on a phone (the engine
// itself makes every touchmove cancelable): as each reaches the page, before
// the page's handlers, the layer is asked whether the view has the drag
// ("kit:settle"), and says so ("kit:scrolling"); the page's scripts hear
// neither.
(function () {
  'use strict';
  var proto = window.Element && Element.prototype;
  if (!proto || !proto.setPointerCapture || !window.CustomEvent) return;
  var dispatch = EventTarget.prototype.dispatchEvent, Custom = CustomEvent, Plain = Event, define = Object.defineProperty;
  var natives = {
    setPointerCapture: proto.setPointerCapture,
    releasePointerCapture: proto.releasePointerCapture,
    hasPointerCapture: proto.hasPointerCapture
  };
  function ask(element, what, pointerId) {
    var request = new Custom('kit:pointer-capture', {detail: what + ' ' + Number(pointerId), cancelable: true,
                                                     composed: true});
    return !dispatch.call(element, request);
  }
  var NotFound = window.DOMException, ElementType = window.Element;
  function method(name, what) {
    var native = natives[name];
    define(proto, name, {
      configurable: true, enumerable: true, writable: true,
      value: function (pointerId) {
        if (arguments.length && this instanceof ElementType) {
          if (ask(this, what, pointerId)) return what === 'has' ? true : undefined;
          // A finger that has ended is no pointer of the engine's: the page
          // hears what a browser says of a pointer that is not active.
          if (ask(this, 'gone', pointerId)) {
            if (what === 'has') return false;
            throw new NotFound('The object can not be found here.', 'NotFoundError');
          }
        }
        return native.apply(this, arguments);
      }
    });
  }
  method('setPointerCapture', 'set');
  method('releasePointerCapture', 'release');
  method('hasPointerCapture', 'has');

  var scrolling = false;
  window.addEventListener('kit:scrolling', function (e) {
    e.stopImmediatePropagation();
    scrolling = true;
  }, true);
  function notPrevented() { return false; }
  window.addEventListener('touchmove', function (e) {
    if (!e.isTrusted) return;
    scrolling = false;
    dispatch.call(window, new Plain('kit:settle'));
    if (!scrolling) return;
    scrolling = false;
    define(e, 'cancelable', {value: false});
    define(e, 'defaultPrevented', {get: notPrevented});
    define(e, 'preventDefault', {value: function () {}});
    define(e, 'returnValue', {get: function () { return true; }, set: function () {}});
  }, {capture: true, passive: true});

  // The finger's own times. The engine stamps a touch event as it dispatches
  // it, so a burst of moves the app hands on late would reach the page as
  // one instant (a momentum scroller would fly). Before each touch the web
  // view says when the finger was there (touch-time.js; the top document
  // hears it): each touch event of the engine's that it said so of takes
  // that time, on the page's clock as the touch's start placed it there.
  var perfNow = window.Performance && Performance.prototype.now, perf = window.performance;
  var times = [], offset = null;
  window.addEventListener('kit:touch-time', function (e) {
    e.stopImmediatePropagation();
    var w = typeof e.detail === 'string' ? e.detail.split(' ') : [];
    if (w.length !== 5 || !perfNow) return;
    var at = Number(w[3]), sent = Number(w[4]);
    if (!isFinite(at) || !isFinite(sent)) return;
    if (w[0] === 'touchstart' || offset === null) offset = perfNow.call(perf) - sent;
    times.push({type: w[0], x: Number(w[1]), y: Number(w[2]), at: at + offset});
    if (times.length > 32) times.shift();
  }, true);
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      var touch = e.changedTouches && e.changedTouches[0];
      if (!e.isTrusted || !touch) return;
      for (var i = 0; i < times.length; ++i) {
        var t = times[i];
        if (t.type !== type || Math.abs(touch.clientX - t.x) > 1 || Math.abs(touch.clientY - t.y) > 1) continue;
        times.splice(0, i + 1);
        define(e, 'timeStamp', {value: t.at});
        return;
      }
    }, {capture: true, passive: true});
  });

  var finger = 0;
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') finger = e.pointerId;
  }, true);
  window.addEventListener('click', function (e) {
    if (!e.isTrusted || e.pointerType !== 'mouse') return;
    define(e, 'pointerType', {value: 'touch'});
    if (finger) define(e, 'pointerId', {value: finger});
  }, true);
})
