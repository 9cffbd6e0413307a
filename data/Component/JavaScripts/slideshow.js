<script type="text/javascript">
(function () {
  var box = document.currentScript ? document.currentScript.parentNode : null;
  if (!box) return;
  var width = parseInt("#width#", 10) || 320;
  var height = parseInt("#height#", 10) || 240;
  var address = "#xml#";
  var parts = address.split("&");
  var list = parts.shift();
  var opt = {};
  for (var i = 0; i < parts.length; i++) {
    var eq = parts[i].indexOf("=");
    if (eq > 0) opt[parts[i].substring(0, eq)] = decodeURIComponent(parts[i].substring(eq + 1));
  }
  function color(v, d) { return v ? "#" + v.replace(/^0x/i, "").replace(/^#/, "") : d; }
  var delay = (parseFloat(opt.AutoPlayTime) || 8) * 1000;
  var showButtons = opt.IsShowBtn !== "0";
  var titleAtTop = opt.TitleBgPosition === "1";

  var stage = document.createElement("div");
  stage.style.cssText = "position:relative;overflow:hidden;background:#000;width:" + width +
      "px;height:" + height + "px";
  var link = document.createElement("a");
  var img = document.createElement("img");
  img.style.cssText = "display:block;border:0;width:" + width + "px;height:" + height +
      "px;object-fit:contain";
  img.alt = "";
  link.appendChild(img);
  stage.appendChild(link);
  var title = document.createElement("div");
  title.style.cssText = "position:absolute;left:0;right:0;padding:2px 6px;font:12px Arial,sans-serif;" +
      (titleAtTop ? "top:0;" : "bottom:0;") + "color:" + color(opt.TitleTextColor, "#fff") +
      ";background:" + color(opt.TitleBgColor, "rgba(0,0,0,0.5)");
  stage.appendChild(title);
  var bar = document.createElement("div");
  bar.style.cssText = "position:absolute;right:4px;" + (titleAtTop ? "bottom:4px" : "top:4px");
  if (showButtons) stage.appendChild(bar);
  box.appendChild(stage);

  var items = [], current = -1, timer = null;
  function show(n) {
    if (!items.length) return;
    current = (n + items.length) % items.length;
    var it = items[current];
    img.src = it.url;
    if (it.link) { link.href = it.link; } else { link.removeAttribute("href"); }
    title.textContent = it.title;
    title.style.display = it.title ? "block" : "none";
    for (var k = 0; k < bar.childNodes.length; k++)
      bar.childNodes[k].style.background = k === current ? "#fff" : "#888";
    clearTimeout(timer);
    timer = setTimeout(function () { show(current + 1); }, delay);
  }
  function build(list) {
    for (var j = 0; j < list.length; j++) {
      items.push(list[j]);
      var b = document.createElement("span");
      b.textContent = String(j + 1);
      b.style.cssText = "display:inline-block;min-width:14px;margin-left:2px;font:10px Arial;" +
          "text-align:center;cursor:pointer;color:#000";
      b.onclick = (function (m) { return function () { show(m); }; })(j);
      bar.appendChild(b);
    }
    show(0);
  }
  function fromPlaylist(doc) {
    var nodes = doc ? doc.getElementsByTagName("item") : [], list = [];
    for (var j = 0; j < nodes.length; j++)
      list.push({ url: nodes[j].getAttribute("item_url") || "",
                  link: nodes[j].getAttribute("link") || "",
                  title: nodes[j].getAttribute("itemtitle") || "" });
    return list;
  }
  // The page also carries the pictures it was written with: a page opened
  // from disk may not read the playlist beside it.
  var written = #items#;
  var done = false;
  function finish(list) {
    if (done) return;
    done = true;
    build(list && list.length ? list : written);
  }
  try {
    var req = new XMLHttpRequest();
    req.onreadystatechange = function () {
      if (req.readyState !== 4) return;
      var doc = null;
      try {
        doc = req.responseXML;
        if ((!doc || !doc.getElementsByTagName("item").length) && req.responseText)
          doc = new DOMParser().parseFromString(req.responseText, "text/xml");
      } catch (e) { doc = null; }
      finish(fromPlaylist(doc));
    };
    req.onerror = function () { finish(null); };
    req.open("GET", list, true);
    req.send(null);
  } catch (e) { finish(null); }
})();
</script>
