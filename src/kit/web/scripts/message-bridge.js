// In every frame, in the handlers' world (page scripts never run there):
// takes the texts of the page's world (message-page.js) and posts them to
// the handlers of `names` as {t: text}, from the top frame only and within
// `maxBytes` (a text's length is read, not its characters). What it
// refuses, and what the page's world refused, is counted and posted as
// {dropped: count, why: reason} once per turn of the page's loop. Only a
// text is taken from an event: reading another value could run the page's
// code.
(function (names, maxBytes) {
  'use strict';
  var all = window.webkit && window.webkit.messageHandlers;
  if (!all) return;
  var top = window === window.top;
  var reasons = ['too large', 'too deep', 'unreadable'];
  var pending = null;
  function split(e) {
    var d = e.detail;
    if (typeof d !== 'string') return null;
    var i = d.slice(0, 65).indexOf('\n');
    if (i < 0 || names.indexOf(d.slice(0, i)) < 0 || !all[d.slice(0, i)]) return null;
    return { name: d.slice(0, i), at: i + 1, whole: d };
  }
  function flush() {
    var counts = pending;
    pending = null;
    for (var key in counts) {
      var i = key.indexOf('\n'), handler = all[key.slice(0, i)];
      if (handler) handler.postMessage({ dropped: counts[key], why: key.slice(i + 1) });
    }
  }
  function drop(name, why) {
    if (!pending) {
      pending = Object.create(null);
      setTimeout(flush, 0);
    }
    var key = name + '\n' + why;
    pending[key] = (pending[key] || 0) + 1;
  }
  document.addEventListener('kit:message', function (e) {
    var m = split(e);
    if (!m) return;
    if (!top) return drop(m.name, 'from a frame inside the page');
    if (m.whole.length - m.at > maxBytes) return drop(m.name, 'too large');
    all[m.name].postMessage({ t: m.whole.slice(m.at) });
  }, true);
  document.addEventListener('kit:dropped', function (e) {
    var m = split(e);
    if (!m || m.whole.length > 100) return;
    var why = m.whole.slice(m.at);
    drop(m.name, top ? (reasons.indexOf(why) >= 0 ? why : 'unreadable') : 'from a frame inside the page');
  }, true);
})
