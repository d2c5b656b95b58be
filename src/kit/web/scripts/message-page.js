// In every frame, in the page's world, before the page's own scripts:
// window.webkit.messageHandlers.<name>.postMessage(value) for each of
// `names`. The value becomes JSON text here, in the page's process, and the
// work stops as soon as the text would pass `maxBytes` or the nesting
// `maxDepth` (the replacer sees each value before it is written, a string's
// length before its characters). undefined is posted as null. The text goes
// to the bridge (message-bridge.js) in a DOM event.
(function (names, maxBytes, maxDepth) {
  'use strict';
  var root = document, dispatch = EventTarget.prototype.dispatchEvent, Custom = CustomEvent;
  var stringify = JSON.stringify, isArray = Array.isArray, depths = new WeakMap();
  function send(type, name, payload) {
    try { dispatch.call(root, new Custom(type, { detail: name + '\n' + payload })); } catch (e) {}
  }
  function utf8Length(text) {
    var n = 0;
    for (var i = 0; i < text.length; ++i) {
      var c = text.charCodeAt(i);
      n += c < 0x80 ? 1 : c < 0x800 || (c >= 0xd800 && c < 0xe000) ? 2 : 3;
    }
    return n;
  }
  function toText(value) {
    if (value === undefined) return 'null';
    var used = -3;  // no key before the value itself
    var text = stringify(value, function (key, v) {
      var kind = typeof v;
      if (v === undefined || kind === 'function' || kind === 'symbol') return v;  // left out
      used += (isArray(this) ? 1 : key.length + 3) + (kind === 'string' ? v.length + 2 : 1);
      if (used > maxBytes) throw 'too large';
      if (v !== null && kind === 'object') {
        var depth = (depths.get(this) || 0) + 1;
        if (depth > maxDepth) throw 'too deep';
        depths.set(v, depth);
      }
      return v;
    });
    if (typeof text !== 'string') throw 'unreadable';
    if (utf8Length(text) > maxBytes) throw 'too large';
    return text;
  }
  var handlers = {};
  names.forEach(function (name) {
    handlers[name] = Object.freeze({
      postMessage: function (value) {
        var text;
        try {
          text = toText(value);
        } catch (e) {
          send('kit:dropped', name, e === 'too large' || e === 'too deep' ? e : 'unreadable');
          return;
        }
        send('kit:message', name, text);
      }
    });
  });
  try {
    Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers: Object.freeze(handlers) }) });
  } catch (e) {}
})
