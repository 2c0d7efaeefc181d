// The interface's typefaces, theme and icon font as the real web view loads them, and a
// document's columns and rows in the real window at several widths.
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import {
  attachTestHarness,
  launch,
  makeHome,
  readText,
  repoRoot,
  testBuildPath,
  waitFor,
  waitForEqual,
} from "./harness.mjs";
import {
  clickRow,
  drawnColumns,
  itemId,
  openDocument,
  resizeWindow,
  rowBox,
  windowState,
  writeDocument,
} from "./document-window.mjs";

const artifacts = join(repoRoot, "build", "e2e-artifacts");

// The icon names the interface draws, as its own table lists them.
function interfaceIconNames() {
  const source = readText(join(repoRoot, "ui", "core", "views", "icon-names.ts"));
  const substitutes = /iconSubstitutes = \{([^}]*)\}/.exec(source)[1];
  const free = /freeIconNames = \[([^\]]*)\]/.exec(source)[1];
  const names = [
    ...[...substitutes.matchAll(/^\s*"?([a-z0-9-]+)"?:/gm)].map((match) => match[1]),
    ...[...free.matchAll(/"([a-z0-9-]+)"/g)].map((match) => match[1]),
  ];
  assert.ok(names.length > 20, "the icon table was read");
  return names;
}

const home = makeHome();
const documentPath = join(home, "house.tvl");

let app;

before(async () => {
  writeDocument(documentPath, [
    ["Home", "root"],
    ["Kitchen", "Home"],
    ["Sink", "Kitchen"],
    ["Drain", "Sink"],
    ["Oven", "Kitchen", { finished: true }],
    ["Garden", "Home"],
    ["Work", "root"],
    ["Report", "Work", { finished: true }],
    ["Call", "Work"],
    ["Groceries", "root"],
  ]);
  app = await launch({ home, program: testBuildPath });
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

test("the theme's colours are the style sheet's custom properties, and its font is InterVariable", async () => {
  const theme = await app.page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    const names = [
      "app-background1",
      "app-background2",
      "app-background-hover",
      "app-border",
      "app-icon",
      "app-text1",
      "app-text2",
      "app-accent",
      "blue-300",
      "blue-500",
      "neutral-400",
      "neutral-600",
    ];
    return {
      colours: Object.fromEntries(
        names.map((name) => [name, root.getPropertyValue(`--color-${name}`).trim()]),
      ),
      font: getComputedStyle(document.body).fontFamily,
    };
  });
  assert.deepEqual(theme.colours, {
    "app-background1": "#222529",
    "app-background2": "#1b1d21",
    "app-background-hover": "#323337",
    "app-border": "#323337",
    "app-icon": "#a0a1a7",
    "app-text1": "#eeeff1",
    "app-text2": "#5c5e63",
    "app-accent": "#0af",
    "blue-300": "#8ec5ff",
    "blue-500": "#2b7fff",
    "neutral-400": "#a1a1a1",
    "neutral-600": "#525252",
  });
  assert.equal(theme.font, "InterVariable, sans-serif");
});

test("every typeface and icon font face loads from the compiled-in table", async () => {
  const faces = await app.page.evaluate(async () => {
    const all = [...document.fonts];
    await Promise.allSettled(all.map((face) => face.load()));
    return all.map(({ family, style, weight, display, status }) => ({
      family: family.replace(/"/g, ""),
      style,
      weight,
      display,
      status,
    }));
  });
  const byFamily = (family) => faces.filter((face) => face.family === family);
  for (const [family, count, display] of [
    ["InterVariable", 4, "swap"],
    ["Inter", 18, "swap"],
    ["InterDisplay", 18, "swap"],
  ]) {
    const own = byFamily(family);
    assert.equal(own.length, count, family);
    assert.deepEqual(
      own.filter((face) => face.status !== "loaded" || face.display !== display),
      [],
      `${family} faces that did not load with "${display}"`,
    );
  }
  // Each style in two files: the Latin subset, and the whole face for the other characters.
  assert.deepEqual(
    byFamily("InterVariable").map(({ style, weight }) => [style, weight]),
    [
      ["normal", "100 900"],
      ["normal", "100 900"],
      ["italic", "100 900"],
      ["italic", "100 900"],
    ],
  );
  const weights = byFamily("Inter").map((face) => `${face.weight} ${face.style}`);
  assert.equal(new Set(weights).size, 18);
  const light = byFamily("Font Awesome 6 Pro").filter((face) => face.weight === "300");
  assert.deepEqual(
    light.map(({ status, display }) => [status, display]),
    [["loaded", "block"]],
  );
  assert.ok(byFamily("Font Awesome 6 Brands").some((face) => face.status === "loaded"));
});

// The glyph index of a code point in a TrueType font's character map; 0 when it has none.
function glyphIndex(font, codePoint) {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const tables = view.getUint16(4);
  let cmap = -1;
  for (let at = 0; at < tables; at++) {
    const record = 12 + at * 16;
    if (String.fromCharCode(...font.subarray(record, record + 4)) === "cmap")
      cmap = view.getUint32(record + 8);
  }
  assert.ok(cmap >= 0, "the font has a character map");
  const subtables = [];
  for (let at = 0; at < view.getUint16(cmap + 2); at++) {
    const record = cmap + 4 + at * 8;
    subtables.push(cmap + view.getUint32(record + 4));
  }
  for (const table of subtables) {
    const format = view.getUint16(table);
    if (format === 12) {
      for (let group = 0; group < view.getUint32(table + 12); group++) {
        const entry = table + 16 + group * 12;
        const [first, last, glyph] = [
          view.getUint32(entry),
          view.getUint32(entry + 4),
          view.getUint32(entry + 8),
        ];
        if (codePoint >= first && codePoint <= last) return glyph + codePoint - first;
      }
    } else if (format === 4 && codePoint <= 0xffff) {
      const segments = view.getUint16(table + 6) / 2;
      const ends = table + 14;
      const starts = ends + segments * 2 + 2;
      const deltas = starts + segments * 2;
      const rangeOffsets = deltas + segments * 2;
      for (let segment = 0; segment < segments; segment++) {
        if (codePoint > view.getUint16(ends + segment * 2)) continue;
        const start = view.getUint16(starts + segment * 2);
        if (codePoint < start) break;
        const delta = view.getUint16(deltas + segment * 2);
        const rangeOffset = view.getUint16(rangeOffsets + segment * 2);
        if (rangeOffset === 0) return (codePoint + delta) & 0xffff;
        const glyph = view.getUint16(rangeOffsets + segment * 2 + rangeOffset + (codePoint - start) * 2);
        return glyph === 0 ? 0 : (glyph + delta) & 0xffff;
      }
    }
  }
  return 0;
}

test("every icon the interface uses draws a glyph of the served light icon font", async () => {
  const names = interfaceIconNames();
  const { icons, font } = await app.page.evaluate(async (names) => {
    await document.fonts.load('300 32px "Font Awesome 6 Pro"');
    // The page's own scheme serves requests of XMLHttpRequest, not of fetch.
    const served = await new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open("GET", "/fontawesome/webfonts/fa-light-300.ttf");
      request.responseType = "arraybuffer";
      request.onload = () => resolve(request.response);
      request.onerror = () => reject(new Error("the icon font could not be read"));
      request.send();
    });
    const sheet = document.createElement("div");
    sheet.style.cssText =
      "position:fixed;inset:0;z-index:100;display:flex;flex-wrap:wrap;align-content:flex-start;gap:16px;padding:16px;background:#1b1d21;color:#eeeff1";
    document.body.append(sheet);
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 48;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    context.font = '300 32px "Font Awesome 6 Pro"';
    const icons = names.map((name) => {
      const icon = document.createElement("i");
      icon.className = `fa-light fa-${name} fa-fw`;
      icon.title = name;
      icon.style.fontSize = "32px";
      sheet.append(icon);
      const style = getComputedStyle(icon);
      const content = getComputedStyle(icon, "::before").content;
      const text = content.startsWith('"') ? JSON.parse(content) : "";
      context.clearRect(0, 0, 48, 48);
      context.fillText(text, 4, 40);
      const pixels = context.getImageData(0, 0, 48, 48).data;
      return {
        name,
        family: style.fontFamily,
        weight: style.fontWeight,
        codePoints: [...text].map((character) => character.codePointAt(0)),
        ink: pixels.some((value, at) => at % 4 === 3 && value > 0),
      };
    });
    return { icons, font: [...new Uint8Array(served)] };
  }, names);
  const fontBytes = Uint8Array.from(font);
  const faults = icons.filter(
    (icon) =>
      icon.family !== '"Font Awesome 6 Pro"' ||
      icon.weight !== "300" ||
      icon.codePoints.length !== 1 ||
      glyphIndex(fontBytes, icon.codePoints[0]) === 0 ||
      !icon.ink,
  );
  assert.deepEqual(faults, []);
  // A code point outside the set finds no glyph, so the check can fail.
  assert.equal(glyphIndex(fontBytes, 0xe9ff), 0);
  mkdirSync(artifacts, { recursive: true });
  await app.page.screenshot({ path: join(artifacts, "icons.png") });
});

/** The column places, left to right: width, the column drawn in each, and whether its left border shows. */
function columnPlaces() {
  return app.page.evaluate(() =>
    [...document.querySelectorAll(".columns-container > .column-place")].map((place) => {
      const style = getComputedStyle(place);
      return {
        width: place.getBoundingClientRect().width,
        column: place.querySelector(".column")?.dataset.id ?? null,
        border: style.borderLeftStyle === "none" ? null : style.borderLeftColor,
      };
    }),
  );
}

/** Each connector drawn: where its curve starts and ends, in the columns container. */
function connectorEnds() {
  return app.page.evaluate(() =>
    [...document.querySelectorAll(".columns-container > svg path")].map((path) => {
      const numbers = path
        .getAttribute("d")
        .match(/-?[\d.]+/g)
        .map(Number);
      return { start: numbers.slice(0, 2), end: numbers.slice(-2) };
    }),
  );
}

const border = "rgb(50, 51, 55)";
const hidden = "rgb(27, 29, 33)";
const [root, homeColumn, kitchenColumn, sinkColumn] = ["root", ...["Home", "Kitchen", "Sink"].map(itemId)];

/** Where the connector between two open rows must run: from the middle of the first's right edge
 * (1 px inside it) to the middle of the next one's left edge, in the columns container. */
async function connectorBetween(from, to) {
  const container = await app.page.evaluate(() => {
    const { left, top } = document.querySelector(".columns-container").getBoundingClientRect();
    return { left, top };
  });
  const [start, end] = [await rowBox(app.page, from), await rowBox(app.page, to)];
  return {
    start: [start.right - container.left - 1, start.y - container.top],
    end: [end.left - container.left, end.y - container.top],
  };
}

test("a nested path's columns: floor(width / 350) places, at least one, the deeper path cut at the right, the root column kept, moved right to the selected row's column", async () => {
  await attachTestHarness(app.page);
  await openDocument(app.page, documentPath);
  for (const row of ["Home", "Kitchen", "Sink"]) await clickRow(app.page, row);
  mkdirSync(artifacts, { recursive: true });
  const bothLinks = [
    ["Home", "Kitchen"],
    ["Kitchen", "Sink"],
  ];
  // The columns drawn and the open rows joined at each width; a connector to a row that is not
  // drawn is not drawn either. The selected Sink is a row of Kitchen's column: under three places
  // the root column keeps the first place and the others move right until that column is drawn.
  const widths = [
    ["maximized", [root, homeColumn, kitchenColumn, sinkColumn], bothLinks],
    [1050, [root, homeColumn, kitchenColumn], bothLinks],
    [1049, [root, kitchenColumn], []],
    [699, [kitchenColumn], []],
  ];
  for (const [width, shown, links] of widths) {
    await resizeWindow(app, width);
    const inner = await app.page.evaluate(() => window.innerWidth);
    const count = Math.max(1, Math.floor(inner / 350));
    await waitForEqual(
      async () => (await columnPlaces()).map((place) => place.column),
      [...shown, ...Array(count - shown.length).fill(null)],
      { what: `the columns at ${inner} px` },
    );
    const places = await columnPlaces();
    for (const place of places)
      assert.ok(Math.abs(place.width - inner / count) <= 1, `${inner} px: ${place.width}`);
    // Every place after the first shows its left border, as the path reaches it.
    assert.deepEqual(
      places.slice(1).map((place) => place.border),
      places.slice(1).map(() => border),
    );
    const connectors = [];
    for (const [from, to] of links) connectors.push(await connectorBetween(from, to));
    await waitForEqual(connectorEnds, connectors, { what: `the connectors at ${inner} px` });
    await app.page.screenshot({ path: join(artifacts, `columns-${inner}.png`) });
  }
  await resizeWindow(app, "maximized");
});

test("a place past the last drawn column shows the column's edge, and one further out no border", async () => {
  await clickRow(app.page, "Work");
  assert.deepEqual(
    (await columnPlaces()).map((place) => [place.column, place.border]),
    [
      [root, null],
      [itemId("Work"), border],
      [null, border],
      [null, hidden],
    ],
  );
  for (const row of ["Home", "Kitchen", "Sink"]) await clickRow(app.page, row);
});

test("rows show their text, a ring for a folder, a check box for a task, and their state", async () => {
  assert.deepEqual(await drawnColumns(app.page), [
    { id: root, rows: ["Home:path", "Work:none", "Groceries:none"] },
    { id: homeColumn, rows: ["Kitchen:path", "Garden:none"] },
    { id: kitchenColumn, rows: ["Sink:selected", "Oven:none"] },
    { id: sinkColumn, rows: ["Drain:none"] },
  ]);
  const markers = await app.page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll(".column-place .item")].map((row) => {
        const box = row.querySelector(".item-checkbox");
        const marker = !box
          ? "ring"
          : box.querySelector("polyline").getAttribute("stroke") === "none"
            ? "box"
            : "ticked box";
        const text = row.querySelector(".item-text");
        return [text.textContent, [marker, text.classList.contains("item-text-finished")]];
      }),
    ),
  );
  assert.deepEqual(markers, {
    Home: ["ring", false],
    Work: ["ring", false],
    Groceries: ["box", false],
    Kitchen: ["ring", false],
    Garden: ["box", false],
    Sink: ["ring", false],
    Oven: ["ticked box", true],
    Drain: ["box", false],
  });
});

test("the root column's header holds the main menu button, the document's name and, once saved, the save time", async () => {
  const header = () =>
    app.page.evaluate(() => {
      const head = document.querySelector(".column[data-id=root] .column-header");
      return {
        first: head.firstElementChild.matches(".main-menu-button"),
        name: head.querySelector(".column-header-name").textContent,
        saved: head.querySelector(".save-line")?.innerText.trim() ?? null,
      };
    });
  assert.deepEqual(await header(), { first: true, name: "house", saved: null });
  // A click on a task's check box finishes it without selecting it, and saves the document.
  const box = await app.page.evaluate(() => {
    const row = document.querySelector('.item[data-id^="garden"] .item-checkbox');
    const { left, top, width, height } = row.getBoundingClientRect();
    return { x: left + width / 2, y: top + height / 2 };
  });
  await app.page.mouse.click(box.x, box.y);
  const saved = await waitFor(async () => (await header()).saved, { what: "the save line" });
  assert.deepEqual((await windowState(app.page)).selection, ["Sink"]);
  assert.ok((await drawnColumns(app.page))[1].rows.includes("Garden:none"));
  // The save happened within the last few seconds: this minute's time, or the one before.
  const clock = (date) =>
    [date.getHours(), date.getMinutes()].map((part) => String(part).padStart(2, "0")).join(":");
  const now = Date.now();
  assert.ok(
    [now, now - 60000].some((moment) => saved === "Today, " + clock(new Date(moment))),
    `save line ${JSON.stringify(saved)}`,
  );
  const heads = await app.page.evaluate(() =>
    [...document.querySelectorAll(".column-place .column-header-child .column-header-parent-text")].map(
      (part) => part.textContent,
    ),
  );
  assert.deepEqual(heads, [" Home", " Kitchen", " Sink"]);
  await app.page.screenshot({ path: join(artifacts, "columns-saved.png") });
});

test("a long column's scroll bar and its thumb lie wholly inside the column, also scrolled to the end", async () => {
  const longPath = join(home, "long.tvl");
  // Numbers of one width, so that the ids made from the texts differ.
  writeDocument(
    longPath,
    Array.from({ length: 120 }, (_, at) => [`Row ${String(at).padStart(3, "0")}`, "root"]),
  );
  await openDocument(app.page, longPath);
  const bars = () =>
    app.page.evaluate(() => {
      const column = document.querySelector(".column[data-id=root]");
      const viewport = column.querySelector(".overscroll-contain");
      const inside = (element) => {
        const box = element.getBoundingClientRect();
        const frame = column.getBoundingClientRect();
        return box.height > 0 && box.top >= frame.top && box.bottom <= frame.bottom;
      };
      return {
        bar: inside(column.querySelector(".scroll-bar")),
        thumb: inside(column.querySelector(".scroll-thumb")),
        atEnd: Math.ceil(viewport.scrollTop + viewport.clientHeight) >= viewport.scrollHeight,
      };
    });
  await waitFor(
    () => app.page.evaluate(() => document.querySelector(".column[data-id=root] .scroll-thumb") !== null),
    {
      what: "the scroll bar",
    },
  );
  assert.deepEqual(await bars(), { bar: true, thumb: true, atEnd: false });
  await app.page.evaluate(() => {
    const viewport = document.querySelector(".column[data-id=root] .overscroll-contain");
    viewport.scrollTop = viewport.scrollHeight;
  });
  await waitForEqual(bars, { bar: true, thumb: true, atEnd: true }, { what: "the thumb at the end" });
  // At the end, the list's last row is in view, with the list's space below it.
  await waitFor(
    () =>
      app.page.evaluate(() => {
        const column = document.querySelector(".column[data-id=root]");
        const row = [...column.querySelectorAll(".item")].pop();
        return row.getBoundingClientRect().bottom < column.getBoundingClientRect().bottom;
      }),
    { what: "the last row in view" },
  );
});
