// In every frame, in the kit's input world (page scripts neither see nor
// feign what runs there), before the page's own scripts: tells the web view
// each time one of the page's text fields takes the focus. The engine's
// input method hears only that some field has the focus, not of a move from
// one field to another; an event the page makes up is not the engine's.
//
// Called with the name of the message handler that hears it.
(function (handler) {
  var plain = ["button", "checkbox", "color", "file", "hidden", "image", "radio", "range", "reset", "submit"];
  function isField(t) {
    if (!t || t.nodeType !== 1) return false;
    if (t.isContentEditable) return true;
    if (t.localName === "textarea") return true;
    return t.localName === "input" && plain.indexOf(String(t.type).toLowerCase()) < 0;
  }
  window.addEventListener("focusin", function (e) {
    if (e.isTrusted && isField(e.target)) window.webkit.messageHandlers[handler].postMessage("");
  }, true);
})
