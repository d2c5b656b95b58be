// Run in the kit's input world with the top document: takes the focus from
// the page's focused element, in same-origin frames too.
(function blur(d) {
  var a = d.activeElement;
  if (!a) return;
  try { if (a.contentDocument) blur(a.contentDocument); } catch (e) {}
  if (a !== d.body && a.blur) a.blur();
})
