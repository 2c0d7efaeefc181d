import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

// A source tree of one file with one include, beside the headers its quoted includes name.
function check(file: string, include: string): { status: number | null; output: string } {
  const root = mkdtempSync(join(tmpdir(), "tavelin-includes-"));
  try {
    for (const [name, text] of [
      ["src/app/app.h", ""],
      ["src/platform/web_view.h", ""],
      ["src/bridge/command_router.h", ""],
      ["src/updates/manifest.h", ""],
      [`src/${file}`, `#pragma once\n\n${include}\n`],
    ]) {
      mkdirSync(dirname(join(root, name)), { recursive: true });
      writeFileSync(join(root, name), text);
    }
    const run = spawnSync("node", ["scripts/check-includes.mjs", join(root, "src")], { encoding: "utf8" });
    return { status: run.status, output: run.stderr };
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

describe("the host's include check", () => {
  it.each([
    [
      "updates/updater.cpp",
      '#include "../platform/web_view.h"',
      "updates/ names platform/ by a relative path, not from src/",
    ],
    [
      "updates/updater.cpp",
      '#include "../app/app.h"',
      "updates/ names app/ by a relative path, not from src/",
    ],
    // Even a concern it may include: the build decides by its links only when it is named from src/.
    [
      "updates/updater.cpp",
      '#include "../bridge/command_router.h"',
      "updates/ names bridge/ by a relative path, not from src/",
    ],
    [
      "printing/spooler.h",
      "#include <QWidget>",
      "printing/ may use only QtCore, QtConcurrent, QtNetwork, not QtWidgets",
    ],
    [
      "app/app.cpp",
      "#include <QtWebEngineCore/QWebEnginePage>",
      "app/ may use only QtCore, QtConcurrent, QtNetwork, not QtWebEngineCore",
    ],
    [
      "bridge/command_router.cpp",
      "#  include <QGuiApplication>",
      "bridge/ may use only QtCore, QtConcurrent, QtNetwork, not QtGui",
    ],
  ])("refuses %s with %s", (file, include, reason) => {
    const { status, output } = check(file, include);
    expect(status).toBe(1);
    expect(output).toContain(`src/${file}:3: ${include.replace(/^#\s*include\s*/, "")}: ${reason}`);
  });

  // An include of a concern named from src/ is the build's to refuse, by the library's links.
  it.each([
    ["platform/web_view.cpp", '#include "app/app.h"'],
    ["updates/updater.h", '#include "app/app.h"'],
    ["platform/web_view.cpp", "#include <QWebEngineView>"],
    ["app/main.cpp", '#include "platform/web_view.h"'],
    ["updates/updater.cpp", '#include "bridge/command_router.h"'],
    ["updates/updater.cpp", '#include "manifest.h"'],
    ["bridge/command_router.cpp", "#include <QThreadPool>"],
    ["updates/update_network.h", "#include <QtNetwork/QNetworkReply>"],
    ["support/url.h", "#include <nlohmann/json.hpp>"],
  ])("takes %s with %s", (file, include) => {
    expect(check(file, include)).toEqual({ status: 0, output: "" });
  });
});
