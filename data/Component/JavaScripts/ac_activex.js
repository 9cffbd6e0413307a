/* Writes plug-in objects from name/value pairs: AC_RunFlashContent,
   AC_AX_RunContent, AC_RunMMContent, AC_RunRealContent, AC_RunQTContent.
   Sound and video files a browser can play itself become audio and video
   elements instead. */
function AC_esc(v) {
  return String(v).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}
function AC_pairs(args) {
  var p = {}, order = [];
  for (var i = 0; i + 1 < args.length; i += 2) { p[args[i]] = args[i + 1]; order.push(args[i]); }
  return { map: p, order: order };
}
// Files a current browser plays by itself get an audio or video element, so
// no plug-in is needed; anything else keeps the plug-in markup.
function AC_NativeMedia(m) {
  var src = String(m.src || ""), path = src.split("#")[0].split("?")[0];
  var ext = path.substring(path.lastIndexOf(".") + 1).toLowerCase();
  var audio = { mp3: 1, m4a: 1, aac: 1, oga: 1, ogg: 1, opus: 1, wav: 1, flac: 1 };
  var video = { mp4: 1, m4v: 1, webm: 1, ogv: 1 };
  var kind = audio[ext] ? "audio" : video[ext] ? "video" : "";
  if (!kind || !document.createElement(kind).canPlayType) return "";
  var yes = function (v) { return String(v).toLowerCase() === "true"; };
  var style = "";
  if (yes(m.hidden)) style = "display:none";
  else if (m.width !== undefined && m.height !== undefined && kind === "video")
    style = "width:" + parseInt(m.width, 10) + "px;height:" + parseInt(m.height, 10) + "px";
  else if (m.width !== undefined) style = "width:" + parseInt(m.width, 10) + "px";
  // No id: the object's container already carries it.
  return "<" + kind + ' src="' + AC_esc(src) + '"' + " controls" +
    (yes(m.autostart) || yes(m.autoplay) ? " autoplay" : "") + (yes(m.loop) || yes(m.autorewind) ? " loop" : "") +
    (style ? ' style="' + style + '"' : "") + "></" + kind + ">";
}
function AC_Generate(args, classid, mime, srcName) {
  var a = AC_pairs(args), m = a.map, attrs = "", params = "", embed = "";
  if (srcName !== "movie") {
    var native = AC_NativeMedia(m);
    if (native) { document.write(native); return; }
  }
  var skip = { codebase: 1, pluginspage: 1, id: 1, width: 1, height: 1, src: 1 };
  if (m.width !== undefined) attrs += ' width="' + AC_esc(m.width) + '"';
  if (m.height !== undefined) attrs += ' height="' + AC_esc(m.height) + '"';
  for (var i = 0; i < a.order.length; i++) {
    var k = a.order[i];
    if (skip[k.toLowerCase()]) continue;
    params += '<param name="' + AC_esc(k) + '" value="' + AC_esc(m[k]) + '">';
    embed += " " + AC_esc(k) + '="' + AC_esc(m[k]) + '"';
  }
  var src = m.src || "";
  var html = "";
  if (classid) {
    html += '<object classid="' + classid + '"' + (m.id ? ' id="' + AC_esc(m.id) + '"' : "") +
      (m.codebase ? ' codebase="' + AC_esc(m.codebase) + '"' : "") + attrs + ">" +
      '<param name="' + srcName + '" value="' + AC_esc(src) + '">' + params;
  }
  html += '<embed src="' + AC_esc(src) + '"' + attrs + embed + (mime ? ' type="' + mime + '"' : "") +
    (m.pluginspage ? ' pluginspage="' + AC_esc(m.pluginspage) + '"' : "") + "></embed>";
  if (classid) html += "</object>";
  document.write(html);
}
function AC_RunFlashContent() {
  AC_Generate(arguments, "clsid:d27cdb6e-ae6d-11cf-96b8-444553540000", "application/x-shockwave-flash", "movie");
}
function AC_AX_RunContent() { AC_Generate(arguments, "", "", "src"); }
function AC_RunMMContent() {
  AC_Generate(arguments, "CLSID:22D6F312-B0F6-11D0-94AB-0080C74C7E95", "application/x-mplayer2", "filename");
}
function AC_RunRealContent() {
  AC_Generate(arguments, "CLSID:CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA", "audio/x-pn-realaudio-plugin", "src");
}
function AC_RunQTContent() {
  AC_Generate(arguments, "CLSID:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B", "video/quicktime", "src");
}
