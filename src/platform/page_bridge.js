// Builds the page's way to the host on the web channel, before any script of the page runs.
(function () {
  "use strict";
  const pending = new Map();
  const handlers = new Map();
  const queued = [];
  let bridge = null;
  let nextId = 1;

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    bridge.reply.connect(function (id, ok, valueJson) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      const value = JSON.parse(valueJson);
      if (ok) call.resolve(value);
      else call.reject(value);
    });
    bridge.event.connect(function (name, payloadJson) {
      const listeners = handlers.get(name);
      if (!listeners || listeners.size === 0) return;
      const payload = JSON.parse(payloadJson);
      for (const [id, handler] of Array.from(listeners)) {
        if (listeners.has(id)) handler({ event: name, id: id, payload: payload });
      }
    });
    for (const send of queued.splice(0)) send();
  });

  function invoke(name, args) {
    return new Promise(function (resolve, reject) {
      const id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      const send = function () {
        bridge.request(
          id,
          String(name),
          JSON.stringify(args === undefined || args === null ? {} : args),
          false,
        );
      };
      if (bridge) send();
      else queued.push(send);
    });
  }

  function listen(event, handler) {
    return invoke("plugin:event|listen", { event: event }).then(function (id) {
      if (!handlers.has(event)) handlers.set(event, new Map());
      handlers.get(event).set(id, handler);
      return function unlisten() {
        const listeners = handlers.get(event);
        if (!listeners || !listeners.delete(id)) return;
        invoke("plugin:event|unlisten", { event: event, eventId: id }).catch(function () {});
      };
    });
  }

  // The document named on the command line is asked for as the page is created, and the host
  // reads it while the page's own scripts load. The page takes this answer once
  // (takeStartupDocument); any later question goes to the host, which hands the document out once.
  let startupDocument = invoke("get_startup_file", {}).then(function (path) {
    if (path === null) return null;
    const address = invoke("open_document_text", { path: path });
    // The failure is the page's to report when it takes the document.
    address.catch(function () {});
    return { path: path, address: address };
  });
  startupDocument.catch(function () {});

  function takeStartupDocument() {
    const taken = startupDocument;
    startupDocument = null;
    return taken;
  }

  // The program opens no other windows. The web view's refusal of one leaves the page waiting
  // for an answer for good, so the page gets the refusal here, at once: null.
  Object.defineProperty(window, "open", {
    value: function open() {
      return null;
    },
    enumerable: false,
    configurable: false,
    writable: false,
  });

  Object.defineProperty(window, "__TAVELIN__", {
    value: Object.freeze({
      invoke: invoke,
      listen: listen,
      takeStartupDocument: takeStartupDocument,
      platform: "__PLATFORM__",
      errorReportEndpoint: "__ERROR_REPORT_ENDPOINT__",
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
