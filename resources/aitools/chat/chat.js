// The AI chat dock's page. The dock calls the four functions below; the page asks the dock
// through window.kvo.call: 10001 for its settings, 10002 to ask a question again, 10003 for a
// new conversation and 10004 to open a link in the user's browser.
//
// Every text the dock hands over is shown as text, never read as markup: the answer's fenced
// code becomes code blocks and its http and https addresses become links, all built here as
// elements whose content is set as text.
(function () {
  "use strict";

  var conversation = document.getElementById("conversation");
  var current = null; // the answer being received: {element, text}

  function call(id, args) {
    if (window.kvo && typeof window.kvo.call === "function") return window.kvo.call(id, args);
    return null;
  }

  function hideEmptyNote() {
    var empty = document.getElementById("empty");
    if (empty) empty.remove();
  }

  function scrollToEnd() {
    window.scrollTo(0, document.body.scrollHeight);
  }

  function newMessage(kind) {
    hideEmptyNote();
    var element = document.createElement("div");
    element.className = "message " + kind;
    conversation.appendChild(element);
    return element;
  }

  // Where an address ends: before spaces, quotes and angle brackets, and without the sentence's
  // closing punctuation.
  var addressPattern = /https?:\/\/[^\s<>"'`]+/gi;
  function trimAddress(text) {
    return text.replace(/[.,;:!?)\]}]+$/, "");
  }

  function webAddress(text) {
    try {
      var url = new URL(text);
      if ((url.protocol === "http:" || url.protocol === "https:") && url.hostname) return url.href;
    } catch (e) {}
    return null;
  }

  // `text` into `parent` as text nodes, its web addresses as links.
  function appendTextWithLinks(parent, text) {
    var from = 0;
    addressPattern.lastIndex = 0;
    var found;
    while ((found = addressPattern.exec(text)) !== null) {
      var shown = trimAddress(found[0]);
      var href = webAddress(shown);
      if (!href) continue;
      if (found.index > from) parent.appendChild(document.createTextNode(text.slice(from, found.index)));
      var link = document.createElement("a");
      link.href = href;
      link.textContent = shown;
      link.rel = "noreferrer";
      parent.appendChild(link);
      from = found.index + shown.length;
      addressPattern.lastIndex = from;
    }
    if (from < text.length) parent.appendChild(document.createTextNode(text.slice(from)));
  }

  // The answer's text: the parts between fences of three backquotes as code blocks (a fence
  // still open shows as a block too), the rest as text with links.
  function renderAnswer(element, text) {
    var body = document.createElement("div");
    body.className = "text";
    var parts = text.split(/^```[^\n]*\n?/m);
    for (var i = 0; i < parts.length; i++) {
      if (i % 2 === 1) {
        var pre = document.createElement("pre");
        pre.className = "code";
        var code = document.createElement("code");
        code.textContent = parts[i].replace(/\n$/, "");
        pre.appendChild(code);
        body.appendChild(pre);
      } else if (parts[i].length > 0) {
        var span = document.createElement("span");
        appendTextWithLinks(span, parts[i]);
        body.appendChild(span);
      }
    }
    element.replaceChildren(body);
  }

  function askAgainButton(question) {
    var button = document.createElement("button");
    button.type = "button";
    button.className = "ask-again";
    button.textContent = document.getElementById("ask-again-text").content.textContent;
    button.addEventListener("click", function (event) {
      event.stopPropagation();
      call(10002, {prompt: question});
    });
    return button;
  }

  // --- What the dock calls ---

  window.addUserContent = function (text) {
    var element = newMessage("question");
    var body = document.createElement("div");
    body.className = "text";
    body.textContent = String(text);
    element.appendChild(body);
    element.appendChild(askAgainButton(String(text)));
    scrollToEnd();
  };

  window.startAIContent = function () {
    window.endAIContent();
    current = {element: newMessage("answer streaming"), text: ""};
    scrollToEnd();
  };

  window.addAIContent = function (text) {
    // After a reload in the middle of an answer, the rest of it starts an answer of its own.
    if (!current) window.startAIContent();
    current.text += String(text);
    renderAnswer(current.element, current.text);
    scrollToEnd();
  };

  window.endAIContent = function () {
    if (!current) return;
    current.element.classList.remove("streaming");
    current = null;
  };

  // --- The page's own requests ---

  // A link opens in the user's browser, never in this page.
  document.addEventListener("click", function (event) {
    var link = event.target && event.target.closest ? event.target.closest("a") : null;
    if (!link) return;
    event.preventDefault();
    var href = webAddress(link.getAttribute("href") || "");
    if (href) call(10004, {url: href});
  });

  document.getElementById("new-conversation").addEventListener("click", function () {
    call(10003, {});
    window.endAIContent();
    conversation.replaceChildren();
  });

  var info = call(10001, {});
  if (info) {
    info.then(function (result) {
      if (result && typeof result === "object")
        document.documentElement.classList.toggle("dark", result.dark_theme === "1");
    });
  }
})();
