// In every frame, in the kit's input world (page scripts neither see nor
// change what runs there), before the page's own scripts and before the
// touch layer (it hears a tap's mouse events that the layer keeps from the
// page): the page's controls that a phone opens with a picker of its own,
// and only for the user's own tap (a trusted click or mousedown: the
// engine's mouse events are those of the user's taps).
//
// Date, time, date-and-time, month and colour inputs. The engine would
// answer them with a desktop picker of its own (or none): the activation of
// such an input (DOMActivate, the default of its click) is kept from the
// engine, and for the user's tap (a trusted click) the web view is asked for
// a value instead, through `names.picker` (a handler with a reply): {kind,
// value, min, max} of the input. Its reply is the chosen value, or null for
// none; a value that differs from the input's becomes its value, with
// "input" and "change" as a phone's picker fires them, unless the page has
// changed the input's type or limits since the sheet opened. A page's own click()
// or dispatched events open nothing.
//
// A select's list. The engine shows it as the default of a mousedown on
// the select, with the options as they are then; the web view chooses an
// option by its row. A mousedown the page makes up (not the user's) has its
// default prevented: it opens no list, in the page or in a frame of it. While the list is open, a change of the
// select's options (or the select leaving the page) is told to the web view
// through `names.control` ("options changed"), which closes the list with
// nothing chosen; a row chosen before that word arrived is no choice: its
// "input" and "change" are kept from the page and the select shows what the
// page left in it.
(function (names) {
  'use strict';
  function post(name, value) { return window.webkit.messageHandlers[name].postMessage(value); }

  // ---- date, time and colour inputs ------------------------------------------------

  var kinds = {'date': 'date', 'time': 'time', 'datetime-local': 'datetime-local', 'month': 'month', 'color': 'color'};
  var clicked = null;  // the input whose trusted click is being dispatched
  var asked = null;    // the input whose picker is open
  window.addEventListener('click', function (e) {
    if (!e.isTrusted) return;
    var target = e.composedPath()[0];
    clicked = target;
    setTimeout(function () { if (clicked === target) clicked = null; }, 0);
  }, true);
  window.addEventListener('DOMActivate', function (e) {
    var el = e.target;
    if (!e.isTrusted || !el || el.localName !== 'input') return;
    var kind = kinds[String(el.type).toLowerCase()];
    if (!kind) return;
    e.preventDefault();
    if (clicked !== el || el.disabled || el.readOnly) return;
    clicked = null;
    var mine = {el: el};
    asked = mine;
    var min = String(el.min), max = String(el.max);
    post(names.picker, {kind: kind, value: String(el.value), min: min, max: max}).then(
      function (value) {
        if (asked !== mine) return;
        asked = null;
        if (typeof value !== 'string' || !el.isConnected || el.disabled || el.readOnly || el.value === value) return;
        // The sheet chose within what the input was when it opened: an input
        // the page has changed since (its type, its limits) takes nothing.
        if (kinds[String(el.type).toLowerCase()] !== kind || String(el.min) !== min || String(el.max) !== max) return;
        el.value = value;
        if (el.value !== value) return;  // not a value the input takes
        el.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
        el.dispatchEvent(new Event('change', {bubbles: true}));
      },
      function () {});
  }, true);

  // ---- a select's open list -------------------------------------------------------

  var opened = null;  // {el, changed, after, watch}
  function forget() {
    if (opened && opened.watch) opened.watch.disconnect();
    opened = null;
  }
  function touches(el, record) {
    if (record.type === 'childList') return el === record.target || el.contains(record.target);
    return record.target !== el && el.contains(record.target);
  }
  window.addEventListener('mousedown', function (e) {
    var el = e.composedPath()[0];
    if (!el || el.localName !== 'select' || el.multiple || el.size > 1) return;
    if (!e.isTrusted) return e.preventDefault();
    forget();
    var mine = {el: el, changed: false, after: -1, watch: null};
    opened = mine;
    // The list is made as the mousedown's default, after its listeners:
    // what changes from then on is a change of the open list.
    setTimeout(function () {
      if (opened !== mine) return;
      mine.watch = new MutationObserver(function (records) {
        if (opened !== mine || mine.changed) return;
        var changed = !el.isConnected;
        for (var i = 0; !changed && i < records.length; ++i) changed = touches(el, records[i]);
        if (!changed) return;
        mine.changed = true;
        mine.after = el.selectedIndex;
        mine.watch.disconnect();
        post(names.control, 'options changed');
      });
      // The document, and the shadow tree the select stands in (which the
      // document's observer does not see into).
      var what = {childList: true, subtree: true, attributes: true, characterData: true};
      mine.watch.observe(document, what);
      var root = el.getRootNode();
      if (root !== document) mine.watch.observe(root, what);
    }, 0);
  }, true);
  window.addEventListener('touchstart', function (e) { if (e.isTrusted) forget(); }, true);
  ['input', 'change'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      var o = opened;
      if (!e.isTrusted || !o || e.target !== o.el) return;
      if (!o.changed) {
        if (type === 'change') forget();
        return;
      }
      e.stopImmediatePropagation();
      o.el.selectedIndex = o.after;
    }, true);
  });
})
