// Keeps every frame of the page where it is, before any script of the frame runs: no frame opens
// windows, and no script takes a frame to another document.
(function () {
  "use strict";
  function refuseWindows() {
    return null;
  }

  // Guards a frame's window: the page's own, and each of its frames' as the page first reaches it.
  function guard(frame) {
    // The web view's refusal of a window leaves the frame that asked waiting for an answer for
    // good, so the frame gets the refusal here, at once: null.
    try {
      Object.defineProperty(frame, "open", {
        value: refuseWindows,
        enumerable: false,
        configurable: false,
        writable: false,
      });
    } catch (error) {
      // Guarded already, by its own copy of this script or by an earlier reach.
      return;
    }

    // A navigation that would replace the document (a new location, a form, a refresh,
    // about:blank or about:srcdoc alike) is cancelled before it starts; the page has no other
    // document to go to, and the one it would leave holds the open document. Moves within the
    // document go on.
    const history = frame.navigation;
    if (typeof history === "object" && history !== null)
      history.addEventListener("navigate", function (event) {
        if (!event.destination.sameDocument && event.cancelable) event.preventDefault();
      });

    // A frame a script makes starts with an empty document that this script does not run in:
    // its window is guarded as it is put in the document, before a script can reach it through
    // the window's list of frames (`frames[0]`, `window[0]`), which no property of the page can
    // stand in front of; and as a script of the page first reaches it through its element.
    frame.addEventListener(
      "DOMNodeInserted",
      function () {
        for (let index = 0; index < frame.length; index++) {
          try {
            guard(frame[index]);
          } catch (error) {}
        }
      },
      true,
    );
    for (const name of ["HTMLIFrameElement", "HTMLFrameElement", "HTMLObjectElement"]) {
      const element = frame[name];
      if (typeof element !== "function") continue;
      for (const reach of ["contentWindow", "contentDocument"]) {
        const property = Object.getOwnPropertyDescriptor(element.prototype, reach);
        if (!property || typeof property.get !== "function") continue;
        const get = property.get;
        Object.defineProperty(element.prototype, reach, {
          get: function () {
            const reached = get.call(this);
            const child = reach === "contentWindow" ? reached : reached && reached.defaultView;
            // A frame of another origin is out of reach, and stays so.
            if (child) {
              try {
                guard(child);
              } catch (error) {}
            }
            return reached;
          },
          enumerable: property.enumerable,
          configurable: false,
        });
      }
    }
  }
  guard(window);
})();
