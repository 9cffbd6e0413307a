<audio id="tvlbgsound" src="%s" autoplay="autoplay" preload="auto"></audio>
<script type="text/javascript">
(function () {
  var player = document.getElementById("tvlbgsound");
  if (!player || !player.play) return;
  var endless = (%f === true);
  var left = %d;
  if (endless || left < 0) {
    player.loop = true;
  } else {
    player.addEventListener("ended", function () {
      left = left - 1;
      if (left > 0) { player.currentTime = 0; player.play(); }
    });
  }
  // Browsers may refuse to start sound before the visitor touches the page.
  function start() {
    var p = player.play();
    if (p && p.catch) p.catch(function () {});
    document.removeEventListener("click", start);
    document.removeEventListener("keydown", start);
  }
  var first = player.play();
  if (first && first.catch) first.catch(function () {
    document.addEventListener("click", start);
    document.addEventListener("keydown", start);
  });
})();
</script>
