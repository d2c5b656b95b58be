// In every frame, in the kit's input world: tells the web view, for every
// touch event, whether the page's handlers prevented its default, read once
// the event's dispatch is over. A touch whose element leaves the document
// still ends on that element, so the element is listened to as well as the
// window.
(function () {
  var told = new WeakSet();
  function tell(e) {
    if (told.has(e)) return;
    told.add(e);
    setTimeout(function () {
      window.webkit.messageHandlers.kitTouch.postMessage(e.type + (e.defaultPrevented ? " prevented" : ""));
    }, 0);
  }
  ["touchstart", "touchmove", "touchend", "touchcancel"].forEach(function (type) {
    window.addEventListener(type, function (e) {
      tell(e);
      if (type === "touchstart" && e.target && e.target.addEventListener) {
        e.target.addEventListener("touchend", tell, {passive: true, once: true});
        e.target.addEventListener("touchcancel", tell, {passive: true, once: true});
      }
    }, {capture: true, passive: true});
  });
})
