// The new-arrivals box: shows the queue the application feeds it, opens on request, lifts the
// first poster out and hands it to the application, and says when nothing is left.
(function () {
  "use strict";

  var handler = window.webkit.messageHandlers.arrival;
  var box = document.getElementById("box");
  var poster = document.getElementById("poster");
  var posterImage = document.getElementById("poster-image");
  var posterTitle = document.getElementById("poster-title");
  var nameField = document.getElementById("name");
  var count = document.getElementById("count");

  var queue = [];
  var reduce = false;
  // "closed", "opening" (flaps and poster moving), "handed" (the application has the poster).
  var state = "closed";
  var handedID = null;
  var timers = [];

  function post(message) { handler.postMessage(message); }

  function later(ms, step) { timers.push(window.setTimeout(step, ms)); }

  function clearTimers() {
    timers.forEach(function (t) { window.clearTimeout(t); });
    timers = [];
  }

  function rectOf(element) {
    var r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  }

  function reportHitRect() {
    var r = rectOf(box);
    // The open flaps stand above the box.
    var lift = state === "closed" ? 0 : 30;
    post({ type: "hitRect", left: r.left, top: r.top - lift, width: r.width, height: r.height + lift });
  }

  function isItem(item) {
    return item && typeof item === "object" && typeof item.id === "string" && typeof item.title === "string";
  }

  function posterSource(item) {
    var img = typeof item.img === "string" ? item.img : "";
    return img.indexOf("data:image/jpeg;base64,") === 0 ? img : "";
  }

  function showCount() {
    if (queue.length > 0) {
      count.textContent = String(queue.length);
      count.hidden = false;
    } else {
      count.textContent = "";
      count.hidden = true;
    }
  }

  function dressPoster(item) {
    var src = posterSource(item);
    if (src) {
      posterImage.src = src;
      posterImage.hidden = false;
      posterTitle.textContent = "";
    } else {
      posterImage.removeAttribute("src");
      posterImage.hidden = true;
      posterTitle.textContent = item.title;
    }
    poster.style.backgroundColor = typeof item.color === "string" && /^#[0-9a-fA-F]{6}$/.test(item.color) ? item.color : "#2a2a2e";
  }

  function close() {
    clearTimers();
    state = "closed";
    handedID = null;
    box.classList.remove("open");
    poster.classList.remove("risen");
    poster.hidden = true;
    poster.style.visibility = "";
    showCount();
    later(reduce ? 180 : 480, reportHitRect);
  }

  function open() {
    if (state !== "closed" || queue.length === 0) return;
    var item = queue[0];
    state = "opening";
    post({ type: "opening" });
    dressPoster(item);
    box.classList.add("open");
    reportHitRect();
    later(reduce ? 120 : 380, function () {
      poster.hidden = false;
      // One frame in place before it rises, so the rise animates.
      window.requestAnimationFrame(function () {
        window.requestAnimationFrame(function () { poster.classList.add("risen"); });
      });
      later(reduce ? 260 : 820, function () {
        state = "handed";
        handedID = item.id;
        post({ type: "handoff", id: item.id, rect: rectOf(poster) });
        poster.style.visibility = "hidden";
      });
    });
  }

  function landed() {
    if (handedID !== null) {
      var id = handedID;
      queue = queue.filter(function (item) { return item.id !== id; });
    }
    var nothingLeft = queue.length === 0;
    close();
    if (nothingLeft) later(reduce ? 200 : 520, function () { post({ type: "empty" }); });
  }

  window.arrival = Object.freeze({
    setReduce: function (on) {
      reduce = on === true;
      document.documentElement.classList.toggle("reduce", reduce);
      document.documentElement.classList.toggle("flat", reduce);
    },
    setName: function (name) {
      nameField.textContent = typeof name === "string" ? name : "";
    },
    setQueue: function (items) {
      queue = Array.isArray(items) ? items.filter(isItem) : [];
      // A new queue while a poster is out means the application took it back.
      if (state !== "closed") close();
      else showCount();
    },
    open: open,
    landed: landed
  });

  window.addEventListener("resize", reportHitRect);
  post({ type: "ready", mode: "3d" });
  reportHitRect();
})();
