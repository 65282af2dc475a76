// The ticket page: it reads the ticket from its query on load, and the application calls
// window.setTheme(theme, floor) and window.setTicket(ticket) afterwards. Every value it is
// given is set as text, never as markup.
(function () {
  "use strict";

  var inks = {
    red: "rgb(255, 77, 64)",
    yellow: "rgb(255, 212, 41)",
    green: "rgb(54, 212, 112)",
    white: "rgb(242, 242, 245)"
  };
  var months = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];
  // Tickets issued before this instant, local time, carry the Beta Tester stamp.
  var betaDeadline = new Date(2026, 10, 24, 0, 0, 0, 0).getTime();
  var issuedForm = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d+)(Z|[+-]\d{2}:\d{2})$/;
  var maxFriendStamps = 6;

  function byId(id) { return document.getElementById(id); }

  function text(id, value) {
    byId(id).textContent = value;
  }

  function issuedDate(value) {
    if (typeof value !== "string") return null;
    var m = issuedForm.exec(value);
    if (!m) return null;
    var ms = (m[7] + "00").slice(0, 3);
    var t = Date.parse(m[1] + "-" + m[2] + "-" + m[3] + "T" + m[4] + ":" + m[5] + ":" + m[6] + "." + ms + m[8]);
    return isNaN(t) ? null : new Date(t);
  }

  function integer(value) {
    var n = typeof value === "number" ? value : parseInt(value, 10);
    return isFinite(n) ? Math.trunc(n) : 0;
  }

  function str(value) {
    return typeof value === "string" ? value : "";
  }

  function fit() {
    var stage = byId("stage");
    var scale = Math.min(window.innerWidth / 980, window.innerHeight / 520);
    if (!(scale > 0)) scale = 1;
    var left = (window.innerWidth - 980 * scale) / 2;
    var top = (window.innerHeight - 520 * scale) / 2;
    stage.style.transform = "translate(" + left + "px, " + top + "px) scale(" + scale + ")";
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function barcode(number) {
    var node = byId("barcode");
    clear(node);
    var seed = (number * 2654435761) >>> 0;
    for (var i = 0; i < 22; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      var bar = document.createElement("span");
      bar.style.width = (2 + ((seed >>> 16) % 4)) + "px";
      node.appendChild(bar);
    }
  }

  function setFlipped(on) {
    byId("ticket").classList.toggle("flipped", on);
  }

  function showPending() {
    byId("pending").hidden = false;
    text("number", "");
    text("issued", "—");
    text("stub-number", "");
    var name = byId("name");
    name.textContent = "";
    name.classList.add("empty");
    byId("stamp-beta").hidden = true;
    byId("stamp-guest").hidden = true;
    byId("stamp-popular").hidden = true;
    clear(byId("friends"));
    clear(byId("guests"));
    clear(byId("barcode"));
    setFlipped(false);
  }

  function show(t) {
    var no = integer(t.no);
    byId("pending").hidden = true;
    text("number", String(no));
    text("stub-number", "No. " + no);
    barcode(no);

    var date = issuedDate(t.issued);
    text("issued", date ? date.getDate() + " " + months[date.getMonth()] + " " + date.getFullYear() : "—");
    byId("stamp-beta").hidden = !(date && date.getTime() < betaDeadline);

    var name = byId("name");
    var signature = str(t.name);
    if (signature.length > 0) {
      name.textContent = signature;
      name.classList.remove("empty");
      name.style.color = inks[str(t.ink)] || inks.white;
    } else {
      name.textContent = "Sign below";
      name.classList.add("empty");
      name.style.color = "";
    }

    var invitedBy = integer(t.invitedBy);
    var guestStamp = byId("stamp-guest");
    guestStamp.hidden = invitedBy <= 0;
    var inviter = str(t.invitedByName);
    text("guest-of", invitedBy > 0 ? (inviter.length > 0 ? inviter : "No. " + invitedBy) : "");

    var guests = Array.isArray(t.guests) ? t.guests : [];
    var invites = integer(t.invites);
    var popular = byId("stamp-popular");
    popular.hidden = invites < 3;
    text("popular-count", invites + " FRIENDS");
    if (invites < 3) setFlipped(false);

    var friends = byId("friends");
    clear(friends);
    if (invites < 3) {
      guests.slice(0, maxFriendStamps).forEach(function (g) {
        var stamp = document.createElement("div");
        stamp.className = "friend";
        stamp.textContent = "No. " + integer(g && g.no);
        stamp.title = str(g && g.name);
        friends.appendChild(stamp);
      });
    }

    var list = byId("guests");
    clear(list);
    guests.forEach(function (g) {
      var item = document.createElement("li");
      var number = document.createElement("span");
      number.className = "guest-no";
      number.textContent = "No. " + integer(g && g.no);
      var who = document.createElement("span");
      who.className = "guest-name";
      who.textContent = str(g && g.name);
      item.appendChild(number);
      item.appendChild(who);
      list.appendChild(item);
    });
  }

  window.setTheme = function (theme, floor) {
    if (theme !== "dark" && theme !== "light") return;
    document.documentElement.dataset.theme = theme;
    if (typeof floor === "string" && /^#[0-9A-Fa-f]{6}$/.test(floor))
      document.documentElement.style.setProperty("--floor", floor);
  };

  window.setTicket = function (t) {
    if (!t || typeof t !== "object" || typeof t.no !== "number") showPending();
    else show(t);
  };

  function fromQuery() {
    var q = new URLSearchParams(location.search);
    window.setTheme(q.get("theme"), q.get("floor"));
    if (!q.has("issued")) {
      showPending();
      return;
    }
    var guests = [];
    try {
      var parsed = JSON.parse(q.get("guests") || "[]");
      if (Array.isArray(parsed)) guests = parsed;
    } catch (e) {
      guests = [];
    }
    show({
      no: integer(q.get("no")),
      issued: q.get("issued") || "",
      invitedBy: integer(q.get("invitedBy")),
      invitedByName: q.get("invitedByName") || "",
      invites: integer(q.get("invites")),
      guests: guests,
      name: q.get("name") || "",
      ink: q.get("ink") || "white"
    });
  }

  byId("stamp-popular").addEventListener("click", function () { setFlipped(true); });
  byId("flip-back").addEventListener("click", function () { setFlipped(false); });
  window.addEventListener("resize", fit);
  fit();
  fromQuery();
})();
