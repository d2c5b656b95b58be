// In every frame, in the page's world, before the page's own scripts: a
// phone's web view says that it takes touches. Pages that look for
// "ontouchstart" (or for touch points) before listening for touches find
// them, as handler properties that work.
(function () {
  function expose(target) {
    if (!target) return;
    ["touchstart", "touchmove", "touchend", "touchcancel"].forEach(function (type) {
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
  expose(window);
  expose(window.Document && Document.prototype);
  expose(window.HTMLElement && HTMLElement.prototype);
  expose(window.SVGElement && SVGElement.prototype);
  if (window.Navigator && !navigator.maxTouchPoints)
    Object.defineProperty(Navigator.prototype, "maxTouchPoints", {configurable: true, enumerable: true,
                                                                  get: function () { return 5; }});
})
