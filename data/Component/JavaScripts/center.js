<style type="text/css">
#container{position:relative; width:%dpx; margin-left:auto; margin-right:auto}
</style>
