// In every frame, in the kit's input world (page scripts neither see nor
// change what runs there), before the page's own scripts: what a phone's
// web view does with a finger besides handing the page its touch events.
//
// Answers. As each touchmove's dispatch begins, the web view is told it was
// taken ("taken"). For every touch event the engine dispatched, it is told
// whether the page's handlers prevented its default (read once the
// dispatch is over), for touchstart which ways the finger may pan the
// page (the CSS touch-action where it went down: "pan:auto", "pan:x",
// "pan:y" or "pan:none"), and for the touchmove at which the view takes
// the drag, where the view's scrolling starts from ("scroll:<x>,<y>", the
// finger at that move, in CSS pixels of the viewport).
//
// Who has the drag. The page keeps a finger's drag when it prevents its
// touchstart or any touchmove before the view has begun to scroll, as a
// phone's web view honours it: libraries that wait for some travel before
// they decide keep the drags they take. The view takes the drag at the
// first move that went further than a tap (`slop`, from where the finger
// went down) when nothing was prevented by the end of that move's
// dispatch and touch-action lets the finger pan the way it went (mostly,
// vertically when even); when touch-action does not, the drag is the
// page's. From the view's move on, the page's touchmoves are no longer
// cancelable (pointer-capture.js makes them say so in the page's world).
// The web view follows these answers and does not decide by itself.
//
// Pointer events. Each touch is a pointer of type "touch" with an id of its
// own (the first of several fingers is the primary one): pointerover,
// pointerenter and pointerdown before its touchstart, pointermove before
// each touchmove, pointerup, pointerout and pointerleave before its
// touchend, pointercancel for a touchcancel. The pointer is captured by the
// element it went down on (gotpointercapture comes with its next event,
// lostpointercapture after its last); setPointerCapture and
// releasePointerCapture of the page (pointer-capture.js) move or drop the
// capture. When the view takes the drag for scrolling, the pointer gets
// pointercancel and nothing more; a scroll the view makes while a pointer
// is down (the wheel) cancels it as well.
//
// Controls that take a finger's drag. A finger that goes down on a range
// input drags its thumb (the engine moves it there and along, with the
// page's "input" events): the control has the drag, answered as
// touch-action none, so the pointer stays and the view does not scroll;
// "change" comes when the finger lifts.
//
// Nothing of a mouse. The engine's own pointer events of type "mouse", its
// wheel events (the web view scrolls the page with them) and its mouse
// events outside a tap's (as when the page moves under the place of the
// last tap) never reach the page. A tap's mouse events (mouseover, mousemove,
// mousedown, mouseup, click) do, except mousemove, mousedown and mouseup
// when the page prevented the pointerdown.
//
// `options`: slop (points a finger may move and still tap, and that it
// goes before the view scrolls), tapSeconds (a finger held longer is no
// tap; here twice that, as the page's clock and the view's may differ a
// little: a long press the view does not click only leaves the way open a
// while longer), finger (the contact's width and height when the engine
// tells none, CSS pixels).
(function (options) {
  'use strict';
  var slop = options.slop, tapMilliseconds = options.tapSeconds * 1000, fingerSize = options.finger;

  // ---- answers --------------------------------------------------------------

  var told = new WeakSet();
  var pans = new WeakMap();     // touchstart -> its pan
  var handed = new WeakMap();   // the touchmove at which the view took the drag -> where
  function tell(e) {
    if (told.has(e)) return;
    told.add(e);
    setTimeout(function () {
      // The page's handlers are done with it, and the gesture has settled
      // what this move decides (its own timer came first).
      var answer = e.type + (e.defaultPrevented ? ' prevented' : '');
      if (pans.has(e)) answer += ' pan:' + pans.get(e);
      if (handed.has(e)) answer += ' scroll:' + handed.get(e).x + ',' + handed.get(e).y;
      window.webkit.messageHandlers.kitTouch.postMessage(answer);
    }, 0);
  }

  // Which ways a finger that went down on `node` may pan the page: the
  // touch-action of the node and of its ancestors up to the nearest one
  // that scrolls (panning there is that scroller's own).
  function panAt(node) {
    var x = true, y = true;
    var el = node && node.nodeType === 1 ? node : node && node.parentElement;
    while (el && el.nodeType === 1) {
      var style = getComputedStyle(el), action = style.touchAction || 'auto';
      if (action === 'none') {
        x = y = false;
      } else if (action !== 'auto' && action !== 'manipulation') {
        if (!/pan-(x|left|right)/.test(action)) x = false;
        if (!/pan-(y|up|down)/.test(action)) y = false;
      }
      if (el !== document.documentElement && el !== document.body && scrolls(style)) break;
      el = parentOf(el);
    }
    return x && y ? 'auto' : x ? 'x' : y ? 'y' : 'none';
  }
  function scrolls(style) {
    return /^(auto|scroll|hidden)$/.test(style.overflowX) || /^(auto|scroll|hidden)$/.test(style.overflowY);
  }
  function parentOf(el) {
    if (el.parentElement) return el.parentElement;
    var root = el.parentNode;
    return root && root.host ? root.host : null;  // out of a shadow root
  }

  // ---- the finger's gesture ------------------------------------------------
  // Who the drag belongs to (see above), settled move by move as each
  // move's dispatch ends: at its own timer, or when the next touch event
  // comes first. `owner` is null until then, 'page' or 'view'.

  var gesture = null;
  // The moves whose dispatch is over, in order: each is looked at once.
  function settle() {
    var g = gesture;
    if (!g) return;
    if (!g.owner && g.start.defaultPrevented) g.owner = 'page';
    while (g.done.length) {
      var m = g.done.shift();
      if (g.owner) continue;
      if (m.event.defaultPrevented) {
        g.owner = 'page';
      } else if (m.far) {
        var vertical = Math.abs(m.far.y) >= Math.abs(m.far.x);
        if (g.pan === 'auto' || g.pan === (vertical ? 'y' : 'x')) {
          g.owner = 'view';
          handed.set(m.event, m.at);
          cancelAll();
        } else {
          g.owner = 'page';
        }
      }
    }
  }
  // The move under way is over (another touch event came, or its timer).
  function moveDone(g) {
    if (g && g.moving) {
      g.done.push(g.moving);
      g.moving = null;
    }
    settle();
  }
  // From the view's move on, the page's touchmoves cannot be prevented any
  // more: as each reaches the page, and before any of the page's own
  // handlers hears it, pointer-capture.js (in the page's world) asks whether
  // the drag is the view's by now ("kit:settle"; a move still under way is
  // over then), and on "kit:scrolling" makes the event say it cannot be
  // prevented. (Scripts of the two worlds may hear a window's events in
  // either order: the page's side asks, so the order does not matter.)
  window.addEventListener('kit:settle', function (e) {
    e.stopImmediatePropagation();
    var g = gesture;
    if (!g) return;
    // The move this layer heard last is over unless it is the one being
    // dispatched (the layer heard it first).
    if (g.moving && g.moving.event.eventPhase === Event.NONE) moveDone(g);
    else settle();
    if (g.owner === 'view') window.dispatchEvent(new Event('kit:scrolling'));
  }, true);

  // ---- range inputs ----------------------------------------------------------
  // The range input `node` is, or is a part of (its track, its thumb: the
  // engine's own slider moves the thumb with the finger, with the page's
  // input events), with its value as the drag starts; null for any other.
  function rangeOf(node) {
    var el = node && node.nodeType === 1 ? node : node && node.parentElement;
    for (var up = 0; el && el.localName !== 'input' && up < 8; ++up) {
      var root = el.parentNode;
      if (!root || (!root.host && root.nodeType !== 1)) return null;
      if (root.host && root.host.localName !== 'input') return null;  // a page's own shadow tree
      el = root.host || root;
    }
    if (!el || el.localName !== 'input' || String(el.type).toLowerCase() !== 'range' || el.disabled) return null;
    var control = {el: el, first: el.value, changed: false};
    control.heard = function (e) { if (e.isTrusted) control.changed = true; };
    el.addEventListener('change', control.heard, true);
    return control;
  }
  // The drag is over: "change", where the value changed and the engine
  // said nothing.
  function slid(c) {
    c.el.removeEventListener('change', c.heard, true);
    if (c.el.value !== c.first && !c.changed) c.el.dispatchEvent(new Event('change', {bubbles: true}));
  }

  // ---- pointers --------------------------------------------------------------

  var pointers = new Map();  // touch identifier -> pointer
  var nextId = 2;            // 1 is the mouse's

  function chain(el) {
    var list = [];
    for (; el && el.nodeType === 1; el = parentOf(el)) list.push(el);
    return list;
  }
  function fire(type, target, p, relatedTarget) {
    if (!target || !target.dispatchEvent) return true;
    var bubbles = type !== 'pointerenter' && type !== 'pointerleave';
    var cancelable = /^pointer(over|down|move|up|out)$/.test(type);
    var down = p.down && type !== 'pointerup' && type !== 'pointercancel';
    var init = {
      bubbles: bubbles, cancelable: cancelable, composed: true, view: window, detail: 0,
      pointerId: p.id, pointerType: 'touch', isPrimary: p.primary,
      clientX: p.x, clientY: p.y, screenX: p.screenX, screenY: p.screenY,
      width: p.width, height: p.height, pressure: down ? p.pressure : 0, tangentialPressure: 0,
      tiltX: 0, tiltY: 0, twist: 0,
      button: type === 'pointerdown' || type === 'pointerup' ? 0 : -1, buttons: down ? 1 : 0,
      relatedTarget: relatedTarget || null
    };
    if (type === 'pointermove') init.coalescedEvents = [new PointerEvent(type, init)];
    return target.dispatchEvent(new PointerEvent(type, init));
  }
  // Boundary events as the pointer goes from `from` to `to` (either null);
  // none to an element that has left the page.
  function cross(p, from, to) {
    if (from && !from.isConnected) from = null;
    p.over = to;
    if (from === to) return;
    var left = chain(from), entered = chain(to);
    if (from) {
      fire('pointerout', from, p, to);
      left.forEach(function (el) { if (entered.indexOf(el) < 0) fire('pointerleave', el, p, to); });
    }
    if (to) {
      fire('pointerover', to, p, from);
      entered.slice().reverse().forEach(function (el) { if (left.indexOf(el) < 0) fire('pointerenter', el, p, from); });
    }
  }
  // Capture asked for since the pointer's last event takes effect now.
  function takeCapture(p) {
    if (p.capture && !p.capture.isConnected) {
      p.capture = null;
      if (p.pending && !p.pending.isConnected) p.pending = null;
      fire('lostpointercapture', document, p);
    }
    if (p.capture === p.pending) return;
    var old = p.capture;
    p.capture = null;
    if (old) fire('lostpointercapture', old, p);
    if (p.pending && p.pending.isConnected) {
      p.capture = p.pending;
      fire('gotpointercapture', p.capture, p);
    }
  }
  function targetOf(p) {
    if (p.capture) return p.capture;
    return document.elementFromPoint(p.x, p.y) || p.over;
  }
  function place(p, touch) {
    p.x = touch.clientX; p.y = touch.clientY; p.screenX = touch.screenX; p.screenY = touch.screenY;
    p.width = touch.radiusX > 0 ? 2 * touch.radiusX : fingerSize;
    p.height = touch.radiusY > 0 ? 2 * touch.radiusY : fingerSize;
    p.pressure = touch.force > 0 ? touch.force : 0.5;
  }
  function end(p, type) {
    takeCapture(p);
    p.down = false;
    var target = targetOf(p);
    fire(type, target, p);
    p.pending = null;
    takeCapture(p);
    cross(p, p.over, null);
    p.ended = true;
  }
  function cancelAll() {
    pointers.forEach(function (p) { if (!p.ended) end(p, 'pointercancel'); });
  }
  function pointerFor(id) {
    var found = null;
    pointers.forEach(function (p) { if (p.id === id && !p.ended) found = p; });
    return found;
  }

  // ---- the engine's touch events ------------------------------------------

  function touchStart(e) {
    moveDone(gesture);
    var touches = e.changedTouches;
    for (var i = 0; i < touches.length; ++i) {
      var touch = touches[i], node = touch.target;
      var target = node && node.nodeType === 1 ? node : node && node.parentElement;
      var first = pointers.size === 0;
      var p = {id: nextId++, primary: first, down: false, over: null, capture: null, pending: null, ended: false};
      place(p, touch);
      pointers.set(touch.identifier, p);
      if (first) {
        var control = rangeOf(node);
        gesture = {start: e, from: {x: p.x, y: p.y}, pan: control ? 'none' : panAt(target), at: e.timeStamp,
                   far: false, moving: null, done: [], owner: null, pointer: p, control: control};
        pans.set(e, gesture.pan);
      }
      cross(p, null, target);
      // The pointer is captured by its element as its pointerdown begins.
      p.down = true;
      p.pending = target;
      p.prevented = !fire('pointerdown', target, p);
    }
  }
  function touchMove(e) {
    var g = gesture;
    moveDone(g);
    var move = {event: e, far: null, at: null};
    var touches = e.changedTouches;
    for (var i = 0; i < touches.length; ++i) {
      var touch = touches[i], p = pointers.get(touch.identifier);
      if (!p) continue;
      if (g && p === g.pointer) {
        var dx = touch.clientX - g.from.x, dy = touch.clientY - g.from.y;
        var distance = Math.sqrt(dx * dx + dy * dy);
        if (!g.far && distance >= slop) {
          // The move that went further than a tap: it decides the drag. The
          // view scrolls from where the finger crossed the slop on its way
          // here: a move that comes far past it (the moves of a finger
          // faster than the page come as one) scrolls the rest at once.
          g.far = true;
          move.far = {x: dx, y: dy};
          move.at = {x: g.from.x + dx * slop / distance, y: g.from.y + dy * slop / distance};
          taps = [];  // a drag now: the taps before it have had their turn
        }
      }
      if (p.ended || (touch.clientX === p.x && touch.clientY === p.y)) continue;
      place(p, touch);
      takeCapture(p);
      var target = targetOf(p);
      cross(p, p.over, target);
      fire('pointermove', target, p);
    }
    if (g) {
      g.moving = move;
      setTimeout(function () { if (g.moving === move) moveDone(g); }, 0);
    }
  }
  function touchEnd(e, cancelled) {
    moveDone(gesture);
    var touches = e.changedTouches;
    for (var i = 0; i < touches.length; ++i) {
      var touch = touches[i], p = pointers.get(touch.identifier);
      if (!p) continue;
      if (!p.ended) {
        if (!cancelled && (touch.clientX !== p.x || touch.clientY !== p.y)) {
          place(p, touch);
          if (!p.capture) cross(p, p.over, targetOf(p));
        }
        // The pointer is the page's to ask about and release until its
        // last event has been dispatched: it goes only after that.
        end(p, cancelled ? 'pointercancel' : 'pointerup');
      }
      pointers.delete(touch.identifier);
    }
    var g = gesture;
    if (pointers.size === 0 && g) {
      // A tap: its mouse events come once the view has the page's answers,
      // unless the page prevented the touch's start or end (the view then
      // sends none).
      if (!cancelled && !g.far && g.owner !== 'view' && e.timeStamp - g.at < 2 * tapMilliseconds) {
        taps.push({start: g.start, end: e, quiet: g.pointer.prevented});
        if (taps.length > 3) taps.shift();
      }
      if (g.control) slid(g.control);
      gesture = null;
    }
  }
  // Each touch event of the engine once: heard by the window, or by the
  // touched element when it has left the document (its events then reach
  // no window).
  var handlers = {
    touchstart: touchStart,
    touchmove: touchMove,
    touchend: function (e) { touchEnd(e, false); },
    touchcancel: function (e) { touchEnd(e, true); }
  };
  function handle(e) {
    if (!e.isTrusted || told.has(e)) return;
    // A move is taken: the view may send the next (it holds the finger's
    // moves until the page takes the one before).
    if (e.type === 'touchmove') window.webkit.messageHandlers.kitTouch.postMessage('taken');
    handlers[e.type](e);
    tell(e);
    if (e.type === 'touchstart' && e.target && e.target.addEventListener) {
      for (var type in handlers) if (type !== 'touchstart') e.target.addEventListener(type, handle, {passive: true});
    }
  }
  for (var type in handlers) window.addEventListener(type, handle, {capture: true, passive: true});

  // ---- nothing of a mouse ----------------------------------------------------

  // The taps whose mouse events may come, oldest first: each tap's end
  // with a click.
  var taps = [];
  function tapOpen() {
    while (taps.length && (taps[0].start.defaultPrevented || taps[0].end.defaultPrevented)) taps.shift();
    return taps.length > 0;
  }
  function swallow(types, keep) {
    types.forEach(function (type) {
      window.addEventListener(type, function (e) {
        if (e.isTrusted && !(keep && keep(e))) e.stopImmediatePropagation();
      }, {capture: true, passive: true});
    });
  }
  swallow(['pointerover', 'pointerenter', 'pointerdown', 'pointermove', 'pointerrawupdate', 'pointerup',
           'pointercancel', 'pointerout', 'pointerleave', 'gotpointercapture', 'lostpointercapture'],
          function (e) { return e.pointerType !== 'mouse'; });
  // The view scrolls with the engine's wheel events: a pointer still down
  // is the view's now.
  swallow(['wheel', 'mousewheel'], function () {
    if (gesture && !gesture.owner) gesture.owner = 'view';
    cancelAll();
    return false;
  });
  swallow(['mouseover', 'mouseenter', 'mouseout', 'mouseleave'], tapOpen);
  swallow(['mousemove', 'mousedown', 'mouseup'], function () { return tapOpen() && !taps[0].quiet; });
  window.addEventListener('click', function (e) {
    if (e.isTrusted && tapOpen()) taps.shift();
  }, {capture: true, passive: true});

  // ---- the page's capture requests (pointer-capture.js) ----------------------
  // Answered by preventing the request's default when the pointer is a
  // finger's: "set <id>", "release <id>", "has <id>" for a finger that is
  // down (or whose last event is being dispatched); "gone <id>" for the id
  // of a finger that has ended (no pointer of the engine's has it either:
  // the page is told, as a browser tells it of any pointer that is not
  // active). Releasing a finger's pointer where it holds no capture does
  // nothing.
  window.addEventListener('kit:pointer-capture', function (e) {
    e.stopImmediatePropagation();
    var words = typeof e.detail === 'string' ? e.detail.split(' ') : [];
    var id = words.length === 2 ? Number(words[1]) : NaN;
    if (words[0] === 'gone') {
      if (id >= 2 && id < nextId && id === Math.floor(id)) e.preventDefault();
      return;
    }
    var p = pointerFor(id);
    var el = e.composedPath()[0];
    if (!p || !el || el.nodeType !== 1) return;
    if (words[0] === 'set') {
      if (!el.isConnected) return;
      p.pending = el;
    } else if (words[0] === 'release') {
      if (p.pending === el) p.pending = null;
    } else if (words[0] !== 'has' || p.pending !== el) {
      return;
    }
    e.preventDefault();
  }, true);
})
