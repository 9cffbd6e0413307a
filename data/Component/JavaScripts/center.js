<style type="text/css">
/* Out of the flow and at the top, so that free-standing code between the
   parts of the page does not push the objects down; never left of the window. */
#container{position:absolute; top:0; left:0; right:0; width:%dpx; margin-left:auto; margin-right:auto}
</style>
