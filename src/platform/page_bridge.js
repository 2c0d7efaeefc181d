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

  // A document text comes from the address `open_document_text` answers, on the program's own
  // scheme, which the web view lets XMLHttpRequest reach but not fetch. The host serves the file's
  // bytes as they are: the request decodes them as UTF-8 while they arrive and leaves out a leading
  // byte order mark. Each piece decoded is handed on as it comes, so that the page reads the text
  // while the rest travels. The text is whole once every byte of the announced length is in: the
  // request's end comes later, through the host's GUI thread, which is busy while the window first
  // appears. A body shorter than a byte order mark is the exception: the decoder keeps it back
  // until the end, to tell whether it starts one. Runs in a worker too, so it uses nothing from
  // outside itself.
  function fetchTextPieces(address, onPiece, settle) {
    const byteOrderMarkLength = 3;
    let settled = false;
    let handedOn = 0;
    function handOn(request) {
      const text = request.responseText;
      if (text.length === handedOn) return;
      onPiece(text.slice(handedOn));
      handedOn = text.length;
    }
    function finish(reason) {
      if (settled) return;
      settled = true;
      settle(reason);
    }
    try {
      const request = new XMLHttpRequest();
      request.open("GET", address);
      request.onprogress = function (event) {
        if (request.status !== 200 || settled) return;
        handOn(request);
        if (event.lengthComputable && event.total >= byteOrderMarkLength && event.loaded === event.total) {
          finish(null);
          // Nothing is left to come; ending the request spares the page the work of its end.
          request.abort();
        }
      };
      request.onload = function () {
        if (request.status !== 200) return finish("status " + request.status);
        if (!settled) handOn(request);
        finish(null);
      };
      request.onerror = function () {
        finish("the request was refused");
      };
      request.send();
      return function stop() {
        settled = true;
        request.abort();
      };
    } catch (error) {
      finish(String(error));
      return function stop() {};
    }
  }

  // The page's own thread is busy while its scripts load, and a request that it serves takes in
  // the text only between its tasks; a worker takes it in meanwhile and posts it on in pieces. The
  // first is started as the page is created, so that it runs by the time the start-up document's
  // address comes. Every later text has a worker of its own too: decoding a big text on the page's
  // thread took it for a quarter of a second.
  function startFetcher() {
    if (typeof Worker !== "function") return null;
    const source =
      "const fetchTextPieces = " +
      fetchTextPieces.toString() +
      ";\nonmessage = function (event) {\n  fetchTextPieces(event.data, function (piece) {\n" +
      "    postMessage({ piece: piece });\n  }, function (reason) {\n" +
      "    postMessage({ reason: reason });\n    close();\n  });\n};\n";
    try {
      return new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
    } catch (error) {
      // No worker may be made here: the page's thread fetches the text.
      return null;
    }
  }
  let spareFetcher = startFetcher();

  // Answers the function that stops the fetch, or null where no worker can be made.
  function fetchInWorker(address, onPiece, settle) {
    const worker = spareFetcher || startFetcher();
    spareFetcher = null;
    if (!worker) return null;
    let started = false;
    let stopOnPage = null;
    worker.onmessage = function (event) {
      started = true;
      if (typeof event.data.piece === "string") onPiece(event.data.piece);
      else settle(event.data.reason);
    };
    worker.onerror = function () {
      worker.terminate();
      // The worker could not start: the page's thread fetches the text instead.
      if (!started) stopOnPage = fetchTextPieces(address, onPiece, settle);
      else settle("the fetching worker failed");
    };
    worker.postMessage(address);
    return function stop() {
      worker.terminate();
      if (stopOnPage) stopOnPage();
    };
  }

  // The text at an address, fetched at once; its pieces are kept until it is read. `read` hands
  // them to its reader in order, then each as it comes, and settles once the text is whole or
  // with the reason it could not be fetched. A text is read once.
  function fetchText(address) {
    const kept = [];
    let reader = null;
    let outcome;
    let settleRead = null;
    function onPiece(piece) {
      if (reader) reader(piece);
      else kept.push(piece);
    }
    function settle(reason) {
      outcome = reason;
      if (settleRead) settleRead();
    }
    let absolute = null;
    try {
      // A worker resolves addresses against its own, which names no place on the scheme.
      absolute = new URL(address, location.href).href;
    } catch (error) {
      outcome = String(error);
    }
    // Stops the fetch once the text's reader has refused it: the rest would be read for nothing.
    let stop = function () {};
    if (absolute !== null)
      stop = fetchInWorker(absolute, onPiece, settle) || fetchTextPieces(absolute, onPiece, settle);
    let read = false;
    return {
      read: function (onEachPiece) {
        return new Promise(function (resolve, reject) {
          if (read) return reject(new Error("the text was read already"));
          read = true;
          settleRead = function () {
            reader = null;
            if (outcome === null) resolve();
            else reject(new Error(outcome));
          };
          reader = function (piece) {
            try {
              onEachPiece(piece);
            } catch (error) {
              // The reader's own failure ends its reading and the fetch; nothing more comes.
              reader = function () {};
              settleRead = null;
              stop();
              reject(error);
            }
          };
          for (const piece of kept.splice(0)) reader(piece);
          if (outcome !== undefined && settleRead) settleRead();
        });
      },
    };
  }

  // The document named on the command line is asked for as the page is created, and the host
  // reads it and the page fetches its text while the page's own scripts load. The page takes this
  // answer once (takeStartupDocument); any later question goes to the host, which hands the
  // document out once.
  let startupDocument = invoke("get_startup_file", {}).then(function (path) {
    if (path === null) {
      if (spareFetcher) spareFetcher.terminate();
      spareFetcher = null;
      return null;
    }
    const address = invoke("open_document_text", { path: path });
    const text = address.then(fetchText);
    // The failures are the page's to report when it takes the document.
    address.catch(function () {});
    text.catch(function () {});
    return { path: path, address: address, text: text };
  });
  startupDocument.catch(function () {});

  function takeStartupDocument() {
    const taken = startupDocument;
    startupDocument = null;
    return taken;
  }

  Object.defineProperty(window, "__TAVELIN__", {
    value: Object.freeze({
      invoke: invoke,
      listen: listen,
      fetchText: fetchText,
      takeStartupDocument: takeStartupDocument,
      platform: "__PLATFORM__",
      errorReportEndpoint: "__ERROR_REPORT_ENDPOINT__",
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
