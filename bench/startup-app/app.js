// Signals the first paint through the document title (the benchmark watches window captions).
window.addEventListener("load", function () {
  var list = document.getElementById("items");
  for (var i = 1; i <= 20; i++) {
    var item = document.createElement("li");
    item.textContent = "Item " + i;
    list.appendChild(item);
  }
  requestAnimationFrame(function () {
    requestAnimationFrame(function () { document.title = "lumetra-bench-painted"; });
  });
});
