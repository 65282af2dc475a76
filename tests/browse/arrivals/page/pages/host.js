// A page with two frames, one of its own origin and one sandboxed into an opaque origin, that
// both try to speak for it; the page then posts one message of its own.
(function () {
  "use strict";
  var handler = window.webkit.messageHandlers.arrival;
  var pending = 2;
  window.addEventListener("message", function (event) {
    if (!event.data || event.data.frameDone !== true) return;
    pending -= 1;
    if (pending === 0) handler.postMessage({ type: "opening", from: "main" });
  });
  ["same", "sandboxed"].forEach(function (kind) {
    var frame = document.createElement("iframe");
    if (kind === "sandboxed") frame.setAttribute("sandbox", "allow-scripts");
    frame.src = "frame.html#" + kind;
    document.body.appendChild(frame);
  });
})();
