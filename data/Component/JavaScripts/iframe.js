<script type="text/javascript">
if (!window.tvlFrameScroll) {
  window.tvlFrameTimers = {};
  window.tvlFrameScroll = function (name, dx, dy) {
    window.tvlFrameStop(name);
    window.tvlFrameTimers[name] = setInterval(function () {
      try { window.frames[name].scrollBy(dx, dy); } catch (e) { window.tvlFrameStop(name); }
    }, 30);
  };
  window.tvlFrameStop = function (name) {
    if (window.tvlFrameTimers[name]) { clearInterval(window.tvlFrameTimers[name]); delete window.tvlFrameTimers[name]; }
  };
}
</script>
<img src="#imgscrollup#" alt="up" style="cursor:pointer;border:0" onmouseover="tvlFrameScroll('#id#', 0, -2)" onmouseout="tvlFrameStop('#id#')" onmousedown="tvlFrameScroll('#id#', 0, -6)" onmouseup="tvlFrameScroll('#id#', 0, -2)" /><br />
<img src="#imgscrolldown#" alt="down" style="cursor:pointer;border:0" onmouseover="tvlFrameScroll('#id#', 0, 2)" onmouseout="tvlFrameStop('#id#')" onmousedown="tvlFrameScroll('#id#', 0, 6)" onmouseup="tvlFrameScroll('#id#', 0, 2)" />
===
<script type="text/javascript">
if (!window.tvlFrameScroll) {
  window.tvlFrameTimers = {};
  window.tvlFrameScroll = function (name, dx, dy) {
    window.tvlFrameStop(name);
    window.tvlFrameTimers[name] = setInterval(function () {
      try { window.frames[name].scrollBy(dx, dy); } catch (e) { window.tvlFrameStop(name); }
    }, 30);
  };
  window.tvlFrameStop = function (name) {
    if (window.tvlFrameTimers[name]) { clearInterval(window.tvlFrameTimers[name]); delete window.tvlFrameTimers[name]; }
  };
}
</script>
<img src="#imgscrollleft#" alt="left" style="cursor:pointer;border:0" onmouseover="tvlFrameScroll('#id#', -2, 0)" onmouseout="tvlFrameStop('#id#')" onmousedown="tvlFrameScroll('#id#', -6, 0)" onmouseup="tvlFrameScroll('#id#', -2, 0)" />&nbsp;<img src="#imgscrollright#" alt="right" style="cursor:pointer;border:0" onmouseover="tvlFrameScroll('#id#', 2, 0)" onmouseout="tvlFrameStop('#id#')" onmousedown="tvlFrameScroll('#id#', 6, 0)" onmouseup="tvlFrameScroll('#id#', 2, 0)" />
