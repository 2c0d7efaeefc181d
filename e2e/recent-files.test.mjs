// The file actions and the recent documents in the real window: the start screen's list, real
// clicks on its entries, the files dialog, and the list as the settings file keeps it. The test
// build answers the file dialogs from a list.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, testBuildPath, waitFor } from "./harness.mjs";

const home = makeHome();
const lists = join(home, "lists");
const homeList = join(lists, "home", "groceries.tvl");
const workList = join(lists, "work", "groceries.tvl");
const chosen = join(lists, "chosen.tvl");
const created = join(lists, "created.tvl");
const answers = join(home, "dialog-answers.txt");
const settingsFile = join(home, ".local", "share", "com.tavelin", "configuration.json");

// The folder lines of the two same-named documents: the temporary home is longer than the
// limit, so only its first segment and the folder holding the file are left.
const topFolder = "/" + home.split("/")[1];
const folderLine = (folder) => `${topFolder}/.../${folder}`;

const documentWith = (id, text) => JSON.stringify([{ id, parent_id: "root", position: "a0", text }]);

let app;

before(async () => {
  mkdirSync(join(lists, "home"), { recursive: true });
  mkdirSync(join(lists, "work"), { recursive: true });
  writeFileSync(homeList, documentWith("homeitem0000000000000001", "Milk"));
  writeFileSync(workList, documentWith("workitem0000000000000001", "Toner"));
  writeFileSync(chosen, documentWith("chosenitem00000000000001", "Chosen"));
  // The open dialog, then the save dialog.
  writeFileSync(answers, [chosen, created].join("\n") + "\n");
  mkdirSync(join(home, ".local", "share", "com.tavelin"), { recursive: true });
  writeFileSync(settingsFile, JSON.stringify({ recentFiles: { value: [workList, homeList] } }));
  app = await launch({ home, program: testBuildPath, env: { TAVELIN_TEST_DIALOG_ANSWERS: answers } });
  await attachTestHarness(app.page);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

/** The start screen's list, one line per part: a label, or a button's text lines joined by " | ". */
function listParts() {
  return app.page.evaluate(() =>
    [...(document.querySelector(".file-action-list")?.children ?? [])].map((part) =>
      part.innerText.split("\n").filter(Boolean).join(" | "),
    ),
  );
}

async function waitForList(expected, what) {
  let last;
  try {
    await waitFor(
      async () => {
        last = await listParts();
        return JSON.stringify(last) === JSON.stringify(expected);
      },
      { what },
    );
  } catch (error) {
    assert.deepEqual(last, expected, error.message);
  }
}

/** Clicks, with the real mouse, the button of the list whose text holds `text`. */
async function clickAction(text, within = ".file-action-list") {
  const buttons = await app.page.$$(`${within} .file-action`);
  for (const button of buttons) {
    const label = await button.evaluate((node) => node.innerText);
    if (label.includes(text)) return button.click();
  }
  throw new Error(`no file action with ${text}`);
}

function pageState() {
  return app.page.evaluate(() => {
    const { store } = window.__TAVELIN_TEST__;
    return {
      currentFile: store.file.currentFile,
      texts: store.pool.items.map((item) => item.text),
      recentFiles: [...store.configuration.recentFiles],
      filesDialog: store.ui.commandMenu.isOpen,
    };
  });
}

async function waitForDocument(path) {
  await waitFor(async () => (await pageState()).currentFile === path, { what: `${path} to be open` });
}

async function closeDocument() {
  await app.page.evaluate(() => {
    const { store, commandMap, CloseCurrentFileCommand } = window.__TAVELIN_TEST__;
    store.commands.executeCommand(new CloseCurrentFileCommand(commandMap.CloseCurrentFileWithMouse));
  });
  await waitFor(async () => (await pageState()).currentFile === null, { what: "the document to close" });
}

const storedRecentFiles = () =>
  existsSync(settingsFile) ? JSON.parse(readFileSync(settingsFile, "utf8")).recentFiles?.value : undefined;

async function waitForStoredRecentFiles(expected) {
  await waitFor(() => JSON.stringify(storedRecentFiles()) === JSON.stringify(expected), {
    what: `configuration.json to hold the recent files ${JSON.stringify(expected)}`,
  });
}

const actions = ["Actions", "New file", "Open file"];
const withRecent = (...entries) => [...actions, "Clear recent files", "Recent files", ...entries];
const homeEntry = `groceries.tvl | ${folderLine("home")}`;
const workEntry = `groceries.tvl | ${folderLine("work")}`;

test("the start screen lists the file actions and the stored recent documents, newest first", async () => {
  await waitForList(withRecent(workEntry, homeEntry), "the stored recent documents");
  const lines = await app.page.evaluate(() => {
    const entry = document.querySelectorAll(".recent-file")[0];
    const [name, folder] = [...entry.children].map((line) => {
      const style = getComputedStyle(line);
      return { top: line.getBoundingClientRect().top, size: style.fontSize, colour: style.color };
    });
    return { name, folder };
  });
  assert.ok(lines.folder.top > lines.name.top, "the folder line stands below the name");
  assert.deepEqual(
    [lines.name.colour, lines.folder.colour, lines.folder.size],
    ["rgb(238, 239, 241)", "rgb(92, 94, 99)", "12px"],
  );
});

test("a click on a recent document opens it without a dialog and moves it to the top", async () => {
  await clickAction(folderLine("home"));
  await waitForDocument(homeList);
  assert.deepEqual((await pageState()).texts, ["Milk"]);
  assert.deepEqual((await pageState()).recentFiles, [homeList, workList]);
  await waitForStoredRecentFiles([homeList, workList]);
  await closeDocument();
  await waitForList(withRecent(homeEntry, workEntry), "the list after the open");
});

test("Open file asks with the open dialog and opens the chosen document", async () => {
  await clickAction("Open file");
  await waitForDocument(chosen);
  assert.deepEqual((await pageState()).texts, ["Chosen"]);
  await closeDocument();
  await waitForList(
    withRecent("chosen.tvl | " + folderLine("lists"), homeEntry, workEntry),
    "the chosen document first",
  );
});

test("New file asks with the save dialog and opens the new, empty document", async () => {
  await clickAction("New file");
  await waitForDocument(created);
  assert.equal(readFileSync(created, "utf8"), "[]");
  await closeDocument();
  await waitForStoredRecentFiles([created, chosen, homeList, workList]);
});

test("the files dialog holds the same list; Escape closes it, a recent entry opens and closes it", async () => {
  const openDialog = async () => {
    await app.page.evaluate(() => window.__TAVELIN_TEST__.store.ui.setCommandMenu({ isOpen: true }));
    return app.page.waitForSelector(".files-dialog");
  };
  await openDialog();
  const shown = await app.page.evaluate(() => {
    const dialog = document.querySelector(".files-dialog");
    const rect = dialog.getBoundingClientRect();
    return {
      head: dialog.querySelector(".files-dialog-heading").innerText.split("\n"),
      entries: dialog.querySelectorAll(".recent-file").length,
      backdrop: getComputedStyle(document.querySelector(".files-dialog-backdrop")).backgroundColor,
      width: rect.width,
      left: rect.left,
      centreOffset: window.innerWidth / 2 - (rect.left + rect.width / 2),
      raisedBy: window.innerHeight / 2 - (rect.top + rect.height / 2),
    };
  });
  assert.deepEqual(shown.head, ["Files", "Create or open a file"]);
  assert.equal(shown.entries, 4);
  assert.equal(shown.backdrop, "rgba(0, 0, 0, 0.6)");
  assert.equal(shown.width, 500);
  assert.ok(Number.isInteger(shown.left), `left edge on a whole pixel: ${shown.left}`);
  assert.ok(Math.abs(shown.centreOffset) <= 1, `centred: ${shown.centreOffset}`);
  assert.ok(Math.abs(shown.raisedBy - 32) <= 1, `raised by 2 rem: ${shown.raisedBy}`);

  await app.page.keyboard.press("Escape");
  await waitFor(async () => !(await pageState()).filesDialog, { what: "Escape to close the dialog" });
  assert.equal(await app.page.$(".files-dialog"), null);

  await openDialog();
  await clickAction(folderLine("work"), ".files-dialog");
  await waitForDocument(workList);
  assert.equal((await pageState()).filesDialog, false);
  assert.deepEqual((await pageState()).texts, ["Toner"]);
  await closeDocument();
});

test("Clear recent files empties the list at once and stores an empty list", async () => {
  await waitForList(
    withRecent(
      workEntry,
      "created.tvl | " + folderLine("lists"),
      "chosen.tvl | " + folderLine("lists"),
      homeEntry,
    ),
    "the list before clearing",
  );
  await clickAction("Clear recent files");
  assert.deepEqual(await listParts(), actions);
  await waitForStoredRecentFiles([]);
});
