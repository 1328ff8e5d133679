// The AI chat dock's page. The dock calls the four functions below; the page asks the dock
// through window.kvo.call: 10001 for its settings, 10002 to ask a question again, 10003 for a
// new conversation and 10004 to open a link in the user's browser.
//
// Every text the dock hands over is shown as text, never read as markup: the answer's fenced
// code becomes code blocks and its http and https addresses become links, all built here as
// elements whose content is set as text.
//
// An answer grows as its pieces come, and what is shown of it stays: each piece is added to the
// end (a line once it has ended, the line still arriving as it comes), so that a long answer
// costs as much to show as its text, not its text once per piece.
(function () {
  "use strict";

  var conversation = document.getElementById("conversation");
  // The answer being received (see newAnswer), or null.
  var current = null;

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

  // --- An answer, line by line ---
  //
  // A line that begins with three backquotes is a fence: it opens a code block or closes the
  // open one, and is not shown itself. The text between two fences is the code block's, without
  // the line end before the closing fence (a fence still open at the end shows as a block
  // too); the rest is text with links.

  // The state of an answer that `element` shows:
  //   body      its .text element, which holds its spans of text and its code blocks
  //   span      the span the next text goes into, or null before it is needed
  //   code      the open code block's code element, or null
  //   codeLines whether a line of the open code block has ended (the next one follows a line end)
  //   line      the text of the line still arriving
  //   lineNode  the text node that shows it, or null while it is not shown (it may be a fence)
  function newAnswer(element) {
    var body = document.createElement("div");
    body.className = "text";
    element.appendChild(body);
    return {element: element, body: body, span: null, code: null, codeLines: false, line: "",
            lineNode: null};
  }

  // Whether a line that begins with `line` may be a fence.
  function mayBeFence(line) {
    return line.length < 3 ? "```".indexOf(line) === 0 : line.indexOf("```") === 0;
  }

  // Where text of the answer goes now: the open code block, or the span of text.
  function blockOf(answer) {
    if (answer.code) return answer.code;
    if (!answer.span) {
      answer.span = document.createElement("span");
      answer.body.appendChild(answer.span);
    }
    return answer.span;
  }

  // The text of a code line, after the line end of the one before it.
  function codeText(answer, text) {
    return (answer.codeLines ? "\n" : "") + text;
  }

  // More of the line still arriving: shown at once, unless it may still be a fence.
  function addToLine(answer, text) {
    if (!text) return;
    answer.line += text;
    if (answer.lineNode) {
      answer.lineNode.appendData(text);
    } else if (!mayBeFence(answer.line)) {
      var shown = answer.code ? codeText(answer, answer.line) : answer.line;
      answer.lineNode = document.createTextNode(shown);
      blockOf(answer).appendChild(answer.lineNode);
    }
  }

  function toggleFence(answer) {
    answer.span = null;
    if (answer.code) {
      answer.code = null;
      return;
    }
    var pre = document.createElement("pre");
    pre.className = "code";
    answer.code = document.createElement("code");
    pre.appendChild(answer.code);
    answer.body.appendChild(pre);
    answer.codeLines = false;
  }

  // Ends the line still arriving, followed by `end` (a line end, or nothing at the answer's
  // end): a fence, a line of code, or text whose web addresses become links.
  function endLine(answer, end) {
    var line = answer.line;
    var node = answer.lineNode;
    answer.line = "";
    answer.lineNode = null;
    if (!node && line.indexOf("```") === 0) {
      toggleFence(answer);
    } else if (answer.code) {
      if (!node && (line || end)) answer.code.appendChild(document.createTextNode(codeText(answer, line)));
      if (end) answer.codeLines = true;
    } else if (node && line.search(addressStart) < 0) {
      if (end) node.appendData(end);
    } else {
      if (node) node.remove();
      if (line || end) appendTextWithLinks(blockOf(answer), line + end);
    }
  }
  var addressStart = /https?:\/\//i;

  // Adds `text` to the answer, line by line.
  function addToAnswer(answer, text) {
    var from = 0;
    var end;
    while ((end = text.indexOf("\n", from)) >= 0) {
      addToLine(answer, text.slice(from, end));
      endLine(answer, "\n");
      from = end + 1;
    }
    addToLine(answer, text.slice(from));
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
    current = newAnswer(newMessage("answer streaming"));
    scrollToEnd();
  };

  window.addAIContent = function (text) {
    // After a reload in the middle of an answer, the rest of it starts an answer of its own.
    if (!current) window.startAIContent();
    addToAnswer(current, String(text));
    scrollToEnd();
  };

  window.endAIContent = function () {
    if (!current) return;
    endLine(current, "");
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
