// The page's handler "arrival": what it posts goes to the application through the window's
// own message channel, where only messages this frame posted to itself are taken.
(function () {
  "use strict";
  var arrival = Object.freeze({
    postMessage: function (body) {
      window.postMessage({ vantileArrival: body }, "*");
    }
  });
  var handlers = Object.freeze({ arrival: arrival });
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: handlers }),
    writable: false,
    configurable: false
  });
})();
