// Asks the designer about itself (request 10001 of window.kvo.call) and shows the answer: the
// page follows the dark theme, and every element with a data-info attribute shows the member
// of that name ("1"/"0" members shown as the element's data-on / data-off words when it has
// them). The "windows" member is a line of markup ("<strong>label</strong> text"), shown
// as a bold label and plain text; nothing of the answer is ever read as markup.
(function () {
  "use strict";
  function show(element, name, value) {
    if (name === "windows") {
      var parts = /^<strong>(.*?)<\/strong>\s*(.*)$/.exec(value);
      element.textContent = "";
      if (parts) {
        var label = document.createElement("strong");
        label.textContent = parts[1];
        element.appendChild(label);
        element.appendChild(document.createTextNode(" " + parts[2]));
        return;
      }
    }
    var word = element.getAttribute(value === "1" ? "data-on" : "data-off");
    element.textContent = element.hasAttribute("data-on") && word !== null ? word : value;
  }
  function apply(info) {
    if (!info || typeof info !== "object") return;
    document.documentElement.classList.toggle("dark", info.dark_theme === "1");
    var elements = document.querySelectorAll("[data-info]");
    for (var i = 0; i < elements.length; i++) {
      var name = elements[i].getAttribute("data-info");
      if (typeof info[name] === "string") show(elements[i], name, info[name]);
    }
    window.kvoPageInfo = info;
  }
  if (window.kvo && typeof window.kvo.call === "function") window.kvo.call(10001, {}).then(apply);
})();
