/* Rollover pictures and mouse-over sounds of navigation bars and rollover images. */
function MM_findObj(n, d) {
  d = d || document;
  // Pictures by name first: a rollover's container has the picture's name as
  // its id, and another object's id may equal a button's name.
  var x = d.images ? d.images[n] : null;
  if (!x && d.getElementsByName) { var l = d.getElementsByName(n); if (l.length) x = l[0]; }
  if (!x && d.getElementById) x = d.getElementById(n);
  return x;
}
function MM_preloadImages() {
  var d = document; if (!d.MM_p) d.MM_p = [];
  for (var i = 0; i < arguments.length; i++) {
    var img = new Image(); img.src = arguments[i]; d.MM_p.push(img);
  }
}
function MM_swapImgRestore() {
  var a = document.MM_sr; if (!a) return;
  for (var i = 0; i < a.length; i++) if (a[i] && a[i].oSrc) a[i].src = a[i].oSrc;
  document.MM_sr = [];
}
function MM_swapImage() {
  var a = arguments; document.MM_sr = [];
  for (var i = 0; i + 2 < a.length; i += 3) {
    var x = MM_findObj(a[i]);
    if (x) { document.MM_sr.push(x); if (!x.oSrc) x.oSrc = x.src; x.src = a[i + 2]; }
  }
}
function jsPlay(id) {
  // The sound is an embed named id: browsers without a plug-in play its file
  // through an audio element made once.
  var s = MM_findObj(id);
  if (!s) return;
  if (!s.play) {
    if (!s.tvlAudio) { var src = s.getAttribute("src"); if (!src || !window.Audio) return; s.tvlAudio = new Audio(src); }
    s = s.tvlAudio;
  }
  try { s.currentTime = 0; } catch (e) {}
  var p = s.play(); if (p && p.catch) p.catch(function () {});
}
