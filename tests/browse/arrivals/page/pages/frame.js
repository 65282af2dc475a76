// Speaks for the page it is framed in, every way a frame could.
(function () {
  "use strict";
  var handoff = { type: "handoff", id: "movie:a", rect: { left: 1, top: 2, width: 3, height: 4 } };
  try { parent.postMessage({ vantileArrival: handoff }, "*"); } catch (e) {}
  try { window.postMessage({ vantileArrival: handoff }, "*"); } catch (e) {}
  try {
    if (window.qt && window.qt.webChannelTransport)
      window.qt.webChannelTransport.send(JSON.stringify({ type: 6, object: "arrival", method: "post", args: [JSON.stringify(handoff), location.href], id: 1 }));
  } catch (e) {}
  window.setTimeout(function () { parent.postMessage({ frameDone: true }, "*"); }, 300);
})();
