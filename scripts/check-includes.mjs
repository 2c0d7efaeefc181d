// Refuses a host include that runs the wrong way. Run by `make lint`; the table is also in
// ARCHITECTURE.md ("The host").
//
//   folder of src/   may include of src/                   Qt modules
//   platform/        every folder                          every module
//   app/             every folder                          QtCore, QtConcurrent, QtNetwork
//   any other        every folder but app/ and platform/   QtCore, QtConcurrent, QtNetwork
//
// app/ is the start-up wiring: it alone knows every concern and fills in the small interfaces
// each one declares. platform/ is the layer over Qt's window, web view and the desktop; the
// other folders are the GUI-free library, which links only the Qt modules named here.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";

// The host's sources: the checkout's src/, or the folder given.
const SRC = path.resolve(
  process.argv[2] ?? path.join(path.dirname(new URL(import.meta.url).pathname), "..", "src"),
);
const ROOT = path.dirname(SRC);
const GUI_FREE_QT = ["QtCore", "QtConcurrent", "QtNetwork"];
const RULES = {
  platform: { refusedFolders: [], qtModules: null },
  app: { refusedFolders: [], qtModules: GUI_FREE_QT },
};
const GUI_FREE = { refusedFolders: ["app", "platform"], qtModules: GUI_FREE_QT };

function qtHeadersFolder() {
  try {
    const folder = execFileSync("qtpaths6", ["--query", "QT_INSTALL_HEADERS"], { encoding: "utf8" }).trim();
    if (folder && existsSync(folder)) return folder;
  } catch {
    // No qtpaths6: look where Debian puts the headers.
  }
  for (const folder of [
    "/usr/include/x86_64-linux-gnu/qt6",
    "/usr/include/aarch64-linux-gnu/qt6",
    "/usr/include/qt6",
  ])
    if (existsSync(folder)) return folder;
  throw new Error("the Qt 6 headers were not found (qtpaths6 --query QT_INSTALL_HEADERS)");
}

// The Qt module of an angle-bracket include, or null when it is not Qt's: "QtWidgets/QWidget" and
// "QtWidgets" name theirs, a bare "QWidget" is looked up among the modules' folders.
function qtModuleOf(header, headers, modules) {
  const first = header.split("/")[0];
  if (modules.includes(first)) return first;
  if (!/^Q[A-Za-z0-9]+$/.test(header)) return null;
  return modules.find((module) => existsSync(path.join(headers, module, header))) ?? "an unknown Qt module";
}

function sourceFiles(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(full);
    return /\.(h|hpp|cpp|cc)$/.test(entry.name) ? [full] : [];
  });
}

// The folder of src/ a quoted include names: beside the including file first, then under src/.
function includedFolder(file, header) {
  for (const base of [path.dirname(file), SRC]) {
    const target = path.resolve(base, header);
    if (existsSync(target) && target.startsWith(SRC + path.sep))
      return path.relative(SRC, target).split(path.sep)[0];
  }
  return null;
}

function wrongWayIncludes() {
  const headers = qtHeadersFolder();
  const modules = readdirSync(headers).filter((name) => name.startsWith("Qt"));
  const problems = [];
  for (const file of sourceFiles(SRC)) {
    const folder = path.relative(SRC, file).split(path.sep)[0];
    const rule = RULES[folder] ?? GUI_FREE;
    readFileSync(file, "utf8")
      .split("\n")
      .forEach((line, index) => {
        const include = /^\s*#\s*include\s*([<"])([^>"]+)[>"]/.exec(line);
        if (!include) return;
        const [, kind, header] = include;
        const where = `${path.relative(ROOT, file)}:${index + 1}: ${kind}${header}${kind === "<" ? ">" : '"'}`;
        if (kind === '"') {
          const target = includedFolder(file, header);
          if (target && target !== folder && rule.refusedFolders.includes(target))
            problems.push(`${where}: ${folder}/ may not include ${target}/`);
        } else if (rule.qtModules) {
          const module = qtModuleOf(header, headers, modules);
          if (module && !rule.qtModules.includes(module))
            problems.push(`${where}: ${folder}/ may use only ${rule.qtModules.join(", ")}, not ${module}`);
        }
      });
  }
  return problems;
}

const problems = wrongWayIncludes();
for (const problem of problems) console.error(problem);
if (problems.length > 0) {
  console.error(`${problems.length} include(s) run the wrong way (rules in scripts/check-includes.mjs)`);
  process.exit(1);
}
