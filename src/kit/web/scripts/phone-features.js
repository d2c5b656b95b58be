// In every frame, in the page's world, before the page's own scripts: what
// a phone's web view says of itself. It takes touches: pages that look for
// "ontouchstart" (or for touch points) before listening for touches find
// them, as handler properties that work (where the engine does not give
// them already). It is held upright: window.orientation is 0, and
// window.onorientationchange is there for the event (which never comes:
// the app does not turn). navigator.platform names `platform`, the device
// that the user agent names (null: the engine's own). `screenSize` is the
// phone's screen in CSS pixels ({width, height}): screen.width and height
// and the available area are the phone's (a phone's page has all of its
// screen), and screen.orientation says it is upright ("portrait-primary",
// angle 0), an event target whose change never comes and whose lock() is
// refused.
(function (platform, screenSize) {
  var touches = ["touchstart", "touchmove", "touchend", "touchcancel"];
  function expose(target, types) {
    if (!target) return;
    (types || touches).forEach(function (type) {
      var name = "on" + type;
      if (name in target) return;
      var handlers = new WeakMap();
      Object.defineProperty(target, name, {
        configurable: true, enumerable: true,
        get: function () { var h = handlers.get(this); return h ? h.fn : null; },
        set: function (fn) {
          var h = handlers.get(this);
          if (h) { this.removeEventListener(type, h.listener); handlers.delete(this); }
          if (typeof fn !== "function") return;
          var listener = function (e) { if (fn.call(this, e) === false) e.preventDefault(); };
          handlers.set(this, {fn: fn, listener: listener});
          this.addEventListener(type, listener);
        }
      });
    });
  }
  expose(window, touches.concat(["orientationchange"]));
  if (!("orientation" in window))
    Object.defineProperty(window, "orientation", {configurable: true, enumerable: true,
                                                  get: function () { return 0; }});
  expose(window.Document && Document.prototype);
  expose(window.HTMLElement && HTMLElement.prototype);
  expose(window.SVGElement && SVGElement.prototype);
  if (window.Navigator && !navigator.maxTouchPoints)
    Object.defineProperty(Navigator.prototype, "maxTouchPoints", {configurable: true, enumerable: true,
                                                                  get: function () { return 5; }});
  if (screenSize && window.Screen) {
    var sizes = {width: screenSize.width, height: screenSize.height, availWidth: screenSize.width,
                 availHeight: screenSize.height, availLeft: 0, availTop: 0};
    Object.keys(sizes).forEach(function (name) {
      Object.defineProperty(Screen.prototype, name, {configurable: true, enumerable: true,
                                                     get: function () { return sizes[name]; }});
    });
    var orientation = null;
    if (!("orientation" in Screen.prototype) && window.EventTarget) {
      try {
        orientation = new EventTarget();
        var onchange = null;
        Object.defineProperties(orientation, {
          type: {enumerable: true, get: function () { return "portrait-primary"; }},
          angle: {enumerable: true, get: function () { return 0; }},
          onchange: {enumerable: true, get: function () { return onchange; },
                     set: function (fn) { onchange = typeof fn === "function" ? fn : null; }},
          lock: {value: function () {
            return Promise.reject(new DOMException("The phone does not turn.", "NotSupportedError"));
          }},
          unlock: {value: function () {}}
        });
      } catch (e) {
        orientation = null;
      }
    }
    if (orientation)
      Object.defineProperty(Screen.prototype, "orientation", {configurable: true, enumerable: true,
                                                              get: function () { return orientation; }});
  }
  if (platform && window.Navigator)
    Object.defineProperty(Navigator.prototype, "platform", {configurable: true, enumerable: true,
                                                           get: function () { return platform; }});
})
